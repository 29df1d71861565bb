// Feature records: the info block codec, reading the fixed and info parts of the current feature,
// writing its shape with the values derived from it, and the write-back that keeps the set's
// counts, extent, spatial index and name index current.
//
// The info block is a byte string of texts and tagged values; bytes below 32 are tags, so texts
// never hold them (they become blanks when stored). Decoding writes no field past its size and
// reads no byte past the block.
#include "bfnew/phonetic.h"
#include "geometry/area.h"
#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "geometry/pip.h"
#include "gfinternal.h"
#include "messages/bfnew.h"
#include "qel/error.h"
#include "qel/message.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

/// Decodes a coordinate block, little-endian x and y pairs, into points; `bytes` holds
/// 8 x out.size() bytes. On a little-endian host the block is the points' own layout.
void DecodePoints(std::span<const std::uint8_t> bytes, std::span<MapPoint> out)
{
    // The block is copied or decoded as whole 8-byte cells, so MapPoint has to stay exactly two
    // 32-bit coordinates without padding. A larger or non-trivial point type would make the memcpy
    // below wrong, so the build stops instead.
    static_assert(sizeof(MapPoint) == 8 && std::is_trivially_copyable_v<MapPoint>);
    if constexpr (std::endian::native == std::endian::little) {
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!out.empty())
            std::memcpy(out.data(), bytes.data(), out.size_bytes());
    } else {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = LePoint(bytes, i * 8);
    }
}

// Bytes that steer the info block. 1 to 3 select a part of the current name block, 4 switches to
// the second name block, 5 and 8 to 19 announce raw numbers, 6, 7 and 20 to 23 select texts, and
// 24 to 31 begin the tail. From 32 on a byte is a character of the selected text, and 0 ends the
// block.
enum Tag : std::uint8_t
{
    kTagPart1 = 1,
    kTagPart3 = 2,
    kTagPart2 = 3,
    kTagName2 = 4,
    kTagNumbers = 5,
    kTagCode1 = 6,
    kTagCode2 = 7,
    kTagNumberA = 8,
    kTagText1 = 20,
    kTagTailFirst = 24,
    kTagFirstChar = 32,
};

// A run of raw bytes in the record. The block stores no length for it, so encoder and decoder both
// depend on the size given here; changing one makes stored blocks unreadable from that tag on.
struct NumberField
{
    std::size_t offset;
    std::size_t size;
};
// Indexed by tag minus kTagNumberA: tag 10 is entry 2, two bytes at offset 202. The twelve entries
// use up tags 8 to 19, so a thirteenth would collide with kTagText1.
constexpr std::array<NumberField, 12> kNumberFields{{{194, 4},
                                                     {198, 4},
                                                     {202, 2},
                                                     {204, 2},
                                                     {206, 4},
                                                     {210, 4},
                                                     {214, 2},
                                                     {216, 2},
                                                     {218, 4},
                                                     {222, 4},
                                                     {226, 2},
                                                     {228, 2}}};

struct TextField
{
    std::size_t offset;
    std::size_t capacity; // characters, without the NUL
};

constexpr TextField kNameField{gfr::kName, 64};
// The order follows the tag values, not the part numbers: tag 2 is kTagPart3, so the second entry
// is kPart3 with its four characters.
constexpr std::array<TextField, 3> kPartFields{{{gfr::kPart1, 2}, {gfr::kPart3, 4}, {gfr::kPart2, 2}}};
constexpr TextField kCode1Field{gfr::kCode1, 12};
constexpr TextField kCode2Field{gfr::kCode2, 12};

// Counts up to the NUL or the capacity, so a text that fills its field is taken whole even without
// a terminator.
std::size_t TextLength(std::span<const std::uint8_t> b, TextField f)
{
    std::size_t n = 0;
    while (n < f.capacity && b[f.offset + n] != 0)
        ++n;
    return n;
}

// Control bytes turn into blanks in the output only; the record itself keeps what it holds.
void AppendText(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> b, TextField f)
{
    const std::size_t n = TextLength(b, f);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(b[f.offset + i] < kTagFirstChar ? ' ' : b[f.offset + i]);
}

// An empty text leaves no tag behind. The decoder clears the record first, so a missing tag reads
// back as an empty text.
void AppendTagged(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> b, std::uint8_t tag,
                  TextField f)
{
    if (TextLength(b, f) == 0)
        return;
    out.push_back(tag);
    AppendText(out, b, f);
}

bool AllZero(std::span<const std::uint8_t> b, std::size_t at, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (b[at + i] != 0)
            return false;
    return true;
}

} // namespace

namespace gfr {

// Zero bytes are left alone, so terminators and unused space survive. The blanks are the same that
// AppendText would write, which keeps the record equal to what is read back later.
void CleanText(std::span<std::uint8_t> text)
{
    for (std::uint8_t& c : text)
        if (c != 0 && c < kTagFirstChar)
            c = ' ';
}

// Builds the block in the order the decoder needs: first name, its parts, second name, its parts,
// numbers, codes, texts, tail. A feature with the name "AB" and a first part "N" becomes 41 42 01
// 4E 00 in hex. With nothing set and no tail the result is empty, without even the closing zero.
std::vector<std::uint8_t> EncodeInfo(const FeatureRecord& rec, std::span<const std::uint8_t> tail)
{
    const std::span<const std::uint8_t> b = rec.b;
    std::vector<std::uint8_t> out;
    AppendText(out, b, kNameField);
    for (std::size_t i = 0; i < kPartFields.size(); ++i)
        AppendTagged(out, b, static_cast<std::uint8_t>(kTagPart1 + i), kPartFields[i]);
    // The second name block starts with its tag whenever any of it is set, so that its parts
    // never decode into the first block.
    if (!AllZero(b, kName2Block, kNameBlockSize)) {
        out.push_back(kTagName2);
        AppendText(out, b, {kName2Block, 64});
        for (std::size_t i = 0; i < kPartFields.size(); ++i)
            AppendTagged(out, b, static_cast<std::uint8_t>(kTagPart1 + i),
                         {kPartFields[i].offset + kName2Block, kPartFields[i].capacity});
    }
    if (!AllZero(b, kNumbers, kNumbersSize)) {
        out.push_back(kTagNumbers);
        // These bytes are stored raw and may be zero or below 32. That is sound because the
        // decoder steps over the whole run by its size and never looks at them as tags.
        out.insert(out.end(), b.begin() + kNumbers, b.begin() + kNumbers + kNumbersSize);
    }
    AppendTagged(out, b, kTagCode1, kCode1Field);
    AppendTagged(out, b, kTagCode2, kCode2Field);
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const NumberField f = kNumberFields[i];
        // A number of zero is left out, since the cleared record gives the same value back.
        if (AllZero(b, f.offset, f.size))
            continue;
        out.push_back(static_cast<std::uint8_t>(kTagNumberA + i));
        out.insert(out.end(), b.begin() + f.offset, b.begin() + f.offset + f.size);
    }
    for (std::size_t i = 0; i < 4; ++i)
        AppendTagged(out, b, static_cast<std::uint8_t>(kTagText1 + i),
                     {kTexts + i * kTextSize, kTextSize - 1});
    // The tail has to come last, because the decoder takes everything from its first byte to the
    // end. It is recognised by that byte, which must lie between 24 and 31.
    out.insert(out.end(), tail.begin(), tail.end());
    if (!out.empty())
        out.push_back(0);
    return out;
}

// Walks the block with one selected text field: characters go there until a tag selects another,
// beginning with the name. A block that ends early or cuts a number short still succeeds with what
// was decoded so far; false is returned for a tail longer than tailMax.
bool DecodeInfo(std::span<const std::uint8_t> block, FeatureRecord& rec, std::vector<std::uint8_t>& tail,
                std::size_t tailMax)
{
    // Just the info part is cleared. ReadInfo passes a record whose fixed part is already loaded
    // and holds the reference to this very block.
    std::fill(rec.b.begin(), rec.b.begin() + kFeatureInfoSize, 0);
    tail.clear();
    std::size_t blockBase = 0;
    TextField field = kNameField;
    std::size_t used = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const std::uint8_t c = block[i];
        if (c == 0)
            return true;
        if (c >= kTagFirstChar) {
            // Characters beyond the capacity are dropped, but the walk goes on so that later tags
            // still count.
            if (used < field.capacity)
                rec.b[field.offset + used++] = c;
            continue;
        }
        const auto moveTo = [&](TextField f) {
            field = f;
            // A field selected a second time continues after its present text instead of
            // overwriting it: a code given as "X" and later again as "Y" ends up as "XY".
            used = TextLength(rec.b, f);
        };
        if (c >= kTagPart1 && c <= kTagPart2) {
            const TextField part = kPartFields[c - kTagPart1];
            moveTo({part.offset + blockBase, part.capacity});
        } else if (c == kTagName2) {
            // The base is not set back, so part tags from here on fill the second name block. This
            // is why the encoder writes the first name's parts before this tag.
            blockBase = kName2Block;
            moveTo({kName2Block, 64});
        } else if (c == kTagNumbers || (c >= kTagNumberA && c < kTagText1)) {
            const NumberField f =
                c == kTagNumbers ? NumberField{kNumbers, kNumbersSize} : kNumberFields[c - kTagNumberA];
            // The number occupies the bytes i + 1 to i + size. With a size of 4 at i = 6 the last
            // byte is 10, so the block needs at least 11 bytes; with 10 the number is cut off and
            // decoding ends.
            if (i + f.size >= block.size())
                return true;
            std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(i + 1), f.size, rec.b.begin() + f.offset);
            // Moves to the last byte of the number; the loop's own step then reaches the next tag.
            i += f.size;
        } else if (c == kTagCode1 || c == kTagCode2) {
            moveTo(c == kTagCode1 ? kCode1Field : kCode2Field);
        } else if (c >= kTagText1 && c < kTagTailFirst) {
            moveTo({kTexts + (c - kTagText1) * kTextSize, kTextSize - 1});
        } else {
            std::size_t end = block.size();
            // Drops the closing zero that EncodeInfo appends. Otherwise each decode and encode
            // would lengthen the tail by one byte.
            if (block[end - 1] == 0)
                --end;
            // No writer makes a tail that its own buffer cannot hold: cutting it would lose the
            // rest when the feature is written back.
            if (end - i > tailMax)
                return false;
            tail.assign(block.begin() + static_cast<std::ptrdiff_t>(i),
                        block.begin() + static_cast<std::ptrdiff_t>(end));
            return true;
        }
    }
    return true;
}

} // namespace gfr

namespace {

constexpr ErrorCode kErrPastEnd{32874};
constexpr std::uint8_t kChangeSubLayer = 0x01, kChangeExtent = 0x02, kChangeKind = 0x40;
constexpr std::uint16_t kChangeDeleted = 0x20;

// Compares the edited record with the stored one. NoteChanges tests the named bits to choose the
// work for the spatial index, extent and counts; the others matter just by making the mask
// nonzero, which has the name keys compared and the set marked. A new record has the sub-layer bit
// set in any case, so its mask is never 0.
std::uint16_t ChangeBits(const gfr::FeatureRecord& w, const gfr::FeatureRecord& s, bool isNew)
{
    std::uint16_t bits = 0;
    const auto differs = [&](std::size_t at, std::size_t n) {
        return !std::equal(w.b.begin() + at, w.b.begin() + at + n, s.b.begin() + at);
    };
    if (isNew || w.SubLayer() != s.SubLayer())
        bits |= kChangeSubLayer;
    if (differs(gfr::kExtent, 16))
        bits |= kChangeExtent;
    if (differs(gfr::kName, gfr::kNameBlockSize))
        bits |= 0x04;
    if (differs(gfr::kName2Block, gfr::kNameBlockSize))
        bits |= 0x08;
    if (differs(gfr::kId, 17))
        bits |= 0x10;
    if (w.Deleted() != s.Deleted())
        bits |= kChangeDeleted;
    if (w.Kind() != s.Kind())
        bits |= kChangeKind;
    if (differs(gfr::kNumbers, gfr::kNumbersSize))
        bits |= 0x80;
    // 26 is twice kCodeSize, so one comparison takes in both codes with their terminators.
    if (differs(gfr::kCode1, 26))
        bits |= 0x100;
    return bits;
}

// Records lie one after another behind the head, with the size the set's own header gives, which
// may differ from kGeoRecordSize. The product is formed in 64 bits, and the record number must not
// be negative.
std::uint64_t RecordOffset(const GeoFileSet& set, std::int32_t record)
{
    return kGeoHeadSize + std::uint64_t{set.header.recordSize} * static_cast<std::uint64_t>(record);
}

/// Keeps the spatial index in step with a changed feature; false when an update failed.
bool UpdateSpatial(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, std::uint16_t bits, bool isNew)
{
    GixContext& gix = *engine.gix;
    const gfr::FeatureRecord& w = c.working;
    const gfr::FeatureRecord& s = c.stored;
    // An index entry is addressed by sub-layer and extent and carries the kind, so a change of any
    // of them cannot be made in place. The old entry is marked deleted under its stored values and
    // a new one is inserted under the working values.
    if ((bits & (kChangeSubLayer | kChangeExtent | kChangeKind)) != 0) {
        if (!isNew && GixMarkDeleted(gix, set.spatial, s.SubLayer(), s.Extent(), c.current, true) < 0)
            return false;
        // A feature that is moved and deleted in one edit gets no new entry; marking the old one
        // was enough.
        if (!w.Deleted() && GixInsert(gix, set.spatial, w.SubLayer(), w.Extent(), c.current, w.Kind()) < 0)
            return false;
        return true;
    }
    if ((bits & kChangeDeleted) == 0)
        return true;
    if (w.Deleted())
        return GixMarkDeleted(gix, set.spatial, w.SubLayer(), w.Extent(), c.current, true) >= 0;
    // Takes the deleted mark off again. A result of 0 is treated as no entry found, which is
    // normal after a rebuild: RebuildSpatial passes over deleted features, so one restored later
    // has to be inserted afresh.
    const int restored = GixMarkDeleted(gix, set.spatial, w.SubLayer(), w.Extent(), c.current, false);
    if (restored == 0)
        return GixInsert(gix, set.spatial, w.SubLayer(), w.Extent(), c.current, w.Kind()) >= 0;
    return restored > 0;
}

/// The key kinds in the order the write-back updates them: the name's, the second name's, the ID.
constexpr int kNameKeyKinds[] = {kGeoKeyName,      kGeoKeyPhonetic,     kGeoKeyPhoneticAlt, kGeoKeyName2,
                                 kGeoKeyPhonetic2, kGeoKeyPhonetic2Alt, kGeoKeyId};
// Twelve characters and the NUL.
constexpr std::size_t kCodeSize = 13;

// kGeoKeyName2 is not among these because it has a key bit of its own. Phonetic keys of both names
// share one bit, so those of the second name are told apart by kGeoSecondNameBit in the record
// number.
bool SecondNameKind(int kind)
{
    return kind == kGeoKeyPhonetic2 || kind == kGeoKeyPhonetic2Alt;
}

// Fills the one member that belongs to the kind; the caller passes the matching bit along, so the
// empty members are not meant as keys. The default case takes the four phonetic kinds.
NdbKeyRecord KeyRecordOf(int kind, const std::string& key)
{
    NdbKeyRecord keys;
    switch (gfe::NameKeyBit(kind)) {
    case kNdbId:
        keys.id = key;
        break;
    case kNdbName:
        keys.name = key;
        break;
    case kNdbName2:
        keys.name2 = key;
        break;
    default:
        keys.phonetic = key;
        break;
    }
    return keys;
}

/// Keeps the name index in step with a changed feature: for every key kind whose key, sub-layer
/// or presence differs (a deleted feature has no keys), the old key is removed and the new one
/// added. A failed update, or a change while the index is not kept, marks the indexes stale.
void UpdateNames(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, bool isNew)
{
    const gfr::FeatureRecord& w = c.working;
    const gfr::FeatureRecord& s = c.stored;
    // For a new feature the stored record describes nothing that is in the index, whatever it
    // holds.
    const bool oldLive = !isNew && !s.Deleted();
    const bool newLive = !w.Deleted();
    for (const int kind : kNameKeyKinds) {
        std::string oldKey, newKey;
        const bool hasOld = oldLive && gfe::MakeNameKey(s, kind, oldKey);
        const bool hasNew = newLive && gfe::MakeNameKey(w, kind, newKey);
        // Nothing is to be done when neither side has a key, or both have the same key in the same
        // sub-layer. Deleting a feature gives hasOld without hasNew, hence a removal alone; moving
        // it to another sub-layer removes and adds the same text.
        if (hasOld == hasNew && (!hasOld || (oldKey == newKey && s.SubLayer() == w.SubLayer())))
            continue;
        engine.nameQueryStale = true;
        // One key that could not be followed makes the index unusable as a whole, so the remaining
        // kinds need no look. A rebuild collects all keys again from the records.
        if (!set.keepIndexes || set.names == nullptr) {
            set.indexStale = true;
            return;
        }
        const std::uint32_t number =
            static_cast<std::uint32_t>(c.current) | (SecondNameKind(kind) ? kGeoSecondNameBit : 0);
        const std::uint16_t bit = gfe::NameKeyBit(kind);
        // A failed removal does not stop the new key from being added, nor the other kinds from
        // being updated; the stale mark is enough to have the index rebuilt.
        if (hasOld && NdbRemoveKeys(*engine.stores, set.names, s.SubLayer(), number,
                                    KeyRecordOf(kind, oldKey), bit) < 0)
            set.indexStale = true;
        if (hasNew &&
            NdbAddKeys(*engine.stores, set.names, w.SubLayer(), number, KeyRecordOf(kind, newKey), bit) < 0)
            set.indexStale = true;
    }
}

// The set's extent can grow here but not shrink: with x from 0 to 100, a feature from 40 to 120
// gives 0 to 120, and moving it back leaves 120.
void GrowExtent(GeoFileSet& set, const gfr::FeatureRecord& w)
{
    // Shapes of one or two points have no coordinate block, so a length of 0 alone does not mean
    // that there is no shape; the flags decide.
    const bool hasShape =
        w.Ref(gfr::kCoordRef).length != 0 || (w.Flags() & (gfr::kTwoPoint | gfr::kSinglePoint)) != 0;
    const MapRect r = w.Extent();
    // An inverted rectangle holds no place and would spoil the minimum and maximum below.
    if (!hasShape || r.xmin > r.xmax || r.ymin > r.ymax)
        return;
    MapRect& e = set.header.extent;
    e = {std::min(e.xmin, r.xmin), std::min(e.ymin, r.ymin), std::max(e.xmax, r.xmax),
         std::max(e.ymax, r.ymax)};
    set.extent = e;
    set.headerChanged = true;
}

/// Moves the feature's counts from its old sub-layer and state to its new ones.
void UpdateCounts(GeoFileEngine& engine, GeoFileSet& set, const gfr::FeatureRecord& w,
                  const gfr::FeatureRecord& s, bool isNew)
{
    // The records count includes deleted features, which is why the spatial rebuild subtracts one
    // from the other. Deleting a feature within its sub-layer takes 1 from records and adds it
    // again, while deleted rises by 1. A new feature has no old side to take away.
    if (!isNew && s.SubLayer() < set.subLayerCount) {
        set.dir[s.SubLayer()].records -= 1;
        set.dir[s.SubLayer()].deleted -= s.Deleted() ? 1 : 0;
    }
    if (w.SubLayer() < set.subLayerCount) {
        set.dir[w.SubLayer()].records += 1;
        set.dir[w.SubLayer()].deleted += w.Deleted() ? 1 : 0;
    }
    const int delta = (w.Deleted() ? 1 : 0) - (!isNew && s.Deleted() ? 1 : 0);
    // The change may be -1, so the sum is formed in signed 64 bits before it goes back into the
    // unsigned count.
    set.header.deletedCount =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(set.header.deletedCount) + delta);
    engine.totalDeleted += delta;
    set.dirChanged = true;
    set.headerChanged = true;
}

/// The shape's planar area (absolute, square map units) and area-weighted centroid.
double PlanarArea(const ShapeList& shape, MapPoint& centroid)
{
    // Sums the cross products of neighbouring points over all parts, so a part that winds the
    // other way is subtracted, as a hole should be. The square (0,0), (10,0), (10,10), (0,10)
    // gives 0 + 100 + 100 + 0 = 200, hence an area of 100.
    double sum = 0, cx = 0, cy = 0;
    for (const ShapePart& part : ShapeParts(shape)) {
        const auto& p = part.points;
        // Runs over every point of a part, the modulo joining the last to the first; parts of
        // fewer than three points add nothing.
        for (std::size_t i = 0; i + 1 < p.size() + 1 && p.size() >= 3; ++i) {
            const MapPoint a = p[i];
            const MapPoint b = p[(i + 1) % p.size()];
            const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            sum += cross;
            cx += (static_cast<double>(a.x) + b.x) * cross;
            cy += (static_cast<double>(a.y) + b.y) * cross;
        }
    }
    // Without area there is no weighted centre, so the caller's centroid stays as it was passed
    // in.
    if (sum != 0) {
        // The divisor is six times the signed area, which is 3 * sum. Its sign cancels that of cx
        // and cy, so the winding does not matter: for the square above cx is 3000, and 3000 / 600
        // gives 5.
        centroid = MapPoint{DblToInt32Clamped(cx / (3 * sum), kCoordMin, kCoordMax),
                            DblToInt32Clamped(cy / (3 * sum), kCoordMin, kCoordMax)};
    }
    return std::fabs(sum / 2);
}

double PlanarPerimeter(const ShapeList& shape, bool closed)
{
    double total = 0;
    for (const ShapePart& part : ShapeParts(shape)) {
        total += CrdPolylineLength(part.points);
        // A part of two points is left open, as the way back would count its one segment twice.
        // Where the last point repeats the first, the closing edge adds 0.
        if (closed && part.points.size() > 2)
            total += CrdPlaneDistance(part.points.back(), part.points.front());
    }
    return total;
}

/// Metres in one unit of the map's plane at a place; 1 for plain units, which have no length on
/// the ground.
double MetresPerMapUnit(MapPoint at)
{
    if (MapProjection().kind != ProjectionKind::Projected)
        return 1.0;
    // The call gives the map units in one mile, so the mile is divided by it: with 800 units to
    // the mile, one unit is about two metres.
    return kMetresPerMile / CrdDistanceToUnits(1.0, at).fx;
}

// The counterpart of DecodePoints. All cells are written, the leading count cells as well as the
// points, in little-endian order whatever the host.
std::vector<std::uint8_t> ShapeBytes(const ShapeList& shape)
{
    std::vector<std::uint8_t> bytes(shape.cells.size() * 8);
    for (std::size_t i = 0; i < shape.cells.size(); ++i)
        LePutPoint(bytes, i * 8, shape.cells[i]);
    return bytes;
}

/// A direction in degrees as the signed hundredths that the angle column holds. Directions from
/// 327.68 degrees on lie beyond its range and are stored as the same direction below 0.
std::int16_t AngleHundredths(double degrees)
{
    constexpr double kLargest = 32767.0;
    // Cuts off instead of rounding: 90.239 degrees becomes 9023. 350 degrees gives 35000, which is
    // above the limit and turns into -1000, that is 10 degrees below 0.
    double hundredths = std::trunc(degrees * 100);
    if (hundredths > kLargest)
        hundredths -= 36000.0;
    return static_cast<std::int16_t>(std::clamp(hundredths, -kLargest, kLargest));
}

/// Fills the derived values of the working record that the kept mask leaves open. Areas and
/// lengths are kept in square metres and metres, the internal units of the display units. They are
/// measured on the sphere where the map's distances are (CrdGreatCircleMap): on the world
/// projections whose key begins with M or R, and on latitude / longitude maps, whose plane is in
/// millionths of a degree and would give no length on the ground; elsewhere in the plane, converted
/// from map units.
void DeriveValues(gfr::FeatureRecord& w, std::uint16_t kept, LayerType type, const ShapeList& shape,
                  double area, MapPoint centroid)
{
    const bool sphere = CrdGreatCircleMap();
    // Values that a type does not have stay missing: a line has no area, a point neither area nor
    // perimeter.
    float perim = gfr::kMissing;
    float areaOut = gfr::kMissing;
    MapPoint label = centroid;
    double angle = 0;
    const auto points = ShapeParts(shape);
    const MapPoint first = points.empty() || points[0].points.empty() ? MapPoint{} : points[0].points[0];
    // The scale at the first point serves the whole shape, so plane measures are approximate where
    // the projection's scale varies across it.
    const double metres = MetresPerMapUnit(first);
    if (type == LayerType::Region) {
        // An area scales with the square of the unit: at 2 metres to the unit, 100 square units
        // are 400 square metres.
        areaOut = static_cast<float>(area * metres * metres);
        perim = static_cast<float>(PlanarPerimeter(shape, true) * metres);
        // The interior point is looked for just when the label will be written; a kept one makes
        // the search needless.
        if ((kept & gfr::kKeepLabel) == 0)
            CrdInteriorPoint(shape, w.Extent(), label);
    } else if (type == LayerType::Line) {
        MapPoint half = first;
        // One pass gives the length, the halfway point, the label and the angle. The halfway point
        // becomes the line's centroid.
        perim = static_cast<float>(CrdLineSummary(shape, &half, &label, &angle) * metres);
        centroid = half;
    } else {
        centroid = label = first;
    }
    // Replaces the plane's length and area alone; centroid, label and angle remain those found in
    // the map's plane.
    if (sphere && type != LayerType::Point) {
        // A latitude / longitude map's points are degrees already.
        ShapeList geo = shape;
        // The conversion changes the shape it is given, so it works on the copy and leaves the
        // caller's coordinates intact.
        if (MapProjection().kind != ProjectionKind::LatLon)
            CrdConvertShape(geo);
        double miles = 0;
        const double squareMiles =
            CrdSphereAreaPerim(geo, &miles, type == LayerType::Region, true, type == LayerType::Line);
        perim = static_cast<float>(miles * kMetresPerMile);
        if (type == LayerType::Region)
            areaOut = static_cast<float>(squareMiles * kMetresPerMile * kMetresPerMile);
    }
    if ((kept & gfr::kKeepCentroid) == 0)
        LePutPoint(w.b, gfr::kCentroid, centroid);
    if ((kept & gfr::kKeepArea) == 0)
        LePutF32(w.b, gfr::kArea, areaOut);
    if ((kept & gfr::kKeepPerim) == 0)
        LePutF32(w.b, gfr::kPerim, perim);
    if ((kept & gfr::kKeepLabel) == 0)
        LePutPoint(w.b, gfr::kLabel, label);
    // The cast keeps the bit pattern, so a negative angle survives in the unsigned column.
    if ((kept & gfr::kKeepAngle) == 0)
        LePutU16(w.b, gfr::kAngle, static_cast<std::uint16_t>(AngleHundredths(angle)));
}

} // namespace

namespace gfe {

// Phonetic keys exist for line layers alone. CollectKeys makes the same distinction when it fills
// the buckets, and the two have to agree.
std::uint16_t NameKeyBits(LayerType type)
{
    return type == LayerType::Line ? kNdbAllKeys : static_cast<std::uint16_t>(kNdbId | kNdbName | kNdbName2);
}

std::uint16_t NameKeyBit(int kind)
{
    switch (kind) {
    case kGeoKeyId:
        return kNdbId;
    case kGeoKeyName:
        return kNdbName;
    case kGeoKeyName2:
        return kNdbName2;
    default:
        return kNdbPhonetic;
    }
}

// Makes the key of one kind and tells whether the feature has one. The ID and the name count as
// keys even when empty, so CollectKeys puts them without looking at the result. The second name
// and the phonetic kinds need some text. After false, key may be empty or unchanged and is not to
// be used.
bool MakeNameKey(const gfr::FeatureRecord& rec, int kind, std::string& key)
{
    const auto text = [&](std::size_t at, std::size_t size) {
        const auto* first = reinterpret_cast<const char*>(rec.b.data() + at);
        // The length is bounded by the field, as a text that fills it has no NUL.
        return std::string(first, ::strnlen(first, size));
    };
    // The name runs up to the first part, and the second block has the same layout, so one size
    // serves both.
    const std::string name = text(gfr::kName, gfr::kPart1 - gfr::kName);
    const std::string name2 = text(gfr::kName2Block, gfr::kPart1 - gfr::kName);
    const std::string code1 = text(gfr::kCode1, kCodeSize);
    const std::string code2 = text(gfr::kCode2, kCodeSize);
    switch (kind) {
    case kGeoKeyId:
        key = text(gfr::kId, 17);
        return true;
    case kGeoKeyName:
        key = name;
        return true;
    case kGeoKeyName2:
        key = name2;
        return !name2.empty();
    default:
        break;
    }
    const bool alt = kind == kGeoKeyPhoneticAlt || kind == kGeoKeyPhonetic2Alt;
    // The alternative key differs from the ordinary one by its code alone. With equal codes it
    // would be the same key twice, and with a blank or empty second code there is nothing to build
    // it from.
    if (alt && (code1 == code2 || code2.find_first_not_of(' ') == std::string::npos))
        return false;
    std::int32_t ranges[4];
    for (int i = 0; i < 4; ++i)
        ranges[i] = static_cast<std::int32_t>(LeU32(rec.b, gfr::kNumbers + 4 * static_cast<std::size_t>(i)));
    std::string second = alt ? code2 : code1;
    PhoneticKey phonetic;
    PhkBuild(SecondNameKind(kind) ? name2 : name, ranges, second, phonetic);
    key = phonetic.data();
    return !key.empty();
}

bool ReadFixed(GeoFileSet& set, FeatureCursor& c)
{
    // Loads once per feature. The changed state counts as loaded too, so pending edits are not
    // overwritten from the file.
    if (c.fixed != gfr::PartState::NotRead)
        return true;
    if (c.current < 0 || static_cast<std::uint32_t>(c.current) >= set.header.recordCount) {
        ErrSet(kErrValueOutOfRange, MsgText(kMsgNoCurrentRecord), ErrArgKind::Text);
        return false;
    }
    // A set with shorter records leaves the columns it lacks at zero, and bytes beyond
    // kGeoRecordSize are not read. The whole array is copied afterwards, so nothing of the
    // previous feature remains.
    std::array<std::uint8_t, kGeoRecordSize> bytes{};
    const std::size_t n = std::min<std::size_t>(set.header.recordSize, kGeoRecordSize);
    if (!set.record.Read(RecordOffset(set, c.current), std::span(bytes).first(n)))
        return false;
    // Checked before the record is accepted, because later code indexes the set's directory with
    // this value and does not test it again. The array starts at the fixed part, hence the
    // subtraction.
    if (bytes[gfr::kSubLayer - gfr::kFixed] >= set.subLayerCount) {
        Damaged(set.recordPath);
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), c.stored.b.begin() + gfr::kFixed);
    c.fixed = gfr::PartState::Read;
    return true;
}

bool ReadInfo(GeoFileSet& set, FeatureCursor& c)
{
    // The fixed part holds the heap reference of the info block, so it has to be there first.
    if (!ReadFixed(set, c))
        return false;
    if (c.info != gfr::PartState::NotRead)
        return true;
    std::vector<std::uint8_t> block;
    HeapRef ref = c.stored.Ref(gfr::kInfoRef);
    if (!HeapRead(set, ref, block))
        return false;
    if (!gfr::DecodeInfo(block, c.stored, c.tail, c.tailMax)) {
        Damaged(set.mainPath);
        return false;
    }
    c.info = gfr::PartState::Read;
    // The stored record has just gained its info, so an earlier working copy no longer matches and
    // must be taken anew.
    c.kept &= static_cast<std::uint16_t>(~gfr::kHoldsFeature);
    return true;
}

bool PrepareWorking(GeoFileSet& set, FeatureCursor& c)
{
    gf::NoteChange(); // a change of the feature follows
    // A second edit of the same feature works on the copy already made; copying again would lose
    // the first.
    if ((c.kept & gfr::kHoldsFeature) != 0)
        return true;
    if (!ReadInfo(set, c))
        return false;
    // The copy must be complete, info included, because WriteBack later makes it the stored record
    // as a whole.
    c.working = c.stored;
    c.kept |= gfr::kHoldsFeature;
    return true;
}

std::int32_t MakeCurrent(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, std::int32_t record)
{
    // Numbers from the name index may carry the second-name bit and can be passed in as they are.
    // A negative number is left alone, as clearing a bit would turn it into some other value.
    if (record >= 0)
        record &= ~kGeoSecondNameBit;
    if (record != c.current) {
        // Leaving a feature is what saves its edits. This has to come before c.current changes,
        // since the write-back uses it for the file position and the index entries.
        if (const int wrote = WriteBack(engine, set, c); wrote < 0)
            return wrote;
        c.current = record;
        c.fixed = c.info = gfr::PartState::NotRead;
        c.kept = 0;
    }
    // The cursor has moved even if the number is out of range; its parts are then unread, and
    // ReadFixed reports the missing record.
    if (record >= 0 && static_cast<std::uint32_t>(record) < set.header.recordCount)
        return record;
    if (record < 0)
        ErrSet(kErrValueOutOfRange, MsgText(kMsgRecordNegative), ErrArgKind::Text);
    else
        ErrSet(kErrPastEnd, set.mainPath, ErrArgKind::FileName);
    return -2;
}

namespace {

/// Brings the spatial index, the extent, the name indexes, the counts and the changed mark up to
/// a changed feature. -1 when its coordinates could not be stored or the mark not set, else 0.
int NoteChanges(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, std::uint16_t bits, bool isNew)
{
    gfr::FeatureRecord& w = c.working;
    int result = 0;
    // WriteShape puts this length in when the coordinates did not reach the heap. The spatial
    // index is then left as it was, rather than pointing at a shape that cannot be read.
    const bool coordFailed = w.Ref(gfr::kCoordRef).length == kHeapRefFailed;
    if (bits != 0 && coordFailed)
        result = -1;
    if (!coordFailed && (bits & (kChangeSubLayer | kChangeExtent | kChangeKind | kChangeDeleted)) != 0) {
        if (set.keepIndexes && set.spatial >= 0) {
            if (!UpdateSpatial(engine, set, c, bits, isNew))
                set.indexStale = true;
        } else {
            set.indexStale = true;
        }
        if ((bits & (kChangeSubLayer | kChangeExtent | kChangeKind)) != 0)
            GrowExtent(set, w);
    }
    // This and the counts compare with c.stored, so they must run before WriteBack replaces it
    // with the new record.
    if (bits != 0)
        UpdateNames(engine, set, c, isNew);
    if ((bits & (kChangeSubLayer | kChangeDeleted)) != 0)
        UpdateCounts(engine, set, w, c.stored, isNew);
    if (bits != 0 && !MarkChanged(set))
        result = -1;
    return result;
}

/// Stores a changed information block in the heap, raising the set's information class when the
/// block needs a larger one.
bool StoreInfo(GeoFileSet& set, gfr::FeatureRecord& w, const std::vector<std::uint8_t>& tail)
{
    HeapRef ref = w.Ref(gfr::kInfoRef);
    const std::vector<std::uint8_t> info = gfr::EncodeInfo(w, tail);
    if (!HeapStore(set, ref, info))
        return false;
    // Set after the store has succeeded, so a failure leaves the record with its former reference.
    w.SetRef(gfr::kInfoRef, ref);
    const std::uint16_t cls = std::min<std::uint16_t>(GeoInfoClass(info.size()), kGeoClassMask);
    // The class is raised but not lowered, because other features may still have blocks that need
    // it.
    if (cls > (set.header.flags & kGeoClassMask)) {
        set.header.flags = static_cast<std::uint16_t>((set.header.flags & ~kGeoClassMask) | cls);
        set.headerChanged = true;
    }
    return true;
}

/// Writes the feature's fixed record.
bool WriteFixed(GeoFileSet& set, const FeatureCursor& c)
{
    const gfr::FeatureRecord& w = c.working;
    const std::size_t n = std::min<std::size_t>(set.header.recordSize, kGeoRecordSize);
    // The full record size is written, with zeros after the known columns, so the file's length
    // shows whether the last record is complete.
    std::vector<std::uint8_t> fixed(set.header.recordSize, 0);
    std::copy_n(w.b.begin() + gfr::kFixed, n, fixed.begin());
    return set.record.Write(RecordOffset(set, c.current), fixed);
}

/// After a failed write: a last record that did not reach the file whole is taken back, with its
/// counts, and the cursor left on no record.
void DropShortRecord(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, bool isNew)
{
    const std::int64_t expected =
        static_cast<std::int64_t>(RecordOffset(set, static_cast<std::int32_t>(set.header.recordCount)));
    // The file should reach the end of the last counted record. If it does, the failure lay
    // elsewhere and the record stays.
    if (set.record.Length() >= expected || set.header.recordCount == 0)
        return;
    const gfr::FeatureRecord& w = c.working;
    if (isNew && w.SubLayer() < set.subLayerCount)
        set.dir[w.SubLayer()].records -= 1;
    set.header.recordCount -= 1;
    engine.totalRecords -= 1;
    // The count is already lowered, so this offset is the end of the last whole record: with 10
    // counted and the tenth cut short, the file ends at the offset of record 9, numbered from 0.
    set.record.Truncate(RecordOffset(set, static_cast<std::int32_t>(set.header.recordCount)));
    // The record may already have been entered in the indexes before its write failed.
    set.indexStale = true;
    MarkChanged(set);
    // With no current record a later write-back does nothing, and the next MakeCurrent starts
    // cleanly.
    c.current = -1;
    c.fixed = c.info = gfr::PartState::NotRead;
}

} // namespace

// Saves the working record if its fixed part is marked changed; otherwise it returns 0 at once.
// The differences go to the indexes and counts first, then info block, fixed record and directory
// are written.
int WriteBack(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c)
{
    if (c.fixed != gfr::PartState::Changed || c.current < 0)
        return 0;
    gfr::FeatureRecord& w = c.working;
    const bool isNew = c.appended;
    const std::uint16_t bits = ChangeBits(w, c.stored, isNew);
    int result = NoteChanges(engine, set, c, bits, isNew);
    set.written = true;
    bool ok = true;
    // Comes before the fixed record, because it puts the block's new heap reference into w.
    if (c.info == gfr::PartState::Changed && !StoreInfo(set, w, c.tail))
        ok = false;
    if (!WriteFixed(set, c))
        ok = false;
    if (ok && (set.header.flags & kGeoDirFullSize) == 0 && !WriteDirectory(set))
        ok = false;
    if (!ok && result == 0)
        result = -1;
    // Done after a failure as well: the edit counts as settled and is not tried again, and the
    // result tells the caller. Clearing the mask also drops the keep bits, so the next shape
    // written derives all values anew.
    c.stored = w;
    c.appended = false;
    c.kept = 0;
    c.fixed = c.info = gfr::PartState::Read;
    if (result < 0)
        DropShortRecord(engine, set, c, isNew);
    return result;
}

int ReadShape(GeoFileEngine& engine, GeoFileSet& set, FeatureCursor& c, ShapeList& shape)
{
    shape.cells.clear();
    if (!ReadFixed(set, c))
        return -2;
    // An unsaved edit is what the caller sees.
    const gfr::FeatureRecord& r = (c.kept & gfr::kHoldsFeature) != 0 ? c.working : c.stored;
    int kind = r.Kind();
    MapRect rect = r.Extent();
    if (set.spatial >= 0) {
        // When the index still has the rectangle of its last hit, that rectangle and its kind are
        // used. The call is handed kind to fill, so it is set back when nothing was found.
        if (const MapRect* found = GixLastFoundRect(*engine.gix, set.spatial, c.current, kind);
            found != nullptr)
            rect = *found;
        else
            kind = r.Kind();
    }
    // Two points are rebuilt from the rectangle and its direction bits. From (30,5) to (10,20) the
    // extent is 10, 5, 30, 20 with x descending, which gives (30,5) and (10,20) again.
    if ((kind & 1) != 0) {
        const bool xDesc = (kind & 2) != 0;
        const bool yDesc = (kind & 4) != 0;
        shape.cells = {{1, 2},
                       {xDesc ? rect.xmax : rect.xmin, yDesc ? rect.ymax : rect.ymin},
                       {xDesc ? rect.xmin : rect.xmax, yDesc ? rect.ymin : rect.ymax}};
        return 0;
    }
    // Means a single point just because bit 1 was tested before; together with that bit it says
    // that x descends.
    if ((kind & 2) != 0) {
        shape.cells = {{1, 1}, {rect.xmin, rect.ymin}};
        return 0;
    }
    const HeapRef ref = r.Ref(gfr::kCoordRef);
    if (ref.length != kHeapRefFailed && ref.length > kGeoMaxCoordBlock)
        return Damaged(set.mainPath); // no shape that the engine writes has a longer block
    const auto bytes = HeapView(set, ref, set.shapeBytes);
    if (!bytes)
        return -2;
    // A block that is not made of whole 8-byte cells cannot be a shape.
    if (bytes->size() % 8 != 0)
        return Damaged(set.mainPath);
    shape.cells.resize(bytes->size() / 8);
    DecodePoints(*bytes, shape.cells);
    return 0;
}

void PrefetchFixed(const GeoFileSet& set, std::int32_t record)
{
    // Prefetching is a mere hint, so a number out of range is passed over without an error.
    if (record < 0 || static_cast<std::uint32_t>(record) >= set.header.recordCount)
        return;
    const std::size_t n = std::min<std::size_t>(set.header.recordSize, kGeoRecordSize);
    set.record.Prefetch(RecordOffset(set, record), n);
}

void PrefetchCoordinates(const GeoFileSet& set, const FeatureCursor& c)
{
    if (c.current < 0 || static_cast<std::uint32_t>(c.current) >= set.header.recordCount)
        return;
    HeapRef ref;
    if (c.fixed != gfr::PartState::NotRead) {
        ref = ((c.kept & gfr::kHoldsFeature) != 0 ? c.working : c.stored).Ref(gfr::kCoordRef);
    } else {
        const std::size_t n = std::min<std::size_t>(set.header.recordSize, kGeoRecordSize);
        // The feature's fixed part is not loaded, so its reference is taken from the bytes that
        // Cached returns. If they do not reach past the reference, the hint is dropped.
        const std::span<const std::uint8_t> fixed = set.record.Cached(RecordOffset(set, c.current), n);
        constexpr std::size_t kRef = gfr::kCoordRef - gfr::kFixed;
        if (fixed.size() < kRef + kHeapRefSize)
            return;
        ref = {LeU32(fixed, kRef), LeU16(fixed, kRef + 4)};
    }
    if (ref.length != kHeapRefFailed && ref.length <= kGeoMaxCoordBlock)
        set.main.Prefetch(ref.offset, ref.length);
}

// Changes the working record and stores a longer shape's coordinates in the heap; the fixed
// record, indexes and counts follow at WriteBack. A null shape or one without parts is treated as
// a point.
int WriteShape(GeoFileEngine&, GeoFileSet& set, FeatureCursor& c, const ShapeList* shape)
{
    if (!PrepareWorking(set, c))
        return -2;
    gfr::FeatureRecord& w = c.working;
    const auto parts = shape != nullptr ? ShapeParts(*shape) : std::vector<ShapePart>{};
    const bool point = parts.empty() || (parts.size() == 1 && parts[0].points.size() == 1);
    const bool twoPoint = parts.size() == 1 && parts[0].points.size() == 2;
    std::uint8_t flags = static_cast<std::uint8_t>(w.Flags() & ~gfr::kKindBits);
    MapRect extent = kEmptyRect;
    MapPoint centroid{};
    double area = 0;
    const LayerType type = static_cast<LayerType>(set.dir[w.SubLayer()].type);
    if (point || twoPoint) {
        if (point) {
            flags |= gfr::kSinglePoint;
            if (!parts.empty())
                extent = {parts[0].points[0].x, parts[0].points[0].y, parts[0].points[0].x,
                          parts[0].points[0].y};
        } else {
            const MapPoint a = parts[0].points[0], b = parts[0].points[1];
            flags |= gfr::kTwoPoint;
            // Beside kTwoPoint this flag does not mean a single point but that x falls from the
            // first point to the second. ReadShape decodes it the same way.
            if (b.x < a.x)
                flags |= gfr::kSinglePoint;
            if (b.y < a.y)
                flags |= gfr::kYDescending;
            extent = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        }
        // Extent and flags hold one or two points completely, so no coordinate block is needed.
        w.SetRef(gfr::kCoordRef, HeapRef{});
    } else if (shape != nullptr) { // always so: parts came from it
        const std::size_t units = CrdShapeUnits(shape);
        // Refused before flags, extent or reference are touched, so the feature keeps its former
        // shape.
        if (units < 1 || units > static_cast<std::size_t>(kGeoMaxUnits)) {
            ERR_INTERNAL(kErrWarning, "shape of more than 4096 points and parts");
            return -2;
        }
        if (type == LayerType::Region)
            area = PlanarArea(*shape, centroid);
        extent = CrdShapeMbr(shape);
        HeapRef ref = w.Ref(gfr::kCoordRef);
        const bool stored = HeapStore(set, ref, ShapeBytes(*shape));
        w.SetRef(gfr::kCoordRef, stored ? ref : HeapRef{ref.offset, kHeapRefFailed});
        if (!stored) {
            // Marked changed despite the failure, so that WriteBack runs, finds the failed length
            // and returns -1.
            c.fixed = gfr::PartState::Changed;
            return -2;
        }
    }
    w.b[gfr::kFlags] = flags;
    c.fixed = gfr::PartState::Changed;
    // An extent that the caller set itself is kept, though the values below are still derived from
    // the shape.
    if ((c.kept & gfr::kKeepExtent) == 0)
        w.SetExtent(extent);
    if ((c.kept & gfr::kKeepAll) == gfr::kKeepAll)
        return 0;
    ShapeList one;
    // DeriveValues needs some shape to measure, so an empty one is passed as a single point at the
    // extent's lower corner.
    if (shape == nullptr || parts.empty())
        one.cells = {{1, 1}, {extent.xmin, extent.ymin}};
    DeriveValues(w, c.kept, type, shape != nullptr && !parts.empty() ? *shape : one, area, centroid);
    return 0;
}

} // namespace gfe
