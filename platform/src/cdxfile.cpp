// Pages of an open compound-index file: the node cache, page allocation with the free list, the
// write-back of changed pages in offset order, and the tag directory's load.
//
// The free list starts in the directory header; a free page holds the offset of the next one in
// its first four bytes. Tag headers take two fresh pages at the end of the file. Changed pages stay
// in memory until Flush, which first counts the change in the directory header so that another
// process sharing the file notices it at its next lock.
#include "cdx_internal.h"
#include "platform/fileio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace cdx;

bool CdxIndex::Damaged(std::string_view where)
{
    // The result is false in all cases, so a check can report and fail in one return statement.
    engine->Report(CdxErr::NotIndex, {path, where});
    return false;
}

bool CdxIndex::ReadBytes(std::uint64_t offset, std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // A read may deliver fewer bytes than asked for, so the loop goes on from where it
        // stopped; pread leaves the descriptor's own offset alone.
        ssize_t n = pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early. That is an error too, since the callers ask for bytes
        // that must exist.
        if (n <= 0) {
            engine->Report(CdxErr::Read, {path});
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Node* CdxIndex::GetNode(std::uint32_t page, const CdxTag& tag)
{
    auto it = nodes.find(page);
    if (it != nodes.end()) {
        // A cached page was decoded with the key length of the tag that first reached it. A
        // different length now means that two trees lead to the same page.
        if (it->second->keyLength != tag.header.keyLength) {
            Damaged("a page shared by two tags");
            return nullptr;
        }
        return it->second.get();
    }
    if (!ValidPage(page, fileSize)) {
        Damaged("a node offset");
        return nullptr;
    }
    std::array<std::uint8_t, kPage> bytes{};
    if (!ReadBytes(page, bytes.data(), kPage))
        return nullptr;
    auto node = std::make_unique<Node>();
    if (!DecodeNode(bytes.data(), tag.header.keyLength, tag.Sign(), fileSize, *node)) {
        Damaged("a node");
        return nullptr;
    }
    // The map holds pointers to nodes, so this one survives later insertions; it dies when
    // FreePage or DropCache lets the node go.
    Node* raw = node.get();
    nodes.emplace(page, std::move(node));
    return raw;
}

Node* CdxIndex::NewNode(const CdxTag& tag, std::uint32_t& page)
{
    std::uint32_t head = dir.header.freeList;
    if (head != kNone) {
        std::array<std::uint8_t, kPage> bytes{};
        // A page freed since the last Flush has its link in memory alone; the file still holds its
        // old content there.
        auto held = freePages.find(head);
        if (held != freePages.end())
            bytes = held->second;
        else if (!ValidPage(head, fileSize) || !ReadBytes(head, bytes.data(), 4))
            return nullptr;
        std::uint32_t next = Get32(bytes.data());
        // A link to the page itself or outside the file would hand out the same page twice or one
        // that does not exist.
        if (next != kNone && (!ValidPage(next, fileSize) || next == head)) {
            Damaged("the free list");
            return nullptr;
        }
        // The page must leave freePages, because Flush copies those after the nodes and would put
        // the old link over the new node. With 4096 linking to 3072, 4096 is handed out and 3072
        // becomes the head.
        freePages.erase(head);
        dir.header.freeList = next;
        page = head;
    } else {
        page = static_cast<std::uint32_t>(fileSize);
        fileSize += kPage;
    }
    dir.header.dirty = true;
    auto node = std::make_unique<Node>();
    node->keyLength = tag.header.keyLength;
    node->dirty = true;
    Node* raw = node.get();
    nodes[page] = std::move(node);
    dirty = true;
    return raw;
}

void CdxIndex::FreePage(std::uint32_t page)
{
    // This destroys the node, so pointers to it from GetNode or NewNode must not be used
    // afterwards.
    nodes.erase(page);
    std::array<std::uint8_t, kPage> bytes{};
    // The page becomes the new head and links to the former one, so the page freed last is reused
    // first.
    Put32(bytes.data(), dir.header.freeList);
    freePages[page] = bytes;
    dir.header.freeList = page;
    dir.header.dirty = true;
    dirty = true;
}

bool CdxIndex::Flush()
{
    if (!dirty)
        return true;
    if (!Writable()) {
        engine->Report(CdxErr::Write, {path});
        return false;
    }
    // The count goes up before the header is encoded, as Revalidate in other processes compares
    // this number with the one they remember.
    ++dir.header.counter;
    // The map sorts by offset, which brings adjacent pages together and puts the directory header,
    // at offset 0, first.
    std::map<std::uint64_t, std::vector<std::uint8_t>> writes;
    auto header = [&](const CdxTag& tag) {
        std::vector<std::uint8_t> bytes(kHeaderBytes);
        EncodeHeader(tag.header, bytes.data());
        writes[tag.headerOffset] = std::move(bytes);
    };
    // The directory header is written in each Flush because the counter has changed; other headers
    // and nodes go out when marked dirty.
    header(dir);
    for (const auto& tag : tags)
        if (tag->header.dirty)
            header(*tag);
    for (const auto& [page, node] : nodes) {
        if (!node->dirty)
            continue;
        std::vector<std::uint8_t> bytes(kPage);
        EncodeNode(*node, bytes.data());
        writes[page] = std::move(bytes);
    }
    // NewNode and FreePage keep a page in either the nodes or this map, so no node's bytes are
    // replaced here.
    for (const auto& [page, bytes] : freePages)
        writes[page].assign(bytes.begin(), bytes.end());

    // Runs of adjacent pages go out in one write each.
    std::vector<std::uint8_t> run;
    std::uint64_t runStart = 0;
    auto writeRun = [&]() {
        if (FileIoWriteAllAt(fd, run.data(), run.size(), runStart) != 0) {
            engine->Report(CdxErr::Write, {path});
            return false;
        }
        return true;
    };
    for (auto& [offset, bytes] : writes) {
        // A gap ends the run: after 1024 bytes from offset 1024, a page at 2048 joins and one at
        // 2560 starts a new run.
        if (!run.empty() && offset != runStart + run.size()) {
            if (!writeRun())
                return false;
            run.clear();
        }
        if (run.empty())
            runStart = offset;
        run.insert(run.end(), bytes.begin(), bytes.end());
    }
    // The last run has no following page to trigger its write.
    if (!run.empty() && !writeRun())
        return false;

    // The marks are cleared after the last write has succeeded. A Flush that fails midway leaves
    // them set, and the next one writes all the pages again.
    dir.header.dirty = false;
    for (const auto& tag : tags)
        tag->header.dirty = false;
    for (auto& entry : nodes)
        entry.second->dirty = false;
    freePages.clear();
    dirty = false;
    return true;
}

void CdxIndex::DropCache()
{
    // Unwritten changes are lost here and node pointers become invalid. Unlock therefore calls
    // this on a clean index, and Revalidate before any work under the lock begins.
    nodes.clear();
    freePages.clear();
    dirty = false;
    ++stamp;
}

namespace {

std::string TrimName(std::string_view key)
{
    std::size_t end = key.size();
    while (end > 0 && (key[end - 1] == kBlank || key[end - 1] == '\0'))
        --end;
    return std::string(key.substr(0, end));
}

const CdxField* FindField(const CdxTableDesc& table, std::string_view expression)
{
    std::size_t b = expression.find_first_not_of(' ');
    std::size_t e = expression.find_last_not_of(' ');
    // An empty or all-blank expression has no first character, and the cut below needs one.
    if (b == std::string_view::npos)
        return nullptr;
    std::string_view name = expression.substr(b, e - b + 1);
    // Sizes are compared first because std::equal reads as many characters of the field name as
    // the expression has.
    for (const CdxField& f : table.fields)
        if (f.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), f.name.begin(), [](char x, char y) {
                return std::toupper(static_cast<unsigned char>(x)) ==
                       std::toupper(static_cast<unsigned char>(y));
            }))
            return &f;
    return nullptr;
}

} // namespace

namespace cdx {

// An expression is accepted if it is the bare name of a character field, in any case and with
// blanks around it. LoadDirectory applies the same rule, so a file with any other expression does
// not load.
const CdxField* ResolveExpression(CdxEngine& engine, const CdxTableDesc& table, std::string_view expression)
{
    const CdxField* field = FindField(table, expression);
    if (!field) {
        engine.Report(CdxErr::FieldName, {expression});
        return nullptr;
    }
    if (field->type != 'C') {
        engine.Report(CdxErr::FieldType, {field->name});
        return nullptr;
    }
    return field;
}

} // namespace cdx

bool CdxIndex::LoadDirectory()
{
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0) {
        engine->Report(CdxErr::Length, {path});
        return false;
    }
    fileSize = static_cast<std::uint64_t>(st.st_size);
    // The least file is a header and a root node. Lengths must be whole pages, and the upper limit
    // keeps page offsets within 32 bits.
    if (fileSize < kHeaderBytes + kPage || fileSize % kPage != 0 || fileSize > 0xFFFFFE00u)
        return Damaged("its length");
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    if (!ReadBytes(0, bytes.data(), kHeaderBytes))
        return false;
    if (!DecodeHeader(bytes.data(), fileSize, dir.header) || dir.header.keyLength != kDirKeyLength ||
        dir.header.descending != 0)
        return Damaged("the tag directory");
    dir.index = this;
    dir.directory = true;
    dir.headerOffset = 0;
    dir.pos = Position{};

    bool ok = true;
    auto entries = DirectoryEntries(ok);
    if (!ok)
        return false;
    std::vector<std::unique_ptr<CdxTag>> loaded;
    for (const auto& entry : entries) {
        const auto offset = entry.second;
        std::string name = TrimName(entry.first);
        // The sum is made in 64 bits, since an offset near the top of the 32-bit range would
        // otherwise wrap and pass.
        if (offset % kPage != 0 || offset < kHeaderBytes ||
            offset + static_cast<std::uint64_t>(kHeaderBytes) > fileSize)
            return Damaged("a tag header offset");
        auto tag = std::make_unique<CdxTag>();
        if (!ReadBytes(offset, bytes.data(), kHeaderBytes))
            return false;
        if (!DecodeHeader(bytes.data(), fileSize, tag->header))
            return Damaged("a tag header");
        const CdxField* field = ResolveExpression(*engine, table, tag->header.expression);
        if (!field)
            return false;
        // Keys are padded to the length in the header, so it has to agree with the field in the
        // table the caller described.
        if (field->length != tag->header.keyLength)
            return Damaged("a key length");
        // A tag known before keeps its handle and position.
        auto same = std::find_if(tags.begin(), tags.end(), [&](const auto& t) {
            return t && t->headerOffset == offset && t->name == name;
        });
        // The old object takes over the fresh header and moves to the new list, leaving a null
        // slot behind; that is why the search and the loop below test for null.
        if (same != tags.end()) {
            (*same)->header = tag->header;
            tag = std::move(*same);
        }
        tag->index = this;
        tag->name = name;
        tag->headerOffset = offset;
        loaded.push_back(std::move(tag));
    }
    // What is left has no directory entry any more. It is marked gone but kept, so that handles
    // held by callers can still be tested.
    for (auto& old : tags)
        if (old) {
            old->gone = true;
            removed.push_back(std::move(old));
        }
    tags = std::move(loaded);
    ++stamp;
    return true;
}

std::vector<std::pair<std::string, std::uint32_t>> CdxIndex::DirectoryEntries(bool& ok)
{
    std::vector<std::pair<std::string, std::uint32_t>> out;
    // The walk uses the directory's own position as its cursor and yields the entries in name
    // order.
    int r = Edge(dir, true);
    while (r == 1) {
        out.emplace_back(dir.pos.key, dir.pos.record);
        r = Step(dir, true);
    }
    // Just an end of 0 is a complete walk; after a failure the list may be cut short and must not
    // be used.
    ok = r == 0;
    return out;
}

bool CdxIndex::Revalidate()
{
    // The other modes have held their lock since opening, so no cooperating process can have
    // changed the file.
    if (access != CdxAccess::Shared)
        return true;
    struct stat st
    {
    };
    std::array<std::uint8_t, kPage> bytes{};
    if (fstat(fd, &st) != 0) {
        engine->Report(CdxErr::Length, {path});
        return false;
    }
    if (!ReadBytes(0, bytes.data(), kPage))
        return false;
    // Each Flush raises the counter at byte 8 of the header. If it and the file length are as
    // remembered, the cached nodes still hold.
    if (Get32(bytes.data() + 8) == dir.header.counter && static_cast<std::uint64_t>(st.st_size) == fileSize)
        return true;
    // The nodes go first, or GetNode would answer the directory walk from the old pages.
    DropCache();
    return LoadDirectory();
}
