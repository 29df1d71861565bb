// The text form of graphic attributes in token files: a braced group whose first line holds the
// draw-flags word and whose following lines hold one part each, colours written as colour names.
//
//   " { 3\n"                      the draw flags, on the line of the "{"
//   "Red 1 10 0\n"                line: colour, style, width, flags
//   "Blue None 2 -1\n"            fill: colours, pattern, density
//   ...                           shadow, rectangle, symbol, text, as the part mask asks
//   " }\n"
//
// Invariants: parts outside the mask are neither written nor read, and a read leaves them as they
// were; a part line is a raw line, independent of the token reader's braces. A colour name longer
// than kWksColourNameMax characters, or one the colour library does not know, reads as
// kWksDefaultColour. A number that does not fit its field, and a negative line style or fill
// pattern, fail the read of its part, which then keeps its previous contents.
#pragma once

#include "graf/attr.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>
#include <string_view>

/// The longest colour name a part line may carry.
inline constexpr std::size_t kWksColourNameMax = 39;
/// The longest part line read; the rest of a longer line is passed over.
inline constexpr std::size_t kWksPartLineMax = 132;
/// The colour a missing or unknown colour name reads as.
inline constexpr ColourValue kWksDefaultColour = kColourBlack;

/// The plain-record form of a text part, for state records that must be trivially copyable.
struct TextAttrRecord
{
    char face[TextAttr::kMaxFace + 1] = {};
    std::int16_t marginLeft = 0;
    std::int16_t marginTop = 0;
    std::int16_t marginRight = 0;
    std::int16_t marginBottom = 0;
    std::uint32_t colour = 0;
    std::int32_t rotation = 0;
    std::uint16_t size = 0;
    std::uint16_t offset = 0;
    std::uint16_t lineSpacing = 0;
    std::uint8_t style1 = 0;
    std::uint8_t style2 = 0;
    std::uint8_t horizontal = 0;
    std::uint8_t vertical = 0;
};

/// The plain-record form of a whole graphic attribute (a dialog control of type 49 holds one).
struct GraphicAttrRecord
{
    std::uint16_t drawFlags = 0;
    LineAttr line;
    FillAttr fill;
    ShadowAttr shadow;
    RectAttr rect;
    SymbolAttr symbol;
    TextAttrRecord text;
};

TextAttrRecord WksTextAttrRecord(const TextAttr& text);
TextAttr WksTextAttrFromRecord(const TextAttrRecord& record);
GraphicAttrRecord WksGraphicAttrRecord(const GraphicAttr& attr);
GraphicAttr WksGraphicAttrFromRecord(const GraphicAttrRecord& record);

/// The attribute records of the two plain-record forms: a control of type 49 (a whole graphic
/// attribute) opens the first over its bytes, a text part the second, so that settings reached by
/// name can name a member of a style ("Attrs.FillColour", "TitleAttr.Size").
inline constexpr std::uint16_t kWksGraphicAttrTemplate = 1901;
inline constexpr std::uint16_t kWksTextAttrTemplate = 1902;
/// Registers the schemas of the two templates.
void WksRegisterAttrDialogs();

/// Writes " { ", the draw flags and a line break, each part of the mask on its own line, and
/// " }\n". False when the flags line or the close cannot be written.
bool WksWriteGraphicAttr(TokStream& out, const GraphicAttr& attr, std::uint16_t mask);
/// Reads a group written with the same mask into attr. False when the "{" or the "}" is missing
/// or a part line does not read (see the file comment); the parts read before stay read.
bool WksReadGraphicAttr(TokStream& in, GraphicAttr& attr, std::uint16_t mask);

/// One part alone: " { ", the part's line, " }\n"; and its reader.
bool WksWritePart(TokStream& out, const GraphicAttr& attr, std::uint16_t part);
bool WksReadPart(TokStream& in, GraphicAttr& attr, std::uint16_t part);

// Exported block handlers. The data is a GraphicAttr for the two whole-attribute handlers (the
// part mask is parameter A) and the part's own type for the others (TextAttr for the text part).
// Writers return Ok when the close was written; readers when the group was read to its "}".
TokResult STOKWSGRAFATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKRSGRAFATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKWSGRAFLINEATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
TokResult STOKRSGRAFLINEATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKWSGRAFFILLATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
TokResult STOKRSGRAFFILLATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKWSGRAFSHADOWATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                               void* argument);
TokResult STOKRSGRAFSHADOWATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                               void* argument);
TokResult STOKWSGRAFRECTATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
TokResult STOKRSGRAFRECTATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKWSGRAFSYMBOLATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                               void* argument);
TokResult STOKRSGRAFSYMBOLATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                               void* argument);
TokResult STOKWSGRAFTEXTATTR(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
TokResult STOKRSGRAFTEXTATTR(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
