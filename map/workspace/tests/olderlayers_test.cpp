// The "LayerSet" block of earlier files over the real layer manager and the sample counties: read
// from a layer-settings file beside the file (names behind the file's short name) and from a map
// file (names as they stand), converted by layer type, and the layer's other settings kept.
#include "db/files.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "lyrnew/settings.h"
#include "qel/message.h"
#include "testsupport/mapdb.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"
#include "workspace/layerblocks.h"
#include "workspace/olderlayers.h"
#include "workspace/start.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Opens a private copy of the sample counties for each test and keeps the layer's name in both
// forms: whole for map files, and without the file's short name for a settings file beside the
// data.
class OlderLayers : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        WksStart();
        // The .zgl settings file is not copied, so the layer starts without one and a test can
        // write its own under that name.
        for (const char* ext : {".zgx", ".zgr", ".zgi", ".NDB"})
            fs::copy_file(std::string(TAVOR_SYSTEM_DIR "/samples/us_counties") + ext,
                          dir_ / (std::string("counties") + ext));
        WksInstallLayerSettings(*db_);
        file_ = DbOpenFile(*db_, Path("counties.zgx"), 1);
        ASSERT_TRUE(file_.Valid()) << PendingText();
        layer_ = LyrFileLayer(*db_, file_.value);
        const std::optional<std::string> name = LyrNameCopy(*db_, layer_);
        ASSERT_TRUE(name);
        name_ = *name;
        // The part behind the colon. Were there no colon, npos + 1 would wrap to 0 and the whole
        // name would be kept.
        text_ = name_.substr(name_.find(':') + 1);
    }
    void TearDown() override
    {
        // The files are closed while the workspace services are still set and the database still
        // exists; both go in the next two steps.
        DbCloseFiles(*db_);
        WksStop();
        MapDbTest::TearDown();
    }

    // Returns a copy, so settings taken before a read stay as they were and can be compared with
    // the later ones.
    LayerSettings Settings()
    {
        LayerSettings s;
        EXPECT_EQ(LyrCopySettingsOut(*db_, layer_, s), 1);
        return s;
    }

    FileHandle file_;
    LayerId layer_;
    std::string name_; // the layer's full name
    std::string text_; // the part behind the file's short name
};

/// An entry of the region template: lines, fills and a boxed label.
std::string RegionEntry(const std::string& name, int labelCode)
{
    // Only the name and the label code vary. The colours are all different numbers, so one that
    // lands in the wrong field is noticed.
    return "  Lys0 { Name { \"" + name + "\" } Type { 0 } LabelCode { " + std::to_string(labelCode) +
           " } Colour { 16711935 } Style { 3 } Width { 2 } FillForeground { 255 } FillBackground { 65280 }"
           " FillPattern { 4 } FillDensity { 50 } LabelOutline { 1 } Label1 { \"NAME\" }"
           " Companion1 { \"@!\" } LabelPlacing { 18 } LabelStyle { 2 } LabelSize { 12 } LabelColour { 33 }"
           " LabelFill { 44 } Label2 { \"STATE\" } Companion2 { \"\" } LabelSizeFactor { 0.72 }"
           " LabelFlags { 2 } }\n";
}

TEST_F(OlderLayers, ACompanionsEntriesConvertByTypeAndKeepTheRest)
{
    const LayerSettings before = Settings();
    // A value above zero makes the later check that it was kept meaningful; a zero could also come
    // from a cleared record.
    ASSERT_GT(before.visible, 0);
    const std::string companion = Path("counties.zgl");
    // The entries after the first must neither disturb it nor fail the read: one gives only a
    // name, one has a key of another form, and one names a layer that does not exist.
    TestWriteFile(companion, "TokVfy { 4 1 }\nLayerSet {\n" + RegionEntry(text_, 3) +
                                 "  Lys7 { Name { \"ignored\" } }\n  Other { Lys0 { } }\n"
                                 "  Lys2 { Name { \"NOSUCH\" } Colour { 9 } }\n}\n");
    // The file's handle goes along because the names in this text lack the short name and have to
    // be looked up within that file.
    ASSERT_EQ(LyrReadSettingsFile(*db_, companion, file_.value), 1) << PendingText();

    const LayerSettings s = Settings();
    EXPECT_EQ(s.line.colour.value, 16711935u);
    EXPECT_EQ(s.line.style, 3);
    EXPECT_EQ(s.line.width, 2);
    EXPECT_EQ(s.fill.foreground.value, 255u);
    EXPECT_EQ(s.fill.background.value, 65280u);
    EXPECT_EQ(s.fill.pattern, 4);
    EXPECT_EQ(s.fill.density, 50);
    EXPECT_EQ(s.labels.expression1, "NAME");
    EXPECT_EQ(s.labels.picture1, "@!");
    EXPECT_EQ(s.labels.expression2, "STATE");
    EXPECT_EQ(s.labelsOn, 1);
    // Label code 3 splits into two settings, labels switched on and placement 2.
    EXPECT_EQ(s.labels.placement, 2); // code 3
    const GraphicAttr& label = s.labels.attr;
    EXPECT_EQ(label.drawFlags, kDrawFill | kDrawOutline | kDrawTextBox);
    EXPECT_EQ(label.text.colour, 33u);
    // The entry's size of 12 is stored in hundredths, giving 1200.
    EXPECT_EQ(label.text.size, 1200);
    EXPECT_EQ(label.text.horizontal, 1);
    EXPECT_EQ(label.text.vertical, 2);
    EXPECT_EQ(label.text.offset, 10); // 0.72 points
    // The entry has no colour for the label's outline, so the outline takes the text colour 33.
    // The label's fill likewise gets pattern 1 and full density, not the region's own pattern 4
    // and density 50.
    EXPECT_EQ(label.line.colour.value, 33u);
    EXPECT_EQ(label.line.style, 1);
    EXPECT_EQ(label.fill.foreground.value, 44u);
    EXPECT_EQ(label.fill.pattern, 1);
    EXPECT_EQ(label.fill.density, kDensityFull);
    // What the earlier record does not hold stays.
    EXPECT_EQ(s.visible, before.visible);
    EXPECT_EQ(s.name, before.name);
    EXPECT_EQ(s.drawZoom[1], before.drawZoom[1]);
    EXPECT_EQ(s.symbol, before.symbol);
}

TEST_F(OlderLayers, AMapFileNamesLayersWholeAndAnUnknownCodeSwitchesLabelsOff)
{
    const std::string map = Path("older.map");
    // Here the name includes the file's short name, since a map file is not tied to one data file.
    // Code 4 is the unknown one: it turns labels off and sets placement 0, while the line settings
    // are still converted.
    TestWriteFile(map, "TokVfy { 2 1 }\nLayerSet {\n" + RegionEntry(name_, 4) + "}\n");
    TokBlkTable table;
    // The block is registered with its reader and writer, and the database reaches the reader
    // through the pointer given to TokFileRead.
    TokBlkAdd(table, {"LayerSet", TOKBLK_RLAYERS, TOKBLK_WLAYERS, nullptr, 0, 0, 1, kTokAllBlocks,
                      static_cast<std::uint16_t>(TokDataKind::Pointer), 0});
    ASSERT_TRUE(TokFileRead(map, TokKindMask(TokKind::Workspace), table, db_.get(), true, kTokAllBlocks))
        << PendingText();
    const LayerSettings s = Settings();
    EXPECT_EQ(s.line.style, 3);
    EXPECT_EQ(s.labelsOn, 0);
    EXPECT_EQ(s.labels.placement, 0);
    // Settings that come from a map file must not mark the layer as changed.
    EXPECT_EQ(LyrGetFlag(*db_, layer_, kFlagDirty), 0);

    // Its writer leaves an empty group.
    std::string written;
    TokStream out(&written);
    // The writer uses none of its arguments but the stream, so null data is accepted here.
    EXPECT_EQ(TOKBLK_WLAYERS(out, nullptr, 0, 0, 0, nullptr), TokResult::Ok);
    EXPECT_EQ(written, " {  }\n");
}

} // namespace
