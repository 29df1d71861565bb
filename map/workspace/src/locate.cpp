// Finding a data file that is no longer where a workspace says (see fileblocks.h).
#include "messages/bfnew.h"
#include "messages/workspace.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "qel/message.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "workspace/fileblocks.h"

#include <cstdio>

namespace {

// Makes sure that a data file named by a workspace can be opened, asking the user to find it when
// it is missing. WksLocateDataFile checks the path, lets PickFile run a file dialog for a file of
// the same name, and then has TestOpen try the result with the access wanted. The caller's path is
// replaced only after a successful pick.
std::string NameAndExt(std::string_view path)
{
    const PathParts parts = PathSplit(path);
    return parts.name + parts.ext;
}

/// Lets the user pick the file of the missing one's name and extension; the path picked, or
/// nothing when the user cancelled.
std::optional<std::string> PickFile(const std::string& missing)
{
    const PathParts parts = PathSplit(missing);
    const std::string wanted = NameAndExt(missing);
    const bool geo = StrCaseCmp(parts.ext, MsgText(kMsgExtMain)) == 0;
    FileDlgRequest request;
    request.title = MsgFormat(kMsgLocateTitle, wanted);
    request.types = {{MsgText(geo ? kMsgLocateGeoFiles : kMsgLocateTables), {"*" + parts.ext}}};
    request.directory = parts.dir;
    request.fileName = wanted;
    std::optional<std::string> picked;
    // Only a name equal to the wanted one, ignoring case, sets picked. Any other choice puts the
    // wanted name back into the dialog, in the folder the user had browsed to.
    request.hook = [&](FileDialog& dialog, const FileDlgEvent& event) {
        if (event.kind != FileDlgEventKind::Ok)
            return false;
        if (StrCaseCmp(NameAndExt(event.path), wanted) != 0) {
            MsgBox(FileDlgWindow(dialog), MsgText(kMsgLocateWrongName), MsgText(kMsgLocateCaption),
                   MsgBoxStyle::Ok | MsgBoxStyle::IconStop);
            FileDlgSetDirectory(dialog, PathSplit(event.path).dir);
            FileDlgSetFileName(dialog, wanted);
            return false;
        }
        picked = event.path;
        return true;
    };
    if (FileDlgRun(request) != 1)
        return std::nullopt;
    return picked;
}

/// Opens the file as the entry's access would and closes it again.
bool TestOpen(const std::string& path, std::string_view access)
{
    // "r+b" needs write permission but neither creates nor truncates the file, so a read-only file
    // fails for "u" and passes for other letters.
    const bool update = access == "u" || access == "U";
    std::FILE* f = std::fopen(path.c_str(), update ? "r+b" : "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

int WksLocateDataFile(std::string& path, std::string_view access)
{
    if (!PathIsFile(path)) {
        if (MsgBox(WindowHandle{}, MsgFormat(kMsgLocateAsk, path), MsgText(kMsgLocateCaption),
                   MsgBoxStyle::OkCancel | MsgBoxStyle::IconExclamation) != MsgBoxAnswer::Ok)
            return 0;
        const std::optional<std::string> picked = PickFile(path);
        if (!picked)
            return 0;
        // Stored before the test open, so a caller that gets 0 may still find its path changed.
        path = *picked;
    }
    if (!TestOpen(path, access)) {
        MsgBox(WindowHandle{}, MsgFormat(kMsgLocateCannotOpen, path), MsgText(kMsgLocateOpenCaption),
               MsgBoxStyle::Ok | MsgBoxStyle::IconStop);
        return 0;
    }
    return 1;
}
