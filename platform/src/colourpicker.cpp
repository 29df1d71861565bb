// The colour picker: sixteen basic swatches, a custom colour by components, and "no colour".
#include "dialogwidgets.h"
#include "platform/colour.h"
#include "platform/dialog.h"
#include "registry.h"

#include <QAbstractButton>
#include <string>

namespace {

constexpr std::uint16_t kItemFirstSwatch = 100;
constexpr std::uint16_t kItemRed = 120;
constexpr std::uint16_t kItemGreen = 121;
constexpr std::uint16_t kItemBlue = 122;
constexpr std::uint16_t kItemSample = 123;
constexpr std::uint16_t kItemNoColour = 124;
constexpr std::uint16_t kItemName = 125;

enum class PickerEvent : std::uint16_t
{
    Swatch = 2717,
    Component = 2718,
    NoColour = 2719,
};

constexpr std::uint16_t Code(PickerEvent event)
{
    return static_cast<std::uint16_t>(event);
}

constexpr bool Is(const DlgEvent& event, PickerEvent code)
{
    return event.code.value == Code(code);
}

DlgSchema PickerSchema()
{
    using S = ColourPickState;
    DlgSchema schema{kColourPickerTemplate, "colourpicker.ui", sizeof(S), {}};
    auto& c = schema.controls;
    c.push_back({kDlgItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    c.push_back({kDlgItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    for (int i = 0; i < kColourBasicCount; ++i)
        c.push_back({static_cast<std::uint16_t>(kItemFirstSwatch + i),
                     "Swatch" + std::to_string(i),
                     DlgControlType::Button,
                     {},
                     DlgControlFlags::NotSaved,
                     Code(PickerEvent::Swatch),
                     0});
    c.push_back(
        {kItemRed, "Red", DlgControlType::Spin, DlgBind(&S::red), {}, Code(PickerEvent::Component), 0});
    c.push_back(
        {kItemGreen, "Green", DlgControlType::Spin, DlgBind(&S::green), {}, Code(PickerEvent::Component), 0});
    c.push_back(
        {kItemBlue, "Blue", DlgControlType::Spin, DlgBind(&S::blue), {}, Code(PickerEvent::Component), 0});
    c.push_back({kItemSample, "Sample", DlgControlType::Area, {}, DlgControlFlags::NotSaved, 0, 0});
    c.push_back({kItemNoColour,
                 "NoColour",
                 DlgControlType::Check,
                 DlgBind(&S::noColour),
                 {},
                 Code(PickerEvent::NoColour),
                 0});
    c.push_back(
        {kItemName, "ColourName", DlgControlType::Label, DlgBind(&S::name), DlgControlFlags::NotSaved, 0, 0});
    return schema;
}

ColourValue Chosen(const ColourPickState& state)
{
    if (state.noColour != 0)
        return kColourNone;
    const auto component = [](std::int16_t value) {
        return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    return ClrExplicit(component(state.red), component(state.green), component(state.blue));
}

void SetComponents(ColourPickState& state, Rgb rgb)
{
    state.red = rgb.red;
    state.green = rgb.green;
    state.blue = rgb.blue;
}

void SetName(ColourPickState& state)
{
    const std::string name = ClrName(state.colour);
    name.copy(state.name, sizeof state.name - 1);
    state.name[std::min(name.size(), sizeof state.name - 1)] = '\0';
}

void ShowState(Dialog& dialog, bool noColour)
{
    for (const std::uint16_t item : {kItemRed, kItemGreen, kItemBlue})
        DlgEnableItem(dialog, item, !noColour);
    for (const std::uint16_t item : {kItemRed, kItemGreen, kItemBlue, kItemNoColour, kItemName})
        DlgRefill(dialog, item);
    DlgRepaintItem(dialog, kItemSample);
}

void PaintSample(Dialog& dialog, DlgCanvas& canvas)
{
    DlgStateLock lock(dialog);
    const ColourPickState* state = lock.As<ColourPickState>();
    if (state == nullptr)
        return;
    const ColourValue colour = state->colour;
    if (ClrIsNone(colour)) {
        canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), kColourWhite);
        canvas.Line(0, 0, canvas.Width(), canvas.Height(), kColourBlack);
        return;
    }
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), colour);
}

void InstallSwatches(Dialog& dialog)
{
    for (int i = 0; i < kColourBasicCount; ++i) {
        auto* button = static_cast<QAbstractButton*>(
            WidgetOf(DlgItemWindow(dialog, static_cast<std::uint16_t>(kItemFirstSwatch + i))));
        button->setIcon(ColourSwatchIcon(ClrBasic(i), button->iconSize()));
        button->setToolTip(QString::fromStdString(ClrName(ClrBasic(i))));
    }
}

std::intptr_t PickerFilter(Dialog& dialog, const DlgEvent& event)
{
    DlgStateLock lock(dialog);
    ColourPickState* record = lock.As<ColourPickState>();
    if (record == nullptr)
        return 1;
    ColourPickState& state = *record;
    if (event.Is(FrameworkEvent::DialogInit)) {
        InstallSwatches(dialog);
        DlgSetItemPainter(dialog, kItemSample, [&dialog](DlgCanvas& canvas) { PaintSample(dialog, canvas); });
        ShowState(dialog, state.noColour != 0);
    } else if (Is(event, PickerEvent::Swatch)) {
        SetComponents(state, ClrToRgb(ClrBasic(event.item - kItemFirstSwatch)));
        state.noColour = 0;
        state.colour = Chosen(state);
        SetName(state);
        ShowState(dialog, false);
    } else if (Is(event, PickerEvent::Component) || Is(event, PickerEvent::NoColour)) {
        state.colour = Chosen(state);
        SetName(state);
        ShowState(dialog, state.noColour != 0);
    }
    return 1;
}

} // namespace

void ClrRegisterDialogs()
{
    DlgRegister(PickerSchema());
}

bool ClrPick(WindowHandle owner, ColourValue& colour)
{
    if (DlgFindSchema(kColourPickerTemplate) == nullptr)
        ClrRegisterDialogs();
    ColourPickState state;
    state.colour = colour;
    state.noColour = ClrIsNone(colour) ? 1 : 0;
    SetComponents(state, ClrIsNone(colour) ? ClrToRgb(kColourWhite) : ClrToRgb(colour));
    SetName(state);
    if (DlgModal(owner, kColourPickerTemplate, state, PickerFilter) != kDlgOk)
        return false;
    colour = state.colour;
    return true;
}
