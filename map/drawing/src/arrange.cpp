// The arrange commands. See arrange.h.
#include "drawing/arrange.h"

#include "display/image.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "graf/connect.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"
#include "storestate.h"
#include "sys/undo.h"
#include "workspace/modified.h"

#include <algorithm>
#include <messages/drawing.h>

namespace {

// The duplicate's offset: right by this, and up by the selection's height less this.
constexpr std::int32_t kDuplicateOffset = 275;

// The single host lives in a function static, made on first use. Its routines may be unset, so
// callers test each one before calling it.
DobjArrangeHost& Host()
{
    static DobjArrangeHost host;
    return host;
}

/// The selected page elements when the tools work on the page; none otherwise.
std::vector<std::pair<int, MapRect>> SelectedElements()
{
    if (DobjCurrentDrawing() != DobjDrawing::Page || !Host().selectedElements)
        return {};
    return Host().selectedElements();
}

void Grow(MapRect& into, const MapRect& r)
{
    // The empty value is a marker and must not take part in the minimum and maximum, so the first
    // box replaces it whole.
    if (into == kDobjEmptyBox) {
        into = r;
        return;
    }
    into = {std::min(into.xmin, r.xmin), std::min(into.ymin, r.ymin), std::max(into.xmax, r.xmax),
            std::max(into.ymax, r.ymax)};
}

DobjId CurrentRoot()
{
    return DobjRootOf(DobjCurrentDrawing());
}

// Gathers the ids before the caller acts, because callers unlink, delete or reselect the objects
// and there is only one find cursor. Hidden objects are left out, and the order is the drawing
// order, bottom first.
std::vector<DobjId> SelectedTopLevel(DobjKindMask mask = kDobjAllKinds)
{
    std::vector<DobjId> ids;
    for (DobjId id = DobjFindFirst(CurrentRoot(), kDobjEmptyBox, mask, kDobjStateSet, kDobjStateClear); id;
         id = DobjFindNext())
        ids.push_back(id);
    return ids;
}

/// A drawing context on the page window for a command, closed with the command.
class CommandScope
{
public:
    // The destructor runs on every return path, so a command that found nothing to do still
    // invalidates the page, marks the workspace modified and drops the undo. Tests that should
    // leave all this untouched must come before the scope is made.
    CommandScope() : flags_(SGrafBegin(WindowHandle{}, DcHandle{})) {}
    ~CommandScope()
    {
        MapInvalidate(kElemVirtualPage, std::nullopt, 0);
        SGrafEnd(flags_);
        WksSetModified();
        UndoDiscard();
    }
    // A copy would end the same drawing context twice.
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    std::uint16_t flags_;
};

// Moves one top-level object and brings its box up to date, which the transform itself does not
// do. DobjGroupBounds only widens a box, so a group's boxes are emptied first; otherwise the old
// place would stay inside the new box.
void MoveOne(DobjId id, const DobjTransform& move)
{
    if (DobjIsGroup(id)) {
        DobjTransformChildren(id, move);
        DobjResetGroupBoxes(id);
        DobjGroupBounds(id);
    } else {
        DobjTransformObject(id, move);
        DobjObjectBounds(id, nullptr);
    }
}

// The group comes back unlinked and in the current drawing; the caller has to link it into a list
// or free it.
DobjId NewGroup()
{
    const DobjId group = DobjNewId();
    if (group)
        DobjSetAttr(group, '=', {{}, static_cast<int>(DobjKind::Group)});
    return group;
}

} // namespace

// Gives a pure move along one axis; a letter outside the six cases gives no move at all. With 'c',
// a centre x of 150 and a box from 20 to 80, the box's middle is 50 and c becomes 100.
DobjTransform DobjAlignOffset(char letter, const MapRect& box, const MapRect& reference, MapPoint centre)
{
    auto half = [](std::int32_t a, std::int32_t b) {
        // The sum is taken in 64 bits because two large 32-bit coordinates could overflow.
        return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
    };
    DobjTransform move;
    switch (letter) {
    case 'l':
        move.c = static_cast<double>(reference.xmin) - box.xmin;
        break;
    case 'r':
        move.c = static_cast<double>(reference.xmax) - box.xmax;
        break;
    case 'c':
        move.c = static_cast<double>(centre.x) - half(box.xmin, box.xmax);
        break;
    case 't':
        move.f = static_cast<double>(reference.ymax) - box.ymax;
        break;
    case 'b':
        move.f = static_cast<double>(reference.ymin) - box.ymin;
        break;
    case 'v':
        move.f = static_cast<double>(centre.y) - half(box.ymin, box.ymax);
        break;
    default:
        break;
    }
    return move;
}

void DobjSetArrangeHost(DobjArrangeHost host)
{
    Host() = std::move(host);
}

std::vector<std::pair<int, MapRect>> DobjSelectedPageElements()
{
    return SelectedElements();
}

// Objects and page elements count together: one object plus one element is enough to align, while
// a total of one returns kDobjCommandOneSelected.
int DobjAlign(char letter)
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    const std::int32_t objects = DobjCountersOf(drawing).selected;
    const std::vector<std::pair<int, MapRect>> elements = SelectedElements();
    const std::int64_t selected = std::int64_t{objects} + static_cast<std::int64_t>(elements.size());
    if (selected == 0)
        return kDobjCommandDone;
    if (selected == 1)
        return kDobjCommandOneSelected;
    // The reference box is complete before anything moves, so every object and element is measured
    // against the same edges and centre whatever the order.
    MapRect reference = kDobjEmptyBox;
    if (objects > 0)
        DobjSelectionExtent(reference, true);
    for (const auto& element : elements)
        Grow(reference, element.second);
    const MapPoint centre{
        static_cast<std::int32_t>((static_cast<std::int64_t>(reference.xmin) + reference.xmax) / 2),
        static_cast<std::int32_t>((static_cast<std::int64_t>(reference.ymin) + reference.ymax) / 2)};
    // Handles are exclusive-or marks, so they must be removed while the objects still stand at
    // their old places and drawn again after the move.
    DobjShowHandles(drawing, 0);
    for (const DobjId id : SelectedTopLevel()) {
        // A text's stored box is computed afresh before it is measured.
        if (DobjRecord(id).kind == DobjKind::Text)
            DobjObjectBounds(id, nullptr);
        MapRect box;
        DobjGetBox(id, box, true);
        MoveOne(id, DobjAlignOffset(letter, box, reference, centre));
    }
    if (!elements.empty() && Host().moveElements) {
        std::vector<std::pair<int, MapPoint>> moves;
        for (const auto& [index, box] : elements) {
            const DobjTransform move = DobjAlignOffset(letter, box, reference, centre);
            moves.emplace_back(
                index, MapPoint{static_cast<std::int32_t>(move.c), static_cast<std::int32_t>(move.f)});
        }
        Host().moveElements(moves);
    }
    DobjShowHandles(drawing, 1);
    UndoDiscard();
    return kDobjCommandDone;
}

// Members that are not direct children of the root are skipped, and the group lands on top. With
// children 3, 4, 5, 6 and members 3 and 5, a new group 7 leaves the root with 4, 6, 7, and 7 holds
// 3, 5.
DobjId DobjGroupObjects(DobjId root, const std::vector<DobjId>& members)
{
    const DobjId group = NewGroup();
    if (!group)
        return kDobjNone;
    // NewGroup used the current drawing, which need not be the root's; a group must carry the
    // drawing of the tree it lies in.
    DobjRecord(group).drawing = root == kDobjMapRoot ? DobjDrawing::Map : DobjDrawing::Page;
    for (const DobjId child : members) {
        if (DobjUnlink(root, child) == 0)
            continue;
        DobjAppendChild(group, child);
        DobjSetSelected(child, DobjMode::Clear);
    }
    // Nothing was taken from the root, and the group is not linked yet, so freeing its id is
    // enough.
    if (DobjChildren(group).empty()) {
        DobjFreeId(group);
        return kDobjNone;
    }
    DobjAppendChild(root, group);
    DobjGroupBounds(group);
    DobjSetSelected(group, DobjMode::Set);
    // DobjShowHandles handles only objects marked shown, so without this the new group would get
    // no handles.
    DobjSetShown(group, DobjMode::Set);
    return group;
}

// Members are taken in drawing order, so they keep their stacking inside the group. The result is
// 0 only when no id is free; 1 does not prove that a group was made.
int DobjGroupSelected(DobjId root)
{
    if (DobjCanAllocate() == 0)
        return 0;
    std::vector<DobjId> selected;
    for (const DobjId child : DobjChildren(root))
        if (DobjIsSelected(child))
            selected.push_back(child);
    DobjGroupObjects(root, selected);
    return 1;
}

int DobjUngroupSelected(DobjId root, bool reselect)
{
    // The found bit marks the released members for the reselection below, so bits left by earlier
    // finds are cleared first.
    for (const DobjId child : DobjChildren(root))
        DobjRecord(child).flags.found = false;
    // Each pass dissolves one group and scans again, since the list has changed. Members are
    // selected only after the loop, so an unselected nested group is released whole.
    for (;;) {
        DobjId group;
        DobjId previous;
        for (const DobjId child : DobjChildren(root)) {
            if (DobjIsSelected(child) && DobjIsGroup(child)) {
                group = child;
                break;
            }
            previous = child;
        }
        if (!group)
            break;
        // Splice the members in the group's place, in their order.
        const DobjId after = DobjRecord(group).next;
        DobjSetSelected(group, DobjMode::Clear);
        DobjSetShown(group, DobjMode::Clear);
        DobjSetHandleMark(group, DobjMode::Clear);
        // Unlinking clears the group's next, which is why it was read beforehand.
        DobjUnlink(root, group);
        std::vector<DobjId> members = DobjChildren(group);
        DobjRecord(group).firstChild = DobjRecord(group).lastChild = kDobjNone;
        DrawObject& r = DobjRecord(root);
        // With root children 3, 7, 6 and group 7 holding 4, 5, the links become 3, 4, 5, 6. With
        // no previous child, the first member becomes the root's first child.
        DobjId link = previous;
        for (const DobjId member : members) {
            DobjRecord(member).flags.found = true;
            if (link)
                DobjRecord(link).next = member;
            else
                r.firstChild = member;
            link = member;
        }
        if (link) {
            DobjRecord(link).next = after;
            if (!after)
                r.lastChild = link;
        }
        DobjTouch(DobjRecord(root).drawing);
        DobjFreeId(group);
    }
    if (reselect)
        for (const DobjId child : DobjChildren(root))
            if (DobjRecord(child).flags.found)
                DobjSetSelected(child, DobjMode::Set);
    DobjGroupBounds(root);
    return 0;
}

int DobjGroupCmd(char letter)
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    const std::int32_t selected = DobjCountersOf(drawing).selected;
    if (selected == 0) {
        ErrShowText(MsgText(kMsgDrawingNothingSelected));
        return kDobjCommandDone;
    }
    DobjShowHandles(drawing, 0);
    if (letter == 'g') {
        if (selected > 1)
            DobjGroupSelected(CurrentRoot());
    } else {
        DobjUngroupSelected(CurrentRoot(), true);
    }
    DobjShowHandles(drawing, 1);
    return kDobjCommandDone;
}

// The selected objects pass through a temporary group that is put at one end and dissolved there,
// so they keep their order among themselves. With 3, 4, 5, 6 and 3 and 5 selected, 'f' gives 4, 6,
// 3, 5 and 'b' gives 3, 5, 4, 6.
int DobjOrder(char letter)
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    const DobjId root = CurrentRoot();
    if (DobjCountersOf(drawing).selected == 0) {
        ErrShowText(MsgText(kMsgDrawingNothingSelected));
        return kDobjCommandDone;
    }
    const DobjId group = NewGroup();
    if (!group) {
        ErrShowText(MsgText(kMsgDrawingNoFreeId));
        return kDobjCommandDone;
    }
    DobjRecord(group).drawing = drawing;
    DobjSaveSelection(root);
    DobjShowHandles(drawing, 0);
    for (const DobjId id : SelectedTopLevel()) {
        // Deselecting keeps a selected group from being dissolved along with the temporary one.
        DobjSetSelected(id, DobjMode::Clear);
        DobjUnlink(root, id);
        DobjAppendChild(group, id);
    }
    if (letter == 'f') {
        DobjAppendChild(root, group);
        DobjDrawGroup(group);
    } else {
        DobjPrependChild(root, group);
    }
    DobjSetSelected(group, DobjMode::Set);
    DobjUngroupSelected(root, true);
    DobjRestoreSelection(root);
    DobjShowHandles(drawing, 1);
    return kDobjCommandDone;
}

int ToolCmdOrder(std::uint16_t command)
{
    if (command == kCmdOrderBeepFront || command == kCmdOrderBeepBack) {
        KeyBeep(1);
        return kDobjCommandDone;
    }
    CommandScope scope;
    return DobjOrder(command == kCmdBringToFront ? 'f' : 'b');
}

int ToolCmdGroup(std::uint16_t command)
{
    CommandScope scope;
    return DobjGroupCmd(command == kCmdGroup ? 'g' : 'b');
}

int ToolCmdAlign(std::uint16_t command)
{
    // Indexed by the command's distance from kCmdAlignFirst, so the range must not exceed eight
    // commands. The letters 'e' and 'f' have no case in DobjAlignOffset and move nothing.
    static constexpr char kLetters[] = {'l', 'c', 'r', 't', 'v', 'b', 'e', 'f'};
    if (command < kCmdAlignFirst || command > kCmdAlignLast)
        return 0;
    CommandScope scope;
    return DobjAlign(kLetters[command - kCmdAlignFirst]);
}

int DobjDuplicateSelected(std::int32_t dx, std::int32_t dy)
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    const DobjId root = CurrentRoot();
    DobjTransform move;
    move.c = dx;
    move.f = dy;
    DobjShowHandles(drawing, 0);
    int copied = 0;
    for (const DobjId id : SelectedTopLevel()) {
        const DobjId copy = DobjDuplicate(id, move);
        // Stops at the first copy that cannot be made; the earlier copies stay and are counted.
        if (!copy)
            break;
        DobjAppendChild(root, copy);
        // The copy still has its source's box, or an empty one for a group.
        DobjUpdateBounds(copy);
        DobjSetSelected(id, DobjMode::Clear);
        DobjSetSelected(copy, DobjMode::Set);
        ++copied;
    }
    DobjShowHandles(drawing, 1);
    return copied;
}

int ToolCmdDuplicate()
{
    MapRect box = kDobjEmptyBox;
    if (DobjCountersOf(DobjCurrentDrawing()).selected > 0)
        DobjSelectionExtent(box, true);
    for (const auto& element : SelectedElements())
        Grow(box, element.second);
    if (box == kDobjEmptyBox)
        return 0;
    // The copies go up by the height of what the pointer hit last.
    if (MapRect hit; Host().lastHitBox && Host().lastHitBox(hit))
        box = hit;
    CommandScope scope;
    // For a box 1000 high, the copies go 275 right and 725 up.
    const auto height = static_cast<std::int32_t>(static_cast<std::int64_t>(box.ymax) - box.ymin);
    if (Host().duplicateSelected) {
        Host().duplicateSelected(kDuplicateOffset, height - kDuplicateOffset);
        return 1;
    }
    return DobjDuplicateSelected(kDuplicateOffset, height - kDuplicateOffset);
}

int DobjDeleteSelected()
{
    const DobjDrawing drawing = DobjCurrentDrawing();
    DobjShowHandles(drawing, 0);
    int deleted = 0;
    for (const DobjId id : SelectedTopLevel()) {
        MapRect box;
        // The area, shadow included, must be invalidated before the delete, while the record can
        // still give its box.
        if (DobjGetBox(id, box, true))
            MapInvalidate(drawing == DobjDrawing::Map ? kElemMap : kElemVirtualPage, box, 0);
        DobjDelete(CurrentRoot(), id);
        ++deleted;
    }
    return deleted;
}

int ToolCmdDeleteObjects()
{
    const int deleted = Host().deleteSelected ? Host().deleteSelected() : DobjDeleteSelected();
    WksSetModified();
    UndoDiscard();
    return deleted;
}
