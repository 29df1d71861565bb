// What one search or positioning step through an index found, and where it leaves the current
// layer's parts. Shared by the key-search walks and by positioning through an index.
#pragma once

#include "db/database.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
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

/// Records the record (-1 for none) as the current record of the current layer's geographic or
/// table part; a change clears the part's in-step byte, since its partner is no longer known.
inline void RecSetPartCurrent(MapDatabase& db, bool geographic, std::int32_t record)
{
    LayerRecord* part = geographic ? LyrCurrentGeo(db) : LyrCurrentTable(db);
    if (!part)
        return;
    const RecordNumber number{record < 0 ? -1 : record};
    if (part->currentRecord != number)
        part->recordLoaded = 0;
    part->currentRecord = number;
}
