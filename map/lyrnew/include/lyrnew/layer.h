// Layers: the records that show the open files of the map database, and the counted locks through
// which every other part reads and writes them.
//
// A geographic file is shown as one layer per sub-layer of its directory, a table or point table
// as one layer. Layer numbers run from 0 to 251; new layers take 0 to 250 only, so at most 251
// exist at once; 252 to 255 hold one template per layer type, whose settings every new layer of
// that type copies. Invariants: a record in the table carries kLayerMagic; a record is reached
// only while a lock holds it (LayerLock); a write lock marks the layer and its file dirty; a
// layer held by a lock other than the deleter's own is never deleted.
#pragma once

#include "bfnew/gfformat.h"
#include "db/notify.h"
#include "lyrnew/handle.h"
#include "sys/graphicattr.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct MapDatabase;
struct FileSlot;
struct LayerStore;

/// Layer numbers.
inline constexpr int kLayerSlots = 256;             // ids 0 to 255
inline constexpr std::int16_t kLastLayerId = 251;   // the highest id a layer can have
inline constexpr std::int16_t kNewLayerLimit = 251; // new layers take ids below this
inline constexpr LayerId kTemplateRegion{252};
inline constexpr LayerId kTemplateLine{253};
inline constexpr LayerId kTemplatePoint{254};
inline constexpr LayerId kTemplateNotype{255};
inline constexpr LayerId kNoLayer{-1};

constexpr bool LyrIsTemplateId(LayerId id)
{
    return id.value >= kTemplateRegion.value && id.value <= kTemplateNotype.value;
}

/// The template layer that holds the defaults of a layer type.
constexpr LayerId LyrTypeTemplate(LayerType type)
{
    switch (type) {
    case LayerType::Region:
        return kTemplateRegion;
    case LayerType::Line:
        return kTemplateLine;
    case LayerType::Point:
    case LayerType::Dpoint:
        return kTemplatePoint;
    default:
        return kTemplateNotype;
    }
}

/// The magic number of a record in use.
inline constexpr std::uint32_t kLayerMagic = 0x09709999;

/// Lengths of the texts of a layer (characters, without the terminating NUL of the stored form).
inline constexpr std::size_t kLayerNameMax = 31; // full name
inline constexpr std::size_t kLayerTextMax = 15; // the layer's own text behind the separator
inline constexpr std::size_t kLayerDescriptionMax = 64;
inline constexpr std::size_t kLayerShortNameMax = 31;
inline constexpr std::size_t kLabelExprMax = 255;
inline constexpr std::size_t kLabelPictureMax = 31;

/// The visible byte: 0 hidden; LyrSetState stores kVisibleShown; any other value reads as visible.
inline constexpr std::uint8_t kVisibleShown = 2;

/// Bits of the state word of LayerSettings.
inline constexpr std::uint16_t kStateSelectedOnly = 0x0001;

/// Bits of the flags byte of a LayerRecord.
inline constexpr std::uint8_t kLayerReadOnly = 0x01;
inline constexpr std::uint8_t kLayerRebound = 0x08;   // rebound to a reopened file
inline constexpr std::uint8_t kLayerOrderMark = 0x10; // stored draw position not trusted

/// Draw positions with a meaning of their own.
inline constexpr std::uint16_t kOrderOnTop = 0xFFFD; // on top, not yet numbered
inline constexpr std::uint16_t kOrderNone = 0xFFFE;  // a Notype layer: no place in the order

/// The label settings of a layer, member by member as LyrGetLabelAttr selects them.
struct LabelSettings
{
    std::string expression1; // up to kLabelExprMax characters
    std::string picture1;    // up to kLabelPictureMax
    std::string expression2;
    std::string picture2;
    double height = 0;           // map units
    std::uint16_t placement = 0; // 1 to 4, read by label drawing
    std::int32_t kept = 0;       // stored and returned, not interpreted
    GraphicAttr attr;
    bool operator==(const LabelSettings&) const = default;
};

/// Everything of a layer that is copied as one block: what templates give new layers and what
/// layer-settings files keep.
struct LayerSettings
{
    std::string name; // full name: file short name, separator, layer text
    LayerType type = LayerType::Region;
    std::uint8_t visible = 0;
    std::uint8_t labelsOn = 0;
    std::uint16_t stateWord = 0;
    std::uint16_t drawPos = 0; // read as unsigned; kOrderOnTop, kOrderNone
    std::uint16_t legendFlag = 0;
    LayerId ownId;
    double drawZoom[2] = {0, 0}; // lower and upper map scale; 0 = no limit
    double labelZoom[2] = {0, 0};
    std::string description; // up to kLayerDescriptionMax
    std::string shortName;   // up to kLayerShortNameMax
    LineAttr line;
    FillAttr fill;
    SymbolAttr symbol;
    LabelSettings labels;
    bool operator==(const LayerSettings&) const = default;
};

/// One layer.
struct LayerRecord
{
    std::uint32_t magic = 0;
    std::int16_t engineLayer = 0; // sub-layer number in the geographic engine, else the own id
    std::uint16_t lockCount = 0;
    std::uint16_t partnerDepth = 0;
    FileSlot* file = nullptr; // null for the templates
    std::uint8_t recordLoaded = 0;
    RecordNumber currentRecord;
    std::uint16_t defaultField = 0;
    std::uint16_t currentIndex = 0; // FileHandle << 8 plus index slot
    LayerId linked;
    LayerSettings settings;
    /// The display settings of the built-in columns of the layer's geographic file; none until
    /// the layer was current once.
    std::optional<std::vector<std::uint8_t>> columnSettings;
    std::uint8_t hidden = 0;
    std::uint8_t dirty = 0;
    std::uint8_t flags = 0;
};

enum class Access : std::uint8_t
{
    Read = 0,
    Write = 1,
};

/// Results of the map database's operations.
inline constexpr int kDbOk = 0;
inline constexpr int kDbFailed = -1;
inline constexpr int kDbNotFound = -2;

// The store.

/// Makes the layer store of the database with its four template layers. 0, or -1 (error 41364)
/// with the database left without a store.
int LyrStoreCreate(MapDatabase& db);

/// Deletes every layer, templates included, and frees the store.
void LyrStoreDestroy(MapDatabase& db);

// Layers.

/// Makes the layer of a file's sub-layer (or of a table): full name from the slot's short name and
/// at most 15 characters of the text, settings from the template of the type, on top of the draw
/// order. For a slot kept for a reopen the existing layer is rebound (LyrReattach). The new id, or
/// -1: error 8716 with the name when the full name is taken, 37275 when no id is free, 41479 when
/// the name does not fit.
LayerId LyrCreate(MapDatabase& db, std::string_view text, int engineLayer, LayerType type, FileSlot& slot);

/// Rebinds the layer named by the text that shows this slot to the reopened file; -1 when none.
LayerId LyrReattach(MapDatabase& db, std::string_view text, int engineLayer, LayerType type, FileSlot& slot);

/// A new layer of the slot with the type and settings of `source`; -1 (error 8716 when the source
/// cannot be read).
LayerId LyrCreateCopy(MapDatabase& db, LayerId source, std::string_view text, int engineLayer,
                      FileSlot& slot);

/// Deletes a layer. 0; also 0 without deleting when its slot is kept for a reopen; -1 for a missing
/// layer and while another lock holds it (then nothing of the layer changes).
int LyrDelete(MapDatabase& db, LayerId id);

/// Deletes every layer 0 to 251 of the slot, unless the slot has no layer.
void LyrDeleteOfFile(MapDatabase& db, FileSlot& slot);

/// When the slot's recorded layer is `id`, records another layer of the same slot (highest id
/// first). 0 when the slot keeps a layer, -1 when none is left.
int LyrReassignFileLayer(MapDatabase& db, LayerId id);

/// Locks a layer: its record, or null (an id outside 0 to 255 quietly; an empty id with error
/// 12702). Prefer LayerLock.
LayerRecord* LyrLock(MapDatabase& db, LayerId id, Access access);

/// Undoes one LyrLock of the id; a missing record is ignored. 0.
int LyrUnlock(MapDatabase& db, LayerId id);

/// Holds one lock of a layer for its scope.
class LayerLock
{
public:
    LayerLock(MapDatabase& db, LayerId id, Access access = Access::Read);
    ~LayerLock();
    LayerLock(const LayerLock&) = delete;
    LayerLock& operator=(const LayerLock&) = delete;

    explicit operator bool() const { return record_ != nullptr; }
    LayerRecord* operator->() const { return record_; }
    LayerRecord& operator*() const { return *record_; }
    LayerRecord* get() const { return record_; }
    LayerId id() const { return id_; }

private:
    MapDatabase& db_;
    LayerId id_;
    LayerRecord* record_;
};

/// 1 when the id holds a record with the magic that is a template or shows an open or kept file.
int LyrIsValid(MapDatabase& db, LayerId id);

/// The lowest free id (below 251, no record, no overflow high bits); -1 with error 37275 when none.
LayerId LyrFreeId(MapDatabase& db);
/// The next free id after `after` (from 0 after -1); -1 at the end, without a message.
LayerId LyrNextFreeId(MapDatabase& db, LayerId after);
int LyrCountFreeIds(MapDatabase& db);

/// The layer recorded in the slot of the file; -1 when none or no such slot.
LayerId LyrFileLayer(MapDatabase& db, int fileHandle);

/// Copies the layer's settings out; 1, or 0 for a missing layer.
int LyrCopySettingsOut(MapDatabase& db, LayerId id, LayerSettings& out);
/// Copies a settings block in, keeping the layer's own id, name and type; 1, or 0.
int LyrCopySettingsFrom(MapDatabase& db, LayerId id, const LayerSettings& in);

/// Forgets the current record of the layer and of its linked layer; 0, or -1 when either is missing.
int LyrResetCurrentRecord(MapDatabase& db, LayerId id);

/// Sends a notification about one layer through the database's hook, with a one-layer list; the
/// hook's result, or -1 when the list cannot be made.
int LyrNotifyOne(MapDatabase& db, LayerId id, NotifyKind kind);

/// The busy count: not zero while a long operation lets pending events run. Enter and leave return
/// the count before the call.
int DbBusyEnter(MapDatabase& db);
int DbBusyLeave(MapDatabase& db);
int DbIsBusy(MapDatabase& db);

/// Holds the busy count up for its scope.
class DbBusyScope
{
public:
    explicit DbBusyScope(MapDatabase& db) : db_(db) { DbBusyEnter(db_); }
    ~DbBusyScope() { DbBusyLeave(db_); }
    DbBusyScope(const DbBusyScope&) = delete;
    DbBusyScope& operator=(const DbBusyScope&) = delete;

private:
    MapDatabase& db_;
};

/// The record of an id without locking, for the layer manager's own scans; null when none.
LayerRecord* LyrPeek(MapDatabase& db, LayerId id);
