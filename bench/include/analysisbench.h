// Shared set-up of the analysis benchmarks: the system text file, the coordinate kit in latitude /
// longitude, a map database over copies of the sample files in a directory of the run's own, and
// the shape, text and area reads both sides of a benchmark need.
#pragma once

#include "bench.h"
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "db/walk.h"
#include "display/layers.h"
#include "geometry/coordsys.h"
#include "lyrnew/layer.h"
#include "qel/error.h"
#include "qel/message.h"
#include "workspace/start.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <geos_c.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

class AnalysisBench
{
public:
    explicit AnalysisBench(const char* name) : name_(name)
    {
        ErrSetSilent(ErrSilence::Silent);
        MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
        CrdKitStart(TAVOR_SYSTEM_DIR);
        CoordSysDef ll;
        if (CrdParseName("LL", ll) != 0 || CrdSetupProjection(ll, GeoProjection()) != 0)
            Die("no latitude / longitude system");
        MapProjection() = GeoProjection();
        WksStart(); // reads the settings that link a sample's table to its features
        db_ = DbCreateDatabase(nullptr);
        if (!db_)
            Die("no database");
        dir_ = std::filesystem::temp_directory_path() /
               ("tavor-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~AnalysisBench()
    {
        DbCloseFiles(*db_);
        DbDestroyDatabase(nullptr, std::move(db_));
        WksStop();
        std::filesystem::remove_all(dir_);
    }
    AnalysisBench(const AnalysisBench&) = delete;
    AnalysisBench& operator=(const AnalysisBench&) = delete;

    [[noreturn]] void Die(const char* what) const
    {
        std::fprintf(stderr, "%s: %s: error %d\n", name_, what, ErrCodeFull().value);
        std::exit(2);
    }

    MapDatabase& Db() { return *db_; }
    std::filesystem::path Dir() const { return dir_; }

    /// Opens a copy of a sample with its linked table; the geographic layer.
    LayerId OpenSample(const std::string& sample)
    {
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".tat", ".NDB"})
            std::filesystem::copy_file(std::string(TAVOR_SYSTEM_DIR) + "/samples/" + sample + ext,
                                       dir_ / (sample + ext),
                                       std::filesystem::copy_options::overwrite_existing);
        const FileHandle geo = DbOpenFile(*db_, (dir_ / (sample + ".zgx")).string(), 1);
        const FileHandle table = DbOpenFile(*db_, (dir_ / (sample + ".dbf")).string(), 1);
        if (!geo.Valid() || !table.Valid() || DbFailed(DbCommitFile(*db_, table)))
            Die("cannot open the sample");
        return LyrFileLayer(*db_, geo.value);
    }

    std::vector<FeatureHandle> Records(LayerId layer)
    {
        std::vector<FeatureHandle> all;
        RecordIterator it;
        const LayerId layers[] = {layer};
        for (FeatureHandle h = DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it); h.Valid();
             h = DbNextRecord(*db_, it))
            all.push_back(h);
        return all;
    }

    std::string Text(FeatureHandle h, FieldId field)
    {
        std::array<std::uint8_t, 256> bytes{};
        DbGetValue(*db_, h, field, bytes, static_cast<int>(ValueType::Text));
        return std::string(reinterpret_cast<const char*>(bytes.data()));
    }

    ShapeList Shape(FeatureHandle h)
    {
        ShapeList shape;
        MapRect rect;
        if (MapFeatureLocation(*db_, h, shape, rect) != 0)
            Die("cannot read a shape");
        return shape;
    }

private:
    const char* name_;
    std::unique_ptr<MapDatabase> db_;
    std::filesystem::path dir_;
};

inline GEOSCoordSequence* BenchSequence(std::span<const MapPoint> points)
{
    GEOSCoordSequence* seq = GEOSCoordSeq_create(static_cast<unsigned>(points.size() + 1), 2);
    for (std::size_t i = 0; i <= points.size(); ++i) {
        const MapPoint p = points[i % points.size()];
        GEOSCoordSeq_setXY(seq, static_cast<unsigned>(i), p.x, p.y);
    }
    return seq;
}

/// Each ring of the shape as a polygon of its own (the sample's rings are outer rings).
inline void BenchAddPolygons(const ShapeList& shape, std::vector<GEOSGeometry*>& out)
{
    for (const ShapePart& part : ShapeParts(shape))
        if (part.points.size() >= 3)
            out.push_back(
                GEOSGeom_createPolygon(GEOSGeom_createLinearRing(BenchSequence(part.points)), nullptr, 0));
}

/// The even-odd area of the rings in square map units.
inline double BenchArea(const ShapeList& shape)
{
    double total = 0;
    for (const ShapePart& part : ShapeParts(shape)) {
        double twice = 0;
        const auto& pts = part.points;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const MapPoint a = pts[i], b = pts[(i + 1) % pts.size()];
            twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        total += twice / 2;
    }
    return std::fabs(total);
}
