// Range descriptions, entry values, picture patterns and value-list texts.
#include "display/thmtext.h"

#include "db/expr.h"
#include "dbf/expr.h"
#include "display/ranges.h"
#include "display/thmstats.h"
#include "messages/themes.h"
#include "qel/message.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace {

// The size counts one place for a terminator, so at most size - 1 characters survive: size 5 cuts
// "abcdef" to "abcd". Size 0 is handled apart because size - 1 would wrap to a huge number and
// nothing would be cut.
std::string Bounded(std::string text, std::size_t size)
{
    if (size == 0)
        return {};
    if (text.size() > size - 1)
        text.resize(size - 1);
    return text;
}

// Only a to z are folded, without the locale, so accented letters must match exactly. The sizes
// are compared first because std::equal is given no end for b.
bool SameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
               return up(x) == up(y);
           });
}

/// The expression form of a literal text: string literals that its own characters cannot end,
/// joined by "+" (a double quote goes in single quotes, everything else in double quotes).
std::string Literal(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Each pass takes the longest run that is all double quotes or has none, so the delimiter
        // chosen cannot occur inside the run. The text a"b becomes "a"+'"'+"b".
        const bool quote = text[pos] == '"';
        std::size_t end = pos;
        while (end < text.size() && (text[end] == '"') == quote)
            ++end;
        if (!out.empty())
            out += '+';
        const char delimiter = quote ? '\'' : '"';
        out += delimiter;
        out.append(text.substr(pos, end - pos));
        out += delimiter;
        pos = end;
    }
    // An empty text must still give an operand, since callers join the result to other terms with
    // "+".
    return out.empty() ? std::string("\"\"") : out;
}

// The picture passes through Literal, so quotes inside it cannot end the argument early. A value
// of 1250.5 with the picture 9,999.9 gives TRANSFORM(1250.5,"9,999.9").
std::string Transform(double value, std::string_view picture)
{
    // Written with '.' whatever the process locale: the expression language reads no other.
    return "TRANSFORM(" + fmt::format("{:.13g}", value) + "," + Literal(picture) + ")";
}

/// Evaluates through the table layer's bridge with no current record, quietly; empty unless the
/// result is a text.
std::string Evaluate(const std::string& expression, std::size_t size)
{
    DbfValue value;
    if (DbfEvalExpr(FeatureHandle{-1}, expression, kExprQuiet, value) != DbfKind::kText)
        return {};
    return Bounded(value.text, size);
}

/// A token that converts to a number in full.
bool IsNumber(std::string_view token)
{
    // std::from_chars takes a leading minus but no plus, so "+5" needs its sign removed first.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    double v = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), v);
    // The end check rejects "12abc", which the conversion alone would accept as 12. An empty token
    // fails through the error code.
    return error == std::errc{} && end == token.data() + token.size();
}

/// A value the stored form can hold: one with no "|", and a number when numbers are asked for.
bool Storable(const ThmToken& token, bool numeric)
{
    // The bar separates the stored values, so a value containing one would be read back as two.
    return token.text.find('|') == std::string::npos && (!numeric || IsNumber(token.text));
}

bool IsWord(const ThmToken& token, std::string_view word)
{
    // Quoting takes away a token's special meaning, so a list can hold the separator word itself
    // as a value.
    return !token.quoted && SameWord(token.text, word);
}

/// Appends a value and its "|" when they fit in the room left.
bool Append(std::string& list, std::string_view text, std::size_t size)
{
    // The added 1 is the bar, and size - 1 is the room without a terminator. With size 10, a list
    // "1|5|" and the value "200" need 8 of 9 characters and fit. The size must be at least 1 or
    // the subtraction wraps; ThmParseValueList turns away sizes below 2 before it calls this.
    if (list.size() + text.size() + 1 > size - 1)
        return false;
    list.append(text);
    list += '|';
    return true;
}

/// A value in its typed form: in double quotes when it holds a blank or a comma, or would read as
/// the separator word.
std::string Typed(std::string_view value, std::string_view word)
{
    if (value.find_first_of(" ,") == std::string_view::npos && !value.empty() && !SameWord(value, word))
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

// Hands back the record as well, because callers need the kind in its header. Both pointers are
// null when the layer has no record for the slot.
const ThemeBody* BodyOf(LayerId layer, int slot, const ThemeRecord*& record)
{
    record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    return record ? &record->body[static_cast<std::size_t>(slot)] : nullptr;
}

} // namespace

// Returns 0 on every path, so the return value does not tell whether a text was found. The output
// is cleared first and stays empty for a bad slot, a row out of range or no record. A layer
// without a record falls back on the one ThmLoadRecord(0) gives.
int ThmGetRowText(LayerId layer, int slot, int row, std::string& out)
{
    out.clear();
    if (slot < 0 || slot >= kThmSlots)
        return 0;
    const ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
    if (!record)
        record = ThmLoadRecord(0);
    if (!record)
        return 0;
    const ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    // The "others" and "no data" rows have texts only in ranged themes; for other kinds the row is
    // just an index into the entries.
    if (ThmKindIsRanged(record->header.kind[static_cast<std::size_t>(slot)])) {
        if (row == kThmOthersRow)
            out = body.othersText;
        else if (row == kThmNoDataRow)
            out = body.noDataText;
        else if (row >= 0 && row < kThmRangeLimit)
            out = body.range[static_cast<std::size_t>(row)].description;
    } else if (row >= 0 && row < kThmEntryLimit) {
        out = body.entry[static_cast<std::size_t>(row)].text;
    }
    return 0;
}

// Builds a text from the theme's values, where ThmGetRowText returns the stored one. A row out of
// range returns 0 and leaves the output as the caller passed it.
int ThmDescribeRow(LayerId layer, int slot, int row, std::string& out)
{
    // These two rows have fixed messages, so they are answered before the lookup and work even for
    // a layer with no record.
    if (row == kThmOthersRow || row == kThmNoDataRow) {
        out = MsgText(row == kThmOthersRow ? kMsgThemeOthersRow : kMsgThemeNoDataRow);
        return 0;
    }
    const ThemeRecord* record = nullptr;
    const ThemeBody* body = BodyOf(layer, slot, record);
    if (!body)
        return -1;
    const ThemeKind kind = record->header.kind[static_cast<std::size_t>(slot)];
    if (ThmKindIsRanged(kind)) {
        if (row < 0 || row >= kThmRangeLimit)
            return 0;
        const auto r = static_cast<std::size_t>(row);
        // Value lists are typed in, not calculated, so they are formatted without running
        // ThmComputeRanges.
        if (body->ranges.method == kMethodValueLists) {
            ThmFormatValueList(body->range[r].valueList, out);
            return 0;
        }
        if (const int result = ThmComputeRanges(layer, slot); result != 0)
            return result;
        // The body is looked up again after the computation, so that the limits read below come
        // from the current record and not through an earlier pointer.
        body = BodyOf(layer, slot, record);
        if (!body)
            return -1;
        out = ThmFormatRange(body->range[r].minimum, body->range[r].maximum, body->rangePattern);
        return 0;
    }
    if (row < 0 || row >= kThmEntryLimit)
        return 0;
    double value = 0;
    std::uint8_t computed = 0;
    if (const int result = ThmGetEntryValue(layer, slot, row, value, computed); result != 0)
        return result;
    body = BodyOf(layer, slot, record);
    if (!body)
        return -1;
    // Passing kThmNoValue as the high end asks ThmFormatRange for the form with one number.
    out = ThmFormatRange(value, kThmNoValue,
                         kind == ThemeKind::DotDensity ? body->dotPattern : body->propPattern);
    return 0;
}

// Gives the value an entry stands for: the stored one if there is one, otherwise one spread evenly
// between the low and high limits. The computed flag is written only on those two paths, so
// callers set it beforehand, as ThmDescribeRow does.
int ThmGetEntryValue(LayerId layer, int slot, int entry, double& value, std::uint8_t& computed)
{
    value = 0.0;
    const ThemeRecord* record = ThmGetRecord(layer, slot, ThemeFilter::NonRanged, false);
    if (!record)
        return -1;
    const ThemeKind kind = record->header.kind[static_cast<std::size_t>(slot)];
    const int prop = ThmPropIndex(kind);
    if (prop < 0)
        return -1;
    // The limits below may come from the statistics, so these are worked out on demand. The
    // defaults layer skips this step. The record is then fetched again before it is read.
    if (!record->body[static_cast<std::size_t>(slot)].statsValid && layer != kThmDefaultsLayer) {
        if (const int result = ThmComputeStats(layer, slot); result != 0)
            return result;
        record = ThmGetRecord(layer, slot, ThemeFilter::Any, false);
        if (!record)
            return -1;
    }
    const ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
    const ProportionalRecord& p = body.prop[static_cast<std::size_t>(prop)];
    if (kind == ThemeKind::DotDensity) {
        // Without a set low value, the maximum is shared out over sizeHigh dots: a maximum of 5000
        // and a sizeHigh of 50 give 100 per dot. The lower bound of 1 prevents a division by zero.
        const double perDot = ThmIsNoValue(p.low) ? body.stats.maximum / std::max<int>(1, p.sizeHigh) : p.low;
        // Entry 0 gets the positive amount per dot, and every other entry the same amount negated.
        value = entry == 0 ? perDot : -perDot;
        return 0;
    }
    if (entry < 0 || entry >= kThmEntryLimit)
        return 0;
    const double stored = body.entry[static_cast<std::size_t>(entry)].value;
    if (!ThmIsNoValue(stored)) {
        value = stored;
        computed = 0;
        return 0;
    }
    const double lo = ThmIsNoValue(p.low) ? body.stats.minimum : p.low;
    const double hi = ThmIsNoValue(p.high) ? body.stats.maximum : p.high;
    const int k = body.entryCount;
    // The first entry gets lo and the last hi: from 0 to 100 with 5 entries, entry 1 gets 0 + 1 *
    // 100 / 4 = 25. With a single entry k - 1 would be zero, so it takes the midpoint, 50.
    value = k > 1 ? lo + entry * (hi - lo) / (k - 1) : (lo + hi) / 2;
    computed = 1;
    return 0;
}

// Builds an expression from the pattern and lets the expression evaluator do the number
// formatting. The pattern is read as literal, picture, literal, picture, rest, and any of these
// may be empty. A high end equal to kThmNoValue means that there is one number only.
std::string ThmFormatRange(double low, double high, std::string_view pattern, std::size_t size)
{
    const bool alone = high == kThmNoValue;
    // A pattern that is empty or all blanks has no picture to apply, so the standard message
    // formats are used.
    if (pattern.find_first_not_of(' ') == std::string_view::npos)
        return Bounded(
            alone ? MsgFormat(kMsgThemeValueFormat, low) : MsgFormat(kMsgThemeRangeFormat, low, high), size);
    std::string lead, first, middle, second;
    std::string_view rest = ThmSplitPattern(pattern, lead, false);
    rest = ThmSplitPattern(rest, first, true);
    rest = ThmSplitPattern(rest, middle, false);
    rest = ThmSplitPattern(rest, second, true);
    std::string expression = Literal(lead) + "+" + Transform(low, first) + "+" + Literal(middle);
    // A value alone has no second number to show.
    if (!second.empty() && !alone)
        expression += "+" + Transform(high, second) + "+" + Literal(rest);
    return Evaluate(expression, size);
}

// Moves the leading run of picture characters, or of other characters, into part and returns what
// follows. The run may be empty, which keeps the caller's fixed alternation in step. The returned
// view points into the text passed in, so that text must outlive it.
std::string_view ThmSplitPattern(std::string_view text, std::string& part, bool picture)
{
    std::size_t n = 0;
    while (n < text.size() && (kThmPictureChars.find(text[n]) != std::string_view::npos) == picture)
        ++n;
    part.assign(text.substr(0, n));
    return text.substr(n);
}

// The consumed count includes the blanks and commas skipped in front, so the caller can remove
// that many characters from the same text. For two blanks followed by "a b",c the token is a b and
// consumed is 7, the position after the closing quote. At the end of the text the token is empty.
ThmToken ThmNextToken(std::string_view text, std::size_t size)
{
    ThmToken token;
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ','))
        ++pos;
    std::size_t end = pos;
    if (pos < text.size() && text[pos] == '"') {
        token.quoted = true;
        const std::size_t close = text.find('"', pos + 1);
        // A quote that is not closed runs to the end of the text.
        end = close == std::string_view::npos ? text.size() : close;
        token.text.assign(text.substr(pos + 1, end - pos - 1));
        token.consumed = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        while (end < text.size() && text[end] != ' ' && text[end] != ',')
            ++end;
        token.text.assign(text.substr(pos, end - pos));
        token.consumed = end;
    }
    // The cut comes after consumed is set, so an overlong token is still skipped whole and its
    // tail is not read as another token.
    token.text = Bounded(std::move(token.text), size);
    return token;
}

// Turns typed text into pairs of low and high, each followed by a bar, with an empty high for a
// single value. If the range word is "to", then 1, 5 to 9 becomes 1||5|9|. Any bad value or lack
// of room returns 0 with an empty list, as the result is moved out only at the end. Empty text
// gives 1 and an empty list.
int ThmParseValueList(std::string_view text, std::string& list, bool numeric, std::size_t size)
{
    list.clear();
    if (size < 2)
        return 0;
    const std::string word = MsgText(kMsgThemeRangeWord);
    std::string out;
    while (true) {
        const ThmToken low = ThmNextToken(text, size);
        if (low.text.empty())
            break;
        // The range word cannot open an item, because there would be no low value for it.
        if (IsWord(low, word) || !Storable(low, numeric) || !Append(out, low.text, size))
            return 0;
        text.remove_prefix(low.consumed);
        // This token is only looked at. Unless it is the range word it stays in the text and
        // becomes the low value of the next round.
        const ThmToken next = ThmNextToken(text, size);
        if (!IsWord(next, word)) {
            if (out.size() + 1 > size - 1)
                return 0;
            out += '|';
            continue;
        }
        text.remove_prefix(next.consumed);
        const ThmToken high = ThmNextToken(text, size);
        if (high.text.empty() || IsWord(high, word) || !Storable(high, numeric) ||
            !Append(out, high.text, size))
            return 0;
        text.remove_prefix(high.consumed);
    }
    list = std::move(out);
    return 1;
}

// The reverse of ThmParseValueList: with the range word "to", 1||5|9| gives 1, 5 to 9. If the
// whole text does not fit, it returns 0 and an empty text, not a shortened list.
int ThmFormatValueList(std::string_view list, std::string& text, std::size_t size)
{
    text.clear();
    if (size < 1)
        return 0;
    const std::string word = MsgText(kMsgThemeRangeWord);
    std::string out;
    std::size_t pos = 0;
    while (pos < list.size()) {
        const std::size_t bar = list.find('|', pos);
        // A tail with no bar after it is not a complete value and is left out.
        if (bar == std::string_view::npos)
            break;
        const std::string_view low = list.substr(pos, bar - pos);
        pos = bar + 1;
        std::string item = Typed(low, word);
        // A second bar directly after the first marks an empty high end, so the item is a single
        // value.
        if (pos < list.size() && list[pos] == '|') {
            ++pos;
        } else {
            const std::size_t bar2 = list.find('|', pos);
            const std::string_view high =
                list.substr(pos, bar2 == std::string_view::npos ? std::string_view::npos : bar2 - pos);
            // A last high value without its closing bar is still accepted and runs to the end of
            // the list.
            pos = bar2 == std::string_view::npos ? list.size() : bar2 + 1;
            item += " " + word + " " + Typed(high, word);
        }
        const std::string separator = out.empty() ? "" : ", ";
        if (out.size() + separator.size() + item.size() > size - 1)
            return 0;
        out += separator + item;
    }
    text = std::move(out);
    return 1;
}
