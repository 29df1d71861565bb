// Formatted print and scan with printf and scanf formats, type-checked and locale-free.
//
// Formats often come from the system text file, so they are checked when they run: a conversion
// that does not suit its argument, or a missing argument, is a failure, never undefined
// behaviour. Output is a std::string, so it is never cut and never overruns. Numbers are always
// written and read with '.' as the decimal point, whatever the process locale; conversion to the
// user's separators is StrNumToUser's job.
#pragma once

#include <array>
#include <cstdio>
#include <fmt/printf.h>
#include <span>
#include <string>
#include <string_view>
#include <variant>

/// Formats with printf conventions. An empty text when the format does not suit the arguments.
std::string StrVPrintf(std::string_view format, fmt::printf_args args);

template <typename... Args> std::string StrPrintf(std::string_view format, const Args&... args)
{
    return StrVPrintf(format, fmt::make_printf_args(args...));
}

/// Writes the formatted text to a stream. Returns the number of characters written, or -1 when
/// the text is empty (also when the format does not suit the arguments) or the write fails.
int StrVFprintf(std::FILE* stream, std::string_view format, fmt::printf_args args);

template <typename... Args> int StrFprintf(std::FILE* stream, std::string_view format, const Args&... args)
{
    return StrVFprintf(stream, format, fmt::make_printf_args(args...));
}

/// A place that StrScanf stores a converted field in. %s and %c need a std::string, or a char for
/// one character; integers, floating numbers and texts each need their own kind of target.
using ScanTarget = std::variant<short*, unsigned short*, int*, unsigned*, long*, unsigned long*, long long*,
                                unsigned long long*, float*, double*, char*, std::string*>;

/// Reads fields from text by a scanf format (white space, literal characters, %%, and the
/// conversions d i u o x X f e g E G s c with an optional * and width; length modifiers are
/// accepted and ignored, the target's type decides). Stops at the first field that does not
/// match or does not suit its target. Returns the number of fields stored; -1 when the text ends
/// before the first conversion.
int StrVScanf(std::string_view text, std::string_view format, std::span<const ScanTarget> targets);

template <typename... Targets>
int StrScanf(std::string_view text, std::string_view format, Targets*... targets)
{
    const std::array<ScanTarget, sizeof...(Targets)> list{ScanTarget{targets}...};
    return StrVScanf(text, format, list);
}
