// Range sets of earlier map files, drawing blocks and label-edit blocks. See otherblocks.h.
#include "project/otherblocks.h"

#include "forms/formstate.h"
#include "qel/error.h"
#include "qel/message.h"
#include "tok/file.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <array>
#include <cctype>
#include <cstring>
#include <messages/project.h>
#include <optional>
#include <string>

namespace {

constexpr char kTableLetters[kOlderRangeTables] = {'A', 'B'};
constexpr std::string_view kRangePrefix = "Rng";
// Three characters of prefix, the table letter and at least one digit.
constexpr std::size_t kRangeNameMin = 5;
constexpr int kFullRangeSet = kOlderRangeTables * kOlderRangeCount;
/// Files that hold fewer ranges kept these records at each other's places.
constexpr std::array<std::array<int, 2>, 2> kSwappedRecords = {{{20, 32}, {21, 33}}};
// Stands in the block when there is no drawing to write, so that its braces are not left empty.
constexpr std::string_view kEmptyDrawing = "ENDFILE\n";

// The callbacks are null until WksSetOlderRangeStore supplies them, so each use here tests the
// ones it needs first.
WksOlderRangeStore& RangeStore()
{
    static WksOlderRangeStore store;
    return store;
}

WksDrawingStore& DrawingStore()
{
    static WksDrawingStore store;
    return store;
}

struct RangeEntry
{
    int table = 0;
    int index = 0;
};

/// "Rng", the table letter, then the range number 0 to 33.
std::optional<RangeEntry> ParseRangeName(std::string_view name)
{
    // The length test comes first because it makes name[3] and name[4] valid. The cast keeps a
    // negative char out of isdigit, where it would be undefined.
    if (name.size() < kRangeNameMin || name.substr(0, kRangePrefix.size()) != kRangePrefix ||
        std::isdigit(static_cast<unsigned char>(name[4])) == 0)
        return std::nullopt;
    const char letter = name[3];
    const int table = letter == kTableLetters[0] ? 0 : letter == kTableLetters[1] ? 1 : -1;
    int index = 0;
    for (const char c : name.substr(4)) {
        // Testing index before it grows stops a long run of digits from overflowing. "RngB33"
        // gives table 1, index 33; "RngA340" stops here at its last digit, while "RngA34" leaves
        // the loop with 34 and fails the test below.
        if (std::isdigit(static_cast<unsigned char>(c)) == 0 || index >= kOlderRangeCount)
            return std::nullopt;
        index = index * 10 + (c - '0');
    }
    if (table < 0 || index >= kOlderRangeCount)
        return std::nullopt;
    return RangeEntry{table, index};
}

using RangeRecord = std::array<std::byte, kOlderRangeSize>;

// Reads one range's form block and hands it to the store. Without a store callback the block is
// still consumed and counts as read, so the stream stays in step.
bool ReadRange(TokStream& in, const char* form, const RangeEntry& entry)
{
    RangeRecord record{};
    if (WksReadFormBlock(in, record.data(), form) != TokResult::Ok)
        return false;
    // The record's first two bytes take the range's number counted from 1, whatever the file held
    // there: index 0 becomes 1 and index 33 becomes 34. It is copied bytewise because a byte array
    // need not be aligned for a 16-bit integer.
    const auto number = static_cast<std::int16_t>(entry.index + 1);
    std::memcpy(record.data(), &number, sizeof number);
    if (RangeStore().store != nullptr)
        RangeStore().store(entry.table, entry.index, record);
    return true;
}

void SwapShortSetRecords()
{
    if (RangeStore().store == nullptr || RangeStore().load == nullptr)
        return;
    for (int table = 0; table < kOlderRangeTables; ++table)
        for (const auto& pair : kSwappedRecords) {
            RangeRecord first{};
            RangeRecord second{};
            // Both records are loaded before either is stored, since storing the first would
            // overwrite the one still to be moved. If either load fails, the pair stays as it is
            // and the next one is tried.
            if (!RangeStore().load(table, pair[0], first) || !RangeStore().load(table, pair[1], second))
                continue;
            RangeStore().store(table, pair[0], second);
            RangeStore().store(table, pair[1], first);
        }
}

} // namespace

WksOlderRangeStore WksSetOlderRangeStore(const WksOlderRangeStore& store)
{
    // The previous callbacks go back to the caller, who can put them in place again later.
    const WksOlderRangeStore before = RangeStore();
    RangeStore() = store;
    return before;
}

WksDrawingStore WksSetDrawingStore(const WksDrawingStore& store)
{
    const WksDrawingStore before = DrawingStore();
    DrawingStore() = store;
    return before;
}

void WksClearDrawings(int which)
{
    if (DrawingStore().clear != nullptr)
        DrawingStore().clear(which);
}

TokResult TOKBLK_RRANGES(TokStream& in, void*, TokParam a, TokParam, int, void*)
{
    // The block's parameter carries a pointer to the form name as an integer; the writer below
    // takes it the same way.
    const auto* form = reinterpret_cast<const char*>(a);
    if (form == nullptr || !TokReadOpen(in))
        return TokResult::Failed;
    int read = 0;
    for (;;) {
        std::optional<std::string> name = TokReadToken(in);
        if (!name)
            return TokResult::Failed;
        // Only an unquoted brace closes the set; a quoted one is taken as a name.
        if (!in.lastQuoted && *name == "}")
            break;
        name->resize(std::min(name->size(), kOlderRangeNameMax));
        const std::optional<RangeEntry> entry = ParseRangeName(*name);
        // An entry with an unknown name is passed over with its whole block, so the next token
        // read is again a name. It does not count as a range read.
        if (!entry) {
            if (!TokSkipBlock(in))
                return TokResult::Failed;
            continue;
        }
        // A failed range ends the read at once, and the ranges handed to the store before it stay
        // there.
        if (!ReadRange(in, form, *entry))
            return TokResult::Failed;
        ++read;
    }
    if (read < kFullRangeSet)
        SwapShortSetRecords();
    // A set without a single recognized range is a failure, even when its braces are well formed.
    return read > 0 ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_WRANGES(TokStream& out, void*, TokParam a, TokParam, int, void*)
{
    const auto* form = reinterpret_cast<const char*>(a);
    if (form == nullptr || RangeStore().load == nullptr || !TokWriteText(out, " { \n"))
        return TokResult::Failed;
    for (int table = 0; table < kOlderRangeTables; ++table)
        for (int index = 0; index < kOlderRangeCount; ++index) {
            // Every range of both tables is written, so that a later read counts a full set and
            // leaves the swapped pairs alone. One range that does not load fails the whole block,
            // with the output so far already written.
            RangeRecord record{};
            if (!RangeStore().load(table, index, record))
                return TokResult::Failed;
            const std::string name = "   " + std::string(kRangePrefix) +
                                     kTableLetters[static_cast<std::size_t>(table)] + std::to_string(index) +
                                     " ";
            if (!TokWriteText(out, name) || WksWriteFormBlock(out, record.data(), form) != TokResult::Ok)
                return TokResult::Failed;
        }
    return TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_RDCMTS(TokStream& in, void*, TokParam a, TokParam, int, void*)
{
    // With no reader installed the drawing is dropped and the file's read goes on as if it had
    // succeeded.
    if (DrawingStore().read == nullptr)
        return TokSkipBlock(in) ? TokResult::Ok : TokResult::Failed;
    if (!TokReadOpen(in))
        return TokResult::Failed;
    DrawingStore().read(in, static_cast<int>(a));
    // Whatever the reader left before the closing brace is skipped, so the next block starts at
    // the right place.
    return TokSkipToClose(in) ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_WRCMTS(TokStream& out, void*, TokParam a, TokParam, int, void*)
{
    if (!TokWriteText(out, " { \n"))
        return TokResult::Failed;
    const int drawing = static_cast<int>(a);
    const std::int32_t count = DrawingStore().count != nullptr ? DrawingStore().count(drawing) : 0;
    // A missing count callback counts as zero, and drawings without a writer are treated like
    // none: both end in the placeholder.
    if (count > 0 && DrawingStore().write != nullptr) {
        // A drawing that fails to write is reported to the user, but the block is still closed and
        // the result is Ok, so the rest of the file can be written.
        if (!DrawingStore().write(out, drawing))
            ErrShowText(MsgText(kMsgDrawingWriteFailed));
    } else if (!TokWriteText(out, kEmptyDrawing)) {
        return TokResult::Failed;
    }
    return TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

// The block's content is discarded; skipping it whole lets files that hold one still load.
TokResult TOKBLK_RLABEDIT(TokStream& in, void*, TokParam, TokParam, int, void*)
{
    return TokSkipBlock(in) ? TokResult::Ok : TokResult::Failed;
}

// Writes an empty block, which the reader above passes over.
TokResult TOKBLK_WLABEDIT(TokStream& out, void*, TokParam, TokParam, int, void*)
{
    return TokWriteText(out, " { \n }\n") ? TokResult::Ok : TokResult::Failed;
}
