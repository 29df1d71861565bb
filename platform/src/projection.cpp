// The projection layer over PROJ. Working objects live in one cache for the whole run, keyed by
// the library's definition text, so a description is set up once however often it is asked for.
//
// The library is opened when the first projection is made, not when the program loads: drawing in
// longitude and latitude needs none of it, and it brings some thirty libraries of its own. Every
// entry point is bound at that moment or the library counts as missing; a missing library makes
// every ProjCreate fail with the loader's reason, and no other function reaches it (they need an id).
#include "platform/projection.h"

#include "projlibrary.h"
#include "sharedlib.h"

#include <cmath>
#include <fmt/format.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/// The soname of the library the build found.
constexpr const char* kProjLibrary = TAVOR_PROJ_SONAME;

/// The library and the working objects. Made by the first ProjCreate, whose making opens the
/// library: its own statics are then set up before the cache's, and so outlive it at exit, when the
/// cache destroys its objects through it.
struct ProjCache
{
    std::string openError;      // why the library cannot be opened, given by every ProjCreate
    std::optional<ProjApi> api; // empty when the library cannot be opened
    PJ_CONTEXT* context = nullptr;
    std::vector<PJ*> objects; // id - 1 indexes this
    std::unordered_map<std::string, std::uint32_t> byText;
    std::string lastError;

    ProjCache() : api(ProjOpenLibrary(kProjLibrary, openError))
    {
        if (!api)
            return;
        context = api->contextCreate();
        api->logLevel(context, PJ_LOG_NONE);
        api->setEnableNetwork(context, 0);
    }
    ~ProjCache()
    {
        if (!api)
            return;
        for (PJ* object : objects)
            api->destroy(object);
        api->contextDestroy(context);
    }
    ProjCache(const ProjCache&) = delete;
    ProjCache& operator=(const ProjCache&) = delete;
};

/// Whether the cache has been made; nothing but ProjCreate makes it.
bool cacheMade = false;

ProjCache& Cache()
{
    static ProjCache cache;
    cacheMade = true;
    return cache;
}

/// The working object of an id; null for 0 and for an id no ProjCreate gave (which never opens the
/// library).
PJ* Object(ProjId id)
{
    if (id.value == 0 || !cacheMade)
        return nullptr;
    ProjCache& cache = Cache();
    if (id.value > cache.objects.size())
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
    const ProjApi& api = *Cache().api; // an object was made, so the library is open
    api.errnoReset(object);
    PJ_COORD c = api.coord(in.x, in.y, 0.0, 0.0);
    const PJ_COORD out = api.trans(object, direction, c);
    if (api.errnoOf(object) != 0)
        return std::nullopt;
    const ProjXY result{out.xy.x, out.xy.y};
    if (!Finite(result) || result.x == HUGE_VAL)
        return std::nullopt;
    return result;
}

} // namespace

std::optional<ProjApi> ProjOpenLibrary(const char* soname, std::string& error)
{
    constexpr const char* kWhat = "projection library";
    void* library = SharedLibOpen(soname, kWhat, error);
    if (library == nullptr)
        return std::nullopt;
    ProjApi api;
    SharedLibBinder bind(library);
    bind("proj_context_create", api.contextCreate);
    bind("proj_context_destroy", api.contextDestroy);
    bind("proj_log_level", api.logLevel);
    bind("proj_context_set_enable_network", api.setEnableNetwork);
    bind("proj_context_errno", api.contextErrno);
    bind("proj_context_errno_string", api.contextErrnoString);
    bind("proj_create", api.create);
    bind("proj_destroy", api.destroy);
    bind("proj_errno", api.errnoOf);
    bind("proj_errno_reset", api.errnoReset);
    bind("proj_coord", api.coord);
    bind("proj_trans", api.trans);
    bind("proj_factors", api.factors);
    bind("proj_torad", api.toRadians);
    bind("proj_todeg", api.toDegrees);
    if (!bind.Complete(soname, kWhat, error))
        return std::nullopt;
    return api;
}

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
    if (!cache.api) {
        cache.lastError = cache.openError;
        return ProjId{};
    }
    const ProjApi* api = &*cache.api;
    PJ* object = api->create(cache.context, text.c_str());
    if (object == nullptr) {
        cache.lastError = api->contextErrnoString(cache.context, api->contextErrno(cache.context));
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
    if (Object(id) == nullptr)
        return std::nullopt;
    const ProjApi& api = *Cache().api;
    return Transform(id, PJ_FWD, {api.toRadians(lonLat.x), api.toRadians(lonLat.y)});
}

std::optional<ProjXY> ProjInverse(ProjId id, ProjXY plane)
{
    const auto radians = Transform(id, PJ_INV, plane);
    if (!radians)
        return std::nullopt;
    const ProjApi& api = *Cache().api; // the transformation succeeded, so the library is open
    return ProjXY{api.toDegrees(radians->x), api.toDegrees(radians->y)};
}

std::optional<double> ProjParallelScale(ProjId id, ProjXY lonLat)
{
    PJ* object = Object(id);
    if (object == nullptr || !Finite(lonLat))
        return std::nullopt;
    const ProjApi& api = *Cache().api;
    api.errnoReset(object);
    const PJ_FACTORS factors =
        api.factors(object, api.coord(api.toRadians(lonLat.x), api.toRadians(lonLat.y), 0, 0));
    if (api.errnoOf(object) != 0 || !std::isfinite(factors.parallel_scale) || factors.parallel_scale <= 0.0)
        return std::nullopt;
    return factors.parallel_scale;
}

std::string ProjLastError()
{
    return cacheMade ? Cache().lastError : std::string();
}
