// The page window and its filter, and the splash.
#include "shell/pagewindow.h"

#include "db/database.h"
#include "display/frameplace.h"
#include "display/image.h"
#include "display/layers.h"
#include "display/pageview.h"
#include "display/redraw.h"
#include "display/themes.h"
#include "display/thmstats.h"
#include "display/views.h"
#include "drawing/arrange.h"
#include "drawing/copypic.h"
#include "drawing/store.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/shapes.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/colour.h"
#include "platform/splash.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/query.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/menustate.h"
#include "shell/prefs.h"
#include "shell/startup.h"
#include "shell/statusbar.h"
#include "sys/events.h"
#include "tools/featuresel.h"
#include "tools/framework.h"
#include "tools/layerpick.h"
#include "tools/toolbar.h"

#include <filesystem>
#include <messages/shell.h>
#include <resources/pictures.h>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kPageWindowUserWord = 1;
/// The window-kind byte of the page window's state word, by which the workspace finds it.
constexpr std::uint8_t kPageWindowKind = 1;
/// The extent kind of SGrafShapeExtent that widens by the line style.
constexpr int kLineExtentKind = 1;
/// The colour of the window beyond the sheet (the desk the page lies on): a window wider or
/// taller than the page shows it around the sheet, so that the page's edge reads as its edge.
constexpr std::uint32_t kDeskColour = kSysColourWindowBackground;

struct PageState
{
    WindowHandle page;
    std::uint32_t storedSize = 0;
    AppProjectPathSource projectPath;
    bool splashSwitch = true;
    ScreenRect filled{}; // the rectangle the page window was given to fill the document area
};

PageState& State()
{
    static PageState state;
    return state;
}

bool IsEvent(const EventRecord& event, AppEvent app)
{
    return event.Is(EvtCode(app));
}

/// The whole page must be drawn again, the map's image included.
void InvalidatePage(WindowHandle page)
{
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    WindowInvalidateAll(page);
}

/// True when the map has a visible layer that draws.
bool MapHasDrawnLayers()
{
    MapDatabase* db = AppDatabase();
    return db != nullptr && !MapDrawLayerList(*db).empty();
}

/// Draws the invalidated part of the page. A paint while updates are held only remembers that a
/// refresh is owed; before the windows are live, while another drawing is connected (a redraw
/// that pumps events), or while a project is read (the page is drawn whole once it is), nothing is
/// drawn. The status bar's button shows a redraw as running, and
/// afterwards as owed when the map's image is stale while its frame shows.
void Paint(const EventRecord& event)
{
    const WindowHandle page = event.window;
    if (AppAreUpdatesHeld(page)) {
        AppSetRefreshPending(page, true);
        return;
    }
    if (!AppWindowsLive() || SGrafHasDC() || WksProjectLoading())
        return;
    // A map legend that lists layers but still has the speck of a frame it starts with gets a
    // place before it is drawn, else it would be on the page and never seen.
    if (MapDatabase* db = AppDatabase(); db != nullptr)
        PagePlaceMapLegend(*db);
    StatSetRedrawState(1);
    const std::uint16_t began = SGrafBegin(page, DcHandle{});
    if (const PaintData* paint = EventPointer<PaintData>(event.p1); paint != nullptr)
        SGrafSetClipWindow(
            MapRect{paint->area.xmin, paint->area.ymin, paint->area.xmax - 1, paint->area.ymax - 1});
    MapRedraw();
    ToolRepaintOverlay();
    SmallRect mapRect{};
    const bool mapShows = SGrafElementVdcRect(kElemMap, mapRect);
    SGrafSetClipWindow(std::nullopt);
    SGrafEnd(began);
    StatSetRedrawState(mapShows && MapImageStale() != 0 && MapHasDrawnLayers() ? -1 : 0);
    StatRefreshPane(kPaneScale);
}

/// A record of a visible layer changed: the part of the map it covers, widened by the layer's
/// line or symbol, is drawn again. A record whose place cannot be read changes nothing.
void RecordChanged(FeatureHandle record)
{
    MapDatabase* db = AppDatabase();
    if (db == nullptr)
        return;
    LayerId layer = LyrGeoPart(*db, LyrHandleLayer(*db, record));
    if (!layer.Valid()) {
        layer = LyrHandleLayer(*db, record);
        if (!layer.Valid() || LyrGetType(*db, layer) != static_cast<int>(LayerType::Dpoint))
            return;
    }
    if (LyrGetState(*db, layer, LayerState::kVisible) == 0)
        return;
    ShapeList shape;
    MapRect extent{};
    if (MapFeatureLocation(*db, record, shape, extent) < 0)
        return;
    GraphicAttr attr;
    const int type = LyrGetType(*db, layer);
    const bool lines =
        type == static_cast<int>(LayerType::Region) || type == static_cast<int>(LayerType::Line);
    if (lines)
        LyrGetLineAttr(*db, layer, kStyleAll, attr.line);
    else
        LyrGetSymbolAttr(*db, layer, kStyleAll, attr.symbol);
    if (SGrafPushElement(kElemMap)) {
        const MapRect box = extent;
        SGrafShapeExtent(lines ? kLineExtentKind : kShapeKindSymbol, extent, &box, nullptr, &attr);
        SGrafPopElement(false);
    }
    MapInvalidate(kElemMap, extent, kInvalidateImage);
}

/// The page window's size changed. With the page fitted to the window, the part of the page it
/// showed is shown again at the new size (the whole page the first time).
void FitPage()
{
    if (IniCurrent().pageFit == 0 || PageView().updating)
        return;
    const MapRect& shown = PageView().clientRect;
    if (shown.xmax <= shown.xmin || shown.ymax <= shown.ymin) {
        MapResetPageView();
        return;
    }
    MapRect visible = SGrafGetWorldWindow(kElemPageView);
    MapRect full;
    PageFullExtent(full);
    MapRectClip(visible, full);
    if (visible.xmax <= visible.xmin || visible.ymax <= visible.ymin)
        MapResetPageView();
    else
        MapZoomTo(visible, kViewPage);
}

void RefreshWhenPending(WindowHandle page)
{
    if (!AppIsRefreshPending(page))
        return;
    AppSetRefreshPending(page, false);
    InvalidatePage(page);
    AppSetPageTitle();
}

/// The size event: a real change of size (not a minimise) makes the whole page owed.
void Resize(const EventRecord& event)
{
    if (event.p2 == static_cast<std::intptr_t>(SizeKind::Minimised))
        return;
    const auto size = static_cast<std::uint32_t>(event.p1);
    if (size == State().storedSize)
        return;
    State().storedSize = size;
    if (AppWindowsLive())
        FitPage();
    InvalidatePage(event.window);
}

/// A scroll bar moved: the page view goes to the new position, and the map's image with it. Until
/// the page view has been set there is nothing to scroll.
void Scroll(const EventRecord& event)
{
    const PageScrollState& scroll = PageView().scroll;
    if (event.p1 != kScrollToPosition || scroll.rangeX == 0 || scroll.rangeY == 0)
        return;
    const auto position = static_cast<std::int32_t>(event.p2);
    if (event.Is(FrameworkEvent::HorizontalScroll))
        PageScrollTo(position, scroll.posY);
    else
        PageScrollTo(scroll.posX, position);
}

/// Both theme slots of a layer.
constexpr int kThemeSlots = 2;

/// An edited record makes the themes of its geographic layer stale. Where the layer shows its
/// values (a theme or labels) and is visible, the map is drawn again, so that the feature is seen
/// with the value just written: a theme's style or a label may reach beyond the feature's place.
void RecordEdited(FeatureHandle record)
{
    MapDatabase* db = AppDatabase();
    if (db == nullptr)
        return;
    const LayerId layer = LyrGeoPart(*db, LyrHandleLayer(*db, record));
    if (!layer.Valid() || LyrIsValid(*db, layer) <= 0)
        return;
    for (int slot = 0; slot < kThemeSlots; ++slot)
        ThmSetDataChanged(layer, slot, 1);
    const bool showsValues =
        ThmLayerHasThemes(layer) != 0 || LyrGetState(*db, layer, LayerState::kLabelsOn) != 0;
    if (showsValues && LyrGetState(*db, layer, LayerState::kVisible) != 0)
        MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
}

/// A layer's values changed as a whole (a calculated column, an aggregation, a combine): its
/// themes' statistics are computed again, and the map is drawn again to show them.
void LayerDataChanged(LayerId layer)
{
    for (int slot = 0; slot < kThemeSlots; ++slot)
        ThmInvalidateStats(layer, slot);
    MapDatabase* db = AppDatabase();
    if (db != nullptr && layer.Valid() && LyrIsValid(*db, layer) > 0)
        MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
}

/// The layers of a layer list.
std::vector<LayerId> ListLayers(DlgListHandle list)
{
    std::vector<LayerId> layers;
    MapDatabase* db = AppDatabase();
    if (db == nullptr || list.value == 0)
        return layers;
    for (int row = LyrListNextItem(*db, list, -1, 0); row >= 0; row = LyrListNextItem(*db, list, row, 0))
        layers.push_back(LyrListItemLayer(*db, list, row));
    return layers;
}

/// The events of the map's data that the themes follow; false for any other event.
bool HandleDataEvent(const EventRecord& event)
{
    if (IsEvent(event, AppEvent::RecordEdited))
        RecordEdited(FeatureHandle{static_cast<std::int32_t>(event.p1)});
    else if (IsEvent(event, AppEvent::ColumnCalculated) || IsEvent(event, AppEvent::LayerAggregated))
        LayerDataChanged(LayerId{static_cast<std::int16_t>(event.p1)});
    else if (IsEvent(event, AppEvent::RecordDeleted) || IsEvent(event, AppEvent::RecordAdded))
        RecordChanged(FeatureHandle{static_cast<std::int32_t>(event.p1)});
    else if (IsEvent(event, AppEvent::RecordsDeleted) || IsEvent(event, AppEvent::RecordsRestored))
        MapInvalidate(kElemMap, std::nullopt, kInvalidateImage);
    else if (IsEvent(event, AppEvent::LayerSetChanged)) {
        ThmDropStaleRecords();
        // A map without extent has no scale: the pane stays empty until the map has one.
        if (LpickRefresh() != 0)
            StatRefreshPane(kPaneScale, !TbarMapHasExtent());
        TbarRefresh();
    } else if (IsEvent(event, AppEvent::LayersAdded)) {
        LpickAddLayers(ListLayers(DlgListHandle{static_cast<std::uint32_t>(event.p1)}));
        TbarRefresh();
    } else if (IsEvent(event, AppEvent::LayersRemoved)) {
        ThmDropListRecords(DlgListHandle{static_cast<std::uint32_t>(event.p1)});
        LpickRemoveLayers(ListLayers(DlgListHandle{static_cast<std::uint32_t>(event.p1)}));
    } else
        return false;
    return true;
}

/// The page can always be copied; the selected drawing objects, or on the features the selected
/// features of the editable layer, can be cleared.
void AnswerEditMenu(EditMenuState& state)
{
    state.flags |= EditMenuState::kCopy;
    MapDatabase* db = AppDatabase();
    if (ToolPage().drawTarget == DrawTarget::Features) {
        if (db != nullptr && FlgCountRecords(*db, {}, SelectionFlag, SelectionFlag, kCountStopFirst) > 0)
            state.flags |= EditMenuState::kClear;
    } else if (DobjCountersOf(DobjCurrentDrawing()).selected > 0) {
        // Paste duplicates the selected objects: it is the only way the user has to that command.
        state.flags |= EditMenuState::kClear | EditMenuState::kPaste;
    }
}

/// Copy: the selected features or drawing objects of what the tools work on, else the visible page.
void CopyPicture()
{
    const int target = ToolPage().drawTarget == DrawTarget::Features ? kCopyTargetFeatures
                                                                     : static_cast<int>(DobjCurrentDrawing());
    if (ToolCmdCopyPicture(CopyPicKindFor(target), target) != 0)
        ErrFlush();
}

/// A change of the selection made elsewhere (the table window's check column, a query, an undo):
/// the map's highlight follows it. Only records whose highlight differs are drawn, so a change that
/// drew its own highlight draws nothing more. False for any other event.
bool HandleSelectionEvent(const EventRecord& event)
{
    if (!IsEvent(event, AppEvent::FeatureSelected) && !IsEvent(event, AppEvent::SelectionOfListChanged) &&
        !IsEvent(event, AppEvent::SelectionOfLayerChanged))
        return false;
    if (MapDatabase* db = AppDatabase())
        SelShowChangedSelection(*db);
    return true;
}

void HandleBefore(EventRecord& event)
{
    const WindowHandle page = event.window;
    if (HandleDataEvent(event) || HandleSelectionEvent(event))
        return;
    if (event.Is(FrameworkEvent::Layout))
        Resize(event);
    else if (event.Is(FrameworkEvent::Destroy))
        EvtUnregister(page);
    else if (event.Is(FrameworkEvent::Paint))
        Paint(event);
    else if (event.Is(FrameworkEvent::HorizontalScroll) || event.Is(FrameworkEvent::VerticalScroll))
        Scroll(event);
    else if (IsEvent(event, AppEvent::ProjectLoaded))
        AppSetPageTitle();
    else if (EditMenuState* state = EventPointer<EditMenuState>(event.p1);
             IsEvent(event, AppEvent::EditMenuQuery) && state != nullptr)
        AnswerEditMenu(*state);
    else if (IsEvent(event, AppEvent::EditCopy))
        CopyPicture();
    else if (IsEvent(event, AppEvent::EditPaste)) {
        if (ToolPage().drawTarget != DrawTarget::Features)
            ToolCmdDuplicate();
    } else if (IsEvent(event, AppEvent::EditClear)) {
        // On the features Clear deletes the selected features of the editable layer.
        if (ToolPage().drawTarget == DrawTarget::Features)
            ToolCmdDeleteFeatures();
        else
            ToolCmdDeleteObjects();
    } else if (IsEvent(event, AppEvent::BatchBegins) || IsEvent(event, AppEvent::BatchEnds))
        AppSetUpdatesHeld(page, IsEvent(event, AppEvent::BatchBegins));
    else if (IsEvent(event, AppEvent::Refresh))
        RefreshWhenPending(page);
    else if (IsEvent(event, AppEvent::BatchOver)) {
        EventSend(page, EvtCode(AppEvent::BatchEnds));
        EventSend(page, EvtCode(AppEvent::Refresh));
    } else if (IsEvent(event, AppEvent::ColoursChanged))
        WindowSetWord(page, WindowWord::Background, ClrRgbPacked(ClrToRgb(ClrNumbered(kDeskColour))));
}

} // namespace

bool AppCreatePageWindow()
{
    WindowClass pageClass;
    pageClass.title = MsgText(kMsgPageWindowTitle);
    pageClass.filter = PAGEWNDFILTER;
    pageClass.icon = kPicPageIcon;
    pageClass.userWord = kPageWindowUserWord;
    pageClass.background = ClrToRgb(ClrNumbered(kDeskColour));
    State().storedSize = 0;
    State().page = AppCreateChildWindow(AppFrame(), pageClass, WindowPlacement{kPageWindowRect, true});
    if (State().page)
        AppSetWindowStateByte(State().page, kPageWindowKind);
    return static_cast<bool>(State().page);
}

void AppFillFrameWithPage()
{
    const DeviceRect area = WindowClientRect(AppFrame());
    const WindowHandle page = AppPageWindow();
    if (!page || area.IsEmpty())
        return;
    State().filled = ScreenRect{0, 0, area.Width(), area.Height()};
    WindowSetScreenRect(page, State().filled);
}

void AppFollowFrameArea()
{
    const WindowHandle page = AppPageWindow();
    if (!page || State().filled.right == 0)
        return;
    if (WindowScreenRect(page) == State().filled &&
        (WindowGetWord(page, WindowWord::State) & kWindowStateMinimised) == 0)
        AppFillFrameWithPage();
}

WindowHandle AppPageWindow()
{
    return WindowExists(State().page) ? State().page : WindowHandle{};
}

FilterResult PAGEWNDFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    HandleBefore(event);
    ErrFlush();
    return FilterResult::Continue;
}

AppProjectPathSource AppSetProjectPathSource(AppProjectPathSource source)
{
    return std::exchange(State().projectPath, std::move(source));
}

void AppSetPageTitle()
{
    const WindowHandle page = AppPageWindow();
    if (!page)
        return;
    const std::string path = State().projectPath ? State().projectPath() : std::string();
    if (path.empty()) {
        WindowSetText(page, MsgText(kMsgPageWindowTitle));
        return;
    }
    const std::filesystem::path file(path);
    WindowSetText(page, MsgFormat(kMsgPageTitleProject, file.stem().string(), file.extension().string()));
}

bool AppShowSplash()
{
    if (!State().splashSwitch || SplashVisible())
        return true;
    if (SplashShow(kPicSplash))
        return true;
    AppHideSplash();
    return false;
}

void AppHideSplash()
{
    SplashHide();
}

void AppSetSplashSwitch(bool on)
{
    State().splashSwitch = on;
}
