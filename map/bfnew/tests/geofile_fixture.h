// The fixture of the geographic-file tests: an engine over real stores in a directory of its
// own, and functions that make features and read the raw bytes of the files.
#pragma once

#include "bfnew/gfengine.h"
#include "qel/error.h"
#include "qel/message.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Gives each test a running engine and an empty directory named after the process and the test, so
// parallel runs do not meet. SetUp starts the spatial context and the stores before the engine
// that is built on them, and TearDown goes the other way round. The helpers work on the engine's
// current record, and the free functions below build shapes with known cells and read or replace
// whole files as bytes.
class GeoFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrReset();
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrSetSilent(ErrSilence::Silent);
        dir_ = fs::temp_directory_path() / ("geofile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        gix_ = GixStartup();
        ASSERT_EQ(CdxStartup(stores_), 0);
        ASSERT_EQ(NdbStartup(stores_), 0);
        engine_ = BfStartup(*gix_, stores_);
    }
    void TearDown() override
    {
        BfShutdown(*engine_);
        NdbShutdown(stores_);
        CdxShutdown(stores_);
        GixShutdown(*gix_);
        fs::remove_all(dir_);
        ErrReset();
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    GeoFileHandle Create(const std::string& name)
    {
        // Create and Open both use file number 1, which shows in the handle as 1 << 8, so a test
        // closes one set before it goes on to the next.
        const GeoFileHandle h = BfCreateFileSet(*engine_, 1, Path(name));
        EXPECT_EQ(h.value, 1 << 8) << ErrCodeFull().value;
        return h;
    }
    GeoFileHandle Open(const std::string& name, GeoOpenMode mode = GeoOpenMode::ReadWrite)
    {
        return BfOpenFileSet(*engine_, 1, Path(name), mode);
    }

    void PutText(GeoFileHandle h, GeoColumn column, const std::string& text)
    {
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_EQ(BfPutColumnText(*engine_, GeoFieldId::Of(h, static_cast<int>(column)), text), 0);
    }
    std::string GetText(GeoFileHandle h, GeoColumn column)
    {
        std::string out;
        EXPECT_EQ(BfGetColumnText(*engine_, GeoFieldId::Of(h, static_cast<int>(column)), out), 0);
        return out;
    }
    /// Appends a feature of the layer with the shape; its record number.
    std::int32_t AddFeature(GeoFileHandle h, LayerId layer, const ShapeList& shape)
    {
        // The append makes the new record current, and the two puts below rely on that. The
        // layer's second byte stays 0, so only layer values up to 255 fit.
        const std::int32_t r = BfAppendFeature(*engine_, h);
        std::array<std::uint8_t, 2> id{};
        id[0] = static_cast<std::uint8_t>(layer.value);
        EXPECT_EQ(BfPutColumnValue(*engine_, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Layer)), id), 0);
        EXPECT_EQ(BfPutShape(*engine_, h, &shape), 0) << ErrCodeFull().value;
        return r;
    }

    fs::path dir_;
    std::unique_ptr<GixContext> gix_;
    IndexStores stores_;
    std::unique_ptr<GeoFileEngine> engine_;
};

// The first cell holds the part count and the number of points, so 4 points make 5 cells.
// Polyline(3, 2) has the points (2,2), (9,15) and (16,28).
inline ShapeList Polyline(int points, int seed)
{
    ShapeList s;
    s.cells.push_back({1, points});
    for (int i = 0; i < points; ++i)
        s.cells.push_back({i * 7 + seed, (i * 13 + seed) % 1000});
    return s;
}

// The diagonal's extent is exactly the rectangle, which lets a test predict what a search finds.
inline ShapeList Segment(const MapRect& r)
{
    return ShapeList{{{1, 2}, {r.xmin, r.ymin}, {r.xmax, r.ymax}}};
}

// A file that cannot be opened gives an empty vector.
inline std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first; the caller makes sure that four bytes exist. The top byte is cast before the
// shift so that it cannot run into the sign bit of an int.
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
