// Fuzz target of the imports: the first byte of an input chooses the format (by the extension the
// file gets) and the range that is imported, the rest is the file. It is imported as File Open
// imports a foreign file, into a new table that is deleted again. A bad file gives the reader's own
// problem or the import's error, never a crash.
#include "db/files.h"
#include "fuzzprogram.h"
#include "fuzzsupport.h"
#include "sys/strbuf.h"
#include "windows/import.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace {

/// The names an input may take: every extension the import reads.
constexpr std::array<const char*, 10> kNames = {"fuzz.csv", "fuzz.prn", "fuzz.txt", "fuzz.xls", "fuzz.xlsx",
                                                "fuzz.wk1", "fuzz.wks", "fuzz.wk3", "fuzz.wr1", "fuzz.wk4"};

/// Bits of the choice byte above the format.
constexpr std::uint8_t kUseRange = 0x10;
constexpr std::uint8_t kHeaderElsewhere = 0x20;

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
    const std::uint8_t choice = data[0];
    ImpSource source;
    source.path = FuzzWriteFile(kNames[(choice & 0x0F) % kNames.size()], std::span(data + 1, size - 1));
    source.kind = FdlgFileKind(source.path);
    source.askRange = false;
    source.range.useRange = (choice & kUseRange) != 0 ? 1 : 0;
    StrCopyN(source.range.firstCell, "B2");
    StrCopyN(source.range.lastCell, "E40");
    source.range.headerFirst = (choice & kHeaderElsewhere) != 0 ? 0 : 1;
    source.range.headerRow = 3;
    const ImpDestination destination{FuzzPath("imported.dbf"), "fuzz"};
    MapDatabase& db = FuzzDatabase();
    if (ImpImportDataFile(db, source, destination) == 0)
        DbDeleteFiles(db, destination.path);
    FuzzEndInput();
    return 0;
}
