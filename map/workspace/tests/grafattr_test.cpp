/*
 * Writes graphic attributes as text through a TokStream over a string, reads them back and
 * compares the result with the source. Written and ReadInto both take a part mask that selects
 * which parts the text holds; the parts carry no labels there, so writer and reader must agree on
 * the mask. Hand-written text then shows which input falls back to a default and which fails a
 * part while leaving its old value in place.
 */
#include "workspace/grafattr.h"

#include <gtest/gtest.h>
#include <string>

namespace {

GraphicAttr Sample()
{
    GraphicAttr a;
    a.drawFlags = kDrawFill | kDrawOutline | kDrawTextBox;
    a.line = {ClrExplicit(255, 0, 0), 4, 12, kLineArrowEnd};
    a.fill = {ClrExplicit(0, 0, 255), kColourNone, 7, kDensityFull};
    a.shadow = {ClrNumbered(12), -3, 5};
    a.rect = {20, 30, 1};
    // The second value holds its whole number in the upper 16 bits: -90 * 65536 = -5898240, the
    // figure expected in the text. The text rotation below works the same way, 45 * 65536 =
    // 2949120.
    a.symbol = {ClrExplicit(1, 2, 3), -90 << 16, 65, 400};
    a.text.face = "DejaVu Sans";
    // All four margins differ so that a swap shows up: left 1, top 2, right 3 and bottom 4 must
    // come out as 2 4 1 3.
    a.text.marginLeft = 1;
    a.text.marginTop = 2;
    a.text.marginRight = 3;
    a.text.marginBottom = 4;
    a.text.colour = ClrExplicit(10, 20, 30).value;
    a.text.rotation = 45 << 16;
    a.text.size = 1200;
    a.text.offset = 50;
    a.text.lineSpacing = 1400;
    a.text.style1 = kTextStyle1Bold;
    a.text.style2 = kTextStyle2Flag;
    a.text.horizontal = 1;
    a.text.vertical = 2;
    return a;
}

// Uses EXPECT_TRUE because the fatal ASSERT form cannot stand in a function that returns a value;
// after a failed write the caller still gets whatever text was produced.
std::string Written(const GraphicAttr& attr, std::uint16_t mask)
{
    std::string text;
    TokStream out(&text);
    EXPECT_TRUE(WksWriteGraphicAttr(out, attr, mask));
    return text;
}

bool ReadInto(const std::string& text, GraphicAttr& attr, std::uint16_t mask)
{
    TokStream in(text);
    return WksReadGraphicAttr(in, attr, mask);
}

TEST(GraphicAttrText, MaskedPartsRoundTripAndOthersStayUntouched)
{
    const GraphicAttr a = Sample();
    const std::uint16_t mask = kPartLine | kPartFill | kPartSymbol; // 19
    // The number behind the brace is drawFlags, which lies outside the mask: it is written and
    // read back although only three parts are asked for. A colour with a name is written by it,
    // 1,2,3 has none and becomes RGB(1,2,3), and kDensityFull appears as -1.
    const std::string text = Written(a, mask);
    EXPECT_EQ(text, " { 32771\n"
                    "Red 4 12 2\n"
                    "Blue None 7 -1\n"
                    "RGB(1,2,3) -5898240 65 400\n"
                    " }\n");

    GraphicAttr b; // different shadow, rectangle and text that must survive
    b.shadow = {kColourWhite, 9, 9};
    b.rect = {1, 1, 0};
    b.text.face = "Kept";
    const GraphicAttr before = b;
    ASSERT_TRUE(ReadInto(text, b, mask));
    EXPECT_EQ(b.drawFlags, a.drawFlags);
    EXPECT_EQ(b.line, a.line);
    EXPECT_EQ(b.fill, a.fill);
    EXPECT_EQ(b.symbol, a.symbol);
    EXPECT_EQ(b.shadow, before.shadow);
    EXPECT_EQ(b.rect, before.rect);
    EXPECT_EQ(b.text, before.text);
}

TEST(GraphicAttrText, WholeAttributeRoundTripsWithTheTextWordsInTheirOrder)
{
    const GraphicAttr a = Sample();
    const std::string text = Written(a, kPartAll);
    // The text line: face, then top, bottom, left and right margins, colour, rotation, sizes, bytes.
    EXPECT_NE(text.find("\"DejaVu Sans\" 2 4 1 3 RGB(10,20,30) 2949120 1200 50 1400 2 2 1 2\n"),
              std::string::npos);
    GraphicAttr b;
    ASSERT_TRUE(ReadInto(text, b, kPartAll));
    EXPECT_EQ(b, a);
}

TEST(GraphicAttrText, ColourNamesThatDoNotReadGiveTheDefaultColour)
{
    const struct
    {
        std::string line;
        ColourValue expected;
        std::int16_t style; // a line past the longest part line loses its later fields
    } cases[] = {
        {"Mauvish 1 2 3", kWksDefaultColour, 1},
        {std::string(60, 'R') + " 1 2 3", kWksDefaultColour, 1},
        {std::string(5000, 'R') + " 1 2 3", kWksDefaultColour, 0},
        {"Index(5) 1 2 3", ClrNumbered(5), 1},
    };
    for (const auto& c : cases) {
        GraphicAttr attr;
        // White is set first so that finding the default colour afterwards proves the reader
        // stored it, rather than leaving the field alone.
        attr.line.colour = kColourWhite;
        // An unknown colour name does not fail the read. The message is cut to 20 characters
        // because one case is over 5000 long.
        ASSERT_TRUE(ReadInto(" { 0\n" + c.line + "\n }\n", attr, kPartLine)) << c.line.substr(0, 20);
        EXPECT_EQ(attr.line.colour, c.expected) << c.line.substr(0, 20);
        EXPECT_EQ(attr.line.style, c.style);
    }
}

TEST(GraphicAttrText, NumbersOutsideTheirFieldsFailThePart)
{
    const char* lines[] = {
        "Red -3 1 0",          // negative line style
        "Red 1 70000 0",       // width beyond 16 bits
        "Red 99999999999 1 0", // beyond 64 bits of the scan, too
    };
    // Each line has a single bad number, and a failed part must keep the value it had before, with
    // no half-read fields.
    for (const char* line : lines) {
        GraphicAttr attr = Sample();
        const LineAttr before = attr.line;
        EXPECT_FALSE(ReadInto(std::string(" { 0\n") + line + "\n }\n", attr, kPartLine)) << line;
        EXPECT_EQ(attr.line, before) << line;
    }
    // The -2 stands in the field before the density. Only the density has a use for a negative
    // number, its -1 for full.
    GraphicAttr attr = Sample();
    const FillAttr before = attr.fill;
    EXPECT_FALSE(ReadInto(" { 0\nRed Blue -2 50\n }\n", attr, kPartFill));
    EXPECT_EQ(attr.fill, before);
}

TEST(GraphicAttrText, FaceNamesAreQuotedWhenNeededAndCutTo32)
{
    GraphicAttr a = Sample();
    // The name loses 8 of its 40 characters. Comparing the size as well shows that the cut does
    // not shift the fields that follow the name.
    a.text.face = std::string(40, 'F');
    GraphicAttr b;
    ASSERT_TRUE(ReadInto(Written(a, kPartText), b, kPartText));
    EXPECT_EQ(b.text.face, std::string(32, 'F'));
    EXPECT_EQ(b.text.size, a.text.size);
}

TEST(GraphicAttrText, AskingForAPartTheGroupLacksFails)
{
    const GraphicAttr a = Sample();
    GraphicAttr b;
    // The text holds the line part alone, so the reader meets the closing brace where the fill
    // should start.
    EXPECT_FALSE(ReadInto(Written(a, kPartLine), b, kPartLine | kPartFill));
    EXPECT_FALSE(ReadInto("0\nRed 1 1 0\n }\n", b, kPartLine)); // no "{"
}

TEST(GraphicAttrText, SinglePartHandlersRoundTrip)
{
    GraphicAttr a = Sample();
    const struct
    {
        TokBlockWriter writer;
        TokBlockReader reader;
        void* source;
        void* target;
    } handlers[] = {
        {STOKWSGRAFLINEATTR, STOKRSGRAFLINEATTR, &a.line, nullptr},
        {STOKWSGRAFFILLATTR, STOKRSGRAFFILLATTR, &a.fill, nullptr},
        {STOKWSGRAFSHADOWATTR, STOKRSGRAFSHADOWATTR, &a.shadow, nullptr},
        {STOKWSGRAFRECTATTR, STOKRSGRAFRECTATTR, &a.rect, nullptr},
        {STOKWSGRAFSYMBOLATTR, STOKRSGRAFSYMBOLATTR, &a.symbol, nullptr},
        {STOKWSGRAFTEXTATTR, STOKRSGRAFTEXTATTR, &a.text, nullptr},
    };
    GraphicAttr b;
    // Paired with the handlers by index, so both lists must keep the same order. Everything passes
    // as void*, and the compiler would not notice a part read into the wrong type.
    void* targets[] = {&b.line, &b.fill, &b.shadow, &b.rect, &b.symbol, &b.text};
    for (std::size_t i = 0; i < std::size(handlers); ++i) {
        std::string text;
        TokStream out(&text);
        ASSERT_EQ(handlers[i].writer(out, handlers[i].source, 0, 0, 0, nullptr), TokResult::Ok);
        EXPECT_EQ(text.substr(0, 3), " { ");
        EXPECT_EQ(text.substr(text.size() - 3), " }\n");
        TokStream in(text);
        ASSERT_EQ(handlers[i].reader(in, targets[i], 0, 0, 0, nullptr), TokResult::Ok) << text;
    }
    // The flags belong to no single part and none of the six handlers carries them, so they are
    // copied by hand before the whole values are compared.
    b.drawFlags = a.drawFlags;
    EXPECT_EQ(b, a);

    std::string text;
    TokStream out(&text);
    ASSERT_EQ(STOKWSGRAFATTR(out, &a, kPartAll, 0, 0, nullptr), TokResult::Ok);
    GraphicAttr c;
    TokStream in(text);
    ASSERT_EQ(STOKRSGRAFATTR(in, &c, kPartAll, 0, 0, nullptr), TokResult::Ok);
    EXPECT_EQ(c, a);
    // The conversion to the record and back must also lose nothing, here without any text in
    // between.
    EXPECT_EQ(WksGraphicAttrFromRecord(WksGraphicAttrRecord(a)), a);
}

} // namespace
