// The projection layer over PROJ. Working objects live in one cache for the whole run, keyed by
// the library's definition text, so a description is set up once however often it is asked for.
#include "platform/projection.h"

#include <cmath>
#include <fmt/format.h>
#include <proj.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct ProjCache
{
    PJ_CONTEXT* context = nullptr;
    std::vector<PJ*> objects; // id - 1 indexes this
    std::unordered_map<std::string, std::uint32_t> byText;
    std::string lastError;

    ProjCache()
    {
        context = proj_context_create();
        proj_log_level(context, PJ_LOG_NONE);
        proj_context_set_enable_network(context, 0);
    }
    ~ProjCache()
    {
        for (PJ* object : objects)
            proj_destroy(object);
        proj_context_destroy(context);
    }
    ProjCache(const ProjCache&) = delete;
    ProjCache& operator=(const ProjCache&) = delete;
};

ProjCache& Cache()
{
    static ProjCache cache;
    return cache;
}

PJ* Object(ProjId id)
{
    ProjCache& cache = Cache();
    if (id.value == 0 || id.value > cache.objects.size())
        return nullptr;
    return cache.objects[id.value - 1];
}

std::string Number(double value)
{
    return fmt::format("{:.17g}", value);
}

/// The method's own part of the definition text.
std::string MethodText(const ProjDefinition& d)
{
    const double fe = d.falseEasting * d.metresPerUnit; // the library takes false offsets in metres
    const double fn = d.falseNorthing * d.metresPerUnit;
    const std::string offsets = fmt::format(" +x_0={} +y_0={}", Number(fe), Number(fn));
    switch (d.method) {
    case ProjMethod::LambertConformal:
        return fmt::format("+proj=lcc +lat_1={} +lat_2={} +lat_0={} +lon_0={}", Number(d.standardParallel1),
                           Number(d.standardParallel2), Number(d.latitudeOfOrigin),
                           Number(d.centralMeridian)) +
               offsets;
    case ProjMethod::LambertTangent:
        return fmt::format("+proj=lcc +lat_1={0} +lat_0={0} +lon_0={1} +k_0={2}", Number(d.latitudeOfOrigin),
                           Number(d.centralMeridian), Number(d.scaleFactor)) +
               offsets;
    case ProjMethod::AlbersEqualArea:
        return fmt::format("+proj=aea +lat_1={} +lat_2={} +lat_0={} +lon_0={}", Number(d.standardParallel1),
                           Number(d.standardParallel2), Number(d.latitudeOfOrigin),
                           Number(d.centralMeridian)) +
               offsets;
    case ProjMethod::TransverseMercator:
        return fmt::format("+proj=tmerc +lat_0={} +lon_0={} +k_0={}", Number(d.latitudeOfOrigin),
                           Number(d.centralMeridian), Number(d.scaleFactor)) +
               offsets;
    case ProjMethod::ObliqueMercatorCentre:
        return fmt::format("+proj=omerc +lat_0={} +lonc={} +alpha={} +k_0={}", Number(d.latitudeOfOrigin),
                           Number(d.centralMeridian), Number(d.azimuth), Number(d.scaleFactor)) +
               (d.rectified ? offsets : std::string(" +no_rot"));
    case ProjMethod::ObliqueMercatorTwoPoint:
        return fmt::format("+proj=omerc +lat_0={} +lat_1={} +lon_1={} +lat_2={} +lon_2={} +k_0={}",
                           Number(d.latitudeOfOrigin), Number(d.point1Latitude), Number(d.point1Longitude),
                           Number(d.point2Latitude), Number(d.point2Longitude), Number(d.scaleFactor)) +
               (d.rectified ? offsets : std::string(" +no_rot"));
    case ProjMethod::Miller:
        return fmt::format("+proj=mill +lon_0={}", Number(d.centralMeridian));
    case ProjMethod::Mercator:
        return fmt::format("+proj=merc +lon_0={}", Number(d.centralMeridian));
    case ProjMethod::Robinson:
        return fmt::format("+proj=robin +lon_0={}", Number(d.centralMeridian));
    case ProjMethod::AzimuthalEquidistant:
        return fmt::format("+proj=aeqd +lat_0={} +lon_0={}", Number(d.latitudeOfOrigin),
                           Number(d.centralMeridian)) +
               offsets;
    }
    return {};
}

bool Finite(ProjXY p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

/// Runs one transformation; nullopt when the library reports an error or gives no finite value.
std::optional<ProjXY> Transform(ProjId id, PJ_DIRECTION direction, ProjXY in)
{
    PJ* object = Object(id);
    if (object == nullptr || !Finite(in))
        return std::nullopt;
    proj_errno_reset(object);
    PJ_COORD c = proj_coord(in.x, in.y, 0.0, 0.0);
    const PJ_COORD out = proj_trans(object, direction, c);
    if (proj_errno(object) != 0)
        return std::nullopt;
    const ProjXY result{out.xy.x, out.xy.y};
    if (!Finite(result) || result.x == HUGE_VAL)
        return std::nullopt;
    return result;
}

} // namespace

std::string ProjDefinitionText(const ProjDefinition& d)
{
    std::string ellipsoid = d.ellipsoid.inverseFlattening == 0.0
                                ? fmt::format(" +R={}", Number(d.ellipsoid.semiMajor))
                                : fmt::format(" +a={} +rf={}", Number(d.ellipsoid.semiMajor),
                                              Number(d.ellipsoid.inverseFlattening));
    return MethodText(d) + ellipsoid + fmt::format(" +to_meter={}", Number(d.metresPerUnit));
}

ProjId ProjCreate(const ProjDefinition& definition)
{
    ProjCache& cache = Cache();
    const std::string text = ProjDefinitionText(definition);
    if (const auto found = cache.byText.find(text); found != cache.byText.end()) {
        cache.lastError.clear();
        return ProjId{found->second};
    }
    PJ* object = proj_create(cache.context, text.c_str());
    if (object == nullptr) {
        cache.lastError = proj_context_errno_string(cache.context, proj_context_errno(cache.context));
        return ProjId{};
    }
    cache.objects.push_back(object);
    const auto id = static_cast<std::uint32_t>(cache.objects.size());
    cache.byText.emplace(text, id);
    cache.lastError.clear();
    return ProjId{id};
}

std::optional<ProjXY> ProjForward(ProjId id, ProjXY lonLat)
{
    return Transform(id, PJ_FWD, {proj_torad(lonLat.x), proj_torad(lonLat.y)});
}

std::optional<ProjXY> ProjInverse(ProjId id, ProjXY plane)
{
    const auto radians = Transform(id, PJ_INV, plane);
    if (!radians)
        return std::nullopt;
    return ProjXY{proj_todeg(radians->x), proj_todeg(radians->y)};
}

std::optional<double> ProjParallelScale(ProjId id, ProjXY lonLat)
{
    PJ* object = Object(id);
    if (object == nullptr || !Finite(lonLat))
        return std::nullopt;
    proj_errno_reset(object);
    const PJ_FACTORS factors =
        proj_factors(object, proj_coord(proj_torad(lonLat.x), proj_torad(lonLat.y), 0, 0));
    if (proj_errno(object) != 0 || !std::isfinite(factors.parallel_scale) || factors.parallel_scale <= 0.0)
        return std::nullopt;
    return factors.parallel_scale;
}

std::string ProjLastError()
{
    return Cache().lastError;
}
