// The layer table's samples over real layers: each shows the layer's own fill, line, symbol and
// label colours where the table draws them, and nothing of them outside, whatever clip window the
// page's redraw left.
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/files.h"
#include "display/labels.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "graf/transform.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "lyrnew/store.h"
#include "platform/colour.h"
#include "platform/dc.h"
#include "setup/layertable.h"
#include "sys/textattr.h"
#include "testsupport/mapdb.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 20;
constexpr ColourValue kMarked = ClrExplicit(200, 30, 160);

class LayerSamples : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        GrafStart();
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
    }
    void TearDown() override
    {
        SGrafSetClipWindow(std::nullopt);
        GrafStop();
        MapDbTest::TearDown();
    }

    LayerId Open(const std::string& sample)
    {
        LyrInstallGeoHost(*db_);
        const std::string path = CopySample(sample, {".zgx", ".zgr", ".zgi", ".zgl"}, sample, ".zgx");
        const FileHandle file = DbOpenFile(*db_, path, 1);
        EXPECT_TRUE(file.Valid()) << PendingText();
        return LyrFileLayer(*db_, file.value);
    }

    /// The marked pixels of a sample, in the middle half and beside it.
    struct Counts
    {
        int inside = 0;
        int outside = 0;
    };

    Counts Paint(void (*paint)(MapDatabase&, DcHandle, LayerId, int, int), LayerId layer, int from, int to)
    {
        const DcHandle dc = DcOpenBitmap({}, kWidth, kHeight);
        paint(*db_, dc, layer, kWidth, kHeight);
        const BitmapHandle bitmap = DcCloseBitmap(dc);
        Counts counts;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (BitmapPixel(bitmap, x, y) == ClrToRgb(kMarked))
                    ++(x >= from && x < to ? counts.inside : counts.outside);
        BitmapDelete(bitmap);
        return counts;
    }
};

TEST_F(LayerSamples, StyleSamplesShowTheLayersOwnStyleInTheMiddleHalf)
{
    const LayerId cities = Open("us_cities");
    const LayerId rivers = Open("us_rivers");
    const LayerId states = Open("us_states");
    // As the program paints them: after a page redraw, which leaves a clip window of the page
    // window's device units, and in the table's order.
    SGrafSetClipWindow(MapRect{100, 100, 800, 600});
    SymbolAttr symbol;
    LyrGetSymbolAttr(*db_, cities, kStyleAll, symbol);
    symbol.colour = kMarked;
    ASSERT_EQ(LyrSetSymbolAttr(*db_, cities, kStyleAll, symbol), 0);
    const Counts one = Paint(LyrtabStyleSample, cities, kWidth / 4, 3 * kWidth / 4);
    EXPECT_GT(one.inside, 4);
    EXPECT_EQ(one.outside, 0);
    Paint(LyrtabLabelSample, cities, 0, kWidth);

    LineAttr line;
    LyrGetLineAttr(*db_, rivers, kStyleAll, line);
    line = {kMarked, 1, 14, 0}; // solid, a hundredth of an inch and a half
    ASSERT_EQ(LyrSetLineAttr(*db_, rivers, kStyleAll, line), 0);
    const Counts across = Paint(LyrtabStyleSample, rivers, kWidth / 4, 3 * kWidth / 4);
    EXPECT_GE(across.inside, kWidth / 2 - 2);
    EXPECT_EQ(across.outside, 0);

    FillAttr fill;
    LyrGetFillAttr(*db_, states, kStyleAll, fill);
    fill.foreground = kMarked;
    fill.pattern = 1; // solid
    fill.density = kDensityFull;
    ASSERT_EQ(LyrSetFillAttr(*db_, states, kStyleAll, fill), 0);
    const Counts region = Paint(LyrtabStyleSample, states, kWidth / 4, 3 * kWidth / 4);
    EXPECT_GT(region.inside, kWidth / 4 * kHeight / 2);
    EXPECT_EQ(region.outside, 0);
}

TEST_F(LayerSamples, LabelSampleWritesInTheLabelColour)
{
    const LayerId cities = Open("us_cities");
    LabelSettings labels;
    LblGetSettings(*db_, cities, LabelMask::kAll, labels);
    labels.attr.text = TextAttrInit(0, 8, kMarked.value, false, false);
    ASSERT_EQ(LblPutSettings(*db_, cities, LabelMask::kAll, labels), 0);
    const Counts text = Paint(LyrtabLabelSample, cities, 0, kWidth);
    EXPECT_GT(text.inside, 10);
}

} // namespace
