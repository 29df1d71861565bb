// The error-trap bracket of the index layers: a stack of callbacks pushed around work whose lower
// layers raise their errors (the compound-index engine, the name index, the edit store).
//
// A raise goes to the innermost callback only, which answers whether it consumed the error. The
// stack is strictly nested: IxTrapGuard pushes in its constructor and pops in its destructor. An
// error that no callback consumes becomes the pending error, with its text as argument.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

/// What a trap callback answers.
enum class IxTrapAnswer : int
{
    Consumed = 0,
    PassOn = 2,
};

/// A raised error.
struct IxTrapError
{
    std::uint16_t classBits = 0; // bits 12-15
    std::uint16_t number = 0;    // bits 0-11
    std::string_view text;       // valid during the call only
    std::int16_t textKind = 0;   // 3: the text is the error's own text
    std::uint16_t mode = 0;      // 1: the raiser only asks; traps pass the error on untouched
};

/// The text kind of an error raised with a text of its own.
inline constexpr std::int16_t kIxTextOwn = 3;
/// The class of errors of the index layers.
inline constexpr std::uint16_t kIxErrorClass = 0xE000;

using IxTrapCallback = std::function<IxTrapAnswer(const IxTrapError&)>;

class IxTrapGuard
{
public:
    explicit IxTrapGuard(IxTrapCallback callback);
    ~IxTrapGuard();
    IxTrapGuard(const IxTrapGuard&) = delete;
    IxTrapGuard& operator=(const IxTrapGuard&) = delete;
};

/// Calls the innermost callback; PassOn when none is pushed.
IxTrapAnswer IxTrapRaise(const IxTrapError& error);

/// Raises an error of the index layers' class and, unless a callback consumed it, records it as
/// the pending error (the text as its argument).
void IxRaise(std::uint16_t number, std::string_view text = {});

int IxTrapDepth();
