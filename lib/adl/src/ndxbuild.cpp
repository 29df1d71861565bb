// Index build and reindex; see ndxbuild.h.
//
// Sort entries are (key, record) pairs ordered by key, then by record number, so that equal keys
// stay in record order as the index maintenance keeps them. Keys are sorted in memory up to the
// sort memory; beyond it each full buffer is sorted and written as a run of a work file, and the
// runs are merged in one pass. The tree builder takes the sorted entries one at a time.
#include "adl/ndxbuild.h"

#include "adl/error.h"
#include "adl/ndx.h"
#include "lecodec.h"
#include "ndxtree.h"
#include "sys/swapdir.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <queue>

namespace {

// Between the start of the expression and the first mark lie 128 - 24 = 104 bytes.
constexpr std::size_t kOffExpression = 24, kOffMark1 = 128, kOffMark2 = 130;
constexpr std::uint16_t kMark1 = 0x2393, kMark2 = 0x1012;
constexpr char kWorkFileExtension[] = ".$$x";   // the sort runs of a build
constexpr std::size_t kWriteBatch = 1 << 20;    // tree blocks written together
constexpr std::size_t kRunReadBuffer = 1 << 16; // bytes read at a time from each run
constexpr std::uint32_t kProgressStep = 128;    // keys between progress reports
constexpr double kCollectShare = 50;            // percent of the progress for reading the keys

// Shared by all builds: once a SortBuffer holds this many bytes, 256 MiB at first, it is written
// out as a run.
std::size_t sortMemory = std::size_t{256} << 20;

// Fixes the key layout for a whole build. Character keys are blank-padded to length; numeric and
// date keys are doubles of 8 bytes.
struct KeyFormat
{
    KeyType type = KeyType::Character;
    std::uint16_t length = 0;
};

// The expression is copied without a length test, so CheckFormat must have passed it. The block
// starts as zeros, and the zero left after the expression is what ends it when the index is
// opened.
std::array<std::uint8_t, kNdxBlock> HeaderBlock(const NdxHeader& header, std::string_view expression)
{
    std::array<std::uint8_t, kNdxBlock> block{};
    NdxEncodeHeader(header, block.data());
    std::memcpy(block.data() + kOffExpression, expression.data(), expression.size());
    LePut16(block.data() + kOffMark1, kMark1);
    LePut16(block.data() + kOffMark2, kMark2);
    return block;
}

// Describes an index without keys: block 0 is the header and block 1 an empty root leaf, hence a
// count of 2. TreeBuilder resets root and block count to number its own pages.
NdxHeader EmptyHeader(KeyFormat format)
{
    NdxHeader header;
    header.root = 1;
    header.blockCount = 2;
    header.keyLength = format.length;
    header.entrySize = NdxEntrySize(format.length);
    // The division drops the remainder: an entry size of 20 gives 504 / 20 = 25 keys.
    header.keysPerBlock = static_cast<std::uint16_t>(504 / header.entrySize);
    header.keyType = format.type;
    return header;
}

// The upper limit on the key length also protects TreeBuilder, whose Entry holds at most
// kNdxMaxKeyLength key bytes.
void CheckFormat(std::string_view path, std::string_view expression, KeyFormat format)
{
    if (expression.size() > kNdxMaxKeyExpressionLength)
        AdlRaise(kAdlErrKeyExprTooLong, path);
    if (format.length < 1 || format.length > kNdxMaxKeyLength)
        AdlRaise(kAdlErrBadKeyLength, path);
}

/// Writes tree blocks in ascending order through one buffer.
class BlockWriter
{
public:
    // Nothing is written on destruction, so the owner must call Flush after the last block.
    explicit BlockWriter(EngFile& file) : file_(file) {}

    void Write(std::uint32_t block, const std::uint8_t* page)
    {
        // Only consecutive blocks share a batch. With three blocks pending from block 5, block 8
        // joins them and any other number writes them out first.
        if (!pending_.empty() && block != first_ + pending_.size() / kNdxBlock)
            Flush();
        if (pending_.empty())
            first_ = block;
        pending_.insert(pending_.end(), page, page + kNdxBlock);
        if (pending_.size() >= kWriteBatch)
            Flush();
    }

    void Flush()
    {
        if (pending_.empty())
            return;
        file_.WriteAt(std::uint64_t{first_} * kNdxBlock, pending_.data(), pending_.size());
        pending_.clear();
    }

private:
    EngFile& file_;
    // Number of the first block in pending_; it has a meaning only while pending_ is not empty.
    std::uint32_t first_ = 0;
    std::vector<std::uint8_t> pending_;
};

/// The bottom-up tree builder: one page per level; a full page is written and its last entry
/// goes up as the separator of the level above.
class TreeBuilder
{
public:
    // Numbering starts at 1 because block 0 is the header. The counts go straight into the
    // caller's header, which is complete only after Finish.
    TreeBuilder(NdxHeader& header, BlockWriter& writer) : header_(header), writer_(writer)
    {
        header_.root = 0;
        header_.blockCount = 1;
        header_.keyCount = 0;
    }

    // Keys must arrive in final sorted order; the builder neither sorts nor checks them. The child
    // number 0 is for the leaf level, which has no pages below.
    void Add(const std::uint8_t* key, std::uint32_t record)
    {
        Entry entry{0, record, {}};
        std::memcpy(entry.key.data(), key, header_.keyLength);
        ++header_.keyCount;
        AddToLevel(entry, 0, false);
    }

    // Writes the pages still partly filled, from the lowest upward. With 4 keys per block and 9
    // keys, blocks 1 and 2 are full leaves, key 9 goes out as block 3, and block 4 becomes the
    // root with 2 keys and 3 children.
    void Finish()
    {
        // Without keys no level exists, so one zeroed leaf is written as block 1 and becomes the
        // root.
        if (header_.keyCount == 0) {
            const std::array<std::uint8_t, kNdxBlock> empty{};
            header_.root = header_.blockCount++;
            writer_.Write(header_.root, empty.data());
            return;
        }
        std::size_t lowest = 0;
        // A level at position 0 has just been written and passed its entry up, so there is nothing
        // left in it. The top level always holds an entry, since each page written below adds one.
        while (lowest + 1 < levels_.size() && levels_[lowest].position == 0)
            ++lowest;
        Level& level = levels_[lowest];
        Entry copy = EntryAt(level, level.position - 1);
        // The last child of an interior page has no separator key, so its key, counted when it was
        // added, is taken off again: 3 children leave 2 keys.
        if (lowest > 0)
            --level.page[0];
        copy.child = WritePage(level);
        AddToLevel(copy, lowest + 1, true);
    }

private:
    struct Entry
    {
        std::uint32_t child;
        std::uint32_t record;
        std::array<std::uint8_t, kNdxMaxKeyLength> key;
    };
    // position counts the slots filled, while page[0] counts the keys. They differ in a full
    // interior page, which has one child more than it has keys.
    struct Level
    {
        std::array<std::uint8_t, kNdxBlock> page{};
        int position = 0;
        int capacity = 0;
    };

    Entry EntryAt(const Level& level, int i) const
    {
        const std::uint8_t* p = level.page.data() + kNodeHeader + std::size_t(i) * header_.entrySize;
        Entry entry{LeGet32(p), LeGet32(p + 4), {}};
        std::memcpy(entry.key.data(), p + kEntryKey, header_.keyLength);
        return entry;
    }

    // Blocks are numbered in the order they are written, so children come before their parent and
    // BlockWriter sees consecutive numbers it can batch.
    std::uint32_t WritePage(const Level& level)
    {
        const std::uint32_t block = header_.blockCount++;
        writer_.Write(block, level.page.data());
        header_.root = block; // the last page written is the top of the tree
        return block;
    }

    // Puts an entry on a level and, when the page is full, writes it and repeats one level up.
    // While finishing, each page is written at once, however full it is.
    void AddToLevel(Entry& entry, std::size_t levelNo, bool finishing)
    {
        if (levelNo >= kNdxMaxDepth)
            AdlRaise(kAdlErrBadIndex);
        if (levelNo == levels_.size()) {
            // There is nothing above the top level, and the page just written is already recorded
            // as the root.
            if (finishing)
                return;
            levels_.emplace_back();
            // Interior levels get one slot more, for the last child that has no key.
            levels_.back().capacity = header_.keysPerBlock + (levelNo > 0 ? 1 : 0);
        }
        Level& level = levels_[levelNo];
        std::uint8_t* p = level.page.data() + kNodeHeader + std::size_t(level.position) * header_.entrySize;
        LePut32(p, entry.child);
        // The extra slot of an interior page takes the child number only. While finishing, the
        // entry is the last child, so its key is not counted.
        if (level.position < header_.keysPerBlock) {
            LePut32(p + 4, levelNo == 0 ? entry.record : 0); // interior entries carry no record
            std::memcpy(p + kEntryKey, entry.key.data(), header_.keyLength);
            if (!finishing)
                ++level.page[0];
        }
        ++level.position;
        if (!finishing && level.position < level.capacity)
            return;
        // The entry keeps the key of the page's last entry and now points to that page, which
        // makes it the separator for the level above.
        entry.child = WritePage(level);
        AddToLevel(entry, levelNo + 1, finishing);
        if (!finishing) {
            // The level is looked up again because the recursive call may have grown levels_ and
            // moved its elements, leaving the earlier reference invalid.
            Level& again = levels_[levelNo];
            again.page.fill(0);
            again.position = 0;
        }
    }

    NdxHeader& header_;
    BlockWriter& writer_;
    std::vector<Level> levels_;
};

/// An order-preserving 64-bit image of a double (-0 and 0 alike).
std::uint64_t OrderedBits(double value)
{
    // Negative values have all bits flipped, so a larger magnitude sorts lower; others get the top
    // bit set. So -1.0 becomes 0x400FFFFFFFFFFFFF, below 0xBFF0000000000000 for 1.0.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// The first key byte ends up highest, so comparing two prefixes as integers agrees with a byte
// comparison. A short key is filled with zeros: "AB" gives 0x4142000000000000.
std::uint64_t PrefixOf(const std::uint8_t* key, std::size_t length)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < length ? key[i] : 0);
    return prefix;
}

/// Keys of a build held for sorting: their bytes packed, and items that sort them.
class SortBuffer
{
public:
    explicit SortBuffer(KeyFormat format) : format_(format) {}

    void Add(const std::uint8_t* key, std::uint32_t record)
    {
        // The place of the key in keys_. Sorting moves only the items, so this number still finds
        // the bytes afterwards.
        const auto index = static_cast<std::uint32_t>(items_.size());
        const std::uint64_t prefix = format_.type == KeyType::Character ? PrefixOf(key, format_.length)
                                                                        : OrderedBits(LeGetDouble(key));
        items_.push_back({prefix, record, index});
        keys_.insert(keys_.end(), key, key + format_.length);
    }

    // Counts the bytes in use, not the capacity the vectors have reserved.
    std::size_t Bytes() const { return keys_.size() + items_.size() * sizeof(Item); }
    bool Empty() const { return items_.empty(); }
    std::size_t Count() const { return items_.size(); }

    void Sort()
    {
        const std::size_t length = format_.length;
        // For numbers, dates and keys of up to 8 characters the prefix is the whole key; only
        // longer character keys need their remaining bytes compared.
        const bool tail = format_.type == KeyType::Character && length > 8;
        std::sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            if (tail) {
                const int rest =
                    std::memcmp(&keys_[a.index * length + 8], &keys_[b.index * length + 8], length - 8);
                if (rest != 0)
                    return rest < 0;
            }
            // A build adds each record once, so the record number settles every tie and the result
            // does not depend on std::sort being stable.
            return a.record < b.record;
        });
    }

    // The key pointer given to sink leads into keys_ and must not be kept past the next Add or
    // Clear.
    template <typename Sink> void Emit(Sink&& sink) const
    {
        for (const Item& item : items_)
            sink(&keys_[std::size_t{item.index} * format_.length], item.record);
    }

    void Clear()
    {
        items_.clear();
        keys_.clear();
    }

private:
    // The prefix sits in the item itself, so most differences are settled without reading keys_.
    struct Item
    {
        std::uint64_t prefix;
        std::uint32_t record;
        std::uint32_t index;
    };
    KeyFormat format_;
    std::vector<Item> items_;
    std::vector<std::uint8_t> keys_;
};

/// A sorted run of (key, record) entries in the work file, read a buffer at a time.
struct RunReader
{
    // next and end are offsets in the work file for the part not yet read, while at is an offset
    // in buffer.
    std::uint64_t next = 0;
    std::uint64_t end = 0;
    std::vector<std::uint8_t> buffer;
    std::size_t at = 0;

    // Reads whole entries only, so none is split between two buffers: with 14-byte entries 65536
    // becomes 4681 * 14 = 65534. Returns false once the run is used up.
    bool Refill(const EngFile& file, std::size_t entrySize)
    {
        const std::uint64_t want =
            std::min<std::uint64_t>(end - next, kRunReadBuffer / entrySize * entrySize);
        if (want == 0)
            return false;
        buffer.resize(want);
        file.ReadAt(next, buffer.data(), want);
        next += want;
        at = 0;
        return true;
    }
};

// Must order entries exactly as SortBuffer::Sort does, otherwise merging the sorted runs would
// give the tree builder keys out of order. The record number follows the key bytes in each entry.
int CompareEntries(KeyFormat format, const std::uint8_t* a, const std::uint8_t* b)
{
    int result = 0;
    if (format.type == KeyType::Character) {
        result = std::memcmp(a, b, format.length);
    } else {
        const std::uint64_t x = OrderedBits(LeGetDouble(a)), y = OrderedBits(LeGetDouble(b));
        result = x < y ? -1 : x > y ? 1 : 0;
    }
    if (result != 0)
        return result;
    const std::uint32_t ra = LeGet32(a + format.length), rb = LeGet32(b + format.length);
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

/// Reports progress; a callback that answers false cancels the build.
void Report(const BuildProgress& progress, std::string_view path, double percent)
{
    // An empty callback means no reports and no way to cancel.
    if (progress && !progress(path, std::clamp(percent, 0.0, 100.0)))
        AdlRaise(kAdlErrCancelled, path);
}

/// What one build makes and must remove when it fails.
struct BuildFiles
{
    std::string indexTemp;
    std::string workFile;

    ~BuildFiles()
    {
        EngRemoveQuietly(indexTemp);
        EngRemoveQuietly(workFile);
    }
};

// The value of one key decides the format of the whole index when no earlier format is kept.
KeyFormat FormatOfKey(const KeyValue& value, std::string_view path)
{
    switch (value.kind) {
    case ValueKind::Text:
        // Capped before the cast so that the length cannot wrap: a text of 65541 bytes would
        // otherwise pass as length 5.
        return {KeyType::Character,
                static_cast<std::uint16_t>(std::min<std::size_t>(value.text.size(), UINT16_MAX))};
    case ValueKind::Number:
        return {KeyType::Numeric, 8};
    case ValueKind::Date:
        return {KeyType::Date, 8};
    default:
        AdlRaise(kAdlErrType, path);
    }
}

/// The L key bytes of a key value of the build's format.
void KeyBytes(const KeyValue& value, KeyFormat format, std::string_view expression, std::uint8_t* out)
{
    // Longer text is cut to the format's length and shorter text is filled with blanks.
    if (format.type == KeyType::Character) {
        if (value.kind != ValueKind::Text)
            AdlRaise(kAdlErrType, expression);
        const std::size_t n = std::min<std::size_t>(value.text.size(), format.length);
        std::memcpy(out, value.text.data(), n);
        std::memset(out + n, ' ', format.length - n);
        return;
    }
    // Numbers and dates may stand for each other here, as both are stored as a double.
    if (value.kind != ValueKind::Number && value.kind != ValueKind::Date)
        AdlRaise(kAdlErrType, expression);
    LePutDouble(out, value.number == 0 ? 0.0 : value.number);
}

// Serves a single Run: runs_, fed_ and sorted_ are never reset. The work area and the progress
// callback are held by reference and must outlive the object.
class IndexBuild
{
public:
    IndexBuild(WorkArea& area, const std::string& path, const std::string& expression,
               const BuildProgress& progress)
        : area_(area), path_(EngAbsolutePath(path)), expression_(expression), progress_(progress)
    {
    }

    int Run(int slot, std::optional<KeyFormat> kept)
    {
        if (expression_.size() > kNdxMaxKeyExpressionLength)
            AdlRaise(kAdlErrKeyExprTooLong, path_);
        // Keys of the current record are settled before the build moves the work area.
        NdxUpdateKeys(area_);
        key_ = EngCompileKey(area_, expression_);
        KeyValue value;
        key_->Evaluate(area_, value);
        // A reindex passes the old format, so its key length does not change with the record that
        // happens to be current. A new index takes it from the key of that record.
        format_ = kept ? *kept : FormatOfKey(value, path_);
        CheckFormat(path_, expression_, format_);
        // A slot problem is found here, before the long work and before a file is made.
        slot = ProbeSlot(slot);

        EngFile index = EngCreateBeside(path_, ".$$n");
        files_.indexTemp = index.Path();
        header_ = EmptyHeader(format_);
        {
            BlockWriter writer(index);
            TreeBuilder tree(header_, writer);
            CollectAndSort(tree);
            tree.Finish();
            // The last batch is still in the writer, and the writer does not flush itself.
            writer.Flush();
        }
        // Block 0 is written last because root, block count and key count are final only after
        // Finish.
        const auto block0 = HeaderBlock(header_, expression_);
        index.WriteAt(0, block0.data(), block0.size());
        index.Close();
        // The last report may still cancel: it comes before the new file takes the index's name,
        // so a cancelled build leaves no index behind under that name.
        Report(progress_, path_, 100);
        EngReplaceFile(files_.indexTemp, path_);
        // The temporary name is gone after the replacement, so BuildFiles has nothing left to
        // remove under it.
        files_.indexTemp.clear();
        return NdxOpenOrder(area_, path_, slot);
    }

private:
    // Applies the same slot rules as NdxOpen, only earlier; a slot above 0 is chosen when the
    // caller leaves it open.
    int ProbeSlot(int slot)
    {
        if (slot == kAnySlot) {
            for (int s = 1; s < kOrderSlots; ++s)
                if (!NdxOrderInfo(area_, s))
                    return s;
            AdlRaise(kAdlErrNoFreeSlot, path_);
        }
        if (slot < 0 || slot >= kOrderSlots)
            AdlRaise(kAdlErrBadOrder, path_);
        if (NdxOrderInfo(area_, slot))
            AdlRaise(kAdlErrSlotTaken, path_);
        return slot;
    }

    void CollectAndSort(TreeBuilder& tree)
    {
        SortBuffer buffer(format_);
        std::vector<std::uint8_t> key(format_.length);
        KeyValue value;
        const std::uint32_t total = WaRecordCount(area_);
        std::uint32_t done = 0;
        // WaGo walks the records by number whatever order is active. The work area is left at the
        // end, not put back.
        for (std::uint32_t record = WaGo(area_, 1, GoMode::Absolute);
             WaState(area_) != PositionState::EndOfFile; record = WaGo(area_, 1, GoMode::Relative)) {
            // Deleted records count as progress although they get no key. At record 128 of 1000
            // the report is 50 * 128 / 1000 = 6.4 percent.
            if (++done % kProgressStep == 0)
                Report(progress_, path_, kCollectShare * done / total);
            if (WaIsDeleted(area_))
                continue;
            key_->Evaluate(area_, value);
            KeyBytes(value, format_, expression_, key.data());
            buffer.Add(key.data(), record);
            if (buffer.Bytes() >= sortMemory)
                WriteRun(buffer);
        }
        auto add = [&](const std::uint8_t* k, std::uint32_t r) { Feed(tree, k, r); };
        // Everything fitted in memory, so the keys go to the tree without a work file.
        if (runs_.empty()) {
            sorted_ = buffer.Count();
            buffer.Sort();
            buffer.Emit(add);
            return;
        }
        // The rest of the keys becomes the last run, so that the merge has a single kind of
        // source. An empty buffer adds no run.
        WriteRun(buffer);
        MergeRuns(tree);
    }

    // Covers the second half of the progress: entry 256 of 1024 reports 50 + 50 * 256 / 1024 =
    // 62.5 percent.
    void Feed(TreeBuilder& tree, const std::uint8_t* key, std::uint32_t record)
    {
        tree.Add(key, record);
        if (++fed_ % kProgressStep == 0 && header_.keyCount > 0)
            Report(progress_, path_,
                   kCollectShare + (100 - kCollectShare) * fed_ / std::max<std::uint64_t>(1, sorted_));
    }

    // Sorts the buffer, appends it to the work file and empties it for the next keys. The file is
    // made only when the first run needs it.
    void WriteRun(SortBuffer& buffer)
    {
        if (buffer.Empty())
            return;
        if (!work_.IsOpen()) {
            std::string work;
            if (SwapDirPickFile(0, work, kWorkFileExtension) == 0)
                AdlRaise(kAdlErrNoSwapDir, path_);
            // The name is noted before the file is opened, so BuildFiles also removes it when
            // opening fails.
            files_.workFile = work;
            work_ = EngFile::Open(work, FileAccess::Write);
        }
        buffer.Sort();
        const std::size_t entrySize = format_.length + 4u;
        std::vector<std::uint8_t> out;
        const std::uint64_t start = workEnd_;
        buffer.Emit([&](const std::uint8_t* k, std::uint32_t r) {
            out.insert(out.end(), k, k + format_.length);
            std::uint8_t rec[4];
            LePut32(rec, r);
            out.insert(out.end(), rec, rec + 4);
            if (out.size() >= kWriteBatch) {
                work_.WriteAt(workEnd_, out.data(), out.size());
                workEnd_ += out.size();
                out.clear();
            }
        });
        work_.WriteAt(workEnd_, out.data(), out.size());
        workEnd_ += out.size();
        // A run is the range from start up to, but not including, workEnd_, and the next run
        // begins where it ends.
        runs_.push_back({start, workEnd_});
        sorted_ += (workEnd_ - start) / entrySize;
        buffer.Clear();
    }

    // Each run has one reader, and the heap holds the number of every run that still has entries.
    // Memory grows with the runs, by up to 64 KiB each.
    void MergeRuns(TreeBuilder& tree)
    {
        const std::size_t entrySize = format_.length + 4u;
        std::vector<RunReader> readers(runs_.size());
        // std::priority_queue keeps the largest element on top, so the reversed comparison brings
        // up the run with the smallest entry.
        auto greater = [&](std::size_t a, std::size_t b) {
            return CompareEntries(format_, &readers[a].buffer[readers[a].at],
                                  &readers[b].buffer[readers[b].at]) > 0;
        };
        std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(greater)> heads(greater);
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            readers[i].next = runs_[i].first;
            readers[i].end = runs_[i].second;
            if (readers[i].Refill(work_, entrySize))
                heads.push(i);
        }
        while (!heads.empty()) {
            const std::size_t i = heads.top();
            // Removed before the run advances: the heap compares through the readers' positions,
            // and changing one still in the heap would break its order.
            heads.pop();
            RunReader& run = readers[i];
            const std::uint8_t* entry = &run.buffer[run.at];
            // The entry points into the run's buffer, so it must be used before Refill replaces
            // the contents.
            Feed(tree, entry, LeGet32(entry + format_.length));
            run.at += entrySize;
            if (run.at < run.buffer.size() || run.Refill(work_, entrySize))
                heads.push(i);
        }
    }

    WorkArea& area_;
    std::string path_;
    std::string expression_;
    const BuildProgress& progress_;
    std::unique_ptr<KeyExpression> key_;
    KeyFormat format_;
    NdxHeader header_;
    // Declared before work_ so that it is destroyed after it: the work file object goes first, and
    // only then is the file removed.
    BuildFiles files_;
    EngFile work_;
    std::uint64_t workEnd_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs_;
    std::uint64_t fed_ = 0;
    std::uint64_t sorted_ = 0;
};

// The IndexBuild lives inside the trapped call, so its temporary files are removed before the
// error is raised again. Only the error code is passed on.
int BuildTrapped(WorkArea& area, const std::string& path, const std::string& expression, int slot,
                 const BuildProgress& progress, std::optional<KeyFormat> kept)
{
    int result = 0;
    const std::optional<AdlError> error = AdlTrap([&] {
        IndexBuild build(area, path, expression, progress);
        result = build.Run(slot, kept);
    });
    if (error)
        AdlRaiseCode(error->Code());
    return result;
}

} // namespace

void NdxCreateFile(const std::string& path, std::string_view expression, std::uint8_t keyType,
                   std::uint16_t keyLength)
{
    const KeyFormat format{static_cast<KeyType>(keyType), keyLength};
    CheckFormat(path, expression, format);
    const NdxHeader header = EmptyHeader(format);
    EngFile file = EngCreateBeside(path, ".$$n");
    const std::string temp = file.Path();
    try {
        const auto block0 = HeaderBlock(header, expression);
        // A zeroed block is an empty leaf; as block 1 it is the root that EmptyHeader names.
        const std::array<std::uint8_t, kNdxBlock> leaf{};
        file.WriteAt(0, block0.data(), kNdxBlock);
        file.WriteAt(kNdxBlock, leaf.data(), kNdxBlock);
        file.Close();
        // The target name is touched only once the new file is complete and closed, so an earlier
        // failure leaves an existing index as it was.
        EngReplaceFile(temp, path);
    } catch (...) {
        EngRemoveQuietly(temp);
        throw;
    }
}

void NdxSetSortMemory(std::size_t bytes)
{
    // With the least value, 1, the first key already fills the buffer, so each key becomes a run
    // of its own.
    sortMemory = std::max<std::size_t>(bytes, 1);
}

int NdxBuild(WorkArea& area, const std::string& path, const std::string& expression, int slot,
             const BuildProgress& progress)
{
    return BuildTrapped(area, path, expression, slot, progress, std::nullopt);
}

void NdxReindexAll(WorkArea& area, const BuildProgress& progress)
{
    for (int slot = 0; slot < kOrderSlots; ++slot) {
        // Slots marked as not updated are left as they are, neither closed nor rebuilt.
        if ((area.ordersNotUpdated & (1u << slot)) != 0)
            continue;
        const std::optional<NdxInfo> info = NdxOrderInfo(area, slot);
        if (!info)
            continue;
        // Path, expression and format are taken while the order is open; once it is closed, the
        // slot can no longer supply them.
        const std::string path = info->path;
        const std::string expression = NdxKeyExpression(area, slot);
        const KeyFormat kept{static_cast<KeyType>(info->keyType), info->keyLength};
        // The slot must be empty or the build would refuse it. If the build raises, the loop ends
        // with this slot empty and later slots not yet rebuilt.
        NdxCloseOrder(area, slot);
        BuildTrapped(area, path, expression, slot, progress, kept);
    }
}
