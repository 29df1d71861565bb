// Fuzz target of the token files other than projects: the first byte of an input chooses the
// reader, the rest is the file (for the table's side files, its two members). Every reader is the
// one the program runs: the palette, the preferences and key macros read from the user directory,
// the settings beside a layer and beside a table as opening the file reads them, the configuration
// file, and the plain block handlers through a read and an update of the file in place.
#include "db/files.h"
#include "forms/config.h"
#include "forms/keymacro.h"
#include "fuzzprogram.h"
#include "fuzzsupport.h"
#include "graf/palette.h"
#include "messages/qel.h"
#include "qel/key.h"
#include "qel/message.h"
#include "shell/prefs.h"
#include "sys/support.h"
#include "tok/file.h"
#include "tok/header.h"
#include "tok/values.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr const char* kSample = "world/world_countries";
constexpr std::uint8_t kAccessWritable = 1;

/// The data of the plain handlers' blocks, two instances each.
struct PlainData
{
    std::array<std::int16_t, 8> ints{};
    std::array<std::int32_t, 8> longs{};
    std::array<double, 8> doubles{};
    std::array<std::uint8_t, 8> chars{};
    std::array<char, 2 * 32> text{};
    TokStringLists lists;
};

void ReadPalette(Bytes file)
{
    PaletteSlots slots;
    ClrPaletteRead(FuzzWriteFile("fuzz.PAL", file), slots);
}

void ReadPreferences(Bytes file)
{
    FuzzWriteFile("fuzz.ini", file);
    std::filesystem::copy_file(FuzzPath("fuzz.ini"), SupUserPath(IniSettingsFileName(), SupMode::Build).path,
                               std::filesystem::copy_options::overwrite_existing);
    PrefsRecord record;
    IniReadSettings(record);
}

void ReadKeyMacros(Bytes file)
{
    const std::string path = SupUserPath(MsgText(kMsgKeyMacroFile), SupMode::Build).path;
    FuzzWriteFile("fuzz.tok", file);
    std::filesystem::copy_file(FuzzPath("fuzz.tok"), path, std::filesystem::copy_options::overwrite_existing);
    // The loader reads a file again only when its time changed: each input gets a time of its own.
    static std::int64_t serial = 0;
    const timespec stamp{static_cast<std::time_t>(++serial), 0};
    const timespec times[2] = {stamp, stamp};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    KeyMacroLoad();
    KeySetMacros({});
}

/// Opens the sample's file of that extension with one of its side files replaced, and closes it.
void OpenWithSideFiles(const char* opened, std::initializer_list<std::pair<const char*, Bytes>> sides)
{
    FuzzCopySample(kSample, {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".NDB", ".tat"});
    for (const auto& [extension, bytes] : sides)
        FuzzWriteFile(std::string("world_countries") + extension, bytes);
    MapDatabase& db = FuzzDatabase();
    const FileHandle file =
        DbOpenFile(db, FuzzPath(std::string("world_countries") + opened), kAccessWritable);
    if (file.Valid())
        DbCloseFile(db, file);
}

void ReadConfig(Bytes file)
{
    WksReadConfigFile(FuzzWriteFile("fuzz.cfg", file));
    // Back to the shipped configuration for the next input.
    WksReadConfigFile(FuzzSystemDir() + "/mero.cfg");
}

TokBlkTable PlainTable(PlainData& d)
{
    TokBlkTable table;
    const auto add = [&](const char* name, TokBlockReader reader, TokBlockWriter writer, void* data,
                         TokParam a) {
        TokBlockSpec spec;
        spec.name = name;
        spec.reader = reader;
        spec.writer = writer;
        spec.data = data;
        spec.a = a;
        spec.maxInstances = 2;
        spec.mask = kTokAllBlocks;
        spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
        TokBlkAdd(table, spec);
    };
    add("Ints", TOKBLK_RINT, TOKBLK_WINT, d.ints.data(), 4);
    add("Longs", TOKBLK_RLONG_, TOKBLK_WLONG_, d.longs.data(), 4);
    add("Doubles", TOKBLK_RDOUBLE, TOKBLK_WDOUBLE, d.doubles.data(), 4);
    add("Chars", TOKBLK_RCHAR, TOKBLK_WCHAR, d.chars.data(), 4);
    add("Text", TOKBLK_RSTRN, TOKBLK_WSTRN, d.text.data(), 32);
    add("Lists", TOKBLK_RSTR, TOKBLK_WSTR, &d.lists, 3);
    return table;
}

void ReadPlain(Bytes file)
{
    constexpr std::uint32_t kinds = TokKindMask(TokKind::Workspace);
    PlainData data;
    data.lists.resize(2);
    TokBlkTable table = PlainTable(data);
    const std::string path = FuzzWriteFile("fuzz.tok", file);
    TokFileRead(path, kinds, table, nullptr, true, kTokAllBlocks);
    // An update keeps the rest of the file; what it wrote must read again.
    if (TokFileUpdate(path, kinds, table, nullptr, kTokAllBlocks))
        TokFileRead(path, kinds, table, nullptr, true, kTokAllBlocks);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Bytes file(data + 1, size - 1);
    switch (data[0] % 7) {
    case 0:
        ReadPalette(file);
        break;
    case 1:
        ReadPreferences(file);
        break;
    case 2:
        ReadKeyMacros(file);
        break;
    case 3:
        OpenWithSideFiles(".zgx", {{".zgl", file}});
        break;
    case 4: {
        const auto members = FuzzMembers(file.data(), file.size(), 2);
        OpenWithSideFiles(".dbf", {{".tat", members[0]}, {".tfd", members[1]}});
        break;
    }
    case 5:
        ReadConfig(file);
        break;
    default:
        ReadPlain(file);
        break;
    }
    FuzzEndInput();
    return 0;
}
