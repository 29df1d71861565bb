// Host errors: the last error of the C interface, its raise hook and box hook, the numbering of
// the two call families and the scope of one exported call.
#include "cmd/hosterror.h"

#include "cmd/exports.h"
#include "cmd/session.h"
#include "platform/msgbox.h"
#include "platform/scriptapp.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/key.h"

#include <messages/cmd.h>

namespace {

struct HostErrorState
{
    std::int32_t number = 0;
    std::string text;
    /// The nesting depth of script calls when the error was raised: a failing call raises after
    /// it has left its own level, so an error raised deeper came from a call nested in this one.
    int depth = 0;
    TavorRaiseHook hook = nullptr;
    void* hookContext = nullptr;
};

HostErrorState& Host()
{
    static HostErrorState state;
    return state;
}

/// The text of a message, or the fallback when the system text file is not open (a call before
/// SDLLINIT, or after SDLLTERM, has none).
std::string TextOr(MessageNumber number, const char* fallback)
{
    std::string text = MsgText(number);
    if (text.empty()) {
        ErrSet(kErrNone);
        text = fallback;
    }
    return text;
}

constexpr const char* kNoSessionFallback = "No script session: start the library with SDLLINIT first.";
constexpr const char* kTooDeepFallback = "Script calls are nested too deeply.";

} // namespace

void HostRaise(std::int32_t number, std::string_view text)
{
    HostErrorState& host = Host();
    host.number = number;
    host.text.assign(text.substr(0, kHostErrorTextMax));
    host.depth = ScmdCallDepth();
    if (host.hook != nullptr) {
        // The hook may call the library again: it gets a copy that such calls cannot change.
        const std::string copy = host.text;
        host.hook(number, copy.c_str(), host.hookContext);
    }
}

void HostClearError()
{
    Host().number = 0;
    Host().text.clear();
}

std::int32_t HostLastError()
{
    return Host().number;
}

const std::string& HostLastErrorText()
{
    return Host().text;
}

std::string HostPendingErrorText()
{
    const ErrInfo info = ErrGetInfo();
    std::string text = info.mainText;
    if (!info.detailText.empty())
        text += "\n" + info.detailText;
    return text;
}

std::int32_t HostPendingErrorNumber(HostFamily family)
{
    const ErrorCode code = ErrCodeFull();
    if (family == HostFamily::Calls)
        return kHostErrorCallBase + code.Number();
    return kHostErrorRequestBase + (code.value >> 12) * 256 + code.Number();
}

ScriptCallScope::ScriptCallScope()
{
    HostClearError();
    if (ScmdSession() == nullptr) {
        HostRaise(kHostErrorNoSession, TextOr(kMsgScriptNoSession, kNoSessionFallback));
        return;
    }
    if (ScmdNestCall(+1) < 0) {
        HostRaise(kHostErrorTooDeep, TextOr(kMsgScriptTooDeep, kTooDeepFallback));
        return;
    }
    nested_ = true;
    open_ = true;
    keyMode_ = KeyMode();
    silence_ = static_cast<std::int16_t>(ErrIsSilent());
    ErrSet(kErrNone);
}

ScriptCallScope::~ScriptCallScope()
{
    Leave();
    if (!open_)
        return;
    // A call that succeeds leaves no host error, not even one of a call that a callback made
    // inside it; a failure of this call was raised at the depth it left to.
    if (Host().number != 0 && Host().depth > ScmdCallDepth())
        HostClearError();
    KeySetMode((keyMode_ & kKeyModeScript) != 0);
    ErrSetSilent(static_cast<ErrSilence>(silence_));
    // A host without an event loop of its own gets the screen updated and the posted events
    // delivered once its call is over.
    if (ScmdCallDepth() == 0 && FrameworkOwnedByScript())
        WindowPumpEvents(PumpMode::All);
}

void ScriptCallScope::Leave()
{
    if (nested_) {
        ScmdNestCall(-1);
        nested_ = false;
    }
}

bool ScriptCallScope::Outermost() const
{
    return ScmdCallDepth() == (nested_ ? 1 : 0);
}

TAVOR_API int32_t TavorLastError(void)
{
    return HostLastError();
}

TAVOR_API int32_t TavorLastErrorText(TavorText* text)
{
    const std::string& last = HostLastErrorText();
    if (text == nullptr || text->data == nullptr || text->size < 0 ||
        last.size() >= static_cast<std::size_t>(text->size))
        return -1;
    last.copy(text->data, last.size());
    text->data[last.size()] = '\0';
    return static_cast<int32_t>(last.size());
}

TAVOR_API void TavorSetRaiseHook(TavorRaiseHook hook, void* context)
{
    Host().hook = hook;
    Host().hookContext = context;
}

TAVOR_API void TavorSetBoxHook(TavorBoxHook hook, void* context)
{
    if (hook == nullptr) {
        MsgBoxSetResponder({});
        return;
    }
    MsgBoxSetResponder([hook, context](const MsgBoxRequest& request) {
        const int32_t answer = hook(request.text.c_str(), request.caption.c_str(),
                                    static_cast<int32_t>(static_cast<unsigned>(request.style)), context);
        switch (answer) {
        case TAVOR_ANSWER_CANCEL:
            return MsgBoxAnswer::Cancel;
        case TAVOR_ANSWER_YES:
            return MsgBoxAnswer::Yes;
        case TAVOR_ANSWER_NO:
            return MsgBoxAnswer::No;
        default:
            return MsgBoxAnswer::Ok;
        }
    });
}
