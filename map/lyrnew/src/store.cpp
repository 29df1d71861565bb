// The layer store's life: made with its four templates at start-up, emptied and freed at shutdown.
#include "lyrint.h"
#include "lyrnew/current.h"
#include "lyrnew/order.h"
#include "qel/message.h"

#include <messages/lyrnew.h>

namespace lyr {

// Only A to Z are folded, whatever the locale. When one text begins the other, the shorter sorts
// first: "City" against "CITY2" gives -1.
int CompareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Taking bytes as unsigned keeps those above 127 positive, so they sort after the ASCII
        // letters.
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
        const int d = lower(static_cast<unsigned char>(a[i])) - lower(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string Separator()
{
    return MsgText(kMsgLayerNameSeparator);
}

// The result is a view into the caller's text, which must outlive it. The text is split at the
// first separator: with ":" as separator, "COUNTY:Roads" gives "Roads".
std::string_view NamePart(std::string_view name)
{
    const std::string separator = Separator();
    if (separator.empty())
        return name;
    const std::size_t at = name.find(separator);
    return at == std::string_view::npos ? name : name.substr(at + separator.size());
}

void LockWarning(const char* module, int line)
{
    ErrInternal(kErrWarning, "", module, line);
}

namespace {

struct TemplateDef
{
    LayerId id;
    MessageNumber name;
    LayerType type;
};

constexpr TemplateDef kTemplates[] = {
    {kTemplateRegion, kMsgTemplateRegion, LayerType::Region},
    {kTemplateLine, kMsgTemplateLine, LayerType::Line},
    {kTemplatePoint, kMsgTemplatePoint, LayerType::Point},
    {kTemplateNotype, kMsgTemplateNotype, LayerType::Notype},
};

/// Database option 1 is on when the store is made.
constexpr std::uint8_t kModeOption1 = 0x02;

} // namespace

} // namespace lyr

using namespace lyr;

LayerStore* LyrStore(MapDatabase& db)
{
    return db.layers;
}

LayerRecord* LyrPeek(MapDatabase& db, LayerId id)
{
    LayerStore* store = LyrStore(db);
    return store ? Record(*store, id) : nullptr;
}

// The templates are put straight into their fixed slots. The store is hung on the database before
// LyrOrderCreate runs, since that call gets only the database, and LyrStoreDestroy takes
// everything down again if it fails.
int LyrStoreCreate(MapDatabase& db)
{
    auto store = std::make_unique<LayerStore>();
    store->mode = kModeOption1;
    // Prefix i starts out standing for layer i itself, with nothing chained to it.
    for (int i = 0; i < kLayerSlots; ++i)
        store->prefixes[i] = HandlePrefix{static_cast<std::uint8_t>(i), kPrefixChainEnd, 0};
    for (const TemplateDef& t : kTemplates) {
        auto record = std::make_unique<LayerRecord>();
        record->magic = kLayerMagic;
        record->settings.name = Cut(MsgText(t.name), kLayerNameMax);
        record->settings.ownId = t.id;
        record->settings.type = t.type;
        record->engineLayer = t.id.value;
        record->linked = t.id;
        store->layers[t.id.value] = std::move(record);
    }
    store->namesStale = true;
    db.layers = store.release();
    if (LyrOrderCreate(db) != kDbOk) {
        LyrStoreDestroy(db);
        return kDbFailed;
    }
    LyrInstallGeoHost(db);
    return kDbOk;
}

// Does nothing without a store, so a second call is harmless.
void LyrStoreDestroy(MapDatabase& db)
{
    LayerStore* store = LyrStore(db);
    if (!store)
        return;
    // Shutdown may come while a layer is current: its locks go with it.
    LyrClearCurrent(db);
    // The layers go while the store is still attached, because LyrDelete reaches it through the
    // database. The pointer is cleared last for the same reason.
    for (int i = 0; i < kLayerSlots; ++i)
        if (store->layers[i])
            LyrDelete(db, LayerId{static_cast<std::int16_t>(i)});
    LyrOrderDestroy(db);
    LyrRemoveGeoHost(db);
    delete store;
    db.layers = nullptr;
}

// Returns the depth before the call, so 0 marks the outermost entry. Each entry needs its own
// DbBusyLeave.
int DbBusyEnter(MapDatabase& db)
{
    return db.busy++;
}

// Also returns the depth before the call: 1 means the outermost scope has just ended. The count
// stops at zero.
int DbBusyLeave(MapDatabase& db)
{
    const int before = db.busy;
    if (db.busy > 0)
        --db.busy;
    return before;
}

int DbIsBusy(MapDatabase& db)
{
    return db.busy != 0 ? 1 : 0;
}
