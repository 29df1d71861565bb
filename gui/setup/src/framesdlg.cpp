// The Frames dialog.
#include "setup/framesdlg.h"

#include "display/image.h"
#include "display/themelegend.h"
#include "graf/connect.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "setup/elementdlgs.h"
#include "setup/layersdlg.h"
#include "shell/statusbar.h"
#include "workspace/modified.h"

#include <string>

namespace {

using S = FramesDialogState;

constexpr std::uint16_t kItemClose = 1;
constexpr std::uint16_t kItemSettingsFirst = 101;
constexpr std::uint16_t kItemPresentFirst = 110;
constexpr std::uint16_t kItemSampleFirst = 119;
constexpr std::uint16_t kItemFramedFirst = 128;
constexpr std::uint16_t kItemLayers = 140;
constexpr std::uint16_t kItemLegend = 141;
constexpr std::uint16_t kItemTitle = 142;
constexpr std::uint16_t kItemScaleBar = 143;

enum FramesEvent : std::uint16_t
{
    kEvtLayers = 2716,
    kEvtLegend = 2717,
    kEvtSettings = 2718,
    kEvtTitle = 2719,
    kEvtScaleBar = 2720,
    kEvtPresent = 2721,
    kEvtFramed = 2722,
};

constexpr int kRowMapLegend = 2;
constexpr int kRowTitle = 7;
constexpr int kRowScaleBar = 8;

/// What the run changed: repainted at its end.
struct FramesRun
{
    std::array<bool, kPageElementCount> changed{};
    bool mapImage = false;
};

FramesRun& Run()
{
    static FramesRun run;
    return run;
}

int RowOfItem(std::uint16_t item, std::uint16_t first)
{
    const int k = item - first;
    return k >= 0 && k < static_cast<int>(kFramesRows.size()) ? k : -1;
}

void PaintSamples(Dialog& dialog)
{
    for (std::size_t k = 0; k < kFramesRows.size(); ++k) {
        const int element = kFramesRows[k];
        DlgSetItemPainter(
            dialog, static_cast<std::uint16_t>(kItemSampleFirst + k), [element](DlgCanvas& canvas) {
                const GraphicAttr& attr = PageElementAt(element).frameAttr;
                const int w = canvas.Width(), h = canvas.Height();
                canvas.FillRect(0, 0, w, h, ClrNumbered(kSysColourWindow));
                const ColourValue fill = attr.fill.pattern != 0 ? attr.fill.foreground : kColourWhite;
                canvas.FillRect(4, 3, w - 8, h - 6, ClrIsNone(fill) ? kColourWhite : fill);
                const ColourValue line =
                    attr.line.style != 0 ? attr.line.colour : ClrNumbered(kSysColourWindow);
                canvas.Line(4, 3, w - 5, 3, line);
                canvas.Line(w - 5, 3, w - 5, h - 4, line);
                canvas.Line(w - 5, h - 4, 4, h - 4, line);
                canvas.Line(4, h - 4, 4, 3, line);
            });
    }
}

void ThemeRows(Dialog& dialog, S& state)
{
    for (int k = 3; k <= 6; ++k) {
        const int element = kFramesRows[static_cast<std::size_t>(k)];
        LayerId layer;
        int slot = 0;
        const bool held = ThmFindLegendFrame(element - 7, layer, slot) >= 0 && layer.Valid();
        DlgEnableItem(dialog, static_cast<std::uint16_t>(kItemPresentFirst + k),
                      held || PageElementAt(element).present != 0);
        state.present[static_cast<std::size_t>(element)] = PageElementAt(element).present;
        DlgRefill(dialog, static_cast<std::uint16_t>(kItemPresentFirst + k));
    }
}

void Mark(int element)
{
    Run().changed[static_cast<std::size_t>(element)] = true;
    WksSetModified();
}

std::intptr_t FramesFilter(Dialog& dialog, const DlgEvent& event)
{
    DlgStateLock lock(dialog);
    S* state = lock.As<S>();
    if (state == nullptr)
        return 0;
    S& s = *state;
    if (event.Is(FrameworkEvent::DialogInit)) {
        PaintSamples(dialog);
        for (const std::uint16_t item : {kItemSettingsFirst, kItemPresentFirst, kItemFramedFirst})
            DlgEnableItem(dialog, item, false);
        // The frame style dialogs are not part of the program yet: no row has a settings button.
        for (std::size_t k = 1; k < kFramesRows.size(); ++k)
            DlgEnableItem(dialog, static_cast<std::uint16_t>(kItemSettingsFirst + k), false);
        ThemeRows(dialog, s);
        return 0;
    }
    if (event.Is(FrameworkEvent::Destroy)) {
        for (int e = 0; e < kPageElementCount; ++e)
            if (Run().changed[static_cast<std::size_t>(e)])
                MapInvalidate(PageElementAt(e).elementId, std::nullopt,
                              Run().mapImage ? kInvalidateImage : 0);
        return 0;
    }
    switch (event.code.value) {
    case kEvtPresent:
        if (const int k = RowOfItem(event.item, kItemPresentFirst); k >= 0) {
            const int e = kFramesRows[static_cast<std::size_t>(k)];
            PageElementAt(e).present = s.present[static_cast<std::size_t>(e)];
            Mark(e);
        }
        break;
    case kEvtFramed:
        if (const int k = RowOfItem(event.item, kItemFramedFirst); k >= 0) {
            const int e = kFramesRows[static_cast<std::size_t>(k)];
            PageElementAt(e).framed = s.framed[static_cast<std::size_t>(e)];
            Mark(e);
        }
        break;
    case kEvtLayers:
        StatSetRedrawFlags(kRedrawSuspend);
        ThmShowLayersDialog();
        StatSetRedrawFlags(kRedrawResume);
        for (std::size_t k = 2; k <= 6; ++k)
            DlgRepaintItem(dialog, static_cast<std::uint16_t>(kItemSampleFirst + k));
        ThemeRows(dialog, s);
        break;
    case kEvtLegend:
        if (ThmRunLegendDialog(ElementRepaint::No) == 1)
            DlgRepaintItem(dialog, kItemSampleFirst + kRowMapLegend);
        break;
    case kEvtTitle:
        if (ThmRunTitleDialog(ElementRepaint::Yes) == 1)
            DlgRepaintItem(dialog, kItemSampleFirst + kRowTitle);
        break;
    case kEvtScaleBar:
        if (ThmRunScaleDialog(ElementRepaint::Yes) == 1)
            DlgRepaintItem(dialog, kItemSampleFirst + kRowScaleBar);
        break;
    default:
        break;
    }
    return 0;
}

DlgSchema FramesSchema()
{
    using T = DlgControlType;
    DlgSchema schema{kFramesDialog, "frames.ui", sizeof(S), {}};
    auto& c = schema.controls;
    const auto add = [&c](std::uint16_t item, std::string name, T type, DlgField field, std::uint16_t event) {
        c.push_back({item, std::move(name), type, field, DlgControlFlags::NotSaved, event, 0});
    };
    for (std::size_t k = 0; k < kFramesRows.size(); ++k) {
        const auto e = static_cast<std::uint32_t>(kFramesRows[k]);
        const std::string n = std::to_string(k);
        const auto i = static_cast<std::uint16_t>(k);
        add(kItemSettingsFirst + i, "Settings" + n, T::Button, {}, kEvtSettings);
        add(kItemPresentFirst + i, "Present" + n, T::Check,
            {static_cast<std::uint32_t>(offsetof(S, present)) + e, 1, DlgStorage::U8}, kEvtPresent);
        add(kItemSampleFirst + i, "Sample" + n, T::Area, {}, 0);
        add(kItemFramedFirst + i, "Framed" + n, T::Check,
            {static_cast<std::uint32_t>(offsetof(S, framed)) + e, 1, DlgStorage::U8}, kEvtFramed);
    }
    add(kItemLayers, "Layers", T::Button, {}, kEvtLayers);
    add(kItemLegend, "Legend", T::Button, {}, kEvtLegend);
    add(kItemTitle, "Title", T::Button, {}, kEvtTitle);
    add(kItemScaleBar, "ScaleBar", T::Button, {}, kEvtScaleBar);
    add(kItemClose, "Close", T::Button, {}, 0);
    return schema;
}

} // namespace

void ThmRegisterFramesDialog()
{
    DlgRegister(FramesSchema());
}

int ThmRunFrames()
{
    S state{};
    for (int e = 0; e < kPageElementCount; ++e) {
        state.present[static_cast<std::size_t>(e)] = PageElementAt(e).present;
        state.framed[static_cast<std::size_t>(e)] = PageElementAt(e).framed;
    }
    Run() = FramesRun{};
    DlgModal(WindowFrame(), kFramesDialog, state, FramesFilter);
    return 1;
}
