// The geographic-file engine: the open geographic file sets of one map database, their feature
// cursors, their features and built-in columns, navigation and search, and the index rebuild.
//
// Results follow one rule: 0 or a non-negative value on success; -2 for a failure with the pending
// error set; -1 for a failed file operation or nothing found (error set unless said otherwise).
// Invariants: a set's header and sub-layer directory are live in its cursor while it holds one;
// every change writes the main kind word "changed" before it completes, so a set left open by a
// crash is refused at the next open; once an index is found not current the set stays marked
// until a rebuild succeeds; extents never shrink.
#pragma once

#include "bfnew/gfformat.h"
#include "bfnew/gixtree.h"
#include "bfnew/nameindex.h"
#include "bfnew/stores.h"
#include "dbf/field.h"
#include "geometry/types.h"
#include "platform/trap.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// An open file of the map database: file id in bits 8-14, sub-layer or column in the low byte.
struct GeoFileHandle
{
    std::int32_t value = -1;
    constexpr int FileId() const { return (value >> 8) & 0x7F; }
    constexpr bool operator==(const GeoFileHandle&) const = default;
};

/// A built-in column of an open file: file id in the high byte, column position in the low byte.
struct GeoFieldId
{
    std::uint16_t value = 0;
    static constexpr GeoFieldId Of(GeoFileHandle file, int position)
    {
        return {static_cast<std::uint16_t>((file.FileId() << 8) | (position & 0xFF))};
    }
    constexpr int FileId() const { return (value >> 8) & 0x7F; }
    constexpr int Position() const { return value & 0xFF; }
};

enum class GeoOpenMode : int
{
    ReadOnly = 0,
    ReadWrite = 1,
};

inline constexpr int kGeoMaxFileId = 128;
inline constexpr int kGeoMaxUnits = 4096;    // points plus parts of one feature
inline constexpr std::size_t kGeoIdMax = 16; // characters of a feature's ID key
inline constexpr std::size_t kGeoMaxCoordBlock = 32768;
inline constexpr int kGeoCursors = 3;
inline constexpr std::int16_t kGeoDefaultCoordBuffer = 81;
inline constexpr std::size_t kFeatureRecordSize = 559;
inline constexpr std::size_t kFeatureInfoSize = 486;

/// The layers a file set shows are made by the map database, which installs this when it starts.
/// Without one a set's sub-layer number serves as its LayerId.
class GeoLayerHost
{
public:
    virtual ~GeoLayerHost() = default;
    /// The new layer's id, or an invalid id with the pending error set (8716 when the name is
    /// taken).
    virtual LayerId CreateLayer(GeoFileHandle file, std::string_view name, int subLayer, LayerType type) = 0;
    /// A layer for a new sub-layer with the type and settings of `source`.
    virtual LayerId CreateLayerLike(LayerId source, GeoFileHandle file, std::string_view name,
                                    int subLayer) = 0;
    virtual void DeleteLayer(LayerId layer) = 0;
    virtual void DeleteLayersOfFile(GeoFileHandle file) = 0;
    /// The layer's full name.
    virtual std::string LayerName(LayerId layer) = 0;
    /// The layer of a full name; an invalid id when there is none.
    virtual LayerId FindLayer(std::string_view fullName) = 0;
};

/// The built-in columns.
enum class GeoColumn : int
{
    Id = 0,
    Layer = 1,
    Name = 2,
    Name2 = 6,
    Area = 15,
    Perimeter = 18,
    Centroid = 19,
    CentroidX = 20,
    CentroidY = 21,
    Extent = 22,
    LabelOff = 27,
    LabelPos = 28,
    LabelAngle = 29,
    Coordinates = 30,
    Type = 31,
    Units = 32,
    Vertices = 33,
    Parts = 34,
    NumberA = 35,
    Text1 = 47,
    Deleted = 51,
};
inline constexpr int kGeoColumnCount = 52;

/// The value kinds of the built-in columns.
enum class GeoValueKind : std::uint8_t
{
    None = 0,
    Text = 16,
    Layer = 251,
    Range = 252,   // 32-bit, missing when not above 0
    Coord = 253,   // 32-bit
    Measure = 254, // float
    Small = 255,   // 16-bit
};

struct GeoColumnDesc
{
    std::string name;
    std::uint16_t description = 0; // message number
    std::int16_t offset = -1;      // in the FeatureRecord; -1 computed
    std::uint8_t length = 0;
    std::uint8_t width = 0;
    GeoValueKind kind = GeoValueKind::None;
    char display = '-';
    std::uint8_t flags = 0;
    std::uint8_t displayWidth = 0;
    std::uint8_t displayByte = 0;
    std::uint8_t stableCode = 0;
    std::uint16_t displayOrder = 0;
};

/// Key types of BfFindByKey and BfFindFirst.
inline constexpr int kGeoKeyPosition = 0; // by count (BfFindByKey) or every feature of a sub-layer
inline constexpr int kGeoKeyId = 1;
inline constexpr int kGeoKeyName = 2;
inline constexpr int kGeoKeyName2 = 3;
inline constexpr int kGeoKeyPhonetic = 4;     // of the name with the first code
inline constexpr int kGeoKeyRectangle = 5;    // BfFindFirst only
inline constexpr int kGeoKeyPhonetic2 = 6;    // of the second name with the first code
inline constexpr int kGeoKeyPhoneticAlt = 7;  // of the name with the second code
inline constexpr int kGeoKeyPhonetic2Alt = 8; // of the second name with the second code
/// Bit 30 of a record number found by a key of the second name's phonetic kinds.
inline constexpr std::int32_t kGeoSecondNameBit = 0x40000000;

/// A caller-owned search over a set's features.
struct FeatureSearch
{
    int type = 0; // a key type
    GeoFileHandle file;
    int subLayer = 0;
    std::int32_t last = -1;
    GixSearch spatial;            // key type 5
    NameSearch names;             // key types 1-4 and 6-8
    std::uint64_t namesStamp = 0; // which opening of the set's name index the search walks
};

/// Facts of a set read from its main file alone.
struct GeoFileAttr
{
    std::string description;
    std::string coordSysName;
    std::uint32_t records = 0;
    std::uint32_t deleted = 0;
    std::int16_t subLayers = 0;
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::uint16_t flags = 0; // bit 0 writable, bit 2 not finished
};

struct GeoFileSet;
struct FeatureCursor;

/// The engine of one map database.
struct GeoFileEngine
{
    GixContext* gix = nullptr;
    IndexStores* stores = nullptr;    // the name index's state
    bool nameQueryStale = true;       // the name index is no longer on the last find's key
    std::uint64_t nameIndexOpens = 0; // stamps every opening of a name index
    GeoLayerHost* host = nullptr;
    std::int16_t coordBufferSize = kGeoDefaultCoordBuffer;
    std::int32_t totalRecords = 0;
    std::int32_t totalDeleted = 0;
    std::array<std::unique_ptr<GeoFileSet>, kGeoMaxFileId + 1> sets;
    std::array<std::unique_ptr<FeatureCursor>, kGeoCursors> cursors;
    std::uint64_t useClock = 0; // stamps the cursors' last use
    std::vector<GeoColumnDesc> columns;
    std::int32_t lastFind = -1;
    int lastFindType = 0;
    int lastSubLayer = 0;

    GeoFileEngine();
    ~GeoFileEngine();
};

// Life cycle of the engine and of file sets.
/// Starts the engine over a started spatial-index context and the stores in which the compound
/// index and the name index are started.
std::unique_ptr<GeoFileEngine> BfStartup(GixContext& gix, IndexStores& stores);
void BfShutdown(GeoFileEngine& engine);
void BfInstallLayerHost(GeoFileEngine& engine, GeoLayerHost* host);
int BfCreateFiles(GeoFileEngine& engine, const std::string& path);
GeoFileHandle BfCreateFileSet(GeoFileEngine& engine, int fileId, const std::string& path);
/// The set's handle, or a handle of value -2.
GeoFileHandle BfOpenFileSet(GeoFileEngine& engine, int fileId, const std::string& path, GeoOpenMode mode);
int BfCloseFileSet(GeoFileEngine& engine, GeoFileHandle file);
int BfFlushFileSet(GeoFileEngine& engine, GeoFileHandle file);
/// Flushes every open set; error 114 is trapped (SERRTRAPBFLUSH). 0, or -2 when one failed.
int BfFlushAll(GeoFileEngine& engine);
/// The engine's error traps: consume error 114 while all sets are flushed and error 209 while a
/// name index is opened, unless the raiser only asks (mode 1).
TrapAnswer SERRTRAPBFLUSH(const TrapError& error);
TrapAnswer SERRTRAPOPENBFILES(const TrapError& error);
int BfDeleteFileSet(GeoFileEngine& engine, const std::string& path);
std::int64_t BfFileSetSize(GeoFileEngine& engine, GeoFileHandle file);
int BfReadFileAttr(const std::string& path, GeoFileAttr& attr);

// The set as a whole.
/// Bits of BfIndexStatus: the index the set lacks.
inline constexpr int kGeoNoSpatialIndex = 1;
inline constexpr int kGeoNoNameIndex = 2;
/// The set's missing indexes as kGeoNo... bits; -2 for no open set.
int BfIndexStatus(GeoFileEngine& engine, GeoFileHandle file);
int BfSetIndexUpdate(GeoFileEngine& engine, GeoFileHandle file, bool on);
int BfSubLayerCount(GeoFileEngine& engine, GeoFileHandle file);
int BfRecordCounts(GeoFileEngine& engine, GeoFileHandle file, LayerId layer, std::int32_t& total,
                   std::int32_t& deleted);
std::optional<MapRect> BfFileSetExtent(GeoFileEngine& engine, GeoFileHandle file);
int BfSubLayerExtent(GeoFileEngine& engine, GeoFileHandle file, std::span<const LayerId> layers,
                     MapRect& out);
LayerId BfAddSubLayer(GeoFileEngine& engine, GeoFileHandle file, std::string_view name, LayerType type,
                      bool* nameTaken = nullptr);
int BfRemoveSubLayer(GeoFileEngine& engine, GeoFileHandle file, LayerId layer);
int BfRenameSubLayer(GeoFileEngine& engine, GeoFileHandle file, LayerId layer, std::string_view name);
LayerId BfRecordLayer(GeoFileEngine& engine, GeoFileHandle file, std::int32_t record);
/// The block's length; the block itself into `out` when given.
int BfReadUserBlock(GeoFileEngine& engine, GeoFileHandle file, int slot, std::vector<std::uint8_t>* out);
int BfWriteUserBlock(GeoFileEngine& engine, GeoFileHandle file, int slot, std::span<const std::uint8_t> data);
int BfCopyHeaderInfo(GeoFileEngine& engine, GeoFileHandle target, GeoFileHandle source);
/// Rebuilds the spatial index (what bit 0) and the name index (bit 1) of a set opened for writing;
/// an index that is not open is rebuilt whatever `what` says. 0 after a name-index rebuild, the
/// new spatial slot after a spatial one alone, or negative (-18: no name index could be made).
int BfRebuildIndexes(GeoFileEngine& engine, GeoFileHandle file, int what);

// The current feature's columns and shape.
const GeoColumnDesc* BfColumnDescriptor(GeoFileEngine& engine, GeoFieldId field, int& count);
GeoValueKind BfColumnKind(GeoFileEngine& engine, GeoFieldId field);
/// The column whose name equals `name` ignoring ASCII case; nullopt when none.
std::optional<GeoFieldId> BfColumnByName(GeoFileEngine& engine, GeoFileHandle file, std::string_view name);
/// Copies the column's value into `out` (its stored length, or 2 or 1 bytes for computed ones);
/// the number of bytes.
int BfGetColumnValue(GeoFileEngine& engine, GeoFieldId field, std::span<std::uint8_t> out);
int BfPutColumnValue(GeoFileEngine& engine, GeoFieldId field, std::span<const std::uint8_t> value);
int BfGetColumnText(GeoFileEngine& engine, GeoFieldId field, std::string& out);
/// The geographic files' change stamp: renewed by every write, truncation, opening and closing of
/// any of their files and by every change put into a feature, so that while it stays the same
/// every column of every feature reads as it did.
std::uint64_t BfChangeStamp();
/// Parses the text by the column's kind and stores it as BfPutColumnValue does; a text is cut to
/// its stored length, except that an ID longer than the stored key (trailing blanks aside) is
/// refused with error 29179 and the text, and nothing is written.
int BfPutColumnText(GeoFileEngine& engine, GeoFieldId field, std::string_view text);
/// The current feature's shape.
int BfGetShape(GeoFileEngine& engine, GeoFileHandle file, ShapeList& shape);
/// Asks the processor to bring the current feature's coordinates near, for a BfGetShape a little
/// later (a drawing that looks the feature's style up first). Reads no file and records no error.
void BfPrefetchShape(GeoFileEngine& engine, GeoFileHandle file);
/// Writes the current feature's shape with its derived values and writes the feature back; a
/// refused shape leaves the stored one as it was.
int BfPutShape(GeoFileEngine& engine, GeoFileHandle file, const ShapeList* shape);
/// Saved column display settings: 20 entries of 5 bytes, each the column position, the display
/// width, the display order (16-bit) and bits (0-1 the display byte, 2 flag bit 1, 3 flag bit 2
/// (hidden), 4 flag bit 0).
inline constexpr std::size_t kGeoSettingsColumns = 20;
inline constexpr std::size_t kGeoSettingsEntry = 5;
/// Writes the current settings of the block's columns into it; an empty block is first made with
/// the default columns. 1 when the block was made or its content changed, else 0.
int BfSaveColumnSettings(GeoFileEngine& engine, std::vector<std::uint8_t>& block);
/// Applies a saved block (entries naming no column are passed over), or the built-in defaults
/// when `block` is null. 0.
int BfLoadColumnSettings(GeoFileEngine& engine, const std::vector<std::uint8_t>* block);
/// Converts a value in place from kind a to kind b (forward) or from b to a, as the table layer
/// converts, except between text (16) and layer (251): forward a layer's full name becomes its
/// LayerId (in value.int16), backward a LayerId becomes its full name, cut to 30 characters.
/// 1 when converted; 0 for a name or LayerId that names no layer, or a kind the table layer does
/// not know.
int BfConvertColumnValue(GeoFileEngine& engine, std::uint16_t a, std::uint16_t b, DbfValue& value,
                         bool forward);
/// The status of the last column access: kGeoValueFailed, kGeoValueOutOfRange or kGeoValueOk.
int BfValueStatus(const GeoFileEngine& engine);
inline constexpr int kGeoValueFailed = 0;
inline constexpr int kGeoValueOutOfRange = 1; // a measure of 0 or too large to be one
inline constexpr int kGeoValueOk = 3;

// Navigation, search and copy.
std::int32_t BfGoto(GeoFileEngine& engine, GeoFileHandle file, std::int32_t record);
std::int32_t BfAppendFeature(GeoFileEngine& engine, GeoFileHandle file);
/// Positions on a feature and makes it current: key type 0 by record count, the others by count
/// within the name-index order of the layer's keys of that type; from the first (mode 0), the
/// current (1) or the last (2). Its record number, or -1 (key type 5: -2 with error 12508).
std::int32_t BfFindByKey(GeoFileEngine& engine, GeoFileHandle file, int keyType, LayerId layer,
                         std::int32_t count, int mode);
/// The answers of the searches below that name no record.
inline constexpr std::int32_t kGeoSearchEnd = -1;
inline constexpr std::int32_t kGeoSearchFailed = -2;
/// Starts a search of key type 0 (every feature of the layer) or 5 (the rectangle). The first record
/// number; -1 when there is none; -2 when a record could not be read (its error stays pending), so
/// that a walk never takes a damaged file for the end of the layer. BfFindNext answers the same way.
std::int32_t BfFindFirst(GeoFileEngine& engine, GeoFileHandle file, const MapRect* rect, int keyType,
                         LayerId layer, bool makeCurrent, FeatureSearch& search);
/// Starts a search of key type 1-4 or 6-8 in the layer for the key, a wildcard pattern unless
/// `pattern` is false (phonetic keys: a PhoneticKey's text, a prefix). The first record number
/// (bit 30 set for keys of the second name's phonetic kinds), or -1.
std::int32_t BfFindFirst(GeoFileEngine& engine, GeoFileHandle file, std::string_view key, int keyType,
                         LayerId layer, bool makeCurrent, bool pattern, FeatureSearch& search);
/// BfFindFirst comparing the key as it is.
std::int32_t BfFindFirstLiteral(GeoFileEngine& engine, GeoFileHandle file, std::string_view key, int keyType,
                                LayerId layer, bool makeCurrent, FeatureSearch& search);
std::int32_t BfFindNext(GeoFileEngine& engine, FeatureSearch& search);
/// Reads the ID keys of a layer into a table that answers as BfFindFirstLiteral with key type 1
/// would; false when the layer has no readable name index.
bool BfReadIdKeys(GeoFileEngine& engine, GeoFileHandle file, LayerId layer, NdbIdKeyTable& table);
std::int32_t BfCopyFeatureAppend(GeoFileEngine& engine, GeoFileHandle source, GeoFileHandle target,
                                 std::int32_t record, const std::string* id, LayerId targetLayer,
                                 ShapeList* shape);
std::int32_t BfCopyFeatureTo(GeoFileEngine& engine, GeoFileHandle source, GeoFileHandle target,
                             std::int32_t record, const std::string* id, LayerId targetLayer,
                             ShapeList* shape, std::int32_t targetRecord);
