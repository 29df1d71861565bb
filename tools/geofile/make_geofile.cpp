// make-geofile: turns a shapefile into a geographic file set and its attribute table, for the
// sample files that the build makes. It is a build-time program and no command of the application.
//
//   make-geofile IN.shp OUT.zgx --id COLUMN [--name COLUMN] [--system DIR]
//
// The geographic file set is created through the map database (in latitude / longitude) with one
// layer named after the output file; each feature gets its shape, the key from the --id column and
// the name from the --name column. The attribute table OUT.dbf beside it holds every column of the
// shapefile's table, one row per feature in the same order; nulls become blanks. Any failure (a
// missing column, a feature over the point limit, a write that fails) is reported with its cause
// and the program exits with status 1, leaving no output behind.
#include "adl/workarea.h"
#include "bfnew/gfengine.h"
#include "db/database.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "geometry/coordsys.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shapesource.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: make-geofile IN.shp OUT.zgx --id COLUMN [--name COLUMN] [--system DIR]\n";
constexpr const char* kLatLong = "LL";

struct Options
{
    std::string input;
    std::string output;
    std::string id;
    std::string name;
    std::string system = TAVOR_SYSTEM_DIR;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* target = arg == "--id"       ? &options.id
                              : arg == "--name"   ? &options.name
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

/// The value laid out in its column: text left-aligned, numbers right-aligned, a blank as spaces.
void PutField(char* record, const FieldDescriptor& column, const std::optional<std::string>& value)
{
    char* field = record + column.offset;
    std::memset(field, ' ', column.width);
    if (!value || value->empty())
        return;
    const std::size_t n = std::min<std::size_t>(value->size(), column.width);
    const bool right = column.type == 'N' || column.type == 'F';
    std::memcpy(field + (right ? column.width - n : 0), value->data(), n);
}

/// Writes the attribute table beside the geographic file set.
std::string WriteTable(const std::string& path, const ShapeSource& source)
{
    std::vector<FieldDescriptor> columns;
    for (const SourceColumn& c : source.columns)
        columns.push_back(
            {c.name, c.type, static_cast<std::uint8_t>(c.width), static_cast<std::uint8_t>(c.decimals)});
    try {
        WaCreateTable(path, columns);
        WorkAreaPtr area = WaOpenTable(path, 0, false);
        const auto stored = WaFieldDescriptors(*area);
        for (const SourceFeature& feature : source.features) {
            WaAppendBlank(*area);
            char* record = WaRecordForWrite(*area);
            for (std::size_t c = 0; c < stored.size(); ++c)
                PutField(record, stored[c], feature.values[c]);
        }
        WaCloseTable(std::move(area));
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
    return {};
}

/// Writes the features into the open geographic file's one layer.
std::string WriteFeatures(MapDatabase& db, FileHandle file, const std::string& layerName,
                          const ShapeSource& source)
{
    FileSlot* slot = DbFileSlotGet(db, file);
    if (!slot)
        return "the new geographic file is not open";
    const GeoFileHandle h{slot->engine};
    const LayerId layer = BfAddSubLayer(*db.geo, h, layerName, source.type);
    if (!layer.Valid())
        return "cannot add the layer " + layerName + ": " + PendingError();
    const std::array<std::uint8_t, 2> layerBytes{static_cast<std::uint8_t>(layer.value),
                                                 static_cast<std::uint8_t>(layer.value >> 8)};
    for (const SourceFeature& feature : source.features) {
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
            return "feature " + (feature.name.empty() ? feature.key : feature.name) + ": " + PendingError();
    }
    return {};
}

/// Removes what a failed run wrote.
void RemoveOutputs(MapDatabase& db, const std::string& output, const std::string& table)
{
    DbDeleteFiles(db, output);
    std::error_code ignored;
    fs::remove(table, ignored);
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
    const auto source = ReadShapeSource(options.input, options.id, options.name, error);
    if (!source)
        return Fail(error);
    std::error_code ec;
    const std::string ownTable = fs::path(options.output).replace_extension(".dbf").string();
    if (fs::equivalent(ownTable, fs::path(options.input).replace_extension(".dbf"), ec))
        return Fail(ownTable + " is the input's own table; choose another output name");

    if (MsgFileOpen(options.system + "/MERO.LTX") != MsgFileResult::Ok)
        return Fail("cannot read the system text file in " + options.system);
    ErrSetSilent(ErrSilence::Silent);
    CrdKitStart(options.system);
    auto db = DbCreateDatabase(nullptr);
    if (!db)
        return Fail("cannot start the map database: " + PendingError());

    const fs::path out(options.output);
    const std::string table = fs::path(out).replace_extension(".dbf").string();
    const std::string description = out.stem().string();
    const std::string coordSys = kLatLong;
    const FileHandle file = DbCreateFile(*db, options.output, &description, &coordSys, nullptr);
    if (!file.Valid())
        error = options.output + ": " + PendingError();
    else {
        error = WriteFeatures(*db, file, description, *source);
        if (DbFailed(DbCloseFile(*db, file)) && error.empty())
            error = options.output + ": " + PendingError();
    }
    if (error.empty())
        error = WriteTable(table, *source);
    if (!error.empty())
        RemoveOutputs(*db, options.output, table);
    DbDestroyDatabase(nullptr, std::move(db));
    MsgFileClose();
    return error.empty() ? 0 : Fail(error);
}
