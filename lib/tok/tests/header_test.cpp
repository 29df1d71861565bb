#include "platform/msgbox.h"
#include "tok/header.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct HeaderCase
{
    const char* header;
    std::uint32_t required;
    bool passes;
};

TEST(TokHeader, ChecksKindsAndVersions)
{
    const HeaderCase cases[] = {
        {"TokVfy { 2 1 }\n", 2, true},
        {"TokVfy { 6 1 }\n", 2, true},
        {"TokVfy { 6 1 }\n", 6, true},
        {"TokVfy { 2 2 }\n", 2, false}, // newer than this program reads
        {"TokVfy { 2 0 }\n", 2, false},
        {"TokVfy { 2 1 }\n", 4, false},
        {"tokvfy { 2 1 }\n", 2, false}, // the keyword is case-sensitive
        {"TokVfy \"{\" 2 1 }\n", 2, false},
        {"TokVfy { 2 1", 2, false},
        {"TokVfy { 128 65537 }\n", 128, true}, // bit 7 keeps its version in the high half
        {"TokVfy { 128 1 }\n", 128, false},
        {"TokVfy { 99999999999999999999 -99999999999999999 }\n", 2, false},
        {"TokVfy { 2 1 }\n", 0x8000, false}, // no such kind
        {"", 2, false},
    };
    for (const HeaderCase& c : cases) {
        TokStream in(c.header);
        EXPECT_EQ(TokVfyRead(in, c.required), c.passes) << c.header;
    }
}

TEST(TokHeader, WritesTheLineItChecks)
{
    EXPECT_EQ(TokHeaderLine(TokKindMask(TokKind::Workspace)), "TokVfy { 2 1 }\n");
    EXPECT_EQ(TokHeaderLine(TokKindMask(TokKind::KeyMacros)), "TokVfy { 4096 1 }\n");
    EXPECT_EQ(TokHeaderLine(0x81), "TokVfy { 129 65537 }\n");
    EXPECT_FALSE(TokHeaderLine(1u << 15));
    std::string text;
    TokStream out(&text);
    EXPECT_FALSE(TokVfyWrite(out, 1u << 20));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(TokVfyWrite(out, 0x81));
    TokStream in(text);
    EXPECT_TRUE(TokVfyRead(in, 0x81));
}

// A kind bit that has no entry is a fault of the caller, shown as a numbered fatal error: 2100 +
// the bit when writing (nothing is written), 2000 + the bit when checking (the check fails).
TEST(TokHeader, AKindWithoutAnEntryIsAFatalErrorOfItsNumber)
{
    std::vector<std::string> boxes;
    const MsgBoxResponder previous = MsgBoxSetResponder([&](const MsgBoxRequest& request) {
        boxes.push_back(request.text);
        return MsgBoxAnswer::Ok;
    });
    std::string text;
    TokStream out(&text);
    EXPECT_FALSE(TokVfyWrite(out, 2u | 1u << 20));
    EXPECT_EQ(text, "");
    TokStream in("TokVfy { 2 1 }\n");
    EXPECT_FALSE(TokVfyRead(in, 2u | 1u << 15));
    MsgBoxSetResponder(previous);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Fatal System Error 2120.", "Fatal System Error 2015."}));
}

} // namespace
