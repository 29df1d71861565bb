// The error-trap service: a stack of callbacks that code pushes around work whose lower layers
// report errors by raising them (the compound-index engine, the name index, the edit store).
//
// A raise goes to the innermost callback only, which answers whether it consumed the error. The
// stack is strictly nested: TrapGuard pushes in its constructor and pops in its destructor.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

/// What a trap callback answers.
enum class TrapAnswer : int
{
    Consumed = 0, // the error is dealt with
    PassOn = 2,   // the error stands; the raiser reports it
};

/// The mode of a raise whose raiser only asks: traps then pass the error on untouched.
inline constexpr std::uint16_t kTrapOnlyAsks = 1;

/// A raised error.
struct TrapError
{
    std::uint16_t classBits = 0; // the class in bits 12-15
    std::uint16_t number = 0;    // the number in bits 0-11
    std::string_view text;       // valid during the call only
    std::int16_t textKind = 0;
    std::uint16_t mode = 0; // kTrapOnlyAsks or 0
};

using TrapCallback = std::function<TrapAnswer(const TrapError&)>;

/// Pushes a trap for the lifetime of the guard.
class TrapGuard
{
public:
    explicit TrapGuard(TrapCallback callback);
    ~TrapGuard();
    TrapGuard(const TrapGuard&) = delete;
    TrapGuard& operator=(const TrapGuard&) = delete;
};

/// Calls the innermost trap with the error and returns its answer; PassOn when no trap is pushed.
TrapAnswer TrapRaise(const TrapError& error);

/// The number of traps pushed.
int TrapDepth();
