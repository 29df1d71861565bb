// Text attributes from numbered text styles; see textattr.h.
#include "sys/textattr.h"

#include "qel/message.h"

#include <messages/sys.h>

namespace {

// Builds a TextAttr from a style number, a size, a colour and two flags, replacing an out-of-range
// style or size with a default.
constexpr int kStyleCount = 16;
constexpr int kDefaultStyle = 4;
constexpr float kMinSize = 2.0f;
constexpr float kMaxSize = 650.0f;
constexpr float kDefaultSize = 10.0f;

} // namespace

TextAttr TextAttrInit(int style, float size, std::uint32_t colour, bool flag1, bool flag2)
{
    if (style < 0 || style >= kStyleCount)
        style = kDefaultStyle;
    // The negated form also catches a NaN size, for which both comparisons are false.
    if (!(size >= kMinSize && size <= kMaxSize))
        size = kDefaultSize;
    TextAttr attr;
    // Two neighbouring styles share a face and the odd one is bold: style 5 gives face 2 in bold.
    attr.face = MsgText(MessageNumber{static_cast<std::uint16_t>(kMsgTextFace0.value + style / 2)});
    if (attr.face.size() > TextAttr::kMaxFace)
        attr.face.resize(TextAttr::kMaxFace);
    attr.colour = colour;
    // Stored in hundredths: 10.0 gives 1000, and the upper limit 650.0 gives 65000, which still
    // fits 16 bits.
    attr.size = static_cast<std::uint16_t>(size * 100.0f);
    if (style % 2 == 1)
        attr.style1 |= kTextStyle1Bold;
    if (flag1)
        attr.style1 |= kTextStyle1Flag;
    if (flag2)
        attr.style2 |= kTextStyle2Flag;
    return attr;
}
