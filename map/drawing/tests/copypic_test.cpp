#include "db/walk.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "drawfixture.h"
#include "drawing/copypic.h"
#include "drawing/find.h"
#include "lyrnew/flags.h"
#include "lyrnew/props.h"
#include "platform/clipboard.h"

namespace {

/// The page shown in a window of 800 x 600 pixels at 10 page units a pixel.
class CopyPicture : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        MapSetDrawingPainter(DobjDrawRoot);
        SGrafSetDefaultDeviceRect({0, 0, 799, 599});
        SGrafSelectDevice(OutputKind::PageWindow);
        SGrafSetWorldWindow(kElemPageView, kTestPage);
    }
    void TearDown() override
    {
        MapSetDrawingPainter(nullptr);
        DrawingTest::TearDown();
    }
};

TEST_F(CopyPicture, TheSelectedObjectsFillThePicture)
{
    const DobjId rect = Rect(DobjDrawing::Page, {2000, 2000, 3000, 2500});
    Rect(DobjDrawing::Page, {5000, 5000, 6000, 5500});
    DobjSetSelected(rect, DobjMode::Set);
    MapRect extent;
    DobjSelectionExtent(extent, true);
    const BitmapHandle bitmap = CopyPicRender(extent, 2, kCopyPicBitmap);
    ASSERT_TRUE(bitmap);
    const QImage image = TestBitmapImage(bitmap);
    BitmapDelete(bitmap);
    // 1000 x 500 page units at 10 a pixel, the outline's width around it.
    image.save(
        QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/drawing_copy_objects.png"));
    EXPECT_NEAR(image.width(), 103, 4);
    EXPECT_NEAR(image.height(), 53, 4);
    EXPECT_GT(InkIn(image, 0, 0, image.width(), 3), image.width() / 2); // the top edge
    EXPECT_EQ(InkIn(image, 10, 10, image.width() - 10, image.height() - 10), 0);
    // The window's view is as it was.
    EXPECT_EQ(SGrafGetWorldWindow(kElemPageView), kTestPage);
    EXPECT_EQ(PageOutputTarget(), kOutputWindow);
}

TEST_F(CopyPicture, ALargeAreaIsCappedAndScaled)
{
    const DobjId rect = Rect(DobjDrawing::Page, {1000, 1000, 7000, 3500});
    DobjSetSelected(rect, DobjMode::Set);
    SGrafSetWorldWindow(kElemPageView, {0, 0, 799, 599}); // zoomed in ten times
    MapRect extent;
    DobjSelectionExtent(extent, true);
    const BitmapHandle bitmap = CopyPicRender(extent, 2, kCopyPicBitmap);
    ASSERT_TRUE(bitmap);
    const QImage image = TestBitmapImage(bitmap);
    BitmapDelete(bitmap);
    image.save(
        QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/drawing_copy_capped.png"));
    EXPECT_LE(std::max(image.width(), image.height()),
              kCopyPicMaxSide * 2); // at most two image pixels a logical one
    EXPECT_GT(InkIn(image, 0, 0, 40, image.height()), image.height() / 2); // the left edge, near the border
}

TEST_F(CopyPicture, CopyPutsAPictureOnTheClipboard)
{
    const DobjId rect = Rect(DobjDrawing::Page, {2000, 2000, 3000, 2500});
    EXPECT_EQ(CopyPicKindFor(1), kCopyPicPage);
    DobjSetSelected(rect, DobjMode::Set);
    EXPECT_EQ(CopyPicKindFor(1), kCopyPicObjects);
    ClipboardSetText("nothing");
    EXPECT_EQ(ToolCmdCopyPicture(kCopyPicObjects, 1), 0);
    EXPECT_TRUE(ClipboardHasPicture());
}

TEST_F(CopyPicture, OnTheFeaturesTheSelectedOnesArePicturedAlone)
{
    const LayerId states = OpenSamples({"us_states"}).front();
    ASSERT_EQ(DbCurrentDatabase(), db_.get());
    PageElementAt(kPageMapFrame).present = 1; // the page holds its map frame
    const FillAttr fill{ClrExplicit(200, 0, 0), ClrExplicit(200, 0, 0), 1, kDensityFull};
    ASSERT_GE(LyrSetFillAttr(*db_, states, kStyleAll, fill), 0);
    EXPECT_EQ(CopyPicKindFor(0), kCopyPicPage); // nothing selected: the page
    EXPECT_FALSE(CopyPicSelection(kCopyPicBitmap));
    RecordIterator it;
    const LayerId list[] = {states};
    const FeatureHandle first = DbWalkByIndex(*db_, IndexId{0}, list, kNoRecordSet, it);
    ASSERT_TRUE(first.Valid());
    ASSERT_EQ(FlgChangeRecord(*db_, first, 0, SelectionFlag), 0);
    EXPECT_EQ(CopyPicKindFor(0), kCopyPicFeatures);
    EXPECT_EQ(CopyPicKindFor(1), kCopyPicPage); // a drawing without selected objects

    const MapRect mapWindow = SGrafGetWorldWindow(kElemMap);
    const BitmapHandle bitmap = CopyPicSelection(kCopyPicBitmap);
    ASSERT_TRUE(bitmap);
    const QImage image = TestBitmapImage(bitmap);
    BitmapDelete(bitmap);
    image.save(
        QString::fromStdString(std::string(TAVOR_SYSTEM_DIR) + "/../../tests/drawing_copy_features.png"));
    // The map frame's proportions, the feature drawn inside its margins, the map as it was.
    const double frameRatio = static_cast<double>(kTestMapFrame.xmax - kTestMapFrame.xmin) /
                              (kTestMapFrame.ymax - kTestMapFrame.ymin);
    EXPECT_NEAR(static_cast<double>(image.width()) / image.height(), frameRatio, 0.05);
    int red = 0; // the selected state fills much of the picture, and it alone
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(200, 0, 0) ? 1 : 0;
    EXPECT_GT(red, image.width() * image.height() / 10);
    // East of the first state lies its neighbour, which is not selected and so not drawn.
    EXPECT_EQ(image.pixelColor(image.width() - 20, image.height() / 3), QColor(Qt::white));
    EXPECT_EQ(SGrafGetWorldWindow(kElemMap), mapWindow);
    ClipboardSetText("nothing");
    EXPECT_EQ(ToolCmdCopyPicture(kCopyPicFeatures, 0), 0);
    EXPECT_TRUE(ClipboardHasPicture());
}

TEST_F(CopyPicture, TheSelectedFeaturesArePicturedAtThePicturesScale)
{
    // The states drawn only nearer than the map's scale now: the picture, zoomed onto the selected
    // state, lies within that range, so the state is in it.
    const LayerId states = OpenSamples({"us_states"}).front();
    PageElementAt(kPageMapFrame).present = 1;
    const FillAttr fill{ClrExplicit(200, 0, 0), ClrExplicit(200, 0, 0), 1, kDensityFull};
    ASSERT_GE(LyrSetFillAttr(*db_, states, kStyleAll, fill), 0);
    RecordIterator it;
    const LayerId list[] = {states};
    const FeatureHandle first = DbWalkByIndex(*db_, IndexId{0}, list, kNoRecordSet, it);
    ASSERT_EQ(FlgChangeRecord(*db_, first, 0, SelectionFlag), 0);
    const double now = MapElementScale(kElemMap);
    ASSERT_GT(now, 0);
    ASSERT_EQ(LyrSetZoomRange(*db_, states, kZoomDraw, 0, now * 0.9), 0);
    const BitmapHandle bitmap = CopyPicSelection(kCopyPicBitmap);
    ASSERT_TRUE(bitmap);
    const QImage image = TestBitmapImage(bitmap);
    BitmapDelete(bitmap);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, y) == QColor(200, 0, 0) ? 1 : 0;
    EXPECT_GT(red, image.width() * image.height() / 10);
    // Afterwards the map's scale is the window's again.
    EXPECT_EQ(MapElementScale(kElemMap), now);
}

} // namespace
