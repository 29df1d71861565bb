// Map projections: a small typed layer over the projection library.
//
// A projection is described by a method, an ellipsoid and its parameters (angles in degrees, false
// offsets in the system's own units); ProjCreate builds the working object once per distinct
// description and hands out the same id for the same description afterwards. Forward takes
// longitude and latitude in degrees to plane coordinates in the system's units; inverse goes back.
// Every failure (a description the library refuses, a point it cannot transform, a result that is
// not finite) is reported as a failed result; nothing is thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// The projection methods that coordinate systems use.
enum class ProjMethod : std::uint8_t
{
    LambertConformal, // two standard parallels
    LambertTangent,   // one standard parallel, at the latitude of origin, with a scale factor
    AlbersEqualArea,  // two standard parallels
    TransverseMercator,
    ObliqueMercatorCentre,   // by the centre point and the azimuth of the central line
    ObliqueMercatorTwoPoint, // by two points on the central line
    Miller,
    Mercator,
    Robinson,
    AzimuthalEquidistant,
};

/// An ellipsoid: semi-major axis in metres and inverse flattening (0 for a sphere).
struct ProjEllipsoid
{
    double semiMajor = 6378137.0;
    double inverseFlattening = 298.257222101;
};

/// Everything that defines one projection. Members that a method does not use are ignored.
struct ProjDefinition
{
    ProjMethod method = ProjMethod::Mercator;
    ProjEllipsoid ellipsoid;
    double metresPerUnit = 1.0; // length of one plane unit
    double latitudeOfOrigin = 0.0;
    double centralMeridian = 0.0; // also the centre longitude of the oblique Mercator
    double standardParallel1 = 0.0;
    double standardParallel2 = 0.0;
    double scaleFactor = 1.0;
    double falseEasting = 0.0; // in plane units
    double falseNorthing = 0.0;
    double azimuth = 0.0; // of the oblique Mercator's central line, degrees east of north
    double point1Longitude = 0.0, point1Latitude = 0.0;
    double point2Longitude = 0.0, point2Latitude = 0.0;
    bool rectified = true; // oblique Mercator: false gives the unrotated (u, v) plane
};

/// The id of a working projection; 0 is none.
struct ProjId
{
    std::uint32_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const ProjId&) const = default;
};

/// A pair of doubles: x / longitude first, y / latitude second.
struct ProjXY
{
    double x = 0.0;
    double y = 0.0;
};

/// The working projection of a description, made on first use and cached; 0 when the library
/// refuses the description (ProjLastError then says why).
ProjId ProjCreate(const ProjDefinition& definition);

/// Longitude and latitude in degrees to plane coordinates; nullopt when the point cannot be
/// projected or the result is not finite.
std::optional<ProjXY> ProjForward(ProjId id, ProjXY lonLat);

/// Plane coordinates to longitude and latitude in degrees; nullopt on failure.
std::optional<ProjXY> ProjInverse(ProjId id, ProjXY plane);

/// The scale along the parallel (plane length over ground length) at a longitude and latitude in
/// degrees; nullopt on failure.
std::optional<double> ProjParallelScale(ProjId id, ProjXY lonLat);

/// The library's text for the last failure of ProjCreate; empty when it succeeded.
std::string ProjLastError();

/// The library's definition text of a description (what ProjCreate hands to the library).
std::string ProjDefinitionText(const ProjDefinition& definition);
