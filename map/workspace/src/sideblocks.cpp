// The block handlers of a table's field side file over the table layer. See sidefile.h.
#include "dbf/navigate.h"
#include "dbf/table.h"
#include "qel/error.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/sidefile.h"

#include <array>
#include <vector>

namespace {

// Reads the column entries and index-file names of a table's field side file and applies them to
// the open table. The handlers' data argument is no real pointer: it carries the 16-bit table
// handle as a number. TOKBLK_RFED has ReadEntry parse an entry completely before Apply changes the
// column, and TOKBLK_RFEDI passes its block on with the table's file name. The two write handlers
// report failure, so these blocks are only read here.
TableHandle TableOfData(void* data)
{
    return {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(data))};
}

/// The table's slot; a table that is not open shows the pending error.
const TableSlot* OpenTable(void* data)
{
    const TableSlot* slot = DbfTableSlot(TableOfData(data));
    if (slot == nullptr)
        ErrFlush();
    return slot;
}

/// One entry's values after its column name.
struct FieldEntry
{
    // The description, then the code text; either may be missing, and Apply then uses an empty
    // string.
    std::vector<std::string> texts;
    std::array<std::uint8_t, 2> numbers{};
    std::uint8_t flagNumbers[5] = {};
};

bool ReadEntry(TokStream& in, FieldEntry& entry)
{
    if (!TokReadStrings(in, entry.texts, 2))
        return false;
    std::array<std::uint8_t, 5> five{};
    if (TokReadArray<std::uint8_t>(in, entry.numbers) == 0 || TokReadArray<std::uint8_t>(in, five) == 0)
        return false;
    std::copy(five.begin(), five.end(), entry.flagNumbers);
    return true;
}

void Apply(TableHandle table, const std::string& column, const FieldEntry& entry)
{
    const FieldId field = DbfFieldByName(table, column);
    const ExtFieldDesc* current = field.Valid() ? DbfFieldInfo(field) : nullptr;
    // A column the table lacks only shows its error. The entry has already been consumed, so
    // reading goes on with the next one.
    if (current == nullptr) {
        ErrFlush();
        return;
    }
    // Starts from the present description, so properties the entry does not carry keep their
    // values.
    ExtFieldDesc desc = *current;
    const std::string description = entry.texts.empty() ? std::string() : entry.texts[0];
    desc.firstText = description.substr(0, kWksFieldDescriptionMax);
    desc.secondText.clear();
    desc.property8 = entry.numbers[0];
    desc.property13 = entry.numbers[1];
    desc.flags = WksFieldFlagByte(entry.flagNumbers);
    // The second text is split into two codes and a related name rather than stored as secondText.
    const WksFieldCode code = WksParseFieldCode(entry.texts.size() > 1 ? entry.texts[1] : std::string());
    desc.code17 = code.bangCode;
    desc.code18 = code.atCode;
    desc.relatedName = code.name;
    if (DbfSetFieldInfo(field, desc) == 0)
        ErrFlush();
}

} // namespace

TokResult TOKBLK_RFED(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    if (OpenTable(data) == nullptr || !TokReadOpen(in))
        return TokResult::Failed;
    for (;;) {
        const std::optional<std::string> column = TokReadToken(in);
        if (!column)
            return TokResult::Failed;
        // A quoted "}" is a column name; only the bare brace ends the block. The flag belongs to
        // the token just read, so it is tested before anything else is read.
        if (!in.lastQuoted && *column == "}")
            return TokResult::Ok;
        FieldEntry entry;
        if (!ReadEntry(in, entry))
            return TokResult::Failed;
        Apply(TableOfData(data), *column, entry);
    }
}

TokResult TOKBLK_RFEDI(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    const TableSlot* slot = OpenTable(data);
    if (slot == nullptr)
        return TokResult::Failed;
    // Index files that are missing or refused do not fail the block; only a missing opening brace
    // does.
    return WksReadIndexFilesBlock(in, slot->fileName) ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_WFED(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Failed;
}

TokResult TOKBLK_WFEDI(TokStream&, void*, TokParam, TokParam, int, void*)
{
    return TokResult::Failed;
}
