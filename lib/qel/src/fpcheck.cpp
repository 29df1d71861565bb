// Floating-point results checked instead of trapped.
#include "qel/fpcheck.h"

#include "platform/msgbox.h"
#include "shell.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Classifies floating-point results after the calculation and gives each exception code a text.
// FpCheck runs its values through FpClassify, and ErrFpHandler shows the text of a code in a box
// when debugging is on.
struct FpText
{
    FpException code;
    std::string_view text;
};

constexpr std::array kFpTexts{
    FpText{FpException::InvalidOperation, "Invalid operation"},
    FpText{FpException::Denormal, "Denormal"},
    FpText{FpException::DivideByZero, "Divide by zero"},
    FpText{FpException::Overflow, "Overflow"},
    FpText{FpException::Underflow, "Underflow"},
    FpText{FpException::Inexact, "Inexact"},
    FpText{FpException::Unemulated, "Unemulated function"},
    FpText{FpException::SqrtOfNegative, "Sqrt of neg number"},
    FpText{FpException::StackOverflow, "FP stack overflow"},
    FpText{FpException::StackUnderflow, "FP stack underflow"},
    FpText{FpException::Signal, "SIGFPE"},
};
constexpr std::string_view kUnknownText = "Unknown";
constexpr char kFpCaption[] = "Tavor FP Error";

} // namespace

std::string_view FpExceptionText(FpException code)
{
    // A code without a row, such as None, gets "Unknown".
    const auto row =
        std::find_if(kFpTexts.begin(), kFpTexts.end(), [code](const FpText& t) { return t.code == code; });
    return row == kFpTexts.end() ? kUnknownText : row->text;
}

FpException FpClassify(double value)
{
    if (std::isnan(value))
        return FpException::InvalidOperation;
    // Only the result is seen, so 1.0 / 0.0 counts as Overflow just as 1e308 * 10 does; 0.0 / 0.0
    // is a NaN and was caught above.
    if (std::isinf(value))
        return FpException::Overflow;
    return FpException::None;
}

FpException FpCheck(std::initializer_list<double> values)
{
    // The first bad value in list order decides the code.
    for (const double value : values)
        if (const FpException exception = FpClassify(value); exception != FpException::None)
            return exception;
    return FpException::None;
}

int ErrFpHandler(FpException code)
{
    // At debug level 0 nothing is shown; the return value is 0 either way.
    if (ShellDebugLevel() != 0)
        MsgBox(WindowHandle{}, std::string(FpExceptionText(code)), kFpCaption,
               MsgBoxStyle::Ok | MsgBoxStyle::IconStop | MsgBoxStyle::TaskModal);
    return 0;
}
