// The drawing-object store: records by id, point blocks by handle, the roots, the free list and
// the per-drawing counters. The records and blocks are plain vectors; ids and block handles stay
// the small numbers that callers and files see.
#include "drawing/store.h"

#include "drawing/draw.h"
#include "geometry/numeric.h"
#include "graf/transform.h"
#include "storestate.h"
#include "sys/textattr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

std::unique_ptr<DobjStoreState>& StatePtr()
{
    static std::unique_ptr<DobjStoreState> state;
    return state;
}

constexpr std::int16_t kFirstObjectId = 3;
// The counter of new ids gives up when it reaches this (so the last id issued is 32764).
constexpr std::int32_t kIdCounterEnd = 32766;

int DrawingIndex(DobjDrawing drawing)
{
    return static_cast<int>(drawing) & 3;
}

// Roots are of kind Group so that DobjChildren walks them like a group, and their drawing is None
// so that they belong to neither the page nor the map.
DrawObject MakeRoot()
{
    DrawObject root;
    root.kind = DobjKind::Group;
    root.drawing = DobjDrawing::None;
    return root;
}

std::uint16_t ClampToWord(double value)
{
    return static_cast<std::uint16_t>(DblToInt32Clamped(value, 0, 65535));
}

} // namespace

/// The style of new objects before the style dialogs change it: a black hairline, a white full
/// fill with a grey shadow, a black 12-point text and the filled circle at a fifth of an inch.
GraphicAttr DefaultDrawingAttr()
{
    constexpr ColourValue kWhite = ClrExplicit(255, 255, 255);
    constexpr ColourValue kGrey = ClrExplicit(128, 128, 128);
    GraphicAttr attr;
    attr.drawFlags = kDrawFill | kDrawOutline;
    attr.line = {kColourBlack, 1, 10, 0};
    attr.fill = {kWhite, kWhite, 1, kDensityFull};
    attr.shadow = {kGrey, 100, -100};
    attr.symbol = {kColourBlack, 0, 47, 200};
    attr.text = TextAttrInit(0, 12, kColourBlack.value, false, false);
    attr.text.size = 1200;
    return attr;
}

DobjStoreState& DobjState()
{
    auto& state = StatePtr();
    if (!state) {
        // The pointer must be set before DobjInitHeaps runs, as that works on StatePtr directly.
        // DobjInitHeaps carries defaultAttr over its reset, which is why the style can be set
        // first.
        state = std::make_unique<DobjStoreState>();
        state->defaultAttr = DefaultDrawingAttr();
        DobjInitHeaps(0);
    }
    return *state;
}

// Tests the range alone: roots and freed ids pass too, so a caller that needs a live object must
// also look at its kind.
bool DobjValidId(DobjId id)
{
    auto& s = DobjState();
    return id.value >= 0 && static_cast<std::size_t>(id.value) < s.records.size();
}

// No range check is made, so test the id with DobjValidId first. The reference points into a
// vector that DobjNewId may grow; fetch it again after making an object.
DrawObject& DobjRecord(DobjId id)
{
    return DobjState().records[static_cast<std::size_t>(id.value)];
}

DobjCounters& DobjCountersFor(DobjDrawing drawing)
{
    return DobjState().counters[DrawingIndex(drawing)];
}

// Kept text stands for a drawing while this count has not moved on since the read, so an edit that
// skips this call would leave outdated text standing.
void DobjTouch(DobjDrawing drawing)
{
    ++DobjState().changes[static_cast<std::size_t>(DrawingIndex(drawing))];
}

// Tells as bits which parts of a style matter to a kind: a rectangle gives line, fill, shadow and
// rect, and text adds its own part to these. Groups and empty records give 0.
std::uint16_t DobjPartMask(DobjKind kind)
{
    switch (kind) {
    case DobjKind::Polyline:
        return kPartLine;
    case DobjKind::Polygon:
        return kPartLine | kPartFill;
    case DobjKind::Rectangle:
        return kPartLine | kPartFill | kPartShadow | kPartRect;
    case DobjKind::Symbol:
        return kPartSymbol;
    case DobjKind::Text:
        return kPartLine | kPartFill | kPartShadow | kPartRect | kPartText;
    default:
        return 0;
    }
}

// ---- Set-up and tear-down -------------------------------------------------------------------

int DobjInitStore(bool checkMemory, int which)
{
    (void)checkMemory; // the store's memory is ordinary heap memory: there is nothing to reserve
    auto& s = DobjState();
    SGrafSelectElement(kElemVirtualPage);
    if (s.marksStale) {
        if (which == static_cast<int>(DobjDrawing::None) || which == static_cast<int>(DobjDrawing::Map))
            DobjClearMarks(kDobjMapRoot);
        if (which == static_cast<int>(DobjDrawing::None) || which == static_cast<int>(DobjDrawing::Page))
            DobjClearMarks(kDobjPageRoot);
        s.marksStale = false;
    }
    return 1;
}

int DobjReleaseStore()
{
    auto& s = DobjState();
    for (auto& counters : s.counters) {
        counters.selected = 0;
        counters.handlesShown = 0;
    }
    return 0;
}

int DobjInitHeaps(std::int32_t size)
{
    (void)size;
    // The store must already exist here. Assigning a new state drops objects, blocks, counters and
    // the id counter together; the default style and north setting are saved first, as they
    // outlive the objects.
    auto& s = *StatePtr();
    const GraphicAttr defaultAttr = s.defaultAttr;
    const std::int16_t defaultNorth = s.defaultNorth;
    s = DobjStoreState{};
    s.defaultAttr = defaultAttr;
    s.defaultNorth = defaultNorth;
    s.records.assign(kFirstObjectId, MakeRoot());
    s.blocks.resize(1); // handle 0 is none
    s.nextId = kFirstObjectId;
    s.current = DobjDrawing::Page;
    return 0;
}

// References from DobjState, DobjRecord or DobjDefaultAttr dangle after this. A later call of
// DobjState makes an empty store with the built-in style, so changes to the default style are
// lost.
void DobjDestroyStore()
{
    StatePtr().reset();
}

// Page or Map names the one drawing to empty; any other value empties both, since neither test
// then excludes a root.
void DobjClearDrawings(int which)
{
    if (which != static_cast<int>(DobjDrawing::Page))
        DobjDeleteAll(kDobjMapRoot);
    if (which != static_cast<int>(DobjDrawing::Map))
        DobjDeleteAll(kDobjPageRoot);
}

int DobjDeleteAll(DobjId root)
{
    if (root != kDobjPageRoot && root != kDobjMapRoot)
        return 0;
    auto& s = DobjState();
    const DobjDrawing drawing = root == kDobjPageRoot ? DobjDrawing::Page : DobjDrawing::Map;
    const DobjDrawing before = s.current;
    // DobjFreeId takes an object off the count of the current drawing, so the drawing being
    // emptied is made current meanwhile; otherwise clearing the map could lower the page's count.
    s.current = drawing;
    while (DobjRecord(root).firstChild)
        if (DobjDelete(root, DobjRecord(root).firstChild) == 0 && !DobjIsGroup(DobjRecord(root).firstChild))
            DobjUnlink(root, DobjRecord(root).firstChild);
    DobjRecord(root).box = kDobjEmptyBox;
    DobjCountersFor(drawing) = DobjCounters{};
    // Emptying is an edit even of a drawing that held nothing, such as one kept as text because
    // it could not be read: that text no longer stands for the drawing.
    DobjTouch(drawing);
    s.current = before;
    return 0;
}

// Unlinks an object, frees its points and gives its id back; a group takes its children with it,
// nested groups included. The result is 1 for a single object but 0 for a group, so 0 does not
// mean that nothing was deleted.
int DobjDelete(DobjId parent, DobjId id)
{
    if (!DobjValidId(id) || id.value < kFirstObjectId)
        return 0;
    DrawObject& record = DobjRecord(id);
    switch (record.kind) {
    case DobjKind::Polyline:
    case DobjKind::Polygon:
    case DobjKind::Rectangle:
    case DobjKind::Symbol:
    case DobjKind::Text:
        // The flags go off through the counting setters while the record still names its drawing;
        // DobjFreeId wipes flags and drawing without adjusting these counters.
        DobjSetSelected(id, DobjMode::Clear);
        DobjSetShown(id, DobjMode::Clear);
        DobjSetHandleMark(id, DobjMode::Clear);
        // Unlinking comes before DobjFreeId, which rewrites the next link for the free list; the
        // other way round, the parent's list would run on into freed records.
        DobjUnlink(parent, id);
        DobjPointFree(record.points);
        // The freed handle can be given to another object at the next allocation, so the record
        // must not keep it.
        DobjRecord(id).points = 0;
        DobjFreeId(id);
        return 1;
    case DobjKind::Group: {
        DobjId child = record.firstChild;
        while (child) {
            // The next link is read ahead because deleting the child relinks it into the free
            // list.
            const DobjId next = DobjRecord(child).next;
            DobjDelete(id, child);
            child = next;
        }
        DobjSetSelected(id, DobjMode::Clear);
        DobjSetShown(id, DobjMode::Clear);
        DobjSetHandleMark(id, DobjMode::Clear);
        DobjUnlink(parent, id);
        DobjFreeId(id);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- Records --------------------------------------------------------------------------------

double DobjMapScaleRatio()
{
    const MapRect& window = SGrafGetWorldWindow(kElemMap);
    const MapRect& viewport = SGrafGetViewport(kElemMap);
    const double windowHeight = static_cast<double>(window.ymax) - window.ymin;
    const double viewportHeight = static_cast<double>(viewport.ymax) - viewport.ymin;
    // A ratio of 1 leaves sizes as they are and keeps DobjWrite from dividing by zero.
    if (windowHeight == 0 || viewportHeight == 0)
        return 1.0;
    // Page units per map unit: a window 10000 high shown 5000 high gives 0.5. The absolute value
    // allows for axes that run in opposite directions.
    return std::fabs(viewportHeight / windowHeight);
}

// Text heights are kept as thousandths of an inch scaled by 7.2 (hundredths of a point).
constexpr double kPointsPerPageUnit = 7.2;

// Gives a copy with sizes in page terms. Map objects store theirs in map units, so they scale with
// the map: at a ratio of 0.5 a symbol size of 400 reads as 200, and a text height of 333.33 as
// 333.33 * 0.5 * 7.2 = 1200, or 12 points.
DrawObject DobjRead(DobjId id)
{
    if (!DobjValidId(id))
        return DrawObject{};
    DrawObject copy = DobjRecord(id);
    if (copy.drawing == DobjDrawing::Map) {
        const double ratio = DobjMapScaleRatio();
        if (copy.kind == DobjKind::Symbol)
            copy.symbolSize = static_cast<float>(copy.symbolSize * ratio);
        else if (copy.kind == DobjKind::Text)
            copy.textHeight = static_cast<float>(copy.textHeight * ratio * kPointsPerPageUnit);
    }
    // The attribute sizes are derived from the float sizes here, so a caller that changes a size
    // must set symbolSize or textHeight; a new attribute size alone is replaced at the next read.
    if (copy.kind == DobjKind::Symbol)
        copy.attr.symbol.size = ClampToWord(copy.symbolSize);
    else if (copy.kind == DobjKind::Text)
        copy.attr.text.size = ClampToWord(copy.textHeight);
    return copy;
}

// Reverses DobjRead: at a ratio of 0.5, a height of 1200 is stored as 1200 * 1000 / 7200 / 0.5 =
// 333.33. The whole record is replaced, links and flags included, so do not hold a copy across
// changes to lists or flags. Counters are not adjusted.
void DobjWrite(DobjId id, const DrawObject& copy)
{
    if (!DobjValidId(id))
        return;
    DrawObject& record = DobjRecord(id);
    DobjTouch(record.drawing);
    DobjTouch(copy.drawing);
    record = copy;
    if (copy.drawing == DobjDrawing::Map) {
        const double ratio = DobjMapScaleRatio();
        if (copy.kind == DobjKind::Symbol)
            record.symbolSize = static_cast<float>(copy.symbolSize / ratio);
        else if (copy.kind == DobjKind::Text)
            record.textHeight = static_cast<float>(copy.textHeight * 1000.0 / 7200.0 / ratio);
    }
}

float DobjStoredTextHeight(DobjId id)
{
    return DobjValidId(id) ? DobjRecord(id).textHeight : 0.0f;
}

// Reuses the most recently freed id before issuing a new one. The object is counted to the current
// drawing but stands in no list yet; the caller has to link it. Gives kDobjNone when the ids have
// run out.
DobjId DobjNewId()
{
    auto& s = DobjState();
    DobjId id;
    DrawObject& freeRoot = DobjRecord(kDobjFreeRoot);
    if (freeRoot.firstChild) {
        id = freeRoot.firstChild;
        DobjUnlink(kDobjFreeRoot, id);
    } else {
        if (s.nextId == 0)
            return kDobjNone;
        id = DobjId{static_cast<std::int16_t>(s.nextId)};
        ++s.nextId;
        // With the counter at 32764 that id is issued and the counter goes to 32765; the next call
        // raises it to 32766, sets it to 0 and fails. After that, only freed ids can be had.
        if (s.nextId >= kIdCounterEnd) {
            s.nextId = 0;
            return kDobjNone;
        }
        if (static_cast<std::size_t>(id.value) >= s.records.size())
            s.records.resize(static_cast<std::size_t>(id.value) + 1);
    }
    DrawObject fresh;
    fresh.drawing = s.current;
    DobjRecord(id) = fresh;
    ++DobjCountersFor(s.current).objects;
    DobjTouch(s.current);
    return id;
}

// Expects the object to be out of its parent's list, its points freed and its drawing current,
// since the count is taken off the current drawing. Kind None makes DobjDelete ignore the id if it
// is passed again.
void DobjFreeId(DobjId id)
{
    if (!DobjValidId(id) || id.value < kFirstObjectId)
        return;
    auto& s = DobjState();
    DrawObject& record = DobjRecord(id);
    DobjTouch(record.drawing);
    record.kind = DobjKind::None;
    record.drawing = DobjDrawing::None;
    record.flags = DobjFlags{};
    DobjPrependChild(kDobjFreeRoot, id);
    --DobjCountersFor(s.current).objects;
}

// Foretells DobjNewId: with no freed id left, a counter at 32764 still gives one more and at 32765
// gives none.
int DobjCanAllocate()
{
    auto& s = DobjState();
    return DobjRecord(kDobjFreeRoot).firstChild || (s.nextId != 0 && s.nextId + 1 < kIdCounterEnd) ? 1 : 0;
}

std::int32_t DobjPointSpaceLeft()
{
    return 32767;
}

DobjDrawing DobjCurrentDrawing()
{
    return DobjState().current;
}

void DobjSetCurrentDrawing(DobjDrawing drawing)
{
    DobjState().current = drawing;
}

DobjId DobjRootOf(DobjDrawing drawing)
{
    return drawing == DobjDrawing::Map ? kDobjMapRoot : kDobjPageRoot;
}

DobjCounters DobjCountersOf(DobjDrawing drawing)
{
    return DobjCountersFor(drawing);
}

// ---- Lists ----------------------------------------------------------------------------------

void DobjPrependChild(DobjId parent, DobjId id)
{
    // The id must not stand in another list, as its next link is overwritten.
    if (!DobjValidId(parent) || !DobjValidId(id))
        return;
    DrawObject& p = DobjRecord(parent);
    DobjTouch(DobjRecord(id).drawing);
    DobjRecord(id).next = p.firstChild;
    if (!p.firstChild)
        p.lastChild = id;
    p.firstChild = id;
}

void DobjAppendChild(DobjId parent, DobjId id)
{
    if (!DobjValidId(parent) || !DobjValidId(id))
        return;
    DrawObject& p = DobjRecord(parent);
    DobjTouch(DobjRecord(id).drawing);
    DobjRecord(id).next = kDobjNone;
    if (p.lastChild)
        DobjRecord(p.lastChild).next = id;
    else
        p.firstChild = id;
    p.lastChild = id;
}

// The list is singly linked, so the walk remembers the node before. Taking 5 out of 3, 4, 5 makes
// 4 the last child; taking out a lone child leaves both ends none. The result is 0 when the id is
// not found.
int DobjUnlink(DobjId parent, DobjId id)
{
    if (!DobjValidId(parent) || !DobjValidId(id) || !id)
        return 0;
    DrawObject& p = DobjRecord(parent);
    DobjId previous;
    DobjId at = p.firstChild;
    // The walk is bounded by the store's size, so a damaged list cannot loop for ever.
    for (std::size_t guard = 0; at && at != id && guard < DobjState().records.size(); ++guard) {
        previous = at;
        at = DobjRecord(at).next;
    }
    if (at != id)
        return 0;
    DobjTouch(DobjRecord(id).drawing);
    const DobjId next = DobjRecord(id).next;
    if (previous)
        DobjRecord(previous).next = next;
    else
        p.firstChild = next;
    if (p.lastChild == id)
        p.lastChild = previous;
    DobjRecord(id).next = kDobjNone;
    return 1;
}

// The ids are collected into a vector, so callers may change links or delete objects while they go
// through it. An id that is no group gives an empty result.
std::vector<DobjId> DobjChildren(DobjId parent)
{
    std::vector<DobjId> children;
    if (!DobjValidId(parent) || DobjRecord(parent).kind != DobjKind::Group)
        return children;
    const std::size_t limit = DobjState().records.size();
    for (DobjId at = DobjRecord(parent).firstChild; at && children.size() < limit; at = DobjRecord(at).next)
        children.push_back(at);
    return children;
}

// ---- Tests and flags ------------------------------------------------------------------------

bool DobjIsSelected(DobjId id)
{
    return id && DobjValidId(id) && DobjRecord(id).flags.selected;
}

bool DobjIsHidden(DobjId id)
{
    return id && DobjValidId(id) && DobjRecord(id).flags.hidden;
}

bool DobjIsGroup(DobjId id)
{
    return id && DobjValidId(id) && DobjRecord(id).kind == DobjKind::Group;
}

namespace {

// The counter moves only when the flag flips, so setting a selected object again does not count it
// twice. DobjTouch is not called: selecting or showing an object is no edit of the drawing.
void SetCountedFlag(DobjId id, DobjMode mode, bool DobjFlags::*bit, std::int32_t DobjCounters::*counter)
{
    if (!id || !DobjValidId(id))
        return;
    DrawObject& record = DobjRecord(id);
    const bool before = record.flags.*bit;
    const bool after = mode == DobjMode::Toggle ? !before : mode == DobjMode::Set;
    if (before == after)
        return;
    record.flags.*bit = after;
    DobjCountersFor(record.drawing).*counter += after ? 1 : -1;
}

} // namespace

void DobjSetSelected(DobjId id, DobjMode mode)
{
    SetCountedFlag(id, mode, &DobjFlags::selected, &DobjCounters::selected);
}

void DobjSetShown(DobjId id, DobjMode mode)
{
    SetCountedFlag(id, mode, &DobjFlags::shown, &DobjCounters::shown);
}

void DobjSetHandleMark(DobjId id, DobjMode mode)
{
    SetCountedFlag(id, mode, &DobjFlags::handlesShown, &DobjCounters::handlesShown);
}

void DobjSelectAll(DobjId root, DobjMode mode)
{
    for (const DobjId child : DobjChildren(root))
        DobjSetSelected(child, mode);
}

void DobjSaveSelection(DobjId root)
{
    for (const DobjId child : DobjChildren(root))
        DobjRecord(child).flags.savedSelection = DobjRecord(child).flags.selected;
}

void DobjRestoreSelection(DobjId root)
{
    // Restoring goes through the setter so that the selected counter follows; the saved flag has
    // no counter and is written directly.
    for (const DobjId child : DobjChildren(root))
        DobjSetSelected(child, DobjRecord(child).flags.savedSelection ? DobjMode::Set : DobjMode::Clear);
}

void DobjSetAttr(DobjId id, char letter, const DobjAttrValue& value)
{
    if (!DobjValidId(id))
        return;
    DrawObject& record = DobjRecord(id);
    switch (static_cast<DobjAttrLetter>(letter)) {
    case DobjAttrLetter::Box:
        record.box = value.box;
        break;
    case DobjAttrLetter::Kind:
        record.kind = static_cast<DobjKind>(value.number);
        break;
    case DobjAttrLetter::Hidden:
        record.flags.hidden = value.number != 0;
        break;
    case DobjAttrLetter::SavedSelection:
        record.flags.savedSelection = value.number != 0;
        break;
    case DobjAttrLetter::Spare5:
        record.flags.spare5 = value.number != 0;
        break;
    case DobjAttrLetter::Spare7:
        record.flags.spare7 = value.number != 0;
        break;
    }
}

// False means a bad id or an unknown letter; out is then left as it was.
bool DobjGetAttr(DobjId id, char letter, DobjAttrValue& out)
{
    if (!DobjValidId(id))
        return false;
    const DrawObject& record = DobjRecord(id);
    switch (static_cast<DobjAttrLetter>(letter)) {
    case DobjAttrLetter::Box:
        out.box = record.box;
        return true;
    case DobjAttrLetter::Kind:
        out.number = static_cast<std::int32_t>(record.kind);
        return true;
    case DobjAttrLetter::Hidden:
        out.number = record.flags.hidden;
        return true;
    case DobjAttrLetter::SavedSelection:
        out.number = record.flags.savedSelection;
        return true;
    case DobjAttrLetter::Spare5:
        out.number = record.flags.spare5;
        return true;
    case DobjAttrLetter::Spare7:
        out.number = record.flags.spare7;
        return true;
    }
    return false;
}

GraphicAttr& DobjDefaultAttr()
{
    return DobjState().defaultAttr;
}

std::int16_t& DobjDefaultNorth()
{
    return DobjState().defaultNorth;
}

namespace {

bool Drawable(DobjKind kind)
{
    return kind == DobjKind::Polyline || kind == DobjKind::Polygon || kind == DobjKind::Rectangle ||
           kind == DobjKind::Symbol || kind == DobjKind::Text;
}

} // namespace

// Gives the object the whole default style, not just the part last edited, but keeps the rotation
// of a text or symbol. Sizes are set in page terms on DobjRead's copy, and DobjWrite converts them
// for the map.
int DobjApplyStyle(DobjId id)
{
    if (!DobjValidId(id))
        return 0;
    DrawObject copy = DobjRead(id);
    if (!Drawable(copy.kind))
        return 0;
    const GraphicAttr& style = DobjDefaultAttr();
    const std::int32_t textRotation = copy.attr.text.rotation;
    const std::int32_t symbolRotation = copy.attr.symbol.rotation;
    copy.attr = style;
    if (copy.kind == DobjKind::Text) {
        copy.attr.text.rotation = textRotation;
        copy.textHeight = style.text.size;
    } else if (copy.kind == DobjKind::Symbol) {
        copy.attr.symbol.rotation = symbolRotation;
        copy.symbolSize = style.symbol.size;
        copy.north = DobjDefaultNorth();
    }
    copy.drawing = DobjState().current == DobjDrawing::Page ? DobjDrawing::Page : DobjDrawing::Map;
    DobjWrite(id, copy);
    return 1;
}

// Goes down through nested groups. Boxes are not recomputed here; DobjApplyDefaultToSelection does
// that afterwards.
int DobjApplyStyleToGroup(DobjId id)
{
    if (!DobjIsGroup(id))
        return 0;
    for (const DobjId child : DobjChildren(id)) {
        if (DobjIsGroup(child))
            DobjApplyStyleToGroup(child);
        else
            DobjApplyStyle(child);
    }
    return 1;
}

// ---- Points ---------------------------------------------------------------------------------

DobjPointBlock DobjPointAlloc(std::int32_t bytes)
{
    // The byte count is just tested for being positive: lists grow by themselves, so 8 and 8000
    // give the same kind of block. Handle 0 stands for none and marks failure.
    if (bytes <= 0)
        return 0;
    auto& s = DobjState();
    DobjPointBlock block;
    if (!s.freeBlocks.empty()) {
        block = s.freeBlocks.back();
        s.freeBlocks.pop_back();
    } else {
        if (s.blocks.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            return 0;
        block = static_cast<DobjPointBlock>(s.blocks.size());
        // Growing the vector can move the blocks, so pointers from BlockOf do not outlast an
        // allocation.
        s.blocks.emplace_back();
    }
    s.blocks[static_cast<std::size_t>(block)] = DobjPointBlockData{};
    s.blocks[static_cast<std::size_t>(block)].inUse = true;
    return block;
}

namespace {

DobjPointBlockData* BlockOf(DobjPointBlock block)
{
    auto& s = DobjState();
    if (block <= 0 || static_cast<std::size_t>(block) >= s.blocks.size())
        return nullptr;
    DobjPointBlockData& data = s.blocks[static_cast<std::size_t>(block)];
    return data.inUse ? &data : nullptr;
}

bool HasPointCount(DobjKind kind)
{
    return kind == DobjKind::Polyline || kind == DobjKind::Polygon || kind == DobjKind::Rectangle;
}

// For the kinds that need points, a count outside 1 to kDobjMaxPoints is answered with two points
// at (-1, -1), so the caller still finds points to work with. Other kinds pass unchanged.
DobjPointList Checked(DobjKind kind, DobjPointList list)
{
    if (HasPointCount(kind)) {
        const auto count = static_cast<int>(list.points.size());
        if (count < 1 || count > kDobjMaxPoints)
            return DobjPointList{{{-1, -1}, {-1, -1}}, {}};
    }
    return list;
}

} // namespace

int DobjPointFree(DobjPointBlock block)
{
    DobjPointBlockData* data = BlockOf(block);
    // A second free of a handle stops here; otherwise it would enter the free list twice and be
    // given to two objects.
    if (data == nullptr)
        return 0;
    *data = DobjPointBlockData{};
    DobjState().freeBlocks.push_back(block);
    return 1;
}

void DobjAttachPoints(DobjId id, DobjPointBlock block, DobjKind kind)
{
    if (!DobjValidId(id))
        return;
    if (DobjPointBlockData* data = BlockOf(block))
        data->owner = id;
    DrawObject& record = DobjRecord(id);
    record.points = block;
    record.kind = kind;
}

DobjPointList& DobjPointBuffer()
{
    return DobjState().buffer;
}

DobjPointList DobjGetPoints(DobjId id)
{
    if (!DobjValidId(id))
        return {};
    const DrawObject& record = DobjRecord(id);
    const DobjPointBlockData* data = BlockOf(record.points);
    return Checked(record.kind, data != nullptr ? data->list : DobjPointList{});
}

void DobjSetPoints(DobjId id, const DobjPointList& list)
{
    if (!DobjValidId(id))
        return;
    DrawObject& record = DobjRecord(id);
    DobjPointBlockData* data = BlockOf(record.points);
    // An object without a block gets one now. The 8 merely has to be above zero.
    if (data == nullptr) {
        const DobjPointBlock block = DobjPointAlloc(8);
        DobjAttachPoints(id, block, record.kind);
        data = BlockOf(block);
    }
    DobjTouch(record.drawing);
    data->list = list;
    if (data->list.text.size() > kDobjMaxText)
        data->list.text.resize(kDobjMaxText);
}

// One buffer serves the whole store, so load, edit and store must follow each other without
// loading another object in between.
void DobjLoadPoints(DobjId id)
{
    DobjPointBuffer() = DobjGetPoints(id);
}

int DobjStorePoints(DobjId id)
{
    DobjSetPoints(id, DobjPointBuffer());
    return 0;
}
