// Adding records, free keys and deleted marks of geographic parts (see recedit.h).
#include "db/recedit.h"

#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/keys.h"
#include "db/walk.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "messages/records.h"
#include "qel/error.h"
#include "qel/message.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace {

struct KeyState
{
    std::optional<std::string> base;
};

KeyState& Keys()
{
    static KeyState state;
    return state;
}

std::string KeyBase()
{
    KeyState& state = Keys();
    if (!state.base) {
        const char* login = std::getenv("LOGNAME");
        if (!login || !*login)
            login = std::getenv("USER");
        state.base = std::string(login && *login ? login : "USER").substr(0, kKeyBaseMax);
    }
    return *state.base;
}

char KeySeparator()
{
    const std::string text = MsgText(kMsgKeySeparator);
    return text.empty() ? '-' : text[0];
}

bool IsBlank(std::string_view key)
{
    return key.find_first_not_of(' ') == std::string_view::npos;
}

std::string Trimmed(std::string_view key)
{
    const auto first = key.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(key.substr(first, key.find_last_not_of(' ') - first + 1));
}

/// The geographic file of a layer: its slot and engine handle; null slot when it has none.
struct GeoOf
{
    FileSlot* slot = nullptr;
    GeoFileHandle file;
    bool readOnly = true;
};

GeoOf GeoFileOfLayer(MapDatabase& db, LayerId layer)
{
    LayerLock lock(db, layer);
    if (!lock || !lock->file || lock->file->kind != FileKind::Geographic || lock->file->engine <= 0)
        return {};
    return {lock->file, GeoFileHandle{lock->file->engine},
            (lock->flags & kLayerReadOnly) != 0 || lock->file->access == 0};
}

/// Whether a live feature of the layer holds the key: 1 yes, 0 no, -1 the search failed.
int KeyHeld(MapDatabase& db, LayerId layer, std::string_view key)
{
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it);
    for (; h.Valid(); h = DbNextRecord(db, it)) {
        std::array<std::uint8_t, kValueBufferSize> value{};
        const int r = DbGetValue(db, h, FieldId{0}, value, 0);
        if (r == -1)
            return -1;
        if (r == 0 && key == reinterpret_cast<const char*>(value.data()) && DbIsRecordDeleted(db, h) == 0)
            return 1;
    }
    return h.value == kWalkEnd ? 0 : -1;
}

/// A free key for the layer: how it was made (0 given, 1 suffix, 2 generated), or nothing.
std::optional<std::string> MakeKey(MapDatabase& db, LayerId layer, std::string& key, int& how)
{
    const GeoOf geo = GeoFileOfLayer(db, layer);
    if (!geo.slot || DbIsBusy(db))
        return std::nullopt;
    bool failed = false;
    const KeyIsFree isFree = [&](const std::string& candidate) {
        const int held = KeyHeld(db, layer, candidate);
        failed = failed || held < 0;
        return held == 0;
    };
    std::optional<std::string> made;
    if (IsBlank(key)) {
        how = 2;
        made = RecGenerateKey(KeyBase(), DbFileRecordCount(db, geo.slot->Handle()), kGeoKeyWidth, isFree);
    } else if (const std::string trimmed = Trimmed(key); isFree(trimmed)) {
        how = 0;
        made = trimmed;
    } else {
        how = 1;
        key = trimmed;
        if (!failed)
            made = RecKeySuffix(key, KeySeparator(), kGeoKeyWidth, isFree);
    }
    if (failed)
        return std::nullopt;
    return made;
}

int MarkGeo(MapDatabase& db, FeatureHandle record, bool on)
{
    const LayerId layer = LyrHandleLayer(db, record);
    const GeoOf geo = GeoFileOfLayer(db, layer);
    if (!geo.slot)
        return -1;
    if (geo.readOnly) {
        ErrSet(ErrorCode{kErrFieldReadOnly}, MsgText(kMsgDeleteReadOnly), ErrArgKind::Text);
        return -1;
    }
    if (RecGotoHandle(db, record) != 0)
        return -1;
    LyrSetFlag(db, layer, kFlagFileMark, 1);
    const std::array<std::uint8_t, 1> mark{static_cast<std::uint8_t>(on ? 1 : 0)};
    return BfPutColumnValue(*db.geo, GeoFieldId::Of(geo.file, static_cast<int>(GeoColumn::Deleted)), mark) < 0
               ? -1
               : 0;
}

} // namespace

void DbSetKeyBase(std::string_view userName)
{
    Keys().base = std::string(userName.substr(0, kKeyBaseMax));
}

std::string DbKeyBase()
{
    return KeyBase();
}

int DbResolveParts(MapDatabase& db, LayerId layer, std::uint16_t request, std::uint16_t& parts)
{
    parts = 0;
    const int type = LyrGetType(db, layer);
    const bool hasGeo = LyrGeoPart(db, layer).Valid();
    const bool hasTable = LyrTablePart(db, layer).Valid();
    switch (static_cast<LayerType>(type)) {
    case LayerType::Region:
    case LayerType::Line:
    case LayerType::Point:
        if (request & (kPartOwn | kPartGeo))
            parts |= kPartsGeo;
        if (request & (kPartLinked | kPartTable))
            parts |= kPartsTable;
        break;
    case LayerType::Notype:
        if (request & (kPartLinked | kPartGeo))
            parts |= kPartsGeo;
        if (request & (kPartOwn | kPartTable))
            parts |= kPartsTable;
        break;
    case LayerType::Dpoint:
        parts = kPartsTable;
        break;
    default:
        return -1;
    }
    if (!hasGeo)
        parts &= static_cast<std::uint16_t>(~kPartsGeo);
    if (!hasTable)
        parts &= static_cast<std::uint16_t>(~kPartsTable);
    return 0;
}

FeatureHandle DbAddRecord(MapDatabase& db, LayerId layer, std::string_view key, std::uint16_t request)
{
    std::uint16_t parts = 0;
    if (DbResolveParts(db, layer, request, parts) != 0 || (parts & kPartsGeo) == 0 ||
        LyrSetCurrent(db, layer) < 0)
        return kNoFeature;
    const GeoOf geo = GeoFileOfLayer(db, layer);
    if (!geo.slot || geo.readOnly)
        return kNoFeature;
    std::string text = Trimmed(key);
    if (IsBlank(text)) {
        int how = 0;
        const auto made = MakeKey(db, layer, text, how);
        if (!made)
            return kNoFeature;
        text = *made;
    } else if (db.options.checkKeys && KeyHeld(db, layer, text) != 0) {
        return kNoFeature;
    }
    const std::int32_t records = DbFileRecordCount(db, geo.slot->Handle());
    if (records < 0 || FlgGrowArray(db, geo.slot->flagArray, true) != 0)
        return kNoFeature;
    const std::int32_t record = BfAppendFeature(*db.geo, geo.file);
    const std::array<std::uint8_t, 2> layerBytes{static_cast<std::uint8_t>(layer.value),
                                                 static_cast<std::uint8_t>(layer.value >> 8)};
    const bool written =
        record >= 0 &&
        BfPutColumnValue(*db.geo, GeoFieldId::Of(geo.file, static_cast<int>(GeoColumn::Layer)), layerBytes) >=
            0 &&
        BfPutColumnText(*db.geo, GeoFieldId::Of(geo.file, static_cast<int>(GeoColumn::Id)), text) >= 0;
    if (!written) {
        FlgSetRecordCount(db, geo.slot->flagArray, record >= 0 ? record + 1 : records);
        return kNoFeature;
    }
    const FeatureHandle h = LyrPackHandle(db, layer, RecordNumber{record});
    RecGotoHandle(db, h);
    return h;
}

int DbMakeUniqueKey(MapDatabase& db, LayerId layer, std::string& key, std::size_t size)
{
    int how = 0;
    std::string work = key;
    const auto made = MakeKey(db, layer, work, how);
    if (!made)
        return -1;
    if (size == 0)
        return 3;
    key = made->substr(0, size - 1);
    if (made->size() > size - 1)
        return 3;
    return how == 0 ? 1 : how == 1 ? 0 : 2;
}

int DbMarkRecordDeleted(MapDatabase& db, FeatureHandle record, std::uint16_t request, bool on)
{
    std::uint16_t parts = 0;
    const LayerId layer = LyrHandleLayer(db, record);
    if (!layer.Valid() || DbResolveParts(db, layer, request, parts) != 0 || parts == 0)
        return -1;
    return (parts & kPartsGeo) != 0 ? MarkGeo(db, record, on) : -1;
}

int DbDeleteRecord(MapDatabase& db, FeatureHandle record, std::uint16_t request)
{
    return DbMarkRecordDeleted(db, record, request, true);
}

int DbUndeleteRecord(MapDatabase& db, FeatureHandle record, std::uint16_t request)
{
    return DbMarkRecordDeleted(db, record, request, false);
}

std::int32_t DbFileRecordCount(MapDatabase& db, FileHandle file)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot || DbIsBusy(db) || slot->kind != FileKind::Geographic)
        return -1;
    std::int32_t total = 0;
    std::int32_t deleted = 0;
    if (BfRecordCounts(*db.geo, GeoFileHandle{slot->engine}, LayerId{}, total, deleted) < 0)
        return -1;
    return total;
}
