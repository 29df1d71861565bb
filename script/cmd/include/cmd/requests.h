// The request handlers of the second call family, which KvoDispatch calls with the request's
// sub-function and its arguments in cells; and the first family's two menu-item calls, which the
// marshaller calls with converted arguments. Every handler returns 0, or -1 with a pending error.
#pragma once

#include "cmd/args.h"

#include <cstddef>
#include <cstdint>

// Menus, tools, events and map points.
int ScmdExecMenu(int sub); // sub 1: the item's update runs first and a disabled command is skipped
int ScmdDoNothing(int sub);
int ScmdQueryEvent(int sub);
int ScmdRegisterEvent(int sub);
int ScmdExecTool(int sub);
int ScmdLightSelected(int sub);
int ScmdMapDistance(int sub);
int ScmdPointRelative(int sub);

// Expressions, values, seeking and sorting.
int ScmdExprEval(int sub);
int ScmdValueRequest(int sub); // sub 1 to 6: get text, put text, get integer, put integer, get real, put real
int ScmdSeekFile(int sub);
int ScmdSortDistance(int sub);
int ScmdEnumColumns(int sub);

// Settings, extents and dialogs.
int ScmdGetDialogValue(int sub); // sub 0 real, 1 text, 2 integer, 3 layer list
int ScmdPutDialogValue(int sub);
int ScmdSetExtent(int sub);
int ScmdGetExtent(int sub);
int ScmdExecDialog(int sub);

// Table structures.
int ScmdAddColumn(int sub);
int ScmdRemoveColumn(int sub);
int ScmdOpenTableStruct(int sub);
int ScmdAcceptTableStruct(int sub);
int ScmdEnumStructColumns(int sub);
int ScmdNewTable(int sub);
int ScmdCancelTableStruct(int sub);
int ScmdCopyTableStruct(int sub);
int ScmdSetColumnProperty(int sub);

/// KVOMENUITEMSTATUS: the state bits of a menu command (1 enabled, 2 checked, 4 text of its own)
/// with 8 added for every command a script may run (a recently-used entry only while enabled).
/// -1 (error 49659) for a number outside 1100 to 1224.
int ScmdMenuItemStatus(std::int32_t command, std::int32_t& result);

/// KVOMENUITEMTEXT: the command's menu text without its mnemonic, then '&' put in front of the
/// character at `position` (0 to the text's length), into the buffer with its NUL. -1 (error
/// 49659) for a number outside 1100 to 1224, a command without a text of its own, or a position
/// outside the text; -1 with nothing pending when the buffer is too short.
int ScmdMenuItemText(std::int32_t command, std::int32_t position, char* buffer, std::size_t size);
