// The drawing-object store: the two free-hand drawings that the user adds on top of the map (in
// map coordinates, moving and scaling with the map) and of the page layout (in page units), with
// their polylines, polygons, rectangles, symbols, texts and nested groups.
//
// Invariants:
// - Ids 0, 1 and 2 are the roots and always exist: 0 chains the free records, 1 holds the page
//   drawing, 2 the map drawing. Every other live object belongs to exactly one parent list, and
//   its drawing equals that of the tree it lies in.
// - A parent's children form a singly linked list (first child, next, ..., last child); the list
//   order is the drawing order, first child at the bottom.
// - A record is read as a copy and written back whole; an object's points and text (its point
//   list) are held apart from the record, in a point block that the record names.
// - Sizes of symbols and texts: the two floats of a record are the master values; the 16-bit
//   sizes inside the style are working copies that DobjRead fills in and that never wrap (they
//   are held at the largest 16-bit value). In the map drawing the floats are map units, so map
//   symbols and texts grow and shrink with the map scale.
#pragma once

#include "geometry/types.h"
#include "graf/attr.h"

#include <cstdint>
#include <string>
#include <vector>

/// An object of the store. Ids are 16-bit numbers as free-hand files and tools count them; 0 is
/// also "none" where an id is returned.
struct DobjId
{
    std::int16_t value = 0;
    constexpr bool operator==(const DobjId&) const = default;
    constexpr explicit operator bool() const { return value != 0; }
};

inline constexpr DobjId kDobjFreeRoot{0};
inline constexpr DobjId kDobjPageRoot{1};
inline constexpr DobjId kDobjMapRoot{2};
inline constexpr DobjId kDobjNone{0};

/// The two drawings. None is the roots' and free records' drawing, and the tools' target when
/// they work on features.
enum class DobjDrawing : std::uint8_t
{
    None = 0,
    Page = 1,
    Map = 2,
};

/// Kinds; as a mask, the numbers or-ed (kDobjAllKinds takes every kind).
enum class DobjKind : std::uint8_t
{
    None = 0,
    Polyline = 1,
    Polygon = 2,
    Rectangle = 4,
    Symbol = 8,
    Text = 16,
    Group = 32,
};
using DobjKindMask = std::uint8_t;
inline constexpr DobjKindMask kDobjAllKinds = 63;
constexpr DobjKindMask DobjMaskOf(DobjKind kind)
{
    return static_cast<DobjKindMask>(kind);
}

/// The style parts each kind uses (SGrafSetAttr masks).
std::uint16_t DobjPartMask(DobjKind kind);

/// The flag bits of a record.
struct DobjFlags
{
    bool selected = false;
    bool hidden = false;
    bool shown = false;        // drawn in the window since the marks were last cleared
    bool handlesShown = false; // its selection handles are on the screen
    bool savedSelection = false;
    bool spare5 = false;
    bool found = false; // set by the last find
    bool spare7 = false;
    bool operator==(const DobjFlags&) const = default;
};

/// A point block: the handle of an object's point list. 0 is none.
using DobjPointBlock = std::int32_t;

/// One object record.
struct DrawObject
{
    DobjKind kind = DobjKind::None;
    DobjDrawing drawing = DobjDrawing::None;
    DobjFlags flags;
    DobjId next;
    MapRect box = kEmptyRect; // in the drawing's coordinates; a group's is the union of its children's
    DobjPointBlock points = 0;
    DobjId firstChild;      // GROUP only
    DobjId lastChild;       // GROUP only
    GraphicAttr attr;       // every other kind
    float textHeight = 0;   // TEXTSTR: the master text size
    float symbolSize = 0;   // SYMBOL: the master symbol size
    std::int16_t north = 0; // SYMBOL: turned to north at every drawing when non-zero
};

/// The most points of a polyline, polygon or rectangle, and the longest text of a text object.
inline constexpr int kDobjMaxPoints = 200;
inline constexpr std::size_t kDobjMaxText = 510;

/// An object's point list: POLYLINE, POLYGON and RECTANGLE 1 to 200 points (a rectangle its four
/// corners in order, so that it may be turned; a polygon stores no closing point); SYMBOL the
/// point where it stands; TEXTSTR the anchor point and the text.
struct DobjPointList
{
    std::vector<MapPoint> points;
    std::string text;
    bool operator==(const DobjPointList&) const = default;
};

/// The empty box of a new object and of a group before its children are added.
inline constexpr MapRect kDobjEmptyBox = kEmptyRect;

// ---- Set-up and tear-down -------------------------------------------------------------------

/// Creates the store when it does not exist yet (both drawings empty, the page drawing current)
/// and clears the stale marks of the drawing `which` names (DobjDrawing::None: of both). With checkMemory it
/// first fails (0) when the allocator cannot give a block of the size the store's work areas need. 1 when the
/// store is ready.
int DobjInitStore(bool checkMemory, int which);
/// Clears the selected and handles-shown counters of both drawings. 0.
int DobjReleaseStore();
/// Empties the store: the three roots, no objects, next new id 3. 0.
int DobjInitHeaps(std::int32_t size);
/// Deletes the drawing that `which` names (DobjDrawing::Map or Page), any other value both (map
/// first).
void DobjClearDrawings(int which);
/// Deletes every object under root 1 or 2 and sets that drawing's object count to 0. 0.
int DobjDeleteAll(DobjId root);
/// Unlinks the object from the parent and frees it with its point block; a group deletes its
/// children first. 1 for a deleted drawable object, 0 for a group or a free record.
int DobjDelete(DobjId parent, DobjId id);
/// Drops the whole store (shutdown and tests); the next DobjInitStore makes it afresh.
void DobjDestroyStore();

// ---- Records --------------------------------------------------------------------------------

/// A copy of the record. Its floats are in display units (symbol sizes in page units, text
/// heights in hundredths of a point; the map drawing's converted from map units through the map
/// element's scale) and the 16-bit sizes of its style are set from them. An id outside the store
/// gives an empty record.
DrawObject DobjRead(DobjId id);
/// Stores the record, converting the copy's floats back to their stored form. An id outside the
/// store is ignored.
void DobjWrite(DobjId id, const DrawObject& copy);
/// The master sizes as stored (map units in the map drawing), as free-hand files carry them.
float DobjStoredTextHeight(DobjId id);
/// The map element's scale from map units to page units (viewport height / window height; 1 when
/// the window has no height).
double DobjMapScaleRatio();

/// A new object (empty box, the current drawing, kind None, not linked anywhere); 0 when no id can
/// be had (error 422's condition). Freed ids are reused first, last freed first.
DobjId DobjNewId();
/// Returns the id to the free list.
void DobjFreeId(DobjId id);
/// Non-zero when DobjNewId would give an id.
int DobjCanAllocate();
/// Room left for points: always 32767 (the store grows on demand).
std::int32_t DobjPointSpaceLeft();

/// The current drawing that new objects join and that counts and finds work on by default.
DobjDrawing DobjCurrentDrawing();
void DobjSetCurrentDrawing(DobjDrawing drawing);
/// The root of a drawing (page 1, map 2).
DobjId DobjRootOf(DobjDrawing drawing);

/// Counters of a drawing.
struct DobjCounters
{
    std::int32_t objects = 0;
    std::int32_t selected = 0;
    std::int32_t shown = 0;
    std::int32_t handlesShown = 0;
};
DobjCounters DobjCountersOf(DobjDrawing drawing);

// ---- Lists ----------------------------------------------------------------------------------

void DobjPrependChild(DobjId parent, DobjId id);
void DobjAppendChild(DobjId parent, DobjId id);
/// 1 when id was under parent and was taken out (its next cleared), else 0 and nothing changes.
int DobjUnlink(DobjId parent, DobjId id);
/// The direct children of a root or group, in drawing order.
std::vector<DobjId> DobjChildren(DobjId parent);

// ---- Tests and flags ------------------------------------------------------------------------

bool DobjIsSelected(DobjId id);
bool DobjIsHidden(DobjId id);
bool DobjIsGroup(DobjId id);

/// Flag modes: clear, set, toggle.
enum class DobjMode : std::uint8_t
{
    Clear = 0,
    Set = 1,
    Toggle = 3,
};
/// The selected, shown and handles-shown bits with their drawing's counters; id 0 does nothing.
void DobjSetSelected(DobjId id, DobjMode mode);
void DobjSetShown(DobjId id, DobjMode mode);
void DobjSetHandleMark(DobjId id, DobjMode mode);
void DobjSelectAll(DobjId root, DobjMode mode);
void DobjSaveSelection(DobjId root);
void DobjRestoreSelection(DobjId root);

/// Attribute letters of DobjSetAttr and DobjGetAttr.
enum class DobjAttrLetter : char
{
    Box = '<',
    Kind = '=',
    Hidden = '?',
    SavedSelection = 'C',
    Spare5 = 'D',
    Spare7 = 'B',
};
/// The value of an attribute: the box for '<', else the number (kind, or 0 / 1 for a bit).
struct DobjAttrValue
{
    MapRect box;
    std::int32_t number = 0;
};
void DobjSetAttr(DobjId id, char letter, const DobjAttrValue& value);
/// False for an unknown letter (out is then unchanged).
bool DobjGetAttr(DobjId id, char letter, DobjAttrValue& out);

/// The current style of new objects (the style dialogs edit it, the tools use it) and the north
/// flag new symbols take.
GraphicAttr& DobjDefaultAttr();
std::int16_t& DobjDefaultNorth();
/// Gives the object the default style (a text keeps its rotation, a symbol its rotation), the
/// master size from the new style and, for a symbol, the default north flag; its drawing becomes
/// the page's when the tools work on the page, else the map's. 1 for the five drawable kinds.
int DobjApplyStyle(DobjId id);
/// DobjApplyStyle for every descendant of a group; 0 when id is not a group.
int DobjApplyStyleToGroup(DobjId id);

// ---- Points ---------------------------------------------------------------------------------

/// A new, empty point block able to hold bytes of data; 0 when bytes is 0 or not positive.
DobjPointBlock DobjPointAlloc(std::int32_t bytes);
/// 1, or 0 for a block that is 0, negative or unknown.
int DobjPointFree(DobjPointBlock block);
/// The block's owner becomes id, the object's point block becomes block, its kind becomes kind.
void DobjAttachPoints(DobjId id, DobjPointBlock block, DobjKind kind);
/// The work buffer of DobjLoadPoints and DobjStorePoints.
DobjPointList& DobjPointBuffer();
/// The object's point list into the work buffer; a polyline, polygon or rectangle whose count is
/// not 1 to 200 loads as two points at (-1, -1).
void DobjLoadPoints(DobjId id);
/// The work buffer into the object's block (a new block when it has none). 0.
int DobjStorePoints(DobjId id);
/// The object's point list, as DobjLoadPoints gives it, without touching the work buffer.
DobjPointList DobjGetPoints(DobjId id);
/// Sets the object's point list (a new block when it has none), leaving the work buffer alone.
void DobjSetPoints(DobjId id, const DobjPointList& list);

/// Makes a drawable object of the kind in the current drawing with the style and points, appended
/// last under the drawing's root, its box computed; 0 when no id can be had.
DobjId DobjMakeObject(DobjKind kind, const GraphicAttr& attr, const DobjPointList& list);
