// File Compress. See compress.h.
#include "windows/compress.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "fileops/rewrite.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/undo.h"
#include "windows/closefiles.h"
#include "workspace/modified.h"

#include <messages/windows.h>
#include <vector>

namespace {

/// The open geographic files and tables (point tables too) that can be written.
constexpr FileMask kCompressMask{kMaskGeographic | kMaskTable | kMaskPointTable | kMaskWritable |
                                 kMaskMarked | kMaskUnmarked};

std::uint64_t SystemDiskFree(const std::string& path)
{
    return PathDiskFree(path);
}

// Holds the free-space query behind a reference, so that FdlgSetDiskFree can replace it for both
// the scan in CompressFiles and the question in FdlgCheckDiskSpace.
FdlgDiskFree& DiskFree()
{
    static FdlgDiskFree query = SystemDiskFree;
    return query;
}

std::vector<FileHandle> ChosenFiles(DlgListHandle list)
{
    std::vector<FileHandle> files;
    const int rows = DbFileListCount(list);
    for (int row = 0; row < rows; ++row)
        if (DlgListRowState(list, row, DlgRowOp::IsSelected) == 1)
            files.push_back(DbFileListTag(list, row));
    return files;
}

/// Asks about the disk of the largest chosen file whose copy may not fit, then rewrites every
/// chosen file in place. 1 when none failed, 0 when one did, or kRunCancelled.
RunResult CompressFiles(MapDatabase& db, const std::vector<FileHandle>& files)
{
    // -1 means that no file is short of space, and the question below is then skipped.
    std::int64_t largest = -1;
    std::string largestPath;
    for (const FileHandle file : files) {
        std::int64_t size = 0;
        FileProp path;
        // A file whose size or path cannot be read takes no part in the space check, but the
        // second loop still rewrites it.
        if (DbFileSize(db, file, {}, size) != DbResult::Ok ||
            DbGetFileProp(db, file, FileAttribute::Path, path, 4096) != 0)
            continue;
        const auto needed = static_cast<std::uint64_t>(kRewriteSpaceFactor * static_cast<double>(size));
        // Each file is measured alone against the free space at its own path; the needs are not
        // added up. If a 30 MB and a 50 MB file both fall short, one question is asked, about the
        // 50 MB one.
        if (needed > DiskFree()(path.text) && size > largest) {
            largest = size;
            largestPath = path.text;
        }
    }
    if (largest >= 0 &&
        FdlgCheckDiskSpace(WindowFrame(), largestPath,
                           static_cast<std::uint64_t>(kRewriteSpaceFactor * static_cast<double>(largest))) ==
            kSpaceCancelled)
        return kRunCancelled;
    // One failure is remembered and the loop goes on, so the remaining files still get their
    // rewrite. A Cancel stops at once.
    bool failed = false;
    for (const FileHandle file : files) {
        const DbResult result = SdbRewriteWithCallback(db, file, 0, {});
        // A Cancel that reached an index build ends it as a failure: it is still the user's Cancel.
        if (result == DbResult::Cancelled || (result != DbResult::Ok && ProgCancelRequested()))
            return kRunCancelled;
        failed = failed || result != DbResult::Ok;
    }
    WksSetModified();
    return {failed ? 0 : 1};
}

} // namespace

// Hands back the query that was in force so that the caller can restore it later. Null puts the
// system's own query back.
FdlgDiskFree FdlgSetDiskFree(FdlgDiskFree query)
{
    const FdlgDiskFree before = DiskFree();
    DiskFree() = query != nullptr ? query : SystemDiskFree;
    return before;
}

// Stays silent when the space is enough, else asks whether to go on. The message counts in units
// of 1024 bytes: 2097152 free and 3145728 needed show as 2048 and 3072.
int FdlgCheckDiskSpace(WindowHandle owner, const std::string& path, std::uint64_t needed)
{
    const std::uint64_t free = DiskFree()(path);
    if (free >= needed)
        return kSpaceEnough;
    const std::string text =
        MsgFormat(kMsgSpaceShort, static_cast<long>(free / 1024), static_cast<long>(needed / 1024));
    return MsgBox(owner, text, MsgText(kMsgSpaceCaption), MsgBoxStyle::OkCancel | MsgBoxStyle::IconStop) ==
                   MsgBoxAnswer::Ok
               ? kSpaceGoOn
               : kSpaceCancelled;
}

void CompressRegisterDialogs()
{
    DlgRegister(FdlgFileListSchema(kCompressDialog, "compress.ui", sizeof(CompressState), kCompressItemFiles,
                                   DlgBind(&CompressState::files)));
}

std::intptr_t FILECOMPRESSFILTER(Dialog& dialog, const DlgEvent& event)
{
    MapDatabase* db = DbCurrentDatabase();
    if (!event.Is(FrameworkEvent::ControlFirst) || event.item != kDlgItemOk || db == nullptr)
        return 1;
    const DlgListHandle list = FdlgStateFileList<CompressState>(dialog);
    const std::vector<FileHandle> files = ChosenFiles(list);
    const RunResult result =
        ProgRunTitled(MsgText(kMsgCompressing), 0, ProgFlags::Bar | ProgFlags::Cancellable,
                      [&] { return CompressFiles(*db, files); });
    // Only a failed file brings the message; a cancelled run ends without one.
    if (result.value == 0) {
        ErrFlush();
        MsgBox(WindowFrame(), MsgText(kMsgCompressFailed), {}, MsgBoxStyle::Ok);
    }
    // Undo is dropped after a Cancel too, because the files rewritten before it stay rewritten.
    UndoDiscard();
    ErrFlush();
    // The dialog ends whatever the result was, unlike the Close dialog, which stays open when
    // nothing was closed.
    DlgEnd(dialog, kDlgOk);
    return 1;
}

int FdlgCmdCompress()
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return 1;
    if (DlgFindSchema(kCompressDialog) == nullptr)
        CompressRegisterDialogs();
    // The list made here belongs to this function, which frees it once the modal loop has
    // returned.
    CompressState state{FdlgDescribedFileList(*db, kCompressMask).value};
    DlgModal(WindowFrame(), kCompressDialog, state, FILECOMPRESSFILTER);
    DlgListFree(DlgListHandle{state.files});
    return 1;
}
