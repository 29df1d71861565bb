// The built-in columns of a geographic file: their descriptors and the get and put of a column
// of the current feature, as bytes and as text.
#include "gfinternal.h"
#include "messages/bfnew.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"
#include "sys/units.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Describes the fixed set of feature columns and reads, writes, formats and parses their values
// for the current feature. BuildColumns has to run first, since it fills engine.columns with one
// descriptor per row of the table, and a column's position is the index into both. The text calls
// sit on top of the byte calls: BfGetColumnText formats what BfGetColumnValue returns, and
// BfPutColumnText parses into bytes for BfPutColumnValue. A put changes the cursor's working
// record and marks it, and the file is written later by WriteBack, which a following get runs
// before it reads.
constexpr std::uint16_t kAreaUnit = 6;
constexpr std::uint16_t kLengthUnit = 1;
constexpr std::uint8_t kFlagTextEdit = 0x10;
// Stored measures above this count as having no usable value; they set the out-of-range status and
// show as empty text.
constexpr double kMeasureLimit = 1e35;

// One column's fixed properties. The number n selects the name message and the stable code and is
// unrelated to the row's position.
struct ColumnRow
{
    std::uint8_t n;
    std::uint16_t description;
    // Where the column starts in the feature record's bytes. With -1 it has none there, and
    // BfGetColumnValue needs a case of its own for it, because the default branch copies from this
    // offset.
    std::int16_t offset;
    // Stored bytes. For a text this includes a last byte that PutStored leaves alone, so a length
    // of 17 takes 16 characters.
    std::uint8_t length;
    std::uint8_t width;
    GeoValueKind kind;
    char display;
    std::uint8_t flags;
    // The least display width BuildColumns starts from, before it looks at the name.
    std::uint8_t preset;
};

using K = GeoValueKind;
// The row order is fixed by GeoColumn, and IsInfoColumn and DisplayByteTwo test ranges of
// positions, so a row may not be moved or inserted without changing them too. Some rows overlap on
// purpose of the layout: the 16 bytes at 152 are also the four 4-byte rows that follow, and two
// rows share byte 547.
constexpr std::array<ColumnRow, kGeoColumnCount> kColumns{{
    {1, 312, 498, 17, 16, K::Text, 'C', 0x12, 16},    {2, 313, 548, 1, 30, K::Layer, 'C', 0x34, 16},
    {3, 314, 0, 65, 64, K::Text, 'C', 0x10, 16},      {4, 315, 71, 5, 4, K::Text, 'C', 0x34, 4},
    {5, 316, 65, 3, 2, K::Text, 'C', 0x34, 2},        {6, 317, 68, 3, 2, K::Text, 'C', 0x34, 2},
    {7, 318, 76, 65, 64, K::Text, 'C', 0x10, 16},     {8, 319, 147, 5, 4, K::Text, 'C', 0x34, 4},
    {9, 320, 141, 3, 2, K::Text, 'C', 0x34, 2},       {10, 321, 144, 3, 2, K::Text, 'C', 0x34, 2},
    {11, 322, 152, 16, 0, K::None, '-', 0x34, 0},     {12, 323, 152, 4, 10, K::Range, 'N', 0x34, 10},
    {13, 324, 156, 4, 10, K::Range, 'N', 0x34, 10},   {14, 325, 160, 4, 10, K::Range, 'N', 0x34, 10},
    {15, 326, 164, 4, 10, K::Range, 'N', 0x34, 10},   {16, 341, 523, 4, 13, K::Measure, 'N', 0x20, 13},
    {38, 327, 168, 13, 12, K::Text, 'C', 0x34, 5},    {39, 328, 181, 13, 12, K::Text, 'C', 0x34, 5},
    {17, 342, 527, 4, 13, K::Measure, 'N', 0x20, 13}, {18, 343, 515, 8, 0, K::None, '-', 0x34, 0},
    {19, 344, 515, 4, 15, K::Coord, 'N', 0x25, 14},   {20, 345, 519, 4, 15, K::Coord, 'N', 0x25, 14},
    {21, 346, 531, 16, 0, K::None, '-', 0x34, 0},     {22, 347, 531, 4, 15, K::Coord, 'N', 0x35, 14},
    {23, 348, 535, 4, 15, K::Coord, 'N', 0x35, 14},   {24, 349, 539, 4, 15, K::Coord, 'N', 0x35, 14},
    {25, 350, 543, 4, 15, K::Coord, 'N', 0x35, 14},   {26, 351, 547, 1, 4, K::Small, 'N', 0x34, 0},
    {29, 354, 549, 8, 0, K::None, '-', 0x34, 0},      {30, 355, 557, 2, 4, K::Small, 'N', 0x34, 0},
    {31, 356, -1, 0, 0, K::None, '-', 0x34, 0},       {32, 357, -1, 0, 4, K::Small, 'N', 0x35, 0},
    {33, 358, -1, 0, 4, K::Small, 'N', 0x35, 0},      {34, 359, -1, 0, 4, K::Small, 'N', 0x25, 4},
    {35, 360, -1, 0, 4, K::Small, 'N', 0x25, 4},      {40, 329, 194, 4, 4, K::Small, 'N', 0x34, 10},
    {41, 330, 198, 4, 4, K::Small, 'N', 0x34, 10},    {42, 331, 202, 2, 2, K::Small, 'N', 0x34, 10},
    {43, 332, 204, 2, 2, K::Small, 'N', 0x34, 4},     {44, 333, 206, 4, 4, K::Small, 'N', 0x34, 10},
    {45, 334, 210, 4, 4, K::Small, 'N', 0x34, 10},    {46, 335, 214, 2, 2, K::Small, 'N', 0x34, 10},
    {47, 336, 216, 2, 2, K::Small, 'N', 0x34, 4},     {48, 337, 218, 4, 4, K::Small, 'N', 0x34, 10},
    {49, 338, 222, 4, 4, K::Small, 'N', 0x34, 10},    {50, 339, 226, 2, 2, K::Small, 'N', 0x34, 10},
    {51, 340, 228, 2, 2, K::Small, 'N', 0x34, 4},     {52, 363, 230, 64, 64, K::Text, 'C', 0x34, 10},
    {53, 364, 294, 64, 64, K::Text, 'C', 0x34, 10},   {54, 365, 358, 64, 64, K::Text, 'C', 0x34, 10},
    {55, 366, 422, 64, 64, K::Text, 'C', 0x34, 10},   {27, 352, 547, 1, 0, K::None, '-', 0x34, 0},
}};

constexpr int Col(GeoColumn column)
{
    return static_cast<int>(column);
}

constexpr std::size_t kPointBytes = 8; // a point's two 32-bit coordinates

/// Column n's name is message kColNameBase + n; the base itself is the text of a value of no kind.
constexpr std::uint16_t kColNameBase = kMsgColName1.value - 1;
/// A built-in column's stable code is its column number with this bit.
constexpr std::uint8_t kStableCodeBuiltIn = 0x80;

/// Whether the column lives in the feature's information block rather than its fixed record: the
/// names and their codes, the two texts between the area and the perimeter, the numbers and texts.
bool IsInfoColumn(int pos)
{
    return (pos >= Col(GeoColumn::Name) && pos < Col(GeoColumn::Area)) ||
           (pos > Col(GeoColumn::Area) && pos < Col(GeoColumn::Perimeter)) ||
           (pos >= Col(GeoColumn::NumberA) && pos < Col(GeoColumn::Deleted));
}

// The numbers are positions in kColumns, not values of n: position 33 is the row with n 34.
bool DisplayByteTwo(int pos)
{
    return (pos >= 11 && pos <= 18) || (pos >= 20 && pos <= 26) || pos == 33 || pos == 34;
}

// The outcome of the latest get or put, shared by all engines and read through BfValueStatus. Both
// calls set it to failed on entry, so an early return leaves it that way.
int g_status = kGeoValueFailed;

/// The cursor of the field's file with a current record; null with the error set.
FeatureCursor* CurrentCursor(GeoFileEngine& engine, GeoFieldId field, GeoOpenMode mode)
{
    // The handle carries the file id above its low byte, hence the shift.
    FeatureCursor* c = gfe::SetCursor(engine, GeoFileHandle{field.FileId() << 8}, mode);
    if (c == nullptr)
        return nullptr;
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. In a
    // file without records, no current record passes.
    if (c->current < 0 || static_cast<std::uint32_t>(c->current) >= c->set->header.recordCount) {
        ErrSet(kErrValueOutOfRange, MsgText(kMsgNoCurrentRecord), ErrArgKind::Text);
        return nullptr;
    }
    return c;
}

// Zero counts as out of range as well, being a measure that was not given; negative values pass.
bool MeasureOutOfRange(double v)
{
    return v == 0 || v > kMeasureLimit;
}

// Writes the low 16 bits and returns 2, even for columns whose stored length is 0 or 1.
std::int16_t PutSmall(std::span<std::uint8_t> out, std::int32_t v)
{
    LePutU16(out, 0, static_cast<std::uint16_t>(v));
    return 2;
}

/// Units and parts of the current feature's shape. False when the stored part count cannot be
/// one (below 0 or above the units): the main file is then damaged.
bool ShapeCounts(const gfr::FeatureRecord& r, const GeoFileSet& set, std::int32_t& units, std::int32_t& parts)
{
    // A separate coordinate block consists of 8-byte units and starts with its part count. Each
    // part takes one unit besides its vertices: 56 bytes with 2 parts are 7 units and 5 vertices.
    const HeapRef ref = r.Ref(gfr::kCoordRef);
    if (ref.length != 0 && ref.length != kHeapRefFailed) {
        units = ref.length / 8;
        std::array<std::uint8_t, 4> word{};
        parts = set.main.Read(ref.offset, word) ? LeI32(word, 0) : 0;
        return parts >= 0 && parts <= units;
    }
    // Without such a block the shape is one part of one or two points, counted in the same way: 3
    // units less 1 part are 2 vertices.
    units = (r.Flags() & gfr::kTwoPoint) != 0 ? 3 : 2;
    parts = 1;
    return true;
}

} // namespace

namespace gfe {

// Rebuilds the list from nothing, so pointers from BfColumnDescriptor do not survive it, and
// display settings loaded earlier fall back to the table's values.
void BuildColumns(GeoFileEngine& engine)
{
    engine.columns.clear();
    for (std::size_t pos = 0; pos < kColumns.size(); ++pos) {
        const ColumnRow& r = kColumns[pos];
        GeoColumnDesc d;
        d.name = MsgText(MessageNumber{static_cast<std::uint16_t>(kColNameBase + r.n)});
        d.description = r.description;
        d.offset = r.offset;
        d.length = r.length;
        d.width = r.width;
        d.kind = r.kind;
        d.display = r.display;
        d.flags = r.flags;
        d.stableCode = static_cast<std::uint8_t>(r.n | kStableCodeBuiltIn);
        // Takes the wider of preset and name, and adds one while that is still below the column's
        // full width. With preset 5 and width 12, a name of 8 letters gives 9; with preset and
        // width both 16 and a short name it stays 16.
        std::size_t width = std::max<std::size_t>(r.preset, d.name.size());
        if (width < r.width)
            width += 1;
        d.displayWidth = static_cast<std::uint8_t>(width);
        d.displayByte = DisplayByteTwo(static_cast<int>(pos)) ? 2 : 0;
        engine.columns.push_back(d);
    }
}

} // namespace gfe

namespace {

/// A column's display settings by its stable code.
struct DisplayDefault
{
    std::uint8_t n; // the column's number in the table of built-in columns
    std::uint8_t width;
    std::uint16_t order;
    // The packed form that SettingBits makes and ApplySetting takes apart.
    std::uint8_t bits;
};

// The order of the rows is also the order of entries in a newly made settings block. The order
// values run from 0 to 19, each used once.
constexpr std::array<DisplayDefault, kGeoSettingsColumns> kDisplayDefaults{{
    {1, 16, 0, 0x4},   {2, 16, 7, 0x8},   {3, 16, 1, 0x0},   {4, 4, 10, 0x8},   {5, 2, 11, 0x8},
    {6, 2, 12, 0x8},   {7, 16, 2, 0x0},   {8, 4, 13, 0x8},   {9, 2, 14, 0x8},   {10, 2, 15, 0x8},
    {12, 10, 16, 0xA}, {13, 10, 17, 0xA}, {14, 10, 18, 0xA}, {15, 10, 19, 0xA}, {16, 13, 3, 0x2},
    {17, 13, 4, 0x2},  {19, 14, 8, 0xA},  {20, 14, 9, 0xA},  {34, 4, 5, 0xA},   {35, 4, 6, 0xA},
}};
constexpr std::uint8_t kStableBit = 0x80;
// The flags sit at other places in a setting than in a descriptor: flag 0x02 is kept as 0x04, 0x04
// as 0x08 and 0x01 as 0x10, above the two bits of the display byte.
constexpr std::uint8_t kBitsDisplayByte = 0x03, kBitsFlag1 = 0x04, kBitsFlag2 = 0x08, kBitsFlag0 = 0x10;
constexpr std::uint8_t kFlag0 = 0x01, kFlag1 = 0x02, kFlag2 = 0x04;

// For example, flags 0x34 with display byte 2 pack to 0x0A: only 0x04 of the flags is kept, as
// 0x08, and 0x30 is not saved.
std::uint8_t SettingBits(const GeoColumnDesc& d)
{
    return static_cast<std::uint8_t>(
        (d.displayByte & kBitsDisplayByte) | ((d.flags & kFlag1) ? kBitsFlag1 : 0) |
        ((d.flags & kFlag2) ? kBitsFlag2 : 0) | ((d.flags & kFlag0) ? kBitsFlag0 : 0));
}

// The reverse of SettingBits. Just the three saved flags are replaced and the rest of the byte
// stays: flags 0x25 with bits 0x0A become 0x24.
void ApplySetting(GeoColumnDesc& d, std::uint8_t width, std::uint16_t order, std::uint8_t bits)
{
    d.displayWidth = width;
    d.displayOrder = order;
    d.displayByte = bits & kBitsDisplayByte;
    const auto flags =
        static_cast<std::uint8_t>(((bits & kBitsFlag1) ? kFlag1 : 0) | ((bits & kBitsFlag2) ? kFlag2 : 0) |
                                  ((bits & kBitsFlag0) ? kFlag0 : 0));
    d.flags = static_cast<std::uint8_t>((d.flags & ~(kFlag0 | kFlag1 | kFlag2)) | flags);
}

/// The position of the column with a stable code; the column count when none has it.
std::size_t PositionOf(const GeoFileEngine& engine, std::uint8_t stableCode)
{
    std::size_t pos = 0;
    while (pos < engine.columns.size() && engine.columns[pos].stableCode != stableCode)
        ++pos;
    return pos;
}

} // namespace

// Brings the block up to date with the columns' display settings and returns 1 if it has to be
// stored, 0 if nothing changed. An entry holds the column's position, its width, the order in two
// bytes and the packed bits. Positions already in the block are kept, so its entries stay in their
// order.
int BfSaveColumnSettings(GeoFileEngine& engine, std::vector<std::uint8_t>& block)
{
    const std::size_t size = kGeoSettingsColumns * kGeoSettingsEntry;
    const bool made = block.empty();
    if (made) {
        block.assign(size, 0);
        for (std::size_t i = 0; i < kGeoSettingsColumns; ++i)
            block[i * kGeoSettingsEntry] =
                static_cast<std::uint8_t>(PositionOf(engine, kDisplayDefaults[i].n | kStableBit));
    }
    // Copied before the resize, so that a block of another length counts as changed.
    const std::vector<std::uint8_t> before = block;
    block.resize(size, 0);
    for (std::size_t i = 0; i < kGeoSettingsColumns; ++i) {
        const std::size_t at = i * kGeoSettingsEntry;
        const std::size_t pos = block[at];
        // An entry for a position that does not exist is left as it stands.
        if (pos >= engine.columns.size())
            continue;
        const GeoColumnDesc& d = engine.columns[pos];
        block[at + 1] = d.displayWidth;
        LePutU16(block, at + 2, d.displayOrder);
        block[at + 4] = SettingBits(d);
    }
    return made || block != before ? 1 : 0;
}

// A null block sets the defaults, found by stable code. A given block goes by position instead and
// changes only the columns it lists; an empty one changes nothing. Reading stops at an incomplete
// last entry, and unknown positions are skipped.
int BfLoadColumnSettings(GeoFileEngine& engine, const std::vector<std::uint8_t>* block)
{
    if (block == nullptr) {
        for (const DisplayDefault& d : kDisplayDefaults)
            if (const std::size_t pos = PositionOf(engine, d.n | kStableBit); pos < engine.columns.size())
                ApplySetting(engine.columns[pos], d.width, d.order, d.bits);
        return 0;
    }
    for (std::size_t at = 0;
         at + kGeoSettingsEntry <= block->size() && at < kGeoSettingsColumns * kGeoSettingsEntry;
         at += kGeoSettingsEntry) {
        const std::size_t pos = (*block)[at];
        if (pos < engine.columns.size())
            ApplySetting(engine.columns[pos], (*block)[at + 1], LeU16(*block, at + 2), (*block)[at + 4]);
    }
    return 0;
}

// Handles the pair of text and layer itself and leaves all other pairs to DbfConvertValueInPlace.
// The low bytes of a and b are the kinds. For the pair, forward alone sets the direction: true
// turns a name into a layer number, false a number into a name of at most 30 characters. Without a
// host, or for an unknown layer, it returns 0 and leaves the value alone.
int BfConvertColumnValue(GeoFileEngine& engine, std::uint16_t a, std::uint16_t b, DbfValue& value,
                         bool forward)
{
    constexpr std::uint8_t kText = static_cast<std::uint8_t>(GeoValueKind::Text);
    constexpr std::uint8_t kLayer = static_cast<std::uint8_t>(GeoValueKind::Layer);
    constexpr std::size_t kLayerNameMax = 30;
    const auto lowA = static_cast<std::uint8_t>(a), lowB = static_cast<std::uint8_t>(b);
    if (!((lowA == kText && lowB == kLayer) || (lowA == kLayer && lowB == kText)))
        return DbfConvertValueInPlace(a, b, value, forward);
    if (engine.host == nullptr)
        return 0;
    if (forward) {
        const LayerId layer = engine.host->FindLayer(value.text);
        if (!layer.Valid())
            return 0;
        value.int16 = layer.value;
        return 1;
    }
    std::string name = engine.host->LayerName(LayerId{value.int16});
    if (name.empty())
        return 0;
    value.text = name.substr(0, kLayerNameMax);
    return 1;
}

// Hands out a pointer into engine.columns and the number of all columns. If the file is not found
// or the position is too high, the result is null and the count 0.
const GeoColumnDesc* BfColumnDescriptor(GeoFileEngine& engine, GeoFieldId field, int& count)
{
    count = 0;
    if (gfe::FindSet(engine, field.FileId(), GeoOpenMode::ReadOnly) == nullptr ||
        field.Position() >= kGeoColumnCount)
        return nullptr;
    count = kGeoColumnCount;
    return &engine.columns[static_cast<std::size_t>(field.Position())];
}

GeoValueKind BfColumnKind(GeoFileEngine& engine, GeoFieldId field)
{
    int count = 0;
    const GeoColumnDesc* d = BfColumnDescriptor(engine, field, count);
    return d == nullptr ? GeoValueKind::None : d->kind;
}

std::optional<GeoFieldId> BfColumnByName(GeoFileEngine& engine, GeoFileHandle file, std::string_view name)
{
    if (gfe::FindSet(engine, file.FileId(), GeoOpenMode::ReadOnly) == nullptr)
        return std::nullopt;
    // Folds only the letters A to Z, so other characters in a translated name must match byte for
    // byte. The first column that fits wins.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (std::size_t pos = 0; pos < engine.columns.size(); ++pos) {
        const std::string& n = engine.columns[pos].name;
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                                  [&](char a, char b) { return lower(a) == lower(b); }))
            return GeoFieldId::Of(file, static_cast<int>(pos));
    }
    return std::nullopt;
}

int BfValueStatus(const GeoFileEngine&)
{
    return g_status;
}

// Returns the number of bytes written, or -2. Coordinates are refused, as a shape is fetched
// through BfGetShape.
int BfGetColumnValue(GeoFileEngine& engine, GeoFieldId field, std::span<std::uint8_t> out)
{
    g_status = kGeoValueFailed;
    const int pos = field.Position();
    FeatureCursor* c = CurrentCursor(engine, field, GeoOpenMode::ReadOnly);
    if (c == nullptr || pos >= kGeoColumnCount || pos == static_cast<int>(GeoColumn::Coordinates))
        return -2;
    GeoFileSet& set = *c->set;
    // Pending changes go to the file first, because the value is taken from the stored record and
    // not from the working one. The information block is read only for columns that live in it.
    if (gfe::WriteBack(engine, set, *c) < 0 || !gfe::ReadFixed(set, *c) ||
        (IsInfoColumn(pos) && !gfe::ReadInfo(set, *c)))
        return -2;
    const gfr::FeatureRecord& r = c->stored;
    const ColumnRow& row = kColumns[static_cast<std::size_t>(pos)];
    // Two bytes are the least, since PutSmall writes two even where the row's length is 0 or 1.
    if (out.size() < std::max<std::size_t>(row.length, 2))
        return -2;
    g_status = kGeoValueOk;
    std::int32_t units = 0, parts = 0;
    switch (pos) {
    case static_cast<int>(GeoColumn::Layer):
        // The record keeps an index into the file's own sub-layers; callers get the map's layer
        // number instead.
        return PutSmall(out, set.layers[r.SubLayer()].value);
    case static_cast<int>(GeoColumn::Area):
    case static_cast<int>(GeoColumn::Perimeter): {
        const float v = LeF32(r.b, static_cast<std::size_t>(row.offset));
        // Tested on the stored number, before the unit conversion. The value is still returned, so
        // a caller who cares has to ask BfValueStatus.
        if (MeasureOutOfRange(v))
            g_status = kGeoValueOutOfRange;
        LePutF32(
            out, 0,
            static_cast<float>(UnitConvertValue(v, pos == Col(GeoColumn::Area) ? kAreaUnit : kLengthUnit)));
        return 4;
    }
    case static_cast<int>(GeoColumn::LabelOff):
        out[0] = (r.Flags() & gfr::kLabelOff) != 0 ? 1 : 0;
        return 1;
    case static_cast<int>(GeoColumn::Deleted):
        out[0] = r.Deleted() ? 1 : 0;
        return 1;
    case static_cast<int>(GeoColumn::Type):
        return PutSmall(out, set.dir[r.SubLayer()].type);
    case static_cast<int>(GeoColumn::Units):
    case static_cast<int>(GeoColumn::Vertices):
    case static_cast<int>(GeoColumn::Parts):
        if (!ShapeCounts(r, set, units, parts)) {
            g_status = kGeoValueFailed;
            return gfe::Damaged(set.mainPath);
        }
        return PutSmall(out, pos == Col(GeoColumn::Units)      ? units
                             : pos == Col(GeoColumn::Vertices) ? units - parts
                                                               : parts);
    default:
        std::copy_n(r.b.begin() + row.offset, row.length, out.begin());
        return row.length;
    }
}

namespace {

/// Moves the feature to the sub-layer of the layer given; -2 (error set) when the file has none of
/// that layer.
int PutLayer(GeoFileSet& set, gfr::FeatureRecord& w, std::span<const std::uint8_t> value)
{
    if (value.size() < 2)
        return -2;
    const int sub = gfe::SubLayerOf(set, LayerId{LeI16(value, 0)});
    if (sub < 0) {
        g_status = kGeoValueFailed;
        ErrSet(kErrBadName, MsgText(kMsgLayerNotInFile), ErrArgKind::Text);
        return -2;
    }
    // Stores the sub-layer's index, the reverse of what BfGetColumnValue does for the layer.
    w.b[gfr::kSubLayer] = static_cast<std::uint8_t>(sub);
    return 0;
}

/// Copies a column's bytes into the working record (a text cut to its room and cleaned), and keeps
/// the measures, centroid and label values given from being computed again.
void PutStored(FeatureCursor& c, int pos, const ColumnRow& row, std::span<const std::uint8_t> value)
{
    gfr::FeatureRecord& w = c.working;
    std::size_t n = row.length;
    // Keeps the last byte of the column out of reach, so that a text filling its room is still
    // terminated.
    if (row.kind == GeoValueKind::Text)
        n -= 1;
    n = std::min(n, value.size());
    std::copy_n(value.begin(), n, w.b.begin() + row.offset);
    if (row.kind == GeoValueKind::Text)
        gfr::CleanText(std::span(w.b).subspan(static_cast<std::size_t>(row.offset), n));
    if (pos == Col(GeoColumn::Area) || pos == Col(GeoColumn::Perimeter)) {
        // Only sets the status; the measure is stored all the same, and the keep bit below is set
        // too.
        if (MeasureOutOfRange(LeF32(w.b, static_cast<std::size_t>(row.offset))))
            g_status = kGeoValueOutOfRange;
        c.kept |= pos == Col(GeoColumn::Area) ? gfr::kKeepArea : gfr::kKeepPerim;
    }
    if (pos == Col(GeoColumn::CentroidX) || pos == Col(GeoColumn::CentroidY))
        c.kept |= gfr::kKeepCentroid;
    if (pos == Col(GeoColumn::LabelPos))
        c.kept |= gfr::kKeepLabel;
    if (pos == Col(GeoColumn::LabelAngle))
        c.kept |= gfr::kKeepAngle;
}

} // namespace

// Returns 0 once the working record is changed, or -2. Apart from the centroid of a point, nothing
// is written to the file here.
int BfPutColumnValue(GeoFileEngine& engine, GeoFieldId field, std::span<const std::uint8_t> value)
{
    g_status = kGeoValueFailed;
    const int pos = field.Position();
    FeatureCursor* c = CurrentCursor(engine, field, GeoOpenMode::ReadWrite);
    if (c == nullptr || pos >= kGeoColumnCount)
        return -2;
    GeoFileSet& set = *c->set;
    const ColumnRow& row = kColumns[static_cast<std::size_t>(pos)];
    if (pos >= Col(GeoColumn::Coordinates) && pos <= Col(GeoColumn::Parts)) {
        ErrSet(kErrReadOnly, MsgText(kMsgColumnComputed), ErrArgKind::Text);
        return -2;
    }
    // A value needs the row's length, but never more than 8 bytes: a text of length 65 may come
    // with 8. The layer is left out because its row has length 1 while its value has two bytes,
    // which PutLayer checks.
    if (value.size() < std::max<std::size_t>(std::min<std::size_t>(row.length, kPointBytes), 1) &&
        pos != Col(GeoColumn::Layer))
        return -2;
    if (!gfe::PrepareWorking(set, *c))
        return -2;
    gfr::FeatureRecord& w = c->working;
    g_status = kGeoValueOk;
    switch (pos) {
    case Col(GeoColumn::Layer):
        if (PutLayer(set, w, value) < 0)
            return -2;
        break;
    case Col(GeoColumn::Centroid):
        // For a point, the centroid is the shape itself, so it is replaced through BfPutShape,
        // which also writes back; the marking at the end is therefore not needed.
        if (set.dir[w.SubLayer()].type == static_cast<std::uint8_t>(LayerType::Point)) {
            ShapeList one{{{1, 1}, LePoint(value, 0)}};
            return BfPutShape(engine, GeoFileHandle{field.FileId() << 8}, &one);
        }
        std::copy_n(value.begin(), kPointBytes, w.b.begin() + gfr::kCentroid);
        c->kept |= gfr::kKeepCentroid;
        break;
    case Col(GeoColumn::LabelOff):
    case Col(GeoColumn::Deleted): {
        const std::uint8_t bit = pos == Col(GeoColumn::LabelOff) ? gfr::kLabelOff : gfr::kDeleted;
        // Any nonzero first byte sets the bit, and the other flags in the byte are kept.
        w.b[gfr::kFlags] = static_cast<std::uint8_t>(value[0] != 0 ? (w.Flags() | bit) : (w.Flags() & ~bit));
        break;
    }
    default:
        PutStored(*c, pos, row, value);
        break;
    }
    // An information column marks both parts as changed, any other column the fixed record alone.
    if (IsInfoColumn(pos))
        c->info = gfr::PartState::Changed;
    c->fixed = gfr::PartState::Changed;
    return 0;
}

std::uint64_t BfChangeStamp()
{
    return gf::ChangeClock();
}

int BfGetColumnText(GeoFileEngine& engine, GeoFieldId field, std::string& out)
{
    out.clear();
    // Must hold the longest row, now 65 bytes.
    std::array<std::uint8_t, 80> value{};
    const int n = BfGetColumnValue(engine, field, value);
    if (n < 0)
        return n;
    const int pos = field.Position();
    const ColumnRow& row = kColumns[static_cast<std::size_t>(pos)];
    switch (row.kind) {
    case GeoValueKind::Text:
        // Bounded by the row's length, so a text that fills its column without a zero byte does
        // not run on.
        out.assign(reinterpret_cast<const char*>(value.data()),
                   strnlen(reinterpret_cast<const char*>(value.data()), row.length));
        break;
    case GeoValueKind::Layer: {
        const LayerId layer{LeI16(value, 0)};
        FeatureCursor* c = gfe::SetCursor(engine, GeoFileHandle{field.FileId() << 8}, GeoOpenMode::ReadOnly);
        if (engine.host != nullptr)
            out = engine.host->LayerName(layer);
        else if (c != nullptr && layer.Valid() && layer.value < kGeoMaxSubLayers)
            out = c->set->dir[static_cast<std::size_t>(layer.value)].name;
        break;
    }
    case GeoValueKind::Range: {
        const std::int32_t v = LeI32(value, 0);
        // Zero and negative numbers show as empty text.
        out = v <= 0 ? std::string{} : std::to_string(v);
        break;
    }
    case GeoValueKind::Coord:
        out = std::to_string(LeI32(value, 0));
        break;
    case GeoValueKind::Measure: {
        const float v = LeF32(value, 0);
        out = v >= kMeasureLimit ? std::string{}
                                 : UnitFormatValue(v, pos == Col(GeoColumn::Area) ? kAreaUnit : kLengthUnit);
        break;
    }
    case GeoValueKind::Small:
        // n is the count BfGetColumnValue returned; with 1 there is no second byte to read.
        out = std::to_string(n == 1 ? value[0] : LeI16(value, 0));
        break;
    default:
        out = MsgText(MessageNumber{kColNameBase});
    }
    return 0;
}

int BfPutColumnText(GeoFileEngine& engine, GeoFieldId field, std::string_view text)
{
    const int pos = field.Position();
    if (pos >= kGeoColumnCount)
        return -2;
    const ColumnRow& row = kColumns[static_cast<std::size_t>(pos)];
    // Zero-filled, so a shorter text also overwrites the rest of the old one when the whole column
    // is passed on.
    std::array<std::uint8_t, 80> value{};
    const std::string s(text);
    switch (row.kind) {
    case GeoValueKind::Text:
        // A key cut short would no longer match the row it was made for: refused instead.
        if (pos == Col(GeoColumn::Id) && s.find_last_not_of(' ') + 1 > row.length - 1u) {
            ErrSet(kErrValueRefused, s, ErrArgKind::Text);
            return -2;
        }
        // Texts other than the key are cut to fit without an error.
        std::copy_n(s.begin(), std::min<std::size_t>(s.size(), row.length - 1u), value.begin());
        break;
    case GeoValueKind::Layer: {
        FeatureCursor* c = gfe::SetCursor(engine, GeoFileHandle{field.FileId() << 8}, GeoOpenMode::ReadOnly);
        int found = -1;
        // Searches only the sub-layers this file has, so a layer of the map that the file lacks is
        // refused. The names compare exactly, with upper and lower case distinct.
        for (int i = 0; c != nullptr && i < c->set->subLayerCount; ++i) {
            const std::string name =
                engine.host != nullptr ? engine.host->LayerName(c->set->layers[i]) : c->set->dir[i].name;
            if (!c->set->dir[i].name.empty() && name == s)
                found = c->set->layers[i].value;
        }
        if (found < 0) {
            ErrSet(kErrLayerRefused, s, ErrArgKind::Text);
            return -2;
        }
        LePutU16(value, 0, static_cast<std::uint16_t>(found));
        break;
    }
    case GeoValueKind::Range:
    case GeoValueKind::Coord:
    case GeoValueKind::Small: {
        // Text that is no number gives 0, and characters after the digits are ignored; neither is
        // refused.
        long v = std::strtol(s.c_str(), nullptr, 10);
        if (row.length == 1)
            value[0] = static_cast<std::uint8_t>(v);
        else if (row.length == 2)
            LePutU16(value, 0, static_cast<std::uint16_t>(v));
        else
            LePutI32(value, 0, static_cast<std::int32_t>(v));
        break;
    }
    case GeoValueKind::Measure: {
        double v = 0;
        // If nothing can be parsed, v stays 0, which is stored and makes the status out of range.
        std::from_chars(s.data(), s.data() + s.size(), v);
        LePutF32(value, 0, static_cast<float>(v));
        break;
    }
    default:
        ErrSet(kErrReadOnly, MsgText(kMsgColumnComputed), ErrArgKind::Text);
        return -2;
    }
    // At least two bytes are passed on, which the layer number needs although its row has length
    // 1.
    return BfPutColumnValue(engine, field, std::span(value).first(std::max<std::size_t>(row.length, 2)));
}

int BfGetShape(GeoFileEngine& engine, GeoFileHandle file, ShapeList& shape)
{
    FeatureCursor* c = CurrentCursor(engine, GeoFieldId::Of(file, 0), GeoOpenMode::ReadOnly);
    if (c == nullptr)
        return -2;
    return gfe::ReadShape(engine, *c->set, *c, shape);
}

// Only looks at files already open and sets no error of its own, so it may be called for any id;
// without a set or a cursor it does nothing.
void BfPrefetchShape(GeoFileEngine& engine, GeoFileHandle file)
{
    const int id = file.FileId();
    const GeoFileSet* set =
        id >= 1 && id <= kGeoMaxFileId ? engine.sets[static_cast<std::size_t>(id)].get() : nullptr;
    if (set != nullptr && set->cursor != nullptr)
        gfe::PrefetchCoordinates(*set, *set->cursor);
}

int BfPutShape(GeoFileEngine& engine, GeoFileHandle file, const ShapeList* shape)
{
    FeatureCursor* c = CurrentCursor(engine, GeoFieldId::Of(file, 0), GeoOpenMode::ReadWrite);
    if (c == nullptr)
        return -2;
    const int wrote = gfe::WriteShape(engine, *c->set, *c, shape);
    // Runs even if the shape was refused, so column changes still pending are written as well. The
    // shape's error takes precedence over that of the write.
    const int back = gfe::WriteBack(engine, *c->set, *c);
    return wrote < 0 ? wrote : back;
}
