// Shared set-up of the map drawing benchmarks: the framework off-screen, the graphics layer with
// the style library, a map database, and a 1600 x 1000 bitmap on which the map frame fills the
// page; the draw of one map frame, as the page redraw runs it for a printer or a picture.
#pragma once

#include "db/database.h"
#include "db/files.h"
#include "display/layers.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/redraw.h"
#include "display/scalebar.h"
#include "display/themes.h"
#include "display/views.h"
#include "geometry/coordsys.h"
#include "graf/connect.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "lyrnew/layer.h"
#include "platform/dc.h"
#include "platform/hostapp.h"
#include "qel/error.h"
#include "qel/message.h"
#include "workspace/start.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

inline constexpr int kBenchWidth = 1600;
inline constexpr int kBenchHeight = 1000;

class MapBench
{
public:
    MapBench(int& argc, char** argv) : app_(Offscreen(argc), argv)
    {
        ErrSetSilent(ErrSilence::Silent);
        MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
        CrdKitStart(TAVOR_SYSTEM_DIR);
        CoordSysDef ll;
        if (CrdParseName("LL", ll) != 0 || CrdSetupProjection(ll, GeoProjection()) != 0)
            std::abort();
        MapProjection() = GeoProjection();
        GrafStart();
        if (!StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"))
            std::abort();
        PageInitElements();
        SbarInitSettings();
        LegInitSettings();
        ThmInitStore();
        WksStart(); // reads the settings that link a sample's table to its features
        db_ = DbCreateDatabase(nullptr);
        if (!db_)
            std::abort();
        dir_ = std::filesystem::temp_directory_path() / ("mapbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~MapBench()
    {
        ThmStopStore();
        for (FileHandle f : files_)
            DbCloseFile(*db_, f, kCloseNoWrite);
        DbDestroyDatabase(nullptr, std::move(db_));
        WksStop();
        GrafStop();
        std::filesystem::remove_all(dir_);
    }
    MapBench(const MapBench&) = delete;
    MapBench& operator=(const MapBench&) = delete;

    MapDatabase& Db() { return *db_; }
    const std::filesystem::path& Dir() const { return dir_; }

    /// Opens a geographic file set; its layer.
    LayerId Open(const std::filesystem::path& path)
    {
        const FileHandle f = DbOpenFile(*db_, path.string(), 1);
        if (!f.Valid()) {
            std::fprintf(stderr, "%s: cannot open (error %d)\n", path.string().c_str(), ErrCodeFull().value);
            std::abort();
        }
        files_.push_back(f);
        return LyrFileLayer(*db_, f.value);
    }

    /// Copies a sample, every file of its name, into the folder and opens it: the geographic file
    /// with its linked table.
    LayerId OpenSample(const std::string& sample)
    {
        const std::filesystem::path samples = TAVOR_SYSTEM_DIR "/samples";
        for (const auto& entry : std::filesystem::directory_iterator(samples))
            if (entry.is_regular_file() && entry.path().stem() == sample)
                std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        const LayerId layer = Open(dir_ / (sample + ".zgx"));
        const FileHandle table = DbOpenFile(*db_, (dir_ / (sample + ".dbf")).string(), 1);
        if (!table.Valid() || DbFailed(DbCommitFile(*db_, table))) {
            std::fprintf(stderr, "%s: cannot open its table (error %d)\n", sample.c_str(),
                         ErrCodeFull().value);
            std::abort();
        }
        files_.push_back(table);
        return layer;
    }

    /// Draws the map frame showing `world` onto a fresh bitmap: the features drawn (-1 on failure).
    std::int32_t Draw(const MapRect& world)
    {
        const DcHandle dc = DcOpenBitmap({}, kBenchWidth, kBenchHeight);
        SGrafSetDefaultDeviceRect({0, 0, kBenchWidth - 1, kBenchHeight - 1});
        SGrafSelectDevice(OutputKind::Bitmap);
        SGrafSetWorldWindow(kElemPageView, {0, 0, 16000, 10000});
        SGrafSetViewport(kElemMap, {0, 0, 16000, 10000});
        SGrafSetWorldWindow(kElemMap, world);
        PageSetOutputTarget(kOutputBitmap);
        const std::uint16_t began = SGrafBegin(WindowHandle{}, dc);
        std::int32_t drawn = -1;
        if (PageBeginElement(kPageMapFrame) == 1) {
            MapRect area;
            SGrafElementWorldRect(kElemMap, area);
            if (MapDrawLayers(kPageMapFrame, area, false) >= 0)
                drawn = MapDrawnCount();
        }
        SGrafEnd(began);
        last_ = DcCloseBitmap(dc);
        return drawn;
    }
    /// Saves the last drawing as a PNG beside the benchmarks and drops it.
    void SaveLast(const std::string& name)
    {
        BitmapSavePng(last_,
                      (std::filesystem::path(TAVOR_SYSTEM_DIR) / "../../bench" / (name + ".png")).string());
    }
    void DropLast()
    {
        BitmapDelete(last_);
        last_ = {};
    }

private:
    /// The framework off-screen unless the environment names a platform.
    static int& Offscreen(int& argc)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return argc;
    }

    HostApplication app_;
    std::unique_ptr<MapDatabase> db_;
    std::filesystem::path dir_;
    std::vector<FileHandle> files_;
    BitmapHandle last_;
};
