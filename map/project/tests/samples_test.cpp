// The sample projects that the build writes: each opens through the project cycle from a writable
// copy of its folder, with every layer, theme, label and page element it was written with, and
// draws as a finished page (saved as project_sample_<folder>.png in the build's test folder).
#include "lyrnew/lookup.h"
#include "lyrnew/settings.h"
#include "platform/dlgdirs.h"
#include "samplefixture.h"
#include "testsupport/tempdir.h"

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

// A copy made from an older shipped folder: it gains the files it lacks and the new versions of
// files left as they were, and keeps what the user changed.
TEST(SampleCopies, AnOlderCopyIsBroughtUpToTheShippedFolderAndKeepsTheUsersFiles)
{
    TestTempDir temp;
    const std::filesystem::path system = temp.Dir() / "system", data = temp.Dir() / "data";
    const std::filesystem::path shipped = system / "samples" / "demo";
    std::filesystem::create_directories(shipped);
    TestWriteFile((shipped / "demo.zpr").string(), "project 1\n");
    TestWriteFile((shipped / "roads.dbf").string(), "roads 1\n");
    TestWriteFile((shipped / "notes.txt").string(), "notes 1\n");
    setenv(kSystemDirVariable, system.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    const auto opened = WksWritableSample((shipped / "demo.zpr").string());
    ASSERT_TRUE(opened);
    const std::filesystem::path copy = std::filesystem::path(*opened).parent_path();
    EXPECT_EQ(TestReadFile((copy / "roads.dbf").string()), "roads 1\n");

    // The user changes the notes and adds a file; the build ships more and newer files.
    TestWriteFile((copy / "notes.txt").string(), "my notes\n");
    TestWriteFile((copy / "mine.txt").string(), "mine\n");
    std::filesystem::remove(copy / "roads.dbf");
    TestWriteFile((shipped / "demo.zpr").string(), "project 2, with rivers\n");
    TestWriteFile((shipped / "notes.txt").string(), "notes 2\n");
    TestWriteFile((shipped / "rivers.dbf").string(), "rivers\n");
    std::filesystem::create_directories(shipped / "extra");
    TestWriteFile((shipped / "extra" / "legend.txt").string(), "legend\n");

    ASSERT_EQ(WksWritableSample((shipped / "demo.zpr").string()), opened);
    EXPECT_EQ(TestReadFile((copy / "demo.zpr").string()), "project 2, with rivers\n");
    EXPECT_EQ(TestReadFile((copy / "roads.dbf").string()), "roads 1\n");
    EXPECT_EQ(TestReadFile((copy / "rivers.dbf").string()), "rivers\n");
    EXPECT_EQ(TestReadFile((copy / "extra" / "legend.txt").string()), "legend\n");
    EXPECT_EQ(TestReadFile((copy / "notes.txt").string()), "my notes\n");
    EXPECT_EQ(TestReadFile((copy / "mine.txt").string()), "mine\n");

    // A copy without the private record (made by an older program) gains what it lacks only.
    std::filesystem::remove(copy / ".tavor-sample");
    std::filesystem::remove(copy / "rivers.dbf");
    TestWriteFile((shipped / "demo.zpr").string(), "project 3\n");
    ASSERT_EQ(WksWritableSample((shipped / "demo.zpr").string()), opened);
    EXPECT_EQ(TestReadFile((copy / "rivers.dbf").string()), "rivers\n");
    EXPECT_EQ(TestReadFile((copy / "demo.zpr").string()), "project 2, with rivers\n");
    setenv(kSystemDirVariable, TAVOR_SYSTEM_DIR, 1);
    TestRestoreHomes();
}

} // namespace
