// The graphics layer's module state, its start-up and its shutdown.
#include "graf/startup.h"

#include "graf/brush.h"
#include "graf/fill.h"
#include "graf/styles.h"
#include "graf/text.h"
#include "graf/transform.h"
#include "state.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// A record's last three 2-byte words are its state words: a 20-byte record has them at offsets 14,
// 16 and 18.
constexpr std::size_t kStateWords = 3;
constexpr std::size_t kWord = 2;

/// The records of the last device start-up (the shutdown clears words of them).
GrafDeviceRecords& Devices()
{
    static GrafDeviceRecords records;
    return records;
}

// A word that would run past the end is left alone, so the offset StateWordsAt gives for a short
// record clears nothing.
void ClearWord(std::span<std::byte> record, std::size_t at)
{
    if (at + kWord <= record.size())
        std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(at), kWord, std::byte{0});
}

/// Where a record's first state word starts; past the record when it is too short.
std::size_t StateWordsAt(std::span<const std::byte> record)
{
    return record.size() >= kStateWords * kWord ? record.size() - kStateWords * kWord : record.size();
}

void ClearFirstWords(std::span<std::byte> record)
{
    // Eight bytes is the least at which word 0 and the first state word, then at offset 2, do not
    // overlap.
    if (record.size() < kStateWords * kWord + kWord)
        return;
    ClearWord(record, 0);
    ClearWord(record, StateWordsAt(record));
}

void ShutdownDevices()
{
    GrafDeviceRecords& d = Devices();
    ClearFirstWords(d.pageTemplate);
    // Read before the reset to None below, since it picks which output record to clear.
    const auto kind = static_cast<int>(SGrafOutputKind());
    if (kind >= 0 && kind < static_cast<int>(d.outputs.size()))
        ClearFirstWords(d.outputs[static_cast<std::size_t>(kind)]);
    SGrafSetOutputKind(OutputKind::None);
}

std::unique_ptr<GrafState>& Holder()
{
    static std::unique_ptr<GrafState> state;
    return state;
}
} // namespace

void SGrafResetTransformsIn(TransformState& t);

GrafState* g_grafState = nullptr;

GrafState& GrafMakeState()
{
    auto& state = Holder();
    if (!state) {
        state = std::make_unique<GrafState>();
        // Works on the new state directly, as g_grafState is not set until below.
        SGrafResetTransformsIn(state->transform);
    }
    g_grafState = state.get();
    return *state;
}

void GrafStart(const GrafStartOptions& options)
{
    // A repeated start drops the old state, so that Graf() below builds one with start-up values.
    if (Holder())
        GrafStop();
    Graf();
    SGrafSetFillSizePref(options.fillSizePref);
}

void GrafStop()
{
    if (!Holder())
        return;
    // Both frees come before the reset: a Graf() call after it would make a new state.
    SGrafFreeFontObjects();
    SGrafBrushCacheFree();
    Holder().reset();
    g_grafState = nullptr;
}

void GrafAddConfigBlocks(TokBlkTable& table)
{
    TokBlockSpec spec;
    spec.name = "FillInfo";
    spec.reader = LOAD_FILLS;
    spec.mask = kTokAllBlocks;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    TokBlkAdd(table, spec);
}

bool SGrafInitDevices(ResourceLog* log, const GrafDeviceRecords& records)
{
    // Copies views, not bytes: the caller's record memory must still be valid when ShutdownDevices
    // runs.
    Devices() = records;
    for (std::span<std::byte> record : records.outputs)
        if (record.size() >= kStateWords * kWord)
            for (std::size_t w = 0; w < kStateWords; ++w)
                ClearWord(record, StateWordsAt(record) + w * kWord);
    // The template takes output 0 with its state words already cleared, cut to the shorter of the
    // two.
    const std::size_t copied = std::min(records.outputs[0].size(), records.pageTemplate.size());
    if (copied != 0)
        std::memmove(records.pageTemplate.data(), records.outputs[0].data(), copied);
    SGrafSelectDevice(OutputKind::PageWindow);
    RlogPushCall(log, ShutdownDevices);
    return true;
}
