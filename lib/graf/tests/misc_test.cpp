// Device metrics, snapping, the thinning of runs, the connection stack and palettes.
#include "fixture.h"
#include "graf/metrics.h"
#include "graf/palette.h"
#include "graf/primitives.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "sys/rlog.h"
#include "sys/support.h"

#include <array>
#include <filesystem>
#include <fstream>

namespace {

class MiscTest : public GrafTest
{
};

std::string TempDir(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("graf_" + std::string(name) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

} // namespace

TEST_F(MiscTest, WideScreensKeepSquarePixels)
{
    const DcHandle dc = OpenBitmap(1600, 900);
    SGrafSession session({}, dc);
    ASSERT_EQ(SGrafDeviceMetrics(), 0);
    const DeviceMetrics& m = SGrafMetrics();
    EXPECT_EQ(m.pixelWidth, 1600);
    EXPECT_EQ(m.pixelHeight, 900);
    EXPECT_EQ(m.perThousandX, m.perThousandY); // a 4:3 assumption would differ by a third
    EXPECT_EQ(SGrafDeviceMetrics(), 1);        // kept until reset
    SGrafResetDeviceMetrics();
    SGrafSetScreenSizePrefs(20000, 11250);
    SGrafDeviceMetrics();
    EXPECT_EQ(SGrafMetrics().perThousandX, 80);
    EXPECT_EQ(SGrafMetrics().perThousandY, 80);
    DcCloseBitmap(dc);
}

TEST_F(MiscTest, SnappingGoesToTheNearestMultipleAndTowardZero)
{
    const struct
    {
        std::int32_t value, step, expected;
    } cases[] = {{375, 250, 250},   {376, 250, 500}, {-260, 250, -250},
                 {-490, 250, -250}, {37, 1, 37},     {37, 0, 37}};
    for (const auto& c : cases)
        EXPECT_EQ(SGrafSnapToGrid(c.value, c.step), c.expected) << c.value << " " << c.step;
}

TEST_F(MiscTest, ThinningKeepsTheTurnsOfRuns)
{
    std::vector<SmallPoint> run{{2, 0}, {2, 5}, {2, 3}, {2, 9}, {2, 1}, {7, 1}};
    run.resize(SGrafThinRun(run, 2));
    EXPECT_EQ(run, (std::vector<SmallPoint>{{2, 0}, {2, 9}, {2, 1}, {7, 1}}));
    std::vector<SmallPoint> same{{4, 4}, {4, 4}, {4, 4}};
    same.resize(SGrafThinRun(same, 2));
    EXPECT_EQ(same, (std::vector<SmallPoint>{{4, 4}, {4, 4}}));
}

TEST_F(MiscTest, NestedBeginRestoresTheOuterPair)
{
    const DcHandle outer = OpenBitmap(50, 50);
    const std::uint16_t a = SGrafBegin({}, outer);
    EXPECT_EQ(a, kGrafBeganPushed);
    EXPECT_EQ(SGrafBegin({}, outer), 0);
    const DcHandle inner = DcOpenBitmap({}, 20, 20);
    const std::uint16_t b = SGrafBegin({}, inner);
    EXPECT_EQ(SGrafGetDC(), inner);
    SGrafEnd(b);
    EXPECT_EQ(SGrafGetDC(), outer);
    SGrafEnd(a);
    EXPECT_FALSE(SGrafHasDC());
    bar(0, 0, 1, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Called bar while no DC"), std::string::npos);
    BitmapDelete(DcCloseBitmap(inner));
    BitmapDelete(DcCloseBitmap(outer));
}

TEST_F(MiscTest, PaletteRoundTripAndHostileNames)
{
    const std::string dir = TempDir("palette");
    PaletteSlots palette;
    palette.indexed = {
        {ClrExplicit(10, 20, 30), "Deep water"}, {kColourNone, "Nothing"}, {ClrExplicit(255, 0, 0), ""}};
    palette.absolute = {{ClrNumbered(5), "Window"}};
    const std::string path = dir + "/MINE.PAL";
    ASSERT_TRUE(ClrPaletteWrite(path, palette));
    PaletteSlots back;
    back.indexed.resize(3);
    back.absolute.resize(1);
    ClrPaletteRead(path, back);
    EXPECT_EQ(back.indexed, palette.indexed);
    EXPECT_EQ(back.absolute, palette.absolute);

    for (const char* name : {"../../x", "a/b", "..", ".hidden", "TOOLONGNAME", "a b"})
        EXPECT_FALSE(ClrSetPaletteName(name)) << name;
    EXPECT_TRUE(ClrSetPaletteName("MINE"));
    // A workspace naming a path keeps the current palette.
    std::string text = " { \"../../etc/pw\" }\n";
    TokStream in(text);
    std::string name;
    EXPECT_EQ(STOKRSCLRPALFILENAME(in, &name, 0, 0, 0, nullptr), TokResult::Ok);
    EXPECT_EQ(ClrPaletteName(), "MINE");
    EXPECT_TRUE(name.empty());
    std::filesystem::remove_all(dir);
}

TEST_F(MiscTest, DeviceStartUpAndItsShutdownThroughTheLog)
{
    // Four output records of 12 bytes (three state words at 6 to 11) and the page template.
    std::array<std::array<std::byte, 12>, 4> outputs{};
    for (std::size_t r = 0; r < outputs.size(); ++r)
        outputs[r].fill(std::byte{static_cast<unsigned char>(0x10 + r)});
    std::array<std::byte, 12> pageTemplate{};
    GrafDeviceRecords records;
    for (std::size_t r = 0; r < outputs.size(); ++r)
        records.outputs[r] = outputs[r];
    records.pageTemplate = pageTemplate;
    SGrafSetOutputKind(OutputKind::Printer);
    ResourceLog* log = RlogCreate(4, 0, 0);
    ASSERT_TRUE(SGrafInitDevices(log, records));
    EXPECT_EQ(SGrafOutputKind(), OutputKind::PageWindow);
    EXPECT_EQ(RlogCount(log), 1);
    for (const auto& o : outputs)
        for (std::size_t i = 0; i < o.size(); ++i)
            EXPECT_EQ(o[i], i < 6 ? o[0] : std::byte{0}) << i;
    EXPECT_EQ(pageTemplate, outputs[0]);

    // The shutdown clears the first word and the first state word of the template and of the
    // record of the current output kind, and leaves no output kind.
    pageTemplate.fill(std::byte{0x77});
    SGrafSetOutputKind(OutputKind::Bitmap);
    outputs[2].fill(std::byte{0x55});
    RlogDestroy(log);
    EXPECT_EQ(SGrafOutputKind(), OutputKind::None);
    for (std::array<std::byte, 12>* r : {&pageTemplate, &outputs[2]}) {
        const std::byte kept = (*r)[2];
        for (std::size_t i = 0; i < r->size(); ++i)
            EXPECT_EQ((*r)[i], i < 2 || (i >= 6 && i < 8) ? std::byte{0} : kept) << i;
    }
    EXPECT_EQ(outputs[1][0], std::byte{0x11});
}
