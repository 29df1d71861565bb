// Automatic labels: the label settings with their size following the map's scale, the label text
// of a feature, the labelling loop of a layer, and the label cache that keeps one label per
// distinct text on Line layers.
//
// Invariants: a label is drawn only inside the area being repainted (its point or a corner of its
// text box lies in it); sizes outside the preferences' limits draw nothing; the cache of a layer
// is rebuilt for every redraw, so it never holds candidates of an earlier view.
#include "display/labels.h"

#include "db/access.h"
#include "db/expr.h"
#include "db/values.h"
#include "db/walk.h"
#include "display/image.h"
#include "display/layers.h"
#include "display/prefs.h"
#include "display/redraw.h"
#include "featurewalk.h"
#include "geometry/coordsys.h"
#include "geometry/mapgeom.h"
#include "geometry/measures.h"
#include "geometry/numeric.h"
#include "graf/attr.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "lyrnew/flags.h"
#include "lyrnew/props.h"
#include "messages/labels.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/events.h"
#include "sys/syserror.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPointsPerPageUnit = 7.2; // hundredths of a point per thousandth of an inch
constexpr std::uint16_t kSizeMax = 65535;
constexpr std::uint16_t kSettingsAll = LabelMask::kAll;
constexpr std::uint16_t kHeightAndSize = LabelMask::kHeight | LabelMask::kText;
constexpr ErrorCode kErrLabelExpression{21010};
constexpr std::int32_t kPropertyKey = 0;
constexpr std::int32_t kPropertyBounds = 22;
constexpr std::int32_t kPropertyLabelPoint = 28;
constexpr std::int32_t kPropertyLabelAngle = 29;
constexpr std::int32_t kPropertyCoordinates = 30;
constexpr double kPartialRepaint = 0.9; // a visible area below this share of the frame is partial
constexpr std::int32_t kWidenHeights = 16;
constexpr int kLabelYieldInterval = 10; // features between two printer checks and image refreshes
// Number of leading bytes of a label that the cache stores and compares. Texts that agree in their
// first 15 bytes therefore count as the same text in PlaceCandidates, however they continue.
constexpr std::size_t kCandidateText = 15;
constexpr std::size_t kCacheDirectoryMax = 256;
constexpr std::size_t kShapeBufferSize = 1 << 16; // the points and part counts of one feature
constexpr double kUprightSine = 0.997;
constexpr std::int32_t kFixedOne = 65536;
// This flag and the next take bits 14 and 15, just above the kind field in bits 3-13, so setting
// them leaves the value of Kind() unchanged.
constexpr std::uint16_t kCandidatePlaced = 0x4000;
constexpr std::uint16_t kCandidateTruncated = 0x8000;
constexpr std::uint16_t kCacheComplete = 1;
constexpr std::uint16_t kCacheSortedByText = 2;
// Seeds the previous-text buffer in PlaceCandidates, so that the first candidate has something to
// be compared with.
constexpr std::string_view kTextStart = "$!@##!!!@$+_";

// The mark LblDraw puts on a record whose label was drawn. It is shared by every layer and stays
// in force until LblSetLabelledMark replaces it.
std::uint16_t labelledMark = RedrawFlag;

// A label that was built but not yet drawn. LabelFeature collects these in cache mode, and
// PlaceCandidates later sorts them and picks the ones to draw.
struct LabelCandidate
{
    // One byte longer than the stored text and zero-filled, so it can be read as a C string, and
    // the bytes after a short text compare equal in memcmp.
    std::array<char, kCandidateText + 1> text{};
    std::uint16_t flags = 0; // kind in bits 3-13, placed, truncated
    // Distance from the map's centre along a single axis, from SortKey. The smallest wins among
    // candidates with equal text and kind.
    std::int64_t sortKey = 0;
    MapPoint point;
    // Filled by PlaceCandidates once the label is drawn, from the corners of its text box in page
    // units. Before that it holds zeros.
    MapRect box{};
    std::int32_t angle = 0;
    FeatureHandle feature;

    std::uint16_t Kind() const { return static_cast<std::uint16_t>((flags >> 3) & 0x7FF); }
};

// The candidates of one layer together with the map view they were collected for. SelectCache
// resets it at the start of a pass.
struct LabelCache
{
    double scale = 0;
    MapRect window{};
    MapPoint centre;
    std::uint16_t flags = 0;
    std::uint16_t modeStamp = 0;
    std::vector<LabelCandidate> candidates;
};

// Keyed by the layer's number. Map nodes do not move, so the pointer SelectCache hands out
// survives insertions for other layers, but not LblFreeCache.
std::map<std::int16_t, LabelCache>& Caches()
{
    static std::map<std::int16_t, LabelCache> caches;
    return caches;
}

// Angles are 16.16 fixed-point degrees: 65536 is one degree and 5898240 is 90.
double ToDegrees(std::int32_t fixed)
{
    return fixed / double(kFixedOne);
}

std::int32_t ToFixed(double degrees)
{
    return static_cast<std::int32_t>(std::lround(degrees * kFixedOne));
}

/// The text cut to at most n characters with trailing blanks removed.
std::string Trimmed(std::string text, std::size_t n)
{
    // The cut comes before the blanks are removed, so a blank exposed by the cut goes too: "ab cd"
    // cut to 3 gives "ab ", then "ab".
    if (text.size() > n)
        text.resize(n);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

/// A picture as an expression literal, with a delimiter it does not contain; none when it holds
/// all three.
std::optional<std::string> PictureLiteral(const std::string& picture)
{
    // The delimiters are tried in this order. A picture holding a single quote is put in double
    // quotes, and one holding both kinds of quote goes in brackets, provided neither bracket
    // occurs in it.
    for (auto [open, close] : {std::pair{'\'', '\''}, std::pair{'"', '"'}, std::pair{'[', ']'}})
        if (picture.find(open) == std::string::npos && picture.find(close) == std::string::npos)
            return std::string(1, open) + picture + std::string(1, close);
    return std::nullopt;
}

// The record's key as text, used to name the feature in the message LblText reports. An unreadable
// key gives an empty string.
std::string RecordKey(MapDatabase& db, FeatureHandle feature)
{
    std::vector<std::uint8_t> buffer(kValueBufferSize);
    if (DbGetValue(db, feature, FieldId{kPropertyKey}, buffer, static_cast<std::int32_t>(ValueType::Text)) <
        0)
        return {};
    // strnlen bounds the search for the terminator, so a value that fills the whole buffer is not
    // read beyond its end.
    return Trimmed(std::string(reinterpret_cast<const char*>(buffer.data()),
                               strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size())),
                   buffer.size());
}

/// The text of one expression for the feature; negative on failure.
int ExpressionText(MapDatabase& db, FeatureHandle feature, const std::string& expression,
                   const std::string& picture, std::string& out)
{
    std::string value;
    const ExprType type = DbEvalRecord(db, feature, expression, kExprQuiet, value, kValueBufferSize);
    // Cleared before the type is examined. A failure leaves no earlier text behind, and a result
    // that is neither number nor character yields an empty text with return 0.
    out.clear();
    if (type == ExprType::Error)
        return -1;
    // A number arrives as the raw bytes of a double, not as digits, so its size is checked before
    // the bytes are copied.
    if (type == ExprType::Number && value.size() == sizeof(double)) {
        double number = 0;
        std::memcpy(&number, value.data(), sizeof number);
        const std::optional<std::string> literal = PictureLiteral(picture);
        if (!literal)
            return -1;
        // Formatting is left to the expression evaluator by building a second expression. The
        // number 1234.5 with the picture 9,999.9 becomes TRANSFORM( 1234.5, '9,999.9'). Character
        // results skip this step, so a picture has no effect on them.
        const std::string transform = MsgFormat("TRANSFORM( %.13g, %s)", number, *literal);
        if (DbEvalRecord(db, feature, transform, kExprQuiet, value, kValueBufferSize) != ExprType::Character)
            return -1;
        out = Trimmed(value, kLabelPartMax);
    } else if (type == ExprType::Character) {
        out = Trimmed(value, kLabelPartMax);
    }
    return 0;
}

/// Reads a fixed-size property of a feature.
template <typename T> bool ReadProperty(MapDatabase& db, FeatureHandle feature, std::int32_t property, T& out)
{
    // T must be trivially copyable, because the value is copied bytewise. On failure out keeps
    // what the caller put there, which LabelFeature uses to default the angle to 0.
    std::array<std::uint8_t, sizeof(T)> bytes{};
    if (DbGetValue(db, feature, FieldId{static_cast<std::int16_t>(property)}, bytes, 0) < 0)
        return false;
    std::memcpy(&out, bytes.data(), sizeof out);
    return true;
}

bool ReadShape(MapDatabase& db, FeatureHandle feature, ShapeList& shape)
{
    // Static, so the large buffer is allocated once. Every call overwrites it, and the points are
    // copied into the caller's shape before returning.
    static std::vector<std::uint8_t> buffer(kShapeBufferSize);
    std::span<std::uint8_t> span(buffer);
    if (DbGetValue(db, feature, FieldId{kPropertyCoordinates}, span, 0) < 0)
        return false;
    // The part counts say how much of the buffer the shape fills.
    shape.cells.resize(buffer.size() / sizeof(MapPoint));
    // The whole buffer is copied, including bytes after the end of this feature's shape. Callers
    // must go through ShapeParts instead of walking the cells directly.
    std::memcpy(shape.cells.data(), buffer.data(), shape.cells.size() * sizeof(MapPoint));
    return true;
}

// Edges are inclusive: rectangles that merely touch overlap, so a point feature with an empty box
// on the area's border is still found.
bool Overlaps(const MapRect& a, const MapRect& b)
{
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

bool Inside(MapPoint p, const MapRect& r)
{
    return p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

/// The label style at an angle: the settings' style with the turned text made current.
void SetLabelStyle(const LabelSettings& settings, std::int32_t angle)
{
    // Works on a copy, so the rotation of one feature's label never gets into the layer's
    // settings.
    GraphicAttr attr = settings.attr;
    attr.text.rotation = angle;
    SGrafSetAttr(attr, kPartLine | kPartFill | kPartShadow | kPartRect | kPartText);
    SGrafSetDrawFlags(attr.drawFlags);
}

/// What one layer's labelling knows while it walks.
struct LayerPass
{
    MapDatabase& db;
    LayerId layer;
    LayerType type;
    LabelSettings settings;
    // Labels are collected as candidates and drawn after the walk, instead of during it.
    bool cacheMode = false;
    bool fitTest = false;
    MapRect vis{}; // the repainted area, page units
    LabelCache* cache = nullptr;
    // Why the walk was ended early. LabelFeature returns a plain 1 to stop, so the actual reason
    // is kept here and LblLayer reads it first.
    DrawResult result = 0;
    int countdown = kLabelYieldInterval;
};

/// The mean latitude's cosine of the visible map (latitude / longitude maps), kept until the
/// visible map or its coordinate system changes.
double VisibleLatitudeCosine()
{
    struct Seen
    {
        MapRect world = kEmptyRect;
        std::string system;
        double cosine = 1.0;
    };
    static Seen seen;
    const MapRect& world = SGrafGetWorldWindow(kElemMap);
    const std::string& system = MapProjection().def.name;
    // The cached value is good only while both the window and the coordinate system's name are
    // unchanged, so both form the key.
    if (world == seen.world && system == seen.system)
        return seen.cosine;
    MapPoint a, b;
    CrdMapToGeo(MapProjection(), {world.xmin, world.ymin}, a);
    CrdMapToGeo(MapProjection(), {world.xmax, world.ymax}, b);
    // Latitudes are in millionths of a degree. Corners at 40000000 and 50000000 average to 45
    // degrees, giving a cosine of about 0.707.
    const double degrees = (double(a.y) + double(b.y)) / 2 / 1.0e6;
    seen = {world, system, std::cos(degrees * std::numbers::pi / 180)};
    return seen.cosine;
}

/// Whether the label fits its feature: along the longest segment of a line, inside a region's box.
bool LabelFits(LayerPass& pass, const std::string& text, MapPoint point, FeatureHandle feature)
{
    // The text is measured with the current graphics style, so SetLabelStyle must have run for
    // this label first. LabelFeature keeps that order.
    if (pass.type == LayerType::Line) {
        ShapeList shape;
        if (!ReadShape(pass.db, feature, shape))
            return false;
        double longest = 0;
        // The longest segment is sought over all parts of the line, and the label must fit along
        // that single segment. A line without any segment leaves the length at 0.
        for (const ShapePart& part : ShapeParts(shape)) {
            if (const auto i = CrdLongestSegment(part.points))
                longest = std::max(longest, CrdPlanarDistance(part.points[*i], part.points[*i + 1]));
        }
        return SGrafTextBlockSize(text).x <= longest;
    }
    MapRect bounds{};
    if (!ReadProperty(pass.db, feature, kPropertyBounds, bounds))
        return false;
    std::int32_t cells[4] = {bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax};
    // The text box corners are in page units, so the region's world box is converted before the
    // two are compared.
    SGrafCvtRects(cells, 0, kCvtWorldToPage);
    const MapRect page{cells[0], cells[1], cells[2], cells[3]};
    std::array<MapPoint, 4> corners{};
    SGrafTextBoxCorners(text, point, corners);
    // All four corners are tested, so a turned label is judged by its real outline. The test is
    // against the region's bounding box, not its border.
    return std::all_of(corners.begin(), corners.end(), [&](MapPoint c) { return Inside(c, page); });
}

// Tests the label's own point first, which needs no text measurement, and then the corners of its
// box. Like LabelFits it depends on the current text style.
bool ReachesArea(const std::string& text, MapPoint point, const MapRect& vis)
{
    if (Inside(SGrafWindowToViewport(point), vis))
        return true;
    std::array<MapPoint, 4> corners{};
    SGrafTextBoxCorners(text, point, corners);
    return std::any_of(corners.begin(), corners.end(), [&](MapPoint c) { return Inside(c, vis); });
}

std::int64_t SortKey(const LabelCache& cache, MapPoint point, std::int32_t angle)
{
    // A label within 45 degrees of vertical is ranked by its vertical distance from the centre,
    // any other by its horizontal one. With the centre at (1000, 900) and a point at (1300, 500),
    // an angle of 0 gives 300 and an angle of 90 gives 400.
    const auto whole = static_cast<std::int64_t>(std::trunc(ToDegrees(angle)));
    const bool upright = std::llabs(whole - 90) <= 45 || std::llabs(whole - 270) <= 45;
    return upright ? std::llabs(std::int64_t{point.y} - cache.centre.y)
                   : std::llabs(std::int64_t{point.x} - cache.centre.x);
}

void AddCandidate(LabelCache& cache, MapPoint point, std::int32_t angle, const std::string& text,
                  FeatureHandle feature)
{
    LabelCandidate c;
    std::memcpy(c.text.data(), text.data(), std::min(text.size(), kCandidateText));
    c.flags = static_cast<std::uint16_t>(kLabelKindFeature << 3);
    // Marks that the stored text is only a prefix, so PlaceCandidates must build the full text
    // again before drawing.
    if (text.size() > kCandidateText)
        c.flags |= kCandidateTruncated;
    c.sortKey = SortKey(cache, point, angle);
    c.point = point;
    c.angle = angle;
    c.feature = feature;
    cache.candidates.push_back(c);
}

/// One feature: its label built, tested and drawn or collected. Non-zero ends the walk.
int LabelFeature(LayerPass& pass, FeatureHandle feature)
{
    // Counted before any test, so features without a label count too and a long run of them still
    // lets the image refresh. Starting from 10, the tenth feature triggers the work.
    if (--pass.countdown <= 0) {
        pass.countdown = kLabelYieldInterval;
        MapTimedRefresh();
        if (MapPrintCancelled(MapDrawnCount())) {
            pass.result = kDrawPrinterStop;
            return 1;
        }
    }
    // Polled for each feature, outside the countdown, so a user's stop does not wait for the next
    // interval.
    if (EvtPoll()) {
        pass.result = kDrawUserStop;
        return 1;
    }
    MapPoint point;
    std::int16_t hundredths = 0;
    // A feature without a label point is skipped; returning 0 lets the walk go on.
    if (!ReadProperty(pass.db, feature, kPropertyLabelPoint, point))
        return 0;
    // The result may be ignored: if the angle cannot be read, hundredths stays 0 and the label is
    // treated as horizontal.
    ReadProperty(pass.db, feature, kPropertyLabelAngle, hundredths);
    // Converts hundredths of a degree to fixed point: 4500 becomes 4500 * 65536 / 100 = 2949120,
    // which is 45 degrees.
    const std::int32_t angle =
        LblUprightAngle(static_cast<std::int32_t>(std::int64_t{hundredths} * kFixedOne / 100));
    std::string text;
    // The failure was already reported by LblText, so the walk ends here instead of repeating the
    // message for the following features.
    if (LblText(pass.db, pass.layer, pass.settings, feature, text, kLabelTextSize, false) == kLabelReported) {
        pass.result = kDrawUserStop;
        return 1;
    }
    if (text.empty())
        return 0;
    // Must come before the fit and area tests, since both measure the text in the current style
    // and at this angle.
    SetLabelStyle(pass.settings, angle);
    if (pass.fitTest && !LabelFits(pass, text, point, feature))
        return 0;
    // Collected without the repaint-area test below. The choice of one label per text then depends
    // on the whole map window and not on which part happens to be repainted.
    if (pass.cacheMode) {
        AddCandidate(*pass.cache, point, angle, text, feature);
        return 0;
    }
    if (!ReachesArea(text, point, pass.vis))
        return 0;
    const int r = LblDraw(pass.db, text, point, angle, feature, pass.settings);
    if (r < 0) {
        pass.result = static_cast<DrawResult>(r);
        return 1;
    }
    return 0;
}

/// Draws the first candidate of each distinct text, the one nearest the map's centre.
DrawResult PlaceCandidates(LayerPass& pass)
{
    LabelCache& cache = *pass.cache;
    // Sorting puts equal texts next to each other, with the lowest kind and then the smallest
    // centre distance first. The sort is stable, so candidates that tie in all three keep the
    // order of the walk.
    std::stable_sort(cache.candidates.begin(), cache.candidates.end(),
                     [](const LabelCandidate& a, const LabelCandidate& b) {
                         if (const int t = std::memcmp(a.text.data(), b.text.data(), kCandidateText); t != 0)
                             return t < 0;
                         if (a.Kind() != b.Kind())
                             return a.Kind() < b.Kind();
                         return a.sortKey < b.sortKey;
                     });
    cache.flags |= kCacheSortedByText;
    std::array<char, kCandidateText + 1> last{};
    std::memcpy(last.data(), kTextStart.data(), std::min(kTextStart.size(), kCandidateText));
    for (LabelCandidate& c : cache.candidates) {
        // The candidates are sorted, so comparing with the previous text is enough to skip every
        // repeat.
        if (std::memcmp(c.text.data(), last.data(), kCandidateText) == 0)
            continue;
        last = c.text;
        // Reads up to the terminator. For a truncated candidate this is only the prefix, and the
        // LblText call below replaces it with the full text.
        std::string text(c.text.data());
        if ((c.flags & kCandidateTruncated) != 0 && LblText(pass.db, pass.layer, pass.settings, c.feature,
                                                            text, kLabelTextSize, false) == kLabelReported)
            return kDrawUserStop;
        const int r = LblDraw(pass.db, text, c.point, c.angle, c.feature, pass.settings);
        if (r < 0)
            return static_cast<DrawResult>(r);
        std::array<MapPoint, 4> corners{};
        // Relies on the style LblDraw has just made current; the corners of a turned label would
        // be wrong under another angle.
        SGrafTextBoxCorners(text, c.point, corners);
        c.box = kEmptyRect;
        for (MapPoint p : corners)
            c.box = {std::min(c.box.xmin, p.x), std::min(c.box.ymin, p.y), std::max(c.box.xmax, p.x),
                     std::max(c.box.ymax, p.y)};
        c.flags |= kCandidatePlaced;
    }
    // Reached only when the loop ran to its end. A stop or drawing error returns earlier and
    // leaves the flag clear.
    cache.flags |= kCacheComplete;
    return 0;
}

/// The layer's cache, rebuilt for this redraw; null with error 41364 when the directory is full.
LabelCache* SelectCache(LayerId layer, LabelMode mode)
{
    auto& caches = Caches();
    // Only a layer without an entry can meet the limit. One that already has its cache gets it
    // back even when the directory holds 256.
    if (caches.find(layer.value) == caches.end() && caches.size() >= kCacheDirectoryMax) {
        ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(sizeof(LabelCache)), ErrArgKind::ShortWithMinusOne);
        return nullptr;
    }
    LabelCache& cache = caches[layer.value];
    const MapRect& window = SGrafGetWorldWindow(kElemMap);
    cache.window = window;
    // Summed in 64 bits, since two large coordinates can exceed 32: 1500000000 and 1700000000 add
    // up to 3200000000, while their mean of 1600000000 fits again.
    cache.centre = {static_cast<std::int32_t>((std::int64_t{window.xmin} + window.xmax) / 2),
                    static_cast<std::int32_t>((std::int64_t{window.ymin} + window.ymax) / 2)};
    cache.scale = 0;
    cache.modeStamp = static_cast<std::uint16_t>(mode);
    cache.flags = 0;
    cache.candidates.clear();
    return &cache;
}

/// The area whose features may reach the repainted part: the visible world, widened by 16
/// heights of a "W" when only part of the frame is repainted.
MapRect SearchArea(const LabelSettings& settings, const MapRect& vis, const MapRect& world)
{
    const MapRect& frame = SGrafGetViewport(SGrafCurrentElement());
    const double fw = double(frame.xmax) - frame.xmin, fh = double(frame.ymax) - frame.ymin;
    // Both dimensions must reach nine tenths. In a frame of 1000 by 800 a visible area of 950 by
    // 730 counts as whole, but 950 by 700 is partial because 700 is below 720.
    if (double(vis.xmax) - vis.xmin >= kPartialRepaint * fw &&
        double(vis.ymax) - vis.ymin >= kPartialRepaint * fh)
        return world;
    // The "W" is measured unrotated, so the vertical span of its corners is the height of one text
    // line.
    SetLabelStyle(settings, 0);
    const MapPoint centre{static_cast<std::int32_t>((std::int64_t{world.xmin} + world.xmax) / 2),
                          static_cast<std::int32_t>((std::int64_t{world.ymin} + world.ymax) / 2)};
    std::array<MapPoint, 4> corners{};
    SGrafTextBoxCorners("W", centre, corners);
    std::int32_t low = corners[0].y, high = corners[0].y;
    for (MapPoint p : corners) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    // In page units: a "W" 50 high widens the area by 800 on each side. This brings in features
    // that lie outside the repainted part but whose labels extend into it.
    const std::int64_t grow = std::int64_t{kWidenHeights} * (high - low);
    // The widened edges are computed in 64 bits and limited to the coordinate range before being
    // narrowed to 32.
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kCoordMin, kCoordMax));
    };
    std::int32_t cells[4] = {clamp32(vis.xmin - grow), clamp32(vis.ymin - grow), clamp32(vis.xmax + grow),
                             clamp32(vis.ymax + grow)};
    SGrafCvtRects(cells, 0, kCvtPageToWorld);
    // The widening may go past the element's window, so the result is cut back to it.
    const MapRect& window = SGrafGetWorldWindow(SGrafCurrentElement());
    return {std::max(cells[0], window.xmin), std::max(cells[1], window.ymin), std::min(cells[2], window.xmax),
            std::min(cells[3], window.ymax)};
}

} // namespace

// Converts between a text size in hundredths of a point and a height in world units at the map's
// present scale. With a window 100000 high in a frame 5000 high, size 1000 gives 1000 * 20 / 7.2,
// about 2778. Zoomed in to a window of 50000, that height gives size 2000. An empty window or
// frame gives 0.
double LblHeightSize(double value, bool toHeight)
{
    const MapRect& window = SGrafGetWorldWindow(kElemMap);
    const MapRect& viewport = SGrafGetViewport(kElemMap);
    const double wh = double(window.ymax) - window.ymin, vh = double(viewport.ymax) - viewport.ymin;
    if (wh <= 0 || vh <= 0)
        return 0;
    return toHeight ? value * (wh / vh) / kPointsPerPageUnit : value * (vh / wh) * kPointsPerPageUnit;
}

// The stored height in world units is what lasts; the text size is recomputed from it on each
// call, so labels grow and shrink with the map. This happens only when the mask asks for both
// height and text.
int LblGetSettings(MapDatabase& db, LayerId layer, std::uint16_t mask, LabelSettings& out)
{
    const int r = LyrGetLabelAttr(db, layer, mask, out);
    if (r < 0 || (mask & kHeightAndSize) != kHeightAndSize)
        return r;
    // A height of 0 means none has been set. It is derived from the stored size at the present
    // scale and saved, so later calls at other scales start from the same height.
    if (out.height == 0.0) {
        out.height = LblHeightSize(out.attr.text.size, true);
        LyrSetLabelAttr(db, layer, LabelMask::kHeight, out);
    }
    const double size = LblHeightSize(out.height, false);
    // The size field has 16 bits, and a strong zoom can exceed it, so the value is clamped before
    // the cast.
    out.attr.text.size = static_cast<std::uint16_t>(DblToInt32Clamped(size, 0, kSizeMax));
    return r;
}

// The counterpart of LblGetSettings: the size given is taken as the size seen at the present
// scale, and the matching height is stored with it. Reading back at the same scale gives the same
// size, apart from rounding and clamping.
int LblPutSettings(MapDatabase& db, LayerId layer, std::uint16_t mask, const LabelSettings& in)
{
    if ((mask & kHeightAndSize) != kHeightAndSize)
        return LyrSetLabelAttr(db, layer, mask, in);
    LabelSettings copy = in;
    copy.height = LblHeightSize(in.attr.text.size, true);
    return LyrSetLabelAttr(db, layer, mask, copy);
}

// The area is in world units, like the features' boxes. The result is that of ThmWalkLayer, so a
// non-zero value from visit ends the walk and comes back to the caller.
int LblWalkArea(MapDatabase& db, LayerId layer, const MapRect& area, const LblFeatureVisit& visit)
{
    return ThmWalkLayer(db, layer, [&](FeatureHandle h) {
        MapRect bounds{};
        // Returning 0 passes over the feature and continues; a feature whose box cannot be read is
        // treated like one outside the area.
        if (!ReadProperty(db, h, kPropertyBounds, bounds) || !Overlaps(bounds, area))
            return 0;
        return visit(h);
    });
}

int LblText(MapDatabase& db, LayerId layer, const LabelSettings& settings, FeatureHandle feature,
            std::string& out, std::size_t size, bool quiet)
{
    out.clear();
    const std::array<std::pair<const std::string*, const std::string*>, 2> parts{
        {{&settings.expression1, &settings.picture1}, {&settings.expression2, &settings.picture2}}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& expression = *parts[i].first;
        // A part is left out only when both its expression and its picture are empty.
        if (expression.empty() && parts[i].second->empty())
            continue;
        if (i == 1 && !out.empty())
            out += kLabelLineBreak;
        std::string text;
        if (ExpressionText(db, feature, expression, *parts[i].second, text) < 0) {
            // A quiet caller gets a placeholder text and a pending error, with no message shown.
            // Otherwise the error is reported at once, with the expression, layer and record key
            // in it.
            if (quiet) {
                ErrSet(kErrLabelExpression, expression, ErrArgKind::Text);
                out = MsgText(kMsgLabelFailedText);
                return kLabelQuietFailure;
            }
            const std::string layerName = LyrGetNameText(db, layer, 3, 0).value_or(std::string{});
            ErrSet(kErrLabelExpression,
                   MsgFormat(kMsgLabelExpressionFailed, Trimmed(expression, expression.size()), layerName,
                             RecordKey(db, feature)),
                   ErrArgKind::Text);
            ErrFlush();
            // Comes after the report and changes the layer's labels-on state. With the
            // kLabelReported result, which ends the labelling walk, a bad expression gives one
            // message instead of one per feature.
            LyrSetState(db, layer, LayerState::kLabelsOn, 0, 1);
            return kLabelReported;
        }
        if (text.empty())
            continue;
        // A part that does not fit is dropped whole, along with the line break just added for it.
        // With a size of 100 and 60 bytes already in out, a text of 37 fits, but one of 38 makes
        // 100 with the reserved 2 and is dropped.
        if (out.size() + text.size() + 2 < size)
            out += text;
        else if (!out.empty())
            out.pop_back();
    }
    return 0;
}

int LblDraw(MapDatabase& db, std::string_view text, MapPoint point, std::int32_t angle, FeatureHandle feature,
            const LabelSettings& settings)
{
    // The style stays current after the call, and PlaceCandidates uses it to measure the box of
    // the label just drawn.
    SetLabelStyle(settings, angle);
    const int r = SGrafDrawText(text, point);
    // The record is marked only when the drawing succeeded.
    if (r >= 0)
        FlgChangeRecord(db, feature, 0, labelledMark);
    return r;
}

// Returns the mark that was in force, so a caller can put it back after drawing with its own.
std::uint16_t LblSetLabelledMark(std::uint16_t bit)
{
    return std::exchange(labelledMark, bit);
}

DrawResult LblLayer(MapDatabase& db, const LayerDrawInfo& info, int elementIndex, const LblAreaWalk& walk)
{
    if (elementIndex != kPageMapFrame)
        return 0; // insets have no labels
    LayerPass pass{db, info.layer, info.type, {}};
    if (LblGetSettings(db, info.layer, kSettingsAll, pass.settings) < 0)
        return 0;
    const MapDisplayPrefs& prefs = MapPrefs();
    // This is the size at the present scale, as LblGetSettings computed it. Below the minimum the
    // layer gets no labels; above the maximum the labels are drawn at the maximum. A maximum of 0
    // sets no upper limit.
    const std::uint16_t size = pass.settings.attr.text.size;
    if (size < prefs.labelMinSize)
        return 0;
    if (prefs.labelMaxSize != 0 && size > prefs.labelMaxSize)
        pass.settings.attr.text.size = prefs.labelMaxSize;
    const auto mode = static_cast<LabelMode>(pass.settings.placement);
    if (mode == LabelMode::MovedOnly)
        return 0; // no moved label exists
    // One label per text applies to Line layers only; other types with that placement are drawn
    // feature by feature. The fit test needs a length or a box to measure against, so it is
    // limited to lines and regions.
    const bool lineOrRegion = info.type == LayerType::Line || info.type == LayerType::Region;
    pass.cacheMode = info.type == LayerType::Line &&
                     (mode == LabelMode::OnePerText || mode == LabelMode::OnePerTextFitting);
    pass.fitTest = lineOrRegion && (mode == LabelMode::Fitting || mode == LabelMode::OnePerTextFitting);

    MapRect world{};
    // Without a visible rectangle there is nothing to label. The result is 1 and not negative, so
    // LblAllLayers carries on with the next layer.
    if (!SGrafElementViewportRect(SGrafCurrentElement(), pass.vis) ||
        !SGrafElementWorldRect(SGrafCurrentElement(), world))
        return 1;
    MapRect area = SearchArea(pass.settings, pass.vis, world);
    if (pass.cacheMode) {
        pass.cache = SelectCache(info.layer, mode);
        if (pass.cache == nullptr)
            return kDrawUserStop;
        // Candidates come from the whole map window even in a partial repaint, so the label picked
        // for a text stays the same whichever part is redrawn.
        area = pass.cache->window;
    }
    const LblFeatureVisit visit = [&pass](FeatureHandle h) { return LabelFeature(pass, h); };
    // A caller's own walk takes the place of the plain one. It must stop at the first non-zero
    // result of visit, as LblWalkArea does, or labelling would continue after a stop.
    const int walked = walk ? walk(db, info.layer, area, visit) : LblWalkArea(db, info.layer, area, visit);
    // Tested before walked, which is just 1 when LabelFeature ended the walk and would hide the
    // reason.
    if (pass.result < 0)
        return pass.result;
    if (walked < 0)
        return static_cast<DrawResult>(walked);
    return pass.cacheMode ? PlaceCandidates(pass) : 0;
}

DrawResult LblAllLayers(MapDatabase& db, std::span<const LayerDrawInfo> drawList, int elementIndex,
                        const LblAreaWalk& walk)
{
    DrawResult result = 0;
    for (const LayerDrawInfo& info : drawList) {
        if ((info.drawMask & kLayerDrawLabels) == 0)
            continue;
        result = LblLayer(db, info, elementIndex, walk);
        // Only a negative result ends the loop. Otherwise the value returned is that of the last
        // layer labelled, or 0 when none was.
        if (result < 0)
            break;
    }
    return result;
}

std::int32_t LblUprightAngle(std::int32_t angle)
{
    const double a = ToDegrees(angle);
    // Turns text that would stand on its head by half a circle: 120 becomes 300 and 200 becomes
    // 20. Exactly 90 and 270 are left alone.
    if (MapProjection().kind != ProjectionKind::LatLon)
        return a > 90 && a < 270 ? ToFixed(std::fmod(a + 180, 360)) : angle;
    const double radians = a * std::numbers::pi / 180;
    // Within about 4.4 degrees of vertical the tangent grows without bound, so the angle is
    // returned as it is.
    if (std::fabs(std::sin(radians)) > kUprightSine)
        return angle;
    const double cosine = VisibleLatitudeCosine();
    // On these maps the angle is adjusted for the mean latitude. At 60 degrees the cosine is 0.5,
    // so 30 degrees becomes atan(0.577 / 0.5), about 49. The arctangent stays between -90 and 90,
    // so the text is upright without a separate half turn. A cosine of 0 gives 0 instead of a
    // division by zero.
    double result = cosine == 0 ? 0 : std::atan(std::tan(radians) / cosine) * 180 / std::numbers::pi;
    if (std::trunc(a) < 1 && result < 0)
        result += 360;
    return ToFixed(result);
}

int LblWriteEdits(MapDatabase&, TokStream&)
{
    return 0;
}

// Destroys the caches of all layers, so it must not run during LblLayer, whose pass holds a
// pointer into them.
void LblFreeCache()
{
    Caches().clear();
}
