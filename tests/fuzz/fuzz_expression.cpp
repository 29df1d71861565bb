// Fuzz target of the expression language: an input's first byte chooses how it is evaluated, the
// rest is the expression's text. Map mode evaluates for a record of the world sample's countries
// through the map database, as labels, themes and queries do; engine mode over the table's work
// area, as the table engine's filters and keys do; a compiled expression twice, as a scan over
// records does. A bad expression gives an error of the language, never a crash.
#include "adl/error.h"
#include "adl/eval.h"
#include "db/files.h"
#include "db/fileslot.h"
#include "dbf/expr.h"
#include "fuzzprogram.h"
#include "fuzzsupport.h"
#include "lyrnew/handle.h"
#include "lyrnew/layer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::uint8_t kAccessReadOnly = 0;
constexpr RecordNumber kRecord{7};

/// Bits of the choice byte.
constexpr std::uint8_t kKeepKinds = 0x01;
constexpr std::uint8_t kEngineMode = 0x02;
constexpr std::uint8_t kStopAtEnd = 0x04;
constexpr std::uint8_t kCompiled = 0x08;

struct Opened
{
    FeatureHandle record;
    AdlWorkArea* workArea = nullptr;
};

Opened& Sample()
{
    static Opened opened;
    return opened;
}

/// Opens the sample's geographic set and its table once; they stay open for every input.
void OpenSample()
{
    FuzzCopySample("world/world_countries", {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".NDB", ".tat"});
    MapDatabase& db = FuzzDatabase();
    const FileHandle geo = DbOpenFile(db, FuzzPath("world_countries.zgx"), kAccessReadOnly);
    const FileHandle table = DbOpenFile(db, FuzzPath("world_countries.dbf"), kAccessReadOnly);
    const FileSlot* slot = table.Valid() ? DbFileSlotGet(db, table) : nullptr;
    if (!geo.Valid() || slot == nullptr) {
        std::fprintf(stderr, "tavor fuzz: the world sample did not open\n");
        std::abort();
    }
    Sample().record = LyrPackHandle(db, LyrFileLayer(db, table.value), kRecord);
    Sample().workArea = DbfTableWorkArea(TableHandle{static_cast<std::uint16_t>(slot->engine)});
    DbFileSlotRelease(db, table);
}

void EvaluateCompiled(std::string_view text, AdlWorkArea* workArea)
{
    AdlCompiledExpression expression(text);
    for (int round = 0; round < 2; ++round)
        if (AdlTrap([&] { expression.Evaluate(workArea); }))
            break;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartProgram();
    OpenSample();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    AdlWorkArea* workArea = (choice & kEngineMode) != 0 ? Sample().workArea : nullptr;
    if ((choice & kCompiled) != 0) {
        EvaluateCompiled(text, workArea);
    } else if (workArea != nullptr || (choice & kStopAtEnd) != 0) {
        std::size_t end = 0;
        AdlCode error = 0;
        std::string message;
        AdlEvaluate(text, (choice & kStopAtEnd) != 0 ? &end : nullptr, workArea, error, &message);
    } else {
        DbfValue out;
        DbfEvalExprReport(Sample().record, text, (choice & kKeepKinds) != 0 ? kDbfEvalKeepKinds : 0, out);
    }
    FuzzEndInput();
    return 0;
}
