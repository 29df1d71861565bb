// The text form of graphic attributes: one raw line per part, in the order line, fill, shadow,
// rectangle, symbol, text. See grafattr.h for the format and its invariants.
#include "workspace/grafattr.h"

#include "tok/scanner.h"
#include "tok/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

/// The parts in the order in which they are written and read.
constexpr std::array<std::uint16_t, 6> kPartOrder{kPartLine, kPartFill,   kPartShadow,
                                                  kPartRect, kPartSymbol, kPartText};

// The carriage return counts as blank because ReadRestOfLine keeps it: a line ending in CR LF then
// has the same fields as one ending in LF.
bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

/// The rest of the current input line without its line end; at most kWksPartLineMax characters
/// are kept. Nullopt when the input had ended.
std::optional<std::string> ReadRestOfLine(TokStream& in)
{
    // Tested first to tell an ended input from an empty line, which gives an empty string.
    if (in.AtEnd())
        return std::nullopt;
    std::string line;
    // Characters past the limit are still consumed, so the next read starts on the next line and
    // not within this one.
    for (int c = in.Get(); c != kTokEnd && c != '\n'; c = in.Get())
        if (line.size() < kWksPartLineMax)
            line.push_back(static_cast<char>(c));
    return line;
}

/// Converts the blank-separated fields of one part line in turn, like a scan: once a field does
/// not convert, it and the fields after it keep their values. A number that converts but does not
/// fit its range marks the line bad.
class LineFields
{
public:
    // Only a view is kept, so the text must outlive this object.
    explicit LineFields(std::string_view line) : line_(line) {}

    // True only for numbers out of range. A line that is too short or holds a word in place of a
    // number stops the conversion but is not bad.
    bool Bad() const { return bad_; }

    // A missing field leaves the colour alone, while one that is too long or names no known colour
    // gives kWksDefaultColour. Neither makes the line bad, and an unknown name does not stop the
    // fields after it.
    void Colour(ColourValue& colour)
    {
        const std::optional<std::string_view> field = Next();
        if (!field)
            return;
        colour = kWksDefaultColour;
        if (field->size() > kWksColourNameMax)
            return;
        if (const std::optional<ColourValue> named = ClrFromName(*field))
            colour = *named;
    }

    // For colours held as a bare number. Starting from the present value means that a missing
    // field writes the same number back.
    void Colour(std::uint32_t& colour)
    {
        ColourValue value{colour};
        Colour(value);
        colour = value.value;
    }

    // Both limits are included. The value is stored only when the whole field converts and fits.
    template <typename T> void Number(T& value, std::int64_t low, std::int64_t high)
    {
        const std::optional<std::string_view> field = Next();
        if (!field)
            return;
        std::string_view digits = *field;
        // std::from_chars does not accept a leading plus sign, so it is removed: "+5" is read as
        // 5.
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        // The whole field must be digits: "12a" stops the conversion without marking the line bad,
        // whereas a number too large for 64 bits does both.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            stopped_ = true;
            bad_ = bad_ || error == std::errc::result_out_of_range;
            return;
        }
        // The conversion goes on with the next field, but bad_ stays set and ParsePartLine drops
        // the whole line in the end.
        if (parsed < low || parsed > high) {
            bad_ = true;
            return;
        }
        value = static_cast<T>(parsed);
    }

    // Takes the limits from the field's own type: 40000 is out of range for a signed 16-bit field
    // but fits an unsigned one.
    template <typename T> void Number(T& value)
    {
        Number(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }

private:
    // Returns a view into the line and moves past it. Once stopped, it gives nothing more, which
    // is how all later fields keep their values.
    std::optional<std::string_view> Next()
    {
        if (stopped_)
            return std::nullopt;
        while (position_ < line_.size() && IsBlank(line_[position_]))
            ++position_;
        const std::size_t start = position_;
        while (position_ < line_.size() && !IsBlank(line_[position_]))
            ++position_;
        // No characters were taken, which happens only at the end of the line.
        if (start == position_) {
            stopped_ = true;
            return std::nullopt;
        }
        return line_.substr(start, position_ - start);
    }

    std::string_view line_;
    std::size_t position_ = 0;
    bool stopped_ = false;
    bool bad_ = false;
};

// Upper limit for the line style and the fill pattern. Their lower limit is 0, so a value of -1
// there makes the line bad.
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();

// The name must not contain blanks, since LineFields splits the line at them and would shift the
// fields that follow.
std::string Name(ColourValue colour)
{
    return ClrName(colour);
}

// The 64-bit parameter lets one function serve the signed and unsigned fields of the different
// parts.
std::string Number(std::int64_t value)
{
    return std::to_string(value);
}

std::string Join(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& field : fields) {
        // The blank goes in front of a field once there is text, so the line does not end in one.
        if (!line.empty())
            line.push_back(' ');
        line += field;
    }
    return line;
}

/// The values of a part's line (for the text part, what follows its face name).
std::string PartLine(const GraphicAttr& attr, std::uint16_t part)
{
    // The order of values in each case must match that in ParsePartLine: fields carry no names, so
    // a value is known only by its place.
    switch (part) {
    case kPartLine:
        return Join({Name(attr.line.colour), Number(attr.line.style), Number(attr.line.width),
                     Number(attr.line.flags)});
    case kPartFill:
        return Join({Name(attr.fill.foreground), Name(attr.fill.background), Number(attr.fill.pattern),
                     Number(attr.fill.density)});
    case kPartShadow:
        return Join({Name(attr.shadow.colour), Number(attr.shadow.dx), Number(attr.shadow.dy)});
    case kPartRect:
        return Join({Number(attr.rect.radiusX), Number(attr.rect.radiusY), Number(attr.rect.sameRadius)});
    case kPartSymbol:
        return Join({Name(attr.symbol.colour), Number(attr.symbol.rotation), Number(attr.symbol.number),
                     Number(attr.symbol.size)});
    // Stands for the text part. The margins are written as top, bottom, left, right, unlike the
    // left, top, right, bottom order used in the record conversions below.
    default: {
        const TextAttr& t = attr.text;
        return Join({Number(t.marginTop), Number(t.marginBottom), Number(t.marginLeft), Number(t.marginRight),
                     Name(ColourValue{t.colour}), Number(t.rotation), Number(t.size), Number(t.offset),
                     Number(t.lineSpacing), Number(t.style1), Number(t.style2), Number(t.horizontal),
                     Number(t.vertical)});
    }
    }
}

/// Converts a part's line into a copy of the part and stores it when the line is sound.
bool ParsePartLine(std::string_view line, GraphicAttr& attr, std::uint16_t part)
{
    LineFields f(line);
    // Starting from the present attributes gives missing fields their old values: a line part with
    // only two fields changes colour and style and leaves width and flags.
    GraphicAttr parsed = attr;
    switch (part) {
    case kPartLine:
        f.Colour(parsed.line.colour);
        f.Number(parsed.line.style, 0, kInt16Max);
        f.Number(parsed.line.width);
        f.Number(parsed.line.flags);
        break;
    case kPartFill:
        f.Colour(parsed.fill.foreground);
        f.Colour(parsed.fill.background);
        f.Number(parsed.fill.pattern, 0, kInt16Max);
        f.Number(parsed.fill.density);
        break;
    case kPartShadow:
        f.Colour(parsed.shadow.colour);
        f.Number(parsed.shadow.dx);
        f.Number(parsed.shadow.dy);
        break;
    case kPartRect:
        f.Number(parsed.rect.radiusX);
        f.Number(parsed.rect.radiusY);
        f.Number(parsed.rect.sameRadius);
        break;
    case kPartSymbol:
        f.Colour(parsed.symbol.colour);
        f.Number(parsed.symbol.rotation);
        f.Number(parsed.symbol.number);
        f.Number(parsed.symbol.size);
        break;
    // The face name is not among these fields; ReadPartLine has taken it from the stream before
    // this line was read.
    default: {
        TextAttr& t = parsed.text;
        f.Number(t.marginTop);
        f.Number(t.marginBottom);
        f.Number(t.marginLeft);
        f.Number(t.marginRight);
        f.Colour(t.colour);
        f.Number(t.rotation);
        f.Number(t.size);
        f.Number(t.offset);
        f.Number(t.lineSpacing);
        f.Number(t.style1);
        f.Number(t.style2);
        f.Number(t.horizontal);
        f.Number(t.vertical);
        break;
    }
    }
    // One number out of range rejects the whole line, and attr stays as it was, including fields
    // that converted before it.
    if (f.Bad())
        return false;
    attr = parsed;
    return true;
}

bool WritePartLine(TokStream& out, const GraphicAttr& attr, std::uint16_t part)
{
    std::string line;
    // The face is quoted because it may contain blanks, and it is read back as a single token
    // ahead of the numbers.
    if (part == kPartText)
        line = TokQuote(attr.text.face) + " ";
    line += PartLine(attr, part);
    // ReadRestOfLine reads up to this line end, so without it the next part or the closing brace
    // would be taken as part of this line.
    line.push_back('\n');
    return TokWriteText(out, line);
}

// False when the input has ended or the line is bad. For the text part the face is then already
// stored, even though the numbers are not.
bool ReadPartLine(TokStream& in, GraphicAttr& attr, std::uint16_t part)
{
    if (part == kPartText) {
        std::optional<std::string> face = TokReadToken(in);
        if (!face)
            return false;
        // Cuts the name to the same length that WksTextAttrRecord can store.
        face->resize(std::min(face->size(), TextAttr::kMaxFace));
        attr.text.face = *face;
    }
    const std::optional<std::string> line = ReadRestOfLine(in);
    return line && ParsePartLine(*line, attr, part);
}

/// Runs a single-part handler over the part held in data.
template <typename Part>
bool WriteOnePart(TokStream& out, void* data, Part GraphicAttr::*member, std::uint16_t part)
{
    // Fails before anything is written, so a null pointer leaves no half block in the stream.
    if (data == nullptr)
        return false;
    GraphicAttr attr;
    // The cast is unchecked: data must point to the type of the given member, and part must name
    // that same member. The other parts keep their defaults and are not written.
    attr.*member = *static_cast<const Part*>(data);
    return WksWritePart(out, attr, part);
}

template <typename Part>
bool ReadOnePart(TokStream& in, void* data, Part GraphicAttr::*member, std::uint16_t part)
{
    if (data == nullptr)
        return false;
    GraphicAttr attr;
    // The caller's values are loaded first, so fields missing from the line come back unchanged.
    attr.*member = *static_cast<const Part*>(data);
    const bool read = WksReadPart(in, attr, part);
    *static_cast<Part*>(data) = attr.*member;
    // The part has been stored back even on failure. If only the closing brace is missing, the
    // caller gets the new values along with false.
    return read;
}

TokResult ResultOf(bool ok)
{
    return ok ? TokResult::Ok : TokResult::Failed;
}

// Bits that stand for no known part are dropped. A mask of zero leaves only the draw flags in the
// block.
std::uint16_t MaskOf(TokParam a)
{
    return static_cast<std::uint16_t>(a) & kPartAll;
}

} // namespace

TextAttrRecord WksTextAttrRecord(const TextAttr& text)
{
    TextAttrRecord r;
    // A longer face name is cut, so the copy stays within the limit for the record.
    const std::size_t length = std::min(text.face.size(), TextAttr::kMaxFace);
    std::memcpy(r.face, text.face.data(), length);
    r.marginLeft = text.marginLeft;
    r.marginTop = text.marginTop;
    r.marginRight = text.marginRight;
    r.marginBottom = text.marginBottom;
    r.colour = text.colour;
    r.rotation = text.rotation;
    r.size = text.size;
    r.offset = text.offset;
    r.lineSpacing = text.lineSpacing;
    r.style1 = text.style1;
    r.style2 = text.style2;
    r.horizontal = text.horizontal;
    r.vertical = text.vertical;
    return r;
}

TextAttr WksTextAttrFromRecord(const TextAttrRecord& r)
{
    TextAttr text;
    // strnlen stops at the end of the array, so a face that fills it without a terminating zero is
    // read correctly too.
    text.face.assign(r.face, strnlen(r.face, sizeof r.face));
    text.marginLeft = r.marginLeft;
    text.marginTop = r.marginTop;
    text.marginRight = r.marginRight;
    text.marginBottom = r.marginBottom;
    text.colour = r.colour;
    text.rotation = r.rotation;
    text.size = r.size;
    text.offset = r.offset;
    text.lineSpacing = r.lineSpacing;
    text.style1 = r.style1;
    text.style2 = r.style2;
    text.horizontal = r.horizontal;
    text.vertical = r.vertical;
    return text;
}

GraphicAttrRecord WksGraphicAttrRecord(const GraphicAttr& attr)
{
    // The values are assigned by position, so their order must follow the members of
    // GraphicAttrRecord. Only the text part needs converting; the others are copied as they are.
    return {attr.drawFlags,
            attr.line,
            attr.fill,
            attr.shadow,
            attr.rect,
            attr.symbol,
            WksTextAttrRecord(attr.text)};
}

GraphicAttr WksGraphicAttrFromRecord(const GraphicAttrRecord& r)
{
    return {r.drawFlags, r.line, r.fill, r.shadow, r.rect, r.symbol, WksTextAttrFromRecord(r.text)};
}

// The text does not say which parts it contains, so it must be read with the same mask that it was
// written with.
bool WksWriteGraphicAttr(TokStream& out, const GraphicAttr& attr, std::uint16_t mask)
{
    if (!TokWriteOpen(out) || !TokWriteText(out, std::to_string(attr.drawFlags) + "\n"))
        return false;
    // Goes by kPartOrder and not by the values of the mask bits, so writer and reader agree on the
    // order.
    for (const std::uint16_t part : kPartOrder)
        if ((mask & part) != 0)
            WritePartLine(out, attr, part); // a failed line shows in the close's result
    return TokWriteText(out, " }\n");
}

// Changes attr step by step: draw flags and parts read before a failure stay in it, so a caller
// that needs all or nothing should read into a copy.
bool WksReadGraphicAttr(TokStream& in, GraphicAttr& attr, std::uint16_t mask)
{
    if (!TokReadOpen(in))
        return false;
    const std::optional<std::string> flagsLine = ReadRestOfLine(in);
    if (!flagsLine)
        return false;
    LineFields flags(*flagsLine);
    // Starts from the present flags, which therefore survive an empty or non-numeric line. A
    // number above 65535 fails the read instead.
    std::uint16_t drawFlags = attr.drawFlags;
    flags.Number(drawFlags);
    if (flags.Bad())
        return false;
    attr.drawFlags = drawFlags;
    // The first part that fails ends the read, and the stream is left inside the block.
    for (const std::uint16_t part : kPartOrder)
        if ((mask & part) != 0 && !ReadPartLine(in, attr, part))
            return false;
    return TokReadClose(in);
}

// A block for a single part has no line of draw flags, so it cannot be read by WksReadGraphicAttr.
bool WksWritePart(TokStream& out, const GraphicAttr& attr, std::uint16_t part)
{
    return TokWriteOpen(out) && WritePartLine(out, attr, part) && TokWriteText(out, " }\n");
}

// The three steps run in order and stop at the first failure; a missing closing brace gives false
// after attr has been changed.
bool WksReadPart(TokStream& in, GraphicAttr& attr, std::uint16_t part)
{
    return TokReadOpen(in) && ReadPartLine(in, attr, part) && TokReadClose(in);
}

// The first parameter is the mask of parts, and data must point to a GraphicAttr; null gives
// Failed with nothing written.
TokResult STOKWSGRAFATTR(TokStream& out, void* data, TokParam a, TokParam, int, void*)
{
    return ResultOf(data != nullptr &&
                    WksWriteGraphicAttr(out, *static_cast<const GraphicAttr*>(data), MaskOf(a)));
}

TokResult STOKRSGRAFATTR(TokStream& in, void* data, TokParam a, TokParam, int, void*)
{
    // On Failed the attributes may be partly changed, as WksReadGraphicAttr works directly on the
    // caller's data.
    return ResultOf(data != nullptr && WksReadGraphicAttr(in, *static_cast<GraphicAttr*>(data), MaskOf(a)));
}

// In the handlers from here on data points to the single part, not to a GraphicAttr, and the
// parameters are not used.
TokResult STOKWSGRAFLINEATTR(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(WriteOnePart(out, data, &GraphicAttr::line, kPartLine));
}

TokResult STOKRSGRAFLINEATTR(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(ReadOnePart(in, data, &GraphicAttr::line, kPartLine));
}

TokResult STOKWSGRAFFILLATTR(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(WriteOnePart(out, data, &GraphicAttr::fill, kPartFill));
}

TokResult STOKRSGRAFFILLATTR(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(ReadOnePart(in, data, &GraphicAttr::fill, kPartFill));
}

TokResult STOKWSGRAFSHADOWATTR(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(WriteOnePart(out, data, &GraphicAttr::shadow, kPartShadow));
}

TokResult STOKRSGRAFSHADOWATTR(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(ReadOnePart(in, data, &GraphicAttr::shadow, kPartShadow));
}

TokResult STOKWSGRAFRECTATTR(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(WriteOnePart(out, data, &GraphicAttr::rect, kPartRect));
}

TokResult STOKRSGRAFRECTATTR(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(ReadOnePart(in, data, &GraphicAttr::rect, kPartRect));
}

TokResult STOKWSGRAFSYMBOLATTR(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(WriteOnePart(out, data, &GraphicAttr::symbol, kPartSymbol));
}

TokResult STOKRSGRAFSYMBOLATTR(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(ReadOnePart(in, data, &GraphicAttr::symbol, kPartSymbol));
}

// Expects a TextAttr, whose face is a string, and not the flat TextAttrRecord.
TokResult STOKWSGRAFTEXTATTR(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    return ResultOf(WriteOnePart(out, data, &GraphicAttr::text, kPartText));
}

TokResult STOKRSGRAFTEXTATTR(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    // If the numbers are bad, the caller's face has still been replaced by the one read.
    return ResultOf(ReadOnePart(in, data, &GraphicAttr::text, kPartText));
}
