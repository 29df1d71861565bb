// The print session: opening and closing the job on the chosen printer, the document, and the
// names of printers. See session.h.
//
// Invariants: the names saved for printing to a file are put back whenever the session closes or
// fails to open; the session's context is set exactly while its document is open.
#include "print/session.h"

#include "platform/dlgdirs.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"
#include "sys/strbuf.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <messages/print.h>

namespace {

/// The longest document name a job is given: the project's name, cut.
constexpr std::size_t kDocumentTitleMax = 80;

// Kept in one struct so that PrtResetRecords can put all three back to their defaults with a
// single assignment.
struct Records
{
    PrintSetupRecord setup;
    PrintOptionsRecord options;
    PageSetupRecord page;
};

Records& R()
{
    static Records records;
    return records;
}

// Does nothing unless names were saved, and clears the flag afterwards, so a failed open followed
// by a close restores them just once.
void RestoreNames(PrintSetupRecord& setup)
{
    PrintSession& s = PrtSession();
    if (!s.namesSaved)
        return;
    StrCopyN(setup.nativeName, s.savedNative.data());
    StrCopyN(setup.userName, s.savedUser.data());
    s.namesSaved = false;
}

/// Tells the user that the stored printer is gone; falls back to the default printer when there
/// is one.
void ReportMissingPrinter(PrintSetupRecord& setup, bool defaultExists)
{
    std::string text = std::string(setup.userName) + " " + MsgText(kMsgNotInstalled);
    if (defaultExists) {
        text += "\n" + MsgText(kMsgSwitchingToDefault);
        setup.specific = 0;
    }
    MsgBox(WindowFrame(), text, MsgText(kMsgPrinterCaption), MsgBoxStyle::IconExclamation);
}

// Returns false so that PrtOpenSession can report, restore and leave in one statement.
bool Fail(PrintSetupRecord& setup, const std::string& text)
{
    ErrShowText(text);
    RestoreNames(setup);
    return false;
}

} // namespace

PrintSetupRecord& PrtSetup()
{
    return R().setup;
}

PrintOptionsRecord& PrtOptions()
{
    return R().options;
}

PageSetupRecord& PrtPageSetup()
{
    return R().page;
}

// Assigns in place: references handed out earlier by PrtSetup, PrtOptions and PrtPageSetup stay
// valid and now show the defaults. The open session is not touched.
void PrtResetRecords()
{
    R() = Records{};
}

PrintSession& PrtSession()
{
    static PrintSession session;
    return session;
}

// Splits at the first two separators, '=' or ',', and drops the middle part: "Laser=drv,LPT1"
// becomes "Laser on LPT1". With fewer than two separators the text before the first is returned.
// Later separators stay in the last part.
std::string PrtFormatDevice(std::string_view native)
{
    std::string parts[3];
    int n = 0;
    for (char c : native) {
        if ((c == '=' || c == ',') && n < 2) {
            ++n;
            continue;
        }
        parts[n].push_back(c);
    }
    if (n < 2)
        return parts[0];
    return parts[0] + " on " + parts[2];
}

// Replaces what follows the last comma with the file port: "Laser=drv,LPT1" keeps "Laser=drv,". A
// name without a comma gets one first.
std::string PrtDeviceToFile(std::string_view native)
{
    const std::size_t comma = native.rfind(',');
    std::string name(comma == std::string_view::npos ? native : native.substr(0, comma + 1));
    if (comma == std::string_view::npos)
        name += ',';
    return name + std::string(kPrintFilePort);
}

// Settles on a device name, opens its job and writes the name and its description back into
// `setup`. A given device is used as it is, without the printer check or the file port. The job
// handle in the session is overwritten, so an earlier session must be closed first.
bool PrtOpenSession(const std::optional<std::string>& device, PrintSetupRecord& setup, bool forPrinting)
{
    PrintSession& s = PrtSession();
    s.namesSaved = false;
    std::string name;
    if (device) {
        name = *device;
    } else {
        if (setup.specific != 0) {
            name = setup.nativeName;
            if (!PrintPrinterExists(name)) {
                name = PrintDefaultPrinter();
                // The name may now be empty, when the system has no default printer; the check
                // further down then ends the attempt.
                ReportMissingPrinter(setup, !name.empty());
            }
        } else {
            name = PrintDefaultPrinter();
        }
        if (PrtOptions().toFile != 0 && forPrinting) {
            // Saved before the file port goes into the name, since the end of this function stores
            // that name in `setup`. PrtCloseSession brings the real printer back.
            std::memcpy(s.savedNative.data(), setup.nativeName, kPrinterNameMax);
            std::memcpy(s.savedUser.data(), setup.userName, kPrinterNameMax);
            name = PrtDeviceToFile(name);
            s.namesSaved = true;
        }
    }
    if (name.empty())
        return Fail(setup, MsgText(kMsgChoosePrinter));
    const PrintJobHandle job = PrintJobOpen(name);
    if (!job)
        return Fail(setup, MsgText(kMsgUnknownDevice) + "  " + setup.nativeName);
    s.job = job;
    s.device = name;
    PrintJobAttr attr = PrintJobGetAttr(job);
    attr.description = setup.userName;
    PrintJobSetAttr(job, attr, 0);
    // Read back from the job, so the session keeps the attributes as the job reports them after
    // the change.
    s.attr = PrintJobGetAttr(job);
    StrCopyN(setup.nativeName, name);
    StrCopyN(setup.userName, PrtFormatDevice(name));
    return true;
}

void PrtCloseSession()
{
    PrintSession& s = PrtSession();
    PrintJobClose(s.job);
    s.job = {};
    s.dc = {};
    s.device.clear();
    RestoreNames(PrtSetup());
}

bool UPrValidate()
{
    if (PrintJobValid(PrtSession().job))
        return true;
    ErrShowText(MsgText(kMsgNotValid));
    return false;
}

// Starts the document on the open job, asking for a path first when the job prints to a file. For
// other jobs the path stays empty.
bool PrtBeginDocument()
{
    PrintSession& s = PrtSession();
    std::string path;
    if (PrintJobToFile(s.job)) {
        FileDlgRequest request;
        request.owner = WindowFrame();
        request.mode = FileDlgMode::Save;
        request.title = MsgText(kMsgPrintToFileTitle);
        request.types = {{MsgText(kMsgPdfFileType), {"*.pdf"}}};
        const std::string project = WksGetProjectName();
        request.directory = DlgDefaultDir();
        // A project "/maps/town.x" proposes "town.pdf" in "/maps"; without a project the default
        // directory is offered and no name.
        if (!project.empty()) {
            const std::filesystem::path stem = std::filesystem::path(project).stem();
            request.directory = std::filesystem::path(project).parent_path().string();
            request.fileName = stem.string() + ".pdf";
        }
        // The hook writes to the local `path`, which outlives the FileDlgRun call below.
        request.hook = [&path](FileDialog&, const FileDlgEvent& event) {
            if (event.kind == FileDlgEventKind::Ok)
                path = event.path;
            return true;
        };
        // Leaving the file dialog is no error: no message is shown and no document is begun.
        if (FileDlgRun(request) != 1)
            return false;
    }
    std::string title = WksGetProjectName();
    if (title.size() > kDocumentTitleMax)
        title.resize(kDocumentTitleMax);
    s.dc = PrintJobBeginDocument(s.job, title, path);
    if (!s.dc) {
        ErrShowText(MsgFormat(kMsgNoDocument, PrintLastError()));
        return false;
    }
    return true;
}

// Needs both handles, as a session opened just for previews or printer settings has a job but no
// document.
bool PrtIsPrinting()
{
    const PrintSession& s = PrtSession();
    return s.job && s.dc;
}
