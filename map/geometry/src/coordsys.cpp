// The coordinate-system kit and the conversions of map points.
#include "geometry/coordsys.h"

#include "geometry/numeric.h"
#include "geometry_messages.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

// Converts map points between coordinate systems by way of longitude and latitude in millionths of
// a degree, and prepares the projection objects that the conversions read. One shared KitState
// holds the dictionary directory, the two dictionaries, the last kit error and the map and
// geographic projections. CrdKitStart sets the directory and comes first; a definition, found by
// CrdParseName or supplied by the caller, then goes through CrdSetupProjection, which resolves its
// key and datum and creates the transform. Point conversions report failure by returning 0 and
// writing a fault point, and leave the kit error alone.
constexpr double kMicro = 0.000001;
constexpr double kMillion = 1000000.0;
constexpr double kMetresPerFoot = 0.3048;
// 179.9 and 89.9 degrees, just inside the limits, so that a geographic fault point is still a
// legal longitude and latitude.
constexpr std::int32_t kFaultLongitude = 179900000;
constexpr std::int32_t kFaultLatitude = 89900000;

struct KitState
{
    std::filesystem::path dir;
    // Empty until the first look-up reads the file. A failed read leaves it empty, so the next
    // look-up tries again.
    std::optional<std::vector<CoordSysDef>> systems;
    std::optional<std::vector<DatumDef>> datums;
    int lastError = kKitOk;
    ProjectionObject mapProjection;
    ProjectionObject geoProjection;
};

// The state is built on the first call. MapProjection and GeoProjection hand out references to its
// members, so a change made through them is seen by all later conversions.
KitState& Kit()
{
    static KitState state;
    return state;
}

// An empty file is no failure here: it gives an empty vector, which the decoder then refuses for
// lack of a header.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

/// Reads one dictionary on first use; sets the kit error and gives null when it cannot.
template <typename Record, typename Decode>
const std::vector<Record>* Dictionary(std::optional<std::vector<Record>>& cache, const char* file,
                                      Decode decode)
{
    KitState& kit = Kit();
    if (!cache) {
        const auto bytes = ReadFile(kit.dir / file);
        if (!bytes) {
            kit.lastError = kKitNoDictionary;
            return nullptr;
        }
        // A refused file leaves the cache empty, because the decoder's null is what gets stored.
        cache = decode(*bytes);
        if (!cache) {
            kit.lastError = kKitBadDictionary;
            return nullptr;
        }
    }
    // Points into the kit state, so it holds only until CrdKitStart replaces that state.
    return &*cache;
}

const std::vector<CoordSysDef>* Systems()
{
    return Dictionary(Kit().systems, "COORDSYS", CoordSysFileDecode);
}

const std::vector<DatumDef>* Datums()
{
    return Dictionary(Kit().datums, "DATUMS", DatumsFileDecode);
}

double Param(const CoordSysDef& def, int slot)
{
    return def.param[static_cast<std::size_t>(slot)];
}

/// The length of one map unit in metres: the unit length is in metres for a metric unit text
/// (first letter M), else in feet.
double MetresPerUnit(const CoordSysDef& def)
{
    // An empty text or a lower-case m also counts as feet: a unit length of 3 then gives 0.9144
    // metres.
    return !def.unit.empty() && def.unit[0] == 'M' ? def.unitLength : def.unitLength * kMetresPerFoot;
}

/// Reads a named parameter of a key through its slot (0 when the key does not use it).
double Named(const CoordSysDef& def, ProjKeyIndex key, std::string_view name, double otherwise = 0.0)
{
    const auto slot = ProjKeyParamSlot(key, name);
    return slot ? Param(def, *slot) : otherwise;
}

// Reads each parameter by name, so one routine serves all keys although they keep the same name in
// different slots. Names that the key does not use come back as their defaults.
ProjDefinition Definition(const CoordSysDef& def, ProjKeyIndex key, const DatumDef& datum)
{
    ProjDefinition d;
    d.ellipsoid = {datum.semiMajor, datum.inverseFlattening};
    d.metresPerUnit = MetresPerUnit(def);
    d.latitudeOfOrigin = Named(def, key, "lat0");
    d.centralMeridian = Named(def, key, "lon0");
    d.standardParallel1 = Named(def, key, "lat1");
    d.standardParallel2 = Named(def, key, "lat2");
    // Defaults to 1 rather than 0, since a factor of 0 would shrink the whole plane to a point.
    d.scaleFactor = Named(def, key, "k0", 1.0);
    d.falseEasting = Named(def, key, "x0");
    d.falseNorthing = Named(def, key, "y0");
    switch (key) {
    case ProjKeyIndex::LM:
        d.method = ProjMethod::LambertConformal;
        break;
    case ProjKeyIndex::LMTAN:
        d.method = ProjMethod::LambertTangent;
        break;
    case ProjKeyIndex::AE:
        d.method = ProjMethod::AlbersEqualArea;
        break;
    case ProjKeyIndex::TM:
        d.method = ProjMethod::TransverseMercator;
        break;
    case ProjKeyIndex::HOM1UV:
    case ProjKeyIndex::HOM1XY:
        // These keys have no lon0 or lat0 slot, so the zeros read above are replaced by the
        // centre's own coordinates. The UV form has no x0 or y0 slot either, which leaves its
        // false origin at 0.
        d.method = ProjMethod::ObliqueMercatorCentre;
        d.azimuth = Named(def, key, "azimuth");
        d.centralMeridian = Named(def, key, "lonc");
        d.latitudeOfOrigin = Named(def, key, "latc");
        d.rectified = key == ProjKeyIndex::HOM1XY;
        break;
    case ProjKeyIndex::HOM2UV:
    case ProjKeyIndex::HOM2XY:
        d.method = ProjMethod::ObliqueMercatorTwoPoint;
        d.point1Longitude = Named(def, key, "lon1");
        // For the two-point keys, lat1 and lat2 are the latitudes of the two points, already read
        // above under the names of the standard parallels.
        d.point1Latitude = d.standardParallel1;
        d.point2Longitude = Named(def, key, "lon2");
        d.point2Latitude = d.standardParallel2;
        d.rectified = key == ProjKeyIndex::HOM2XY;
        break;
    case ProjKeyIndex::MILLER:
        d.method = ProjMethod::Miller;
        break;
    case ProjKeyIndex::MERC:
        d.method = ProjMethod::Mercator;
        break;
    case ProjKeyIndex::ROBIN:
        d.method = ProjMethod::Robinson;
        break;
    case ProjKeyIndex::AZMED:
        d.method = ProjMethod::AzimuthalEquidistant;
        break;
    case ProjKeyIndex::LL:
    case ProjKeyIndex::UNIT:
        break;
    }
    return d;
}

// Any other key counts as projected, even an unknown one; KitSetup refuses those before it asks
// for the kind.
ProjectionKind KindOf(std::string_view key)
{
    if (key == "LL")
        return ProjectionKind::LatLon;
    if (key == "UNIT")
        return ProjectionKind::Units;
    return ProjectionKind::Projected;
}

/// The kit's set-up: 0, or -1 with the kit error set.
int KitSetup(const CoordSysDef& def, ProjectionObject& proj)
{
    // The object is marked unusable and loses its old transform before the first check, so after a
    // failure it cannot go on converting with the previous system. Its definition is replaced in
    // either case.
    KitState& kit = Kit();
    proj.def = def;
    proj.usable = false;
    proj.transform = ProjId{};
    const auto key = ProjKeyFind(def.key);
    if (!key) {
        kit.lastError = kKitBadKey;
        return -1;
    }
    const auto* datums = Datums();
    if (datums == nullptr)
        return -1;
    // The search runs to the end, so of several datums with the same name the last one is taken.
    const DatumDef* datum = nullptr;
    for (const DatumDef& d : *datums)
        if (d.name == def.datum)
            datum = &d;
    if (datum == nullptr) {
        kit.lastError = kKitNoDatum;
        return -1;
    }
    proj.datum = *datum;
    // Map units per metre. It stays 1 for LL and UNIT whatever the record held, and is set below
    // for projected systems.
    proj.def.derivedScale = 1.0;
    if (KindOf(def.key) == ProjectionKind::Projected) {
        const double metres = MetresPerUnit(def);
        // Rules out NaN, infinity, zero and negative lengths, for which the reciprocal below would
        // have no meaning.
        if (!std::isfinite(metres) || metres <= 0.0) {
            kit.lastError = kKitBadParameters;
            return -1;
        }
        proj.transform = ProjCreate(Definition(def, *key, *datum));
        if (!proj.transform) {
            kit.lastError = kKitBadParameters;
            return -1;
        }
        // For a unit of one foot this is 1 / 0.3048, about 3.2808 units per metre.
        proj.def.derivedScale = 1.0 / metres;
    }
    proj.usable = true;
    kit.lastError = kKitOk;
    return 0;
}

/// Ground length over plane length at a longitude and latitude in degrees.
std::optional<double> KitScale(const ProjectionObject& proj, ProjXY lonLat)
{
    const auto k = ProjParallelScale(proj.transform, lonLat);
    if (!k)
        return std::nullopt;
    // A scale factor of 0.9996 on the plane gives about 1.0004 metres of ground for each plane
    // metre.
    return 1.0 / *k;
}

// Both coordinates must fit into 32 bits; if either does not, the whole point is refused and never
// half converted.
std::optional<MapPoint> ToMapPoint(double x, double y)
{
    const auto ix = DblToInt32(x);
    const auto iy = DblToInt32(y);
    if (!ix || !iy)
        return std::nullopt;
    return MapPoint{*ix, *iy};
}

std::optional<MapPoint> MapToGeo(const ProjectionObject& proj, MapPoint in)
{
    if (!proj.usable)
        return std::nullopt;
    // LL and UNIT have no transform, so their coordinates pass through unchanged.
    if (proj.kind != ProjectionKind::Projected)
        return in;
    const auto lonLat = ProjInverse(proj.transform, {static_cast<double>(in.x), static_cast<double>(in.y)});
    if (!lonLat)
        return std::nullopt;
    // The inverse gives degrees, map points hold millionths: 12.5 becomes 12500000.
    return ToMapPoint(lonLat->x * kMillion, lonLat->y * kMillion);
}

std::optional<MapPoint> GeoToMap(const ProjectionObject& proj, MapPoint in)
{
    if (!proj.usable)
        return std::nullopt;
    if (proj.kind != ProjectionKind::Projected)
        return in;
    // A latitude beyond the limit is projected as if it lay on the limit, not refused. The
    // longitude goes in as it is.
    const ProjXY lonLat{in.x * kMicro, CrdClampLatitude(in.y) * kMicro};
    const auto plane = ProjForward(proj.transform, lonLat);
    if (!plane)
        return std::nullopt;
    return ToMapPoint(plane->x, plane->y);
}

} // namespace

void CrdKitStart(const std::filesystem::path& dictionaryDir)
{
    // Replaces everything at once: dictionaries, last error and both projections. References from
    // MapProjection stay valid but then show a default object, so the projections must be set up
    // again.
    Kit() = KitState{};
    Kit().dir = dictionaryDir;
}

int CrdKitLastError()
{
    return Kit().lastError;
}

ProjectionObject& MapProjection()
{
    return Kit().mapProjection;
}

ProjectionObject& GeoProjection()
{
    return Kit().geoProjection;
}

// Returns 0 when found, -1 when the dictionary cannot be read and -2 when it has no such name. The
// definition is written only on 0.
int CrdParseName(std::string_view name, CoordSysDef& def)
{
    KitState& kit = Kit();
    // This one name stands for the current map projection and is answered without a dictionary.
    if (name == MsgText(kMsgMapSystemName)) {
        def = kit.mapProjection.def;
        return 0;
    }
    const auto* systems = Systems();
    if (systems == nullptr)
        return -1;
    for (const CoordSysDef& d : *systems)
        if (d.name == name) {
            def = d;
            kit.lastError = kKitOk;
            return 0;
        }
    kit.lastError = kKitNameNotFound;
    return -2;
}

int CrdSetupProjection(const CoordSysDef& def, ProjectionObject& proj)
{
    const int result = KitSetup(def, proj);
    // Set even when the set-up failed, so the kind can describe a system whose object is not
    // usable.
    proj.kind = KindOf(def.key);
    return result;
}

// Bit p of the mask selects parameter p; unselected parameters may differ without effect.
int CrdSameParams(const CoordSysDef& a, const CoordSysDef& b, std::uint16_t mask)
{
    if ((mask & (1u << kParamDatum)) && a.datum != b.datum)
        return 0;
    if ((mask & (1u << kParamUnitText)) && a.unit != b.unit)
        return 0;
    // The comparison is exact, with no tolerance. Written as a negated equality, it also makes a
    // NaN count as different, even from another NaN.
    for (int p = kParamUnitFactor; p < kCoordSysParamCount; ++p)
        if ((mask & (1u << p)) &&
            !(a.param[static_cast<std::size_t>(p)] == b.param[static_cast<std::size_t>(p)]))
            return 0;
    return 1;
}

// Only the parameters in the key's mask count, so leftovers in unused slots do not matter. An
// unknown key gives 0 even for two identical definitions.
int CrdSameSystem(const CoordSysDef& a, const CoordSysDef& b)
{
    if (a.key != b.key)
        return 0;
    const auto key = ProjKeyFind(a.key);
    if (!key)
        return 0;
    return CrdSameParams(a, b, kCompareMasks[static_cast<std::size_t>(*key)]);
}

int CrdMapToGeo(const ProjectionObject& proj, MapPoint in, MapPoint& out)
{
    const auto result = MapToGeo(proj, in);
    // The fault point keeps the signs of the input: (-5, 7) gives (-179900000, 89900000).
    out = result ? *result : CrdFaultPoint(in, true);
    return result ? 1 : 0;
}

int CrdGeoToMap(const ProjectionObject& proj, MapPoint in, MapPoint& out)
{
    const auto result = GeoToMap(proj, in);
    out = result ? *result : CrdFaultPoint(in, MapProjection().kind == ProjectionKind::LatLon);
    return result ? 1 : 0;
}

// The input is taken by value, so the output may be the very same point; CrdConvertShape relies on
// this.
int CrdConvertPoint(const ProjectionObject& from, MapPoint in, const ProjectionObject& to, MapPoint& out)
{
    // Copying spares the point the rounding of a trip through longitude and latitude and back.
    if (CrdSameSystem(from.def, to.def)) {
        out = in;
        return 1;
    }
    MapPoint geo;
    // The second step runs even after the first has failed, on the fault point, so the output is
    // written on every path. The result is 1 only when both steps gave 1.
    const int first = CrdMapToGeo(from, in, geo);
    const int second = CrdGeoToMap(to, geo, out);
    return first & second;
}

double CrdScaleAt(const ProjectionObject& proj, MapPoint point)
{
    if (!proj.usable)
        return 1.0;
    switch (proj.kind) {
    case ProjectionKind::LatLon:
        // The length of a millionth of a degree along the parallel: at latitude 60 it is half that
        // at the equator.
        return std::cos(CrdClampLatitude(point.y) * kMicro * kDegreesToRadians) * kMetresPerMicrodegree;
    case ProjectionKind::Units:
        return 1.0 / proj.def.derivedScale;
    case ProjectionKind::Projected:
        break;
    }
    const auto lonLat =
        ProjInverse(proj.transform, {static_cast<double>(point.x), static_cast<double>(point.y)});
    if (!lonLat)
        return 1.0;
    // Kept off the poles, where a parallel shrinks to a point and its scale has no usable value.
    const auto scale = KitScale(proj, {lonLat->x, std::clamp(lonLat->y, -89.99, 89.99)});
    // Dividing by units per metre gives ground metres per map unit: 1.0004 with a foot as unit
    // gives about 0.3049.
    return scale ? *scale / proj.def.derivedScale : 1.0;
}

std::int32_t CrdClampLatitude(std::int32_t v)
{
    return std::clamp(v, -kMaxLatitude, kMaxLatitude);
}

MapPoint CrdFaultPoint(MapPoint point, bool geographic)
{
    // Zero counts as positive, so (0, 0) gives the north-eastern fault point.
    if (geographic)
        return {point.x >= 0 ? kFaultLongitude : -kFaultLongitude,
                point.y >= 0 ? kFaultLatitude : -kFaultLatitude};
    return {point.x >= 0 ? kCoordMax : kCoordMin, point.y >= 0 ? kCoordMax : kCoordMin};
}
