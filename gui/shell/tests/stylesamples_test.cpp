// The style samples of the pickers: the styles a kind offers, their names, and the samples drawn
// by the graphics layer into bitmaps, judged pixel by pixel.
#include "graf/startup.h"
#include "graf/styles.h"
#include "platform/dc.h"
#include "platform/stylepicker.h"
#include "shell/stylesamples.h"

#include <gtest/gtest.h>

namespace {

class StyleSamples : public testing::Test
{
protected:
    void SetUp() override
    {
        GrafStart();
        ASSERT_TRUE(StyleLoadConfig(std::string(TAVOR_SYSTEM_DIR) + "/mero.cfg"));
        StyleSamplesInstall();
    }
    void TearDown() override
    {
        DlgSetStyleSampler({});
        GrafStop();
    }

    /// The inked (not window-coloured) pixels of a sample of the size.
    static int Inked(DlgStyleKind kind, std::int32_t code, int w, int h)
    {
        const BitmapHandle bitmap = DlgStyleSampleBitmap(kind, code, w, h);
        const Rgb blank = *BitmapPixel(bitmap, 0, 0);
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += !(BitmapPixel(bitmap, x, y).value_or(blank) == blank);
        BitmapDelete(bitmap);
        return n;
    }
};

TEST_F(StyleSamples, SymbolCodesSkip127AndEveryKindCountsItsStyles)
{
    const std::vector<std::int32_t> symbols = StyleCodes(kStyleKindSymbol);
    ASSERT_EQ(symbols.size(), 180U);
    EXPECT_EQ(symbols.front(), 32);
    EXPECT_EQ(symbols[94], 126);
    EXPECT_EQ(symbols[95], 128);
    EXPECT_EQ(symbols.back(), 212);
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), 127), 0);
    EXPECT_EQ(StyleCount(kStyleKindFill), StyleTablesCurrent().UserFillCount());
    EXPECT_EQ(StyleCount(kStyleKindLine), StyleTablesCurrent().UserLineCount());
    EXPECT_GT(StyleCount(kStyleKindFill), 10);
    EXPECT_EQ(StyleCodes(kStyleKindLine).back(), StyleCount(kStyleKindLine) - 1);
    EXPECT_EQ(StyleCount(19), -1);
    EXPECT_TRUE(StyleCodes(19).empty());
    EXPECT_EQ(StyleName(kStyleKindFill, 7), "Fill7");
    EXPECT_EQ(StyleName(kStyleKindSymbol, 33), "Symbol33");
}

TEST_F(StyleSamples, SamplesDrawTheirStyleAndPatternsDiffer)
{
    // A solid fill covers its box; a hatch covers part of it; a symbol and a line ink something.
    const int solid = Inked(DlgStyleKind::Fill, 1, 40, 20);
    const int hatch = Inked(DlgStyleKind::Fill, 3, 40, 20);
    EXPECT_EQ(solid, (40 - 6) * (20 - 6));
    EXPECT_GT(hatch, 0);
    EXPECT_LT(hatch, solid);
    EXPECT_GT(Inked(DlgStyleKind::Line, 1, 40, 20), 30);
    EXPECT_GT(Inked(DlgStyleKind::Symbol, 47, 30, 30), 20);
}

TEST_F(StyleSamples, AFramedSampleShowsItsFrameAroundTheSample)
{
    constexpr int kW = 40, kH = 24;
    const DcHandle dc = DcOpenBitmap({}, kW, kH);
    DcSetBrush(dc, SolidBrush(kRgbWhite));
    DcRectangle(dc, DcClientRect(dc), ShapePartsMode::Fill);
    StyleSampleRecord record;
    record.dc = dc;
    record.item = {0, 0, kW, kH};
    record.control = record.item;
    record.fillStyle = 1;
    record.flags = kSampleFill | kSampleFrame;
    StyleDrawSample(record);
    const BitmapHandle bitmap = DcCloseBitmap(dc);
    // The frame's top and bottom rows, two pixels inside the item, are black; so is the solid
    // fill inside it.
    int frame = 0;
    for (const int y : {2, kH - 3})
        for (int x = 2; x < kW - 2; ++x)
            frame += BitmapPixel(bitmap, x, y).value_or(kRgbWhite) == kRgbBlack ? 1 : 0;
    EXPECT_GE(frame, 2 * (kW - 6)) << "the frame is drawn where the sample's clip ended";
    EXPECT_EQ(BitmapPixel(bitmap, kW / 2, kH / 2).value_or(kRgbWhite), kRgbBlack);
    BitmapDelete(bitmap);
}

TEST_F(StyleSamples, APickerAnsweredByItsResponderGivesTheStyleChosen)
{
    DlgSetStyleResponder([](DlgStyleKind kind, std::int32_t current) {
        return kind == DlgStyleKind::Line ? std::optional<std::int32_t>(current + 1) : std::nullopt;
    });
    EXPECT_EQ(DlgPickStyle({}, DlgStyleKind::Line, 2), 3);
    EXPECT_EQ(DlgPickStyle({}, DlgStyleKind::Fill, 2), std::nullopt);
    DlgSetStyleResponder({});
}

} // namespace

TEST_F(StyleSamples, DropListsNameEachStyleAsTheLibraryDoes)
{
    const struct
    {
        std::uint16_t kind;
        std::int32_t code;
        const char* title;
    } cases[] = {
        {kStyleKindFill, 1, "Solid"},     {kStyleKindFill, 2, "Horizontal lines"},
        {kStyleKindLine, 0, "None"},      {kStyleKindLine, 2, "Dashed"},
        {kStyleKindSymbol, 43, "Cross"},  {kStyleKindSymbol, 47, "Filled circle"},
        {kStyleKindFill, 999, "Fill999"}, {kStyleKindSymbol, 250, "Symbol250"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StyleTitle(c.kind, c.code), c.title) << c.kind << " " << c.code;
        EXPECT_EQ(DlgStyleTitle(static_cast<DlgStyleKind>(c.kind), c.code), c.title);
    }
    // The dialog service's names stay the numbered ones.
    EXPECT_EQ(StyleName(kStyleKindLine, 2), "Line2");
}
