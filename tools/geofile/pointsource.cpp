// Reading a text table of points (see shapesource.h).
#include "geometry/numeric.h"
#include "shapesource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <strings.h>

namespace {

// Reads a comma-separated table with a header row into a ShapeSource of point features, with
// coordinates as whole microdegrees. A row passes through SplitLine into values; its latitude and
// longitude pass through PointOf into a shape. Columns start as text of width zero, and
// SizeColumns settles their types and widths after the last row because it needs all the values. A
// row with the wrong number of fields or a bad position ends the read with an error naming file
// and line, so no partial table is returned.
constexpr double kMicrodegrees = 1e6;
constexpr double kMaxLatitude = 90;
constexpr double kMaxLongitude = 180;
constexpr int kMaxTextWidth = 254;
constexpr int kMaxNumberWidth = 20;

/// The fields of one line; none when a quoted field is not closed.
std::optional<std::vector<std::string>> SplitLine(const std::string& line)
{
    // One empty field exists from the start and each unquoted comma adds another, so "a,,b" gives
    // three fields, the middle one empty.
    std::vector<std::string> fields(1);
    // Inside quotes a comma is plain text and a doubled quote stands for one quote character: the
    // line "x, ""y""",z gives the fields x, "y" and z.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // The caller passes one physical line, so a quoted field cannot run over a line break; such a
    // line is refused here.
    if (quoted)
        return std::nullopt;
    return fields;
}

// The whole text must be a number: from_chars skips no blanks and takes no plus sign, so "12 " and
// "+5" give nothing. It does accept "inf" and "nan", which the isfinite test turns away.
std::optional<double> Number(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Counts the characters after the first point, 2 for "12.50". It also runs on texts that are no
// numbers; SizeColumns drops the result for those columns.
int Decimals(const std::string& text)
{
    const auto dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

// Ignores case and takes the first match when a name occurs twice.
int FindColumn(const std::vector<SourceColumn>& columns, const std::string& name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (strcasecmp(columns[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

/// Types and widths from the values: numeric when every value is a number.
void SizeColumns(std::vector<SourceColumn>& columns, const std::vector<SourceFeature>& features)
{
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Nulls are skipped, so a column without a single value stays numeric, one wide and
        // without decimals.
        bool numeric = true;
        int width = 1;
        int decimals = 0;
        for (const SourceFeature& f : features) {
            const std::optional<std::string>& v = f.values[c];
            if (!v)
                continue;
            width = std::max(width, static_cast<int>(v->size()));
            decimals = std::max(decimals, Decimals(*v));
            // One value that is no number makes the whole column text.
            numeric = numeric && Number(*v).has_value();
        }
        SourceColumn& column = columns[c];
        column.type = numeric ? 'N' : 'C';
        column.width = std::min(width, numeric ? kMaxNumberWidth : kMaxTextWidth);
        // Decimals stay below the width, which may just have been capped: 25 characters with 22
        // after the point give width 20 and 19 decimals.
        column.decimals = numeric ? std::min(decimals, column.width - 1) : 0;
    }
}

/// The point of a row; none when either coordinate is not a number within range.
std::optional<MapPoint> PointOf(const std::optional<std::string>& lat, const std::optional<std::string>& lon)
{
    if (!lat || !lon)
        return std::nullopt;
    const std::optional<double> y = Number(*lat);
    const std::optional<double> x = Number(*lon);
    if (!x || !y)
        return std::nullopt;
    const double degreesX = *x;
    const double degreesY = *y;
    if (std::fabs(degreesY) > kMaxLatitude || std::fabs(degreesX) > kMaxLongitude)
        return std::nullopt;
    // Within the limits above, the largest product is 180,000,000, well inside 32 bits; 34.5
    // degrees becomes 34,500,000.
    const auto mx = DblToInt32(degreesX * kMicrodegrees);
    const auto my = DblToInt32(degreesY * kMicrodegrees);
    if (!mx || !my)
        return std::nullopt;
    return MapPoint{*mx, *my};
}

} // namespace

std::optional<ShapeSource> ReadPointSource(const std::string& path, const std::string& keyColumn,
                                           const std::string& nameColumn, const std::string& latColumn,
                                           const std::string& lonColumn, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = path + ": cannot read the table of points";
        return std::nullopt;
    }
    // The file is read in binary, so a line ending in CR LF still carries its CR after getline.
    const auto trimmed = [](std::string& text) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    };
    trimmed(line);
    // A header with an unclosed quote yields no columns and so ends in the missing-column error
    // below.
    const auto header = SplitLine(line);
    ShapeSource source;
    source.type = LayerType::Point;
    for (const std::string& name : header.value_or(std::vector<std::string>{}))
        source.columns.push_back({name, 'C', 0, 0});
    source.keyColumn = FindColumn(source.columns, keyColumn);
    source.nameColumn = nameColumn.empty() ? -1 : FindColumn(source.columns, nameColumn);
    const int lat = FindColumn(source.columns, latColumn);
    const int lon = FindColumn(source.columns, lonColumn);
    // Stops a named column that the header lacks before its -1 can serve as an index into the
    // values.
    for (const std::string& name : {keyColumn, nameColumn, latColumn, lonColumn})
        if (!name.empty() && FindColumn(source.columns, name) < 0) {
            error = path + ": no column " + name;
            return std::nullopt;
        }
    for (int number = 2; std::getline(in, line); ++number) {
        trimmed(line);
        if (line.empty())
            continue;
        const auto fields = SplitLine(line);
        const std::string where = path + ":" + std::to_string(number);
        // Equal counts let values be indexed by column number, here and in SizeColumns.
        if (!fields || fields->size() != source.columns.size()) {
            error = where + ": the row does not have the " + std::to_string(source.columns.size()) +
                    " fields of the header";
            return std::nullopt;
        }
        SourceFeature feature;
        // An empty field becomes a null, which SizeColumns ignores and PointOf refuses.
        for (const std::string& field : *fields)
            feature.values.push_back(field.empty() ? std::nullopt : std::optional<std::string>(field));
        const auto point = PointOf(feature.values[static_cast<std::size_t>(lat)],
                                   feature.values[static_cast<std::size_t>(lon)]);
        if (!point) {
            error = where + ": the position is not a latitude and longitude";
            return std::nullopt;
        }
        // A missing id passes as an empty key; CheckKeys reports it later together with the other
        // bad ids.
        feature.key = feature.values[static_cast<std::size_t>(source.keyColumn)].value_or("");
        if (source.nameColumn >= 0)
            feature.name = feature.values[static_cast<std::size_t>(source.nameColumn)].value_or("");
        feature.shape = ShapeFromParts(std::vector<std::vector<MapPoint>>{{*point}});
        source.features.push_back(std::move(feature));
    }
    SizeColumns(source.columns, source.features);
    return source;
}
