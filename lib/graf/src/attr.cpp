// Graphic attributes: the current drawing state and its part setters.
#include "graf/attr.h"

#include "graf/connect.h"
#include "graf/fill.h"
#include "graf/lines.h"
#include "graf/shapes.h"
#include "state.h"

namespace {

AttrState& A()
{
    return Graf().attr;
}

constexpr ColourValue kWhite{0x01FFFFFF};
constexpr std::int16_t kSolidPattern = 1;

} // namespace

// Applies the parts named in mask and returns the setters' results joined by OR, so nonzero means
// that at least one of them returned nonzero. The draw flags are stored whatever the mask holds,
// and the rect part adds nothing to the result.
int SGrafSetAttr(const GraphicAttr& attr, std::uint16_t mask)
{
    GraphicAttr copy = attr;
    if ((mask & kPartLine) != 0 && mask != kPartLine)
        copy.line.flags = 0; // arrowheads only for lines applied alone
    // An invisible background becomes white when a shadow is requested with the fill, or when
    // pattern 1 has a density from 1 to 99. For example, density 40 without a background colour
    // gets white, while density 100 keeps its own unless a shadow is asked for as well.
    if ((mask & kPartFill) != 0 && !SGrafColorVisible(copy.fill.background)) {
        const bool underShadow = (mask & kPartShadow) != 0 && (copy.drawFlags & kDrawShadow) != 0;
        const bool partial =
            copy.fill.pattern == kSolidPattern && copy.fill.density > 0 && copy.fill.density < 100;
        if (underShadow || partial) {
            // Pattern 0 gets here only through the shadow case, since partial needs pattern 1.
            if (copy.fill.pattern == 0) {
                copy.fill.pattern = kSolidPattern;
                copy.fill.density = 0;
            }
            copy.fill.background = kWhite;
        }
    }
    SGrafSetDrawFlags(copy.drawFlags);
    int result = 0;
    if ((mask & kPartRect) != 0)
        SGrafSetRectAttr(copy.rect);
    if ((mask & kPartLine) != 0)
        result |= SGrafSetLineAttr(copy.line);
    if ((mask & kPartFill) != 0)
        result |= SGrafSetFillAttr(copy.fill);
    if ((mask & kPartShadow) != 0)
        result |= SGrafSetShadowAttr(copy.shadow);
    if ((mask & kPartSymbol) != 0)
        result |= SGrafSetSymbolAttr(copy.symbol);
    if ((mask & kPartText) != 0)
        result |= SGrafSetTextAttr(copy.text);
    return result;
}

std::uint16_t SGrafSetDrawFlags(std::uint16_t flags)
{
    const std::uint16_t previous = A().current.drawFlags;
    A().current.drawFlags = flags;
    return previous;
}

int SGrafSetLineAttr(const LineAttr& line)
{
    AttrState& a = A();
    // The request is recorded even if the style setter returns 0; lineValid then keeps
    // SGrafOutlineOn false, whatever the draw flags say.
    a.current.line = line;
    const int result = SGrafSetLineStyle(line.style, line.width, line.colour, line.flags);
    a.lineValid = result != 0;
    return result;
}

int SGrafSetFillAttr(const FillAttr& fill)
{
    AttrState& a = A();
    a.current.fill = fill;
    const int result = SGrafSetFillStyle(fill.foreground, fill.background, fill.pattern, fill.density);
    a.fillValid = result != 0;
    return result;
}

int SGrafSetShadowAttr(const ShadowAttr& shadow)
{
    AttrState& a = A();
    a.current.shadow = shadow;
    a.shadowValid = SGrafColorVisible(shadow.colour);
    return a.shadowValid ? 1 : 0;
}

void SGrafSetRectAttr(const RectAttr& rect)
{
    A().current.rect = rect;
}

bool SGrafFillOn()
{
    return A().fillValid && (A().current.drawFlags & kDrawFill) != 0;
}

bool SGrafOutlineOn()
{
    return A().lineValid && (A().current.drawFlags & kDrawOutline) != 0;
}

// Needs the flag and an offset in at least one direction; dx 0 with dy 3 is enough.
bool SGrafShadowOn()
{
    const GraphicAttr& c = A().current;
    return (c.drawFlags & kDrawShadow) != 0 && (c.shadow.dx != 0 || c.shadow.dy != 0);
}

bool SGrafRoundedOn()
{
    return (A().current.drawFlags & kDrawRounded) != 0;
}

bool SGrafTextBoxOn()
{
    return (A().current.drawFlags & kDrawTextBox) != 0;
}

const GraphicAttr& SGrafCurrentAttr()
{
    return A().current;
}

void SGrafClearAttr()
{
    A().current = GraphicAttr{};
}

bool SGrafLineValid()
{
    return A().lineValid;
}
bool SGrafFillValid()
{
    return A().fillValid;
}
bool SGrafShadowValid()
{
    return A().shadowValid;
}
bool SGrafSymbolValid()
{
    return A().symbolValid;
}
bool SGrafTextValid()
{
    return A().textValid;
}

// Compares part for equality, so a mask that combines several parts matches nothing; the rect and
// shadow parts are ignored too.
void SGrafSetPartValid(std::uint16_t part, bool valid)
{
    AttrState& a = A();
    if (part == kPartSymbol)
        a.symbolValid = valid;
    else if (part == kPartText)
        a.textValid = valid;
    else if (part == kPartFill)
        a.fillValid = valid;
    else if (part == kPartLine)
        a.lineValid = valid;
}

void SGrafSaveAttrState(GrafAttrState& out)
{
    out.attr = A().current;
    const MapPoint pen = SGrafPenPosition();
    out.penX = pen.x;
    out.penY = pen.y;
    out.symbolLast = Graf().text.symbolLast ? 1 : 0;
}

void SGrafShadowAttrsBegin()
{
    AttrState& a = A();
    // Saved first, because the setters below overwrite current. There is one save slot, so a
    // second begin before the matching end replaces the saved state.
    a.shadowSave = a.current;
    LineAttr line = a.current.line;
    line.style = 0;
    SGrafSetLineAttr(line);
    // The shadow's colour at full density replaces the fill's own pattern, while the fill flag is
    // left as it was.
    SGrafSetFillAttr(
        FillAttr{a.current.shadow.colour, a.current.fill.background, kSolidPattern, kDensityFull});
    SGrafSetDrawFlags(a.shadowSave.drawFlags & ~kDrawOutline);
}

void SGrafShadowAttrsEnd()
{
    AttrState& a = A();
    // Goes back through the setters rather than just copying shadowSave, so that the line and fill
    // styles and their valid flags are worked out again as well.
    SGrafSetLineAttr(a.shadowSave.line);
    SGrafSetFillAttr(a.shadowSave.fill);
    SGrafSetDrawFlags(a.shadowSave.drawFlags);
}
