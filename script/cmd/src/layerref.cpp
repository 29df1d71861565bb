// Layer references and the conversions between script layer lists, handle arrays and dialog
// lists of layers.
#include "cmd/layerref.h"

#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "qel/error.h"

#include <array>

namespace {

// Set when a script's array holds more handles than a layer list can; the other code carries the
// first handle that could not be used.
inline constexpr ErrorCode kErrTooManyLayers{49553};
inline constexpr ErrorCode kErrLayerUnfit{49676};

/// The walk masks of the four special references by top byte; 0 for the others.
std::uint16_t SpecialMask(LayerRef reference)
{
    // A special reference has nothing below its top byte: 0x41000000 is one, 0x41000001 is not and
    // is treated as a numbered list.
    if ((reference.value & 0x00FFFFFF) != 0)
        return 0;
    switch (reference.List()) {
    case 0x41:
    case 0x42:
    case 0x45:
        return LayerMask::kAll;
    case 0x43:
        return 543;
    default:
        return 0;
    }
}

/// The type checks by layer type (Region, Line, Point, Dpoint, Notype).
constexpr std::array<std::uint32_t, 5> kTypeChecks{LayerRefCheck::kRegion, LayerRefCheck::kLine,
                                                   LayerRefCheck::kPoint, LayerRefCheck::kDpoint,
                                                   LayerRefCheck::kNotype};

bool TypePasses(MapDatabase& db, LayerId layer, std::uint32_t checks)
{
    // Checks that name no type accept every layer. Otherwise the layer type indexes kTypeChecks,
    // so the table's order must follow the type numbers, and a type outside it fails.
    if ((checks & LayerRefCheck::kTypes) == 0)
        return true;
    const int type = LyrGetType(db, layer);
    return type >= 0 && type < static_cast<int>(kTypeChecks.size()) &&
           (checks & kTypeChecks[static_cast<std::size_t>(type)]) != 0;
}

} // namespace

// Returns 0 with the list copied to out, or -1 with out untouched. The item number is ignored
// here; ScmdLayerRefResolve narrows the list to one item afterwards.
int ScmdListLoad(LayerRef reference, ScriptLayerList& out)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return -1;
    if (const std::uint16_t mask = SpecialMask(reference); mask != 0) {
        out = ScriptLayerList{};
        // Each step resumes from the layer just found. When Append refuses a layer the walk stops,
        // and the call still returns 0 with what was gathered.
        for (LayerId id = LyrNextByMask(*s->db, mask, LayerId{}); id.Valid();
             id = LyrNextByMask(*s->db, mask, id))
            if (!out.Append(id))
                break;
        return 0;
    }
    if (reference.Middle() != 0)
        return -1;
    const int list = reference.List();
    if (list == 0) {
        out = s->list0;
        return 0;
    }
    if (list > kScriptListCount)
        return -1;
    out = s->lists[static_cast<std::size_t>(list - 1)];
    return 0;
}

// List 0 can be loaded but not stored here, because numbers start at 1 and number n lives in
// lists[n - 1]. An empty list is accepted.
int ScmdListStore(const ScriptLayerList& list, LayerRef reference)
{
    ScriptSession* s = ScmdSession();
    const int number = reference.List();
    if (s == nullptr || number < 1 || number > kScriptListCount || list.count < 0 ||
        list.count > kScriptListMax)
        return -1;
    s->lists[static_cast<std::size_t>(number - 1)] = list;
    return 0;
}

// Loads the list, narrows it to one item, checks the layers and then the count. As out is written
// last, it keeps its old content on failure; a null out makes the call a plain test.
int ScmdLayerRefResolve(LayerRef reference, std::uint32_t checks, ScriptLayerList* out)
{
    ScriptLayerList loaded;
    if (ScmdListLoad(reference, loaded) != 0)
        return -1;
    const int item = SpecialMask(reference) != 0 ? 0 : reference.Item();
    if (item > loaded.count)
        return -1;
    // Item 0 means the whole list. Item 3 of a five-layer list leaves just the third layer, and
    // item 6 has already failed above.
    if (item != 0) {
        const LayerId one = loaded.Item(item);
        loaded = ScriptLayerList{};
        loaded.Append(one);
    }
    ScriptLayerList result;
    // With kAsIs neither validity nor type is checked, even if type bits are set too.
    if ((checks & LayerRefCheck::kAsIs) != 0) {
        result = loaded;
    } else {
        // The session cannot be null here, since ScmdListLoad fails without one.
        MapDatabase& db = *ScmdSession()->db;
        for (int k = 1; k <= loaded.count; ++k) {
            const LayerId layer = loaded.Item(k);
            // One unfit layer fails the whole reference instead of being dropped from the result.
            if (LyrIsValid(db, layer) == 0 || !TypePasses(db, layer, checks))
                return -1;
            result.Append(layer);
        }
    }
    if ((checks & LayerRefCheck::kExactlyOne) != 0 && result.count != 1)
        return -1;
    if (out != nullptr)
        *out = result;
    return 0;
}

int ScmdLayerMatches(LayerId layer, std::uint16_t mask)
{
    const ScriptSession* s = ScmdSession();
    if (s == nullptr || !layer.Valid() || LyrIsValid(*s->db, layer) == 0)
        return 0;
    if ((mask & LayerMask::kAll) == 0)
        return 1;
    // A group the mask does not name passes: widen the mask by that whole group, then the layer
    // matches when its property bits all lie within the widened mask.
    constexpr std::array<std::uint16_t, 4> kGroups{0x1F, 0x600, 0x60, 0x180};
    // Mask 0x01 names only the 0x1F group, so the other three are added and it becomes 0x7E1;
    // within 0x1F just bit 0x01 is still allowed.
    std::uint16_t widened = mask;
    for (const std::uint16_t group : kGroups)
        if ((mask & group) == 0)
            widened |= group;
    // The walk starts just before the layer, so a match comes back first. For layer 7 it starts
    // after 6, and any answer but 7 means no match.
    const LayerId before{static_cast<std::int16_t>(layer.value - 1)};
    return LyrNextByMask(*s->db, widened, before, kWalkHidden) == layer ? 1 : 0;
}

// The caller owns the returned list and must free it. An empty array yields no list and sets no
// error here, so the query calls' LayerList supplies one.
DlgListHandle ScmdLayerListFromArray(std::span<const std::int32_t> handles, std::uint16_t mask)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr || handles.empty())
        return {};
    if (handles.size() > static_cast<std::size_t>(kScriptListMax)) {
        ErrSet(kErrTooManyLayers);
        return {};
    }
    MapDatabase& db = *s->db;
    // Handles that do not fit 16 bits become -1 before the cast; otherwise 65537 would wrap to
    // layer 1.
    auto layerOf = [](std::int32_t handle) {
        return LayerId{static_cast<std::int16_t>(handle >= 0 && handle <= 0x7FFF ? handle : -1)};
    };
    auto fail = [](DlgListHandle list, std::int32_t handle) {
        if (list)
            DlgListFree(list);
        ErrSet(kErrLayerUnfit, handle, ErrArgKind::Short);
        return DlgListHandle{};
    };
    // The list is created from a layer, so the first handle is checked ahead of the loop, which
    // then fills rows from 1.
    const LayerId first = layerOf(handles[0]);
    if (ScmdLayerMatches(first, mask) == 0)
        return fail({}, handles[0]);
    const DlgListHandle list = LyrListCreate(db, first, 0);
    if (!list || !DlgListSetRowCount(list, static_cast<int>(handles.size())))
        return fail(list, handles[0]);
    for (std::size_t n = 1; n < handles.size(); ++n) {
        const LayerId layer = layerOf(handles[n]);
        if (ScmdLayerMatches(layer, mask) == 0 || LyrListPutRow(db, list, layer, static_cast<int>(n)) < 0)
            return fail(list, handles[n]);
    }
    return list;
}

// Takes over the list and frees it on every path, so the caller must not use it again. Returns the
// number of layers stored, or -1.
int ScmdListLayers(DlgListHandle list, std::span<std::int32_t> out, int mode, int flag)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr) {
        DlgListFree(list);
        return -1;
    }
    MapDatabase& db = *s->db;
    const int flags = mode == 2 && flag == 0 ? kListSelectedOnly : 0;
    std::size_t stored = 0;
    int result = 0;
    for (int row = LyrListNextItem(db, list, -1, flags); row >= 0;
         row = LyrListNextItem(db, list, row, flags)) {
        // Tested before storing, so an exact fit succeeds: three rows in three places return 3,
        // while a fourth row returns -1 with three already written.
        if (stored >= out.size()) {
            result = -1;
            break;
        }
        out[stored++] = LyrListItemLayer(db, list, row).value;
    }
    DlgListFree(list);
    return result < 0 ? -1 : static_cast<int>(stored);
}

// Returns the session's own list, which the next call refills. It must not go to ScmdListLayers,
// which would free it.
DlgListHandle ScmdFillLayerList(const ScriptLayerList& list)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr || !s->sessionList)
        return {};
    if (!DlgListSetRowCount(s->sessionList, list.count))
        return {};
    // Items count from 1 and rows from 0. A failure midway leaves the earlier rows already
    // overwritten.
    for (int k = 1; k <= list.count; ++k)
        if (LyrListPutRow(*s->db, s->sessionList, list.Item(k), k - 1) < 0)
            return {};
    return s->sessionList;
}

// Adds up the counts layer by layer, so a layer listed twice counts twice.
std::int32_t ScmdCountFlagged(const ScriptLayerList& list, std::uint16_t mask)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return 0;
    std::int32_t total = 0;
    for (int k = 1; k <= list.count; ++k)
        total += FlgCountLayer(*s->db, list.Item(k), mask, mask);
    return total;
}
