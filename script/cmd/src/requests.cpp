// The exported requests of the second call family: one table row per export (its handler, its
// sub-function and its number of arguments), and the exports, each of which hands its argument
// addresses to KvoDispatch through its row.
#include "cmd/requests.h"

#include "cmd/exports.h"

#include <array>

namespace {

// Each export names its request as a template argument to Run, which uses it as an index into
// kRequests and so finds the handler, sub-function and argument count at compile time. Run packs
// the arguments into cells in the order given, calls KvoDispatch and narrows the result to 16
// bits. The enumerators and the table rows must therefore stay in the same order. Several exports
// share one handler and differ only in the sub-function number, so the row, not the export,
// decides which variant runs. No state is kept here between calls.
enum class Request : std::size_t
{
    // Position 0, matching the first row of kRequests. Inserting a request in the middle of this
    // list needs a row inserted at the same place in the table, or the requests after it run their
    // neighbour's handler.
    ExecMenuA,
    ExecMenuB,
    InvalidateFrame,
    InvalidateRect,
    QueryEvent,
    RegisterEvent,
    ExecTool,
    LightFeature,
    LightSelected,
    MapDistance,
    PointRelative,
    LayrFoo,
    ExprEval,
    GetString,
    PutString,
    GetInt,
    PutInt,
    GetReal,
    PutReal,
    SeekFile,
    SortDistance,
    EnumColumns,
    AddColumn,
    RemoveColumn,
    OpenTableStruct,
    AcceptTableStruct,
    EnumStructColumns,
    NewTable,
    CancelTableStruct,
    CopyTableStruct,
    SetColumnString,
    SetColumnInt,
    SetMbr,
    GetMbr,
    ExecDlg,
    PutDlgLyrList,
    PutDlgLong,
    PutDlgReal,
    PutDlgString,
    GetDlgLyrList,
    GetDlgLong,
    GetDlgReal,
    GetDlgString,
    // Gives the table its size, 43 rows, and must stay last. Too many rows do not compile, but a
    // row left off the end becomes an empty one with a null handler and zero arguments.
    Count,
};

// One export's wiring. It holds only constants and pointers, so the table can be constexpr and Run
// can check a row while compiling.
struct RequestRow
{
    const char* name;
    KvoHandler handler;
    // Picks the variant inside a shared handler, and its meaning is private to that handler: 1 is
    // the string form for ScmdSetColumnProperty but the first get form for ScmdValueRequest.
    int sub;
    // Counts unused arguments too, since they also take up a cell: KVOSINVALIDATERECT ignores both
    // of its arguments and still has 2 here.
    std::size_t args;
};

// clang-format off
constexpr std::array<RequestRow, static_cast<std::size_t>(Request::Count)> kRequests{{
    {"KVOSEXECMENUA", ScmdExecMenu, 0, 1},
    {"KVOSEXECMENUB", ScmdExecMenu, 1, 1},
    {"KVOSINVALIDATEFRAME", ScmdDoNothing, 0, 1},
    {"KVOSINVALIDATERECT", ScmdDoNothing, 0, 2},
    {"KVOSQUERYEVENT", ScmdQueryEvent, 0, 4},
    {"KVOSREGISTEREVENT", ScmdRegisterEvent, 0, 3},
    {"KVOSEXECTOOL", ScmdExecTool, 0, 2},
    {"KVOLIGHTFEATURE", ScmdDoNothing, 0, 3},
    {"KVOLIGHTSELECTED", ScmdLightSelected, 0, 1},
    {"KVOMAPDISTANCE", ScmdMapDistance, 0, 3},
    {"KVOPOINTRELATIVE", ScmdPointRelative, 0, 4},
    {"KVOSLAYRFOO", ScmdDoNothing, 0, 0},
    {"KVOSEXPREVAL", ScmdExprEval, 0, 3},
    {"KVOSGETSTRING", ScmdValueRequest, 1, 3},
    {"KVOSPUTSTRING", ScmdValueRequest, 2, 3},
    {"KVOSGETINT", ScmdValueRequest, 3, 3},
    {"KVOSPUTINT", ScmdValueRequest, 4, 3},
    {"KVOSGETREAL", ScmdValueRequest, 5, 3},
    {"KVOSPUTREAL", ScmdValueRequest, 6, 3},
    {"KVOSSEEKFILE", ScmdSeekFile, 0, 4},
    {"KVOSSORTDISTANCE", ScmdSortDistance, 0, 7},
    {"KVOSENUMCOLUMNS", ScmdEnumColumns, 0, 5},
    {"KVOKVOADDCOLUMN", ScmdAddColumn, 0, 4},
    {"KVOKVOREMOVECOLUMN", ScmdRemoveColumn, 0, 2},
    {"KVOKVOOPENTABLESTRUCT", ScmdOpenTableStruct, 0, 1},
    {"KVOKVOACCEPTTABLESTRUCT", ScmdAcceptTableStruct, 0, 2},
    {"KVOKVOENUMCOLUMNS", ScmdEnumStructColumns, 0, 5},
    {"KVOKVONEWTABLE", ScmdNewTable, 0, 2},
    {"KVOKVOCANCELTABLESTRUCT", ScmdCancelTableStruct, 0, 1},
    {"KVOKVOCOPYTABLESTRUCT", ScmdCopyTableStruct, 0, 5},
    {"KVOKVOSETCOLUMNSTRING", ScmdSetColumnProperty, 1, 4},
    {"KVOKVOSETCOLUMNINT", ScmdSetColumnProperty, 0, 4},
    {"KVOSSETMBR", ScmdSetExtent, 0, 2},
    {"KVOSGETMBR", ScmdGetExtent, 0, 2},
    {"KVOSEXECDLG", ScmdExecDialog, 0, 1},
    {"KVOSPUTDLGLYRLIST", ScmdPutDialogValue, 3, 3},
    {"KVOSPUTDLGLONG", ScmdPutDialogValue, 2, 3},
    {"KVOSPUTDLGREAL", ScmdPutDialogValue, 0, 3},
    {"KVOSPUTDLGSTRING", ScmdPutDialogValue, 1, 3},
    {"KVOSGETDLGLYRLIST", ScmdGetDialogValue, 3, 3},
    {"KVOSGETDLGLONG", ScmdGetDialogValue, 2, 3},
    {"KVOSGETDLGREAL", ScmdGetDialogValue, 0, 3},
    {"KVOSGETDLGSTRING", ScmdGetDialogValue, 1, 3},
}};
// clang-format on

/// Runs the request of the row with the arguments' cells; the result's low 16 bits, signed.
template <Request R, typename... A> std::int32_t Run(A... arguments)
{
    // Being constexpr, the lookup costs nothing at run time, and a request past the last row fails
    // to compile.
    constexpr RequestRow row = kRequests[static_cast<std::size_t>(R)];
    // Catches a row that has slipped against the enumeration only when the argument counts differ.
    // Two neighbours with 3 arguments each could be swapped without an error here.
    static_assert(row.args == sizeof...(A), "an export passes as many arguments as its row names");
    // The cells follow the order of the export's parameters, so reordering parameters changes what
    // the handler finds at each position. The array lives on the stack and ends with this call.
    const std::array<ScriptArg, sizeof...(A)> cells{ArgCell(arguments)...};
    // Only the low 16 bits survive, then the sign is extended: 65535 comes back as -1 and 40000 as
    // -25536. Anything larger than that has to travel through an argument's address.
    return static_cast<std::int16_t>(KvoDispatch(row.handler, row.sub, cells));
}

} // namespace

TAVOR_API int32_t KVOSEXECMENUA(const int32_t* command)
{
    return Run<Request::ExecMenuA>(command);
}

// Shares ScmdExecMenu with KVOSEXECMENUA; sub-function 1 instead of 0 is the only difference
// between the two.
TAVOR_API int32_t KVOSEXECMENUB(const int32_t* command)
{
    return Run<Request::ExecMenuB>(command);
}

// Still goes through the dispatcher, with ScmdDoNothing as its handler, as do KVOSINVALIDATERECT,
// KVOLIGHTFEATURE and KVOSLAYRFOO. Scripts that call these exports keep linking to them.
TAVOR_API int32_t KVOSINVALIDATEFRAME(const void* unused)
{
    return Run<Request::InvalidateFrame>(unused);
}

TAVOR_API int32_t KVOSINVALIDATERECT(const void* unused1, const void* unused2)
{
    return Run<Request::InvalidateRect>(unused1, unused2);
}

TAVOR_API int32_t KVOSQUERYEVENT(intptr_t* record, int32_t* word3, int32_t* word3again, int32_t* word4)
{
    return Run<Request::QueryEvent>(record, word3, word3again, word4);
}

TAVOR_API int32_t KVOSREGISTEREVENT(const int32_t* target, const int32_t* mask, const int32_t* mode)
{
    return Run<Request::RegisterEvent>(target, mask, mode);
}

TAVOR_API int32_t KVOSEXECTOOL(const int32_t* tool, const int32_t* action)
{
    return Run<Request::ExecTool>(tool, action);
}

TAVOR_API int32_t KVOLIGHTFEATURE(const void* unused1, const void* unused2, const void* unused3)
{
    return Run<Request::LightFeature>(unused1, unused2, unused3);
}

TAVOR_API int32_t KVOLIGHTSELECTED(const int32_t* mode)
{
    return Run<Request::LightSelected>(mode);
}

// The distance goes out through the double pointer, because the return value has room for 16 bits
// only.
TAVOR_API int32_t KVOMAPDISTANCE(const TavorPoint* from, const TavorPoint* to, double* distance)
{
    return Run<Request::MapDistance>(from, to, distance);
}

TAVOR_API int32_t KVOPOINTRELATIVE(const TavorPoint* point, const double* distance, const double* bearing,
                                   TavorPoint* result)
{
    return Run<Request::PointRelative>(point, distance, bearing, result);
}

// The one request without arguments: the parameter pack is empty and Run passes an array of zero
// cells.
TAVOR_API int32_t KVOSLAYRFOO(void)
{
    return Run<Request::LayrFoo>();
}

TAVOR_API int32_t KVOSEXPREVAL(const int32_t* feature, const char* expression, TavorText* result)
{
    return Run<Request::ExprEval>(feature, expression, result);
}

// First of six exports on ScmdValueRequest. Sub-functions run in pairs, get then put: 1 and 2 for
// strings, 3 and 4 for integers, 5 and 6 for reals. The third argument's pointer type must fit the
// number in the row, and the compiler does not check that.
TAVOR_API int32_t KVOSGETSTRING(const int32_t* feature, const char* column, TavorText* value)
{
    return Run<Request::GetString>(feature, column, value);
}

TAVOR_API int32_t KVOSPUTSTRING(const int32_t* feature, const char* column, const char* value)
{
    return Run<Request::PutString>(feature, column, value);
}

TAVOR_API int32_t KVOSGETINT(const int32_t* feature, const char* column, int32_t* value)
{
    return Run<Request::GetInt>(feature, column, value);
}

TAVOR_API int32_t KVOSPUTINT(const int32_t* feature, const char* column, const int32_t* value)
{
    return Run<Request::PutInt>(feature, column, value);
}

TAVOR_API int32_t KVOSGETREAL(const int32_t* feature, const char* column, double* value)
{
    return Run<Request::GetReal>(feature, column, value);
}

// Sub-function 6, the last of the value requests. The value comes by address like every other
// argument, so even a single number is passed as a pointer.
TAVOR_API int32_t KVOSPUTREAL(const int32_t* feature, const char* column, const double* value)
{
    return Run<Request::PutReal>(feature, column, value);
}

TAVOR_API int32_t KVOSSEEKFILE(const int32_t* layer, const int32_t* count, const int32_t* mode,
                               int32_t* feature)
{
    return Run<Request::SeekFile>(layer, count, mode, feature);
}

// Has the most arguments, 7. The unused second one must stay in the call, since dropping it would
// shift the point and everything after it down by one cell.
TAVOR_API int32_t KVOSSORTDISTANCE(const int32_t* layers, const int32_t* unused, const TavorPoint* point,
                                   const int32_t* maximum, int32_t* count, TavorArray* records,
                                   TavorArray* distances)
{
    return Run<Request::SortDistance>(layers, unused, point, maximum, count, records, distances);
}

TAVOR_API int32_t KVOSENUMCOLUMNS(const int32_t* layer, const char* previous, const int32_t* classMask,
                                  const int32_t* type, TavorText* name)
{
    return Run<Request::EnumColumns>(layer, previous, classMask, type, name);
}

// Takes a structure where the column listing above takes a layer.
TAVOR_API int32_t KVOKVOADDCOLUMN(const int32_t* structure, const char* column, const char* reference,
                                  const int32_t* position)
{
    return Run<Request::AddColumn>(structure, column, reference, position);
}

TAVOR_API int32_t KVOKVOREMOVECOLUMN(const int32_t* structure, const char* column)
{
    return Run<Request::RemoveColumn>(structure, column);
}

TAVOR_API int32_t KVOKVOOPENTABLESTRUCT(const int32_t* table)
{
    return Run<Request::OpenTableStruct>(table);
}

TAVOR_API int32_t KVOKVOACCEPTTABLESTRUCT(const int32_t* structure, int32_t* file)
{
    return Run<Request::AcceptTableStruct>(structure, file);
}

// Maps to EnumStructColumns, not EnumColumns: it walks a structure through ScmdEnumStructColumns,
// while KVOSENUMCOLUMNS takes a layer and has its own handler.
TAVOR_API int32_t KVOKVOENUMCOLUMNS(const int32_t* structure, const char* column, const int32_t* classMask,
                                    const int32_t* type, TavorText* name)
{
    return Run<Request::EnumStructColumns>(structure, column, classMask, type, name);
}

TAVOR_API int32_t KVOKVONEWTABLE(const int32_t* structure, const char* name)
{
    return Run<Request::NewTable>(structure, name);
}

TAVOR_API int32_t KVOKVOCANCELTABLESTRUCT(const int32_t* structure)
{
    return Run<Request::CancelTableStruct>(structure);
}

// The last argument is unused but counted, so the row says 5 and not 4.
TAVOR_API int32_t KVOKVOCOPYTABLESTRUCT(const int32_t* structure, const int32_t* source, const int32_t* mode,
                                        const int32_t* flags, const void* unused)
{
    return Run<Request::CopyTableStruct>(structure, source, mode, flags, unused);
}

TAVOR_API int32_t KVOKVOSETCOLUMNSTRING(const int32_t* structure, const char* column, const int32_t* property,
                                        const char* value)
{
    return Run<Request::SetColumnString>(structure, column, property, value);
}

// Sub-function 0, with the string form as 1, the reverse of their order in the enumeration. Both
// forms share ScmdSetColumnProperty, and the fourth argument points to an integer here and to text
// there.
TAVOR_API int32_t KVOKVOSETCOLUMNINT(const int32_t* structure, const char* column, const int32_t* property,
                                     const int32_t* value)
{
    return Run<Request::SetColumnInt>(structure, column, property, value);
}

TAVOR_API int32_t KVOSSETMBR(const int32_t* frame, const TavorArray* extent)
{
    return Run<Request::SetMbr>(frame, extent);
}

// Setting and getting the extent use two separate handlers, so both rows keep sub-function 0.
TAVOR_API int32_t KVOSGETMBR(const int32_t* frame, TavorArray* extent)
{
    return Run<Request::GetMbr>(frame, extent);
}

TAVOR_API int32_t KVOSEXECDLG(const char* dialog)
{
    return Run<Request::ExecDlg>(dialog);
}

// The four put exports share ScmdPutDialogValue, with the kind of value as sub-function: 0 real, 1
// string, 2 long, 3 layer list. These numbers do not follow the order of the exports.
TAVOR_API int32_t KVOSPUTDLGLYRLIST(const int32_t* layer, const char* reference, const int32_t* layers)
{
    return Run<Request::PutDlgLyrList>(layer, reference, layers);
}

TAVOR_API int32_t KVOSPUTDLGLONG(const int32_t* layer, const char* reference, const int32_t* value)
{
    return Run<Request::PutDlgLong>(layer, reference, value);
}

TAVOR_API int32_t KVOSPUTDLGREAL(const int32_t* layer, const char* reference, const double* value)
{
    return Run<Request::PutDlgReal>(layer, reference, value);
}

TAVOR_API int32_t KVOSPUTDLGSTRING(const int32_t* layer, const char* reference, const char* value)
{
    return Run<Request::PutDlgString>(layer, reference, value);
}

// The get exports use the same kind numbers as the put exports, with ScmdGetDialogValue as
// handler, so a new kind needs the same number in both groups of rows.
TAVOR_API int32_t KVOSGETDLGLYRLIST(const int32_t* layer, const char* reference, const int32_t* layers)
{
    return Run<Request::GetDlgLyrList>(layer, reference, layers);
}

TAVOR_API int32_t KVOSGETDLGLONG(const int32_t* layer, const char* reference, int32_t* value)
{
    return Run<Request::GetDlgLong>(layer, reference, value);
}

TAVOR_API int32_t KVOSGETDLGREAL(const int32_t* layer, const char* reference, double* value)
{
    return Run<Request::GetDlgReal>(layer, reference, value);
}

TAVOR_API int32_t KVOSGETDLGSTRING(const int32_t* layer, const char* reference, TavorText* value)
{
    return Run<Request::GetDlgString>(layer, reference, value);
}
