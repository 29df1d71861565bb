// Device metrics, snapping, the thinning of runs, the connection stack and palettes.
#include "fixture.h"
#include "graf/fill.h"
#include "graf/metrics.h"
#include "graf/palette.h"
#include "graf/primitives.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "sys/rlog.h"
#include "sys/support.h"
#include "testsupport/geos.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// Adds nothing to GrafTest; it only groups the tests below under one suite name. Two of them leave
// settings in the shared palette service, which is why the service test starts and ends with
// ClrResetService.
class MiscTest : public GrafTest
{
};

// Gives the directory path without a trailing slash, so callers add one. The process id keeps test
// runs going on at the same time apart, and the caller removes the directory when done. An
// existing directory is no error, so files already in it stay there.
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
    // The metrics are kept until this reset, so without it the size preferences set next would
    // have no effect on the following SGrafDeviceMetrics call.
    SGrafResetDeviceMetrics();
    // The size has the same 16:9 shape as the bitmap, so both axes agree: 1600 * 1000 / 20000 = 80
    // and 900 * 1000 / 11250 = 80.
    SGrafSetScreenSizePrefs(20000, 11250);
    SGrafDeviceMetrics();
    EXPECT_EQ(SGrafMetrics().perThousandX, 80);
    EXPECT_EQ(SGrafMetrics().perThousandY, 80);
    DcCloseBitmap(dc);
}

TEST_F(MiscTest, SnappingGoesToTheNearestMultipleAndTowardZero)
{
    // A positive value goes to the nearest multiple, and the halfway 375 goes down to 250 while
    // 376 goes up to 500. A negative value drops its remainder toward zero, so -490 gives -250
    // although -500 is nearer. Steps of 1 and 0 both return the value unchanged.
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
    // The stretch at x = 2 visits y = 0, 5, 3, 9, 1. The 5 and the 3 lie inside the span from 0 to
    // 9 and go; 9 stays because it is the furthest reach before the way back to 1.
    std::vector<SmallPoint> run{{2, 0}, {2, 5}, {2, 3}, {2, 9}, {2, 1}, {7, 1}};
    // Thinning works in place and returns the new length, so the vector has to be cut to that
    // length before it is compared.
    run.resize(SGrafThinRun(run, 2));
    EXPECT_EQ(run, (std::vector<SmallPoint>{{2, 0}, {2, 9}, {2, 1}, {7, 1}}));
    // A run that never leaves one point still keeps two points, so it remains a line with a start
    // and an end.
    std::vector<SmallPoint> same{{4, 4}, {4, 4}, {4, 4}};
    same.resize(SGrafThinRun(same, 2));
    EXPECT_EQ(same, (std::vector<SmallPoint>{{4, 4}, {4, 4}}));
}

TEST_F(MiscTest, ThinnedRunsCoverTheSamePointsAsTheRunsTheyCameFrom)
{
    // Random walks that mostly keep one coordinate, the stretches thinning shortens; GEOS judges
    // whether the thinned polyline covers the same set of points.
    std::mt19937 rng(3);
    // Seven values per axis make walks double back and revisit points often, which is where
    // dropping a point could lose coverage.
    std::uniform_int_distribution<int> coord(0, 6), kind(0, 9);
    GeosJudge geos;
    for (int n = 0; n < 2000; ++n) {
        std::vector<SmallPoint> run{
            {static_cast<std::int16_t>(coord(rng)), static_cast<std::int16_t>(coord(rng))}};
        // Lengths cycle from 3 to 14 points.
        const int length = 3 + n % 12;
        while (static_cast<int>(run.size()) < length) {
            SmallPoint p = run.back();
            // Of ten equally likely kinds, 0 to 3 change x, 4 to 7 change y and 8 changes both.
            // Kind 9 changes nothing, so the previous point is repeated and duplicates are tested
            // too.
            const int k = kind(rng);
            if (k < 4)
                p.x = static_cast<std::int16_t>(coord(rng));
            else if (k < 8)
                p.y = static_cast<std::int16_t>(coord(rng));
            else if (k == 8)
                p = {static_cast<std::int16_t>(coord(rng)), static_cast<std::int16_t>(coord(rng))};
            run.push_back(p);
        }
        // A copy is thinned because the untouched run is still needed for the comparison.
        std::vector<SmallPoint> thinned = run;
        thinned.resize(SGrafThinRun(thinned, 2));
        const auto points = [](const std::vector<SmallPoint>& v) {
            std::vector<MapPoint> out;
            for (SmallPoint p : v)
                out.push_back({p.x, p.y});
            return out;
        };
        EXPECT_LE(thinned.size(), run.size());
        const GEOSGeometry* a = geos.Line(points(run));
        const GEOSGeometry* b = geos.Line(points(thinned));
        const auto text = [](const std::vector<SmallPoint>& v) {
            std::string t;
            for (SmallPoint p : v)
                t += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
            return t;
        };
        // The symmetric difference is what only one of the two lines covers, so its length is zero
        // when they cover the same points; the tolerance absorbs floating-point rounding.
        EXPECT_LT(geos.Length(geos.SymDifference(a, b)), 1e-9) << text(run) << " became " << text(thinned);
        // Equal coverage says nothing about where a line starts and ends, so the end points are
        // checked separately.
        EXPECT_TRUE(thinned.front() == run.front() && thinned.back() == run.back()) << n;
    }
}

TEST_F(MiscTest, NestedBeginRestoresTheOuterPair)
{
    const DcHandle outer = OpenBitmap(50, 50);
    const std::uint16_t a = SGrafBegin({}, outer);
    EXPECT_EQ(a, kGrafBeganPushed);
    // Beginning again on the DC that is already current pushes nothing and returns 0. That is why
    // two SGrafEnd calls are enough for the three begins in this test.
    EXPECT_EQ(SGrafBegin({}, outer), 0);
    const DcHandle inner = DcOpenBitmap({}, 20, 20);
    const std::uint16_t b = SGrafBegin({}, inner);
    EXPECT_EQ(SGrafGetDC(), inner);
    // Ends run in the reverse order of the begins, and each gets the value its own begin returned.
    SGrafEnd(b);
    EXPECT_EQ(SGrafGetDC(), outer);
    SGrafEnd(a);
    EXPECT_FALSE(SGrafHasDC());
    // With the stack empty, a drawing call must report itself by name in a message and not draw.
    bar(0, 0, 1, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Called bar while no DC"), std::string::npos);
    // Closing a bitmap DC hands over its bitmap, which then has to be deleted separately.
    BitmapDelete(DcCloseBitmap(inner));
    BitmapDelete(DcCloseBitmap(outer));
}

TEST_F(MiscTest, PaletteRoundTripAndHostileNames)
{
    const std::string dir = TempDir("palette");
    PaletteSlots palette;
    // The three entries cover a colour with a name containing a blank, the no-colour value, and a
    // colour with an empty name; each has to survive being written as text and read back.
    palette.indexed = {
        {ClrExplicit(10, 20, 30), "Deep water"}, {kColourNone, "Nothing"}, {ClrExplicit(255, 0, 0), ""}};
    palette.absolute = {{ClrNumbered(5), "Window"}};
    const std::string path = dir + "/MINE.PAL";
    ASSERT_TRUE(ClrPaletteWrite(path, palette));
    PaletteSlots back;
    // Reading fills the slots that are already there and adds none, so the palette must be given
    // its size first.
    back.indexed.resize(3);
    back.absolute.resize(1);
    ClrPaletteRead(path, back);
    EXPECT_EQ(back.indexed, palette.indexed);
    EXPECT_EQ(back.absolute, palette.absolute);

    // Refused here are names with path separators, a leading dot, a blank, or eleven characters,
    // so a palette name cannot lead out of the palette directory.
    for (const char* name : {"../../x", "a/b", "..", ".hidden", "TOOLONGNAME", "a b"})
        EXPECT_FALSE(ClrSetPaletteName(name)) << name;
    EXPECT_TRUE(ClrSetPaletteName("MINE"));
    // A workspace naming a path keeps the current palette.
    std::string text = " { \"../../etc/pw\" }\n";
    TokStream in(text);
    std::string name;
    // A refused name still counts as read correctly, so the rest of a workspace can go on loading;
    // only the name is ignored.
    EXPECT_EQ(STOKRSCLRPALFILENAME(in, &name, 0, 0, 0, nullptr), TokResult::Ok);
    EXPECT_EQ(ClrPaletteName(), "MINE");
    EXPECT_TRUE(name.empty());
    std::filesystem::remove_all(dir);
}

TEST_F(MiscTest, DeviceStartUpAndItsShutdownThroughTheLog)
{
    // Four output records of 12 bytes (three state words at 6 to 11) and the page template.
    std::array<std::array<std::byte, 12>, 4> outputs{};
    // Each record gets its own value, 0x10 to 0x13, so bytes copied from the wrong record would
    // show.
    for (std::size_t r = 0; r < outputs.size(); ++r)
        outputs[r].fill(std::byte{static_cast<unsigned char>(0x10 + r)});
    std::array<std::byte, 12> pageTemplate{};
    GrafDeviceRecords records;
    // The records refer to the local arrays and do not copy them: the checks below find the
    // changes in the arrays themselves. The arrays must therefore outlive the log, whose
    // destruction writes to them once more.
    for (std::size_t r = 0; r < outputs.size(); ++r)
        records.outputs[r] = outputs[r];
    records.pageTemplate = pageTemplate;
    // Starting from another kind makes the switch to PageWindow visible.
    SGrafSetOutputKind(OutputKind::Printer);
    ResourceLog* log = RlogCreate(4, 0, 0);
    ASSERT_TRUE(SGrafInitDevices(log, records));
    EXPECT_EQ(SGrafOutputKind(), OutputKind::PageWindow);
    // The one log entry is the shutdown that RlogDestroy runs later.
    EXPECT_EQ(RlogCount(log), 1);
    for (const auto& o : outputs)
        for (std::size_t i = 0; i < o.size(); ++i)
            EXPECT_EQ(o[i], i < 6 ? o[0] : std::byte{0}) << i;
    // The template is a copy of the first record taken after its state was cleared; a copy taken
    // earlier would still hold 0x10 in bytes 6 to 11.
    EXPECT_EQ(pageTemplate, outputs[0]);

    // The shutdown clears the first word and the first state word of the template and of the
    // record of the current output kind, and leaves no output kind.
    pageTemplate.fill(std::byte{0x77});
    SGrafSetOutputKind(OutputKind::Bitmap);
    outputs[2].fill(std::byte{0x55});
    RlogDestroy(log);
    EXPECT_EQ(SGrafOutputKind(), OutputKind::None);
    for (std::array<std::byte, 12>* r : {&pageTemplate, &outputs[2]}) {
        // Byte 2 lies outside both cleared ranges, 0 to 1 and 6 to 7, so it still holds the fill
        // value.
        const std::byte kept = (*r)[2];
        for (std::size_t i = 0; i < r->size(); ++i)
            EXPECT_EQ((*r)[i], i < 2 || (i >= 6 && i < 8) ? std::byte{0} : kept) << i;
    }
    // A record of another output kind keeps its value from start-up, 0x10 + 1.
    EXPECT_EQ(outputs[1][0], std::byte{0x11});
}

TEST_F(MiscTest, ThePaletteServiceReadsANamedFileOnceUntilNamedAgainAndUpdatesOnlyItsBlocks)
{
    const std::string user = TempDir("paluser"), system = TempDir("palsys");
    SupSetDirectories(user + "/", system + "/");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // service opens the file.
    const auto write = [](const std::string& path, const std::string& body) { std::ofstream(path) << body; };
    const std::string head = "TokVfy { 1 1 }\n";
    PaletteSlots written;
    written.indexed = {{ClrExplicit(1, 2, 3), "x"}};
    written.absolute = {{ClrExplicit(4, 5, 6), "y"}};
    ASSERT_TRUE(ClrPaletteWrite(system + "/INSTALL.PAL", written));
    write(system + "/DEFAULT.PAL",
          head + "IdxPalette { \"RGB(0,255,0)\", \"First\"\n \"RGB(255,0,0)\", \"Second\"\n"
                 " \"RGB(0,0,255)\", \"Third\"\n }\n"
                 "AbsPalette { \"RGB(255,255,255)\", \"Window\"\n }\n");
    // Drops any palette name and load state left by an earlier test; the first reset below relies
    // on there being no name.
    ClrResetService();
    PaletteSlots held;
    held.indexed.resize(2); // fewer held than the file has lines: the rest of the block is skipped
    held.absolute.resize(1);

    EXPECT_EQ(SAPPCOLORSERVICE(ClrRequest::Reset, 0, &held, nullptr), 0);
    EXPECT_EQ(held.indexed[0].colour, ClrExplicit(1, 2, 3)); // no name yet: the installation palette
    ASSERT_TRUE(ClrSetPaletteName("MINE"));
    // The file may be written after its name is set, because only the Load request opens it.
    ASSERT_TRUE(ClrPaletteWrite(user + "/MINE.PAL", written));
    EXPECT_EQ(SAPPCOLORSERVICE(ClrRequest::Load, 0, &held, nullptr), 0);
    EXPECT_EQ(held.absolute[0].name, "y");
    written.absolute[0].name = "changed";
    ASSERT_TRUE(ClrPaletteWrite(user + "/MINE.PAL", written));
    SAPPCOLORSERVICE(ClrRequest::Load, 0, &held, nullptr);
    EXPECT_EQ(held.absolute[0].name, "y"); // the same name is not read twice
    // Setting the name again, even to the same text, marks the palette as unread. The rewritten
    // file is picked up only because of this step.
    std::string name = "MINE";
    SAPPCOLORSERVICE(ClrRequest::SetName, 0, nullptr, &name);
    SAPPCOLORSERVICE(ClrRequest::Load, 0, &held, nullptr);
    EXPECT_EQ(held.absolute[0].name, "changed"); // named again: read again

    // A reset after a palette of its own loads the default-named one, copied to the user.
    SAPPCOLORSERVICE(ClrRequest::Reset, 0, &held, nullptr);
    EXPECT_TRUE(ClrPaletteName().empty());
    // DEFAULT.PAL was written to the system directory only, so finding it here proves the copy.
    EXPECT_TRUE(std::filesystem::exists(user + "/DEFAULT.PAL"));
    // The two slots take the first two lines and "Third" is dropped. The absolute block after it
    // must still be found, which fails if skipping stops in the middle of the indexed block.
    EXPECT_EQ(held.indexed[0].name, "First");
    EXPECT_EQ(held.indexed[1].name, "Second");
    EXPECT_EQ(held.absolute[0].name, "Window");

    // A palette that is nowhere says so and stays unloaded.
    boxes.clear();
    ASSERT_TRUE(ClrSetPaletteName("GONE"));
    SAPPCOLORSERVICE(ClrRequest::Load, 0, &held, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("GONE.PAL"), std::string::npos);
    ASSERT_TRUE(ClrPaletteWrite(user + "/GONE.PAL", written));
    // The failed load did not count as read, so the same name is tried again without a new
    // SetName, and now the file is there.
    SAPPCOLORSERVICE(ClrRequest::Load, 0, &held, nullptr);
    EXPECT_EQ(held.absolute[0].name, "changed");

    // Saving updates the two blocks and leaves another block of the file as it was.
    write(user + "/GONE.PAL",
          head + "IdxPalette { \"RGB(1,1,1)\", \"r\"\n }\nAbsPalette { \"RGB(1,1,1)\", \"r\"\n }\n" +
              "Extra { 1 2 3 }\n");
    held.indexed[0] = {ClrExplicit(9, 9, 9), "Saved"};
    EXPECT_GT(SAPPCOLORSERVICE(ClrRequest::Save, 0, &held, nullptr), 0);
    std::ifstream saved(user + "/GONE.PAL");
    std::ostringstream content;
    content << saved.rdbuf();
    const std::string text = content.str();
    EXPECT_NE(text.find("Saved"), std::string::npos);
    EXPECT_NE(text.find("Extra { 1 2 3 }"), std::string::npos) << text;
    // Leaves no palette name behind that points at the directories removed next.
    ClrResetService();
    std::filesystem::remove_all(user);
    std::filesystem::remove_all(system);
}

TEST_F(MiscTest, ATrackedFigureFollowsThePointerAndErasingItRestoresEveryPixel)
{
    // Every pixel is later compared with this colour, so it must differ from whatever the tracked
    // line leaves behind.
    const Rgb ground{90, 140, 200};
    // Tracks a line from a corner through three pointer moves; gives the pixels changed at the end.
    const auto track = [&](bool erase, std::vector<int>& phases, std::vector<MapPoint>& drawnAt) {
        const DcHandle dc = OpenBitmap(120, 100);
        const std::uint16_t flags = SGrafBegin({}, dc);
        SGrafSelectElement(kElemNone); // VDC onto itself: world units are pixels
        SGrafSetCoordMode(kCoordWorld);
        EXPECT_EQ(SGrafSetSolidFill(ClrExplicit(ground.red, ground.green, ground.blue)), 1);
        // The rectangle includes its edges: 0 to 119 and 0 to 99 cover all 120 by 100 pixels. A
        // pixel left unpainted would be counted as changed.
        SGrafFillVdcRect({0, 0, 119, 99});
        // The callback is told the phase and draws only in kTrackDraw. Drawing a second time at
        // the same point erases the figure, so it must draw exactly the same line whenever it gets
        // the same tracked point.
        auto figure = [&](MapPoint&, MapPoint& tracked, int phase) {
            phases.push_back(phase);
            if (phase == kTrackDraw) {
                drawnAt.push_back(tracked);
                SGrafPlainMoveTo(10, 10);
                SGrafPlainLineTo(tracked.x, tracked.y);
            }
        };
        MapPoint pointer{50, 40}, tracked{};
        EXPECT_EQ(SGrafTrackBegin(pointer, tracked, figure, true), 0);
        // The refused second begin must not call the figure either: the expected phases hold a
        // single kTrackBegin.
        EXPECT_EQ(SGrafTrackBegin(pointer, tracked, figure, true), 1); // one figure at a time
        // The second (70, 60) is a move without a change of place. It calls the figure with
        // kTrackMoved but must not draw, since drawing there would erase the line.
        for (MapPoint p : {MapPoint{70, 60}, MapPoint{70, 60}, MapPoint{100, 20}}) {
            pointer = p;
            SGrafTrackMove(pointer, tracked, 0);
        }
        EXPECT_EQ(tracked, (MapPoint{100, 20}));
        EXPECT_EQ(SGrafTrackEnd(pointer, tracked, erase), 0);
        EXPECT_EQ(SGrafTrackMove(pointer, tracked, 0), 1); // nothing tracked any more
        SGrafEnd(flags);
        const BitmapHandle image = DcCloseBitmap(dc);
        int changed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                changed += BitmapPixel(image, x, y) == ground ? 0 : 1;
        BitmapDelete(image);
        return changed;
    };
    std::vector<int> phases;
    std::vector<MapPoint> drawnAt;
    EXPECT_EQ(track(true, phases, drawnAt), 0);
    // A move to a new point gives kTrackMoved and two draws, one to erase the old line and one for
    // the new. The lone kTrackMoved in the middle is the repeated point, and the draw before
    // kTrackEnd is the final erasing.
    EXPECT_EQ(phases,
              (std::vector<int>{kTrackBegin, kTrackDraw, kTrackMoved, kTrackDraw, kTrackDraw, kTrackMoved,
                                kTrackMoved, kTrackDraw, kTrackDraw, kTrackDraw, kTrackEnd}));
    // Every point appears twice, once drawn and once erased, so the figure is handed the old point
    // again while it is being erased.
    EXPECT_EQ(drawnAt, (std::vector<MapPoint>{{50, 40}, {50, 40}, {70, 60}, {70, 60}, {100, 20}, {100, 20}}));
    phases.clear();
    // Ended without erasing, the last figure stays: a line of some 90 pixels.
    EXPECT_GT(track(false, phases, drawnAt), 80);
    EXPECT_EQ(phases.back(), kTrackEnd);

    // On the virtual page the tracked point snaps to the grid of 250 page units.
    SGrafSelectElement(kElemVirtualPage);
    MapPoint pointer{260, 130}, tracked{};
    ASSERT_EQ(SGrafTrackBegin(
                  pointer, tracked, [](MapPoint&, MapPoint&, int) {}, false),
              0);
    // 260 is nearest to 250, and 130 is just past the halfway 125, so it goes up to 250 as well.
    EXPECT_EQ(tracked, (MapPoint{250, 250}));
    pointer = {300, 140};
    EXPECT_EQ(SGrafTrackMove(pointer, tracked, 0), 0); // snaps to the same point: nothing moves
    SGrafTrackEnd(pointer, tracked, false);
}
