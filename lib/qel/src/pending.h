// The one pending error of the process and its companions, shared by the files of the error path.
#pragma once

#include "qel/error.h"

#include <string>

struct PendingError
{
    ErrorCode code;
    ErrSource source = ErrSource::Code;
    std::uint16_t sourceCode = 0;
    std::string text;   // the formatted argument, or the ready text of 8193
    std::string detail; // the detail of ErrShowText2, kept apart from the text
    std::int32_t contextNumber = 0;
    std::string contextText;
    bool shown = false;
    bool logged = false;
};

struct ErrState
{
    PendingError pending;
    bool isPending = false; // recorded and not yet shown
    bool flushing = false;  // ErrFlush runs
    ErrSilence silence = ErrSilence::Normal;
    std::string logPath;
};

ErrState& Err();

/// Records a ready text with its detail (code 8193); the detail stays apart from the text.
ErrorCode ErrSetReadyText(std::string_view text, std::string_view detail);

/// The argument formatted by its kind through the kind's format message, cut to kErrTextMax
/// characters; a file name, and the text of a ready text, to kErrPathTextMax.
std::string ErrFormatArgument(const ErrArg& arg, ErrArgKind kind, bool readyText = false);

/// Cuts a byte text to at most `limit` bytes.
std::string Cut(std::string_view text, std::size_t limit);
