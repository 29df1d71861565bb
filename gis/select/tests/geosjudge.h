// GEOS as the judge of the location tests: our shapes as GEOS geometries (a region's parts combined
// even-odd, as our point-in-shape test reads them; a line's parts as a multi-line), and the
// measures the tests compare with.
#pragma once

#include "geometry/types.h"

#include <geos_c.h>
#include <vector>

// Turns shapes into GEOS geometries and measures them, all within one GEOS context. What Region
// and Line return, and the intersections and boundaries made on the way, goes through Keep into
// made_: the judge owns it, so a caller must not destroy it, nor use it after the judge is gone.
class GeosJudge
{
public:
    GeosJudge() : ctx_(GEOS_init_r()) {}
    ~GeosJudge()
    {
        // The geometries go first: destroying them needs the context that GEOS_finish_r ends.
        for (GEOSGeometry* g : made_)
            GEOSGeom_destroy_r(ctx_, g);
        GEOS_finish_r(ctx_);
    }
    // A copy would hold the same pointers and context and free them a second time.
    GeosJudge(const GeosJudge&) = delete;
    GeosJudge& operator=(const GeosJudge&) = delete;

    GEOSGeometry* Region(const ShapeList& shape)
    {
        GEOSGeometry* result = nullptr;
        for (const ShapePart& part : ShapeParts(shape)) {
            GEOSGeometry* ring = Polygon(part.points);
            if (result == nullptr) {
                result = ring;
                continue;
            }
            // Symmetric difference is even-odd for two areas: a 4 by 4 ring inside a 10 by 10 one
            // leaves 84, a hole. It makes a new geometry, so both inputs are freed here and the
            // final result alone is kept.
            GEOSGeometry* next = GEOSSymDifference_r(ctx_, result, ring);
            GEOSGeom_destroy_r(ctx_, result);
            GEOSGeom_destroy_r(ctx_, ring);
            result = next;
        }
        return Keep(result != nullptr ? result : GEOSGeom_createEmptyPolygon_r(ctx_));
    }

    GEOSGeometry* Line(const ShapeList& shape)
    {
        std::vector<GEOSGeometry*> lines;
        for (const ShapePart& part : ShapeParts(shape))
            lines.push_back(GEOSGeom_createLineString_r(ctx_, Sequence(part.points, false)));
        // The collection takes over the lines, as each line took over its sequence, so the
        // collection alone is kept.
        return Keep(GEOSGeom_createCollection_r(ctx_, GEOS_MULTILINESTRING, lines.data(),
                                                static_cast<unsigned>(lines.size())));
    }

    GEOSGeometry* Of(const ShapeList& shape, bool region) { return region ? Region(shape) : Line(shape); }

    double Distance(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        double d = -1;
        if (a == nullptr || b == nullptr || GEOSDistance_r(ctx_, a, b, &d) != 1)
            return -1;
        return d;
    }
    bool Covers(const GEOSGeometry* a, const GEOSGeometry* b) { return GEOSCovers_r(ctx_, a, b) == 1; }
    /// The share of a that lies inside the region b: by area for a region, by length for a line.
    double Share(const GEOSGeometry* a, const GEOSGeometry* b, bool region)
    {
        GEOSGeometry* inside = Keep(GEOSIntersection_r(ctx_, a, b));
        double part = 0, whole = 0;
        if (region) {
            GEOSArea_r(ctx_, inside, &part);
            GEOSArea_r(ctx_, a, &whole);
        } else {
            GEOSLength_r(ctx_, inside, &part);
            GEOSLength_r(ctx_, a, &whole);
        }
        // An a without area or length gives 0 instead of a division by zero.
        return whole > 0 ? part / whole : 0;
    }
    /// The distance from b to a's boundary.
    double BoundaryDistance(const GEOSGeometry* a, const GEOSGeometry* b)
    {
        // For b inside a region a, the distance to a is 0, while that to its boundary tells how
        // deep b lies.
        return Distance(Keep(GEOSBoundary_r(ctx_, a)), b);
    }

private:
    GEOSCoordSequence* Sequence(std::span<const MapPoint> pts, bool close)
    {
        const unsigned n = static_cast<unsigned>(pts.size()) + (close ? 1 : 0);
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, n, 2);
        for (unsigned i = 0; i < n; ++i) {
            // When closing, the index wraps: for 4 points n is 5 and i = 4 reads point 0 again.
            const MapPoint p = pts[i % pts.size()];
            GEOSCoordSeq_setXY_r(ctx_, seq, i, p.x, p.y);
        }
        return seq;
    }
    GEOSGeometry* Polygon(std::span<const MapPoint> pts)
    {
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx_, Sequence(pts, true));
        return GEOSGeom_createPolygon_r(ctx_, shell, nullptr, 0);
    }
    GEOSGeometry* Keep(GEOSGeometry* g)
    {
        made_.push_back(g);
        return g;
    }

    GEOSContextHandle_t ctx_;
    std::vector<GEOSGeometry*> made_;
};
