// What the record, property, query and file calls share: recording their errors, the database
// they work on, text checks and the layer handles of the property, list and record calls.
#include "cmd/layerref.h"
#include "cmd/session.h"
#include "kvoimpl.h"
#include "lyrnew/layer.h"
#include "shell/lifecycle.h"

#include <cstring>

std::int32_t KvoFail(ErrorCode code, const ErrArg& arg, ErrArgKind kind)
{
    ErrSet(code, arg, kind);
    return kKvoFailed;
}

std::int32_t KvoFailQuiet()
{
    if (ErrCode() == 0)
        ErrSet(KvoError::kFailed);
    return kKvoFailed;
}

MapDatabase* KvoDatabase()
{
    const ScriptSession* session = ScmdSession();
    MapDatabase* db = session && session->db ? session->db : AppDatabase();
    if (db == nullptr)
        KvoFail(KvoError::kFailed);
    return db;
}

bool KvoTextFits(const char* text, std::size_t minimum, std::size_t maximum)
{
    if (text == nullptr)
        return false;
    const std::size_t length = ::strnlen(text, maximum + 1);
    return length >= minimum && length <= maximum;
}

bool KvoLayerHandle(std::int32_t handle, LayerId& out)
{
    const LayerRef reference{static_cast<std::uint32_t>(handle)};
    if (reference.List() == 0) {
        MapDatabase* db = KvoDatabase();
        if (db == nullptr || handle < 0 || handle > kLastLayerId)
            return false;
        out = LayerId{static_cast<std::int16_t>(handle)};
        return LyrIsValid(*db, out) == 1;
    }
    ScriptLayerList list;
    if (ScmdLayerRefResolve(reference, LayerRefCheck::kExactlyOne | LayerRefCheck::kAsIs, &list) != 0)
        return false;
    out = list.Item(1);
    return out.Valid();
}
