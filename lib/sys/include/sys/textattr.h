// The text part of a graphic attribute, and how one is made from the older numbered text styles.
#pragma once

#include <cstdint>
#include <string>

struct TextAttr
{
    static constexpr std::size_t kMaxFace = 32; // characters of the face name

    std::string face;
    std::int16_t marginLeft = 0; // text box margins, page units
    std::int16_t marginTop = 0;
    std::int16_t marginRight = 0;
    std::int16_t marginBottom = 0;
    std::uint32_t colour = 0;
    std::int32_t rotation = 0;     // degrees, fixed point with 16 fraction bits
    std::uint16_t size = 0;        // hundredths of a point
    std::uint16_t offset = 0;      // hundredths of a point between the anchor and the text
    std::uint16_t lineSpacing = 0; // hundredths of a point between lines
    std::uint8_t style1 = 0;       // 0x01 a style flag of the font request, 0x02 bold
    std::uint8_t style2 = 0;       // 0x01, 0x02 two further style flags of the font request
    std::uint8_t horizontal = 0;   // kTextAfterAnchor, kTextCentred or kTextBeforeAnchor
    std::uint8_t vertical = 0;     // kTextBaseline, kTextMiddle, kTextTop or kTextBottom

    bool operator==(const TextAttr&) const = default;
};

/// Where a text stands across its anchor: after it, centred on it, or before it.
inline constexpr std::uint8_t kTextAfterAnchor = 0, kTextCentred = 1, kTextBeforeAnchor = 2;
/// Which line of a text its anchor marks: the baseline, the middle, the top or the bottom.
inline constexpr std::uint8_t kTextBaseline = 0, kTextMiddle = 1, kTextTop = 2, kTextBottom = 3;

inline constexpr std::uint8_t kTextStyle1Flag = 0x01;
inline constexpr std::uint8_t kTextStyle1Bold = 0x02;
inline constexpr std::uint8_t kTextStyle2Flag = 0x02;

/// A text attribute from numbered text style 0 to 15 (others give 4) at size points (outside 2 to
/// 650 gives 10): the face of style / 2 (a message of the system text file), bold for an odd
/// style, the colour, and the two caller flags; every other field 0.
TextAttr TextAttrInit(int style, float size, std::uint32_t colour, bool flag1, bool flag2);
