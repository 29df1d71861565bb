// Host errors: how a failing script call reaches the host. The C interface's last error (a number
// and a text) and its raise hook, the numbering of each call family, and the scope that every
// exported call opens first.
//
// Invariants: a call's scope clears the last host error and any error left pending from before,
// so one call's failure never masks the next call's; when the scope ends, the key mode and the
// silent level are what they were before the call, so an error raised later by the user's own
// work shows its box; a failure is shown in a box only when no other script call encloses it; a
// call that succeeds leaves no host error, though a call nested in it (from a callback) failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Host error numbers.
inline constexpr std::int32_t kHostErrorNoSession = 19000;   // TAVOR_ERROR_NO_SESSION
inline constexpr std::int32_t kHostErrorTooDeep = 19001;     // TAVOR_ERROR_TOO_DEEP
inline constexpr std::int32_t kHostErrorCallBase = 21000;    // first family: + the error's number
inline constexpr std::int32_t kHostErrorRequestBase = 20000; // second family: + class x 256 + number

/// The longest host error text.
inline constexpr std::size_t kHostErrorTextMax = 255;

/// Records the host error of the current call and hands it to the raise hook. The text is cut to
/// kHostErrorTextMax characters.
void HostRaise(std::int32_t number, std::string_view text);

/// Forgets the last host error (the start of every call).
void HostClearError();

/// The last host error's number (0 for none) and text.
std::int32_t HostLastError();
const std::string& HostLastErrorText();

/// The text of the pending error as a host sees it: its main text and, when there is one, a line
/// break and its detail.
std::string HostPendingErrorText();

/// The host error number of the pending error: 21000 + its number for the first family, 20000 +
/// its class (code >> 12) x 256 + its number for the second.
enum class HostFamily
{
    Calls,    // KVO... of the marshaller
    Requests, // KVOS... and KVOKVO... of the dispatcher
};
std::int32_t HostPendingErrorNumber(HostFamily family);

/// The scope of one exported call. Opening it checks for a session (else host error
/// kHostErrorNoSession), counts the call as nested (else kHostErrorTooDeep), clears the last host
/// error and any pending error, and keeps the key mode and the silent level; closing it ends the
/// nesting and puts both back. A call proceeds only when Open() is true.
class ScriptCallScope
{
public:
    ScriptCallScope();
    ~ScriptCallScope();
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

    bool Open() const { return open_; }

    /// Ends the nesting now (before the failure is reported, so that Outermost() tells whether
    /// another call encloses this one); the destructor then only restores the modes.
    void Leave();

    /// True when no other script call encloses this one (after Leave, or at depth 1 before it).
    bool Outermost() const;

private:
    bool open_ = false;
    bool nested_ = false;
    std::uint16_t keyMode_ = 0;
    std::int16_t silence_ = 0;
};
