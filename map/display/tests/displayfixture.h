// A clean start for the element drawing tests: the system text file, the coordinate kit with the
// map in latitude / longitude, a fresh graphics layer with the style library, the page elements
// at their defaults, and a white bitmap that the page is drawn on (10 page units to the pixel, so
// an inch of the page is 100 pixels). Drawings are saved as PNGs in the build's test folder.
#pragma once

#include "db/database.h"
#include "db/files.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scalebar.h"
#include "geometry/coordsys.h"
#include "graf/connect.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "platform/dc.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "testsupport/ui.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

inline constexpr std::int32_t kPagePerPixel = 10;

class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX"), MsgFileResult::Ok);
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        CrdKitStart(TAVOR_SYSTEM_DIR);
        CoordSysDef ll;
        ASSERT_EQ(CrdParseName("LL", ll), 0);
        ASSERT_EQ(CrdSetupProjection(ll, GeoProjection()), 0);
        MapProjection() = GeoProjection();
        GrafStart();
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
        PageInitElements();
        SbarInitSettings();
        LegInitSettings();
        previous_ = MsgBoxSetResponder([this](const MsgBoxRequest& request) {
            boxes.push_back(request.text);
            return MsgBoxAnswer::Ok;
        });
    }
    void TearDown() override
    {
        if (db_) {
            DbCloseFiles(*db_);
            DbDestroyDatabase(nullptr, std::move(db_));
            std::filesystem::remove_all(dir_);
        }
        if (dc_)
            Close("unclosed");
        MsgBoxSetResponder(previous_);
        GrafStop();
        ErrReset();
    }

    /// A map database over copies of sample files (us_counties, us_states, ...); the layer of each.
    std::vector<LayerId> OpenSamples(std::initializer_list<const char*> names)
    {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("display-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = DbCreateDatabase(nullptr);
        std::vector<LayerId> layers;
        for (const char* name : names) {
            for (const char* ext : {".zgx", ".zgr", ".zgi", ".dbf"})
                fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/") + name + ext,
                              dir_ / (std::string(name) + ext));
            const FileHandle file = DbOpenFile(*db_, (dir_ / (std::string(name) + ".zgx")).string(), 1);
            EXPECT_TRUE(file.Valid()) << name << " " << ErrCodeFull().value;
            layers.push_back(LyrFileLayer(*db_, file.value));
        }
        return layers;
    }

    /// Opens a white page of w x h pixels and connects the graphics layer to it.
    void OpenPage(int w, int h)
    {
        dc_ = DcOpenBitmap({}, w, h);
        SGrafSetDefaultDeviceRect({0, 0, static_cast<std::int16_t>(w - 1), static_cast<std::int16_t>(h - 1)});
        SGrafSelectDevice(OutputKind::Bitmap);
        SGrafSetWorldWindow(kElemPageView, {0, 0, w * kPagePerPixel - 1, h * kPagePerPixel - 1});
        flags_ = SGrafBegin(WindowHandle{}, dc_);
    }

    /// Gives an element a rectangle on the page, as the page tools do: viewport and world window.
    static void PlaceElement(PageElementId id, const MapRect& page)
    {
        SGrafSetViewport(id, page);
        SGrafSetWorldWindow(id, page);
    }

    /// The map element: a frame on the page showing a world window.
    static void PlaceMap(const MapRect& page, const MapRect& world)
    {
        SGrafSetViewport(kElemMap, page);
        SGrafSetWorldWindow(kElemMap, world);
    }

    /// Ends drawing and gives the page's image, saved as display_<name>.png.
    QImage Close(const std::string& name)
    {
        SGrafEnd(flags_);
        const BitmapHandle bitmap = DcCloseBitmap(dc_);
        dc_ = {};
        QImage image = TestBitmapImage(bitmap);
        image.save(
            QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/display_" + name + ".png"));
        BitmapDelete(bitmap);
        return image;
    }

    static bool Inked(const QImage& image, int x, int y)
    {
        return image.pixelColor(x, y) != QColor(255, 255, 255);
    }

    /// Inked pixels in a rectangle of the image (rows from the top).
    static int InkIn(const QImage& image, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
                n += Inked(image, x, y) ? 1 : 0;
        return n;
    }

    /// The leftmost and rightmost inked column of a row; -1, -1 when the row is blank.
    static std::pair<int, int> InkedSpan(const QImage& image, int y)
    {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (Inked(image, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

    std::vector<std::string> boxes;
    std::unique_ptr<MapDatabase> db_;

private:
    std::filesystem::path dir_;
    DcHandle dc_;
    std::uint16_t flags_ = 0;
    MsgBoxResponder previous_;
};
