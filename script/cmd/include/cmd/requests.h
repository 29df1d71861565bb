// The request handlers of the second call family, which KvoDispatch calls with the request's
// sub-function and its arguments in cells. Every handler returns 0, or -1 with a pending error.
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
