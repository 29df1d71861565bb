// The engine's records: the feature record with its fixed layout, the cursor and the open set.
#pragma once

#include "bfnew/gfengine.h"
#include "gffile.h"
#include "qel/error.h"

#include <optional>

/// The file is damaged or of the wrong kind.
inline constexpr ErrorCode kErrDamaged{0x4000 | 602};
/// A slot or a current record is out of range (a program error).
inline constexpr ErrorCode kErrValueOutOfRange{32872};

namespace gfr {

// Offsets in the FeatureRecord.
inline constexpr std::size_t kName = 0, kPart1 = 65, kPart2 = 68, kPart3 = 71;
inline constexpr std::size_t kName2Block = 76, kNameBlockSize = 76;
inline constexpr std::size_t kNumbers = 152, kNumbersSize = 16;
inline constexpr std::size_t kCode1 = 168, kCode2 = 181;
inline constexpr std::size_t kNumberA = 194;
inline constexpr std::size_t kTexts = 230, kTextSize = 64;
inline constexpr std::size_t kFixed = 486;
inline constexpr std::size_t kInfoRef = 486, kCoordRef = 492, kId = 498, kCentroid = 515, kArea = 523;
inline constexpr std::size_t kPerim = 527, kExtent = 531, kFlags = 547, kSubLayer = 548, kLabel = 549;
inline constexpr std::size_t kAngle = 557;

// Flag byte bits.
inline constexpr std::uint8_t kLabelOff = 0x01, kDeleted = 0x02, kTwoPoint = 0x04, kSinglePoint = 0x08,
                              kYDescending = 0x10, kKindBits = 0x1C;

inline constexpr float kMissing = 1.0e36f;

/// Kept-values bits: derived values that writing the shape leaves alone.
inline constexpr std::uint16_t kKeepCentroid = 0x01, kKeepExtent = 0x02, kKeepArea = 0x04, kKeepPerim = 0x08,
                               kKeepLabel = 0x10, kKeepAngle = 0x20, kKeepAll = 0x3D, kHoldsFeature = 0x40;

struct FeatureRecord
{
    std::array<std::uint8_t, kFeatureRecordSize> b{};

    HeapRef Ref(std::size_t at) const { return {LeU32(b, at), LeU16(b, at + 4)}; }
    void SetRef(std::size_t at, HeapRef r)
    {
        LePutU32(b, at, r.offset);
        LePutU16(b, at + 4, r.length);
    }
    MapRect Extent() const { return LeRect(b, kExtent); }
    void SetExtent(const MapRect& r) { LePutRect(b, kExtent, r); }
    std::uint8_t Flags() const { return b[kFlags]; }
    std::uint8_t SubLayer() const { return b[kSubLayer]; }
    int Kind() const { return (b[kFlags] >> 2) & 7; }
    bool Deleted() const { return (b[kFlags] & kDeleted) != 0; }
    std::span<std::uint8_t, kGeoRecordSize> Fixed()
    {
        return std::span<std::uint8_t, kGeoRecordSize>(b.data() + kFixed, kGeoRecordSize);
    }
    std::span<const std::uint8_t, kGeoRecordSize> Fixed() const
    {
        return std::span<const std::uint8_t, kGeoRecordSize>(b.data() + kFixed, kGeoRecordSize);
    }
};

/// The info block of a feature from record bytes 0-485 and the carried tail.
std::vector<std::uint8_t> EncodeInfo(const FeatureRecord& rec, std::span<const std::uint8_t> tail);
/// Decodes an info block into bytes 0-485 (zeroed first); every field keeps its NUL. The tail goes
/// to `tail`; false (the block is damaged) when it is longer than tailMax bytes.
bool DecodeInfo(std::span<const std::uint8_t> block, FeatureRecord& rec, std::vector<std::uint8_t>& tail,
                std::size_t tailMax);
/// Replaces the bytes 1-31 of a text, which the info block would read as tags, by blanks.
void CleanText(std::span<std::uint8_t> text);

enum class PartState : std::uint8_t
{
    NotRead = 0,
    Read = 1,
    Changed = 2,
};

} // namespace gfr

struct FeatureCursor
{
    GeoFileSet* set = nullptr;
    std::uint64_t lastUse = 0;
    bool writable = false;
    gfr::PartState fixed = gfr::PartState::NotRead;
    gfr::PartState info = gfr::PartState::NotRead;
    bool appended = false;
    std::int32_t current = -1;
    std::uint16_t kept = 0;
    std::size_t tailMax = kGeoDefaultCoordBuffer;
    gfr::FeatureRecord working;
    gfr::FeatureRecord stored;
    std::vector<std::uint8_t> tail;
};

struct GeoFileSet
{
    std::string base; // the path without extension
    std::string mainPath, recordPath, spatialPath, namePath;
    int fileId = 0;
    GeoOpenMode mode = GeoOpenMode::ReadOnly;
    FeatureCursor* cursor = nullptr;
    SubLayerDirectory dir;
    std::array<LayerId, kGeoMaxSubLayers> layers;
    gf::File main, record;
    int spatial = -1;
    NdbFile* names = nullptr;     // the open name index, null none
    std::uint64_t namesStamp = 0; // the engine's stamp of that opening
    std::int16_t subLayerCount = 0;
    MapRect extent = kEmptyRect;
    bool dirChanged = false;
    bool keepIndexes = true;
    bool written = false;
    bool indexStale = false; // the indexes are not current: kept in the kind word until a rebuild
    GeoHeaderRecord header;  // the live header record
    bool headerChanged = false;
    std::vector<std::uint8_t> shapeBytes; // a coordinate block that the file's cache cannot lend

    GeoFileHandle Handle() const { return {fileId << 8}; }
};

namespace gfe {

/// The set of an open geographic file, asking for the mode; null with error 32882 / 12505.
GeoFileSet* FindSet(GeoFileEngine& engine, int fileId, GeoOpenMode mode);
/// The set and its cursor (lent to it when it holds none); null on failure.
FeatureCursor* SetCursor(GeoFileEngine& engine, GeoFileHandle file, GeoOpenMode mode);
/// Stores a block under a reference by the heap rules; false with the error set (the reference and
/// every other block unchanged).
bool HeapStore(GeoFileSet& set, HeapRef& ref, std::span<const std::uint8_t> data);
/// Reads a block; false with the error set when its reference is not sound.
bool HeapRead(const GeoFileSet& set, HeapRef ref, std::vector<std::uint8_t>& out);
/// A block's bytes without a copy where the file's cache holds them whole, else read into
/// `scratch`; valid until the next read of the file. None with the error set when the reference
/// is not sound or the read fails.
std::optional<std::span<const std::uint8_t>> HeapView(const GeoFileSet& set, HeapRef ref,
                                                      std::vector<std::uint8_t>& scratch);
/// Writes the main kind word for a change: "changed", with the stale bit while indexes are stale.
bool MarkChanged(GeoFileSet& set);
/// The sub-layer of a LayerId within the set, -1 when it is not one of the set's.
int SubLayerOf(const GeoFileSet& set, LayerId layer);
/// Writes the directory block (at full size); false with the error set.
bool WriteDirectory(GeoFileSet& set);
/// Writes the header record at its offset.
bool WriteHeader(GeoFileSet& set);
bool WriteKind(gf::File& file, std::uint16_t kind);
/// Records error 602 (damaged) with the path; returns -2.
int Damaged(const std::string& path);

/// The key bits of a sub-layer's name-index tags by its type.
std::uint16_t NameKeyBits(LayerType type);
/// Makes the name key of a kind (1 ID, 2 name, 3 second name, 4, 6, 7, 8 phonetic) from a
/// feature record; false when the feature has no key of that kind.
bool MakeNameKey(const gfr::FeatureRecord& rec, int kind, std::string& key);
/// The key bit of a key kind.
std::uint16_t NameKeyBit(int kind);

// Record access (gfrecord.cpp).
bool ReadFixed(GeoFileSet& set, FeatureCursor& cursor);
bool ReadInfo(GeoFileSet& set, FeatureCursor& cursor);
/// Writes the current feature back when it changed; 0, or negative.
int WriteBack(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& cursor);
/// Makes a record current (writing the current one back first); its number, or negative.
std::int32_t MakeCurrent(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& cursor, std::int32_t record);
int ReadShape(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& cursor, ShapeList& shape);
/// Asks the processor to bring a record's fixed part near, where the file's cache holds it, for a
/// read soon after (a search hit on its way to be drawn). Reads no file and records no error. Its
/// coordinates are not asked for here: finding them would wait for the record.
void PrefetchFixed(const GeoFileSet& set, std::int32_t record);
/// Asks the processor to bring the coordinates of a cursor's current feature near, where the
/// caches hold them and its fixed record, once that record has come; reads no file and records no
/// error.
void PrefetchCoordinates(const GeoFileSet& set, const FeatureCursor& cursor);
int WriteShape(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& cursor, const ShapeList* shape);
/// Makes the working record a copy of the stored one before the first put.
bool PrepareWorking(GeoFileSet& set, FeatureCursor& cursor);
void BuildColumns(GeoFileEngine& engine);

} // namespace gfe
