/*
 * Runs the message compiler on small sources and checks its error reports, the bytes of the text
 * file and the generated header. Each test writes its sources into a MsgcFixtureDir, runs msgc
 * there and reads the results before the directory is deleted. The layout test decodes the file by
 * hand, from header to groups to items to text pool, without using the library's own reader.
 */
#include "msgc_support.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Reads a low byte first: 02 01 gives 258. The casts keep bytes from 0x80 up from turning
// negative; at + 1 must lie inside the string.
unsigned U16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

} // namespace

TEST(Msgc, RefusesFaultyLinesWithTheirPlace)
{
    const struct
    {
        std::string source;
        std::string report;
    } cases[] = {
        {"# ok\n10 First one\nx12 Bad text\n", "bad.msg:3: a line must start with a decimal message number"},
        {"70000 Big text\n", "bad.msg:1: message number 70000 is above 65535"},
        {"12\n", "bad.msg:1: message 12 has no name"},
        {"12 9lives text\n", "bad.msg:1: '9lives' is not an identifier"},
        {"12 Name bad \\q escape\n", "bad.msg:1: unknown escape \\q"},
        {"12 Name half \\x4\n", "bad.msg:1: \\x needs two hexadecimal digits"},
        {"12 Name nul \\x00\n", "bad.msg:1: \\x00 would end the text early"},
        {"12 Name ends \\\n", "bad.msg:1: a backslash ends the line"},
        {"1 A a\n2 B b\n1 C c\n", "bad.msg:3: message number 1 is already used by A at"},
        {"1 A a\n2 A b\n", "bad.msg:2: name A is already used at"},
        {"5 Long " + std::string(256, 'x') + "\n", "bad.msg:1: the text of Long has 256 bytes"},
    };
    // The directory is made anew for each case, so the check for a missing text file cannot be
    // misled by an earlier run.
    for (const auto& c : cases) {
        MsgcFixtureDir dir("bad");
        const MsgcRun run = dir.Run({dir.Write("bad.msg", c.source)});
        EXPECT_EQ(run.status, 1) << c.source;
        EXPECT_NE(run.output.find(c.report), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.TextFile())) << "nothing is written on failure";
    }
}

TEST(Msgc, DuplicatesAcrossModulesFail)
{
    MsgcFixtureDir dir("across");
    const MsgcRun run =
        dir.Run({dir.Write("one.msg", "300 Shared a\n"), dir.Write("two.msg", "\n300 Other b\n")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("two.msg:2: message number 300 is already used by Shared at"),
              std::string::npos)
        << run.output;
}

TEST(Msgc, LaysOutGroupsItemsAndAlignedPool)
{
    MsgcFixtureDir dir("layout");
    const std::string longest(255, 'L');
    // Mixes CRLF and LF, blank lines, doubled blanks and unsorted numbers, all of which must be
    // accepted.
    const MsgcRun run = dir.Run({dir.Write("mod.msg", "# comment\r\n\r\n258 Two  two\\tx\r\n256 Zero " +
                                                          longest + "\n1 One \\\\one\\n\n513 Far far\n")});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ltx = Read(dir.TextFile());
    // 14 bytes is the header's size, so the counts at 4 and 10 can be read.
    ASSERT_GE(ltx.size(), 14u);
    EXPECT_EQ(ltx.substr(0, 4), "TXET");
    const unsigned groups = U16(ltx, 4);
    const unsigned items = U16(ltx, 10);
    // A group's key is the message number divided by 256: 1 falls in group 0, 256 and 258 in group
    // 1, 513 in group 2.
    ASSERT_EQ(groups, 3u); // keys 0, 1 and 2
    // Each group has items from its index 0 up to its highest number, gaps included: 0 to 1, 256
    // to 258 and 512 to 513.
    ASSERT_EQ(items, 2u + 3u + 2u);
    // Group and item records take 3 bytes each, so the items start at 14 + 9 = 23 and the pool at
    // 23 + 21 = 44.
    const std::size_t itemAt = 14 + 3 * groups;
    const std::size_t poolAt = itemAt + 3 * items;
    const unsigned keys[] = {0, 1, 2}, firsts[] = {0, 2, 5};
    for (unsigned g = 0; g < groups; ++g) {
        EXPECT_EQ(static_cast<unsigned char>(ltx[14 + 3 * g]), keys[g]);
        EXPECT_EQ(U16(ltx, 14 + 3 * g + 1), firsts[g]);
    }
    auto text = [&](unsigned item) {
        // Offsets count units of 4 bytes, so texts start at multiples of 4 in the pool; the length
        // is a single byte, hence the limit of 255.
        const std::size_t offset = U16(ltx, itemAt + 3 * item) * 4u;
        return ltx.substr(poolAt + offset, static_cast<unsigned char>(ltx[itemAt + 3 * item + 2]));
    };
    EXPECT_EQ(text(0), "");        // 0 is not defined
    EXPECT_EQ(text(1), "\\one\n"); // 1
    EXPECT_EQ(text(2), longest);   // 256
    EXPECT_EQ(text(3), "");        // 257
    EXPECT_EQ(text(4), "two\tx");  // 258
    EXPECT_EQ(text(6), "far");     // 513

    // The header takes its name from the source, mod.msg, and its constants take theirs from the
    // message names.
    const std::string header = Read(dir.HeaderDir() / "messages" / "mod.h");
    EXPECT_NE(header.find("inline constexpr MessageNumber kMsgTwo{258};"), std::string::npos) << header;
    EXPECT_NE(header.find("#include \"qel/message.h\""), std::string::npos);
}
