// The arrange commands on the selection of the drawing the tools work on: align, bring to the
// front or send to the back, group and ungroup, duplicate and delete.
//
// Every command removes the selection's handles before it changes anything and shows them again
// afterwards. Drawing edits have no undo: each command discards the undo slot.
#pragma once

#include "drawing/store.h"
#include "drawing/transform.h"

#include <functional>
#include <utility>
#include <vector>

/// What the commands need of the pointer tool and the page elements, which live above the
/// drawing; start-up installs it. Without it the commands act on the drawing objects alone.
struct DobjArrangeHost
{
    /// The selected page elements, from index 13 down, each with its drawn extent.
    std::function<std::vector<std::pair<int, MapRect>>()> selectedElements;
    /// Moves page elements by their offsets, their handles removed before and shown after.
    std::function<void(const std::vector<std::pair<int, MapPoint>>& moves)> moveElements;
    /// Deletes the selected objects of the current drawing, each area drawn again; the number.
    std::function<int()> deleteSelected;
    /// Moves copies of the selected objects (and, on the page, the selected elements) by
    /// (dx, dy), the copies selected in place of their sources.
    std::function<void(std::int32_t dx, std::int32_t dy)> duplicateSelected;
    /// The drawn box of the object or page element that the pointer hit last, while it is still
    /// selected; false when there is none.
    std::function<bool(MapRect& box)> lastHitBox;
};
void DobjSetArrangeHost(DobjArrangeHost host);

/// The selected page elements with their drawn extents, from index 13 down, when the tools work on
/// the page drawing; none otherwise (or without a host).
std::vector<std::pair<int, MapRect>> DobjSelectedPageElements();

/// What the commands return to the command table.
inline constexpr int kDobjCommandDone = 13;
inline constexpr int kDobjCommandOneSelected = 27;

/// Aligns by the letter: 'l' left edges, 'c' horizontal centres, 'r' right edges, 't' top edges,
/// 'v' vertical centres, 'b' bottom edges (other letters leave the selection in place); on the
/// page the selected page elements count and move with the objects. 13, or 27 when only one thing
/// is selected (nothing moves then).
int DobjAlign(char letter);
/// 'f' brings the selection to the front, anything else sends it to the back; the selection's
/// members keep their relative order and stay selected. 13.
int DobjOrder(char letter);
/// 'g' groups the selection (when more than one object is selected), anything else ungroups the
/// selected groups. 13.
int DobjGroupCmd(char letter);
/// Makes one group of the root's selected children, last under the root, selected. 1, or 0 when no
/// id was free.
int DobjGroupSelected(DobjId root);
/// Makes one group of the given children of the root (in their list order), last under the root,
/// selected and marked shown, the members deselected. 0 when no id was free (the members stay as
/// they are) or none of them was under the root.
DobjId DobjGroupObjects(DobjId root, const std::vector<DobjId>& members);
/// Dissolves the selected groups among the root's children in place; with reselect their members
/// are selected. 0.
int DobjUngroupSelected(DobjId root, bool reselect);
/// The translation that aligns box on the reference box or centre by the letter.
DobjTransform DobjAlignOffset(char letter, const MapRect& box, const MapRect& reference, MapPoint centre);

/// The menu commands: the order commands (1124 front, 1126 back; 1123 and 1125 only beep), group
/// (1127) and ungroup (1128), and the six alignments (1129-1134; 1135 and 1136 leave the selection
/// in place). Each invalidates the page window, sets the project's modified flag and discards the
/// undo slot.
inline constexpr std::uint16_t kCmdOrderBeepFront = 1123;
inline constexpr std::uint16_t kCmdBringToFront = 1124;
inline constexpr std::uint16_t kCmdOrderBeepBack = 1125;
inline constexpr std::uint16_t kCmdSendToBack = 1126;
inline constexpr std::uint16_t kCmdGroup = 1127;
inline constexpr std::uint16_t kCmdUngroup = 1128;
inline constexpr std::uint16_t kCmdAlignFirst = 1129;
inline constexpr std::uint16_t kCmdAlignLast = 1136;
int ToolCmdOrder(std::uint16_t command);
int ToolCmdGroup(std::uint16_t command);
int ToolCmdAlign(std::uint16_t command);

/// Copies every selected top-level object of the current drawing, shifted by (dx, dy), last under
/// the root and selected in place of its source. The number copied; it stops at the first object
/// that cannot be copied.
int DobjDuplicateSelected(std::int32_t dx, std::int32_t dy);
/// Duplicates the selection 275 page units to the right and, up, the height less 275 of what the
/// pointer hit last (of the selection's drawn frame when it hit nothing that is still selected), as
/// the page window's duplicate does (through the host's duplicate when installed). Sets the
/// modified flag.
int ToolCmdDuplicate();
/// Deletes the selected top-level objects of the current drawing and redraws their area. The
/// number deleted.
int DobjDeleteSelected();
/// The host's delete (else DobjDeleteSelected), then the modified flag and the undo slot.
int ToolCmdDeleteObjects();
