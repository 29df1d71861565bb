// make-geofile: turns a shapefile into a geographic file set and its attribute table, for the
// sample files that the build makes. It is a build-time program and no command of the application.
//
//   make-geofile IN.shp OUT.zgx --id COLUMN [--name COLUMN] [--system DIR]
//   make-geofile IN.csv OUT.zgx --id COLUMN [--name COLUMN] [--lat COLUMN] [--lon COLUMN] [--system DIR]
//
// A .csv input is a table of points, one a row, at its latitude and longitude columns (LAT and
// LON unless named); it becomes a point layer in the same way.
//
// The geographic file set is created through the map database (in latitude / longitude) with one
// layer named after the output file; each feature gets its shape, the key from the --id column and
// the name from the --name column. The attribute table OUT.dbf beside it is made through the map
// database too, keyed by the --id column and linked to that layer: every column of the shapefile's
// table, one row per feature in the same order, each written through its feature; nulls become
// blanks. Its settings file keeps the link, so the pair opens linked again. The table's language
// byte is the source's, so that other programs read its text in the source's code page.
//
// The id is each feature's key and its row's key, so it must be present, unique and fit the
// feature's ID (16 characters); a numeric id column becomes a text column of the numbers' texts,
// since a key is text. Ids are checked before anything is written. Any failure (a missing column,
// a bad id, coordinates that are not degrees, a feature over the point limit, a write that fails)
// is reported with its cause and the program exits with status 1, leaving no output behind.
#include "bfnew/gfengine.h"
#include "db/access.h"
#include "db/database.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "geometry/coordsys.h"
#include "lyrnew/current.h"
#include "lyrnew/lookup.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shapesource.h"
#include "workspace/start.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: make-geofile IN.shp|IN.csv OUT.zgx --id COLUMN [--name COLUMN] [--lat COLUMN] [--lon COLUMN]\n"
    "                    [--system DIR]\n";
constexpr const char* kLatLong = "LL";

/// Field type codes of a table structure, and the link kind of a table linked to a layer.
constexpr int kTypeLogical = 1;
constexpr int kTypeFloat = 5;
constexpr int kTypeNumeric = 6;
constexpr int kTypeDate = 7;
constexpr int kTypeText = 9;
constexpr int kLinkedTable = 2;
/// The offset of a .dbf header's language byte.
constexpr std::streamoff kLanguageByteOffset = 29;

struct Options
{
    std::string input;
    std::string output;
    std::string id;
    std::string name;
    std::string lat = "LAT";
    std::string lon = "LON";
    std::string system = TAVOR_SYSTEM_DIR;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* target = arg == "--id"       ? &options.id
                              : arg == "--name"   ? &options.name
                              : arg == "--lat"    ? &options.lat
                              : arg == "--lon"    ? &options.lon
                              : arg == "--system" ? &options.system
                                                  : nullptr;
        if (target) {
            if (++i >= argc)
                return false;
            *target = argv[i];
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || options.id.empty())
        return false;
    options.input = positional[0];
    options.output = positional[1];
    return true;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "make-geofile: %s\n", text.c_str());
    return 1;
}

std::string PendingError()
{
    const std::string text = ErrCodeText();
    return text.empty() ? "error " + std::to_string(ErrCodeFull().value) : text;
}

/// The structure's field type code of a shapefile column type.
int TypeCode(char type)
{
    switch (type) {
    case 'N':
        return kTypeNumeric;
    case 'F':
        return kTypeFloat;
    case 'D':
        return kTypeDate;
    case 'L':
        return kTypeLogical;
    default:
        return kTypeText;
    }
}

/// The key column as the table holds it: text, as wide as its longest id when it was a number.
SourceColumn KeyColumn(const ShapeSource& source)
{
    SourceColumn key = source.columns[static_cast<std::size_t>(source.keyColumn)];
    if (key.type == 'C')
        return key;
    key.type = 'C';
    key.decimals = 0;
    key.width = 1;
    for (const SourceFeature& f : source.features)
        key.width = std::max(key.width, static_cast<int>(f.key.size()));
    return key;
}

/// A structure with the shapefile's columns, keyed by the --id column and linked to the layer.
TbsHandle TableStructure(const ShapeSource& source, const std::string& layerName)
{
    const TbsHandle tbs = TbsCreate();
    for (std::size_t i = 0; i < source.columns.size(); ++i) {
        const SourceColumn c =
            static_cast<int>(i) == source.keyColumn ? KeyColumn(source) : source.columns[i];
        const TbsFieldId id = TbsAppendField(tbs);
        TbsSetProperty(tbs, id, TbsCode::Name, TbsValue::Text(c.name));
        TbsSetProperty(tbs, id, TbsCode::ValueType, TbsValue::Number(TypeCode(c.type)));
        TbsSetProperty(tbs, id, TbsCode::Width, TbsValue::Number(c.width));
        TbsSetProperty(tbs, id, TbsCode::Decimals, TbsValue::Number(c.decimals));
    }
    TbsSetProperty(tbs, {}, TbsCode::KeyColumn,
                   TbsValue::Text(source.columns[static_cast<std::size_t>(source.keyColumn)].name));
    TbsSetProperty(tbs, {}, TbsCode::LinkKind, TbsValue::Number(kLinkedTable));
    TbsSetProperty(tbs, {}, TbsCode::LinkLayer, TbsValue::Text(layerName));
    return tbs;
}

/// Writes one feature's row through the feature: the key first, which makes the row, then every
/// value that is not null.
bool WriteRow(MapDatabase& db, FeatureHandle feature, FileHandle table, const ShapeSource& source,
              const SourceFeature& values)
{
    const auto put = [&](std::size_t column, const std::string& text) {
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1);
        return DbPutValue(db, feature, FieldId::Of(table.value, static_cast<int>(column)), bytes,
                          static_cast<std::int32_t>(ValueType::Text)) == 0;
    };
    const auto key = static_cast<std::size_t>(source.keyColumn);
    if (!put(key, values.key))
        return false;
    for (std::size_t c = 0; c < source.columns.size(); ++c)
        if (c != key && values.values[c] && !values.values[c]->empty() && !put(c, *values.values[c]))
            return false;
    return true;
}

/// Writes the attribute table beside the geographic file set, linked to its layer, one row per
/// feature in the same order.
std::string WriteTable(MapDatabase& db, const std::string& path, LayerId layer, const ShapeSource& source)
{
    const std::string layerName = LyrNameCopy(db, layer).value_or(std::string());
    const TbsHandle tbs = TableStructure(source, layerName);
    const FileHandle table = DbCreateFile(db, path, nullptr, nullptr, tbs);
    TbsDestroy(tbs);
    if (!table.Valid())
        return path + ": " + PendingError();
    std::string error;
    if (LyrIsLinked(db, layer) != 1)
        error = path + ": the table is not linked to " + layerName;
    RecordIterator it;
    const LayerId layers[] = {layer};
    FeatureHandle h = DbWalkByIndex(db, IndexId{0}, layers, kNoRecordSet, it);
    for (std::size_t i = 0; error.empty() && i < source.features.size(); ++i, h = DbNextRecord(db, it)) {
        const SourceFeature& feature = source.features[i];
        if (!h.Valid() || !WriteRow(db, h, table, source, feature))
            error = "row of feature " + std::to_string(i + 1) + " (" + feature.key + "): " + PendingError();
    }
    if (DbFailed(DbCloseFile(db, table)) && error.empty())
        error = path + ": " + PendingError();
    return error;
}

/// Writes the features into the open geographic file's one layer.
std::string WriteFeatures(MapDatabase& db, FileHandle file, const std::string& layerName,
                          const ShapeSource& source, LayerId& layer)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return "the new geographic file is not open";
    const GeoFileHandle h{slot->engine};
    layer = BfAddSubLayer(*db.geo, h, layerName, source.type);
    if (!layer.Valid())
        return "cannot add the layer " + layerName + ": " + PendingError();
    const std::array<std::uint8_t, 2> layerBytes{static_cast<std::uint8_t>(layer.value),
                                                 static_cast<std::uint8_t>(layer.value >> 8)};
    for (std::size_t i = 0; i < source.features.size(); ++i) {
        const SourceFeature& feature = source.features[i];
        const bool written =
            BfAppendFeature(*db.geo, h) >= 0 &&
            BfPutColumnValue(*db.geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Layer)), layerBytes) >=
                0 &&
            BfPutColumnText(*db.geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Id)), feature.key) >= 0 &&
            (feature.name.empty() ||
             BfPutColumnText(*db.geo, GeoFieldId::Of(h, static_cast<int>(GeoColumn::Name)), feature.name) >=
                 0) &&
            BfPutShape(*db.geo, h, &feature.shape) >= 0;
        if (!written)
            return "feature " + std::to_string(i + 1) + " (" + feature.key + "): " + PendingError();
    }
    return {};
}

/// Marks the closed table's text as being in the source's code page; nothing when that is unknown.
std::string SetLanguageByte(const std::string& path, std::uint8_t language)
{
    if (language == 0)
        return {};
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(kLanguageByteOffset);
    file.put(static_cast<char>(language));
    file.close();
    return file ? std::string() : path + ": cannot write its language byte";
}

/// Removes what a failed run wrote.
void RemoveOutputs(MapDatabase& db, const std::string& output, const std::string& table)
{
    DbDeleteFiles(db, output);
    DbDeleteFiles(db, table);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string error;
    const bool points = strcasecmp(fs::path(options.input).extension().string().c_str(), ".csv") == 0;
    const auto source =
        points ? ReadPointSource(options.input, options.id, options.name, options.lat, options.lon, error)
               : ReadShapeSource(options.input, options.id, options.name, error);
    if (!source || !CheckKeys(*source, options.input, error))
        return Fail(error);
    std::error_code ec;
    const std::string ownTable = fs::path(options.output).replace_extension(".dbf").string();
    if (fs::equivalent(ownTable, fs::path(options.input).replace_extension(".dbf"), ec))
        return Fail(ownTable + " is the input's own table; choose another output name");

    if (MsgFileOpen(options.system + "/MERO.LTX") != MsgFileResult::Ok)
        return Fail("cannot read the system text file in " + options.system);
    ErrSetSilent(ErrSilence::Silent);
    CrdKitStart(options.system);
    // The table's settings file, which keeps its key and its link, is written by the workspace
    // files' handlers.
    WksStart();
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        return Fail("cannot start the map database: " + PendingError());

    const fs::path out(options.output);
    const std::string table = fs::path(out).replace_extension(".dbf").string();
    const std::string description = out.stem().string();
    const std::string coordSys = kLatLong;
    const FileHandle file = DbCreateFile(*db, options.output, &description, &coordSys, TbsHandle{});
    if (!file.Valid())
        error = options.output + ": " + PendingError();
    else {
        LayerId layer;
        error = WriteFeatures(*db, file, description, *source, layer);
        if (error.empty())
            error = WriteTable(*db, table, layer, *source);
        if (DbFailed(DbCloseFile(*db, file)) && error.empty())
            error = options.output + ": " + PendingError();
        if (error.empty())
            error = SetLanguageByte(table, source->languageDriver);
    }
    if (!error.empty())
        RemoveOutputs(*db, options.output, table);
    DbDestroyDatabase(nullptr, std::move(db));
    WksStop();
    MsgFileClose();
    return error.empty() ? 0 : Fail(error);
}
