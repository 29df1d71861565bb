// .DBF work areas: create, open, position, read and write records, close; see workarea.h.
//
// Invariants: every record up to the record count is either in the file or in the record window's
// changed run; the header copy's record count is the work area's; the header is written only when
// a record was written or appended, so a table that was only read stays byte for byte as it was.
#include "adl/error.h"
#include "adl/ndx.h"
#include "engine.h"
#include "lecodec.h"
#include "memo.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

namespace {

constexpr std::size_t kHeaderProbe = 64;                 // the first read of an open
constexpr std::uint32_t kReadAheadBytes = 256 * 1024;    // records read ahead in one read
constexpr std::uint32_t kJumpReadBytes = 1024;           // records read at a jump to another place
constexpr std::size_t kJumpCacheBytes = 2 * 1024 * 1024; // jump blocks kept for later jumps
// Byte offsets within the header block at the start of the file; numbers of more than one byte are
// stored low byte first.
constexpr std::size_t kOffVersion = 0, kOffYear = 1, kOffMonth = 2, kOffDay = 3, kOffCount = 4,
                      kOffHeaderLength = 8, kOffRecordLength = 10, kOffLanguage = 29;
// Byte offsets within one column's block, of which there is one for each column after the header
// block.
constexpr std::size_t kDescName = 0, kDescType = 11, kDescOffset = 12, kDescWidth = 16, kDescDecimals = 17;
constexpr std::size_t kNameBytes = 11;
constexpr int kYearBase = 1900;

// One setting for all work areas, not kept for each table.
bool exactKeys = false;

// The widths a column type allows. A fixed width replaces whatever the caller gave; otherwise the
// range is checked, both ends included.
struct ColumnRule
{
    char type;
    std::uint8_t minWidth;
    std::uint8_t maxWidth;
    std::uint8_t fixedWidth; // 0: the width is the caller's
    bool hasDecimals;
};

constexpr ColumnRule kColumnRules[] = {
    {'C', 0, kMaxCharacterWidth, 0, false}, {'D', 8, 8, 8, false}, {'F', 1, kMaxNumericWidth, 0, true},
    {'N', 1, kMaxNumericWidth, 0, true},    {'L', 1, 1, 1, false}, {'M', 10, 10, 10, false},
};

// Compares the letter as it stands, so CheckColumn raises the type to upper case first. Null means
// the type is unknown.
const ColumnRule* RuleOf(char type)
{
    for (const ColumnRule& rule : kColumnRules)
        if (rule.type == type)
            return &rule;
    return nullptr;
}

std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return upper;
}

// Expects a name already in upper case. The length check also protects BuildHeader, which copies
// the name into its block without a check of its own.
bool IsValidName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxColumnNameLength || name[0] < 'A' || name[0] > 'Z')
        return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

/// The column as create stores it, or a raise with the column's name.
FieldDescriptor CheckColumn(const FieldDescriptor& given, std::set<std::string>& seen)
{
    FieldDescriptor column = given;
    column.name = UpperAscii(given.name);
    if (!IsValidName(column.name))
        AdlRaise(kAdlErrBadColumnName, column.name);
    // The name is compared in upper case, so "Name" and "NAME" count as duplicates.
    if (!seen.insert(column.name).second)
        AdlRaise(kAdlErrDuplicateColumn, column.name);
    column.type = static_cast<char>(std::toupper(static_cast<unsigned char>(given.type)));
    const ColumnRule* rule = RuleOf(column.type);
    if (rule == nullptr)
        AdlRaise(kAdlErrBadColumnType, column.name);
    if (rule->fixedWidth != 0) {
        column.width = rule->fixedWidth;
    } else if (column.width < rule->minWidth || column.width > rule->maxWidth) {
        AdlRaise(kAdlErrBadWidth, column.name);
    }
    if (!rule->hasDecimals)
        column.decimals = 0;
    else if (column.decimals != 0 && column.decimals + 2 > column.width)
        AdlRaise(kAdlErrBadDecimals, column.name);
    column.offset = 0;
    return column;
}

// The year goes into one byte as the years since 1900, so 2024 is stored as 124; WaTableInfo adds
// the 1900 back.
void PutToday(std::uint8_t* header)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    header[kOffYear] = static_cast<std::uint8_t>(local.tm_year);
    header[kOffMonth] = static_cast<std::uint8_t>(local.tm_mon + 1);
    header[kOffDay] = static_cast<std::uint8_t>(local.tm_mday);
}

// The length is one block for the header, one for each column and the end byte. The record length
// starts at 1 for the deletion flag in front of the columns. Both are stored in 16 bits, so larger
// ones are refused before the casts. The buffer starts as zeros, which also pads the short names.
std::vector<std::uint8_t> BuildHeader(std::span<const FieldDescriptor> columns, bool hasMemo)
{
    const std::size_t headerLength = kDbfHeaderSize * (columns.size() + 1) + 1;
    std::size_t recordLength = 1;
    for (const FieldDescriptor& column : columns)
        recordLength += column.width;
    if (headerLength > UINT16_MAX)
        AdlRaise(kAdlErrBadHeader, columns.back().name);
    if (recordLength > UINT16_MAX)
        AdlRaise(kAdlErrBadWidth, columns.back().name);
    std::vector<std::uint8_t> header(headerLength, 0);
    header[kOffVersion] = hasMemo ? (kDbfVersion | kDbfMemoBit) : kDbfVersion;
    PutToday(header.data());
    LePut16(&header[kOffHeaderLength], static_cast<std::uint16_t>(headerLength));
    LePut16(&header[kOffRecordLength], static_cast<std::uint16_t>(recordLength));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::uint8_t* desc = &header[kDbfHeaderSize * (i + 1)];
        std::copy(columns[i].name.begin(), columns[i].name.end(), desc + kDescName);
        desc[kDescType] = static_cast<std::uint8_t>(columns[i].type);
        desc[kDescWidth] = columns[i].width;
        desc[kDescDecimals] = columns[i].decimals;
    }
    header[headerLength - 1] = kDbfHeaderEnd;
    return header;
}

/// Reads and checks the header: the version, the end byte where the column count says, the
/// record length against the columns' widths and the file against the record count.
void ReadHeader(WorkArea& area)
{
    std::uint8_t probe[kHeaderProbe];
    area.file.ReadAt(0, probe, sizeof probe);
    if ((probe[kOffVersion] & 7) != kDbfVersion)
        AdlRaise(kAdlErrNotATable, area.path);
    area.headerLength = LeGet16(&probe[kOffHeaderLength]);
    area.recordLength = LeGet16(&probe[kOffRecordLength]);
    area.recordCount = LeGet32(&probe[kOffCount]);
    // The column count is not stored; it follows from the header length. The end byte must then
    // stand right after the last column's block, and bytes after it are kept in the header copy.
    const std::size_t columns = area.headerLength / kDbfHeaderSize - 1;
    if (area.headerLength < kDbfHeaderSize * (columns + 1) + 1)
        AdlRaise(kAdlErrBadHeader, area.path);
    area.header.resize(area.headerLength);
    area.file.ReadAt(0, area.header.data(), area.headerLength);
    if (area.header[kDbfHeaderSize * (columns + 1)] != kDbfHeaderEnd)
        AdlRaise(kAdlErrBadHeader, area.path);
    std::uint32_t offset = 0;
    area.fields.clear();
    for (std::size_t i = 0; i < columns; ++i) {
        std::uint8_t* desc = &area.header[kDbfHeaderSize * (i + 1)];
        FieldDescriptor field;
        const auto* name = reinterpret_cast<const char*>(desc + kDescName);
        field.name.assign(name, std::find(name, name + kNameBytes, '\0'));
        field.type = static_cast<char>(desc[kDescType]);
        field.width = desc[kDescWidth];
        field.decimals = desc[kDescDecimals];
        field.offset = static_cast<std::uint16_t>(offset);
        // The offset is worked out from the widths and put into the header copy, whatever the file
        // held there. It counts from the byte after the deletion flag, like the pointers that
        // WaRecordForRead and WaRecordForWrite return.
        LePut16(desc + kDescOffset, field.offset);
        offset += field.width;
        if (offset + 1 > UINT16_MAX)
            AdlRaise(kAdlErrBadHeader, area.path);
        area.fields.push_back(std::move(field));
    }
    // This also rules out a record length of 0, by which SetupWindow and JumpRecords divide.
    if (offset + 1 != area.recordLength)
        AdlRaise(kAdlErrBadHeader, area.path);
    // Worked out in 64 bits, since count times length can pass 32 bits. A file longer than needed
    // is accepted.
    const std::uint64_t needed = area.headerLength + std::uint64_t{area.recordCount} * area.recordLength;
    if (area.file.Size() < needed)
        AdlRaise(kAdlErrBadHeader, area.path);
    area.columnCount = static_cast<std::uint16_t>(columns);
    // The records that are really in the file. It falls behind the record count after an append,
    // until WaWriteWindow writes the new records.
    area.fileRecords = area.recordCount;
}

// Call it after WaWriteWindow, as both callers do; otherwise the stored count could name records
// that are not yet in the file.
void WriteHeader(WorkArea& area)
{
    PutToday(area.header.data());
    LePut32(&area.header[kOffCount], area.recordCount);
    area.file.WriteAt(0, area.header.data(), area.header.size());
}

void DropAllJumpBlocks(WorkArea& area);

// Sizes the window in whole records and at least one: with records of 100 bytes and a small buffer
// size it holds 262144 / 100 = 2621. First 0 marks the window as empty, since records count from
// 1. The jump blocks go because their numbering depends on the sizes set here.
void SetupWindow(WorkArea& area, std::uint32_t bufferSize)
{
    const std::uint32_t bytes = std::max({bufferSize, kReadAheadBytes, std::uint32_t{area.recordLength}});
    area.window.capacity = std::max<std::uint32_t>(1, bytes / area.recordLength);
    area.window.bytes.assign(std::size_t{area.window.capacity} * area.recordLength, ' ');
    area.window.first = 0;
    DropAllJumpBlocks(area);
}

/// Fills the window with up to `records` records from `first`.
void FillWindow(WorkArea& area, std::uint32_t first, std::uint32_t records)
{
    RecordWindow& window = area.window;
    records = std::clamp<std::uint32_t>(records, 1, window.capacity);
    const std::uint32_t count =
        first > area.fileRecords ? 0 : std::min(records, area.fileRecords - first + 1);
    const std::size_t length = std::size_t{count} * area.recordLength;
    // The records past the end of the file read as blanks.
    std::fill(window.bytes.begin() + static_cast<std::ptrdiff_t>(length),
              window.bytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{records} * area.recordLength),
              ' ');
    window.first = 0; // stays empty should the read fail
    if (count > 0)
        area.file.ReadAt(area.headerLength + std::uint64_t{first - 1} * area.recordLength,
                         window.bytes.data(), length);
    window.first = first;
    window.filled = records;
}

// Records of 100 bytes give blocks of 10, and records longer than 1024 bytes give blocks of one.
// The result must stay the same while blocks are kept, because it turns record numbers into block
// numbers.
std::uint32_t JumpRecords(const WorkArea& area)
{
    return std::clamp<std::uint32_t>(kJumpReadBytes / area.recordLength, 1, area.window.capacity);
}

/// Fills the window with the jump block that holds the record, from the kept blocks when it is there.
void FillJumpBlock(WorkArea& area, std::uint32_t record)
{
    RecordWindow& window = area.window;
    const std::uint32_t records = JumpRecords(area);
    const std::uint32_t block = (record - 1) / records;
    const std::uint32_t first = block * records + 1;
    const std::size_t length = std::size_t{records} * area.recordLength;
    if (const auto kept = window.jumpBlocks.find(block); kept != window.jumpBlocks.end()) {
        std::copy(kept->second.begin(), kept->second.end(), window.bytes.begin());
        window.first = first;
        window.filled = records;
        return;
    }
    FillWindow(area, first, records);
    const std::size_t most = std::max<std::size_t>(1, kJumpCacheBytes / length);
    // The block read first goes first; using a kept block does not renew its place. With blocks of
    // 1000 bytes 2097 are kept.
    while (window.jumpOrder.size() >= most) {
        window.jumpBlocks.erase(window.jumpOrder.front());
        window.jumpOrder.pop_front();
    }
    window.jumpBlocks.emplace(
        block,
        std::vector<char>(window.bytes.begin(), window.bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    window.jumpOrder.push_back(block);
}

/// Drops the kept jump blocks that hold any of the records.
void DropJumpBlocks(WorkArea& area, std::uint32_t first, std::uint32_t last)
{
    RecordWindow& window = area.window;
    if (window.jumpBlocks.empty())
        return;
    const std::uint32_t records = JumpRecords(area);
    for (std::uint32_t block = (first - 1) / records; block <= (last - 1) / records; ++block)
        if (window.jumpBlocks.erase(block) > 0)
            std::erase(window.jumpOrder, block);
}

void DropAllJumpBlocks(WorkArea& area)
{
    area.window.jumpBlocks.clear();
    area.window.jumpOrder.clear();
}

/// Closes everything still open without raising: the last resort of a failing open or close.
void ReleaseAll(WorkArea& area) noexcept
{
    for (int slot = 0; slot < kOrderSlots; ++slot)
        NdxCloseOrderQuietly(area, slot);
    if (area.memo)
        DbtCloseQuietly(std::move(area.memo));
    AdlTrap([&] { area.file.Close(); });
}

} // namespace

bool EngExactKeys()
{
    return exactKeys;
}

void WaSetExactKeys(bool exact)
{
    exactKeys = exact;
}

// Saves a table that was dropped without WaCloseTable, though errors cannot be reported from here.
// After a good close the file is no longer open, and after a failed one the access is Read, so
// neither is flushed again.
WorkArea::~WorkArea()
{
    if (file.IsOpen() && access == FileAccess::Write) {
        AdlTrap([&] { WaFlushAll(*this, false); });
    }
    ReleaseAll(*this);
}

// All columns are checked and the header is built before any file is made. The header is written
// to a temporary file that then replaces the target, so a failed write leaves an existing table as
// it was.
void WaCreateTable(const std::string& path, std::span<const FieldDescriptor> columns)
{
    std::vector<FieldDescriptor> checked;
    std::set<std::string> seen;
    bool hasMemo = false;
    for (const FieldDescriptor& given : columns) {
        checked.push_back(CheckColumn(given, seen));
        hasMemo = hasMemo || checked.back().type == 'M';
    }
    const std::vector<std::uint8_t> header = BuildHeader(checked, hasMemo);
    EngFile temp = EngCreateBeside(path, ".$$t");
    const std::string tempPath = temp.Path();
    try {
        temp.WriteAt(0, header.data(), header.size());
        temp.Close();
        EngReplaceFile(tempPath, path);
    } catch (...) {
        EngRemoveQuietly(tempPath);
        throw;
    }
    if (hasMemo)
        DbtCreate(path);
}

// Deleting runs the destructor, which flushes a table still open for writing.
void WorkAreaRelease::operator()(WorkArea* area) const noexcept
{
    delete area;
}

// The steps depend on each other: the window needs the record length from the header, and the
// first move needs the record count. An empty table opens at end of file with current record 1.
// The pointer owns the area from the start, so a raise on the way closes the file.
WorkAreaPtr WaOpenTable(const std::string& path, std::uint32_t bufferSize, bool readOnly)
{
    WorkAreaPtr area(new WorkArea);
    area->path = EngAbsolutePath(path);
    area->access = readOnly ? FileAccess::Read : FileAccess::Write;
    area->file = EngFile::Open(area->path, area->access);
    WaNoteChange(*area);
    ReadHeader(*area);
    SetupWindow(*area, bufferSize);
    WaGo(*area, 1, GoMode::Absolute);
    if (area->header[kOffVersion] & kDbfMemoBit)
        area->memo = DbtOpen(*area);
    return area;
}

// Takes the area over, so it is gone afterwards even when the close raises; a null pointer does
// nothing. Records are written before the header that counts them. Unlike the destructor, it
// passes errors on to the caller.
void WaCloseTable(WorkAreaPtr area)
{
    if (!area)
        return;
    try {
        for (int slot = 0; slot < kOrderSlots; ++slot)
            NdxCloseOrder(*area, slot);
        WaWriteWindow(*area);
        if (area->tableChanged) {
            WriteHeader(*area);
            area->tableChanged = false;
        }
        area->file.Close();
        if (area->memo)
            DbtClose(std::move(area->memo));
    } catch (...) {
        area->access = FileAccess::Read; // nothing more is written
        ReleaseAll(*area);
        throw;
    }
}

std::uint8_t WaLanguageByte(const WorkArea& area)
{
    return area.header[kOffLanguage];
}

void WaSetLanguageByte(WorkArea& area, std::uint8_t language)
{
    // Setting the same value must not mark the table as changed, since that would rewrite the
    // header with today's date at the next flush.
    if (area.header[kOffLanguage] == language)
        return;
    area.header[kOffLanguage] = language;
    area.tableChanged = true;
}

// Writes the changed records, then the header, and the header only when something changed. With
// detach the window and the jump blocks are emptied too, so the next fetch reads from the file
// again; this must come after the write, as the window holds the only copy of the changes.
void WaFlushTable(WorkArea& area, bool detach)
{
    NdxUpdateKeys(area);
    WaWriteWindow(area);
    if (area.tableChanged) {
        WriteHeader(area);
        area.tableChanged = false;
    }
    if (detach) {
        area.window.first = 0;
        DropAllJumpBlocks(area);
    }
}

// The table goes first, then its orders, then the memo file. A raise in one step leaves the later
// ones undone.
void WaFlushAll(WorkArea& area, bool detach)
{
    WaFlushTable(area, detach);
    NdxFlushOrders(area, -1, detach);
    if (area.memo)
        DbtFlush(area, detach);
}

TableInfo WaTableInfo(const WorkArea& area)
{
    return {area.path,
            static_cast<std::uint16_t>(area.header[kOffYear] + kYearBase),
            area.header[kOffMonth],
            area.header[kOffDay],
            area.recordCount,
            area.recordLength};
}

// Moves only the position; the record is read when it is fetched. A move before the first record
// stops at record 1 with the beginning state, and one past the last stops at count + 1 with the
// end state. A further move out in the same direction raises.
std::uint32_t WaGo(WorkArea& area, std::int32_t n, GoMode mode)
{
    // Staying put leaves the state, the index position and the pending keys untouched.
    if (mode == GoMode::Relative && n == 0)
        return area.current;
    std::int64_t target = 0;
    switch (mode) {
    case GoMode::Absolute:
        target = n;
        break;
    case GoMode::Relative:
        // Added in 64 bits, so no step can wrap the unsigned record number.
        target = std::int64_t{area.current} + n;
        break;
    case GoMode::FromLast:
        target = std::int64_t{area.recordCount} + n;
        break;
    default:
        AdlRaise(kAdlErrBadMode);
    }
    // Pending key changes belong to the record being left, so they are settled before the position
    // changes.
    NdxUpdateKeys(area);
    area.indexPositioned = false;
    if (target <= 0) {
        if (area.state == PositionState::BeginningOfFile)
            AdlRaise(kAdlErrBeforeFirst);
        // Goes to record 1 first and then sets the state, because the inner call sets its own. In
        // an empty table that call ends at end of file, which is replaced here as well.
        WaGo(area, 1, GoMode::Absolute);
        area.current = 1;
        area.state = PositionState::BeginningOfFile;
    } else if (target <= area.recordCount) {
        area.current = static_cast<std::uint32_t>(target);
        area.state = PositionState::OnRecord;
    } else {
        // With 10 records, a step of 5 from record 9 stops at 11. One more step aims at 12 and
        // raises, while going to 11 again is allowed.
        if (area.state == PositionState::EndOfFile && target != std::int64_t{area.recordCount} + 1)
            AdlRaise(kAdlErrShortRead, area.path);
        area.current = area.recordCount + 1;
        area.state = PositionState::EndOfFile;
    }
    return area.current;
}

PositionState WaState(const WorkArea& area)
{
    return area.state;
}

std::uint32_t WaCurrentRecord(const WorkArea& area)
{
    return area.current;
}

std::uint32_t WaRecordCount(const WorkArea& area)
{
    return area.recordCount;
}

void WaSelectOrder(WorkArea& area, int slot)
{
    if (slot < 0 || slot >= kOrderSlots)
        AdlRaise(kAdlErrBadOrder);
    area.activeOrder = slot;
    // The index position was found in the order used before and says nothing about the new one.
    area.indexPositioned = false;
}

int WaActiveOrder(const WorkArea& area)
{
    return area.activeOrder;
}

// Returns the record's first byte, the deletion flag. The pointer holds only until a fetch of a
// record outside the window, which overwrites the buffer.
char* WaFetchRecord(WorkArea& area, std::uint32_t record)
{
    RecordWindow& window = area.window;
    if (window.first == 0 || record < window.first || record - window.first >= window.filled) {
        // Changed records exist only in the window, so they must reach the file before the window
        // is filled anew.
        WaWriteWindow(area);
        // Reading on from the window, or back from it, fills the whole window; a jump elsewhere
        // (a lookup through an index) takes the small block that holds the record, kept for later
        // jumps, so that random access neither reads ahead what it will not use nor reads again
        // what it read before.
        const bool walkingBack = window.first != 0 && record + 1 == window.first;
        const bool walkingOn = window.first != 0 && record == window.first + window.filled;
        // Reading back places the record at the window's end, so the ones before it are ready too:
        // with a capacity of 100, record 300 loads 201 to 300. A record past the end of the file
        // takes a whole window, so that appends following it collect there.
        if (walkingBack)
            FillWindow(area, record > window.capacity ? record - window.capacity + 1 : 1, window.capacity);
        else if (walkingOn || record > area.fileRecords)
            FillWindow(area, record, window.capacity);
        else
            FillJumpBlock(area, record);
    }
    return window.bytes.data() + std::size_t{record - window.first} * area.recordLength;
}

// One counter serves all work areas, so a table opened after another does not get the same stamp.
// Opening, appending and asking for a record to write each give a new one.
void WaNoteChange(WorkArea& area)
{
    static std::uint64_t last = 0;
    area.changeStamp = ++last;
}

std::uint64_t WaChangeStamp(const WorkArea& area)
{
    return area.changeStamp;
}

// Keeps one run from the lowest to the highest changed record: after 5 and 9 the records 5 to 9
// are all written, the ones between with their unchanged bytes. Call it after WaFetchRecord, since
// the run must lie inside the window and a fetch may write and clear it.
void WaMarkChanged(WorkArea& area, std::uint32_t record)
{
    RecordWindow& window = area.window;
    if (window.dirtyFirst == 0) {
        window.dirtyFirst = window.dirtyLast = record;
        return;
    }
    window.dirtyFirst = std::min(window.dirtyFirst, record);
    window.dirtyLast = std::max(window.dirtyLast, record);
}

void WaWriteWindow(WorkArea& area)
{
    RecordWindow& window = area.window;
    if (window.dirtyFirst == 0)
        return;
    const std::uint32_t count = window.dirtyLast - window.dirtyFirst + 1;
    // Kept blocks of these records are out of date now, as are blocks that hold blanks where
    // appended records go.
    DropJumpBlocks(area, window.dirtyFirst, window.dirtyLast);
    area.file.WriteAt(area.headerLength + std::uint64_t{window.dirtyFirst - 1} * area.recordLength,
                      window.bytes.data() + std::size_t{window.dirtyFirst - window.first} * area.recordLength,
                      std::size_t{count} * area.recordLength);
    area.fileRecords = std::max(area.fileRecords, window.dirtyLast);
    // Cleared only after the write succeeded, so after a failure the run is still marked and a
    // later flush tries it again.
    window.dirtyFirst = window.dirtyLast = 0;
}

// Skips the deletion flag, so field offsets apply directly. At end of file the current record lies
// past the file and reads as blanks.
const char* WaRecordForRead(WorkArea& area)
{
    return WaFetchRecord(area, area.current) + 1;
}

// The caller changes the bytes through the returned pointer, so all bookkeeping happens before it
// gets it. The old keys must be saved while the record still holds its old values. Finish the
// change before fetching another record, which may write the window out and reuse it.
char* WaRecordForWrite(WorkArea& area)
{
    if (area.state == PositionState::EndOfFile)
        AdlRaise(kAdlErrShortRead, area.path);
    if (area.access != FileAccess::Write)
        AdlRaise(kAdlErrShareRefused, area.path);
    NdxSaveOldKeys(area);
    area.tableChanged = true;
    WaNoteChange(area);
    char* record = WaFetchRecord(area, area.current);
    WaMarkChanged(area, area.current);
    return record + 1;
}

// The new record lives in the window until the next write. The count and the position change only
// after the fetch succeeded, so a failed read or write leaves the table's count as it was.
std::uint32_t WaAppendBlank(WorkArea& area)
{
    if (area.access != FileAccess::Write)
        AdlRaise(kAdlErrShareRefused, area.path);
    NdxUpdateKeys(area);
    area.indexPositioned = false;
    const std::uint32_t record = area.recordCount + 1;
    char* bytes = WaFetchRecord(area, record);
    std::fill(bytes, bytes + area.recordLength, ' ');
    WaMarkChanged(area, record);
    area.recordCount = record;
    area.current = record;
    area.state = PositionState::OnRecord;
    // Open orders keep their own copy of the record count, which must follow the table's.
    for (auto& order : area.orders)
        if (order)
            order->tableRecords = record;
    // The blank record has no keys yet; they wait for NdxUpdateKeys, which runs at the next move,
    // append or flush.
    area.keysPending = true;
    area.tableChanged = true;
    WaNoteChange(area);
    return record;
}

// The flag is the byte just before the pointer. The record stays in the file and in the count, and
// WaRecall takes the mark back.
void WaDelete(WorkArea& area)
{
    WaRecordForWrite(area)[-1] = kDeletedFlag;
}

void WaRecall(WorkArea& area)
{
    WaRecordForWrite(area)[-1] = kLiveFlag;
}

bool WaIsDeleted(WorkArea& area)
{
    return WaRecordForRead(area)[-1] == kDeletedFlag;
}

std::span<const FieldDescriptor> WaFieldDescriptors(const WorkArea& area)
{
    return area.fields;
}

// Columns count from 0. The null check comes first so that a call without an open table raises
// instead of reading through the pointer.
const FieldDescriptor& WaFieldDescriptor(const WorkArea* area, int column)
{
    if (area == nullptr)
        AdlRaise(kAdlErrNoWorkArea);
    if (column < 0 || column >= area->columnCount)
        AdlRaise(kAdlErrNoField);
    return area->fields[static_cast<std::size_t>(column)];
}

// Both names are raised to upper case, because a table read from a file may hold names in lower
// case. The first match wins, and an unknown name raises instead of returning a special value.
int WaFieldByName(const WorkArea* area, std::string_view name)
{
    if (area == nullptr)
        AdlRaise(kAdlErrNoWorkArea);
    const std::string wanted = UpperAscii(name);
    for (std::size_t i = 0; i < area->fields.size(); ++i)
        if (UpperAscii(area->fields[i].name) == wanted)
            return static_cast<int>(i);
    AdlRaise(kAdlErrNoField, name);
}
