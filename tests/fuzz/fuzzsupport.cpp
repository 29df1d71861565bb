// The private folder, the member split and the start-up that every fuzz target shares.
#include "fuzzsupport.h"

#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// Removes the private folder when the process ends normally.
struct PrivateDir
{
    // Ends in '/', so FuzzPath can append a bare file name to it.
    std::string path;

    PrivateDir()
    {
        // mkdtemp writes the real name over the X's, so it needs a writable string of its own;
        // after the call, pattern holds the name of the created folder.
        std::string pattern = (fs::temp_directory_path() / "tavor-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("tavor fuzz: cannot make a private folder");
            std::abort();
        }
        path = pattern + "/";
    }
    ~PrivateDir()
    {
        // Passing an error code keeps a failed removal from throwing, since an exception leaving a
        // destructor would end the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

const std::string& FuzzDir()
{
    // A function-local static is built on the first call and destroyed at normal exit. After
    // std::abort no destructor runs, so the folder and the files of a failing input stay on disk.
    static const PrivateDir dir;
    return dir.path;
}

std::string FuzzPath(std::string_view name)
{
    return FuzzDir() + std::string(name);
}

std::string FuzzWriteFile(std::string_view name, std::span<const std::uint8_t> bytes)
{
    std::string path = FuzzPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a write error that shows only at the flush
    // also sets the stream's fail state.
    out.close();
    if (!out) {
        std::fprintf(stderr, "tavor fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

void FuzzClearDir()
{
    // Only the entries go; the folder itself must stay, because FuzzDir makes it once and keeps
    // returning the same path.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(FuzzDir(), ignored))
        fs::remove_all(entry.path(), ignored);
}

std::vector<std::uint8_t> FuzzReadFile(const std::string& path)
{
    // A stream that did not open yields the end iterator at once, which gives the empty result;
    // FuzzEndInput relies on this when there is no log.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The spans point into data and copy nothing, so the caller's buffer must outlive them.
std::vector<std::span<const std::uint8_t>> FuzzMembers(const std::uint8_t* data, std::size_t size,
                                                       std::size_t count)
{
    std::vector<std::span<const std::uint8_t>> members;
    const std::span<const std::uint8_t> all(data, size);
    const auto* separator = reinterpret_cast<const std::uint8_t*>(kFuzzMemberSeparator.data());
    std::size_t at = 0;
    // The + 1 keeps a place for the remainder pushed after the loop. With count 3 and an input of
    // 3 bytes, the 17-byte separator and 5 bytes, the first pass stores 3 bytes and moves at to
    // 20, the second finds no separator, and the last 5 bytes become member two.
    while (members.size() + 1 < count) {
        const auto rest = all.subspan(at);
        const auto hit =
            std::search(rest.begin(), rest.end(), separator, separator + kFuzzMemberSeparator.size());
        if (hit == rest.end())
            break;
        const auto length = static_cast<std::size_t>(hit - rest.begin());
        members.push_back(rest.first(length));
        at += length + kFuzzMemberSeparator.size();
    }
    members.push_back(all.subspan(at));
    // Pads with empty spans, a third one in the example above, so callers can index up to count -
    // 1 unchecked. A count of 0 drops the remainder and returns nothing.
    members.resize(count);
    return members;
}

// FuzzMembers called with the same count undoes this as long as no member but the last contains
// the separator. An empty member still gets its separator, so the later ones keep their positions.
std::vector<std::uint8_t> FuzzJoin(const std::vector<std::vector<std::uint8_t>>& members)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0)
            out.insert(out.end(), kFuzzMemberSeparator.begin(), kFuzzMemberSeparator.end());
        out.insert(out.end(), members[i].begin(), members[i].end());
    }
    return out;
}

std::string FuzzSystemDir()
{
    // A variable that is set but empty counts as unset and falls through to the built-in folder.
    if (const char* dir = std::getenv("MEROSYS"); dir != nullptr && *dir != '\0')
        return dir;
    return TAVOR_SYSTEM_DIR;
}

void FuzzStartMessages()
{
    const std::string texts = FuzzSystemDir() + "/MERO.LTX";
    if (MsgFileOpen(texts) != MsgFileResult::Ok) {
        std::fprintf(stderr, "tavor fuzz: cannot open %s\n", texts.c_str());
        std::abort();
    }
    // FuzzEndInput closes with these same three calls, so the first input starts from the state
    // that later ones find.
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    ErrLogRemove(FuzzDir());
    MsgBoxSetResponder([](const MsgBoxRequest&) { return MsgBoxAnswer::Ok; });
}

// Call it after every input. It checks the pending error first and the log second, and resets both
// only when neither shows an internal error.
void FuzzEndInput()
{
    if (ErrCodeFull() == kErrInternal) {
        std::fprintf(stderr, "tavor fuzz: internal error: %s\n", ErrCodeText().c_str());
        std::abort();
    }
    // An internal error that a later error replaced is still in the log: its detail names the
    // failed check and the source line ("'check' at file.cpp:123.").
    const std::vector<std::uint8_t> log = FuzzReadFile(ErrLogPath());
    const std::string_view text(reinterpret_cast<const char*>(log.data()), log.size());
    // The two pieces are searched for separately over the whole log; a message holding only one of
    // them does not abort.
    if (text.find("' at ") != std::string_view::npos && text.find(".cpp:") != std::string_view::npos) {
        // The log bytes have no terminating zero, so the length is passed as the precision.
        std::fprintf(stderr, "tavor fuzz: internal error in the log:\n%.*s\n", static_cast<int>(text.size()),
                     text.data());
        std::abort();
    }
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    ErrLogRemove(FuzzDir());
}
