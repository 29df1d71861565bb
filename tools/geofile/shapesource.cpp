// Reading a shapefile and its table (see shapesource.h).
#include "shapesource.h"

#include "bfnew/gfengine.h"
#include "geometry/numeric.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <shapefil.h>
#include <strings.h>

namespace {

// Reads a shapefile and its table through Shapelib into a ShapeSource, and checks whether the
// chosen id column can serve as the key. ReadShapeSource first settles what concerns the whole
// file (layer type, projection, language byte, columns, matching row counts), then has ReadFeature
// build each row's values, key, name and shape. UTF-8 texts are converted only after the last row,
// because one language byte has to describe the whole table. Reading stops at the first failure,
// whereas CheckKeys, which needs only the finished ShapeSource, gathers the bad ids into one
// message.
constexpr double kMicrodegrees = 1e6;
constexpr double kMaxLatitude = 90;
constexpr double kMaxLongitude = 180;
constexpr std::uint8_t kLanguageWindows1252 = 0x57;
/// How many offending ids an error quotes.
constexpr std::size_t kQuotedKeys = 3;

// Completes two errors, that of a projected .prj and that of coordinates out of range, so it
// starts in lower case.
constexpr const char* kNotDegrees =
    "the file's coordinates are not longitude and latitude in degrees; convert it first, for "
    "example with \"ogr2ogr -t_srs EPSG:4326 OUT.shp IN.shp\" (naming its system with -s_srs when "
    "it has no .prj)";

// The three deleters tie Shapelib's handles to unique_ptr, so each early return releases them.
// unique_ptr does not call a deleter for null, so a failed open needs no care.
struct ShpCloser
{
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct DbfCloser
{
    void operator()(DBFInfo* h) const { DBFClose(h); }
};
struct ObjectFree
{
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
using ShpPtr = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;
using ObjectPtr = std::unique_ptr<SHPObject, ObjectFree>;

// The Z and M variants share the type of the plain shape, since ReadParts takes only X and Y.
// Other kinds, such as multipoints, give nothing and are refused by the caller.
std::optional<LayerType> TypeOf(int shapeType)
{
    switch (shapeType) {
    case SHPT_POLYGON:
    case SHPT_POLYGONZ:
    case SHPT_POLYGONM:
        return LayerType::Region;
    case SHPT_ARC:
    case SHPT_ARCZ:
    case SHPT_ARCM:
        return LayerType::Line;
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return LayerType::Point;
    default:
        return std::nullopt;
    }
}

// Shapelib reports both 'N' and 'F' columns as doubles, so the native letter is needed to tell
// them apart. A column reported as integer becomes 'N', and an unknown type is treated as text.
char TypeLetter(DBFFieldType type, char native)
{
    switch (type) {
    case FTString:
        return 'C';
    case FTInteger:
        return 'N';
    case FTDouble:
        return native == 'F' ? 'F' : 'N';
    case FTLogical:
        return 'L';
    case FTDate:
        return 'D';
    default:
        return 'C';
    }
}

// Ignores case; the first of several equal names wins, and -1 means that there is none.
int FindColumn(const std::vector<SourceColumn>& columns, const std::string& name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (strcasecmp(columns[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

std::vector<SourceColumn> ReadColumns(DBFInfo* dbf)
{
    std::vector<SourceColumn> columns;
    const int count = DBFGetFieldCount(dbf);
    for (int i = 0; i < count; ++i) {
        // Zeroed and one longer than the longest name, so the text is terminated. push_back below
        // copies it into a string.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        columns.push_back({name, TypeLetter(type, DBFGetNativeFieldType(dbf, i)), width, decimals});
    }
    return columns;
}

/// The text of a field with its blanks trimmed; nothing for a null.
std::optional<std::string> ReadValue(DBFInfo* dbf, int row, int column)
{
    // Null and blank stay distinct: a null gives no value, a field of blanks gives an empty
    // string.
    if (DBFIsAttributeNULL(dbf, row, column))
        return std::nullopt;
    // Copied into a string at once, because Shapelib returns its own buffer, which a later read
    // overwrites.
    std::string text = DBFReadStringAttribute(dbf, row, column);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string{};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

/// The shortest text of a numeric field's number ("1825" for "1825.000"); the text itself when it
/// is no number.
std::string NumberKey(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // An empty text fails to parse and comes back empty, so CheckKeys still sees a missing id.
    if (failure != std::errc() || stop != end || !std::isfinite(value))
        return text;
    char buffer[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double, so
    // "0.50" becomes "0.5". That takes at most 24 characters, hence no check for a full buffer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

/// True when the shapefile's .prj names a projected system.
bool DeclaredProjected(const std::string& path)
{
    // Without a .prj the stream fails, the head stays empty and the answer is false; the range
    // test in ReadParts then decides alone.
    std::ifstream prj(std::filesystem::path(path).replace_extension(".prj"));
    std::string head;
    // The width limits the read to eight characters, enough for "PROJCRS[", instead of pulling in
    // a definition that may be one long word.
    prj >> std::setw(8) >> head;
    return head.starts_with("PROJCS") || head.starts_with("PROJCRS");
}

/// True when the table's .cpg names UTF-8.
bool Utf8Table(DBFInfo* dbf)
{
    const char* page = DBFGetCodePage(dbf);
    return page != nullptr && (strcasecmp(page, "UTF-8") == 0 || strcasecmp(page, "UTF8") == 0);
}

/// Turns a UTF-8 source's texts into data bytes: Windows-1252 where every character has a code
/// there, else UTF-8 as they are. True when every text fit, so that the whole table is Windows-1252.
bool TakeUtf8Texts(ShapeSource& source)
{
    bool allFit = true;
    const auto take = [&](std::string& text) {
        std::string bytes = TextFromUtf8(text);
        // An unchanged text is either plain ASCII, which is the same in both encodings, or one
        // that could not be converted; the ASCII test tells them apart. "é" turns from two bytes
        // into one and fits, while "ł" has no code in Windows-1252 and clears the flag.
        allFit = allFit && (bytes != text || std::all_of(text.begin(), text.end(), [](char c) {
                                return static_cast<unsigned char>(c) < 0x80;
                            }));
        text = std::move(bytes);
    };
    for (SourceFeature& feature : source.features) {
        for (std::optional<std::string>& value : feature.values)
            if (value)
                take(*value);
        // The key and the name are separate copies of column values, so they are converted too and
        // stay equal to the texts in the table.
        take(feature.key);
        take(feature.name);
    }
    return allFit;
}

/// The language byte of the table's text: its own, else the code page its .cpg names.
std::uint8_t LanguageDriver(DBFInfo* dbf)
{
    // A byte in the table's header takes precedence over the .cpg. Of the code pages a .cpg can
    // name, only Windows-1252 is recognised here; the rest, UTF-8 included, give 0 for unknown.
    if (dbf->iLanguageDriver != 0)
        return static_cast<std::uint8_t>(dbf->iLanguageDriver);
    const char* page = DBFGetCodePage(dbf);
    if (page == nullptr)
        return 0;
    const std::string text = page;
    return text == "1252" || strcasecmp(text.c_str(), "CP1252") == 0 ||
                   strcasecmp(text.c_str(), "windows-1252") == 0
               ? kLanguageWindows1252
               : 0;
}

/// A shapefile ring runs clockwise around an area and counter-clockwise around a hole.
bool IsCounterClockwise(const std::vector<MapPoint>& ring)
{
    // Each cross product is exact in 64 bits; their sum only needs its sign.
    double twiceArea = 0;
    // The shoelace sum, over a ring whose last point repeats its first, so no closing step is
    // added. For (0,0), (1,0), (1,1), (0,0) the terms are 0, 1 and 0: positive, thus
    // counter-clockwise.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        twiceArea += static_cast<double>(static_cast<std::int64_t>(ring[i].x) * ring[i + 1].y -
                                         static_cast<std::int64_t>(ring[i + 1].x) * ring[i].y);
    // A ring without area sums to zero and counts as clockwise, so it is not taken for a hole.
    return twiceArea > 0;
}

std::optional<std::vector<std::vector<MapPoint>>> ReadParts(const SHPObject& object)
{
    std::vector<std::vector<MapPoint>> parts;
    // A point shape has no part list; its vertices are read as one part.
    const int partCount = object.nParts > 0 ? object.nParts : 1;
    for (int p = 0; p < partCount; ++p) {
        const int begin = object.nParts > 0 ? object.panPartStart[p] : 0;
        // A part ends where the next begins, the last one at the vertex count: starts 0 and 5 with
        // 9 vertices give points 0 to 4 and 5 to 8.
        const int end = p + 1 < object.nParts ? object.panPartStart[p + 1] : object.nVertices;
        std::vector<MapPoint> points;
        for (int v = begin; v < end; ++v) {
            // Written as a negated "within range" because comparisons with NaN are false; testing
            // for "greater than" would let a NaN through.
            if (!(std::fabs(object.padfX[v]) <= kMaxLongitude && std::fabs(object.padfY[v]) <= kMaxLatitude))
                return std::nullopt;
            const auto x = DblToInt32(object.padfX[v] * kMicrodegrees);
            const auto y = DblToInt32(object.padfY[v] * kMicrodegrees);
            if (!x || !y)
                return std::nullopt;
            points.push_back({*x, *y});
        }
        // Empty parts are dropped, so the caller can get an empty list and must test for it.
        if (!points.empty())
            parts.push_back(std::move(points));
    }
    return parts;
}

/// Builds the feature's shape; holes of a region are marked as holes.
ShapeList MakeShape(const std::vector<std::vector<MapPoint>>& parts, LayerType type)
{
    ShapeList shape = ShapeFromParts(parts);
    if (type != LayerType::Region)
        return shape;
    // Index of the current part's header cell. A part takes one header cell and then its points,
    // so parts of 5 and 4 points have their headers at cells 0 and 6.
    std::size_t header = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // The first ring is never marked, whatever its direction, so a region always starts with
        // an outer ring.
        if (p > 0 && IsCounterClockwise(parts[p]))
            shape.cells[header].x = static_cast<std::int32_t>(RingRole::Hole);
        header += parts[p].size() + 1;
    }
    return shape;
}

// One unit for each part and one for each point, as in MakeShape's cells: parts of 5 and 4 points
// make 11.
std::size_t Units(const std::vector<std::vector<MapPoint>>& parts)
{
    std::size_t units = parts.size();
    for (const auto& part : parts)
        units += part.size();
    return units;
}

/// Finds the key column and, when one is named, the name column. False, with the error, when the
/// table lacks one.
bool FindKeyAndName(ShapeSource& source, const std::string& keyColumn, const std::string& nameColumn,
                    const std::string& path, std::string& error)
{
    source.keyColumn = FindColumn(source.columns, keyColumn);
    if (source.keyColumn < 0) {
        error = path + ": no column " + keyColumn;
        return false;
    }
    // The name is optional; without one nameColumn keeps its default, and ReadFeature tests it for
    // a valid index before use.
    if (nameColumn.empty())
        return true;
    source.nameColumn = FindColumn(source.columns, nameColumn);
    if (source.nameColumn < 0) {
        error = path + ": no column " + nameColumn;
        return false;
    }
    return true;
}

/// Reads the values and the shape of one row. Nothing, with the error naming the feature by its
/// record number and label, when it has no coordinates, coordinates that are not degrees or more
/// units than a geographic file holds.
std::optional<SourceFeature> ReadFeature(SHPHandle shp, DBFHandle dbf, int row, const ShapeSource& source,
                                         const std::string& path, std::string& error)
{
    SourceFeature feature;
    // Values are stored in column order, nulls included, so a column's index is also its value's
    // index.
    for (int c = 0; c < static_cast<int>(source.columns.size()); ++c)
        feature.values.push_back(ReadValue(dbf, row, c));
    const SourceColumn& keyColumn = source.columns[static_cast<std::size_t>(source.keyColumn)];
    feature.key = feature.values[static_cast<std::size_t>(source.keyColumn)].value_or("");
    // Only the key is shortened; the column's own value keeps the table's text. Without this, an
    // id stored as "1825.000" would carry its zeros into the feature's ID.
    if (keyColumn.type == 'N' || keyColumn.type == 'F')
        feature.key = NumberKey(feature.key);
    if (source.nameColumn >= 0)
        feature.name = feature.values[static_cast<std::size_t>(source.nameColumn)].value_or("");
    // Errors show the name where there is one, else the key, and no brackets when both are empty.
    const std::string& label = feature.name.empty() ? feature.key : feature.name;
    const std::string where =
        path + ": feature " + std::to_string(row + 1) + (label.empty() ? std::string() : " (" + label + ")");

    const ObjectPtr object(SHPReadObject(shp, row));
    // A null shape in the file has a record but no vertices, and so ends here.
    if (!object || object->nVertices == 0) {
        error = where + " has no coordinates";
        return std::nullopt;
    }
    const auto parts = ReadParts(*object);
    if (!parts || parts->empty()) {
        error = where + ": " + kNotDegrees;
        return std::nullopt;
    }
    // Checked before MakeShape, so a shape over the limit is never built.
    const std::size_t units = Units(*parts);
    if (units > static_cast<std::size_t>(kGeoMaxUnits)) {
        error = where + " has " + std::to_string(units) + " points and parts, more than the " +
                std::to_string(kGeoMaxUnits) + " that a geographic file holds";
        return std::nullopt;
    }
    feature.shape = MakeShape(*parts, source.type);
    return feature;
}

} // namespace

std::optional<ShapeSource> ReadShapeSource(const std::string& path, const std::string& keyColumn,
                                           const std::string& nameColumn, std::string& error)
{
    // Shapelib's own messages go nowhere: the failure is reported below with its path.
    SAHooks hooks;
    // The defaults fill the whole structure, the error hook included, so they must come before the
    // override.
    SASetupDefaultHooks(&hooks);
    hooks.Error = [](const char*) {};
    // Both opens get the same path; Shapelib puts the extensions of the shape and table files in
    // its place.
    const ShpPtr shp(SHPOpenLL(path.c_str(), "rb", &hooks));
    const DbfPtr dbf(DBFOpenLL(path.c_str(), "rb", &hooks));
    if (!shp || !dbf) {
        error = path + ": cannot open the shapefile and its table";
        return std::nullopt;
    }
    int count = 0;
    int shapeType = 0;
    SHPGetInfo(shp.get(), &count, &shapeType, nullptr, nullptr);
    ShapeSource source;
    const auto type = TypeOf(shapeType);
    if (!type) {
        error = path + ": shape type " + std::to_string(shapeType) + " is not polygon, line or point";
        return std::nullopt;
    }
    source.type = *type;
    // The range test cannot replace this check: projected metres such as (50, 60) would pass as
    // degrees.
    if (DeclaredProjected(path)) {
        error = path + ": its .prj names a projected system, and " + kNotDegrees;
        return std::nullopt;
    }
    source.languageDriver = LanguageDriver(dbf.get());
    source.columns = ReadColumns(dbf.get());
    if (!FindKeyAndName(source, keyColumn, nameColumn, path, error))
        return std::nullopt;
    // A shape and its attributes are paired by row number alone, so differing counts would leave
    // one side without its partner.
    if (DBFGetRecordCount(dbf.get()) != count) {
        error = path + ": the table's rows do not match the shapes";
        return std::nullopt;
    }
    for (int row = 0; row < count; ++row) {
        auto feature = ReadFeature(shp.get(), dbf.get(), row, source, path, error);
        if (!feature)
            return std::nullopt;
        source.features.push_back(std::move(*feature));
    }
    // The texts are touched only for a UTF-8 table. When even one does not fit Windows-1252, the
    // byte found by LanguageDriver stays.
    if (Utf8Table(dbf.get()) && TakeUtf8Texts(source))
        source.languageDriver = kLanguageWindows1252;
    return source;
}

namespace {

/// The records (1-based) that hold each value of the id.
std::map<std::string, std::vector<std::size_t>> RowsByKey(const ShapeSource& source)
{
    // Row numbers are added in ascending order, so the first in each list is where the id first
    // occurs; CheckKeys relies on that.
    std::map<std::string, std::vector<std::size_t>> rows;
    for (std::size_t i = 0; i < source.features.size(); ++i)
        rows[source.features[i].key].push_back(i + 1);
    return rows;
}

// Quotes at most three numbers: rows 2, 5, 9 and 12 give "2, 5, 9, ...".
std::string RowList(const std::vector<std::size_t>& rows)
{
    std::string text;
    for (std::size_t i = 0; i < rows.size() && i < kQuotedKeys; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(rows[i]);
    return text + (rows.size() > kQuotedKeys ? ", ..." : "");
}

/// One kind of offending id: how many there are and the first few, quoted.
struct KeyFault
{
    std::size_t count = 0;
    std::string quoted;

    void Add(const std::string& text)
    {
        // Each fault is counted, but only three are quoted; the fourth adds the dots once, and
        // later ones change just the count.
        ++count;
        if (count <= kQuotedKeys)
            quoted += (quoted.empty() ? "" : ", ") + text;
        else if (count == kQuotedKeys + 1)
            quoted += ", ...";
    }
};

} // namespace

bool CheckKeys(const ShapeSource& source, const std::string& path, std::string& error)
{
    const std::string& column = source.columns[static_cast<std::size_t>(source.keyColumn)].name;
    KeyFault empty, tooLong, repeated;
    const auto byKey = RowsByKey(source);
    for (std::size_t i = 0; i < source.features.size(); ++i) {
        // Each id once, at its first record, so that the first offending values are quoted.
        const std::string& key = source.features[i].key;
        // The map was built from these same features, so at() finds each key.
        const std::vector<std::size_t>& rows = byKey.at(key);
        if (rows.front() != i + 1)
            continue;
        if (key.empty()) {
            // Here the count is of records, not ids: all features without an id share the one
            // empty key, so this runs at most once.
            empty = {rows.size(), "records " + RowList(rows)};
            continue;
        }
        // Length is measured in bytes. An id can be both too long and repeated, and is then listed
        // under both.
        if (key.size() > kGeoIdMax)
            tooLong.Add("\"" + key + "\" (" + std::to_string(key.size()) + ")");
        if (rows.size() > 1)
            repeated.Add("\"" + key + "\" in records " + RowList(rows));
    }
    const std::string limit = std::to_string(kGeoIdMax);
    std::string text;
    // Adds one clause per kind of fault that occurred, parted by semicolons, such as: 1 id is
    // repeated: "A7" in records 3, 8.
    const auto report = [&](const KeyFault& fault, const std::string& what) {
        if (fault.count > 0)
            text +=
                (text.empty() ? "" : "; ") + std::to_string(fault.count) + " " + what + ": " + fault.quoted;
    };
    report(empty, empty.count == 1 ? "feature has no id" : "features have no id");
    report(tooLong, tooLong.count == 1 ? "id is longer than " + limit + " characters"
                                       : "ids are longer than " + limit + " characters");
    report(repeated, repeated.count == 1 ? "id is repeated" : "ids are repeated");
    // No clause means no fault; a source without features passes as well.
    if (text.empty())
        return true;
    error = path + ": the column " + column +
            " cannot be the id, which must be present, unique and at most " + limit +
            " characters long (choose another column with --id): " + text;
    return false;
}
