// The resource log as a vector of release records with a fixed capacity.
#include "sys/rlog.h"

#include "qel/error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <unistd.h>
#include <vector>

struct ResourceLog
{
    struct Entry
    {
        bool inUse = false;
        RlogOp op = RlogOp::Call;
        RlogValue value = 0;
        RlogFunction call = nullptr;
        RlogFunctionWithValue callWithValue = nullptr;
    };

    std::vector<Entry> stack; // capacity is the stack size; at least one entry is allocated
    // The limit Append checks. It may be 0 while the vector still holds one entry.
    std::size_t stackSize = 0;
    std::size_t ringSize = 0;
    std::size_t count = 0;
    std::uint16_t flags = 0;
};

namespace {

// Where the log's internal warnings say they come from.
constexpr std::string_view kRlogModule = "rlogetrp";
constexpr int kRlogPushNullLine = 1346;
constexpr int kRlogPushFullLine = 1349;
constexpr int kRlogDestroyNullLine = 892;

constexpr std::size_t kOpTableSize = 43; // ops 0 to 42

// One table for all logs. It is built on first use, so releases can be set even during static
// initialisation. A null entry means that the op releases nothing.
std::array<RlogFunctionWithValue, kOpTableSize>& Releases()
{
    static std::array<RlogFunctionWithValue, kOpTableSize> releases{};
    return releases;
}

// A negative size asks for the default, while 0 stays 0 and gives a log that refuses each push
// with a warning.
std::size_t SizeOf(int size)
{
    return static_cast<std::size_t>(size < 0 ? kRlogDefaultSize : size);
}

void Append(ResourceLog* log, const ResourceLog::Entry& entry)
{
    if (log == nullptr) {
        ErrInternal(kErrWarning, "", kRlogModule, kRlogPushNullLine);
        return;
    }
    // A refused entry is not recorded, so RlogDestroy will not release its resource. With a stack
    // size of 2, this happens on the third push.
    if (log->count >= log->stackSize) {
        ErrInternal(kErrWarning, "", kRlogModule, kRlogPushFullLine);
        return;
    }
    log->stack[log->count++] = entry;
}

void Release(const ResourceLog::Entry& entry)
{
    switch (entry.op) {
    case RlogOp::Call:
        if (entry.call != nullptr)
            entry.call();
        return;
    case RlogOp::CallWithValue:
        if (entry.callWithValue != nullptr)
            entry.callWithValue(entry.value);
        return;
    case RlogOp::CloseStream:
        std::fclose(reinterpret_cast<std::FILE*>(entry.value));
        return;
    case RlogOp::CloseFile:
        ::close(static_cast<int>(entry.value));
        return;
    // The four ops above are fixed, so a release set for one of them in the table has no effect.
    // An op outside the table or without a release is passed over silently.
    default:
        if (const auto op = static_cast<std::size_t>(entry.op);
            op < kOpTableSize && Releases()[op] != nullptr)
            Releases()[op](entry.value);
        return;
    }
}

} // namespace

ResourceLog* RlogCreate(int stackSize, int ringSize, std::uint16_t flags)
{
    auto* log = new (std::nothrow) ResourceLog;
    if (log == nullptr)
        return nullptr;
    log->stackSize = SizeOf(stackSize);
    log->ringSize = SizeOf(ringSize);
    log->flags = flags;
    try {
        // Sized once here and not grown later, so Append only assigns and references to entries
        // stay valid. Running out of memory here gives null, just as it does for the log itself.
        log->stack.resize(std::max<std::size_t>(log->stackSize, 1));
    } catch (const std::bad_alloc&) {
        delete log;
        return nullptr;
    }
    return log;
}

// The function is used only when op is CallWithValue; for other ops Release takes no notice of it.
void RlogPush(ResourceLog* log, RlogOp op, RlogValue value, RlogFunctionWithValue function)
{
    Append(log, {true, op, value, nullptr, function});
}

void RlogPushOne(ResourceLog* log, RlogOp op, RlogValue value)
{
    RlogPush(log, op, value, nullptr);
}

void RlogPushCall(ResourceLog* log, RlogFunction function)
{
    Append(log, {true, RlogOp::Call, 0, function, nullptr});
}

void RlogDestroy(ResourceLog* log)
{
    if (log == nullptr) {
        ErrInternal(kErrWarning, "", kRlogModule, kRlogDestroyNullLine);
        return;
    }
    // Last in, first out: after pushing A, B and C, the releases run C, B, A, so a resource goes
    // before the earlier ones it may depend on.
    while (log->count > 0) {
        ResourceLog::Entry& entry = log->stack[--log->count];
        if (!entry.inUse)
            continue;
        entry.inUse = false; // marked free before it is released, so a re-entered destroy skips it
        Release(entry);
    }
    delete log;
}

int RlogCount(const ResourceLog* log)
{
    return log == nullptr ? 0 : static_cast<int>(log->count);
}

// The table is read at release time, so a change also applies to entries already pushed, and null
// turns the release off. An op outside the table is ignored.
void RlogSetRelease(RlogOp op, RlogFunctionWithValue release)
{
    if (const auto index = static_cast<std::size_t>(op); index < kOpTableSize)
        Releases()[index] = release;
}
