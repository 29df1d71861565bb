// Errors of the table engine and the expression language, and the trap frames that catch them.
//
// Engine and language code raise an error instead of returning it: AdlRaise throws an AdlError to
// the innermost trap frame that accepts its code. A frame accepts every code (filter 0) or one
// code; a frame that has taken an error takes no other, so an error raised while its handler still
// runs goes to the next frame outward. Frames are strictly nested: each is a guard object that
// lives for one call level. With no frame to take it, an error shows the box "Untrapped Database
// Error" and ends the program through the shell. No AdlError crosses Qt or an exported function:
// whoever calls the engine or the language from outside pushes a frame first.
#pragma once

#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using AdlCode = std::uint16_t;

/// Codes raised by the table engine and the expression language; all but the run-time error
/// numbers (0 to 36) have an entry in the code table.
inline constexpr AdlCode kAdlErrShareRefused = 13; // a write into a table opened read-only (EACCES)
/// Another program (another run of this one, most often) holds a lock on the file: the run-time
/// number of a refused lock, which the pending error reports as a file locked by another program.
inline constexpr AdlCode kAdlErrFileLocked = EDEADLK;
inline constexpr AdlCode kAdlErrNoSpace = 28; // a write wrote fewer bytes than asked (ENOSPC)
inline constexpr AdlCode kAdlErrInternal = 0x1000;
inline constexpr AdlCode kAdlErrShortRead = 0x1001;
inline constexpr AdlCode kAdlErrPattern = 0x1005;       // a wildcard pattern failed; MAPSCALE's range
inline constexpr AdlCode kAdlErrNumberTooWide = 0x1006; // a number does not fit its column
inline constexpr AdlCode kAdlErrNoMemory = 0x1008;
inline constexpr AdlCode kAdlErrType = 0x4002;           // an operand or argument of the wrong kind
inline constexpr AdlCode kAdlErrArgumentCount = 0x4003;  // too few or too many arguments
inline constexpr AdlCode kAdlErrDateArithmetic = 0x4004; // date + date, number - date
inline constexpr AdlCode kAdlErrAlias = 0x4005;
inline constexpr AdlCode kAdlErrTwoOperands = 0x4006;
inline constexpr AdlCode kAdlErrBadCharacter = 0x4007;
inline constexpr AdlCode kAdlErrMissingOperand = 0x4008;
inline constexpr AdlCode kAdlErrCallNotName = 0x400B;
inline constexpr AdlCode kAdlErrUnknownFunction = 0x400C;
inline constexpr AdlCode kAdlErrUnopenedBracket = 0x400D;
inline constexpr AdlCode kAdlErrNotAfterOperand = 0x400E;
inline constexpr AdlCode kAdlErrOperatorForOperand = 0x400F;
inline constexpr AdlCode kAdlErrUnavailable = 0x4010;
inline constexpr AdlCode kAdlErrNotDate = 0x4013;
inline constexpr AdlCode kAdlErrSubscript = 0x4018;
inline constexpr AdlCode kAdlErrBracketMismatch = 0x401A;
inline constexpr AdlCode kAdlErrTextTooLong = 0x401C;
inline constexpr AdlCode kAdlErrNegativeLength = 0x401D;
inline constexpr AdlCode kAdlErrLogDomain = 0x4045;
inline constexpr AdlCode kAdlErrSqrtDomain = 0x4046;
inline constexpr AdlCode kAdlErrSubstrStart = 0x4047;
inline constexpr AdlCode kAdlErrUnclosedSubscript = 0x4048;
inline constexpr AdlCode kAdlErrUnclosedParen = 0x4049;
inline constexpr AdlCode kAdlErrUnterminatedText = 0x404A;
inline constexpr AdlCode kAdlErrStackFull = 0x404C;
inline constexpr AdlCode kAdlErrDivideByZero = 0x404D;
inline constexpr AdlCode kAdlErrNoWorkArea = 0x12C1;
inline constexpr AdlCode kAdlErrNoField = 0x12C2;       // no such field or column
inline constexpr AdlCode kAdlErrWrongType = 0x12C3;     // a column read or written as another type
inline constexpr AdlCode kAdlErrBadTypeLetter = 0x12C4; // a column type letter not C, D, F, L, M, N
// The table engine's own codes.
inline constexpr AdlCode kAdlErrBadHeader = 0x3001;   // a damaged .DBF header
inline constexpr AdlCode kAdlErrPathInvalid = 0x3003; // current key while the search path is invalid
inline constexpr AdlCode kAdlErrBadMode = 0x3004;
inline constexpr AdlCode kAdlErrBeforeFirst = 0x3005;
inline constexpr AdlCode kAdlErrNoFreeSlot = 0x3006;
inline constexpr AdlCode kAdlErrSlotTaken = 0x3007;
inline constexpr AdlCode kAdlErrNoIndex = 0x3008;
inline constexpr AdlCode kAdlErrBadIndex = 0x3009; // a damaged .NDX file
inline constexpr AdlCode kAdlErrBadOrder = 0x300A;
inline constexpr AdlCode kAdlErrNotInOrder = 0x300B;
inline constexpr AdlCode kAdlErrOldKeyKept = 0x300C;
inline constexpr AdlCode kAdlErrKeyExprTooLong = 0x300D;
inline constexpr AdlCode kAdlErrNotATable = 0x300E;
inline constexpr AdlCode kAdlErrBadKeyLength = 0x300F;
inline constexpr AdlCode kAdlErrBadColumnType = 0x3010;
inline constexpr AdlCode kAdlErrBadColumnName = 0x3011;
inline constexpr AdlCode kAdlErrDuplicateColumn = 0x3012;
inline constexpr AdlCode kAdlErrBadWidth = 0x3013;
inline constexpr AdlCode kAdlErrBadDecimals = 0x3014;
inline constexpr AdlCode kAdlErrNoSwapDir = 0x301B;
inline constexpr AdlCode kAdlErrCancelled = 0x8001; // the user stopped a long operation

/// Codes up to this one are run-time error numbers, whose texts are the C library's.
inline constexpr AdlCode kAdlLastErrno = 36;

/// The longest message that travels with an error; longer ones are cut.
inline constexpr std::size_t kAdlMessageMax = 79;

/// The error in flight: its code, its message (empty for none) and the depth of the frame that
/// takes it.
class AdlError : public std::exception
{
public:
    AdlError(AdlCode code, std::string message, std::size_t frame)
        : code_(code), message_(std::move(message)), frame_(frame)
    {
    }

    AdlCode Code() const { return code_; }
    const std::string& Message() const { return message_; }
    std::size_t Frame() const { return frame_; }
    const char* what() const noexcept override { return "table engine or expression error"; }

private:
    AdlCode code_;
    std::string message_;
    std::size_t frame_;
};

/// Raises the error with a message (cut to 79 characters; empty for none). Does not return.
[[noreturn]] void AdlRaise(AdlCode code, std::string_view message = {});

/// AdlRaise without a message.
[[noreturn]] void AdlRaiseCode(AdlCode code);

/// AdlRaise with errno as the code; an errno of 0 or one beyond the run-time range (whose code
/// would have no text) raises EIO.
[[noreturn]] void AdlRaiseErrno(std::string_view message = {});
[[noreturn]] void AdlRaiseSysError();

/// Raises kAdlErrInternal with the message "Source file %s, Line %d".
[[noreturn]] void AdlRaiseInternal(std::string_view sourceFile, int line);
#define ADL_RAISE_INTERNAL() AdlRaiseInternal(__FILE__, __LINE__)

/// The text of a code: for codes 0 to 36 the C library's text of that error number; for a code
/// of the table its message; for any other "Unknown exception: %X" with the code.
std::string AdlErrorText(AdlCode code);

/// True when the code has an entry in the code table.
bool AdlIsKnownCode(AdlCode code);

/// One frame of the trap stack, pushed for the guard's lifetime. A catch site that receives an
/// AdlError rethrows it unless Owns says the error was raised to this frame.
class AdlTrapFrame
{
public:
    explicit AdlTrapFrame(AdlCode filter = 0);
    ~AdlTrapFrame();
    AdlTrapFrame(const AdlTrapFrame&) = delete;
    AdlTrapFrame& operator=(const AdlTrapFrame&) = delete;

    bool Owns(const AdlError& error) const { return error.Frame() == depth_; }

private:
    std::size_t depth_;
};

/// Runs body inside a trap frame with the filter; returns the error the frame took, or nothing
/// when body returned normally. Errors the frame does not accept pass on outward.
template <typename Body> std::optional<AdlError> AdlTrap(Body&& body, AdlCode filter = 0)
{
    AdlTrapFrame frame(filter);
    try {
        std::forward<Body>(body)();
    } catch (const AdlError& error) {
        if (!frame.Owns(error))
            throw;
        return error;
    }
    return std::nullopt;
}

/// The number of frames pushed now (0 outside every frame).
std::size_t AdlTrapDepth();
