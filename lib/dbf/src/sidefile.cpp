// Table side files and the header peek; see dbf/sidefile.h.
#include "dbf/sidefile.h"

#include "codes.h"
#include "messages/dbf.h"
#include "qel/message.h"
#include "state.h"
#include "sys/path.h"
#include "sys/syserror.h"
#include "tok/blocks.h"
#include "tok/file.h"
#include "tok/header.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kFieldInfoMax = 255;
constexpr std::uint16_t kIndexFilesMax = 8;
constexpr std::uint16_t kBlockFlags = 1;
// Every read and update of a side file here passes this mask.
constexpr std::uint32_t kSideKinds = TokKindMask(TokKind::TableSide);
constexpr std::size_t kHeaderBytes = 32;
// Serves both the header's year byte and tm_year: a byte of 124 gives the year 2024, and
// LocalMidnight turns that back into 124.
constexpr int kYearBase = 1900;
// Tested in the first header byte: 0x83 has the bit and marks a memo table, 0x03 does not.
constexpr std::uint8_t kMemoBit = 0x80;

// The local static is made at the first call, so handlers can be set even while other static
// objects are still being constructed.
DbfSideFileHandlers& Handlers()
{
    static DbfSideFileHandlers handlers;
    return handlers;
}

// Packs the handle's number into a pointer-sized value for the block callbacks. It is not an
// address: a callback must cast it back and never dereference it.
void* TableData(TableHandle table)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(table.value));
}

// Registers the blocks of the field side file. The index file block has no writer, so this table
// of blocks can only read it.
void AddFieldBlocks(TokBlkTable& blocks, TableHandle table)
{
    const DbfSideFileHandlers& h = Handlers();
    TokBlkAdd(blocks, {"EFldInfo", h.fieldInfoReader, h.fieldInfoWriter, TableData(table), 0, 0,
                       kFieldInfoMax, kTokAllBlocks, kBlockFlags, 0});
    TokBlkAdd(blocks, {"NdxFiles", h.indexFilesReader, nullptr, TableData(table), 0, 0, kIndexFilesMax,
                       kTokAllBlocks, kBlockFlags, 0});
}

void AddAttrBlocks(TokBlkTable& blocks, void* record)
{
    const DbfSideFileHandlers& h = Handlers();
    // The record's address travels as an integer parameter, so the record has to outlive the read
    // or update that uses these blocks.
    const TokParam b = reinterpret_cast<TokParam>(record);
    TokBlkAdd(blocks, {"FileAttr", h.fileAttrReader, h.fileAttrWriter, nullptr, h.resourceHandle, b, 1,
                       kTokAllBlocks, kBlockFlags, 0});
    TokBlkAdd(blocks, {"LyrSett", h.layerSettingsReader, h.layerSettingsWriter, nullptr, h.resourceHandle, b,
                       1, kTokAllBlocks, kBlockFlags, 0});
}

/// A missing side file: the side information must be written when the table can be written.
int NoSideFile(TableSlot& slot)
{
    // For a table that is not writable this clears the flag, so no write is left pending. The 0
    // tells callers that a missing file is no error.
    slot.Set(TableFlag::kSideInfoChanged, slot.Has(TableFlag::kWritable));
    return 0;
}

// Gives the readers one way to fail: the error is recorded with the path and -1 is handed on.
int ReadFailed(const std::string& path)
{
    ErrSet(kErrCannotReadFile, path, ErrArgKind::FileName);
    return -1;
}

/// Records the run-time error of a failed header open.
void ReportOpenFailure(const std::string& path)
{
    // Relies on errno still being that of the failed open or lock, so no call that may change it
    // can come before. EWOULDBLOCK comes from the non-blocking lock. Codes without a case are
    // reported by number instead of by path.
    switch (errno) {
    case ENOENT:
        ErrSet(kErrFileNotFound, path, ErrArgKind::Text);
        break;
    case EACCES:
        ErrSet(kErrAccessDenied, path, ErrArgKind::Text);
        break;
    case EWOULDBLOCK:
        ErrSet(kErrFileLocked, path, ErrArgKind::Text);
        break;
    case EMFILE:
    case ENFILE:
        ErrSet(kErrTooManyFiles, path, ErrArgKind::Text);
        break;
    default:
        ErrSet(kErrFileOperationFailed, errno, ErrArgKind::Short4);
        break;
    }
}

/// Local midnight of a header date as a calendar time.
std::time_t LocalMidnight(int year, int month, int day)
{
    // 15 March 2024 becomes tm_year 124, tm_mon 2 and tm_mday 15. Values out of range are not
    // refused, since mktime normalises them: month 0 counts as December of the year before.
    std::tm when{};
    when.tm_year = year - kYearBase;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    // Lets mktime find out whether daylight saving time applies on that day; a fixed 0 would shift
    // summer dates by an hour.
    when.tm_isdst = -1;
    return std::mktime(&when);
}

} // namespace

// Returns the handlers that were in force, so a caller can put them back later.
DbfSideFileHandlers DbfSetSideFileHandlers(const DbfSideFileHandlers& handlers)
{
    return std::exchange(Handlers(), handlers);
}

std::string DbfSidePath(const std::string& tablePath, std::uint16_t extensionMessage)
{
    std::string path = tablePath;
    PathSetExt(path, MsgText(MessageNumber{extensionMessage}));
    return path;
}

// The exact name wins, and other spellings are tried only if it is absent. If neither exists the
// exact path is returned, so readers must still test for the file, while DbfWriteFileAttr can pass
// the path on as its target.
std::string DbfExistingSidePath(const std::string& tablePath, std::uint16_t extensionMessage)
{
    std::string path = DbfSidePath(tablePath, extensionMessage);
    if (!PathIsFile(path))
        if (auto real = PathResolveCase(path))
            return *real;
    return path;
}

// Returns 1 when the side file was read, 0 when there is none and -1 on failure.
int DbfReadSideFile(TableHandle table)
{
    TableSlot* slot = DbfRefreshTableSlot(table);
    if (slot == nullptr)
        return -1;
    // Deletes a side file with the old extension on every call, before looking for the current
    // one. Only the exact spelling is tried, and it does not matter whether the removal succeeds.
    std::remove(DbfSidePath(slot->fileName, kMsgExtFieldSideOld.value).c_str());
    const std::string path = DbfExistingSidePath(slot->fileName, kMsgExtFieldSide.value);
    if (!PathIsFile(path))
        return NoSideFile(*slot);
    TokBlkTable blocks;
    AddFieldBlocks(blocks, table);
    if (!TokFileRead(path, kSideKinds, blocks, nullptr, false, kTokAllBlocks))
        return ReadFailed(path);
    return 1;
}

// Has the same results as DbfReadSideFile, but a successful read also clears the changed flag.
int DbfReadFileAttr(TableHandle table, void* record)
{
    TableSlot* slot = DbfRefreshTableSlot(table);
    if (slot == nullptr)
        return -1;
    const std::string path = DbfExistingSidePath(slot->fileName, kMsgExtAttrSide.value);
    if (!PathIsFile(path))
        return NoSideFile(*slot);
    TokBlkTable blocks;
    AddAttrBlocks(blocks, record);
    if (!TokFileRead(path, kSideKinds, blocks, nullptr, false, kTokAllBlocks))
        return ReadFailed(path);
    slot->Set(TableFlag::kSideInfoChanged, false);
    return 1;
}

// Returns 0 both after writing and when the table is not writable, so 0 does not prove that a file
// was written. After a failed update the changed flag keeps its state.
int DbfWriteFileAttr(TableHandle table, void* record)
{
    TableSlot* slot = DbfRefreshTableSlot(table);
    if (slot == nullptr)
        return -1;
    if (!slot->Has(TableFlag::kWritable))
        return 0;
    TokBlkTable blocks;
    AddAttrBlocks(blocks, record);
    if (!TokFileUpdate(DbfExistingSidePath(slot->fileName, kMsgExtAttrSide.value), kSideKinds, blocks,
                       nullptr, kTokAllBlocks))
        return -1;
    slot->Set(TableFlag::kSideInfoChanged, false);
    return 0;
}

int DbfPeekFileAttr(const std::string& tablePath, FileAttrRecord& record)
{
    // Set first and cleared only after a successful read, so both early returns leave the
    // attributes marked as missing.
    record.flags |= FileAttrFlag::kAttributesMissing;
    const std::string path = DbfExistingSidePath(tablePath, kMsgExtAttrSide.value);
    if (!PathIsFile(path))
        return 0;
    TokBlkTable blocks;
    // Works from a path without an open table, so it registers only the attribute block, with the
    // separate peek reader and no writer.
    TokBlkAdd(blocks, {"FileAttr", Handlers().fileAttrPeekReader, nullptr, nullptr, Handlers().resourceHandle,
                       reinterpret_cast<TokParam>(&record), 1, kTokAllBlocks, kBlockFlags, 0});
    if (!TokFileRead(path, kSideKinds, blocks, nullptr, false, kTokAllBlocks))
        return ReadFailed(path);
    record.flags &= static_cast<std::uint16_t>(~FileAttrFlag::kAttributesMissing);
    return 1;
}

int DbfReadTableHeader(const std::string& name, FileAttrRecord& record)
{
    std::string path = name;
    PathSetExt(path, ".DBF");
    if (!PathIsFile(path))
        if (auto real = PathResolveCase(path))
            path = *real;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Deny other writers: a table that a writer holds locked is refused.
    if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // close may overwrite errno, which ReportOpenFailure still needs. The descriptor is valid
        // here when the open worked but the lock was refused.
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        errno = saved;
        ReportOpenFailure(path);
        return -1;
    }
    unsigned char header[kHeaderBytes];
    // A file shorter than the header is refused. The record is filled only after this check, so a
    // failed call leaves it unchanged.
    const bool complete = ::read(fd, header, kHeaderBytes) == static_cast<ssize_t>(kHeaderBytes);
    const bool writable = ::access(path.c_str(), W_OK) == 0;
    ::close(fd);
    if (!complete)
        return -1;
    record.texts[0].clear();
    record.texts[1].clear();
    // The count is stored with its low byte first: 0x2C 0x01 0x00 0x00 is 44 + 256 = 300. The last
    // byte is widened before the shift, because from 0x80 upwards it would reach the sign bit of
    // an int.
    record.recordCount = header[4] | (header[5] << 8) | (header[6] << 16) | (std::uint32_t{header[7]} << 24);
    record.updateTimes[0] = record.updateTimes[1] =
        LocalMidnight(header[1] + kYearBase, header[2], header[3]);
    record.words[0] = record.words[1] = -1;
    record.words[2] = record.words[3] = 1;
    record.flags = static_cast<std::uint16_t>((record.flags | FileAttrFlag::kAttributesMissing) &
                                              ~FileAttrFlag::kFourth);
    record.flags =
        writable ? (record.flags | FileAttrFlag::kWritable) : (record.flags & ~FileAttrFlag::kWritable);
    // Runs after the defaults above are in place, so the peek reader works on a filled record. Its
    // result is not passed on: a table without attributes still returns 0.
    DbfPeekFileAttr(path, record);
    // Comes after the peek, so the header byte decides the memo flag whatever the attribute block
    // contained.
    record.flags =
        (header[0] & kMemoBit) ? (record.flags | FileAttrFlag::kMemo) : (record.flags & ~FileAttrFlag::kMemo);
    return 0;
}
