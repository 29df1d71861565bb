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
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"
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

void Mark(int element)
{
    Run().changed[static_cast<std::size_t>(element)] = true;
    WksSetModified();
}

/// After the user edited an element's frame style through its sample: the element is repainted at
/// the end; the map frame with its image, and so is the map frame when the page frame's new style
/// shows through a map frame whose fill is not drawn.
void SampleEdited(int element)
{
    if (element == kPageMapFrame) {
        Run().mapImage = true;
    } else if (element == kPageFrame) {
        const FillAttr& fill = PageElementAt(kPageMapFrame).frameAttr.fill;
        if (!SGrafColorVisible(fill.foreground) || !SGrafColorVisible(fill.background)) {
            Run().changed[static_cast<std::size_t>(kPageMapFrame)] = true;
            Run().mapImage = true;
        }
    }
    Mark(element);
}

/// The frame-style samples of the rows, over the page's own elements.
void InstallSamples(Dialog& dialog)
{
    for (std::size_t k = 0; k < kFramesRows.size(); ++k) {
        const int element = kFramesRows[k];
        PageInstallFrameSample(dialog, static_cast<std::uint16_t>(kItemSampleFirst + k),
                               {[element] { return PageElementAt(element).frameAttr; },
                                [element](const GraphicAttr& attr) {
                                    PageElementAt(element).frameAttr = attr;
                                    SampleEdited(element);
                                }});
    }
}

/// The theme legend in an element's frame; false when none occupies it.
bool HeldLegend(int element, LayerId& layer, int& slot)
{
    return ThmFindLegendFrame(element, layer, slot) >= 0 && layer.Valid();
}

/// A row's settings button: the theme legend's dialog when a legend occupies the frame, else the
/// frame style dialog.
void Settings(Dialog& dialog, int k)
{
    const int element = kFramesRows[static_cast<std::size_t>(k)];
    LayerId layer;
    int slot = 0;
    if (HeldLegend(element, layer, slot)) {
        ThmOpenLegendDialog(layer, slot);
    } else if (PageFrameStyleDialog(PageElementAt(element).frameAttr)) {
        // Marked, unlike a sample's edit would not be: otherwise the page keeps the old frame and
        // the project does not know it changed.
        Mark(element);
    }
    DlgRepaintItem(dialog, static_cast<std::uint16_t>(kItemSampleFirst + k));
}

void ThemeRows(Dialog& dialog, S& state)
{
    for (int k = 3; k <= 6; ++k) {
        const int element = kFramesRows[static_cast<std::size_t>(k)];
        LayerId layer;
        int slot = 0;
        const bool held = HeldLegend(element, layer, slot);
        DlgEnableItem(dialog, static_cast<std::uint16_t>(kItemSettingsFirst + k), held);
        DlgEnableItem(dialog, static_cast<std::uint16_t>(kItemPresentFirst + k),
                      held || PageElementAt(element).present != 0);
        state.present[static_cast<std::size_t>(element)] = PageElementAt(element).present;
        DlgRefill(dialog, static_cast<std::uint16_t>(kItemPresentFirst + k));
    }
}

std::intptr_t SFRAMESFILTER(Dialog& dialog, const DlgEvent& event)
{
    DlgStateLock lock(dialog);
    S* state = lock.As<S>();
    if (state == nullptr)
        return 0;
    S& s = *state;
    if (event.Is(FrameworkEvent::DialogInit)) {
        InstallSamples(dialog);
        // The page frame cannot be hidden or unframed here; neither it nor the map frame has
        // settings of its own.
        for (const std::uint16_t item : {kItemSettingsFirst, kItemPresentFirst, kItemFramedFirst,
                                         static_cast<std::uint16_t>(kItemSettingsFirst + 1)})
            DlgEnableItem(dialog, item, false);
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
    case kEvtSettings:
        if (const int k = RowOfItem(event.item, kItemSettingsFirst); k >= 0)
            Settings(dialog, k);
        break;
    case kEvtLayers:
        StatSetRedrawFlags(kRedrawSuspend);
        ThmShowLayersDialog();
        StatSetRedrawFlags(kRedrawResume);
        DlgRepaintItem(dialog, kItemSampleFirst + kRowMapLegend);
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
    DlgModal(WindowFrame(), kFramesDialog, state, SFRAMESFILTER);
    return 1;
}
