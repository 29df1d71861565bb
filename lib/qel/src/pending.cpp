// Recording the pending error: ErrSet and the mappings of run-time and table-engine numbers.
#include "pending.h"

#include "msgfile.h"
#include "qel/key.h"
#include "qel/message.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <messages/qel.h>
#include <type_traits>
#include <utility>

namespace {

// The class is the top four bits of a code and the number the low twelve: 8193 is 0x2001, so class
// 0x2000 and number 1.
constexpr std::uint16_t kClassReady = 0x2000; // a pending error of this class gives way
constexpr ErrorCode kErrNoErrno{4096};        // errno 0: number 0, counts as no error

// One run-time error number and the code it is reported under. The code is kept as the bare 16-bit
// value and wrapped in an ErrorCode on lookup.
struct ErrnoRow
{
    int errnoValue;
    std::uint16_t code;
};

// Searched from front to back by ErrCodeOfErrno. The row for 0 is needed: without it an errno of 0
// would come back as kErrUnknownErrno, a real error, instead of a code that blocks nothing.
constexpr std::array kErrnoCodes{
    ErrnoRow{0, kErrNoErrno.value}, ErrnoRow{ENOENT, 28875}, ErrnoRow{E2BIG, 37270},
    ErrnoRow{ENOEXEC, 32870},       ErrnoRow{EBADF, 32972},  ErrnoRow{ENOMEM, 41364},
    ErrnoRow{EACCES, 12489},        ErrnoRow{EEXIST, 28880}, ErrnoRow{EXDEV, 29195},
    ErrnoRow{EINVAL, 33275},        ErrnoRow{EMFILE, 41363}, ErrnoRow{ENOSPC, 41362},
    ErrnoRow{EDOM, 37377},          ErrnoRow{ERANGE, 37375}, ErrnoRow{EDEADLOCK, 12506},
};

// Both ends belong to the range: 16435 is still a table expression error, while 16436 matches no
// range and no pair and ends as kErrTableEngine.
struct EngineRange
{
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t code;
};

// Engine codes that stand for whole ranges, and then the single pairs.
constexpr std::array kEngineRanges{
    EngineRange{16385, 16435, kErrTableExpression.value},
    EngineRange{16452, 16461, kErrTableExpression.value},
    EngineRange{12304, 12308, 29180},
};

// The engine's internal error 4096 would read as class 1 number 0, which is no error: it is
// reported as a table-engine code without a pair of its own.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 42> kEnginePairs{{
    {4096, 57445},  {4097, 32874},  {4098, 57445},  {4099, 20581},  {4100, 33277},  {4101, 20981},
    {4102, 29183},  {4103, 29173},  {4104, 41364},  {4105, 41364},  {4106, 20581},  {4107, 57445},
    {4108, 41061},  {4109, 12489},  {4110, 36965},  {4111, 57445},  {4801, 32975},  {4802, 20585},
    {4803, 33276},  {4804, 33276},  {12289, 16986}, {12290, 32872}, {12291, 57445}, {12292, 20985},
    {12293, 32872}, {12294, 41363}, {12295, 28878}, {12296, 57445}, {12297, 16988}, {12298, 57445},
    {12299, 16990}, {12300, 57445}, {12301, 20984}, {12302, 16986}, {12303, 20984}, {12309, 37270},
    {12310, 32973}, {12311, 12506}, {12312, 32972}, {12313, 12506}, {12314, 12506}, {12315, 41364},
}};

constexpr std::uint16_t kFirstEngineCode = 4096;   // below it an engine code is an errno
constexpr std::uint16_t kEngineCancelled = 0x8001; // the engine stopped at the user's Cancel

/// The recording step that every ErrSet variant ends in.
ErrorCode Record(ErrorCode code, ErrSource source, std::uint16_t sourceCode, const ErrArg& arg,
                 ErrArgKind kind)
{
    // Three outcomes: code 0 clears the state, a standing error keeps its place and its code is
    // returned, and otherwise the new error is recorded and its own code returned. Callers learn
    // whether their error was taken by comparing the result with what they passed.
    ErrState& state = Err();
    if (code.value == 0) {
        state.isPending = false;
        // Clearing ends the Silent level only; a different level stays until ErrSetSilent or
        // ErrReset changes it. ErrForgetSince has to work around this.
        if (state.silence == ErrSilence::Silent)
            state.silence = ErrSilence::Normal;
        state.pending = PendingError{};
        return state.pending.code;
    }
    // A pending code whose number is 0 is no error and must not block the next one.
    if (state.isPending && state.pending.code.IsError() && state.pending.code.Class() != kClassReady)
        return state.pending.code;
    // The text is built before the state changes, so an exception while formatting leaves the
    // earlier record as it was.
    std::string text = ErrFormatArgument(arg, kind, code == kErrReadyText);
    state.isPending = true;
    // An error raised during a script call turns a Normal level into Silent. A level the caller
    // has already chosen is left alone.
    if ((KeyMode() & kKeyModeScript) != 0 && state.silence == ErrSilence::Normal)
        state.silence = ErrSilence::Silent;
    PendingError& pending = state.pending;
    // Starting from an empty record drops the detail, the context and the shown and logged marks
    // of the previous error, which would otherwise be taken for those of the new one.
    pending = PendingError{};
    pending.code = code;
    pending.source = source;
    pending.sourceCode = sourceCode;
    pending.text = std::move(text);
    return code;
}

// Text and an empty argument give 0. A double loses its fraction towards zero and is held to the
// 32-bit range: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
std::int32_t AsInteger(const ErrArg& arg)
{
    if (const auto* value = std::get_if<std::int32_t>(&arg))
        return *value;
    if (const auto* value = std::get_if<double>(&arg)) {
        // NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so
        // it has to be caught first.
        if (!std::isfinite(*value))
            return 0;
        // The clamp comes before the cast because converting a double outside the target's range
        // is undefined.
        const double clamped =
            std::clamp(std::trunc(*value), double(std::numeric_limits<std::int32_t>::min()),
                       double(std::numeric_limits<std::int32_t>::max()));
        return static_cast<std::int32_t>(clamped);
    }
    return 0;
}

// Numbers are turned into text, so a text kind given a number still shows it; an empty argument
// gives an empty string.
std::string AsText(const ErrArg& arg)
{
    if (const auto* text = std::get_if<std::string>(&arg))
        return *text;
    if (const auto* value = std::get_if<std::int32_t>(&arg))
        return std::to_string(*value);
    if (const auto* value = std::get_if<double>(&arg))
        return MsgFormat("%g", *value);
    return {};
}

double AsDouble(const ErrArg& arg)
{
    if (const auto* value = std::get_if<double>(&arg))
        return *value;
    return AsInteger(arg);
}

// Keeps the low 16 bits and reads them as signed: 70000 is 0x11170, which leaves 0x1170 or 4464,
// and 65535 becomes -1. A double is clamped to 32 bits by AsInteger before it is narrowed here.
std::int16_t AsShort(const ErrArg& arg)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(AsInteger(arg) & 0xFFFF));
}

/// Formats an argument with the format message of its kind. Looking the format up records no
/// error (the error being recorded must not be displaced by one about its own text), and a format
/// missing from the system text file shows the bare value, so that no error loses its argument.
template <typename Value, typename... More>
std::string FormatArgument(MessageNumber format, const Value& value, const More&... more)
{
    const std::string text = MsgTextUnchecked(format);
    // An empty format covers both a missing group and an item without text. The fallback prints
    // the value alone and drops the further arguments: a size of 300 shows as "300".
    if (text.empty())
        return MsgFormat(std::is_same_v<Value, std::string> ? "%s"
                         : std::is_same_v<Value, double>    ? "%g"
                                                            : "%d",
                         value);
    return MsgFormat(std::string_view(text), value, more...);
}

} // namespace

// The state is built on the first call, so it can be used while other files' static objects are
// still being initialised.
ErrState& Err()
{
    static ErrState state;
    return state;
}

// A text shorter than the limit comes back whole, since substr stops at its end. The count is in
// bytes, not characters.
std::string Cut(std::string_view text, std::size_t limit)
{
    return std::string(text.substr(0, limit));
}

std::string ErrFormatArgument(const ErrArg& arg, ErrArgKind kind, bool readyText)
{
    // Tested before the kind, because AsInteger would turn an empty argument into 0 and the
    // message would show a number nobody passed.
    if (std::holds_alternative<std::monostate>(arg))
        return {};
    std::string text;
    switch (kind) {
    case ErrArgKind::Long:
        text = FormatArgument(kMsgErrArgLong, AsInteger(arg));
        break;
    case ErrArgKind::FileName:
        text = FormatArgument(kMsgErrArgFileName, AsText(arg));
        break;
    case ErrArgKind::Short:
        text = FormatArgument(kMsgErrArgShort, AsShort(arg));
        break;
    case ErrArgKind::Text:
        text = FormatArgument(kMsgErrArgText, AsText(arg));
        break;
    case ErrArgKind::Short4:
        text = FormatArgument(kMsgErrArgSystemNumber, AsShort(arg));
        break;
    // The -1 follows the size as a second format argument, so the message text can refer to it.
    case ErrArgKind::ShortWithMinusOne:
        text = FormatArgument(kMsgErrArgSize, AsShort(arg), -1);
        break;
    case ErrArgKind::Short7:
        text = FormatArgument(kMsgErrArgNumber, AsShort(arg));
        break;
    case ErrArgKind::Text8:
        text = FormatArgument(kMsgErrArgName, AsText(arg));
        break;
    case ErrArgKind::Long9:
        text = FormatArgument(kMsgErrArgLongSize, AsInteger(arg));
        break;
    case ErrArgKind::Long10:
        text = FormatArgument(kMsgErrArgFeature, AsInteger(arg));
        break;
    case ErrArgKind::Long11:
        text = FormatArgument(kMsgErrArgLongValue, AsInteger(arg));
        break;
    case ErrArgKind::Double:
        text = FormatArgument(kMsgErrArgDouble, AsDouble(arg));
        break;
    case ErrArgKind::None:
    case ErrArgKind::Nothing:
        break;
    }
    // The limit applies to the finished text, words of the format included. A kind outside the
    // enumeration matches no case and leaves the text empty.
    return Cut(text, readyText || kind == ErrArgKind::FileName ? kErrPathTextMax : kErrTextMax);
}

ErrorCode ErrSet(ErrorCode code, const ErrArg& arg, ErrArgKind kind)
{
    return Record(code, ErrSource::Code, code.value, arg, kind);
}

ErrorCode ErrCodeOfErrno(int errnoValue)
{
    const auto row = std::find_if(kErrnoCodes.begin(), kErrnoCodes.end(),
                                  [errnoValue](const ErrnoRow& r) { return r.errnoValue == errnoValue; });
    return row == kErrnoCodes.end() ? kErrUnknownErrno : ErrorCode{row->code};
}

ErrorCode ErrSetErrno(const ErrArg& arg, ErrArgKind kind)
{
    // errno is read before anything else runs, since library calls made while formatting may
    // overwrite it. The code and the recorded source number then come from the same value.
    const int error = errno;
    return Record(ErrCodeOfErrno(error), ErrSource::RuntimeErrno, static_cast<std::uint16_t>(error), arg,
                  kind);
}

// Codes below 4096 are looked up as errno values, then the ranges are tried, then the pairs. No
// pair lies inside a range, so the order of the last two does not affect the result. For example 2
// gives the code of ENOENT, 12306 falls in 12304 to 12308 and gives 29180, and 9999 matches
// nothing and gives kErrTableEngine.
ErrorCode ErrCodeOfTable(std::uint16_t engineCode)
{
    if (engineCode < kFirstEngineCode)
        return ErrCodeOfErrno(engineCode);
    for (const EngineRange& range : kEngineRanges)
        if (engineCode >= range.first && engineCode <= range.last)
            return ErrorCode{range.code};
    const auto pair = std::find_if(kEnginePairs.begin(), kEnginePairs.end(),
                                   [engineCode](const auto& p) { return p.first == engineCode; });
    return pair == kEnginePairs.end() ? kErrTableEngine : ErrorCode{pair->second};
}

ErrorCode ErrSetTable(std::uint16_t engineCode, const ErrArg& arg, ErrArgKind kind)
{
    // Returns before Record is reached, so an older pending error is neither cleared nor replaced.
    if (engineCode == kEngineCancelled)
        return {}; // the user's Cancel, which the caller's result carries: not an error
    // errno takes the engine's value even when an older error keeps this one from being recorded.
    if (engineCode < kFirstEngineCode)
        errno = engineCode;
    return Record(ErrCodeOfTable(engineCode), ErrSource::TableEngine, engineCode, arg, kind);
}

ErrorCode ErrSetReadyText(std::string_view text, std::string_view detail)
{
    const ErrorCode result = ErrSet(kErrReadyText, std::string(text), ErrArgKind::Text);
    // An older ready text is of the class that gives way, so this result can only mean that the
    // text of this call was recorded. Otherwise the detail would be attached to somebody else's
    // error.
    if (result == kErrReadyText) {
        // Text, one line break and detail together fit kErrPathTextMax: a text of 100 bytes leaves
        // the limit less 101. The min keeps the unsigned subtraction from wrapping when the text
        // alone fills the limit; the room is then 0.
        const std::size_t room = kErrPathTextMax - std::min(kErrPathTextMax, Err().pending.text.size() + 1);
        Err().pending.detail = Cut(detail, room);
    }
    return result;
}

// Call it after the error has been set, because recording or clearing an error empties the
// context. It writes to the current record without asking whether an error is pending.
void ErrSetContext(std::int32_t number, std::string_view text)
{
    Err().pending.contextNumber = number;
    Err().pending.contextText = Cut(text, kErrContextMax);
}

std::uint16_t ErrCode()
{
    return Err().pending.code.Number();
}

std::uint16_t ErrClass()
{
    return Err().pending.code.Class();
}

ErrorCode ErrCodeFull()
{
    return Err().pending.code;
}

// Pass the ErrCodeFull value taken before the attempt. If that was already an error, nothing is
// cleared, so the older error survives the attempt.
void ErrForgetSince(ErrorCode before)
{
    if (before.IsError())
        return;
    // Clearing through ErrSet would drop Silent to Normal, so the level is saved and put back.
    // Without this a script call would start showing boxes after a forgotten error.
    const ErrSilence silence = Err().silence;
    ErrSet(kErrNone);
    Err().silence = silence;
}

// Returns the previous level, so that a caller can restore it afterwards.
ErrSilence ErrSetSilent(ErrSilence level)
{
    return std::exchange(Err().silence, level);
}

ErrSilence ErrIsSilent()
{
    return Err().silence;
}

// Unlike ErrSet with code 0, this also drops the log path, the flushing mark and whatever silence
// level is set.
void ErrReset()
{
    Err() = ErrState{};
}
