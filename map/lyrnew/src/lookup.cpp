// Mask walks over the layer table and every lookup by name.
#include "lyrnew/lookup.h"

#include "lyrint.h"
#include "lyrnew/current.h"

#include <algorithm>

using namespace lyr;

namespace {

/// The property bits of a layer that a LayerMask is tested against.
std::uint16_t PropertyBits(const LayerRecord& r, LayerId id)
{
    // One bit of each pair below is always set, so a mask that holds neither bit of a pair matches
    // no layer at all.
    std::uint16_t bits = 0;
    const auto type = static_cast<unsigned>(r.settings.type);
    // A type value above Notype sets no type bit, so such a layer is not turned down on account of
    // its type.
    if (type <= static_cast<unsigned>(LayerType::Notype))
        bits |= static_cast<std::uint16_t>(1u << type);
    // A layer that has no partner carries its own id in linked.
    bits |= r.linked != id ? LayerMask::kLinked : LayerMask::kNotLinked;
    bits |= (r.flags & kLayerReadOnly) ? LayerMask::kReadOnly : LayerMask::kWritable;
    bits |= r.settings.visible != 0 ? LayerMask::kVisible : LayerMask::kHidden;
    return bits;
}

// The mask must meet the layer in all three groups: file kind, type and visibility. A record with
// no file, or with a file of another kind, keeps kind at 0 and so never matches.
bool KindMatches(const LayerRecord& r, std::uint16_t mask)
{
    std::uint16_t kind = 0;
    if (r.file)
        kind = SlotKind(*r.file) == kKindGeo     ? LayerKindMask::kGeoFile
               : SlotKind(*r.file) == kKindTable ? LayerKindMask::kTableFile
                                                 : 0;
    std::uint16_t type = 0;
    switch (r.settings.type) {
    case LayerType::Notype:
        type = LayerKindMask::kNotype;
        break;
    case LayerType::Region:
        type = LayerKindMask::kRegion;
        break;
    case LayerType::Line:
        type = LayerKindMask::kLine;
        break;
    case LayerType::Point:
    case LayerType::Dpoint:
        type = LayerKindMask::kPoint;
        break;
    }
    const std::uint16_t visibility =
        r.settings.visible != 0 ? LayerKindMask::kVisible : LayerKindMask::kHidden;
    return (mask & kind) && (mask & type) && (mask & visibility);
}

// Sorting is put off until a name is looked up, so a run of changes that only mark the names stale
// costs one sort.
LayerStore* StoreWithFreshNames(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (store && store->namesStale)
        LyrSortNames(db);
    return store;
}

} // namespace

// The id in after is itself excluded, and a negative one starts the walk at slot 0. The hidden
// field tested here is separate from the kHidden mask bit, which comes from settings.visible.
LayerId LyrNextByMask(MapDatabase& db, std::uint16_t mask, LayerId after, int flags)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return kNoLayer;
    int start = 0;
    if (after.value >= 0) {
        // The caller may hold the linked half of a pair, as LyrLookup can return one. If
        // LyrGeoPart gives 3 for layer 9, the walk goes on at 4; going on at 10 would pass over 4
        // to 8.
        if (!(flags & kWalkHidden)) {
            const LayerId geo = LyrGeoPart(db, after);
            if (geo.value >= 0)
                after = geo;
        }
        start = after.value + 1;
    }
    for (int i = start; i <= kLastLayerId; ++i) {
        const LayerRecord* r = store->layers[i].get();
        if (!r || (r->hidden && !(flags & kWalkHidden)))
            continue;
        const LayerId id{static_cast<std::int16_t>(i)};
        // The mask lists what is allowed, not what is wanted: one property bit outside it rejects
        // the layer. A visible, writable layer fails a mask without kWritable even if all its
        // other bits are there.
        if ((PropertyBits(*r, id) & ~mask) == 0)
            return id;
    }
    return kNoLayer;
}

int LyrCountByMask(MapDatabase& db, std::uint16_t mask)
{
    int count = 0;
    for (LayerId id = LyrNextByMask(db, mask, kNoLayer); id.value >= 0; id = LyrNextByMask(db, mask, id))
        ++count;
    return count;
}

// Unlike the mask walks, this one also returns hidden records; the slot only has to be filled.
LayerId LyrNextId(MapDatabase& db, LayerId after)
{
    LayerStore* store = LyrStore(db);
    for (int i = std::max(0, after.value + 1); store && i <= kLastLayerId; ++i)
        if (store->layers[i])
            return LayerId{static_cast<std::int16_t>(i)};
    return kNoLayer;
}

LayerId LyrNextByKind(MapDatabase& db, std::uint16_t mask, LayerId after)
{
    // With kOneLayer set, the rest of the mask is a layer id. It is returned once, for an after of
    // -1, without a look at the store; the next call ends the walk.
    if (mask & LayerKindMask::kOneLayer)
        return after.value == -1 ? LayerId{static_cast<std::int16_t>(mask & ~LayerKindMask::kOneLayer)}
                                 : kNoLayer;
    LayerStore* store = LyrStore(db);
    for (int i = std::max(0, after.value + 1); store && i <= kLastLayerId; ++i) {
        const LayerRecord* r = store->layers[i].get();
        if (!r || (r->hidden && !(mask & LayerKindMask::kTakeHidden)))
            continue;
        if (KindMatches(*r, mask))
            return LayerId{static_cast<std::int16_t>(i)};
    }
    return kNoLayer;
}

std::vector<std::uint8_t> LyrCollectByKind(MapDatabase& db, std::uint16_t mask)
{
    std::vector<std::uint8_t> ids;
    for (LayerId id = LyrNextByKind(db, mask, kNoLayer); id.value >= 0; id = LyrNextByKind(db, mask, id))
        ids.push_back(static_cast<std::uint8_t>(id.value));
    return ids;
}

// The index holds plain pointers into the store, so it must be marked stale whenever a record is
// added, removed or renamed. The sort uses the same comparison as the search in
// LyrFindInNameIndex, which the binary search depends on. Being stable, it leaves equal names in
// slot order, so the lowest slot is found first.
int LyrSortNames(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return kDbOk;
    store->nameIndex.clear();
    for (auto& r : store->layers)
        if (r)
            store->nameIndex.push_back(r.get());
    std::stable_sort(store->nameIndex.begin(), store->nameIndex.end(),
                     [](const LayerRecord* a, const LayerRecord* b) {
                         return CompareNoCase(a->settings.name, b->settings.name) < 0;
                     });
    store->namesStale = false;
    return kDbOk;
}

void LyrMarkNamesStale(MapDatabase& db)
{
    if (LayerStore* store = LyrStore(db))
        store->namesStale = true;
}

LayerId LyrFindInNameIndex(MapDatabase& db, std::string_view name)
{
    LayerStore* store = StoreWithFreshNames(db);
    if (!store)
        return LayerId{kDbNotFound};
    const auto it = std::lower_bound(
        store->nameIndex.begin(), store->nameIndex.end(), name,
        [](const LayerRecord* r, std::string_view n) { return CompareNoCase(r->settings.name, n) < 0; });
    // The search stops at the first name not below the one sought: looking for "Lines" between
    // "Areas" and "Points" lands on "Points". Hence the test for equality.
    if (it == store->nameIndex.end() || !EqualNoCase((*it)->settings.name, name))
        return LayerId{kDbNotFound};
    return (*it)->settings.ownId;
}

LayerId LyrFindByFullName(MapDatabase& db, std::string_view name)
{
    const LayerId id = LyrFindInNameIndex(db, name);
    return id.value >= 0 ? id : kNoLayer;
}

// A full name can come back as kDbNotFound from LyrLookup, while the other paths give kNoLayer, so
// callers should test for a negative id. Short names are compared slot by slot, hidden records
// included, and the first match wins.
LayerId LyrFindByName(MapDatabase& db, std::string_view text, int kind)
{
    if (kind == kNameFull)
        return LyrLookup(db, nullptr, text, kNoLayer);
    if (kind != kNameShort)
        return kNoLayer;
    LayerStore* store = LyrStore(db);
    for (int i = 0; store && i <= kLastLayerId; ++i)
        if (const LayerRecord* r = store->layers[i].get(); r && EqualNoCase(r->settings.shortName, text))
            return LayerId{static_cast<std::int16_t>(i)};
    return kNoLayer;
}

// The arguments choose the search. Text without a separator is compared with the name parts of the
// layers in a walk; text with one is looked up whole in the index. A file alone is matched by its
// slot, and a file with text is joined into a full name first. The two index searches work only
// from the start, with after at -1.
LayerId LyrLookup(MapDatabase& db, const FileSlot* file, std::optional<std::string_view> text, LayerId after)
{
    const std::string separator = Separator();
    const bool hasSeparator = text && !separator.empty() && text->find(separator) != std::string_view::npos;
    if (!file && text && !hasSeparator) {
        for (LayerId id = LyrNextByMask(db, LayerMask::kAll, after); id.value >= 0;
             id = LyrNextByMask(db, LayerMask::kAll, id)) {
            const LayerRecord* r = LyrPeek(db, id);
            if (EqualNoCase(NamePart(r->settings.name), *text))
                return id;
            // The walk skips hidden records, so the linked partner is tested through the layer
            // that leads to it, and the partner's own id is returned.
            if (const LayerRecord* l = r->linked != id ? LyrPeek(db, r->linked) : nullptr;
                l && EqualNoCase(NamePart(l->settings.name), *text))
                return r->linked;
        }
        return kNoLayer;
    }
    if (!file && text && after.value == -1)
        return LyrFindInNameIndex(db, *text);
    if (file && !text) {
        for (LayerId id = LyrNextByMask(db, LayerMask::kAll, after); id.value >= 0;
             id = LyrNextByMask(db, LayerMask::kAll, id)) {
            const LayerRecord* r = LyrPeek(db, id);
            if (r->file == file)
                return id;
            if (const LayerRecord* l = r->linked != id ? LyrPeek(db, r->linked) : nullptr;
                l && l->file == file)
                return r->linked;
        }
        return kNoLayer;
    }
    if (file && text && after.value == -1) {
        // NamePart drops a short name already in the text, so the file's own takes its place. The
        // limit includes one extra character because LyrNameBuild counts a terminator.
        const auto name = LyrNameBuild(SlotShortName(*file), NamePart(*text), kLayerNameMax + 1);
        return name ? LyrFindInNameIndex(db, *name) : kNoLayer;
    }
    return kNoLayer;
}

LayerId LyrFindNamed(MapDatabase& db, std::string_view text)
{
    // Empty text has to leave here, since removing a prefix from an empty view is undefined.
    if (text.empty())
        return kNoLayer;
    const std::string separator = Separator();
    if (separator.empty() || text.find(separator) == std::string_view::npos)
        text.remove_prefix(1); // the marker character of older settings
    // This word, in any case, stands for the first layer that passes the kDpointsOnly mask, not
    // for a layer of that name.
    if (EqualNoCase(text, "Datapoint"))
        return LyrNextByMask(db, LayerMask::kDpointsOnly, kNoLayer);
    const LayerId id = LyrFindByName(db, text, kNameFull);
    return id.value == kDbNotFound ? kNoLayer : id;
}

// The size includes room for a terminator: a size of 32 admits 31 characters. Zero is tested first
// because size - 1 would wrap to a huge limit. A name that is too long is reported, not cut.
std::optional<std::string> LyrNameBuild(std::string_view shortName, std::string_view text, std::size_t size)
{
    std::string name;
    name.reserve(shortName.size() + text.size() + 1);
    name.append(shortName).append(Separator()).append(text);
    if (size == 0 || name.size() > size - 1) {
        ErrSet(kErrNameTooLong, name, ErrArgKind::Text);
        return std::nullopt;
    }
    return name;
}

// The text is copied while the lock is held, so the caller keeps a string of its own and needs no
// lock.
std::optional<std::string> LyrNameCopy(MapDatabase& db, LayerId id)
{
    LayerLock layer(db, id, Access::Read);
    if (!layer)
        return std::nullopt;
    return layer->settings.name;
}

std::optional<std::string> LyrDescriptionCopy(MapDatabase& db, LayerId id)
{
    LayerLock layer(db, id, Access::Read);
    if (!layer)
        return std::nullopt;
    return layer->settings.description;
}

std::optional<std::string> LyrTypedNameCopy(MapDatabase& db, LayerId id)
{
    LayerLock layer(db, id, Access::Read);
    if (!layer)
        return std::nullopt;
    // The type goes in front as one character: type value 2 and the name "Roads" give "2Roads".
    return std::string(1, static_cast<char>('0' + static_cast<int>(layer->settings.type))) +
           layer->settings.name;
}
