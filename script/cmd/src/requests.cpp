// The exported requests of the second call family: one table row per export (its handler, its
// sub-function and its number of arguments), and the exports, each of which hands its argument
// addresses to KvoDispatch through its row.
#include "cmd/requests.h"

#include "cmd/exports.h"

#include <array>

namespace {

enum class Request : std::size_t
{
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
    Count,
};

struct RequestRow
{
    const char* name;
    KvoHandler handler;
    int sub;
    std::size_t args;
};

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
}};

/// Runs the request of the row with the arguments' cells; the result's low 16 bits, signed.
template <Request R, typename... A> std::int32_t Run(A... arguments)
{
    constexpr RequestRow row = kRequests[static_cast<std::size_t>(R)];
    static_assert(row.args == sizeof...(A), "an export passes as many arguments as its row names");
    const std::array<ScriptArg, sizeof...(A)> cells{ArgCell(arguments)...};
    return static_cast<std::int16_t>(KvoDispatch(row.handler, row.sub, cells));
}

} // namespace

TAVOR_API int32_t KVOSEXECMENUA(const int32_t* command)
{
    return Run<Request::ExecMenuA>(command);
}

TAVOR_API int32_t KVOSEXECMENUB(const int32_t* command)
{
    return Run<Request::ExecMenuB>(command);
}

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

TAVOR_API int32_t KVOMAPDISTANCE(const TavorPoint* from, const TavorPoint* to, double* distance)
{
    return Run<Request::MapDistance>(from, to, distance);
}

TAVOR_API int32_t KVOPOINTRELATIVE(const TavorPoint* point, const double* distance, const double* bearing,
                                   TavorPoint* result)
{
    return Run<Request::PointRelative>(point, distance, bearing, result);
}

TAVOR_API int32_t KVOSLAYRFOO(void)
{
    return Run<Request::LayrFoo>();
}
