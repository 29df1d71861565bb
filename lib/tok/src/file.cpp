// The token-file driver; see file.h for the contract.
#include "tok/file.h"

#include "qel/message.h"
#include "replacement.h"
#include "sys/syserror.h"
#include "tok/header.h"
#include "tok/scanner.h"
#include "tok_codes.h"

#include <messages/tok.h>
#include <sys/stat.h>

namespace {

// Bytes TokFileCopyRest gathers before it hands them to the output in one write.
constexpr std::size_t kCopyChunk = 16384;

/// Keeps the workspace's cached form for the duration of one file operation.
class FormHold
{
public:
    // Declared before the streams in each operation, so its release runs after they are destroyed.
    // The two hooks are tested separately because either may be unset.
    FormHold()
    {
        if (TokGetWorkspaceServices().formHold)
            TokGetWorkspaceServices().formHold();
    }
    ~FormHold()
    {
        if (TokGetWorkspaceServices().formRelease)
            TokGetWorkspaceServices().formRelease();
    }
    // A copy would release the hold a second time.
    FormHold(const FormHold&) = delete;
    FormHold& operator=(const FormHold&) = delete;
};

bool Selected(const TokBlockDef& entry, std::uint32_t mask)
{
    return (entry.mask & mask) != 0;
}

/// Resets the instance counters and counts the selected entries.
int StartOperation(TokBlkTable& table, std::uint32_t mask)
{
    // Counts by mask alone, so selected entries without a handler are included. The counters live
    // in the table, so a handler must not start another operation on the table that is being
    // processed.
    int selected = 0;
    for (TokBlockDef& entry : table.entries) {
        entry.instanceCount = 0;
        selected += Selected(entry, mask) ? 1 : 0;
    }
    return selected;
}

bool IsUnquoted(const TokStream& in, const std::string& token, char brace)
{
    // The empty test guards front(), since two commas in a row read as an empty token.
    return !in.lastQuoted && !token.empty() && token.front() == brace;
}

/// The walk of TokSkipBlock and TokCopyBlock: to the value's "{" and the "}" that closes it.
template <typename ReadNext> bool WalkBlock(TokStream& in, ReadNext readNext)
{
    // For "{ 1 { 2 } 3 }" the depth goes 1, 2, 1, 0 and the walk ends at the last brace. A "}"
    // before the first "{" is passed over, so the depth cannot become negative. readNext must read
    // from the same stream, because the quoted state is taken from it.
    int depth = 0;
    for (;;) {
        const std::optional<std::string> token = readNext();
        if (!token)
            return false;
        if (IsUnquoted(in, *token, '{'))
            ++depth;
        else if (depth > 0 && IsUnquoted(in, *token, '}') && --depth == 0)
            return true;
    }
}

/// Calls an entry's writer with its data locked, after the name when one is given.
bool WriteBlock(TokBlkTable& table, int index, TokStream& out, int instance, void* argument,
                std::string_view name)
{
    // Locked before the name is written, so a failed lock leaves no name without a value in the
    // output. The lock is released on every return.
    TokBlockDataLock lock(table, index);
    if (!lock)
        return false;
    const TokBlockDef& entry = table.entries[static_cast<std::size_t>(index)];
    if (!name.empty() && !out.Write(name))
        return false;
    // Anything but Ok is a failure here, Stop included.
    return entry.writer(out, lock.data(), entry.a, entry.b, instance, argument) == TokResult::Ok;
}

bool FileExists(const std::string& path)
{
    struct stat status
    {
    };
    // True for whatever the path leads to, a directory included.
    return ::stat(path.c_str(), &status) == 0;
}

/// The blocks of one read, handed to their readers.
class FileRead
{
public:
    // Keeps references, so the stream and the table must outlive this object.
    FileRead(TokStream& in, TokBlkTable& table, void* argument, std::uint32_t mask)
        : in_(in), table_(table), argument_(argument), mask_(mask)
    {
    }

    /// Reads the blocks; false when a reader failed or stopped, or reading failed.
    bool Run();
    // Counts blocks whose reader was called, whatever it returned. Skipped blocks and those whose
    // data did not lock are left out.
    int handed() const { return handed_; }

private:
    // Failed also stands for a reader's Stop: any message has been shown by then, so Run need not
    // tell them apart.
    enum class Step
    {
        Next,
        Failed,
    };
    Step ReadBlock(int index, const std::string& name);

    TokStream& in_;
    TokBlkTable& table_;
    void* argument_;
    std::uint32_t mask_;
    int handed_ = 0;
};

bool FileRead::Run()
{
    // Counts blocks, not distinct names. With A (maximum 2) and B selected, a file holding A, A, B
    // brings it to 0 after the second A, and B is not read.
    int remaining = StartOperation(table_, mask_);
    while (remaining > 0 && !in_.AtEnd()) {
        const std::optional<std::string> name = TokReadToken(in_);
        // No name means that only blanks or comments were left. An empty name, as stray commas
        // give, ends the blocks in the same way and is not an error in itself.
        if (!name || name->empty())
            break;
        // A read error looks like the end of the input, so the name may be cut short and must not
        // be looked up.
        if (in_.ReadFailed())
            return false;
        const int index = TokBlkFindMasked(table_, *name, mask_);
        const TokBlockDef* entry = TokBlkEntry(table_, index);
        if (entry == nullptr || entry->instanceCount >= entry->maxInstances || !entry->reader) {
            // The result can be ignored: if the input ended inside the value, AtEnd stops the
            // loop.
            TokSkipBlock(in_);
            continue;
        }
        --remaining;
        if (ReadBlock(index, *name) == Step::Failed)
            return false;
    }
    return !in_.ReadFailed();
}

FileRead::Step FileRead::ReadBlock(int index, const std::string& name)
{
    TokBlockDataLock lock(table_, index);
    if (!lock) {
        // The value must still be consumed, or its tokens would be taken for block names. The
        // instance counter stays as it was.
        TokSkipBlock(in_);
        return Step::Next;
    }
    TokBlockDef& entry = table_.entries[static_cast<std::size_t>(index)];
    // The reader gets the count from before the increment, so the first block is instance 0.
    const int instance = entry.instanceCount++;
    ++handed_;
    const TokResult result = entry.reader(in_, lock.data(), entry.a, entry.b, instance, argument_);
    if (result == TokResult::Failed) {
        ErrShowText(MsgFormat(MsgText(kMsgTokBlockFailed), name));
        return Step::Failed;
    }
    return result == TokResult::Stop ? Step::Failed : Step::Next;
}

/// The blocks of one update: the old file copied, the selected blocks rewritten.
class FileUpdate
{
public:
    FileUpdate(TokStream& in, TokStream& out, TokBlkTable& table, void* argument, std::uint32_t mask)
        : in_(in), out_(out), table_(table), argument_(argument), mask_(mask)
    {
    }

    /// Copies and rewrites; false when a writer failed, a selected block's data did not lock or
    /// reading or writing failed.
    bool Run();

private:
    bool AppendMissing();

    TokStream& in_;
    TokStream& out_;
    TokBlkTable& table_;
    void* argument_;
    std::uint32_t mask_;
};

bool FileUpdate::Run()
{
    int remaining = StartOperation(table_, mask_);
    while (!in_.AtEnd()) {
        // Text before the name goes to the output at once, which keeps comments above a rewritten
        // block. The name itself waits in rawText until it is clear whether the block is
        // rewritten, copied or dropped.
        const std::optional<std::string> name = TokReadTokenCopy(in_, out_);
        if (!name)
            break;
        if (in_.ReadFailed()) {
            ErrSet(kErrCannotReadFile, in_.Path(), ErrArgKind::FileName);
            return false;
        }
        // Nothing is left to rewrite, so the waiting name and then the remaining bytes are copied
        // without being parsed.
        if (remaining == 0) {
            if (!TokWriteRaw(in_, out_) || !TokFileCopyRest(in_, out_))
                return false;
            break;
        }
        const int index = TokBlkFindMasked(table_, *name, mask_);
        TokBlockDef* entry = index < 0 ? nullptr : &table_.entries[static_cast<std::size_t>(index)];
        if (entry == nullptr || !entry->writer) {
            if (!TokWriteRaw(in_, out_))
                return false;
            // The result is not needed here: an ended input stops the loop, and the output stream
            // remembers a failed write.
            TokCopyBlock(in_, out_);
            continue;
        }
        // At the maximum neither name nor value is written, and the skip below then drops the old
        // block.
        if (entry->instanceCount < entry->maxInstances) {
            const int instance = entry->instanceCount++;
            --remaining;
            // Passes the name as it stood in the file, with the character that ended it, so its
            // spelling and case survive. This must come before another copying read replaces
            // rawText.
            if (!WriteBlock(table_, index, out_, instance, argument_, in_.rawText))
                return false;
        }
        TokSkipBlock(in_);
    }
    // Also catches a read error inside TokFileCopyRest, which reports failed writes alone.
    if (in_.ReadFailed()) {
        ErrSet(kErrCannotReadFile, in_.Path(), ErrArgKind::FileName);
        return false;
    }
    return remaining == 0 || AppendMissing();
}

bool FileUpdate::AppendMissing()
{
    for (int index = 0; index < TokBlkCount(table_); ++index) {
        const TokBlockDef& entry = table_.entries[static_cast<std::size_t>(index)];
        // A zero count means that the file had no such block. An entry with a maximum of 0 is not
        // to be written at all, so it is not missing.
        if (!Selected(entry, mask_) || entry.instanceCount != 0 || entry.maxInstances == 0 || !entry.writer)
            continue;
        // Written as instance 0, like a first block found in the file, and not as the -1 of a
        // whole-file write.
        if (!WriteBlock(table_, index, out_, 0, argument_, entry.name + " "))
            return false;
    }
    return !out_.WriteFailed();
}

/// Copies an existing file into the output; a file that does not exist copies nothing.
bool CopyExisting(const std::string& path, TokStream& out)
{
    const std::unique_ptr<TokStream> old = TokStream::OpenRead(path);
    // An existing file that cannot be opened must fail the append; otherwise the replacement would
    // hold the new blocks alone and the old contents would be lost.
    if (!old)
        return !FileExists(path);
    return TokFileCopyRest(*old, out) && !old->ReadFailed();
}

} // namespace

bool TokFileRead(const std::string& path, std::uint32_t requiredKinds, TokBlkTable& table, void* argument,
                 bool requireSomething, std::uint32_t mask)
{
    const FormHold hold;
    TokRemoveStaleReplacements(path);
    const std::unique_ptr<TokStream> in = TokStream::OpenRead(path);
    if (!in)
        return false;
    if (!TokVfyRead(*in, requiredKinds)) {
        ErrShowText(MsgFormat(MsgText(kMsgTokBadHeader), path));
        return false;
    }
    FileRead read(*in, table, argument, mask);
    if (!read.Run())
        return false;
    // A block that was found but whose data did not lock does not count as something.
    if (!requireSomething || read.handed() > 0)
        return true;
    if (mask == kTokAllBlocks)
        return false;
    ErrStatus(MsgText(kMsgTokNothingFound), "");
    return true;
}

bool TokFileWrite(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                  std::uint32_t mask)
{
    return TokFileWriteEx(path, kinds, table, argument, false, mask);
}

bool TokFileAppend(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                   std::uint32_t mask)
{
    return TokFileWriteEx(path, kinds, table, argument, true, mask);
}

bool TokFileWriteEx(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                    bool append, std::uint32_t mask)
{
    const FormHold hold;
    Replacement target(path);
    if (!target.Create())
        return false;
    TokStream& out = target.Out();
    // Runs before the header is written, so the old text comes first and the new header follows
    // it.
    if (append && !CopyExisting(path, out))
        return false;
    if (!TokVfyWrite(out, kinds))
        return false;
    // Called to reset the counters; the count is not needed, as each selected entry with a writer
    // is written once.
    StartOperation(table, mask);
    for (int index = 0; index < TokBlkCount(table); ++index) {
        const TokBlockDef& entry = table.entries[static_cast<std::size_t>(index)];
        if (!Selected(entry, mask) || !entry.writer)
            continue;
        if (!WriteBlock(table, index, out, -1, argument, entry.name + " "))
            return false;
    }
    // Reached only when every writer succeeded; the earlier returns leave the target uncommitted.
    return target.Commit();
}

bool TokFileUpdate(const std::string& path, std::uint32_t kinds, TokBlkTable& table, void* argument,
                   std::uint32_t mask)
{
    // Decided before the hold is taken, because TokFileWrite takes its own.
    if (!FileExists(path))
        return TokFileWrite(path, kinds, table, argument, mask);
    const FormHold hold;
    const std::unique_ptr<TokStream> in = TokStream::OpenRead(path);
    if (!in) {
        ErrSet(kErrCannotCreate, path, ErrArgKind::FileName);
        return false;
    }
    Replacement target(path);
    if (!target.Create()) {
        // Names the temporary file if it has a path, else the target.
        ErrSet(kErrCannotCreate, target.TempPath().empty() ? path : target.TempPath(), ErrArgKind::FileName);
        return false;
    }
    if (!TokVfyRead(*in, kinds)) {
        ErrSet(kErrWrongFormat, path, ErrArgKind::FileName);
        return false;
    }
    // Reading the old header consumed it without copying it, so a new one must be written before
    // the blocks.
    if (!TokVfyWrite(target.Out(), kinds))
        return false;
    FileUpdate update(*in, target.Out(), table, argument, mask);
    // The order matters: a failed run must not reach the commit.
    return update.Run() && target.Commit();
}

bool TokSkipBlock(TokStream& in)
{
    return WalkBlock(in, [&] { return TokReadToken(in); });
}

bool TokCopyBlock(TokStream& in, TokStream& out)
{
    TokStream* sink = &out;
    const bool closed = WalkBlock(in, [&]() -> std::optional<std::string> {
        std::optional<std::string> token = TokReadTokenCopy(in, *sink);
        // The read has already written what stood before the token, so adding the token now keeps
        // the input's order. A failed write does not end the walk; the input is still consumed to
        // the closing brace and the failure is reported at the end.
        if (token)
            TokWriteRaw(in, *sink);
        return token;
    });
    return closed && !out.WriteFailed();
}

bool TokFileCopyRest(TokStream& in, TokStream& out)
{
    std::string chunk;
    chunk.reserve(kCopyChunk);
    // Compared as int before the cast, so a byte 0xFF (255) is not mistaken for kTokEnd (-1).
    for (int c = in.Get(); c != kTokEnd; c = in.Get()) {
        chunk.push_back(static_cast<char>(c));
        if (chunk.size() == kCopyChunk) {
            if (!out.Write(chunk))
                return false;
            chunk.clear();
        }
    }
    // Writes the last partial chunk. Even when that is empty, the call reports an earlier failed
    // write.
    return out.Write(chunk);
}
