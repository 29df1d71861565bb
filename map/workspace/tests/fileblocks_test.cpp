// File and layer-settings blocks against the real map database: a table's link and a layer's style
// survive closing and reopening their files, and a workspace's file list reopens what was open.
#include "db/access.h"
#include "db/database.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/filedialog.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"
#include "testsupport/mapdb.h"
#include "testsupport/ui.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"
#include "workspace/fileblocks.h"
#include "workspace/layerblocks.h"
#include "workspace/start.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Doubles near 0.1 are 2^-56, about 1.39e-17, apart. Adding 3e-17 lands two steps above 0.1, at
// 0.10000000000000003; fifteen digits would give back plain 0.1.
constexpr double kLabelHeight = 0.1 + 1e-17 * 3; // a double that a short decimal does not give back
constexpr std::int16_t kLineWidth = 7;

// Each test works on its own copy of the counties files in the directory of MapDbTest. Closing and
// reopening the files within one test is what sends the settings to disk and back.
class FileBlocks : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok);
        // Has to run before a file is opened or made, since it installs the readers and writers of
        // the side files.
        WksStart();
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        // Tied to this one database, unlike the process-wide hooks of WksStart, so the database
        // must exist by now.
        WksInstallLayerSettings(*db_);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, with the database going last.
        WksStop();
        MsgFileClose();
        MapDbTest::TearDown();
    }

    // Looks the file up anew at each call, so it stays right after a reopen. It takes the first
    // geographic file; the tests open no more than one.
    LayerId GeoLayer() { return LyrFileLayer(*db_, DbNextFileByMask(*db_, {}, kMaskGeoFiles).value); }
    LayerId TableLayer() { return LyrFileLayer(*db_, DbNextFileByMask(*db_, {}, kMaskAllTables).value); }

    // The iterator is local, so each call starts the walk again and gives the first feature of the
    // layer. Through the link, that feature also leads to the table's row.
    FeatureHandle FirstFeature()
    {
        RecordIterator it;
        const LayerId layers[] = {GeoLayer()};
        return DbWalkByIndex(*db_, IndexId{0}, layers, kNoRecordSet, it);
    }

    /// Opens the counties, styles their layer, and makes a linked table with one row through the
    /// first feature.
    void MakeLinkedPair()
    {
        // Must be open before the table is made, because the table's link names this layer.
        ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
        const LayerId geo = GeoLayer();
        LayerSettings s;
        // The settings are copied out, changed in three places and copied back, so the others keep
        // their values.
        ASSERT_EQ(LyrCopySettingsOut(*db_, geo, s), 1);
        s.line.width = kLineWidth;
        s.labels.height = kLabelHeight;
        s.labels.expression1 = "NAME";
        ASSERT_EQ(LyrCopySettingsFrom(*db_, geo, s), 1);
        const TbsHandle tbs = TbsCreate();
        // ID becomes column 0 and RATE column 1. RATE has two decimals, enough to hold 4.5
        // exactly.
        for (const auto& [name, type, width, decimals] :
             {std::tuple{"ID", 9, 5, 0}, std::tuple{"RATE", 5, 8, 2}}) {
            const TbsFieldId id = TbsAppendField(tbs);
            TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(name));
            TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(type));
            TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(width));
            TbsSetProperty(tbs, id, TbsCode::Decimals, TbsValue::Number(decimals));
        }
        // An empty field id addresses the table itself and not one of its columns.
        TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("ID"));
        TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(2));
        // The link is given by the layer's full name, the same text that a rename changes later.
        TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(LyrPeek(*db_, geo)->settings.name));
        const FileHandle table = DbCreateFile(*db_, Path("rates.dbf"), nullptr, nullptr, tbs);
        // Destroyed before the result is checked, so a failed assertion does not leave the
        // structure behind.
        TbsDestroy(tbs);
        ASSERT_TRUE(table.Valid());
        rate_ = FieldId::Of(table.value, 1);
        // No separate call makes the link: creating the table with these properties has to do it.
        ASSERT_EQ(LyrIsLinked(*db_, geo), 1);
        const double value = 4.5;
        // Values pass as raw bytes, so the double is copied into an array of its own size, and the
        // same is done in reverse when reading.
        std::array<std::uint8_t, 8> bytes{};
        std::memcpy(bytes.data(), &value, sizeof value);
        // The record given is the map feature while the field belongs to the table, so the value
        // reaches the table through the link.
        ASSERT_EQ(DbPutValue(*db_, FirstFeature(), rate_, bytes, 0), 0);
    }

    /// The pair is linked again, its row reads through the feature and the style is back.
    void ExpectPairRestored()
    {
        // Both layers are looked up again, since ids from before the close need not hold for the
        // reopened files.
        const LayerId geo = GeoLayer();
        const LayerId table = TableLayer();
        ASSERT_TRUE(geo.Valid());
        ASSERT_TRUE(table.Valid());
        EXPECT_EQ(LyrGetLinked(*db_, table), geo);
        // Rebuilt from the table's new handle. Column 1 is still RATE.
        rate_ = FieldId::Of(DbNextFileByMask(*db_, {}, kMaskAllTables).value, 1);
        std::array<std::uint8_t, 8> back{};
        ASSERT_EQ(DbGetValue(*db_, FirstFeature(), rate_, back, 0), 0);
        double value = 0;
        std::memcpy(&value, back.data(), sizeof value);
        // An exact comparison works here because 4.5 has an exact binary form and fits the
        // column's two decimals.
        EXPECT_EQ(value, 4.5);
        LayerSettings s;
        ASSERT_EQ(LyrCopySettingsOut(*db_, geo, s), 1);
        EXPECT_EQ(s.line.width, kLineWidth);
        // Exact on purpose: a height that passed through a shortened decimal would come back as
        // 0.1.
        EXPECT_EQ(s.labels.height, kLabelHeight);
        EXPECT_EQ(s.labels.expression1, "NAME");
    }

    // Set by MakeLinkedPair and renewed by ExpectPairRestored. It belongs to the open table, so it
    // must not be used between a close and that renewal.
    FieldId rate_;
};

TEST_F(FileBlocks, ATablesLinkAndALayersStyleSurviveClosingAndReopening)
{
    MakeLinkedPair();
    // The test makes no separate call to save, so the settings must have been written by the time
    // the close is done.
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));
    ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
    // Opening takes the table's attributes from its settings file; the commit that follows an
    // open applies them.
    const FileHandle table = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(table.Valid());
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, table)));
    ExpectPairRestored();
}

TEST_F(FileBlocks, ARenamedLayerKeepsItsNameDescriptionAndTableThroughAReopen)
{
    MakeLinkedPair();
    // Given without the file's prefix; the full name read back below is "COUNTIES:Tracts".
    ASSERT_EQ(LyrSetName(*db_, GeoLayer(), kNameFull, "Tracts"), 0);
    ASSERT_EQ(LyrSetName(*db_, GeoLayer(), kNameDescription, "Census tracts"), 0);
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));
    ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
    EXPECT_EQ(LyrPeek(*db_, GeoLayer())->settings.name, "COUNTIES:Tracts");
    EXPECT_EQ(LyrPeek(*db_, GeoLayer())->settings.description, "Census tracts");
    const FileHandle table = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(table.Valid());
    ASSERT_FALSE(DbFailed(DbCommitFile(*db_, table)));
    // The table was linked under the layer's earlier name, so this shows that the link follows the
    // rename.
    ExpectPairRestored();
}

TEST_F(FileBlocks, AColumnsSettingsComeBackFromItsTablesSettingsFile)
{
    MakeLinkedPair();
    const LayerId table = TableLayer();
    // Each property is passed as bytes whose number depends on the property: a text, two bytes for
    // Position, one for Shown.
    const auto set = [&](ColumnProperty p, std::vector<std::uint8_t> value) {
        ASSERT_EQ(DbSetFieldProp(*db_, table, rate_, static_cast<int>(p), value), 0);
    };
    const std::string text = "Unemployment rate";
    set(ColumnProperty::FirstText, std::vector<std::uint8_t>(text.begin(), text.end() + 1));
    set(ColumnProperty::Position, {3, 0});
    set(ColumnProperty::Shown, {0});
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));

    ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
    const FileHandle again = DbOpenFile(*db_, Path("rates.dbf"), 1);
    ASSERT_TRUE(again.Valid());
    // No commit follows the open here, unlike in the link tests: column settings can be read as
    // soon as the table is open.
    const FieldId rate = FieldId::Of(again.value, 1);
    const LayerId layer = LyrFileLayer(*db_, again.value);
    std::array<std::uint8_t, 65> read{};
    ASSERT_GT(DbGetFieldProp(*db_, layer, rate, static_cast<int>(ColumnProperty::FirstText), read), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(read.data()), text.c_str());
    // The call returns the size, here 2. The bytes {3, 0} are the number 3 with the low byte
    // first.
    ASSERT_EQ(DbGetFieldProp(*db_, layer, rate, static_cast<int>(ColumnProperty::Position), read), 2);
    EXPECT_EQ(read[0], 3);
    ASSERT_EQ(DbGetFieldProp(*db_, layer, rate, static_cast<int>(ColumnProperty::Shown), read), 1);
    EXPECT_EQ(read[0], 0) << "the column stays hidden";
}

// This table has no key column and no link, so its column settings must come back without a map
// layer beside it.
TEST_F(FileBlocks, APlainTablesColumnSettingsSurviveClosingAndReopening)
{
    const TbsHandle tbs = TbsCreate();
    for (const auto& [name, type, width] : {std::tuple{"CODE", 9, 8}, std::tuple{"PAID", 5, 10}}) {
        const TbsFieldId id = TbsAppendField(tbs);
        TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(name));
        TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(type));
        TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(width));
    }
    const FileHandle made = DbCreateFile(*db_, Path("notes.dbf"), nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    ASSERT_TRUE(made.Valid());
    // The comma and the quotes would break the settings text if they were written without quoting.
    const std::string text = "Amount paid, \"net\"";
    const struct
    {
        ColumnProperty property;
        std::vector<std::uint8_t> value;
    } settings[] = {
        {ColumnProperty::FirstText, std::vector<std::uint8_t>(text.begin(), text.end() + 1)},
        {ColumnProperty::Property8, {7}},
        {ColumnProperty::Property13, {9}},
        {ColumnProperty::Flag1, {1}},
        {ColumnProperty::Property17, {3, 0}},
        {ColumnProperty::Property18, {2, 0}},
        {ColumnProperty::RelatedName, {'C', 'O', 'D', 'E', 0}},
    };
    // Column 1 is PAID. CODE, column 0, gets no settings, which the last check relies on.
    const FieldId paid = FieldId::Of(made.value, 1);
    const LayerId layer = LyrFileLayer(*db_, made.value);
    for (const auto& [property, value] : settings)
        ASSERT_EQ(DbSetFieldProp(*db_, layer, paid, static_cast<int>(property), value), 0)
            << static_cast<int>(property);
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_))) << ErrCodeText();

    const FileHandle again = DbOpenFile(*db_, Path("notes.dbf"), 1);
    ASSERT_TRUE(again.Valid());
    // A settings file that could be read only in part may still let the table open, so the pending
    // error is checked as well.
    EXPECT_FALSE(ErrCodeFull().IsError()) << ErrGetInfo().mainText << " " << ErrGetInfo().detailText;
    const FieldId reopenedPaid = FieldId::Of(again.value, 1);
    const LayerId reopened = LyrFileLayer(*db_, again.value);
    for (const auto& [property, value] : settings) {
        // A new zeroed buffer for each property, so bytes of a longer value cannot pass for those
        // of a shorter one.
        std::array<std::uint8_t, 80> read{};
        const int size = DbGetFieldProp(*db_, reopened, reopenedPaid, static_cast<int>(property), read);
        ASSERT_GT(size, 0) << static_cast<int>(property);
        // Compares as many bytes as were set; the size returned is only required to be above 0.
        EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + static_cast<int>(value.size())),
                  value)
            << static_cast<int>(property);
    }
    // An empty text still has a size above 0, so the content is what tells that nothing was set.
    std::array<std::uint8_t, 80> code{};
    ASSERT_GT(DbGetFieldProp(*db_, reopened, FieldId::Of(again.value, 0),
                             static_cast<int>(ColumnProperty::FirstText), code),
              0);
    EXPECT_STREQ(reinterpret_cast<const char*>(code.data()), "") << "a column without settings stays without";
}

TEST_F(FileBlocks, ATableLayersOwnTextAndSettingsComeBackWithIt)
{
    const TbsHandle tbs = TbsCreate();
    const TbsFieldId id = TbsAppendField(tbs);
    TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text("CODE"));
    TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(9));
    TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(8));
    TbsSetProperty(tbs, {}, TbsCode::KeyColumn, TbsValue::Text("CODE"));
    TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(1));
    // Gives the part after the colon; the file name supplies the prefix, which makes
    // "SALES:Sales".
    TbsSetProperty(tbs, {}, TbsCode::LayerName, TbsValue::Text("Sales"));
    const FileHandle made = DbCreateFile(*db_, Path("sales.dbf"), nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    ASSERT_TRUE(made.Valid());
    const LayerId layer = LyrFileLayer(*db_, made.value);
    ASSERT_EQ(LyrPeek(*db_, layer)->settings.name, "SALES:Sales");
    LayerSettings s;
    ASSERT_EQ(LyrCopySettingsOut(*db_, layer, s), 1);
    s.labels.expression1 = "CODE";
    s.labels.height = kLabelHeight;
    ASSERT_EQ(LyrCopySettingsFrom(*db_, layer, s), 1);
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));

    const FileHandle again = DbOpenFile(*db_, Path("sales.dbf"), 1);
    ASSERT_TRUE(again.Valid());
    EXPECT_FALSE(ErrCodeFull().IsError()) << ErrGetInfo().mainText << " " << ErrGetInfo().detailText;
    const LayerId reopened = LyrFileLayer(*db_, again.value);
    EXPECT_EQ(LyrPeek(*db_, reopened)->settings.name, "SALES:Sales");
    // Overwrites the settings filled in before the close, so the two checks below see what was
    // read from disk.
    ASSERT_EQ(LyrCopySettingsOut(*db_, reopened, s), 1);
    EXPECT_EQ(s.labels.expression1, "CODE");
    EXPECT_EQ(s.labels.height, kLabelHeight);

    // The text names the layer while the file is open too; another layer's name is refused.
    ASSERT_EQ(DbSetFileProp(*db_, again, FileAttribute::LayerNameText, std::string_view("Orders")), 0);
    // The new text takes effect at once: the layer is found under its new full name without a
    // reopen.
    EXPECT_EQ(LyrFindByName(*db_, "SALES:Orders", kNameFull), reopened);
    ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
    const std::string taken = LyrPeek(*db_, GeoLayer())->settings.name;
    // The name belongs to the counties layer, so the call gives -1 and the table's layer stays
    // "SALES:Orders".
    EXPECT_EQ(DbSetFileProp(*db_, again, FileAttribute::LayerNameText, std::string_view(taken)), -1);
    EXPECT_EQ(LyrPeek(*db_, reopened)->settings.name, "SALES:Orders");
}

TEST_F(FileBlocks, AWorkspaceFileListReopensItsFilesAndAMissingOneStopsTheRead)
{
    MakeLinkedPair();
    const std::string workspace = Path("work.wor");
    // Set before the list is written, because the table's path is stored relative to the
    // workspace. The setting is global and is cleared at the end.
    WksSetWorkspacePath(workspace);
    const std::uint32_t kind = TokKindMask(TokKind::Workspace);
    TokBlkTable table;
    // The block has its own reader and writer and no data pointer; the database they work on is
    // handed to TokFileWrite and TokFileRead.
    TokBlkAdd(table, {"DataFiles", TOKBLKREADFILES, TOKBLKWRITEFILES, nullptr, 0, 0, 1, kTokAllBlocks,
                      static_cast<std::uint16_t>(TokDataKind::Pointer), 0});
    // Written while both files are open, since the list is made from what is open at that moment.
    ASSERT_TRUE(TokFileWrite(workspace, kind, table, db_.get(), kTokAllBlocks));
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));

    // The read has to open both files itself; nothing else opens them after the close.
    ASSERT_TRUE(TokFileRead(workspace, kind, table, db_.get(), false, kTokAllBlocks));
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskGeoAndTables), 2);
    ExpectPairRestored();

    // The list holds the table by a path relative to the workspace; a moved table that the user
    // does not look for stops the read after the geographic file was opened again.
    ASSERT_FALSE(DbFailed(DbCloseFiles(*db_)));
    fs::create_directories(dir_ / "moved");
    fs::rename(dir_ / "rates.dbf", dir_ / "moved" / "rates.dbf");
    {
        // Answers the question about the missing table with Cancel, so no file dialog is needed.
        TestMsgBoxScript boxes({{"not where the workspace says", MsgBoxAnswer::Cancel}});
        EXPECT_FALSE(TokFileRead(workspace, kind, table, db_.get(), false, kTokAllBlocks));
    }
    // The failed read does not undo its earlier steps: the counties file stays open and no table
    // is.
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskGeoFiles), 1);
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskAllTables), 0);

    // Found again in the file dialog, it opens where it now is, linked as before.
    FileDlgSetResponder([&](FileDialog& dialog) {
        // Plays the user's part: picks the moved table and confirms.
        FileDlgSetFileName(dialog, (dir_ / "moved" / "rates.dbf").string());
        FileDlgPressOk(dialog);
    });
    {
        TestMsgBoxScript boxes({{"not where the workspace says", MsgBoxAnswer::Ok}});
        // The counties file is still open from the failed read. The count of 2 below shows that it
        // was not opened a second time.
        EXPECT_TRUE(TokFileRead(workspace, kind, table, db_.get(), false, kTokAllBlocks));
    }
    // The responder refers to this test's members, so it must be gone before the test object is.
    FileDlgSetResponder({});
    EXPECT_EQ(DbCountFilesByMask(*db_, kMaskGeoAndTables), 2);
    EXPECT_EQ(DbFileSlotGet(*db_, DbNextFileByMask(*db_, {}, kMaskAllTables))->path,
              (dir_ / "moved" / "rates.dbf").string());
    EXPECT_EQ(LyrIsLinked(*db_, GeoLayer()), 1);
    WksSetWorkspacePath({});
}

} // namespace

namespace {

// A project's entry for a layer that is not open says which layer: first at once, then, for its
// column settings, as the pending error; the next entry is read and applied all the same.
TEST_F(FileBlocks, AProjectEntryForALayerThatIsNotOpenNamesIt)
{
    ASSERT_TRUE(DbOpenFile(*db_, Path("counties.zgx"), 1).Valid());
    const std::string geoName = LyrPeek(*db_, GeoLayer())->settings.name;
    // The first entry names a layer of no open file and has column settings; the second names the
    // counties layer and carries kLineWidth in its line attributes.
    const std::string text = " { \n  Layer  { \n  LyrName  { GONE:gone }\n  LyrType  { Region }\n"
                             "  FldSett  { \n }\n }\n  Layer  { \n  LyrName  { \"" +
                             geoName + "\" }\n  ObjAttr  { 0\nBlack 1 " + std::to_string(kLineWidth) +
                             " 0\nWhite Black 1 -1\nValue(0x00000000) 0 0 0\n }\n }\n }\n";
    // Clears what opening the file may have left, so the code checked below comes from this read.
    ErrReset();
    TokStream in(text);
    // The result is Ok although one entry could not be applied; the refusal shows only as the
    // pending note, whose detail names the layer.
    EXPECT_EQ(TOKBLKREADLYRSETT(in, nullptr, 0, -1, 0, db_.get()), TokResult::Ok);
    EXPECT_EQ(ErrCodeFull(), kErrLayerRefusedNote);
    EXPECT_NE(ErrGetInfo().detailText.find("GONE:gone"), std::string::npos) << ErrGetInfo().detailText;
    LayerSettings s;
    ASSERT_EQ(LyrCopySettingsOut(*db_, GeoLayer(), s), 1);
    // The width from the second entry arrived, so the refused entry did not end the read.
    EXPECT_EQ(s.line.width, kLineWidth);
}

} // namespace
