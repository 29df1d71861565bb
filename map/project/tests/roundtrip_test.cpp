// A whole project saved, moved with its folder and opened again saves the same text: the United
// States sample with a second file whose layer has the same name, its linked table, two themes, a
// changed draw order, a long label expression and a zoom, in a long folder with blanks.
#include "db/files.h"
#include "dbf/structure.h"
#include "display/layers.h"
#include "display/scale.h"
#include "lyrnew/current.h"
#include "lyrnew/order.h"
#include "samplefixture.h"

namespace {

using namespace samplestest;
namespace fs = std::filesystem;

using RoundTrip = Samples;

/// An expression of exactly `length` characters that labels cities with their name.
std::string LongLabelExpression(std::size_t length)
{
    std::string text = "NAME";
    // Each turn adds 6 characters that join an empty text to the name, so the result stays the
    // same while the expression grows. For 250, forty turns lead from 4 to 244 and the line after
    // the loop adds 6 blanks. The length must be at least 4, or the subtraction there would wrap
    // around.
    while (text.size() + 7 <= length)
        text += " + \"\" ";
    text += std::string(length - text.size(), ' ');
    return text;
}

TEST_F(RoundTrip, TheWholeProjectSurvivesAMoveOfItsLongFolderAndSavesTheSameText)
{
    const fs::path before = dir_ / (std::string("maps of the plains ") + std::string(140, 'p') + " final");
    fs::copy(fs::path(WksSystemSamplesDir()) / "united-states", before, fs::copy_options::recursive);
    // A second file holding a layer of the same name, in a folder of its own.
    fs::create_directories(before / "other states");
    // The copied file gets a new name, but the layer inside is still called us_states.
    const std::string other = (before / "other states" / "old_states.zgx").string();
    ASSERT_FALSE(
        DbFailed(DbCopyFiles(*db_, other, (before / "us_states.zgx").string(), nullptr, nullptr, false)))
        << PendingText();
    std::string path = (before / "unemployment project.zpr").string();
    ASSERT_GE(path.size(), 200u);
    // The project is renamed inside its folder, so its data files are still beside it when it is
    // opened.
    fs::rename(before / "unemployment.zpr", path);
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();

    ASSERT_TRUE(DbOpenFile(*db_, other, 1).Valid()) << PendingText() << " " << ErrCodeFull().value;
    const LayerId counties = LyrFindByName(*db_, "US_COUNTIES:us_counties", kNameFull);
    const LayerId cities = LyrFindByName(*db_, "US_CITIES:us_cities", kNameFull);
    // The layer part alone would fit two layers. Only the file part in front of the colon tells
    // them apart, hence the lookups by full name.
    EXPECT_TRUE(LyrFindByName(*db_, "OLD_STATES:us_states", kNameFull).Valid());
    EXPECT_TRUE(LyrFindByName(*db_, "US_STATES:us_states", kNameFull).Valid());
    ASSERT_TRUE(counties.Valid() && cities.Valid());
    EXPECT_EQ(LyrIsLinked(*db_, counties), 1) << "the counties' rates come from their linked table";
    // Gives the cities a theme of their own, next to the one the sample already has on another
    // layer.
    ThemeHeader second;
    ThmGetHeader(cities, second);
    second.themesInUse = 1;
    second.field[0] = "POP";
    second.kind[0] = ThemeKind::PropSymbol;
    second.valueType[0] = ExprType::None;
    ASSERT_EQ(ThmSetHeader(cities, second), 0);
    EXPECT_EQ(LyrMoveInOrder(*db_, cities, static_cast<int>(OrderMove::ToBottom), 0), 0);
    LabelSettings labels;
    labels.expression1 = LongLabelExpression(250);
    ASSERT_EQ(LyrSetLabelAttr(*db_, cities, LabelMask::kExpression1, labels), 0);
    SGrafSetWorldWindow(kElemMap, {-1500000, 300000, 600000, 1700000});
    WksZoom().projection[0] = '\0';
    WksSetModified();
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    // The reference for the whole test: the save after the move has to give exactly this text.
    const std::string first = Read(path);
    EXPECT_NE(first.find("Label1  { \"NAME + "), std::string::npos); // quotes are escaped in the file
    EXPECT_NE(first.find("other states"), std::string::npos);
    // Closing the files and dropping the theme records makes the second open depend on the project
    // file, not on what is still in memory.
    DbCloseFiles(*db_);
    ThmDropStaleRecords();

    const fs::path after = dir_ / "moved here" / "the same maps, again";
    fs::create_directories(after.parent_path());
    // The old folder is gone after this, so an open that relied on stored absolute paths would
    // find no data files. The parent has to be created first, as a rename does not make it.
    fs::rename(before, after);
    SGrafResetTransforms();
    std::string moved = (after / "unemployment project.zpr").string();
    ASSERT_TRUE(WksOpenProject(moved)) << PendingText();
    EXPECT_EQ(SGrafGetWorldWindow(kElemMap), (MapRect{-1500000, 300000, 600000, 1700000}));
    EXPECT_TRUE(LyrFindByName(*db_, "OLD_STATES:us_states", kNameFull).Valid());
    const LayerId movedCities = LyrFindByName(*db_, "US_CITIES:us_cities", kNameFull);
    LabelSettings back;
    LyrGetLabelAttr(*db_, movedCities, LabelMask::kAll, back);
    EXPECT_EQ(back.expression1, labels.expression1);
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    // Comparing the whole text also covers what is not checked singly, such as the draw order and
    // the second theme. It shows as well that the folder's own path does not get into the file.
    EXPECT_EQ(Read(moved), first);
}

TEST_F(RoundTrip, ATableLayerNamedByItsOwnTextKeepsItsSettingsInTheProject)
{
    const fs::path folder = dir_ / "sales maps";
    fs::copy(fs::path(WksSystemSamplesDir()) / "united-states", folder, fs::copy_options::recursive);
    std::string path = (folder / "unemployment.zpr").string();
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    const TbsHandle tbs = TbsCreate();
    const TbsFieldId code = TbsAppendField(tbs);
    TbsSetProperty(tbs, code, TbsCode::Name, TbsValue::Text("CODE"));
    TbsSetProperty(tbs, code, TbsCode::ValueType, TbsValue::Number(9));
    TbsSetProperty(tbs, code, TbsCode::Width, TbsValue::Number(8));
    // An empty field id addresses the table as a whole; the three settings above belong to the
    // CODE column.
    TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("CODE"));
    TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(1));
    TbsSetProperty(tbs, {}, TbsCode::LayerName, TbsValue::Text("Sales"));
    const FileHandle table = DbCreateFile(*db_, (folder / "sales.dbf").string(), nullptr, nullptr, tbs);
    // The structure is needed only until the file exists. Releasing it ahead of the assertion
    // means a failed creation does not leave it behind.
    TbsDestroy(tbs);
    ASSERT_TRUE(table.Valid()) << PendingText();
    // The file part of the full name is the file's name in capitals, while the layer part is the
    // LayerName text just as it was given.
    const LayerId sales = LyrFindByName(*db_, "SALES:Sales", kNameFull);
    ASSERT_TRUE(sales.Valid());
    LabelSettings labels;
    labels.expression1 = "CODE + \" sold\"";
    ASSERT_EQ(LyrSetLabelAttr(*db_, sales, LabelMask::kExpression1, labels), 0);
    WksSetModified();
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    DbCloseFiles(*db_);
    ThmDropStaleRecords();

    ErrSet(ErrorCode{});
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    EXPECT_EQ(PendingText().find("SALES"), std::string::npos) << PendingText(); // no unknown layer
    const LayerId reopened = LyrFindByName(*db_, "SALES:Sales", kNameFull);
    ASSERT_TRUE(reopened.Valid());
    LabelSettings back;
    LyrGetLabelAttr(*db_, reopened, LabelMask::kAll, back);
    EXPECT_EQ(back.expression1, labels.expression1);
}

TEST_F(RoundTrip, AZoomRangeWithNoUpperLimitIsKeptAndDrawsTheLayerAfterAReopen)
{
    // "Draw from 1:n to 0" on the cities below the map's scale and on the counties above it: saved,
    // closed and opened again, the cities are drawn at the map's scale and the counties are not.
    const fs::path folder = dir_ / "ranges";
    fs::copy(fs::path(WksSystemSamplesDir()) / "united-states", folder, fs::copy_options::recursive);
    std::string path = (folder / "unemployment.zpr").string();
    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    const double scale = MapElementScale(kElemMap);
    ASSERT_GT(scale, 0);
    const LayerId cities = LyrFindByName(*db_, "US_CITIES:us_cities", kNameFull);
    const LayerId counties = LyrFindByName(*db_, "US_COUNTIES:us_counties", kNameFull);
    ASSERT_TRUE(cities.Valid() && counties.Valid());
    // The range is given in scale denominators, and an upper end of 0 means no limit. At a map
    // scale of 1:10,000,000 the cities would be drawn from 5,000,000 upwards, which includes the
    // map, and the counties from 20,000,000, which does not. Rounding gives whole numbers that can
    // be compared exactly after the reopen.
    ASSERT_EQ(LyrSetZoomRange(*db_, cities, kZoomDraw, std::round(scale / 2), 0), 0);
    ASSERT_EQ(LyrSetZoomRange(*db_, counties, kZoomDraw, std::round(scale * 2), 0), 0);
    WksSetModified();
    ASSERT_TRUE(WksSaveProject()) << PendingText();
    DbCloseFiles(*db_);
    ThmDropStaleRecords();

    ASSERT_TRUE(WksOpenProject(path)) << PendingText();
    const LayerId c = LyrFindByName(*db_, "US_CITIES:us_cities", kNameFull);
    const LayerId k = LyrFindByName(*db_, "US_COUNTIES:us_counties", kNameFull);
    // The upper end starts at 1, so the 0 expected below must have come from the call.
    double lo = 0, hi = 1;
    ASSERT_EQ(LyrGetZoomRange(*db_, c, kZoomDraw, lo, hi), 0);
    EXPECT_EQ(lo, std::round(scale / 2));
    EXPECT_EQ(hi, 0);
    const double now = MapElementScale(kElemMap);
    // The masks below mean something only if the reopened map has its old scale; a thousandth is
    // allowed for rounding.
    EXPECT_NEAR(now, scale, scale / 1000);
    SGrafSelectElement(kElemMap);
    EXPECT_NE(MapLayerDrawMask(LayerDrawInfo{c, 0, 0, LayerType::Dpoint, 0}), 0);
    EXPECT_EQ(MapLayerDrawMask(LayerDrawInfo{k, 0, 0, LayerType::Region, 0}), 0);
}

TEST_F(RoundTrip, AMissingDataFileIsAskedForByNameAndCancelStopsTheRead)
{
    const fs::path folder = dir_ / "a copy";
    fs::copy(fs::path(WksSystemSamplesDir()) / "united-states", folder, fs::copy_options::recursive);
    // Going by the stem removes every file called us_rivers, whatever its extension, so that no
    // companion file is left to open.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().stem() == "us_rivers")
            fs::remove(entry.path());
    std::string path = (folder / "unemployment.zpr").string();
    EXPECT_FALSE(WksOpenProject(path)); // the box is answered with Cancel
    ASSERT_FALSE(boxes_.empty());
    // The box must name the file by its full path in the copied folder, so the user can see which
    // one is wanted.
    EXPECT_NE(boxes_[0].find((folder / "us_rivers.zgx").string()), std::string::npos) << boxes_[0];
    EXPECT_NE(PendingText().find("could not be read"), std::string::npos) << PendingText();
    // The files read before the missing one stay open.
    EXPECT_TRUE(LyrFindByName(*db_, "US_STATES:us_states", kNameFull).Valid());
}

} // namespace
