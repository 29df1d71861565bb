// Coordinate systems: the dictionary kit, working projection objects and point conversion.
//
// The kit reads COORDSYS and DATUMS from its dictionary directory (set at start-up) and sets up a
// ProjectionObject from a definition: the datum's ellipsoid (no datum shift), the working
// projection of the platform layer, the derived scale and the kind. Map coordinates are signed
// 32-bit integers: millionths of a degree for kind LatLon ("LL"), plain units for kind Units
// ("UNIT"), projected units for every other key. A conversion that cannot be done (a point the
// projection refuses, a result that is not finite or outside 32 bits) gives the substitute point
// of CrdFaultPoint and a result of 0, so a caller that ignores the result still lands on the
// correct side of the map. State: the directory, the dictionaries read from it, the last kit error
// and the two global objects MapProjection and GeoProjection; CrdKitStart resets all of it.
#pragma once

#include "geometry/coordsys_def.h"
#include "geometry/types.h"
#include "platform/projection.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

enum class ProjectionKind : std::uint8_t
{
    Projected = 0,
    LatLon = 1,
    Units = 2,
};

/// Kit error codes (CrdKitLastError).
inline constexpr int kKitOk = 0;
inline constexpr int kKitNoDictionary = 101;  // COORDSYS or DATUMS missing or unreadable
inline constexpr int kKitBadDictionary = 102; // a dictionary file is damaged
inline constexpr int kKitNameNotFound = 103;  // the name is not in COORDSYS
inline constexpr int kKitBadKey = 104;        // the key is not among the fourteen
inline constexpr int kKitNoDatum = 105;       // the datum is not in DATUMS
inline constexpr int kKitBadParameters = 106; // the projection refused the parameters

struct ProjectionObject
{
    CoordSysDef def;
    DatumDef datum;
    ProjId transform;
    ProjectionKind kind = ProjectionKind::LatLon;
    bool usable = false;
};

/// Latitudes are limited to this many millionths of a degree before they reach the kit.
inline constexpr std::int32_t kMaxLatitude = 89990000;
/// Metres in a millionth of a degree of arc at the equator.
inline constexpr double kMetresPerMicrodegree = 0.1113207;
inline constexpr double kDegreesToRadians = 0.017453292519943295;

/// Starts the kit over: sets its dictionary directory, forgets what it read and resets both
/// global projection objects.
void CrdKitStart(const std::filesystem::path& dictionaryDir);

/// The kit's last error code (kKitOk after a success).
int CrdKitLastError();

/// The map's own system and the latitude / longitude system of the run.
ProjectionObject& MapProjection();
ProjectionObject& GeoProjection();

/// Fills def with the definition of a name: the map's own definition for the built-in map-system
/// name, else the COORDSYS record. 0 on success; -2 when COORDSYS has no such name; -1 for any
/// other failure. def is unchanged on failure.
int CrdParseName(std::string_view name, CoordSysDef& def);

/// Sets up proj from def and records its kind (also when the set-up fails). 0, or -1 when the key
/// is not among the fourteen, the datum is missing or the projection refuses the parameters.
int CrdSetupProjection(const CoordSysDef& def, ProjectionObject& proj);

/// 1 when every parameter whose bit is set in mask holds the same value in both definitions.
int CrdSameParams(const CoordSysDef& a, const CoordSysDef& b, std::uint16_t mask);

/// 1 when both have the same key and the key's parameters agree; 0 otherwise or for an unknown key.
int CrdSameSystem(const CoordSysDef& a, const CoordSysDef& b);

/// Map coordinates of proj to latitude / longitude; 1, or 0 with the substitute point.
int CrdMapToGeo(const ProjectionObject& proj, MapPoint in, MapPoint& out);

/// Latitude / longitude to map coordinates of proj; 1, or 0 with the substitute point.
int CrdGeoToMap(const ProjectionObject& proj, MapPoint in, MapPoint& out);

/// From one system to another (a copy when they are the same system); 1, or 0 when a step failed.
int CrdConvertPoint(const ProjectionObject& from, MapPoint in, const ProjectionObject& to, MapPoint& out);

/// Ground metres per map unit at a point (for a plain-unit system the kit's plain scale, 1.0); 1.0
/// when the point cannot be converted.
double CrdScaleAt(const ProjectionObject& proj, MapPoint point);

/// v limited to [-kMaxLatitude, kMaxLatitude].
std::int32_t CrdClampLatitude(std::int32_t v);

/// The substitute point after a failed conversion, on the side of the map the input points to.
MapPoint CrdFaultPoint(MapPoint point, bool geographic);
