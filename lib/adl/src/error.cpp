// The trap-frame stack, AdlRaise and the texts of the engine's and the language's codes.
#include "adl/error.h"

#include "platform/msgbox.h"
#include "qel/message.h"
#include "qel/shell.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <messages/adl.h>
#include <vector>

namespace {

/// The exit code of a program ended by an untrapped error.
constexpr int kUntrappedExitCode = 1;

// Raises errors as exceptions aimed at one frame of a stack of filters, and turns codes into
// texts. An AdlTrapFrame pushes its filter when built and removes it when destroyed, so the stack
// follows the nesting of scopes. AdlRaise searches from the innermost frame outward, marks the one
// that matches and throws an AdlError carrying its position; if none matches, the error is shown
// and the program ends. The other raising functions only settle the code or message and then call
// AdlRaise.
struct CodeText
{
    // Searched from front to back for equality, so the entries need no sorting, and the first of
    // two equal codes would win.
    AdlCode code;
    MessageNumber text;
};

/// The code table, in the order the codes were defined.
constexpr CodeText kCodeTable[] = {
    {0x1000, kMsgAdlErr1000}, {0x1001, kMsgAdlErr1001}, {0x1005, kMsgAdlErr1005}, {0x1006, kMsgAdlErr1006},
    {0x1008, kMsgAdlErr1008}, {0x1009, kMsgAdlErr1009}, {0x100A, kMsgAdlErr100A}, {0x100B, kMsgAdlErr100B},
    {0x100C, kMsgAdlErr100C}, {0x100D, kMsgAdlErr100D}, {0x100E, kMsgAdlErr100E}, {0x3001, kMsgAdlErr3001},
    {0x3003, kMsgAdlErr3003}, {0x3004, kMsgAdlErr3004}, {0x3005, kMsgAdlErr3005}, {0x3006, kMsgAdlErr3006},
    {0x3007, kMsgAdlErr3007}, {0x3008, kMsgAdlErr3008}, {0x3009, kMsgAdlErr3009}, {0x300A, kMsgAdlErr300A},
    {0x300B, kMsgAdlErr300B}, {0x300C, kMsgAdlErr300C}, {0x300D, kMsgAdlErr300D}, {0x300E, kMsgAdlErr300E},
    {0x300F, kMsgAdlErr300F}, {0x3010, kMsgAdlErr3010}, {0x3011, kMsgAdlErr3011}, {0x3012, kMsgAdlErr3012},
    {0x3013, kMsgAdlErr3013}, {0x3014, kMsgAdlErr3014}, {0x3015, kMsgAdlErr3015}, {0x3016, kMsgAdlErr3016},
    {0x3017, kMsgAdlErr3017}, {0x3018, kMsgAdlErr3018}, {0x3019, kMsgAdlErr3019}, {0x301A, kMsgAdlErr301A},
    {0x301B, kMsgAdlErr301B}, {0x4001, kMsgAdlErr4001}, {0x4002, kMsgAdlErr4002}, {0x4003, kMsgAdlErr4003},
    {0x4004, kMsgAdlErr4004}, {0x4005, kMsgAdlErr4005}, {0x4006, kMsgAdlErr4006}, {0x4007, kMsgAdlErr4007},
    {0x4008, kMsgAdlErr4008}, {0x4009, kMsgAdlErr4009}, {0x400A, kMsgAdlErr400A}, {0x400B, kMsgAdlErr400B},
    {0x400C, kMsgAdlErr400C}, {0x400D, kMsgAdlErr400D}, {0x400E, kMsgAdlErr400E}, {0x400F, kMsgAdlErr400F},
    {0x4010, kMsgAdlErr4010}, {0x4012, kMsgAdlErr4012}, {0x4013, kMsgAdlErr4013}, {0x4014, kMsgAdlErr4014},
    {0x4015, kMsgAdlErr4015}, {0x4016, kMsgAdlErr4016}, {0x4017, kMsgAdlErr4017}, {0x4018, kMsgAdlErr4018},
    {0x401A, kMsgAdlErr401A}, {0x401B, kMsgAdlErr401B}, {0x401C, kMsgAdlErr401C}, {0x401D, kMsgAdlErr401D},
    {0x401E, kMsgAdlErr401E}, {0x401F, kMsgAdlErr401F}, {0x4020, kMsgAdlErr4020}, {0x4021, kMsgAdlErr4021},
    {0x4023, kMsgAdlErr4023}, {0x4024, kMsgAdlErr4024}, {0x4025, kMsgAdlErr4025}, {0x4028, kMsgAdlErr4028},
    {0x4029, kMsgAdlErr4029}, {0x402A, kMsgAdlErr402A}, {0x402B, kMsgAdlErr402B}, {0x402D, kMsgAdlErr402D},
    {0x4032, kMsgAdlErr4032}, {0x402E, kMsgAdlErr402E}, {0x402F, kMsgAdlErr402F}, {0x4030, kMsgAdlErr4030},
    {0x4033, kMsgAdlErr4033}, {0x4031, kMsgAdlErr4031}, {0x4044, kMsgAdlErr4044}, {0x4045, kMsgAdlErr4045},
    {0x4046, kMsgAdlErr4046}, {0x4047, kMsgAdlErr4047}, {0x4048, kMsgAdlErr4048}, {0x4049, kMsgAdlErr4049},
    {0x404A, kMsgAdlErr404A}, {0x404B, kMsgAdlErr404B}, {0x404C, kMsgAdlErr404C}, {0x404D, kMsgAdlErr404D},
    {0x12C1, kMsgAdlErr12C1}, {0x12C2, kMsgAdlErr12C2}, {0x12C3, kMsgAdlErr12C3}, {0x12C4, kMsgAdlErr12C4},
};

/// One pushed frame: its filter, or kTaken once it has taken an error.
constexpr std::int32_t kTaken = -1;

/// The pushed frames, innermost last; constant-initialised, so reaching it costs no guard.
constinit std::vector<std::int32_t> frames;

std::vector<std::int32_t>& Frames()
{
    return frames;
}

std::string CutMessage(std::string_view message)
{
    // substr limits the count to what is there, so a short or empty message passes whole.
    return std::string(message.substr(0, kAdlMessageMax));
}

[[noreturn]] void Untrapped(AdlCode code, const std::string& message)
{
    const std::string text = message.empty()
                                 ? MsgFormat(kMsgAdlUntrappedText, AdlErrorText(code))
                                 : MsgFormat(kMsgAdlUntrappedTextMessage, AdlErrorText(code), message);
    MsgBox(ShellFrameWindow(), text, MsgText(kMsgAdlUntrappedCaption),
           MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
    ShellExit(kUntrappedExitCode);
    std::abort(); // an installed exit that returns leaves nowhere to go
}

} // namespace

// depth_ counts from 1 and is taken before the push: a frame built inside two others gets 3, the
// number AdlRaise hands to AdlError when it picks that frame.
AdlTrapFrame::AdlTrapFrame(AdlCode filter) : depth_(Frames().size() + 1)
{
    Frames().push_back(filter);
}

// Cuts the stack back to its size before the constructor ran, whether or not the frame has taken
// an error.
AdlTrapFrame::~AdlTrapFrame()
{
    // Frames are strictly nested, so this one is the innermost.
    Frames().resize(depth_ - 1);
}

std::size_t AdlTrapDepth()
{
    return Frames().size();
}

void AdlRaise(AdlCode code, std::string_view message)
{
    std::vector<std::int32_t>& frames = Frames();
    // Copied before the search, so a failing allocation leaves no frame marked as taken.
    std::string copy = CutMessage(message);
    for (std::size_t i = frames.size(); i > 0; --i) {
        std::int32_t& filter = frames[i - 1];
        // Filter 0 accepts any code. A taken frame no longer matches, so an error raised while it
        // is still on the stack goes further out: with filters 0 and 0x3001, a first 0x3001 is
        // thrown for frame 2, and a second one, raised during its handling, for frame 1.
        if (filter == 0 || filter == code) {
            filter = kTaken;
            throw AdlError(code, std::move(copy), i);
        }
    }
    // Reached with an empty stack, and also when the frames present are taken or filter for other
    // codes.
    Untrapped(code, copy);
}

void AdlRaiseCode(AdlCode code)
{
    AdlRaise(code, {});
}

void AdlRaiseErrno(std::string_view message)
{
    // Read first, before another call can change it. Zero or a number above kAdlLastErrno becomes
    // EIO, because AdlErrorText would look up a larger number as a code of the table.
    const int number = errno;
    AdlRaise(static_cast<AdlCode>(number > 0 && number <= kAdlLastErrno ? number : EIO), message);
}

void AdlRaiseSysError()
{
    AdlRaiseErrno({});
}

void AdlRaiseInternal(std::string_view sourceFile, int line)
{
    AdlRaise(kAdlErrInternal, MsgFormat(kMsgAdlSourceLine, std::string(sourceFile), line));
}

// Only the table counts here: an errno code such as ENOENT is reported as unknown, although
// AdlErrorText has a text for it.
bool AdlIsKnownCode(AdlCode code)
{
    return std::any_of(std::begin(kCodeTable), std::end(kCodeTable),
                       [code](const CodeText& entry) { return entry.code == code; });
}

std::string AdlErrorText(AdlCode code)
{
    if (code <= kAdlLastErrno)
        return std::strerror(code);
    for (const CodeText& entry : kCodeTable)
        if (entry.code == code)
            return MsgText(entry.text);
    // A code missing from the table still gets a text, which is given its number.
    return MsgFormat(kMsgAdlUnknownException, static_cast<unsigned>(code));
}
