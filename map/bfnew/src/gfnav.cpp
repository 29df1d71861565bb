// Feature navigation: going to a record, appending one, positioning by count, searches over a
// sub-layer, a key of the name index or a rectangle, and copying a feature from one set into
// another.
#include "gfinternal.h"
#include "messages/bfnew.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"

namespace {

constexpr ErrorCode kErrKeyType{12508};
constexpr ErrorCode kErrWrongType{57868};
constexpr ErrorCode kErrLayerCreate{41381};
constexpr int kKeyPosition = kGeoKeyPosition;
constexpr int kKeyRectangle = kGeoKeyRectangle;
constexpr int kKeyLast = kGeoKeyPhonetic2Alt;
constexpr int kNdbSearchPhonetic = 4;

bool NameKeyType(int keyType)
{
    return keyType >= kGeoKeyId && keyType <= kKeyLast && keyType != kKeyRectangle;
}

/// The key type of the name index's search for an engine key type.
std::int16_t NdbSearchType(int keyType)
{
    return static_cast<std::int16_t>(keyType <= kGeoKeyName2 ? keyType : kNdbSearchPhonetic);
}

/// Makes the record of a name-index hit current (bit 30 is not part of the record number).
std::int32_t MakeHitCurrent(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, std::int32_t hit)
{
    return gfe::MakeCurrent(engine, set, c, hit & ~kGeoSecondNameBit);
}

/// Puts the name index on the current feature's own key of the type; 0, or negative.
int SeekCurrentKey(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, int keyType, int sub)
{
    if (!gfe::ReadInfo(set, c))
        return -1;
    int kind = keyType;
    std::uint32_t number = static_cast<std::uint32_t>(c.current);
    const bool secondName = engine.lastFind >= 0 && (engine.lastFind & kGeoSecondNameBit) != 0 &&
                            (engine.lastFind & ~kGeoSecondNameBit) == c.current;
    if (secondName && (keyType == kGeoKeyPhonetic || keyType == kGeoKeyPhoneticAlt))
        kind = keyType == kGeoKeyPhonetic ? kGeoKeyPhonetic2 : kGeoKeyPhonetic2Alt;
    if (kind == kGeoKeyPhonetic2 || kind == kGeoKeyPhonetic2Alt)
        number |= kGeoSecondNameBit;
    std::string key;
    if (!gfe::MakeNameKey(c.stored, kind, key))
        return -1;
    engine.nameQueryStale = false;
    return NdbSeekEntry(*engine.stores, set.names, static_cast<std::int16_t>(sub), number, key,
                        gfe::NameKeyBit(kind));
}

/// Positions by count within the name-index order of the layer's keys of a type.
std::int32_t FindByNameKey(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, int keyType, int sub,
                           std::int32_t count, int mode)
{
    if (set.names == nullptr || sub < 0)
        return -1;
    const bool positioned = engine.lastFind >= 0 && (engine.lastFind & ~kGeoSecondNameBit) == c.current &&
                            engine.lastFindType == keyType && !engine.nameQueryStale;
    if (mode == 1 && !positioned && SeekCurrentKey(engine, set, c, keyType, sub) < 0)
        return -1;
    const std::uint16_t from = mode == 0 ? kNdbSkipFromFirst : mode == 2 ? kNdbSkipFromLast : 0;
    const std::int32_t hit = NdbSkip(*engine.stores, set.names, static_cast<std::int16_t>(sub), count,
                                     static_cast<std::uint16_t>(gfe::NameKeyBit(keyType) | from));
    if (hit < 0)
        return hit;
    const std::int32_t r = MakeHitCurrent(engine, set, c, hit);
    return r < 0 ? r : hit;
}

/// Results of a step through a sub-layer: the end, and a record that could not be read (its error
/// is pending).
constexpr std::int32_t kSearchEnd = -1;
constexpr std::int32_t kSearchFailed = -2;

/// The next record of the search's sub-layer after its last one; -1 at the end. Deleted records
/// count like the others. The walk stops at the record count before making a record current, so
/// reaching the end raises no range error that would have to be cleared again.
std::int32_t NextOfSubLayer(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, FeatureSearch& search)
{
    for (std::int32_t r = search.last + 1;; ++r) {
        if (static_cast<std::uint32_t>(r) >= set.header.recordCount)
            return kSearchEnd;
        if (gfe::MakeCurrent(engine, set, c, r) < 0 || !gfe::ReadFixed(set, c))
            return kSearchFailed;
        if (c.stored.SubLayer() == search.subLayer)
            return search.last = r;
    }
}

} // namespace

std::int32_t BfGoto(GeoFileEngine& engine, GeoFileHandle file, std::int32_t record)
{
    FeatureCursor* c = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (c == nullptr)
        return -1;
    return gfe::MakeCurrent(engine, *c->set, *c, record) < 0 ? -1 : c->current;
}

std::int32_t BfAppendFeature(GeoFileEngine& engine, GeoFileHandle file)
{
    FeatureCursor* c = gfe::SetCursor(engine, file, GeoOpenMode::ReadWrite);
    if (c == nullptr)
        return -1;
    GeoFileSet& set = *c->set;
    if (gfe::WriteBack(engine, set, *c) < 0)
        return -1;
    if (set.header.recordCount >= kGixRecordMask)
        return -1;
    const auto n = static_cast<std::int32_t>(set.header.recordCount);
    set.header.recordCount += 1;
    engine.totalRecords += 1;
    c->current = n;
    c->stored = gfr::FeatureRecord{};
    c->stored.SetExtent(kEmptyRect);
    c->working = c->stored;
    gf::NoteChange();
    c->fixed = gfr::PartState::Changed; // the record reaches the file even when nothing is put
    c->info = gfr::PartState::Read;
    c->kept = gfr::kHoldsFeature;
    c->appended = true;
    c->tail.clear();
    set.headerChanged = true;
    return n;
}

std::int32_t BfFindByKey(GeoFileEngine& engine, GeoFileHandle file, int keyType, LayerId layer,
                         std::int32_t count, int mode)
{
    FeatureCursor* c = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (c == nullptr || gfe::WriteBack(engine, *c->set, *c) < 0)
        return -1;
    if (keyType == kKeyRectangle) {
        ErrSet(kErrKeyType, MsgText(kMsgKeyTypeSpatial), ErrArgKind::Text);
        return -2;
    }
    if (keyType != kKeyPosition) {
        if (!NameKeyType(keyType)) {
            ERR_INTERNAL(kErrWarning, "bad keytype");
            return -1;
        }
        const std::int32_t hit =
            FindByNameKey(engine, *c->set, *c, keyType, gfe::SubLayerOf(*c->set, layer), count, mode);
        engine.lastFind = hit;
        engine.lastFindType = keyType;
        return hit < 0 ? -1 : hit;
    }
    const std::int64_t base = mode == 0   ? 0
                              : mode == 1 ? c->current
                                          : static_cast<std::int64_t>(c->set->header.recordCount) - 1;
    const std::int64_t target = base + count;
    if (target < 0 || target > INT32_MAX)
        return -1;
    const std::int32_t r = gfe::MakeCurrent(engine, *c->set, *c, static_cast<std::int32_t>(target));
    engine.lastFind = r;
    engine.lastFindType = keyType;
    return r < 0 ? -1 : r;
}

namespace {

std::int32_t FindFirst(GeoFileEngine& engine, GeoFileHandle file, const MapRect* rect, std::string_view key,
                       int keyType, LayerId layer, bool makeCurrent, bool pattern, FeatureSearch& search)
{
    search = FeatureSearch{};
    FeatureCursor* c = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (c == nullptr || gfe::WriteBack(engine, *c->set, *c) < 0)
        return -1;
    GeoFileSet& set = *c->set;
    search.type = keyType;
    search.file = file;
    search.subLayer = gfe::SubLayerOf(set, layer);
    engine.lastSubLayer = search.subLayer;
    engine.lastFindType = keyType;
    std::int32_t r = -1;
    if (keyType == kKeyPosition) {
        search.last = -1;
        r = NextOfSubLayer(engine, set, *c, search);
        // The end of the sub-layer is no error; a record that cannot be read keeps its error.
        if (r == kSearchEnd)
            ErrSet(kErrNone);
    } else if (keyType == kKeyRectangle && rect != nullptr) {
        if (set.spatial < 0 || search.subLayer < 0)
            return -1;
        r = GixSearchFirst(*engine.gix, set.spatial, search.subLayer, *rect, search.spatial);
        if (r >= 0 && makeCurrent && gfe::MakeCurrent(engine, set, *c, r) < 0)
            return -1;
    } else if (NameKeyType(keyType) && rect == nullptr) {
        if (search.subLayer < 0)
            return -1;
        search.namesStamp = set.namesStamp;
        r = NdbSearchFirst(*engine.stores, set.names, NdbSearchType(keyType), key,
                           static_cast<std::int16_t>(search.subLayer), pattern, search.names);
        if (r >= 0 && makeCurrent && MakeHitCurrent(engine, set, *c, r) < 0)
            return -1;
    } else {
        ERR_INTERNAL(kErrWarning, "bad keytype");
        return -1;
    }
    engine.lastFind = r;
    return r == kSearchFailed ? kSearchFailed : (r < 0 ? kSearchEnd : r);
}

} // namespace

std::int32_t BfFindFirst(GeoFileEngine& engine, GeoFileHandle file, const MapRect* rect, int keyType,
                         LayerId layer, bool makeCurrent, FeatureSearch& search)
{
    return FindFirst(engine, file, rect, {}, keyType, layer, makeCurrent, false, search);
}

std::int32_t BfFindFirst(GeoFileEngine& engine, GeoFileHandle file, std::string_view key, int keyType,
                         LayerId layer, bool makeCurrent, bool pattern, FeatureSearch& search)
{
    return FindFirst(engine, file, nullptr, key, keyType, layer, makeCurrent, pattern, search);
}

std::int32_t BfFindFirstLiteral(GeoFileEngine& engine, GeoFileHandle file, std::string_view key, int keyType,
                                LayerId layer, bool makeCurrent, FeatureSearch& search)
{
    return FindFirst(engine, file, nullptr, key, keyType, layer, makeCurrent, false, search);
}

bool BfReadIdKeys(GeoFileEngine& engine, GeoFileHandle file, LayerId layer, NdbIdKeyTable& table)
{
    FeatureCursor* c = gfe::SetCursor(engine, file, GeoOpenMode::ReadOnly);
    if (c == nullptr || gfe::WriteBack(engine, *c->set, *c) < 0)
        return false;
    GeoFileSet& set = *c->set;
    const int subLayer = gfe::SubLayerOf(set, layer);
    if (subLayer < 0 || set.names == nullptr)
        return false;
    return table.Build(*engine.stores, set.names, static_cast<std::int16_t>(subLayer));
}

std::int32_t BfFindNext(GeoFileEngine& engine, FeatureSearch& search)
{
    FeatureCursor* c = gfe::SetCursor(engine, search.file, GeoOpenMode::ReadOnly);
    if (c == nullptr)
        return -1;
    GeoFileSet& set = *c->set;
    std::int32_t r = -1;
    if (search.type == kKeyRectangle) {
        r = GixSearchNext(*engine.gix, search.spatial);
        if (r >= 0 && gfe::MakeCurrent(engine, set, *c, r) < 0)
            return -1;
        // A rectangle search mostly feeds a drawing, which reads the record's shape next.
        gfe::PrefetchFixed(set, r);
    } else if (NameKeyType(search.type)) {
        // A search over an index that was closed or rebuilt since has nothing more to give.
        if (set.names == nullptr || search.namesStamp != set.namesStamp)
            return -1;
        r = NdbSearchNext(*engine.stores, search.names);
        if (r >= 0 && MakeHitCurrent(engine, set, *c, r) < 0)
            return -1;
    } else {
        r = NextOfSubLayer(engine, set, *c, search);
        // The end of the sub-layer is no error; a record that cannot be read keeps its error.
        if (r == kSearchEnd)
            ErrSet(kErrNone);
    }
    engine.lastFind = r;
    return r == kSearchFailed ? kSearchFailed : (r < 0 ? kSearchEnd : r);
}

namespace {

/// The target sub-layer of a copy; -2 with the error set.
int TargetSubLayer(GeoFileEngine& engine, GeoFileSet& source, const gfr::FeatureRecord& rec,
                   GeoFileSet& target, LayerId targetLayer)
{
    if (targetLayer.Valid())
        return gfe::SubLayerOf(target, targetLayer);
    const SubLayerEntry& from = source.dir[rec.SubLayer()];
    for (int i = 0; i < target.subLayerCount; ++i)
        if (!target.dir[i].name.empty() && target.dir[i].name == from.name) {
            if (target.dir[i].type != from.type) {
                ErrSet(kErrWrongType, MsgText(kMsgWrongTargetType), ErrArgKind::Text);
                return -2;
            }
            return i;
        }
    int sub = 0;
    while (sub < target.subLayerCount && !target.dir[sub].name.empty())
        ++sub;
    if (sub >= kGeoMaxSubLayers) {
        ErrSet(kErrNoMoreLayers);
        return -2;
    }
    LayerId layer{static_cast<std::int16_t>(sub)};
    if (engine.host != nullptr)
        layer = engine.host->CreateLayerLike(source.layers[rec.SubLayer()], target.Handle(), from.name, sub);
    if (!layer.Valid()) {
        ErrSet(kErrLayerCreate, from.name, ErrArgKind::Text);
        return -2;
    }
    // The new sub-layer gets its name-index tags, so that the copies' keys have a place; without
    // them the index is no longer current and is made anew from the features at the next rebuild,
    // so the failure is not the copy's and leaves no error behind.
    const bool hadError = ErrCodeFull().IsError();
    if (target.names != nullptr && NdbAddLayer(*engine.stores, target.names, static_cast<std::int16_t>(sub),
                                               gfe::NameKeyBits(static_cast<LayerType>(from.type))) < 0) {
        target.indexStale = true;
        if (!hadError)
            ErrSet(kErrNone);
    }
    if (sub == target.subLayerCount)
        ++target.subLayerCount;
    target.dir[sub] = SubLayerEntry{from.name, from.type, 0, 0};
    target.layers[sub] = layer;
    target.dirChanged = true;
    return sub;
}

std::int32_t CopyFeature(GeoFileEngine& engine, GeoFileHandle sourceFile, GeoFileHandle targetFile,
                         std::int32_t record, const std::string* id, LayerId targetLayer, ShapeList* shape,
                         std::int32_t targetRecord)
{
    FeatureCursor* sc = gfe::SetCursor(engine, sourceFile, GeoOpenMode::ReadOnly);
    if (sc == nullptr)
        return -2;
    GeoFileSet& source = *sc->set;
    if (const std::int32_t r = gfe::MakeCurrent(engine, source, *sc, record); r < 0)
        return r;
    if (!gfe::ReadInfo(source, *sc) || (shape != nullptr && gfe::ReadShape(engine, source, *sc, *shape) < 0))
        return -2;
    gfr::FeatureRecord copy = sc->stored;
    const std::vector<std::uint8_t> tail = sc->tail;
    copy.SetRef(gfr::kInfoRef, HeapRef{});
    copy.SetRef(gfr::kCoordRef, HeapRef{});
    copy.b[gfr::kFlags] &= static_cast<std::uint8_t>(~gfr::kDeleted);

    FeatureCursor* tc = gfe::SetCursor(engine, targetFile, GeoOpenMode::ReadWrite);
    if (tc == nullptr)
        return -2;
    GeoFileSet& target = *tc->set;
    const int sub = TargetSubLayer(engine, source, copy, target, targetLayer);
    if (sub < 0)
        return -2;
    if (targetRecord < 0) {
        if (BfAppendFeature(engine, targetFile) < 0)
            return -2;
    } else if (gfe::MakeCurrent(engine, target, *tc, targetRecord) < 0 || !gfe::ReadInfo(target, *tc)) {
        return -2;
    }
    if (targetRecord >= 0) {
        copy.SetRef(gfr::kInfoRef, tc->stored.Ref(gfr::kInfoRef));
        copy.SetRef(gfr::kCoordRef, tc->stored.Ref(gfr::kCoordRef));
    }
    tc->working = copy;
    gf::NoteChange();
    tc->tail = tail;
    tc->working.b[gfr::kSubLayer] = static_cast<std::uint8_t>(sub);
    if (id != nullptr) {
        std::fill_n(tc->working.b.begin() + gfr::kId, 17, 0);
        std::copy_n(id->begin(), std::min<std::size_t>(id->size(), 16), tc->working.b.begin() + gfr::kId);
    }
    tc->fixed = tc->info = gfr::PartState::Changed;
    tc->kept = gfr::kHoldsFeature;
    if (shape != nullptr) {
        tc->kept |= gfr::kKeepAll | gfr::kKeepExtent;
        if (gfe::WriteShape(engine, target, *tc, shape) < 0)
            return -2;
    }
    return tc->current;
}

} // namespace

std::int32_t BfCopyFeatureAppend(GeoFileEngine& engine, GeoFileHandle source, GeoFileHandle target,
                                 std::int32_t record, const std::string* id, LayerId targetLayer,
                                 ShapeList* shape)
{
    return CopyFeature(engine, source, target, record, id, targetLayer, shape, -1);
}

std::int32_t BfCopyFeatureTo(GeoFileEngine& engine, GeoFileHandle source, GeoFileHandle target,
                             std::int32_t record, const std::string* id, LayerId targetLayer,
                             ShapeList* shape, std::int32_t targetRecord)
{
    return CopyFeature(engine, source, target, record, id, targetLayer, shape, std::max(targetRecord, 0));
}
