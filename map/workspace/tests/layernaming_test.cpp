// Layer controls of dialog-state blocks named through the real layer manager.
#include "db/database.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/store.h"
#include "platform/dlgschema.h"
#include "qel/error.h"
#include "qel/message.h"
#include "testsupport/mapdb.h"
#include "workspace/dlgstate.h"
#include "workspace/layernaming.h"
#include "workspace/start.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kLayerDialog = 9911;

// Holds a layer id in both forms a layer control can be bound to: as a number, and as decimal
// digits in a terminated string of at most seven characters.
struct LayerState
{
    std::int16_t layer;
    char layerText[8];
};

// Gives each test two layers that share the name "Roads" and differ only by file, so a bare name
// is ambiguous and the full name, such as RIVERS:Roads, is needed to tell them apart.
class LayerNaming : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        ASSERT_TRUE(
            DlgRegister({kLayerDialog,
                         "layer.ui",
                         sizeof(LayerState),
                         {{1, "Layer", DlgControlType::Layer, DlgBind(&LayerState::layer)},
                          {2, "LayerText", DlgControlType::Layer, DlgBind(&LayerState::layerText)}}}));
        // The naming is a global setting; the previous one is kept here and put back in TearDown
        // so that other tests do not see this one.
        saved_ = WksSetLayerNaming(WksLayerManagerNaming());
        // Two files that both hold a layer called "Roads".
        roads_ = Make(1, "ROADS");
        rivers_ = Make(2, "RIVERS");
    }
    void TearDown() override
    {
        WksSetLayerNaming(saved_);
        MapDbTest::TearDown();
    }

    // Fills in a file slot by hand instead of opening a file, then creates the layer in it. The
    // short name given here becomes the part before the colon in the layer's full name.
    LayerId Make(int n, const std::string& shortName)
    {
        FileSlot& slot = db_->files.slots[static_cast<std::size_t>(n)];
        slot.engine = n;
        slot.shortName = shortName;
        slot.kind = FileKind::Geographic;
        slot.access = 1;
        const LayerId id = LyrCreate(*db_, "Roads", 0, LayerType::Line, slot);
        EXPECT_TRUE(id.Valid()) << ErrCodeFull().value;
        return id;
    }

    WksLayerNaming saved_;
    LayerId roads_;
    LayerId rivers_;
};

TEST_F(LayerNaming, LayersAreWrittenByFullNameAndFoundAgain)
{
    LayerState state{rivers_.value, {}};
    std::snprintf(state.layerText, sizeof state.layerText, "%d", roads_.value);
    std::string text;
    TokStream out(&text);
    ASSERT_TRUE(WksWriteDialogState(out, kLayerDialog, &state));
    EXPECT_NE(text.find("Layer  { RIVERS:Roads }"), std::string::npos) << text;
    EXPECT_NE(text.find("LayerText  { ROADS:Roads }"), std::string::npos) << text;

    // Starts from values that match neither layer, so the ids found afterwards must come from the
    // text.
    LayerState back{-5, "x"};
    TokStream in(text);
    ASSERT_TRUE(WksReadDialogState(in, kLayerDialog, &back));
    EXPECT_EQ(back.layer, rivers_.value);
    EXPECT_EQ(std::string(back.layerText), std::to_string(roads_.value));

    // A name that no layer has and an empty name both give -1, in the text field as the digits
    // "-1". The read itself still succeeds.
    TokStream unknown(" { Layer { GONE:Roads } LayerText { \"\" } }");
    ASSERT_TRUE(WksReadDialogState(unknown, kLayerDialog, &back));
    EXPECT_EQ(back.layer, -1);
    EXPECT_STREQ(back.layerText, "-1");
}

TEST_F(LayerNaming, AnIdWithoutALayerIsWrittenEmptyWithoutAnError)
{
    // A setting that never chose a layer: its record starts zeroed, and no layer is 40.
    constexpr std::int16_t kNoLayerThere = 40;
    LayerState state{kNoLayerThere, "40"};
    // Clears errors left from earlier, since the last check wants to find none after the lookup of
    // an id that has no layer.
    ErrReset();
    std::string text;
    TokStream out(&text);
    ASSERT_TRUE(WksWriteDialogState(out, kLayerDialog, &state));
    EXPECT_NE(text.find("Layer  { \"\" }"), std::string::npos) << text;
    EXPECT_NE(text.find("LayerText  { \"\" }"), std::string::npos) << text;
    EXPECT_EQ(ErrCodeFull().value, 0);
}

TEST_F(LayerNaming, NamesComeFromTheLayerManager)
{
    const WksLayerNaming naming = WksLayerManagerNaming();
    EXPECT_EQ(naming.layerName(rivers_), "RIVERS:Roads");
    // Without a file name the search returns the layer of slot 1, although slot 2 holds a "Roads"
    // as well. The full-name search tells them apart and gives a default LayerId when nothing
    // matches.
    EXPECT_EQ(naming.findLayerByName("Roads"), roads_);
    EXPECT_EQ(naming.findLayer("RIVERS:Roads"), rivers_);
    EXPECT_EQ(naming.findLayer("RIVERS:Lakes"), LayerId{});
    EXPECT_EQ(naming.describeField, nullptr);
}

} // namespace

namespace {

TokResult FormReader(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Ok;
}

TEST(WorkspaceStart, DialogServicesComeAndGoBesideTheFormServices)
{
    const TokWorkspaceServices saved = TokGetWorkspaceServices();
    // Starting from a copy changes the form reader alone, which must then survive both WksStart
    // and WksStop.
    TokWorkspaceServices forms = saved;
    forms.formReader = FormReader;
    TokSetWorkspaceServices(forms);

    WksStart();
    EXPECT_EQ(TokGetWorkspaceServices().dialogReader, TOKBLK_RDLG);
    EXPECT_EQ(TokGetWorkspaceServices().dialogWriter, TOKBLK_WDLG);
    EXPECT_EQ(TokGetWorkspaceServices().formReader, FormReader);
    TokBlkTable table;
    // The entry names no reader of its own. Its kDialog flag makes it take the dialog reader from
    // the services, so it is added while they are set.
    const int entry =
        TokBlkAdd(table, {.name = "Layer", .b = kLayerDialog, .mask = 1, .flags = TokBlockFlag::kDialog});
    EXPECT_EQ(TokBlkEntry(table, entry)->reader, TOKBLK_RDLG);

    WksStop();
    EXPECT_EQ(TokGetWorkspaceServices().dialogReader, nullptr);
    EXPECT_EQ(TokGetWorkspaceServices().formReader, FormReader);
    // The services are shared by the whole process. The checks above are non-fatal, so a failed
    // one does not skip this restore.
    TokSetWorkspaceServices(saved);
}

} // namespace
