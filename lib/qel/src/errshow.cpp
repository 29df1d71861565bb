// Describing, logging and showing the pending error.
#include "msgfile.h"
#include "pending.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "qel/key.h"
#include "shell.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <messages/qel.h>
#include <unistd.h>

namespace {

// Turns the pending error into text, a log entry and a message box. ErrGetInfo builds the texts
// from the pending error; Flush, reached through ErrFlush or ErrFlushVerbose, logs them first and
// then shows the box, so the log has the error even while boxes are silenced. The flags in the
// shared Err() state record what has been logged and shown, which keeps repeated flushes from
// reporting twice. ErrStatus goes straight to the log and the box without that state deciding.
// ErrLogRemove has to set the log path before any entry can be written.
constexpr char kLogFileName[] = "TAVORERR.LOG";
constexpr int kErrorBoxBeeps = 2;
constexpr int kStatusBeep = -1; // once, keeping the pending key input

constexpr MessageNumber kFirstErrorText = kMsgErrText001;
constexpr int kErrorTextCount = 256; // one group
constexpr int kLastErrorNumber = 999;
constexpr std::size_t kErrorNumberDigits = 3;

MessageNumber HeadingOf(ErrorCode code)
{
    // A cancel is the user's own choice, not a failure.
    if (code == kErrCancelled)
        return kMsgErrHeadingNote;
    const int cls = code.Class() >> 12;
    if (cls <= 1)
        return kMsgErrHeadingError;
    // The headings follow each other by class: class 2 gives the entry right after the error
    // heading, class 3 the one after that.
    return MessageNumber{static_cast<std::uint16_t>(kMsgErrHeadingError.value - 1 + cls)};
}

/// The entry of the numbered error list for a number: the first that carries it, else the closing
/// 999. The list ends early at an entry that does not begin with three digits.
std::string ErrorListText(std::uint16_t number)
{
    // With entries 001, 005 and 999, number 5 finds the second and number 7 falls through to the
    // text of 999.
    for (int i = 0; i < kErrorTextCount; ++i) {
        const std::string entry =
            MsgTextUnchecked(MessageNumber{static_cast<std::uint16_t>(kFirstErrorText.value + i)});
        // This check also keeps std::stoi from throwing on an entry without a number.
        if (entry.size() < kErrorNumberDigits ||
            !std::all_of(entry.begin(), entry.begin() + kErrorNumberDigits,
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            break;
        const int entryNumber = std::stoi(entry.substr(0, kErrorNumberDigits));
        if (entryNumber == number || entryNumber == kLastErrorNumber)
            return entry.substr(kErrorNumberDigits);
    }
    return {};
}

std::string DateStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    return MsgFormat("%02d/%02d/%04d %02d:%02d:%02d\n", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

std::string LogLine(ErrLogKind kind, std::string_view text)
{
    // Both prefixes are eight characters wide, so the texts line up in the log.
    std::string line = kind == ErrLogKind::Error ? "ERROR:  " : "STATUS: ";
    line += text;
    line += '\n';
    return line;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

/// The detail with the context line of the pending error behind it, on a line of its own.
std::string WithContextLine(std::string detail, const PendingError& pending)
{
    // Without any context the detail comes back unchanged, with its trailing blanks.
    if (pending.contextText.empty() && pending.contextNumber == 0)
        return detail;
    const std::string context = MsgFormat(std::string_view(MsgTextUnchecked(kMsgErrContextLine)),
                                          pending.contextText, pending.contextNumber);
    detail = TrimRight(std::move(detail));
    if (!detail.empty())
        detail += '\n';
    return Cut(detail + context, kErrPathTextMax);
}

ErrBoxAnswer Flush(bool withContext)
{
    ErrState& state = Err();
    // ErrFlush called again while a flush is running gets None here, so reporting an error cannot
    // recurse. Each way out below must clear the flag, or no later error would be reported.
    if (!state.isPending || state.flushing)
        return ErrBoxAnswer::None;
    if (!state.pending.code.IsError())
        return ErrBoxAnswer::None;
    state.flushing = true;
    ErrInfo info;
    if (!(state.pending.logged && state.pending.shown)) {
        info = ErrGetInfo();
        if (withContext)
            info.detailText = WithContextLine(std::move(info.detailText), state.pending);
        // A failed write leaves the error unlogged, and the next flush tries again.
        if (!state.pending.logged)
            ErrLogAppend(ErrLogKind::Error, info.mainText, info.detailText);
    }
    // While silenced, the error stays pending with its box unshown, so a flush after the silence
    // ends can still show it.
    if (state.pending.shown || state.silence != ErrSilence::Normal) {
        state.flushing = false;
        return ErrBoxAnswer::Ok;
    }
    // A count of 2 also makes KeyBeep discard typed-ahead keys, unless a pause holds them.
    if (ShellReady())
        KeyBeep(kErrorBoxBeeps);
    const ErrBoxAnswer answer = ErrBox(info.mainText, info.detailText);
    state.pending.shown = true;
    state.isPending = false;
    state.flushing = false;
    return answer;
}

} // namespace

std::string ErrCodeText()
{
    const ErrorCode code = Err().pending.code;
    return Cut(MsgTextUnchecked(HeadingOf(code)) + ErrorListText(code.Number()), kErrTextMax);
}

ErrInfo ErrGetInfo()
{
    const PendingError& pending = Err().pending;
    ErrInfo info;
    info.code = pending.code;
    info.source = pending.source;
    info.sourceCode = pending.sourceCode;
    info.contextNumber = pending.contextNumber;
    info.contextText = pending.contextText;
    // A ready text brings both of its lines along. For other codes the main line comes from the
    // number and the stored text moves down to the detail line.
    if (pending.code == kErrReadyText) {
        info.mainText = pending.text;
        info.detailText = pending.detail;
    } else {
        info.mainText = ErrCodeText();
        info.detailText = pending.text;
    }
    return info;
}

ErrBoxAnswer ErrFlush()
{
    return Flush(false);
}

ErrBoxAnswer ErrFlushVerbose()
{
    // Clearing the mark makes an error that was already logged go into the log once more, this
    // time with its context line.
    Err().pending.logged = false;
    KeyInputFlush();
    Err().silence = ErrSilence::Normal;
    return Flush(true);
}

ErrBoxAnswer ErrShowText(std::string_view text)
{
    // Going through the pending error gives a plain text the same logging and silencing as a
    // numbered one.
    ErrSetReadyText(text, {});
    return ErrFlush();
}

ErrBoxAnswer ErrShowText2(std::string_view text, std::string_view detail)
{
    ErrSetReadyText(text, detail);
    return ErrFlush();
}

ErrBoxAnswer ErrStatus(std::string_view text, std::string_view detail)
{
    // No silence check applies here; only quiet mode suppresses the box.
    ErrLogAppend(ErrLogKind::Status, text, detail);
    KeyBeep(kStatusBeep);
    return ErrBox(text, detail);
}

ErrBoxAnswer ErrBox(std::string_view text, std::string_view detail)
{
    if (KeyQuietMode())
        return ErrBoxAnswer::Ok;
    // Neither line is cut to the short limit: a ready text or a detail that names a path shows it
    // whole.
    std::string shown(text);
    if (!detail.empty()) {
        shown += '\n';
        shown += detail;
    }
    const MsgBoxAnswer answer = MsgBox(ShellFrameWindow(), Cut(shown, kErrPathTextMax), std::string(),
                                       MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
    return answer == MsgBoxAnswer::Cancel ? ErrBoxAnswer::Cancel : ErrBoxAnswer::Ok;
}

void ErrLogRemove(const std::string& directory)
{
    // The path is stored even when there is no file to delete, since it also tells ErrLogAppend
    // where to write.
    Err().logPath = (std::filesystem::path(directory) / kLogFileName).string();
    std::error_code ignored; // a log that is not there is as good as a deleted one
    std::filesystem::remove(Err().logPath, ignored);
}

const std::string& ErrLogPath()
{
    return Err().logPath;
}

int ErrLogAppend(ErrLogKind kind, std::string_view text, std::string_view detail)
{
    ErrState& state = Err();
    if (state.logPath.empty())
        return -1;
    // The file is opened and closed for each entry, so none stays open between errors.
    const int log = ::open(state.logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log < 0)
        return -1;
    // The entry is put together first and handed over in one call: the date line, the text, then
    // the detail if there is one.
    std::string entry = DateStamp() + LogLine(kind, text);
    if (!detail.empty())
        entry += LogLine(kind, detail);
    const bool written = FileIoWriteAll(log, entry.data(), entry.size()) == 0;
    // The close comes first in the condition so that the descriptor is released after a failed
    // write too.
    if (FileIoClose(log) != 0 || !written)
        return -1;
    state.pending.logged = true;
    return 0;
}
