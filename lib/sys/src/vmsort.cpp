// Quicksort and binary search over records in virtual memory; see sys/vmsort.h.
#include "sys/vmsort.h"

#include "sys/syserror.h"
#include "sys/vmheap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

/// The four record buffers of a sort and the array they work on.
class Records
{
public:
    Records(VmAddress base, std::uint32_t size) : base_(base), size_(size) {}

    bool Allocate()
    {
        const std::uint64_t bytes = std::uint64_t{size_} * 4;
        buffer_.reset(new (std::nothrow) std::byte[bytes]);
        return buffer_ != nullptr;
    }

    std::uint32_t Size() const { return size_; }
    std::byte* P() const { return buffer_.get(); }
    std::byte* H() const { return buffer_.get() + size_; }
    std::byte* A() const { return buffer_.get() + 2 * std::size_t{size_}; }
    std::byte* B() const { return buffer_.get() + 3 * std::size_t{size_}; }

    void Read(std::byte* into, std::int64_t i) const { vmread(into, Address(i), size_); }
    void Write(std::int64_t i, const std::byte* from) const { vmwrite(Address(i), from, size_); }

private:
    VmAddress Address(std::int64_t i) const { return base_ + static_cast<VmAddress>(i) * size_; }

    VmAddress base_;
    std::uint32_t size_;
    std::unique_ptr<std::byte[]> buffer_;
};

struct Range
{
    std::int64_t lo;
    std::int64_t hi;
};

/// Orders records lo, mid and hi among themselves (so the largest waits at hi and the smallest
/// at mid), then moves the median to lo as the pivot, leaving it in P. Sorted and reversed ranges
/// are then split in the middle, and so are the parts they leave.
void PlaceMedianFirst(const Records& r, std::int64_t lo, std::int64_t hi, const VmCompare& compare)
{
    const std::int64_t mid = lo + (hi - lo) / 2;
    // A, P and B hold the records of lo, mid and hi; sort the three so that A <= P <= B.
    r.Read(r.A(), lo);
    r.Read(r.P(), mid);
    r.Read(r.B(), hi);
    bool changed = false;
    auto order = [&](std::byte* x, std::byte* y) {
        if (compare(x, y) > 0) {
            std::memcpy(r.H(), x, r.Size());
            std::memcpy(x, y, r.Size());
            std::memcpy(y, r.H(), r.Size());
            changed = true;
        }
    };
    order(r.A(), r.P());
    order(r.P(), r.B());
    order(r.A(), r.P());
    // The median goes to lo, the smallest to mid, the largest to hi.
    r.Write(lo, r.P());
    r.Write(mid, r.A());
    if (changed)
        r.Write(hi, r.B());
}

/// Partitions [lo, hi] around the pivot in P at lo and returns the pivot's final place.
std::int64_t Partition(const Records& r, std::int64_t lo, std::int64_t hi, const VmCompare& compare)
{
    std::int64_t i = lo + 1, j = hi;
    auto scanUp = [&] {
        while (i <= j) {
            r.Read(r.A(), i);
            if (compare(r.P(), r.A()) <= 0)
                return;
            ++i;
        }
    };
    auto scanDown = [&] {
        while (true) {
            r.Read(r.B(), j);
            if (i > j || compare(r.B(), r.P()) <= 0)
                return;
            --j;
        }
    };
    scanUp();
    scanDown();
    while (i < j) {
        r.Write(i, r.B());
        r.Write(j, r.A());
        ++i;
        --j;
        scanUp();
        scanDown();
    }
    // Record j (in B) is not above the pivot: it goes to lo and the pivot to j.
    if (j != lo) {
        r.Write(lo, r.B());
        r.Write(j, r.P());
    }
    return j;
}

/// True when records lo to hi are in ascending order already. A range in order is left as it is
/// and written not at all, so an array in order may lie in a read-only range.
bool InOrder(const Records& r, std::int64_t lo, std::int64_t hi, const VmCompare& compare)
{
    r.Read(r.A(), lo);
    for (std::int64_t i = lo + 1; i <= hi; ++i) {
        r.Read(r.B(), i);
        if (compare(r.A(), r.B()) > 0)
            return false;
        std::memcpy(r.A(), r.B(), r.Size());
    }
    return true;
}

void SortRange(const Records& r, Range range, std::vector<Range>& stack, const VmCompare& compare)
{
    auto [lo, hi] = range;
    while (lo < hi) {
        if (hi - lo > 1 && InOrder(r, lo, hi, compare))
            return;
        if (hi - lo == 1) {
            r.Read(r.P(), lo);
            r.Read(r.H(), hi);
            if (compare(r.P(), r.H()) > 0) {
                r.Write(lo, r.H());
                r.Write(hi, r.P());
            }
            return;
        }
        PlaceMedianFirst(r, lo, hi, compare);
        const std::int64_t j = Partition(r, lo, hi, compare);
        // The larger part waits; the smaller goes on, so the stack stays shallow.
        if (j - lo > hi - j) {
            stack.push_back({lo, j - 1});
            lo = j + 1;
        } else {
            stack.push_back({j + 1, hi});
            hi = j - 1;
        }
    }
}

} // namespace

int vmsort(VmAddress base, std::uint32_t count, std::uint32_t recordSize, const VmCompare& compare)
{
    Records records(base, recordSize);
    if (!records.Allocate()) {
        const std::uint64_t bytes = std::uint64_t{recordSize} * 4;
        ErrSet(kErrOutOfMemory, static_cast<std::int32_t>(std::min<std::uint64_t>(bytes, INT32_MAX)),
               ErrArgKind::ShortWithMinusOne);
        return -1;
    }
    if (count < 2)
        return 0;
    std::vector<Range> stack;
    stack.reserve(kVmSortStackDepth);
    stack.push_back({0, std::int64_t{count} - 1});
    while (!stack.empty()) {
        const Range range = stack.back();
        stack.pop_back();
        SortRange(records, range, stack, compare);
    }
    return 0;
}

int vmbsearch(VmAddress base, const void* key, std::uint32_t count, std::uint32_t recordSize,
              const VmCompare& compare, std::uint32_t& position)
{
    if (recordSize > kVmSearchMaxRecord)
        return -1;
    position = 0;
    if (count == 0)
        return 0;
    std::array<std::byte, kVmSearchMaxRecord> record{};
    auto at = [&](std::int64_t i) { return base + static_cast<VmAddress>(i) * recordSize; };
    std::int64_t lo = 0, hi = std::int64_t{count} - 1, mid = 0;
    int c = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        vmread(record.data(), at(mid), recordSize);
        c = compare(key, record.data());
        if (c == 0)
            break;
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (c != 0) {
        position = static_cast<std::uint32_t>(c > 0 ? mid + 1 : mid);
        return 0;
    }
    while (mid > 0) {
        vmread(record.data(), at(mid - 1), recordSize);
        if (compare(key, record.data()) != 0)
            break;
        --mid;
    }
    position = static_cast<std::uint32_t>(mid);
    return 1;
}

std::int64_t vmfindrec(VmAddress base, const void* key, std::uint32_t count, std::uint32_t recordSize,
                       const VmCompare& compare)
{
    std::uint32_t position = 0;
    return vmbsearch(base, key, count, recordSize, compare, position) == 1 ? std::int64_t{position} : -1;
}

int DblCompare(const void* a, const void* b)
{
    double x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : x > y ? 1 : 0;
}
