// The mapping of a table window's rows to records, filled a chunk at a time.

#include "db/seek.h"
#include "db/walk.h"
#include "tablestate.h"

#include <algorithm>

// Sizes a vector of chunk slots for the row count and leaves them empty, so that a lookup fills
// just the chunk its row falls in by seeking along the index order. Loaded chunks then serve as
// starting points for their neighbours. Binding a record changes a loaded chunk and may extend the
// row count, while the search for a record looks through loaded chunks alone, so neither reads the
// database. Resetting drops the loaded chunks and is needed before rows of a new order are looked
// up.
void RowMap::Reset(std::int32_t count)
{
    count_ = std::max(count, 0);
    chunks_.clear();
    chunks_.resize(static_cast<std::size_t>((count_ + kRowChunk - 1) / kRowChunk));
}

FeatureHandle RowMap::Lookup(MapDatabase& db, LayerId layer, IndexId index, RecordSetHandle set,
                             std::int32_t row)
{
    if (row < 0 || row >= count_)
        return {};
    const auto chunk = static_cast<std::size_t>(row / kRowChunk);
    if (!chunks_[chunk] && !Fill(db, layer, index, set, chunk))
        return {};
    return (*chunks_[chunk])[static_cast<std::size_t>(row % kRowChunk)];
}

void RowMap::Bind(std::int32_t row, FeatureHandle record)
{
    if (row < 0)
        return;
    // A row past the end extends the map: with 10 rows, binding row 12 makes the count 13.
    if (row >= count_) {
        count_ = row + 1;
        chunks_.resize(static_cast<std::size_t>((count_ + kRowChunk - 1) / kRowChunk));
    }
    auto& chunk = chunks_[static_cast<std::size_t>(row / kRowChunk)];
    if (!chunk)
        return; // filled from the order when it is first asked for
    auto& entries = *chunk;
    const auto at = static_cast<std::size_t>(row % kRowChunk);
    if (entries.size() <= at)
        entries.resize(at + 1);
    entries[at] = record;
}

std::int32_t RowMap::FindRecord(FeatureHandle record) const
{
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        if (!chunks_[c])
            continue;
        const auto& entries = *chunks_[c];
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == record)
                return static_cast<std::int32_t>(c) * kRowChunk + static_cast<std::int32_t>(i);
    }
    // Also the result for a record whose chunk has not been loaded, so -1 does not prove that the
    // record is absent from the order.
    return -1;
}

/// Positions once on the chunk's first row, from the nearest known record or end of the order,
/// then steps through the chunk. Rows past a premature end of the order keep no record.
bool RowMap::Fill(MapDatabase& db, LayerId layer, IndexId index, RecordSetHandle set, std::size_t chunk)
{
    const std::int32_t first = static_cast<std::int32_t>(chunk) * kRowChunk;
    // The last chunk may be short: with chunks of 100 and 250 rows, chunk 2 starts at row 200 and
    // holds 50.
    const std::int32_t size = std::min(kRowChunk, count_ - first);
    auto entries = std::make_unique<std::vector<FeatureHandle>>(static_cast<std::size_t>(size));
    FeatureHandle record;
    if (chunk > 0 && chunks_[chunk - 1] && chunks_[chunk - 1]->back().Valid())
        record = DbSeekRecord(db, layer, chunks_[chunk - 1]->back(), 1, kSeekFrom, index, set);
    else if (chunk + 1 < chunks_.size() && chunks_[chunk + 1] && chunks_[chunk + 1]->front().Valid())
        record = DbSeekRecord(db, layer, chunks_[chunk + 1]->front(), -size, kSeekFrom, index, set);
    else if (first <= count_ - 1 - first) {
        // The nearer end saves steps: of 1000 rows, row 200 is reached by 200 steps from the first
        // record, row 800 by 199 back from the last.
        record = DbSeekRecord(db, layer, {}, 0, kSeekFirst, index, set);
        if (record.Valid() && first > 0)
            record = DbSeekRecord(db, layer, record, first, kSeekFrom, index, set);
    } else {
        record = DbSeekRecord(db, layer, {}, 0, kSeekLast, index, set);
        if (record.Valid() && first < count_ - 1)
            record = DbSeekRecord(db, layer, record, -(count_ - 1 - first), kSeekFrom, index, set);
    }
    for (std::int32_t i = 0; i < size && record.Valid(); ++i) {
        (*entries)[static_cast<std::size_t>(i)] = record;
        if (i + 1 < size)
            record = DbSeekRecord(db, layer, record, 1, kSeekFrom, index, set);
    }
    // Stored even when the order ended early, so the same rows are not sought again at the next
    // lookup.
    chunks_[chunk] = std::move(entries);
    return true;
}
