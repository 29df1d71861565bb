// Find and the find marker (see find.h).
#include "select/find.h"

#include "db/access.h"
#include "db/walk.h"
#include "display/image.h"
#include "display/redraw.h"
#include "display/views.h"
#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "graf/attr.h"
#include "graf/connect.h"
#include "graf/shapes.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/event.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/lists.h"
#include "select/query.h"
#include "select/undo.h"
#include "select/zipcent.h"
#include "select/zipmatch.h"
#include "selint.h"
#include "shell/dlgrunner.h"
#include "sys/events.h"
#include "sys/strbuf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

/// The record properties a find compares and shows.
inline constexpr FieldId kPropKey{0};
inline constexpr FieldId kPropName{2};
inline constexpr FieldId kPropSecondName{6};
inline constexpr FieldId kPropCentroid{19};
/// The index slots searched: the key, the name and the second name.
inline constexpr IndexId kKeyIndex{1};
inline constexpr IndexId kNameIndex{2};
inline constexpr IndexId kSecondNameIndex{3};
inline constexpr std::int32_t kTypeText = 9;
inline constexpr std::int32_t kTypePoint = 13;
// These three codes tie the dialog schemas registered at the end to the handlers: a control sends
// its code, and SFINDFILTER or the RunPopup handler tests for it, so both sides must keep the same
// value.
inline constexpr std::uint16_t kEventFind = 2716;
inline constexpr std::uint16_t kEventChosen = 2717;
inline constexpr std::uint16_t kEventKindChosen = 2718;
inline constexpr std::uint16_t kAnyVisibleLayer = 1023;
// The column order is fixed by AddMatch and read by number in FillPopup and FindByName: matched
// text, layer name, key, name, second name.
inline constexpr int kMatchColumns = 5;
/// The marker: half the square's side and the label's distance, in page units.
inline constexpr std::int32_t kMarkerHalf = 100;
// Measured from the marked point, not from the square: with a half side of 100, the label's anchor
// lies 100 page units beyond the square's right edge.
inline constexpr std::int32_t kLabelOffset = 200;
inline constexpr std::uint16_t kMarkerPointSize = 2400;

// When set, it stands in for the popup in RunPopup and must keep to the same results: a row
// number, or a negative value for a cancelled choice.
FindChooser chooser = nullptr;

// State of the single marker. While `shown` is true, DrawMarker is installed as a draw hook, so
// the flag and the hook have to change together.
struct Marker
{
    MapPoint point;
    std::string label;
    bool shown = false;
    // The frame that already has the menu filter. FindPlaceMarker compares it with the current
    // frame, so repeated finds do not install a second filter.
    WindowHandle filteredFrame;
    FilterHandle filter;
};

// The marker is built on first use and lives until the program ends, so the draw hook and the menu
// filter can reach it without any captured state.
Marker& TheMarker()
{
    static Marker marker;
    return marker;
}

// The result is a view into the caller's characters and must not outlive them. Only spaces and
// tabs are removed, and blank text gives an empty view.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // For two spaces, "Main St" and a tab, the first kept index is 2 and the last is 8, so 8 - 2 +
    // 1 = 7 characters remain.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads a property as text. A failed read and an empty value both come back as an empty string, so
// callers cannot tell them apart.
std::string PropertyText(MapDatabase& db, FeatureHandle h, FieldId property)
{
    // Zero filled, so that bytes the read leaves untouched end the string.
    std::array<std::uint8_t, 256> buffer{};
    if (DbGetValue(db, h, property, buffer, kTypeText) == -1)
        return {};
    return reinterpret_cast<const char*>(buffer.data());
}

/// Adds a matching record to the list: 0 to go on, -1 when a row cannot be written.
std::int32_t AddMatch(MapDatabase& db, DlgListHandle matches, FeatureHandle h, FieldId compared)
{
    // One list collects the rows of all three index walks of a find, so the limit applies to their
    // total and not to each walk.
    const auto counts = DlgListCounts(matches);
    if (!counts || counts->rows >= kFindMaxMatches)
        return 0; // the walk goes on; further matches are dropped
    const std::string text = PropertyText(db, h, compared);
    if (text.empty())
        return 0;
    // The layer is looked up per record, since a single walk can cover several layers.
    const LayerId layer = LyrHandleLayer(db, h);
    const bool datapoint = LyrGetType(db, layer) == static_cast<int>(LayerType::Dpoint);
    const std::string cells[kMatchColumns] = {
        text,
        LyrNameCopy(db, layer).value_or(""),
        PropertyText(db, h, kPropKey),
        datapoint ? std::string() : PropertyText(db, h, kPropName),
        datapoint ? std::string() : PropertyText(db, h, kPropSecondName),
    };
    // The row is added only after all texts have been gathered, so a record without a compared
    // text never leaves a blank row.
    const int row = DlgListAppendRow(matches);
    if (row < 0)
        return -1;
    // Each cell carries the record's handle as its tag. This lets FindByName get from the chosen
    // row back to the record, even after sorting has moved the rows.
    for (int c = 0; c < kMatchColumns; ++c)
        if (!DlgListSetCell(matches, row, c, cells[c], static_cast<std::uint32_t>(h.value)))
            return -1;
    return 0;
}

/// Walks one index of the marked layers for the key; false when the walk failed with an error.
bool SearchIndex(MapDatabase& db, DlgListHandle layers, IndexId index, const std::string& key, bool pattern,
                 FieldId compared, DlgListHandle matches)
{
    const WalkKey walkKey(&key);
    // Only marked rows of the layer list are searched; FindByName relies on this when it unmarks
    // the point tables.
    const int flags = kListSelectedOnly | (pattern ? kWalkPattern : 0);
    const std::int32_t r =
        DbForEachRecord(db, walkKey, index, flags, layers, kNoRecordSet,
                        [&](MapDatabase& d, FeatureHandle h) { return AddMatch(d, matches, h, compared); });
    return !(r == -1 && ErrCode() != 0) && r != -1;
}

// Copies the selected match into the popup's state, then refills the labels from it. With no row
// selected the labels are blanked, so they never show an earlier match.
void FillPopup(Dialog& dialog, FindPopupState& s)
{
    const int row = DlgListFind(s.matches, DlgFind::SelectedAlso, {});
    const auto cell = [&](int column) {
        return row < 0 ? std::string() : DlgListGetText(s.matches, row, column).value_or("");
    };
    StrCopyN(s.layer, cell(1));
    StrCopyN(s.key, cell(2));
    StrCopyN(s.name, cell(3));
    StrCopyN(s.second, cell(4));
    for (const std::uint16_t item :
         {kFindPopupItemLayer, kFindPopupItemKey, kFindPopupItemName, kFindPopupItemSecond})
        DlgRefill(dialog, item);
}

// Lets the user pick one of several matches. Returns the row in `matches`, or -1 when the popup
// ends with anything but OK.
int RunPopup(DlgListHandle matches)
{
    if (chooser != nullptr)
        return chooser(matches);
    FindPopupState state;
    state.matches = matches;
    const int r = DlgModal(WindowFrame(), kFindPopup, state, [](Dialog& dialog, const DlgEvent& event) {
        // The popup's state is reached through this lock; the labels are filled once at the
        // opening and again after each choice in the list.
        const DlgStateLock lock(dialog);
        if (auto* s = lock.As<FindPopupState>();
            s != nullptr && (event.Is(FrameworkEvent::DialogInit) || event.code.value == kEventChosen))
            FillPopup(dialog, *s);
        return std::intptr_t{1};
    });
    // OK without a selected row yields -1 from the search, which is raised to 0, so the first
    // match is taken. A cancelled popup gives -1 and stays distinct from that.
    return r == kDlgOk ? std::max(0, DlgListFind(matches, DlgFind::SelectedAlso, {})) : -1;
}

// ---- the marker

/// A point of the map element in page units, and back.
MapPoint PageOf(MapPoint world)
{
    std::array<std::int32_t, 2> cells{world.x, world.y};
    SGrafCvtPoints(cells, kElemMap, kCvtWorldToPage);
    return {cells[0], cells[1]};
}

// Takes page coordinates, the inverse of PageOf. Offsets added between the two calls are in page
// units and so do not depend on the map's scale.
MapPoint WorldOf(std::int32_t x, std::int32_t y)
{
    std::array<std::int32_t, 2> cells{x, y};
    SGrafCvtPoints(cells, kElemMap, kCvtPageToWorld);
    return {cells[0], cells[1]};
}

/// The style of the marker's label: black text in a white box with a black outline.
GraphicAttr LabelStyle()
{
    GraphicAttr label;
    label.drawFlags = kDrawTextBox | kDrawFill | kDrawOutline;
    label.line = {ColourValue{0x01000000}, 1, 1, 0};
    label.fill = {ColourValue{0x01FFFFFF}, ColourValue{0x01FFFFFF}, 1, -1};
    label.text.face = "Arial";
    label.text.colour = 0x01000000;
    label.text.size = kMarkerPointSize;
    label.text.vertical = kTextMiddle; // after the anchor, centred on it
    return label;
}

// Draw hook for the overlay phase. It works out the shape in page units at every redraw, so the
// marker keeps its size on the page while the map is zoomed.
DrawResult DrawMarker()
{
    const Marker& m = TheMarker();
    if (!m.shown)
        return 0;
    // The map element must be current for the drawing; it is popped at the end only if this call
    // really pushed it.
    const bool pushed = SGrafPushElement(kElemMap);
    const MapPoint at = PageOf(m.point);
    GraphicAttr square;
    square.drawFlags = kDrawFill | kDrawOutline;
    square.line = {ColourValue{0x01FFFFFF}, 1, 1, 0};
    square.fill = {ColourValue{0x01000000}, ColourValue{0x01000000}, 1, -1};
    SGrafSetAttr(square, kPartLine | kPartFill);
    // Corners go round the square in order. With the point at page (1000, 500) they are (900,
    // 400), (1100, 400), (1100, 600) and (900, 600), each converted back to map coordinates.
    SGrafDrawRect(
        {WorldOf(at.x - kMarkerHalf, at.y - kMarkerHalf), WorldOf(at.x + kMarkerHalf, at.y - kMarkerHalf),
         WorldOf(at.x + kMarkerHalf, at.y + kMarkerHalf), WorldOf(at.x - kMarkerHalf, at.y + kMarkerHalf)});
    SGrafSetAttr(LabelStyle(), kPartLine | kPartFill | kPartText);
    SGrafDrawText(m.label, WorldOf(at.x + kLabelOffset, at.y));
    if (pushed)
        SGrafPopElement(false);
    return 0;
}

/// The part of the map that the marker covers, its square and its label's box, in map
/// coordinates; none (the whole map) when no drawing connection can measure the label.
std::optional<MapRect> MarkerArea(const Marker& m)
{
    // Measuring can be asked for outside a redraw, so a drawing session is opened here for the
    // length of the function.
    const SGrafSession drawing(WindowHandle{}, DcHandle{});
    if (!SGrafHasDC())
        return std::nullopt;
    const bool pushed = SGrafPushElement(kElemMap);
    // The label must be measured with the same style and anchor that DrawMarker uses; otherwise
    // the area would not match what is painted and parts of the label could stay behind.
    SGrafSetAttr(LabelStyle(), kPartLine | kPartFill | kPartText);
    const MapPoint at = PageOf(m.point);
    std::array<MapPoint, 4> box{};
    SGrafTextBoxCorners(m.label, WorldOf(at.x + kLabelOffset, at.y), box);
    MapRect page{at.x - kMarkerHalf, at.y - kMarkerHalf, at.x + kMarkerHalf, at.y + kMarkerHalf};
    // The area starts as the square and grows to hold every corner of the label's box. With the
    // point at x = 1000 and a box from 1200 to 1900, it runs from 900 to 1900.
    for (const MapPoint& corner : box)
        page = {std::min(page.xmin, corner.x), std::min(page.ymin, corner.y), std::max(page.xmax, corner.x),
                std::max(page.ymax, corner.y)};
    const MapPoint a = WorldOf(page.xmin, page.ymin);
    const MapPoint b = WorldOf(page.xmax, page.ymax);
    if (pushed)
        SGrafPopElement(false);
    // The smaller and larger values are sorted out again, because the conversion can turn an axis
    // round and make a page minimum a map maximum.
    return MapRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Works from the marker's current point and label, so a marker that moves must be invalidated both
// before and after the change.
void InvalidateMarker()
{
    MapInvalidate(kElemMap, MarkerArea(TheMarker()), 0);
}

// Does nothing when no marker is shown, so it can run on every menu command.
void RemoveMarker()
{
    Marker& m = TheMarker();
    if (!m.shown)
        return;
    m.shown = false;
    // The hook goes before the area is invalidated, so that the redraw no longer paints the
    // marker. Point and label are kept, since MarkerArea still needs them to find the area.
    MapRemoveDrawHook(DrawMarker);
    InvalidateMarker();
}

// ---- the dialog

/// Only the fields of the chosen kind of find can be typed in: the text and the layers to search
/// for a key or name, the ZIP code for a ZIP code.
void EnableKindItems(Dialog& dialog, const FindState& s)
{
    const bool zip = static_cast<FindKind>(s.kind) == FindKind::Zip;
    for (const std::uint16_t item : {kFindItemText, kFindItemLayers})
        DlgEnableItem(dialog, item, !zip);
    DlgEnableItem(dialog, kFindItemZip, zip);
}

// Handles the find dialog's events. The layer list made at the opening is also handed out through
// `fresh`, because FindDialog decides after closing which list to free.
std::intptr_t SFINDFILTER(MapDatabase& db, Dialog& dialog, const DlgEvent& event, DlgListHandle& fresh)
{
    const DlgStateLock lock(dialog);
    FindState* s = lock.As<FindState>();
    if (s == nullptr)
        return 1;
    ErrFlush();
    if (event.Is(FrameworkEvent::DialogInit)) {
        fresh = LyrListCreate(db, LayerId{}, kAnyVisibleLayer);
        // The remembered marks must be carried over before `s->layers` is pointed at the new list,
        // as the old list is their source.
        SelListRestore(db, fresh, s->layers, kRestoreSelectedOnly);
        s->layers = fresh;
        DlgRefill(dialog, kFindItemLayers);
        EnableKindItems(dialog, *s);
        // What is typed first is what to find, not a move between the kinds of find.
        DlgFocusItem(dialog, static_cast<FindKind>(s->kind) == FindKind::Zip ? kFindItemZip : kFindItemText);
    } else if (event.code.value == kEventKindChosen) {
        EnableKindItems(dialog, *s);
    } else if (event.code.value == kEventFind) {
        // The find runs while the dialog is open, and only success closes it. After a failure the
        // text item is refilled, since FindByName may already have replaced the typed text with
        // the match.
        if (FindRun(db, *s) == 0)
            DlgEnd(dialog, kDlgOk);
        else
            DlgRefill(dialog, kFindItemText);
    }
    ErrFlush();
    return 1;
}

} // namespace

// Returns the previous chooser so that a caller can put it back; null brings the popup back into
// use.
FindChooser FindSetChooser(FindChooser c)
{
    const FindChooser previous = chooser;
    chooser = c;
    return previous;
}

// Returns 0 with `out` filled, -1 when nothing was found or a step failed, and -2 when the user
// cancelled the choice. FindRun shows its message only for -1.
int FindByName(MapDatabase& db, FindState& s, FindResult& out)
{
    // An error that earlier work left pending is reported now and put aside: the index walks
    // below would take it for a failure of their own, and every search would then find nothing.
    ErrFlush();
    ErrReset();
    // Held in an optional so that the wait cursor can be ended early, before the popup opens.
    std::optional<CursorGuard> wait(std::in_place, CursorId::Wait);
    const std::string_view typed = Trim(s.text);
    if (typed.empty())
        return -1;
    std::string key(typed);
    // One enclosing pair of quotes is dropped, while spaces inside it are kept. The length test
    // leaves a lone quote mark as the key instead of counting it as both ends of a pair.
    if (key.size() >= 2 && key.front() == '"' && key.back() == '"')
        key = key.substr(1, key.size() - 2);
    const bool pattern = typed.find_first_of("*?") != std::string_view::npos;
    const DlgListGuard matches(DlgListCreate(0, kMatchColumns, 0));
    if (!matches.get())
        return -1;
    if (!SearchIndex(db, s.layers, kKeyIndex, key, pattern, kPropKey, matches.get()))
        return -1;
    // Names and second names: not on point tables, which have none.
    const DlgListGuard named(LyrListCopy(db, s.layers, kListSelectedOnly));
    for (int row = 0; named.get() && row < DlgListCounts(named.get())->rows; ++row)
        if (LyrGetType(db, LyrListItemLayer(db, named.get(), row)) == static_cast<int>(LayerType::Dpoint))
            DlgListRowState(named.get(), row, DlgRowOp::Deselect);
    // The name walks are skipped when no marked row is left, for example when only point tables
    // were chosen; the key matches already in the list then stand alone.
    if (named.get() && LyrListNextItem(db, named.get(), -1, kListSelectedOnly) >= 0 &&
        (!SearchIndex(db, named.get(), kNameIndex, key, pattern, kPropName, matches.get()) ||
         !SearchIndex(db, named.get(), kSecondNameIndex, key, pattern, kPropSecondName, matches.get())))
        return -1;
    // This counts rows, not records: a record found by both its key and its name has two rows and
    // leads to the popup.
    const int count = DlgListCounts(matches.get())->rows;
    if (count == 0)
        return -1;
    int chosen = 0;
    if (count > 1) {
        // Sorting comes before marking, so the row marked for the popup is the first in text order
        // and not the first one found.
        DlgListSort(matches.get(), 0, static_cast<std::uint32_t>(DlgSortKey::Text), false);
        DlgListRowState(matches.get(), 0, DlgRowOp::Mark);
        wait.reset(); // the user chooses with the ordinary pointer
        chosen = RunPopup(matches.get());
        if (chosen < 0)
            return -2;
    }
    // Where the matched text holds a tab, only what follows the first one is kept: "A", a tab and
    // "Main St" become "Main St".
    std::string text = DlgListGetText(matches.get(), chosen, 0).value_or("");
    if (const auto tab = text.find('\t'); tab != std::string::npos)
        text = text.substr(tab + 1);
    out.feature =
        FeatureHandle{static_cast<std::int32_t>(DlgListGetTag(matches.get(), chosen, 0).value_or(0))};
    out.label = text;
    // The typed text is replaced by the match's own text, so a find by pattern leaves the full
    // name in the dialog's state.
    StrCopyN(s.text, text);
    // The point arrives as two 32-bit integers, x in bytes 0 to 3 and y in bytes 4 to 7; copying
    // bytes avoids any demand on the buffer's alignment.
    std::array<std::uint8_t, 8> point{};
    if (DbGetValue(db, out.feature, kPropCentroid, point, kTypePoint) != 0)
        return -1;
    std::memcpy(&out.place.x, point.data(), 4);
    std::memcpy(&out.place.y, point.data() + 4, 4);
    return 0;
}

int FindByZip(MapDatabase&, const FindState& s, FindResult& out)
{
    const CursorGuard wait(CursorId::Wait);
    const auto code = ZipCodeOf(s.zip);
    ZipCentCache file;
    // An unusable code is rejected before the centroid file is opened.
    if (!code || file.Open() != ZipOpenResult::Opened)
        return -1;
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    if (file.Lookup(*code, lon, lat) != 1 || CrdGeoToMap(MapProjection(), MapPoint{lon, lat}, out.place) != 1)
        return -1;
    // A ZIP code is a place without a record, so the selection step in FindRun is passed over and
    // only the marker shows the result.
    out.feature = kNoFeature;
    out.label = Trim(s.zip);
    return 0;
}

// Finds the place, brings it into view or asks about it, selects the record if wanted, then sets
// the marker. A return of -1 keeps the dialog open, and the marker is then left as it was.
int FindRun(MapDatabase& db, FindState& s)
{
    FindResult found;
    const std::string caption = MsgText(kMsgFindCaption);
    switch (static_cast<FindKind>(s.kind)) {
    case FindKind::Zip:
        if (FindByZip(db, s, found) != 0) {
            ErrSet(kErrNone);
            MsgBox(WindowFrame(), MsgText(kMsgFindZipNotFound), caption, MsgBoxStyle::IconExclamation);
            return -1;
        }
        break;
    case FindKind::KeyOrName: {
        const int r = FindByName(db, s, found);
        if (r == -1) {
            ErrFlush();
            MsgBox(WindowFrame(), MsgText(kMsgFindNotFound), caption, MsgBoxStyle::IconExclamation);
        }
        // A cancelled choice (-2) also ends the find here, but without a message.
        if (r != 0)
            return -1;
        break;
    }
    default: // by the second text, which this dialog does not offer: nothing is found
        return -1;
    }
    if (s.zoom != 0) {
        MapRect extent;
        // Written as a negated comparison so that zero, negative values and NaN are all refused.
        // The circle takes a radius, so a width of 10 is passed as 5.
        if (!(s.width > 0.0) || MapCirclePolygon(s.width / 2, found.place, extent) < 0) {
            MsgBox(WindowFrame(), MsgText(kMsgFindBadWidth), caption, MsgBoxStyle::IconExclamation);
            return -1;
        }
        // The width decides the zoom.
        extent.ymin = extent.ymax =
            static_cast<std::int32_t>((static_cast<std::int64_t>(extent.ymin) + extent.ymax) / 2);
        // The extent is now a flat line through the middle of the circle, so its height cannot
        // influence the zoom.
        MapZoomTo(extent, kViewMap);
        MapInvalidateView();
    } else {
        MapRect visible;
        // The question appears only when the visible rectangle is known and the place lies outside
        // it. Cancel leaves before the selection or the marker has changed.
        if (SGrafElementWorldRect(kElemMap, visible) && !CrdPointInRect(found.place, visible) &&
            MsgBox(WindowFrame(), MsgText(kMsgFindOutside), caption,
                   MsgBoxStyle::OkCancel | MsgBoxStyle::IconQuestion) == MsgBoxAnswer::Cancel)
            return -1;
    }
    if (s.select != 0 && found.feature.Valid()) {
        // The undo step is opened for the found record's layer alone. If the list or the undo step
        // cannot be had, the selection is skipped and the find still succeeds.
        const DlgListGuard one(LyrListCreate(db, LyrHandleLayer(db, found.feature), 0));
        SelUndoHandle undo;
        if (one.get() && SelBeginUndo(db, one.get(), 0, undo) == 1) {
            const int status = FlgChangeRecord(db, found.feature, 0, SelectionFlag) == 0 ? 0 : -1;
            // The undo step is closed before `status` is tested, so it is ended after a failed
            // flag change too. Display and windows are told only when both succeeded.
            if (SelEndUndo(db, status, std::move(undo)) == 1 && status == 0) {
                SelShowChangedSelection(db);
                // Zoomed or not, the windows that show the selection follow it.
                EvtSend(WindowHandle{}, AppEvent::FeatureSelected, found.feature.value, 1);
            }
        }
    }
    ErrFlush();
    FindPlaceMarker(found.place, found.label);
    return 0;
}

void FindPlaceMarker(MapPoint point, const std::string& label)
{
    Marker& m = TheMarker();
    // Once per frame: the first menu command takes the marker away.
    if (WindowFrame() && m.filteredFrame != WindowFrame()) {
        m.filteredFrame = WindowFrame();
        // The filter sees menu commands before they are carried out and lets every event continue,
        // so removing the marker never swallows the command.
        m.filter = EventInstallFilter(m.filteredFrame, [](EventRecord& e) {
            if (e.phase == EventPhase::Before && e.code == EventCode(FrameworkEvent::MenuCommand))
                RemoveMarker();
            return FilterResult::Continue;
        });
    }
    // The hook is added only when the marker goes from hidden to shown; a marker that merely moves
    // keeps the one it has.
    if (!m.shown)
        MapAddDrawHook(DrawMarker, kDrawPhaseOverlay);
    else
        InvalidateMarker(); // where it stood, so that the old one goes
    m.shown = true;
    m.point = point;
    m.label = label;
    // The second invalidation covers the new place, as point and label have been replaced by now.
    InvalidateMarker();
}

bool FindMarkerShown()
{
    return TheMarker().shown;
}

MapPoint FindMarkerPoint()
{
    return TheMarker().point;
}

void FindRegisterDialogs()
{
    const auto notSaved = DlgControlFlags::NotSaved;
    using T = DlgControlType;
    // The Find button sends kEventFind, so the search can fail without closing the dialog, and the
    // Kind buttons send kEventKindChosen to switch the fields that can be typed in.
    DlgSchema find{kFindDialog, "find.ui", sizeof(FindState), {}};
    find.controls = {
        {kFindItemKind, "Kind", T::Radio, DlgBind(&FindState::kind), {}, kEventKindChosen, 0},
        {kFindItemText, "Text", T::Edit, DlgBind(&FindState::text), {}, 0, 0},
        {kFindItemLayers, "Layers", T::LayerList, DlgBind(&FindState::layers), {}, 0, 0},
        {kFindItemZip, "Zip", T::Edit, DlgBind(&FindState::zip), {}, 0, 0},
        {kFindItemZoom, "Zoom", T::Check, DlgBind(&FindState::zoom), {}, 0, 0},
        {kFindItemWidth, "Width", T::Spin, DlgBind(&FindState::width), {}, 0, 0},
        {kFindItemSelect, "Select", T::Check, DlgBind(&FindState::select), {}, 0, 0},
        {kDlgItemOk, "Find", T::Button, {}, notSaved, kEventFind, 0},
        {kDlgItemCancel, "Cancel", T::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(find));
    DlgSchema popup{kFindPopup, "findmatches.ui", sizeof(FindPopupState), {}};
    // The labels are bound to the popup's state, which FillPopup rewrites whenever the list sends
    // kEventChosen. None of these controls is saved, as they describe one search only.
    popup.controls = {
        {kFindPopupItemMatches, "Matches", T::List, DlgBind(&FindPopupState::matches), notSaved, kEventChosen,
         0},
        {kFindPopupItemLayer, "Layer", T::Label, DlgBind(&FindPopupState::layer), notSaved, 0, 0},
        {kFindPopupItemKey, "Key", T::Label, DlgBind(&FindPopupState::key), notSaved, 0, 0},
        {kFindPopupItemName, "Name", T::Label, DlgBind(&FindPopupState::name), notSaved, 0, 0},
        {kFindPopupItemSecond, "SecondName", T::Label, DlgBind(&FindPopupState::second), notSaved, 0, 0},
        {kDlgItemOk, "OK", T::Button, {}, notSaved, 0, 0},
        {kDlgItemCancel, "Cancel", T::Button, {}, notSaved, 0, 0},
    };
    DlgRegister(std::move(popup));
}

// Returns -1 only when the settings cannot be locked. The outcome of the find itself is not passed
// on: a cancelled or failed one also gives 0.
int FindDialog(MapDatabase& db)
{
    const DlgSettingsLock settings(kFindDialog);
    if (!settings)
        return -1;
    auto* s = static_cast<FindState*>(settings.Data());
    // Kept aside because `s->layers` is about to be replaced, and the old list may have to be
    // freed at the end.
    const DlgListHandle remembered = s->layers;
    DlgListHandle fresh;
    // A script runs the find straight from the saved settings, with the same preparation of the
    // layer list that the dialog does at its opening.
    if (DlgScriptSkipsDialogs()) {
        fresh = LyrListCreate(db, LayerId{}, kAnyVisibleLayer);
        SelListRestore(db, fresh, s->layers, kRestoreSelectedOnly);
        s->layers = fresh;
        FindRun(db, *s);
    } else {
        DlgModal(WindowFrame(), kFindDialog, s, sizeof(FindState),
                 [&db, &fresh](Dialog& dialog, const DlgEvent& event) {
                     return SFINDFILTER(db, dialog, event, fresh);
                 });
    }
    // The list made at the opening replaces the remembered one when the find was kept.
    if (s->layers == fresh) {
        // The settings now own the new list, so the old one is freed, unless it is empty or the
        // very same list.
        if (remembered != fresh && remembered)
            DlgListFree(remembered);
    } else if (fresh)
        DlgListFree(fresh);
    return 0;
}
