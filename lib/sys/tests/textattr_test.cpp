/*
 * Checks how a style number, a size and two caller flags become a text attribute. Expected face
 * names are read from the message texts, so the tests hold no names themselves.
 */
#include "qel/message.h"
#include "sys/textattr.h"

#include <gtest/gtest.h>

namespace {
// Face names have consecutive message numbers, so index 3 is message 0x4313.
std::string Face(int index)
{
    return MsgText(MessageNumber{static_cast<std::uint16_t>(0x4310 + index)});
}
} // namespace

TEST(TextAttrInit, FromNumberedStyles)
{
    struct Case
    {
        int style;
        float size;
        int faceIndex;
        bool bold;
        std::uint16_t height;
    };
    // Styles 0 to 15 pair a face with a weight: 7 is face 7 / 2 = 3, and being odd, bold. Other
    // styles give face 2. Heights are hundredths, and sizes outside 2 to 650 become 1000.
    const Case cases[] = {
        {0, 12.0f, 0, false, 1200},  {7, 10.0f, 3, true, 1000},   {15, 650.0f, 7, true, 65000},
        {16, 12.0f, 2, false, 1200}, {-1, 12.0f, 2, false, 1200}, {2, 1.5f, 1, false, 1000},
        {2, 651.0f, 1, false, 1000}, {2, 2.0f, 1, false, 200},
    };
    for (const Case& c : cases) {
        const TextAttr a = TextAttrInit(c.style, c.size, 0x00FF0000, false, false);
        // Two empty texts would also compare equal in the next check.
        EXPECT_FALSE(a.face.empty());
        EXPECT_EQ(a.face, Face(c.faceIndex)) << c.style;
        EXPECT_EQ((a.style1 & kTextStyle1Bold) != 0, c.bold) << c.style;
        EXPECT_EQ(a.size, c.height) << c.size;
        EXPECT_EQ(a.colour, 0x00FF0000u);
    }
}

TEST(TextAttrInit, CallerFlagsAndNothingElse)
{
    TextAttr a = TextAttrInit(1, 10.0f, 7, true, true);
    EXPECT_EQ(a.style1, kTextStyle1Bold | kTextStyle1Flag);
    EXPECT_EQ(a.style2, kTextStyle2Flag);
    TextAttr expected;
    expected.face = a.face;
    expected.colour = 7;
    expected.size = 1000;
    expected.style1 = a.style1;
    expected.style2 = a.style2;
    EXPECT_EQ(a, expected) << "every other field stays 0";
}
