// The map legend: which layers it lists and in what order, its grid of columns and rows, and the
// samples drawn in each layer's own style.
#include "display/elements.h"
#include "display/maplegend.h"
#include "displayfixture.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"

namespace {

class MapLegendTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        layers = OpenSamples({"us_states", "us_rivers", "us_counties"});
        ASSERT_EQ(layers.size(), 3U);
        for (LayerId id : layers) {
            LyrSetState(*db_, id, 0, LayerState::kVisible, 1);
            LyrSetLegendFlag(*db_, id, 1);
        }
        PageElementAt(kPageMapLegend).present = 1;
    }

    std::vector<LayerId> layers; // states (regions), rivers (lines), counties (regions)
};

TEST_F(MapLegendTest, ListsVisibleLayersMarkedForTheLegendInDrawOrder)
{
    LyrOrderMoveTo(*db_, layers[2], 0); // counties at the bottom
    LyrSetLegendFlag(*db_, layers[1], 0);
    std::vector<LayerId> listed = LegCollectEntries(*db_, MapLegend());
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0], layers[2]);
    EXPECT_EQ(listed[1], layers[0]);

    LyrSetLegendFlag(*db_, layers[1], 1);
    LyrSetState(*db_, layers[0], LayerState::kVisible, 0, 1);
    MapLegend().sortByText = 1;
    listed = LegCollectEntries(*db_, MapLegend());
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0], layers[2]); // "us_counties" before "us_rivers"
    EXPECT_EQ(listed[1], layers[1]);
}

TEST_F(MapLegendTest, DrawsSamplesInTheLayersOwnStyles)
{
    const ColourValue green = ClrExplicit(40, 160, 60);
    const ColourValue blue = ClrExplicit(30, 60, 200);
    LyrSetFillAttr(*db_, layers[0], kStyleAll, FillAttr{green, kColourNone, 1, kDensityFull});
    LyrSetLineAttr(*db_, layers[0], kStyleAll, LineAttr{kColourBlack, 1, 10, 0});
    LyrSetLineAttr(*db_, layers[1], kStyleAll, LineAttr{blue, 1, 30, 0});
    LyrSetState(*db_, layers[2], LayerState::kVisible, 0, 1);
    LyrOrderMoveTo(*db_, layers[0], 0);
    MapLegend().title = "Legend";
    MapLegend().columns = 0; // drawn as one column, and stored back as 1
    OpenPage(400, 300);
    PlaceElement(kElemLayerLegend, {500, 500, 3500, 2500}); // pixels 50-350 across, 50-250 up
    EXPECT_EQ(LegLayout(kPageMapLegend), 0);
    EXPECT_EQ(MapLegend().columns, 1);
    const QImage image = Close("maplegend");
    // The legend world is 15000 x 10000; the title takes the top band, then two rows of which the
    // first is the states' green box and the second the rivers' blue line.
    int greenPixels = 0, bluePixels = 0;
    for (int y = 50; y < 250; ++y)
        for (int x = 50; x < 120; ++x) {
            const QColor c = image.pixelColor(x, y);
            greenPixels += c == QColor(40, 160, 60) ? 1 : 0;
            bluePixels += c == QColor(30, 60, 200) ? 1 : 0;
        }
    EXPECT_GT(greenPixels, 100);
    EXPECT_GT(bluePixels, 20);
    // Entry texts stand right of the samples.
    EXPECT_GT(InkIn(image, 130, 60, 340, 240), 100);
}

TEST_F(MapLegendTest, ShowsNothingWhenAbsentOrEmpty)
{
    for (LayerId id : layers)
        LyrSetLegendFlag(*db_, id, 0);
    OpenPage(200, 200);
    PlaceElement(kElemLayerLegend, {0, 0, 2000, 2000});
    EXPECT_EQ(LegLayout(kPageMapLegend), 0);
    PageElementAt(kPageMapLegend).present = 0;
    LyrSetLegendFlag(*db_, layers[0], 1);
    EXPECT_EQ(LegLayout(kPageMapLegend), 0);
    EXPECT_EQ(InkIn(Close("maplegend_empty"), 0, 0, 200, 200), 0);
}

} // namespace
