// What one search or positioning step through an index found. Shared by the key-search walks and
// by positioning through an index.
#pragma once

#include "qel/error.h"

#include <cstdint>

/// The answer of one step: a record, the end of the order or of the matches, or a failure.
enum class Found
{
    Record,
    End,
    Failed,
};

/// The answer of an engine step that returns a record or a negative value: a negative value is a
/// failure when it left a new pending error, else the end (the name index answers a key past its
/// last one with -2 and no error, a table skip past an end kDbfMoveFailed). Under an error that was
/// pending already only -1 can be taken for the end.
inline Found DbFoundOfEngine(std::int32_t r, bool errorBefore)
{
    if (r >= 0)
        return Found::Record;
    if (errorBefore)
        return r == -1 ? Found::End : Found::Failed;
    return ErrCodeFull().IsError() ? Found::Failed : Found::End;
}
