// Floating-point failures. Traps stay masked for the whole run, so an invalid operation, a division
// by zero or an overflow never interrupts the arithmetic: it leaves a NaN or an infinity in the
// result. Code that must not go on with such a value (the coordinate projections) checks its
// results with FpCheck and fails with kFpFailed; everywhere else the value flows on as it is.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

/// The exception codes of the floating-point handler.
enum class FpException : std::uint8_t
{
    None = 0,
    InvalidOperation = 0x81,
    Denormal = 0x82,
    DivideByZero = 0x83,
    Overflow = 0x84,
    Underflow = 0x85,
    Inexact = 0x86,
    Unemulated = 0x87,
    SqrtOfNegative = 0x88,
    StackOverflow = 0x8A,
    StackUnderflow = 0x8B,
    Signal = 0x8C,
};

/// The result with which a computation reports a floating-point failure.
inline constexpr int kFpFailed = -6;

/// The text of an exception code ("Divide by zero"); "Unknown" for a code not in the table.
std::string_view FpExceptionText(FpException code);

/// The exception that a result stands for: InvalidOperation for a NaN, Overflow for an infinity,
/// None for a finite value.
FpException FpClassify(double value);

/// None when every value is finite, else the exception of the first value that is not.
FpException FpCheck(std::initializer_list<double> values);

/// Reports an exception that code outside the checked computations met: in debug mode (the shell's
/// debug level above 0) shows its text in a box captioned "Tavor FP Error"; returns 0.
int ErrFpHandler(FpException code);
