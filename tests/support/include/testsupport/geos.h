// GEOS as the independent judge of the geometric tests: geometries built from the same rings and
// lines that our code is given, regions read with the even-odd rule. Tests that include it link
// GEOS.
#pragma once

#include "geometry/types.h"

#include <cmath>
#include <geos_c.h>
#include <gtest/gtest.h>
#include <vector>

// Wraps one GEOS context and owns the geometries built in it, so a test can compare results with
// those of GEOS. Shapes enter through Region, Lines or Of, which turn their points into coordinate
// sequences; the results go to the overlay and measuring methods as plain const pointers. Each
// geometry handed out has passed through Keep, which stores it until the destructor runs. Pointers
// are therefore valid only while the judge lives, and must not be destroyed by the caller. Rings
// goes the other way, from a GEOS region back to integer map points.
class GeosJudge
{
public:
    GeosJudge() : ctx_(GEOS_init_r()) {}
    ~GeosJudge()
    {
        // The geometries go before the context, because destroying them needs its handle.
        for (GEOSGeometry* g : owned_)
            GEOSGeom_destroy_r(ctx_, g);
        GEOS_finish_r(ctx_);
    }
    // A copy would hold the same pointers and destroy them a second time.
    GeosJudge(const GeosJudge&) = delete;
    GeosJudge& operator=(const GeosJudge&) = delete;

    GEOSContextHandle_t Context() const { return ctx_; }

    /// The region that a shape's rings enclose, even-odd.
    const GEOSGeometry* Region(const ShapeList& shape)
    {
        // Starts from the empty region, so a shape without usable rings yields an empty polygon
        // and not null.
        const GEOSGeometry* region = Keep(GEOSGeom_createEmptyPolygon_r(ctx_));
        for (const ShapePart& part : ShapeParts(shape)) {
            // Two points closed would give three coordinates, too few for a GEOS linear ring.
            if (part.points.size() < 3)
                continue;
            // Ownership moves along: the ring takes the sequence and the polygon takes the ring,
            // so only the polygon is kept.
            GEOSGeometry* ring = GEOSGeom_createLinearRing_r(ctx_, Sequence(part.points, true));
            const GEOSGeometry* polygon = Keep(GEOSGeom_createPolygon_r(ctx_, ring, nullptr, 0));
            // Symmetric difference makes the even-odd rule: a 10 by 10 square with a 4 by 4 square
            // inside gives 100 - 16 = 84, whichever way the rings turn. Each ring is made valid
            // first, since overlay operations can fail on one that crosses itself.
            region = Keep(GEOSSymDifference_r(ctx_, region, Keep(GEOSMakeValid_r(ctx_, polygon))));
        }
        return region;
    }

    /// The rings of a region, as a ShapeList.
    ShapeList Rings(const GEOSGeometry* region)
    {
        std::vector<std::vector<MapPoint>> parts;
        // A single polygon counts as one geometry and is its own member 0, so the loop serves
        // polygons and multipolygons alike.
        const int count = GEOSGetNumGeometries_r(ctx_, region);
        for (int i = 0; i < count; ++i) {
            const GEOSGeometry* polygon = GEOSGetGeometryN_r(ctx_, region, i);
            if (GEOSGeomTypeId_r(ctx_, polygon) != GEOS_POLYGON)
                continue;
            parts.push_back(Points(GEOSGetExteriorRing_r(ctx_, polygon)));
            for (int h = 0; h < GEOSGetNumInteriorRings_r(ctx_, polygon); ++h)
                parts.push_back(Points(GEOSGetInteriorRingN_r(ctx_, polygon, h)));
        }
        return ShapeFromParts(parts);
    }

    const GEOSGeometry* Point(MapPoint p) { return Keep(GEOSGeom_createPointFromXY_r(ctx_, p.x, p.y)); }

    const GEOSGeometry* Line(const std::vector<MapPoint>& points)
    {
        return Keep(GEOSGeom_createLineString_r(ctx_, Sequence(points, false)));
    }

    /// Every part of a shape as one line of a multi-line.
    const GEOSGeometry* Lines(const ShapeList& shape)
    {
        std::vector<GEOSGeometry*> lines;
        for (const ShapePart& part : ShapeParts(shape))
            lines.push_back(GEOSGeom_createLineString_r(ctx_, Sequence(part.points, false)));
        // The collection takes over the lines but not the array, so they must not be kept
        // separately.
        return Keep(GEOSGeom_createCollection_r(ctx_, GEOS_MULTILINESTRING, lines.data(),
                                                static_cast<unsigned>(lines.size())));
    }

    /// The shape as a region or as lines.
    const GEOSGeometry* Of(const ShapeList& shape, bool region)
    {
        return region ? Region(shape) : Lines(shape);
    }

    /// The distance between two geometries; -1 when GEOS could not measure it.
    double Distance(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        double d = -1;
        if (a == nullptr || b == nullptr || GEOSDistance_r(ctx_, a, b, &d) != 1)
            return -1;
        return d;
    }

    /// Whether every point of b lies in a (its boundary included).
    bool Covers(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSCovers_r(ctx_, a, b) == 1; }

    // Takes ownership, so pass each geometry once, and never one that belongs to another geometry.
    // Null fails the test but does not stop it, and is still returned.
    const GEOSGeometry* Keep(GEOSGeometry* g)
    {
        EXPECT_NE(g, nullptr);
        owned_.push_back(g);
        return g;
    }

    double Area(const GEOSGeometry* g) const
    {
        double a = 0;
        GEOSArea_r(ctx_, g, &a);
        return a;
    }

    double Length(const GEOSGeometry* g) const
    {
        double l = 0;
        GEOSLength_r(ctx_, g, &l);
        return l;
    }

    const GEOSGeometry* Intersection(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        return Keep(GEOSIntersection_r(ctx_, a, b));
    }
    const GEOSGeometry* Difference(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        return Keep(GEOSDifference_r(ctx_, a, b));
    }
    const GEOSGeometry* Union(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        return Keep(GEOSUnion_r(ctx_, a, b));
    }
    const GEOSGeometry* SymDifference(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        return Keep(GEOSSymDifference_r(ctx_, a, b));
    }
    const GEOSGeometry* Boundary(const GEOSGeometry* a) { return Keep(GEOSBoundary_r(ctx_, a)); }

private:
    GEOSCoordSequence* Sequence(std::span<const MapPoint> points, bool close)
    {
        const auto n = static_cast<unsigned>(points.size() + (close ? 1 : 0));
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, n, 2);
        for (unsigned i = 0; i < n; ++i) {
            // When closing, the index wraps: with 3 points, n is 4 and i = 3 reads points[0]
            // again. Closing needs at least one point, which the size check in Region ensures.
            const MapPoint p = points[i % points.size()];
            GEOSCoordSeq_setXY_r(ctx_, seq, i, p.x, p.y);
        }
        return seq;
    }

    std::vector<MapPoint> Points(const GEOSGeometry* ring)
    {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx_, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(ctx_, seq, &n);
        std::vector<MapPoint> out;
        // Leaves out the last coordinate, which repeats the first; written as i + 1 < n so that n
        // = 0 does not wrap around.
        for (unsigned i = 0; i + 1 < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(ctx_, seq, i, &x, &y);
            // Overlay crossings can be fractional; they round to the nearest integer, halves away
            // from zero (2.5 to 3, -2.5 to -3).
            out.push_back(
                {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))});
        }
        return out;
    }

    GEOSContextHandle_t ctx_;
    std::vector<GEOSGeometry*> owned_;
};
