// Internal errors and the fatal box: the last-resort reports, which must work without the system
// text file, so their few texts are the program's own.
#include "pending.h"
#include "platform/msgbox.h"
#include "qel/key.h"
#include "qel/message.h"
#include "shell.h"

#include <cstdio>

namespace {

constexpr int kLevelFlagIgnored = 0x80;
constexpr int kFatalBoxBeeps = 2;

constexpr std::string_view kHeadings[] = {
    "CATASTROPHIC INTERNAL ERROR:",
    "INTERNAL ERROR. Exiting, saving CURRENT.MAP:",
    "WARNING: Internal Error.",
};
// A level outside 0 to 2 is reported against this routine, under the module name and line that
// its reports have always carried.
constexpr char kMisuseExpression[] = "Internal Error-Error";
constexpr char kMisuseModule[] = "errcheck";
constexpr int kMisuseLine = 204;
constexpr char kInternalCaption[] = "Internal Error";
constexpr char kFatalCaption[] = "Error";
constexpr int kExitCode = 1;

/// A source path as the tree names it: a compiler cache may hand the compiler paths relative to
/// the build directory ("../lib/..."), which say nothing to the reader of the report.
std::string_view TreePath(std::string_view file)
{
    while (file.starts_with("../") || file.starts_with("./"))
        file.remove_prefix(file.starts_with("./") ? 2 : 3);
    return file;
}

std::string Detail(std::string_view expression, std::string_view file, int line)
{
    if (expression.empty())
        return MsgFormat("(%s:%d).", std::string(file), line);
    return MsgFormat("'%s' at %s:%d.", std::string(expression), std::string(file), line);
}

} // namespace

int ErrInternal(int level, std::string_view expression, std::string_view sourceFile, int line)
{
    level &= ~kLevelFlagIgnored;
    ErrFlush();
    if (level < kErrCatastrophic || level > kErrWarning) {
        level = kErrCatastrophic;
        expression = kMisuseExpression;
        sourceFile = kMisuseModule;
        line = kMisuseLine;
    }
    const std::string detail = Cut(Detail(expression, TreePath(sourceFile), line), kErrTextMax);
    if (level != kErrWarning) {
        const std::string text = MsgFormat("\n%s\n%s Press Enter.\n", std::string(kHeadings[level]), detail);
        // The program ends here: the report goes where it outlives the run, whether a box is shown
        // or not, and in quiet mode into the error log as every other error does.
        std::fprintf(stderr, "tavor: %s %s\n", std::string(kHeadings[level]).c_str(), detail.c_str());
        if (KeyQuietMode()) {
            ErrSet(kErrInternal, detail, ErrArgKind::Text);
            ErrFlush();
        } else {
            MsgBox(ShellFrameWindow(), text, kInternalCaption,
                   MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
        }
        if (level == kErrFatal)
            ShellPanicBox();
        ShellExit(kExitCode);
    }
    ErrSet(kErrInternal, detail, ErrArgKind::Text);
    ErrFlush();
    return 1;
}

ErrBoxAnswer ErrFatalBox(std::string_view text)
{
    KeyBeep(kFatalBoxBeeps);
    if (KeyQuietMode())
        return ErrBoxAnswer::Ok;
    const MsgBoxAnswer answer = MsgBox(WindowHandle{}, Cut(text, kErrTextMax), kFatalCaption,
                                       MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
    return answer == MsgBoxAnswer::Cancel ? ErrBoxAnswer::Cancel : ErrBoxAnswer::Ok;
}

ErrBoxAnswer ErrFatalNumberBox(int number)
{
    return ErrFatalBox("Fatal System Error " + std::to_string(number) + ".");
}
