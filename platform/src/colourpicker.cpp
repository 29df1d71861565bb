// The colour picker: sixteen basic swatches, the named slots of the palette, a custom colour by
// components, and "no colour".
#include "dialogwidgets.h"
#include "platform/colour.h"
#include "platform/dialog.h"
#include "registry.h"

#include <QAbstractButton>
#include <string>

namespace {

// Runs a modal dialog that lets the user choose a colour by swatch, palette slot, components or
// the no-colour check. ClrPick fills a ColourPickState and hands it to the dialog, whose controls
// are bound to its fields. Events reach PickerFilter, which updates the record and then has the
// controls refilled and the sample repainted; clicks on the palette area take a path of their own
// to the same record. The palette is shared, and its slots are read afresh at each paint and
// click. The caller's colour changes only when the dialog ends with OK.
constexpr std::uint16_t kItemFirstSwatch = 100;
// The sixteen swatches take 100 to 115, so the other items must stay clear of that range.
constexpr std::uint16_t kItemRed = 120;
constexpr std::uint16_t kItemGreen = 121;
constexpr std::uint16_t kItemBlue = 122;
constexpr std::uint16_t kItemSample = 123;
constexpr std::uint16_t kItemNoColour = 124;
constexpr std::uint16_t kItemName = 125;
constexpr std::uint16_t kItemPalette = 126;

/// The palette area's cells: a fixed number across, as high as wide over two.
constexpr int kPaletteColumns = 16;

// The schema gives these codes to the controls, and PickerFilter tells the events apart by them;
// the item number then says which swatch was pressed.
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
    // Swatch items are numbered in a row and share one code, so that the filter can find the index
    // by subtracting the first item.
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
    // The sample and the palette have no bound field; PickerFilter gives them their painters, and
    // the palette its click handler, when the dialog starts.
    c.push_back({kItemSample, "Sample", DlgControlType::Area, {}, DlgControlFlags::NotSaved, 0, 0});
    c.push_back({kItemNoColour,
                 "NoColour",
                 DlgControlType::Check,
                 DlgBind(&S::noColour),
                 {},
                 Code(PickerEvent::NoColour),
                 0});
    c.push_back({kItemPalette, "Palette", DlgControlType::Area, {}, DlgControlFlags::NotSaved, 0, 0});
    c.push_back(
        {kItemName, "ColourName", DlgControlType::Label, DlgBind(&S::name), DlgControlFlags::NotSaved, 0, 0});
    return schema;
}

// The no-colour check wins over the components, which stay in the record and count again once it
// is cleared. Components outside a byte are clamped: -5 becomes 0 and 300 becomes 255.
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
    // std::string::copy writes no terminator, so it is put after the last character copied; a name
    // too long for the field is cut to leave room for it.
    state.name[std::min(name.size(), sizeof state.name - 1)] = '\0';
}

// Call this after the record has been changed, since it brings the controls into line with it. The
// component fields are disabled while no colour is chosen.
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
    // None has no colour to fill with, so it is shown as white with a diagonal line, unlike plain
    // white.
    if (ClrIsNone(colour)) {
        canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), kColourWhite);
        canvas.Line(0, 0, canvas.Width(), canvas.Height(), kColourBlack);
        return;
    }
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), colour);
}

/// The palette's named slots, indexed first, in the order the area shows them.
std::vector<const PaletteSlot*> OfferedSlots()
{
    // Slots without a name are left out, so a position here is not the slot's number in its list.
    // The pointers lead into ClrPalette's own lists and must not be kept across a resize of them.
    std::vector<const PaletteSlot*> offered;
    for (const auto* list : {&ClrPalette().indexed, &ClrPalette().absolute})
        for (const PaletteSlot& slot : *list)
            if (!slot.name.empty())
                offered.push_back(&slot);
    return offered;
}

struct PaletteCells
{
    int width = 0;
    int height = 0;
};

PaletteCells CellsOf(int areaWidth, int areaHeight, std::size_t count)
{
    // Rows are rounded up: 17 slots need (17 + 15) / 16 = 2 rows, so an area of 320 by 80 gets
    // cells of 20 by 40. The lower limits of 1 keep the divisions here and in PickPaletteSlot from
    // dividing by zero.
    const int rows = std::max<int>(1, static_cast<int>((count + kPaletteColumns - 1) / kPaletteColumns));
    return {std::max(1, areaWidth / kPaletteColumns), std::max(1, areaHeight / rows)};
}

void PaintPalette(DlgCanvas& canvas)
{
    const auto offered = OfferedSlots();
    if (offered.empty()) {
        canvas.TextCentred("No palette loaded", kColourBlack);
        return;
    }
    const PaletteCells cell = CellsOf(canvas.Width(), canvas.Height(), offered.size());
    for (std::size_t i = 0; i < offered.size(); ++i) {
        // Slots run left to right, then down: index 18 is column 2 of row 1. PickPaletteSlot
        // reverses this, so the two must use the same layout.
        const int x = static_cast<int>(i % kPaletteColumns) * cell.width;
        const int y = static_cast<int>(i / kPaletteColumns) * cell.height;
        canvas.FillRect(x, y, cell.width, cell.height, kColourBlack);
        // Inset by a pixel on each side, which leaves the black fill showing as a frame.
        canvas.FillRect(x + 1, y + 1, cell.width - 2, cell.height - 2, offered[i]->colour);
    }
}

/// Takes the palette slot under a click of the palette area: its colour, and its name as the
/// colour's shown name.
void PickPaletteSlot(Dialog& dialog, int x, int y)
{
    const auto offered = OfferedSlots();
    const auto size = DlgItemSize(dialog, kItemPalette);
    // Negative positions are refused before the division, which rounds towards zero and would
    // place -1 in the first cell.
    if (offered.empty() || !size || x < 0 || y < 0)
        return;
    const PaletteCells cell = CellsOf(size->first, size->second, offered.size());
    const int column = x / cell.width, row = y / cell.height;
    const std::size_t index =
        static_cast<std::size_t>(row) * kPaletteColumns + static_cast<std::size_t>(column);
    // Width lost in rounding leaves a strip at the right. In an area 330 wide the cells are 20, so
    // x = 325 gives column 16, which would otherwise count as the first cell of the next row.
    if (column >= kPaletteColumns || index >= offered.size())
        return;
    DlgStateLock lock(dialog);
    ColourPickState* state = lock.As<ColourPickState>();
    if (state == nullptr)
        return;
    const PaletteSlot& slot = *offered[index];
    state->noColour = ClrIsNone(slot.colour) ? 1 : 0;
    SetComponents(*state, ClrToRgb(slot.colour));
    // The slot's own value is kept, so a numbered colour stays numbered; the components just show
    // what it resolves to now.
    state->colour = state->noColour != 0 ? kColourNone : slot.colour;
    // The slot's name is shown in place of the one ClrName would give, cut to the field as in
    // SetName.
    const std::size_t length = std::min(slot.name.size(), sizeof state->name - 1);
    slot.name.copy(state->name, length);
    state->name[length] = '\0';
    ShowState(dialog, state->noColour != 0);
}

void InstallSwatches(Dialog& dialog)
{
    for (int i = 0; i < kColourBasicCount; ++i) {
        // The cast relies on the schema declaring every swatch item as a button.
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
        // The callbacks hold the dialog by reference and not the record; PaintSample and
        // PickPaletteSlot each take a lock of their own when they run.
        DlgSetItemPainter(dialog, kItemSample, [&dialog](DlgCanvas& canvas) { PaintSample(dialog, canvas); });
        DlgSetItemPainter(dialog, kItemPalette, PaintPalette);
        DlgSetItemClick(dialog, kItemPalette, [&dialog](int x, int y) { PickPaletteSlot(dialog, x, y); });
        ShowState(dialog, state.noColour != 0);
    } else if (Is(event, PickerEvent::Swatch)) {
        // Item 105 gives index 5, which is Red.
        SetComponents(state, ClrToRgb(ClrBasic(event.item - kItemFirstSwatch)));
        // Cleared before Chosen is called, which would otherwise return none whatever the swatch.
        state.noColour = 0;
        state.colour = Chosen(state);
        SetName(state);
        ShowState(dialog, false);
    } else if (Is(event, PickerEvent::Component) || Is(event, PickerEvent::NoColour)) {
        // The colour is rebuilt from the components, so a numbered colour taken from the palette
        // becomes explicit here, and its slot name gives way to ClrName's.
        state.colour = Chosen(state);
        SetName(state);
        ShowState(dialog, state.noColour != 0);
    }
    return 1;
}

} // namespace

PaletteSlots& ClrPalette()
{
    static PaletteSlots palette = [] {
        PaletteSlots fresh;
        // Slots start black and unnamed, so the picker offers none of them until names are filled
        // in.
        fresh.indexed.resize(kPaletteIndexedSlots, PaletteSlot{kColourBlack, {}});
        fresh.absolute.resize(kPaletteAbsoluteSlots, PaletteSlot{kColourBlack, {}});
        return fresh;
    }();
    return palette;
}

void ClrResetPalette()
{
    // Slots are overwritten in place, so the lists keep their lengths.
    for (auto* list : {&ClrPalette().indexed, &ClrPalette().absolute})
        for (PaletteSlot& slot : *list)
            slot = PaletteSlot{kColourBlack, {}};
}

void ClrRegisterDialogs()
{
    DlgRegister(PickerSchema());
}

bool ClrPick(WindowHandle owner, ColourValue& colour)
{
    // The schema is registered on first use if ClrRegisterDialogs has not already run.
    if (DlgFindSchema(kColourPickerTemplate) == nullptr)
        ClrRegisterDialogs();
    ColourPickState state;
    // The value is stored whole beside its components, so a numbered colour is not turned into an
    // explicit one just by opening the dialog's record.
    state.colour = colour;
    state.noColour = ClrIsNone(colour) ? 1 : 0;
    // With no colour to start from, the components begin at white, which is what clearing the
    // check then gives.
    SetComponents(state, ClrIsNone(colour) ? ClrToRgb(kColourWhite) : ClrToRgb(colour));
    SetName(state);
    if (DlgModal(owner, kColourPickerTemplate, state, PickerFilter) != kDlgOk)
        return false;
    colour = state.colour;
    return true;
}
