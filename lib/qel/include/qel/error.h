// The pending error: how every part of the program reports a failure.
//
// Failing code records one pending error (an ErrorCode with one argument) and returns its ordinary
// failure result; a caller higher up decides when the user sees it and calls ErrFlush, which logs
// it to TAVORERR.LOG and shows it in a box. Invariants: the first error recorded wins until it is
// shown, except that a pending error of class 2 gives way to a newer one; a code whose number is 0
// counts as no error and never blocks a later one; ErrFlush never re-enters itself. While a script
// call runs (silent level 1 or 2) errors are logged and stay pending instead of being shown; while
// key input is quiet no box of the error path is shown, though the log is still written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

/// A 16-bit error: bits 12-15 the class (which selects the heading), bits 0-11 the number (which
/// selects the text).
struct ErrorCode
{
    std::uint16_t value = 0;

    constexpr std::uint16_t Class() const { return value & 0xF000; }
    constexpr std::uint16_t Number() const { return value & 0x0FFF; }
    constexpr bool IsError() const { return Number() != 0; }
    constexpr bool operator==(const ErrorCode&) const = default;
};

/// Codes with a meaning of their own on the error path.
inline constexpr ErrorCode kErrNone{0};                // no error: ErrSet(kErrNone) clears the pending one
inline constexpr ErrorCode kErrReadyText{8193};        // the argument is the whole text (class 2)
inline constexpr ErrorCode kErrInternal{32769};        // a failed consistency check
inline constexpr ErrorCode kErrCancelled{2};           // the user cancelled; shown as a note
inline constexpr ErrorCode kErrNoMessage{407};         // the system text file lacks a group
inline constexpr ErrorCode kErrUnknownErrno{54198};    // a run-time error number without a row
inline constexpr ErrorCode kErrTableEngine{57445};     // a table-engine code without a pair
inline constexpr ErrorCode kErrTableExpression{57846}; // the engine's expression codes

/// How the argument of an error is formatted into its text; each kind has a format message.
enum class ErrArgKind : std::int16_t
{
    None = -1,
    Long = 0,
    FileName = 1,
    Short = 2,
    Text = 3,
    Short4 = 4,
    ShortWithMinusOne = 5,
    Nothing = 6,
    Short7 = 7,
    Text8 = 8,
    Long9 = 9,
    Long10 = 10,
    Long11 = 11,
    Double = 12,
};

/// The argument of an error: nothing, an integer, a double or a text. An integer kind given a
/// double takes its value truncated toward 0; a text kind given a number shows it in decimal; a
/// 16-bit kind keeps the low 16 bits, read as signed.
using ErrArg = std::variant<std::monostate, std::int32_t, double, std::string>;

/// Who recorded the pending error.
enum class ErrSource : std::int16_t
{
    Code = 0,         // ErrSet
    RuntimeErrno = 1, // ErrSetErrno
    TableEngine = 2,  // ErrSetTable
};

/// The answer of the error box: Enter (OK) or Escape (Cancel); None when nothing was shown.
enum class ErrBoxAnswer : int
{
    None = 0,
    Ok = 13,
    Cancel = 27,
};

/// The silent level: 0 errors are shown, 1 a script call runs (errors are logged and stay pending),
/// 2 the same after the pending key input was replaced by Escapes.
enum class ErrSilence : std::int16_t
{
    Normal = 0,
    Silent = 1,
    SilentEscaped = 2,
};

/// The longest formatted argument and error text, and the longest context text.
inline constexpr std::size_t kErrTextMax = 255;
/// The longest ready text (code 8193, with its detail) and file-name argument. These name paths,
/// which are shown whole whatever their length; the limit only keeps a runaway text from filling
/// the screen (it holds two paths of the longest length the system opens).
inline constexpr std::size_t kErrPathTextMax = 8192;
inline constexpr std::size_t kErrContextMax = 79;

/// Records the pending error and returns the pending code: the new one, or the older one that
/// stayed. Code 0 clears the pending error (and leaves silent level 1).
ErrorCode ErrSet(ErrorCode code, const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);

/// Forgets the pending error when none was pending before a step (`before`, the code ErrCodeFull
/// gave then) whose failure costs nothing; an older error stays. Unlike ErrSet(kErrNone) it keeps
/// the silent level, so that a script call that goes on keeps its errors pending.
void ErrForgetSince(ErrorCode before);

/// Records the error of the last failed library call from errno (source: the errno itself).
/// Numbers without a mapping give kErrUnknownErrno; errno 0 gives 4096, which counts as no error.
ErrorCode ErrSetErrno(const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);

/// Records an error from a table-engine code. A code below 4096 is a run-time error number: errno
/// is set to it and the error recorded as by ErrSetErrno, with the engine as its source. The
/// engine's Cancel (32769) records nothing: the user stopped the work, and the caller's result
/// says so.
ErrorCode ErrSetTable(std::uint16_t engineCode, const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);

/// The ErrorCode that ErrSetErrno and ErrSetTable record for a number, without recording it.
ErrorCode ErrCodeOfErrno(int errnoValue);
ErrorCode ErrCodeOfTable(std::uint16_t engineCode);

/// Sets the context number and text (cut to 79 characters) of the pending error.
void ErrSetContext(std::int32_t number, std::string_view text);

/// The number (code & 0x0FFF), class (code & 0xF000) and whole code of the pending error; 0 when
/// none is recorded.
std::uint16_t ErrCode();
std::uint16_t ErrClass();
ErrorCode ErrCodeFull();

/// The description of the pending code: its class heading and the text of its number from the
/// numbered error list (the list's last entry, 999, for numbers it lacks), cut to 255 characters.
std::string ErrCodeText();

/// A copy of the pending error. For a ready text (8193) the main text is the text given and the
/// detail the detail of ErrShowText2; for other codes the main text is ErrCodeText and the detail
/// the formatted argument.
struct ErrInfo
{
    ErrorCode code;
    ErrSource source = ErrSource::Code;
    std::uint16_t sourceCode = 0;
    std::string mainText;
    std::string detailText;
    std::int32_t contextNumber = 0;
    std::string contextText;
};
ErrInfo ErrGetInfo();

/// Shows the pending error now: logs it unless logged, then, unless it was shown already or errors
/// are silent, beeps twice (once the shell is ready) and shows it in the error box. Returns None
/// when nothing is pending, the pending number is 0 or a flush is running; Ok when it was only
/// logged (silent: it stays pending); else the box's answer.
ErrBoxAnswer ErrFlush();

/// The script interface's report of a call's error: discards pending key input, leaves silent
/// mode and shows the pending error with its context line behind the detail.
ErrBoxAnswer ErrFlushVerbose();

/// Records a ready-made text (code 8193) and shows it; ErrShowText2 adds a detail line, kept apart
/// from the text. Both show an older pending error instead when one of a class other than 2 waits.
ErrBoxAnswer ErrShowText(std::string_view text);
ErrBoxAnswer ErrShowText2(std::string_view text, std::string_view detail);

/// Logs "STATUS: " lines for text and detail, beeps once without discarding key input and shows
/// both in the error box.
ErrBoxAnswer ErrStatus(std::string_view text, std::string_view detail);

/// The error path's box: nothing in quiet mode (Ok); else the text, a line break and the detail
/// when there is one (cut to 255 characters in all), with the stop icon and no
/// caption, owned by the frame window. Cancel when the box answers Cancel, else Ok.
ErrBoxAnswer ErrBox(std::string_view text, std::string_view detail);

/// Sets the silent level and returns the previous one.
ErrSilence ErrSetSilent(ErrSilence level);
ErrSilence ErrIsSilent();

/// Makes the error log TAVORERR.LOG in the given (user) directory the log of the run and deletes
/// it; called once at start-up. Before it is called nothing is logged.
void ErrLogRemove(const std::string& directory);

/// The path of the error log, empty before ErrLogRemove.
const std::string& ErrLogPath();

/// Appends an entry to the error log: a date-time stamp line, then "ERROR:  text" or
/// "STATUS: text", then the same for the detail when it is not empty. Marks the pending error as
/// logged. Returns 0, or -1 when the log cannot be opened or written (nothing is marked).
enum class ErrLogKind
{
    Error,
    Status,
};
int ErrLogAppend(ErrLogKind kind, std::string_view text, std::string_view detail);

/// Forgets the pending error, the silent level, the flush guard and the log path: the state of a
/// freshly loaded program (start of a test).
void ErrReset();

// Internal errors and the last-resort boxes (errinternal.cpp).

/// The levels of an internal error; bit 0x80 of a level has no effect.
inline constexpr int kErrCatastrophic = 0;
inline constexpr int kErrFatal = 1;
inline constexpr int kErrWarning = 2;

/// Reports a failed consistency check. Any pending error is shown first. Level 2 records error
/// 32769 with the detail "'expression' at file:line." (or "(file:line)." without an expression),
/// shows it and returns 1. Levels 0 and 1 show an "Internal Error" box, level 1 then the shell's
/// Save and Terminate box, and end the program through the shell's exit (code 1); should that
/// return, they go on as level 2. Any other level is a misuse, reported as level 0 against this
/// routine. Use the ERR_INTERNAL macro, which passes the caller's file and line.
int ErrInternal(int level, std::string_view expression, std::string_view sourceFile, int line);

#define ERR_INTERNAL(level, expression) ErrInternal((level), (expression), __FILE__, __LINE__)

/// The box for problems after which the program cannot go on; it works before the framework and
/// the system text file exist. Beeps twice and, unless key input is quiet, shows the text with the
/// caption "Error". Returns the box's answer (Ok when nothing was shown).
ErrBoxAnswer ErrFatalBox(std::string_view text);

/// The fatal box of a numbered fatal error that has no text of its own: "Fatal System Error %d.".
ErrBoxAnswer ErrFatalNumberBox(int number);
