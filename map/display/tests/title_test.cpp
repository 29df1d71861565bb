// The title element: splitting lines at '|' and drawing the parts at the margins and the centre.
#include "display/elements.h"
#include "display/title.h"
#include "displayfixture.h"

namespace {

TEST(TitleSplit, PartsFollowTheSeparators)
{
    struct Case
    {
        const char* text;
        TitleParts parts;
    };
    const Case kCases[] = {
        {"Counties", {"", "Counties", ""}},
        {"Ohio|1990", {"Ohio", "", "1990"}},
        {"a|b|c", {"a", "b", "c"}},
        {"a|b|c|d", {"a", "b", "c|d"}},
        {"a|", {"", "a", ""}},
        {"a|b|", {"a", "", "b"}},
        {"", {"", "", ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TitleSplit(c.text), c.parts);
    }
}

class TitleDrawing : public DisplayTest
{
protected:
    static constexpr MapRect kTitle{500, 500, 7500, 2500}; // pixels 50-750 across, 50-250 up

    static TextAttr Style(std::uint16_t size)
    {
        TextAttr t;
        t.face = "DejaVu Sans";
        t.colour = kColourBlack.value;
        t.size = size;
        return t;
    }
};

TEST_F(TitleDrawing, TwoPartsSitAtTheMarginsAndAnEmptyLineIsSkipped)
{
    OpenPage(800, 300);
    PlaceElement(kElemTitle, kTitle);
    TitleRecord& title = PageTitle();
    title.lines[0] = {"", Style(2000)};
    title.lines[1] = {"Left|Right", Style(2000)};
    title.lines[2] = {"", Style(2000)};
    EXPECT_EQ(TitleDraw(), 0);
    const QImage image = Close("title_parts");
    // The margins are 7 pixels; the left part starts there and the right part ends there.
    const int top = 300 - 250, bottom = 300 - 50;
    EXPECT_GT(InkIn(image, 57, top, 90, bottom), 20);
    EXPECT_EQ(InkIn(image, 50, top, 55, bottom), 0);
    EXPECT_GT(InkIn(image, 700, top, 743, bottom), 20);
    EXPECT_EQ(InkIn(image, 745, top, 750, bottom), 0);
    EXPECT_EQ(InkIn(image, 300, top, 500, bottom), 0);
    // One line: equal gaps above and below, so its ink is centred on the element's middle row.
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        if (InkIn(image, 50, y, 750, y + 1) > 0) {
            first = first < 0 ? y : first;
            last = y;
        }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 150, 6);
}

TEST_F(TitleDrawing, ThreeLinesAreStackedAndCentredPartsStayCentred)
{
    OpenPage(800, 300);
    PlaceElement(kElemTitle, kTitle);
    TitleRecord& title = PageTitle();
    title.lines[0] = {"Unemployment", Style(2400)};
    title.lines[1] = {"by county", Style(1400)};
    title.lines[2] = {"1990||Census", Style(1000)};
    EXPECT_EQ(TitleDraw(), 0);
    const QImage image = Close("title_lines");
    // The first line is centred about x = 400; the third has only left and right parts.
    const auto [l0, r0] = InkedSpan(image, 300 - 200);
    ASSERT_GE(l0, 0);
    EXPECT_NEAR((l0 + r0) / 2.0, 400, 4);
    bool leftInk = false, middleInk = false;
    for (int y = 300 - 110; y < 300 - 55; ++y) {
        leftInk = leftInk || InkIn(image, 57, y, 80, y + 1) > 0;
        middleInk = middleInk || InkIn(image, 300, y, 500, y + 1) > 0;
    }
    EXPECT_TRUE(leftInk);
    EXPECT_FALSE(middleInk);
}

TEST_F(TitleDrawing, NothingWhenAbsentOrEmpty)
{
    OpenPage(200, 100);
    PlaceElement(kElemTitle, {0, 0, 2000, 1000});
    PageTitle() = TitleRecord{};
    EXPECT_EQ(TitleDraw(), 0);
    PageTitle().lines[0] = {"Hidden", Style(2000)};
    PageElementAt(kPageTitle).present = 0;
    EXPECT_EQ(TitleDraw(), 0);
    EXPECT_EQ(InkIn(Close("title_absent"), 0, 0, 200, 100), 0);
}

} // namespace
