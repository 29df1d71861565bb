// The sample projects that the build writes: each opens through the project cycle from a writable
// copy of its folder, with every layer, theme, label and page element it was written with, and
// draws as a finished page (saved as project_sample_<folder>.png in the build's test folder).
#include "display/thmtext.h"
#include "geometry/coordsys.h"
#include "graf/transform.h"
#include "lyrnew/lookup.h"
#include "lyrnew/settings.h"
#include "platform/dlgdirs.h"
#include "samplefixture.h"
#include "testsupport/filefaults.h"
#include "testsupport/tempdir.h"

#include <algorithm>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace samplestest;
namespace fs = std::filesystem;

TEST_F(Samples, EachOpensFromItsCopyWithEveryLayerThemeAndLabel)
{
    for (const Expected& sample : kSamples) {
        SCOPED_TRACE(sample.folder);
        std::string path = Shipped(sample);
        ASSERT_TRUE(fs::exists(path));
        ASSERT_TRUE(WksOpenProject(path)) << PendingText();
        EXPECT_EQ(fs::path(path), fs::path(WksUserSamplesDir()) / sample.folder / sample.project);
        EXPECT_EQ(WksGetProjectName(), path);
        // The file dialogs start in the copy, where the project's files are.
        EXPECT_EQ(fs::path(DlgDefaultDir()), fs::path(WksUserSamplesDir()) / sample.folder / "");
        EXPECT_EQ(MapProjection().def.name, sample.system);

        for (const char* name : sample.layers) {
            const LayerId layer = LyrFindByName(*db_, name, kNameFull);
            EXPECT_TRUE(layer.Valid()) << name;
            EXPECT_GT(LyrGetVisible(*db_, layer), 0) << name;
        }
        const LayerId themed = LyrFindByName(*db_, sample.themeLayer, kNameFull);
        ThemeHeader header;
        ASSERT_EQ(ThmGetHeader(themed, header), 0);
        EXPECT_EQ(header.themesInUse, 1);
        EXPECT_EQ(header.field[0], sample.themeField);
        EXPECT_EQ(header.kind[0], ThemeKind::RangedFill);
        RangeSettings ranges;
        ASSERT_EQ(ThmGetRangeSettings(themed, 0, true, ranges), 0);
        EXPECT_EQ(ranges.count, 5);
        EXPECT_FALSE(ranges.noData.description.empty());
        // The legend's no-data row shows the sample's wording, not the default "No data".
        std::string noData;
        ASSERT_EQ(ThmGetRowText(themed, 0, kThmNoDataRow, noData), 0);
        EXPECT_EQ(noData, ranges.noData.description);
        if (sample.labelLayer) {
            const LayerId labelled = LyrFindByName(*db_, sample.labelLayer, kNameFull);
            EXPECT_EQ(LyrGetState(*db_, labelled, LayerState::kLabelsOn), LayerState::kLabelsOn);
            LabelSettings labels;
            LyrGetLabelAttr(*db_, labelled, LabelMask::kAll, labels);
            EXPECT_NE(labels.expression1.find("NAME"), std::string::npos) << labels.expression1;
        }
        EXPECT_EQ(PageTitle().lines[0].text, sample.title);
        for (int element : {kPageTitle, kPageScaleBar, kPageThemeLegend1})
            EXPECT_EQ(PageElementAt(element).present, 1) << element;

        // The page draws: the map frame and the legends have ink.
        const QImage page = Draw(sample.folder);
        int inked = 0;
        for (int y = 0; y < page.height(); y += 4)
            for (int x = 0; x < page.width(); x += 4)
                inked += page.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        EXPECT_GT(inked, page.width() * page.height() / 16 / 10);
        // The layers go, and with them their themes, as the page window does on the change.
        DbCloseFiles(*db_);
        ThmDropStaleRecords();
    }
}

// A label box, once the user turns it on, is drawn white with a black outline, on every layer of
// the samples and on every new layer (whose defaults come from DEFAULT.LAY): never the black of a
// colour that was never set, and never a check box that draws nothing on the map.
TEST_F(Samples, ALabelBoxTurnedOnIsWhiteWithABlackOutline)
{
    const auto expectBox = [](const GraphicAttr& style, const std::string& who) {
        const auto isWhite = [](ColourValue c) { return ClrIsExplicit(c) && ClrToRgb(c) == kRgbWhite; };
        EXPECT_EQ(style.drawFlags & (kDrawFill | kDrawOutline), kDrawFill | kDrawOutline) << who;
        EXPECT_EQ(style.drawFlags & kDrawTextBox, 0) << who << ": the box is the user's choice";
        EXPECT_TRUE(isWhite(style.fill.foreground) && isWhite(style.fill.background)) << who;
        EXPECT_EQ(style.fill.density, kDensityFull) << who;
        EXPECT_NE(style.fill.pattern, 0) << who;
        EXPECT_TRUE(ClrIsExplicit(style.line.colour) && ClrToRgb(style.line.colour) == kRgbBlack) << who;
        EXPECT_NE(style.line.style, 0) << who;
    };
    for (const Expected& sample : kSamples) {
        std::string path = Shipped(sample);
        ASSERT_TRUE(WksOpenProject(path)) << PendingText();
        for (const char* name : sample.layers) {
            LabelSettings labels;
            ASSERT_GE(LyrGetLabelAttr(*db_, LyrFindByName(*db_, name, kNameFull), LabelMask::kAll, labels),
                      0);
            expectBox(labels.attr, name);
        }
        DbCloseFiles(*db_);
        ThmDropStaleRecords();
    }
    ASSERT_EQ(LyrLoadAllSettings(*db_, std::string(TAVOR_SYSTEM_DIR) + "/DEFAULT.LAY"), 1) << PendingText();
    for (const LayerId layer : {kTemplateRegion, kTemplateLine, kTemplatePoint, kTemplateNotype}) {
        LabelSettings labels;
        ASSERT_GE(LyrGetLabelAttr(*db_, layer, LabelMask::kAll, labels), 0);
        expectBox(labels.attr, "template " + std::to_string(layer.value));
    }
}

TEST_F(Samples, NoShippedFileNamesTheFolderItWasMadeIn)
{
    // Paths in projects, companions and table settings are stored relative to the file that holds
    // them, so an installed or moved tree is whole: none may name the build's folders.
    const std::string made = fs::path(TAVOR_SYSTEM_DIR).parent_path().string();
    int looked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TAVOR_SYSTEM_DIR) / "samples")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".zpr" && ext != ".zgl" && ext != ".tat")
            continue;
        ++looked;
        const std::string text = TestReadFile(entry.path().string());
        EXPECT_EQ(text.find(made), std::string::npos) << entry.path();
        EXPECT_EQ(text.find("samples.tmp.d"), std::string::npos) << entry.path();
    }
    EXPECT_GE(looked, 20);
}

TEST_F(Samples, TheCopyIsMadeOnceAndKeepsTheUsersChanges)
{
    const Expected& sample = kSamples[1];
    std::string path = Shipped(sample);
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    PageTitle().lines[0].text = "My own title";
    WksSetModified();
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    DbCloseFiles(*db_);
    EXPECT_EQ(Read(Shipped(sample)).find("My own title"), std::string::npos);

    PageTitle().lines[0].text.clear();
    std::string again = Shipped(sample);
    ASSERT_TRUE(WksOpenProject(again)) << PendingText();
    EXPECT_EQ(again, path);
    EXPECT_EQ(PageTitle().lines[0].text, "My own title");
    // File Open and the recent files take the same copy.
    std::string chosen = Shipped(sample);
    ASSERT_TRUE(WksOpenProjectPrompted(chosen)) << PendingText();
    EXPECT_EQ(chosen, path);
    EXPECT_EQ(WksGetProjectName(), path);

    // Outside the samples folder a path is opened as it is.
    EXPECT_EQ(WksWritableSample(Path("mine.zpr")), Path("mine.zpr"));
    EXPECT_EQ(WksWritableSample(WksSystemSamplesDir() + "/loose.zpr"), WksSystemSamplesDir() + "/loose.zpr");
}

// A project keeps the system its views are in. Its files re-projected after it was last saved
// (the change of projection rewrites them at once, and the user may then close without saving)
// are in another system on the next open: the map is shown where the saved view was, in the
// files' system, and the label heights are derived again.
TEST_F(Samples, AViewSavedInAnotherSystemFollowsTheFiles)
{
    const Expected& sample = kSamples[0];
    std::string path = Shipped(sample);
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    const MapRect saved = SGrafGetWorldWindow(kElemMap);
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    std::string text = Read(path);
    ASSERT_NE(text.find("ZoomProj  { " + std::string(sample.system) + " }"), std::string::npos);

    // The same view as a project in latitude / longitude holds it.
    CoordSysDef def;
    ProjectionObject latLon;
    ASSERT_EQ(CrdParseName("LL", def), 0);
    ASSERT_EQ(CrdSetupProjection(def, latLon), 0);
    MapPoint low, high;
    ASSERT_EQ(CrdConvertPoint(MapProjection(), {saved.xmin, saved.ymin}, latLon, low), 1);
    ASSERT_EQ(CrdConvertPoint(MapProjection(), {saved.xmax, saved.ymax}, latLon, high), 1);
    const auto replaceBlock = [&](const std::string& name, const std::string& body) {
        const std::size_t at = text.find("\n" + name + "  {");
        ASSERT_NE(at, std::string::npos) << name;
        const std::size_t end = text.find('}', at);
        text.replace(at, end + 1 - at, "\n" + name + "  { " + body + " }");
    };
    replaceBlock("ZoomProj", "LL");
    const auto corner = [](MapPoint p) { return std::to_string(p.x) + ", " + std::to_string(p.y); };
    replaceBlock("WinMap", corner(low) + ", " + corner(high));
    DbCloseFiles(*db_);
    Write(path, text);

    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    ASSERT_EQ(MapProjection().def.name, sample.system);
    const MapRect shown = SGrafGetWorldWindow(kElemMap);
    // The latitude / longitude window bounds a somewhat larger area than the saved one.
    const double width = static_cast<double>(saved.xmax) - saved.xmin;
    const double shownWidth = static_cast<double>(shown.xmax) - shown.xmin;
    const MapPoint middle{saved.xmin / 2 + saved.xmax / 2, saved.ymin / 2 + saved.ymax / 2};
    EXPECT_TRUE(shown.xmin < middle.x && middle.x < shown.xmax && shown.ymin < middle.y &&
                middle.y < shown.ymax);
    EXPECT_GT(shownWidth, width * 0.9);
    EXPECT_LT(shownWidth, width * 1.5);
    if (sample.labelLayer) {
        LabelSettings labels;
        LyrGetLabelAttr(*db_, LyrFindByName(*db_, sample.labelLayer, kNameFull), LabelMask::kAll, labels);
        EXPECT_EQ(labels.height, 0.0);
    }
}

TEST_F(Samples, ACopyThatCannotBeMadeOpensNothing)
{
    // The data directory is a file, so no folder can be made in it.
    Write(Path("data"), "not a folder");
    std::string path = Shipped(kSamples[0]);
    EXPECT_FALSE(WksOpenProject(path));
    EXPECT_FALSE(WksProjectFile().Valid());
    EXPECT_EQ(path, Shipped(kSamples[0]));
    EXPECT_NE(PendingText().find("could not be copied"), std::string::npos) << PendingText();
}

/// A shipped sample folder "demo" holding demo.zpr ("project 1"), with the system and data
/// directories in a folder of the test's own while the test runs.
class SampleCopies : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(shipped);
        TestWriteFile(project, "project 1\n");
        setenv(kSystemDirVariable, (temp.Dir() / "system").c_str(), 1);
        setenv("XDG_DATA_HOME", (temp.Dir() / "data").c_str(), 1);
    }
    void TearDown() override
    {
        setenv(kSystemDirVariable, TAVOR_SYSTEM_DIR, 1);
        TestRestoreHomes();
    }

    TestTempDir temp;
    const std::filesystem::path shipped = temp.Dir() / "system" / "samples" / "demo";
    const std::string project = (shipped / "demo.zpr").string();
};

// A copy made from an older shipped folder is brought up to date as a whole: the project and its
// files belong together, so a copy the user changed keeps every file as the user left it.
TEST_F(SampleCopies, AnOlderCopyIsUpdatedWholeOrKeptWhole)
{
    TestWriteFile((shipped / "roads.zgx").string(), "roads 1\n");
    TestWriteFile((shipped / "notes.txt").string(), "notes 1\n");

    const auto opened = WksWritableSample(project);
    ASSERT_TRUE(opened);
    const std::filesystem::path copy = std::filesystem::path(*opened).parent_path();
    EXPECT_EQ(TestReadFile((copy / "roads.zgx").string()), "roads 1\n");

    // Untouched but for a file of the user's own: every new version and new file comes in at once.
    TestWriteFile((copy / "mine.txt").string(), "mine\n");
    TestWriteFile((shipped / "demo.zpr").string(), "project 2, with rivers\n");
    TestWriteFile((shipped / "roads.zgx").string(), "roads 2\n");
    TestWriteFile((shipped / "rivers.zgx").string(), "rivers\n");
    std::filesystem::create_directories(shipped / "extra");
    TestWriteFile((shipped / "extra" / "legend.txt").string(), "legend\n");
    ASSERT_EQ(WksWritableSample(project), opened);
    EXPECT_EQ(TestReadFile((copy / "demo.zpr").string()), "project 2, with rivers\n");
    EXPECT_EQ(TestReadFile((copy / "roads.zgx").string()), "roads 2\n");
    EXPECT_EQ(TestReadFile((copy / "rivers.zgx").string()), "rivers\n");
    EXPECT_EQ(TestReadFile((copy / "extra" / "legend.txt").string()), "legend\n");
    EXPECT_EQ(TestReadFile((copy / "mine.txt").string()), "mine\n");
    // Nothing private is left beside the copy but its lock.
    for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path()))
        EXPECT_TRUE(entry.path().filename() == "demo" || entry.path().filename() == ".demo.lock")
            << entry.path();

    // Each kind of change by the user keeps the copy whole against a newer shipped folder: a file
    // rewritten (a re-projected geographic file), a file removed, a copy that keeps no record.
    const auto rewrite = [&] { TestWriteFile((copy / "roads.zgx").string(), "roads, re-projected\n"); };
    const auto remove = [&] { std::filesystem::remove(copy / "rivers.zgx"); };
    const auto forget = [&] { std::filesystem::remove(copy / ".tavor-sample"); };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"rewritten", rewrite}, {"removed", remove}, {"no record", forget}};
    int version = 3;
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const auto before = TestSnapshot(copy);
        TestWriteFile((shipped / "demo.zpr").string(), "project " + std::to_string(version++) + "\n");
        TestWriteFile((shipped / "notes.txt").string(), "notes " + std::to_string(version) + "\n");
        ASSERT_EQ(WksWritableSample(project), opened);
        EXPECT_EQ(TestSnapshot(copy), before);
    }
}

// Where folders cannot be swapped in one step, the copy is moved aside, the staged one put in its
// place and the old one removed; a run cut short between those steps leaves the copy aside, and the
// next open puts it back before it brings it up to date. Staged folders of a run cut short go.
TEST_F(SampleCopies, ACopyMovedAsideByARunCutShortComesBack)
{
    const auto opened = WksWritableSample(project);
    ASSERT_TRUE(opened);
    const std::filesystem::path copy = std::filesystem::path(*opened).parent_path();
    TestWriteFile((copy / "mine.txt").string(), "mine\n");
    // What lies beside the copy: the copy and the lock file that a program holds while it runs.
    const auto only = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(copy.parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    // The swap in one step refused as the file system would: the steps of the fallback.
    TestWriteFile((shipped / "demo.zpr").string(), "project 2\n");
    std::vector<FileIoCall> calls;
    {
        const TestFileFaults counter;
        ASSERT_EQ(WksWritableSample(project), opened);
        calls = counter.Log();
    }
    const auto exchange = std::find(calls.rbegin(), calls.rend(), FileIoCall::Rename);
    ASSERT_NE(exchange, calls.rend());
    TestWriteFile((shipped / "demo.zpr").string(), "project 3\n");
    {
        const TestFileFaults refused(static_cast<int>(calls.rend() - exchange), EINVAL);
        ASSERT_EQ(WksWritableSample(project), opened);
        EXPECT_TRUE(refused.Fired());
    }
    EXPECT_EQ(TestReadFile(*opened), "project 3\n");
    EXPECT_EQ(TestReadFile((copy / "mine.txt").string()), "mine\n");
    EXPECT_EQ(only(), (std::vector<std::string>{".demo.lock", "demo"}));

    // Cut short with the copy aside and a staged folder beside it.
    std::filesystem::rename(copy, copy.parent_path() / ".demo.old-4242");
    std::filesystem::create_directories(copy.parent_path() / ".demo.update-4243" / "maps");
    TestWriteFile((shipped / "demo.zpr").string(), "project 4\n");
    ASSERT_EQ(WksWritableSample(project), opened);
    EXPECT_EQ(TestReadFile(*opened), "project 4\n");
    EXPECT_EQ(TestReadFile((copy / "mine.txt").string()), "mine\n");
    EXPECT_EQ(only(), (std::vector<std::string>{".demo.lock", "demo"}));
}

// A second program starting while the first has the sample open must not swap the copy's folder
// under it: the copy is opened as it is, and the shipped changes come in once the first is gone.
TEST_F(SampleCopies, ACopyInUseByAnotherProgramIsNotSwapped)
{
    const auto opened = WksWritableSample(project);
    ASSERT_TRUE(opened);
    const std::filesystem::path copy = std::filesystem::path(*opened).parent_path();

    // The other program: a process of its own that holds the copy's lock as a running one does.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(ready[0]);
        ::close(release[1]); // or the read below never sees the parent's end close
        const int fd = ::open((copy.parent_path() / ".demo.lock").c_str(), O_RDWR);
        const char held = fd >= 0 && ::flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char done = 0;
        (void)!::read(release[0], &done, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // No assertion may return before the other program is let go.
    char held = 0;
    EXPECT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');

    TestWriteFile((shipped / "demo.zpr").string(), "project 2\n");
    const auto before = TestSnapshot(copy);
    EXPECT_EQ(WksWritableSample(project), opened);
    EXPECT_EQ(TestSnapshot(copy), before);
    EXPECT_EQ(TestReadFile((copy / "demo.zpr").string()), "project 1\n");

    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ::close(ready[0]);
    ASSERT_EQ(WksWritableSample(project), opened);
    EXPECT_EQ(TestReadFile((copy / "demo.zpr").string()), "project 2\n");
}

} // namespace
