// The call marshaller of the record, property, query and file calls (see kvocall.h).
//
// Order of effects of one call: the call scope opens (a session, the nesting count, no error
// left from before); every argument is converted and checked; the implementation runs with the
// program's floating-point environment, errors logged rather than shown and the key mode of
// script calls; its outputs are copied back only when it succeeded and every output fits; the
// nesting count drops; a failure is reported. Nothing is written to the host's memory before
// every argument was checked.
#include "kvocall.h"

#include "cmd/hosterror.h"
#include "cmd/session.h"
#include "kvoimpl.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"

#include <cstring>
#include <exception>
#include <limits>
#include <messages/cmd.h>

namespace {

/// A count that stands for the whole array.
constexpr std::int32_t kWholeArray = -8;

/// Records kBadValue with a message text formatted with the argument's position (1-based).
bool ArgFailure(MessageNumber message, std::size_t position)
{
    ErrSet(KvoError::kBadValue, MsgFormat(message, static_cast<int>(position)), ErrArgKind::Text);
    return false;
}

bool ArgFailure(MessageNumber message)
{
    ErrSet(KvoError::kBadValue, MsgText(message), ErrArgKind::Text);
    return false;
}

/// The element count of an array argument of the element type; false (error recorded) when the
/// array is not one.
bool ArrayOf(const TavorArray* array, KvoElement element, std::size_t position, std::int32_t& count)
{
    if (array == nullptr)
        return ArgFailure(MessageNumber{kMsgScriptArgMissing}, position);
    if (array->dimensions <= 0)
        return ArgFailure(MessageNumber{kMsgScriptArrayEmpty});
    const auto size = element == KvoElement::Real   ? sizeof(double)
                      : element == KvoElement::Long ? sizeof(std::int32_t)
                                                    : sizeof(const char*);
    if (array->elementSize != static_cast<std::int32_t>(size))
        return ArgFailure(MessageNumber{kMsgScriptArrayShape}, position);
    const auto n = KvoArrayCount(array);
    if (!n)
        return ArgFailure(MessageNumber{kMsgScriptArrayShape}, position);
    if (*n == 0)
        return ArgFailure(MessageNumber{kMsgScriptArrayEmpty});
    count = *n;
    return true;
}

/// The count of a counted argument against its array's n elements: -8 is all of them; a negative
/// count or one above n fails.
bool CountOf(const std::int32_t* given, std::int32_t n, std::size_t position, std::int32_t& count)
{
    if (given == nullptr)
        return ArgFailure(MessageNumber{kMsgScriptArgMissing}, position);
    count = *given == kWholeArray ? n : *given;
    if (count < 0)
        return ArgFailure(MessageNumber{kMsgScriptCountNegative});
    if (count > n)
        return ArgFailure(MessageNumber{kMsgScriptCountTooLarge});
    return true;
}

/// Converts an array argument at host word p. The counted kinds give the count at p and the array
/// in the next host word, which word then passes. False with the error recorded.
bool ConvertArray(const KvoArgDef& def, const KvoHostCall& host, const void* p, std::size_t& word,
                  std::size_t position, KvoValue& value)
{
    const bool counted = def.kind == KvoArgKind::CountedArray || def.kind == KvoArgKind::TextArray;
    const auto* given = counted ? static_cast<const std::int32_t*>(p) : nullptr;
    const std::size_t arrayPosition = counted ? word + 1 : position;
    const auto* array = static_cast<const TavorArray*>(counted ? host.args[word++] : p);
    const KvoElement element = def.kind == KvoArgKind::TextArray ? KvoElement::None : def.element;
    std::int32_t n = 0;
    if (!ArrayOf(array, element, arrayPosition, n))
        return false;
    std::int32_t count = n;
    if (counted && !CountOf(given, n, position, count))
        return false;
    value.number = count;
    if (def.kind == KvoArgKind::TextArray) {
        // Every element is copied, whatever the count; the implementation gets `count`.
        const auto* texts = static_cast<const char* const*>(array->data);
        for (std::int32_t i = 0; i < n; ++i)
            value.texts.emplace_back(texts[i] != nullptr ? texts[i] : "");
        value.texts.resize(static_cast<std::size_t>(count));
    } else if (element == KvoElement::Real) {
        value.reals = {static_cast<double*>(array->data), static_cast<std::size_t>(count)};
    } else {
        value.longs = {static_cast<std::int32_t*>(array->data), static_cast<std::size_t>(count)};
    }
    return true;
}

/// Converts a single-valued argument at host word p; an output text's buffer goes to outText.
/// False with the error recorded.
bool ConvertScalar(const KvoArgDef& def, const void* p, std::size_t position, KvoValue& value,
                   TavorText*& outText)
{
    switch (def.kind) {
    case KvoArgKind::Long:
    case KvoArgKind::NegatedLong: {
        if (p == nullptr)
            return ArgFailure(MessageNumber{kMsgScriptArgMissing}, position);
        const std::int32_t v = *static_cast<const std::int32_t*>(p);
        if (def.kind == KvoArgKind::NegatedLong && v == std::numeric_limits<std::int32_t>::min())
            return ArgFailure(MessageNumber{kMsgScriptArrayShape}, position);
        value.number = def.kind == KvoArgKind::NegatedLong ? -v : v;
        return true;
    }
    case KvoArgKind::Real:
        if (p == nullptr)
            return ArgFailure(MessageNumber{kMsgScriptArgMissing}, position);
        value.real = *static_cast<const double*>(p);
        return true;
    case KvoArgKind::Text:
        value.text = static_cast<const char*>(p);
        return true;
    case KvoArgKind::OutLong:
        if (p == nullptr)
            return ArgFailure(MessageNumber{kMsgScriptArgMissing}, position);
        value.outLong = static_cast<std::int32_t*>(const_cast<void*>(p));
        return true;
    case KvoArgKind::OutText:
        outText = static_cast<TavorText*>(const_cast<void*>(p));
        if (outText == nullptr || outText->data == nullptr || outText->size <= 0)
            return ArgFailure(MessageNumber{kMsgScriptArgMissing}, position);
        return true;
    default:
        return true;
    }
}

bool IsArray(KvoArgKind kind)
{
    return kind == KvoArgKind::Array || kind == KvoArgKind::SizedArray || kind == KvoArgKind::CountedArray ||
           kind == KvoArgKind::TextArray;
}

/// Converts the host's arguments by the call's table row; false with the error recorded.
bool Convert(const KvoCallDef& call, const KvoHostCall& host, KvoArgs& args,
             std::vector<TavorText*>& outTexts)
{
    std::size_t word = 0; // the host argument being read
    for (const KvoArgDef& def : call.args) {
        if (def.kind == KvoArgKind::None)
            break;
        KvoValue value;
        const std::size_t position = word + 1;
        const void* p = host.args[word++];
        TavorText* outText = nullptr;
        const bool converted = IsArray(def.kind) ? ConvertArray(def, host, p, word, position, value)
                                                 : ConvertScalar(def, p, position, value, outText);
        if (!converted)
            return false;
        args.values.push_back(std::move(value));
        outTexts.push_back(outText);
    }
    if (call.result == KvoResultKind::Text &&
        (host.resultText == nullptr || host.resultText->data == nullptr || host.resultText->size <= 0))
        return ArgFailure(MessageNumber{kMsgScriptArgMissing}, word + 1);
    return true;
}

/// True when the text fits the host's buffer with its NUL.
bool Fits(const TavorText* buffer, const std::string& text)
{
    return text.size() < static_cast<std::size_t>(buffer->size);
}

void CopyText(TavorText* buffer, const std::string& text)
{
    std::memcpy(buffer->data, text.c_str(), text.size() + 1);
}

/// Copies the outputs back once every one of them fits; false (error recorded, nothing copied)
/// when one does not.
bool CopyOut(const KvoCallDef& call, const KvoHostCall& host, KvoArgs& args,
             const std::vector<TavorText*>& outTexts)
{
    for (std::size_t i = 0; i < outTexts.size(); ++i)
        if (outTexts[i] != nullptr && !Fits(outTexts[i], args[i].outText))
            return ArgFailure(MessageNumber{kMsgScriptTextBufferShort}, i + 1);
    if (call.result == KvoResultKind::Text && !Fits(host.resultText, args.resultText))
        return ArgFailure(MessageNumber{kMsgScriptTextBufferShort}, outTexts.size() + 1);
    for (std::size_t i = 0; i < outTexts.size(); ++i)
        if (outTexts[i] != nullptr)
            CopyText(outTexts[i], args[i].outText);
    if (call.result == KvoResultKind::Text)
        CopyText(host.resultText, args.resultText);
    return true;
}

} // namespace

std::optional<std::int32_t> KvoArrayCount(const TavorArray* array)
{
    if (array == nullptr || array->data == nullptr || array->dimensions <= 0 ||
        array->dimensions > TAVOR_MAX_DIMENSIONS)
        return std::nullopt;
    std::int64_t count = 1;
    for (std::int32_t d = 0; d < array->dimensions; ++d) {
        const TavorBounds& b = array->bounds[d];
        const std::int64_t length = static_cast<std::int64_t>(b.upper) - b.lower + 1;
        if (length <= 0)
            return std::int32_t{0};
        count *= length;
        if (count > TAVOR_MAX_ELEMENTS)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(count);
}

void KvoReportError(const char* prefix, bool outermost)
{
    const std::int32_t number = HostPendingErrorNumber(HostFamily::Calls);
    std::string text = std::string(prefix) + HostPendingErrorText();
    if (text.size() > kHostErrorTextMax)
        text.resize(kHostErrorTextMax);
    if (outermost) {
        ErrSetSilent(ErrSilence::Normal);
        ErrFlush();
        KeySetMode(false);
    }
    ErrSet(kErrNone);
    HostRaise(number, text);
}

std::int32_t KvoCall(const KvoCallDef& call, const KvoHostCall& host, double* real)
{
    if (real != nullptr)
        *real = 0;
    ScriptCallScope scope;
    if (!scope.Open())
        return call.result == KvoResultKind::Long ? 0 : kKvoFailed;
    KvoArgs args;
    std::vector<TavorText*> outTexts;
    bool ok = false;
    // No exception leaves an export: running out of memory fails the call like any failure.
    try {
        ok = Convert(call, host, args, outTexts);
        if (ok) {
            ErrSetSilent(ErrSilence::Silent);
            KeySetMode(true);
            ScmdFpEnter();
            const std::int32_t result = call.implementation(args);
            ScmdFpLeave();
            ok = result != kKvoFailed && CopyOut(call, host, args, outTexts);
        }
    } catch (const std::exception&) {
        ScmdFpLeave();
        ErrSet(kErrNone);
        ErrSet(KvoError::kNoMemory);
        ok = false;
    }
    scope.Leave();
    if (!ok)
        KvoReportError(call.prefix, scope.Outermost());
    switch (call.result) {
    case KvoResultKind::Status:
    case KvoResultKind::Text:
        return ok ? kKvoOk : kKvoFailed;
    case KvoResultKind::Long:
        return args.resultLong;
    case KvoResultKind::Real:
        if (real != nullptr)
            *real = args.resultReal;
        return ok ? kKvoOk : kKvoFailed;
    }
    return kKvoFailed;
}
