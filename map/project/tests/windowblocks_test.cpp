/*
 * Checks that a workspace block written from live windows puts them back when it is read. A
 * fixture builds a frame with one page inside it, and the tests write the block to a string,
 * disturb the page, read the string back and compare the page's rectangle or state word. Handmade
 * and spliced texts cover entries that cannot be applied, extreme coordinates and a missing brace.
 * Events are pumped after window changes, before the results are measured.
 */
#include "fixture.h"
#include "platform/window.h"
#include "project/windowblocks.h"
#include "sys/events.h"
#include "tok/stream.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {

class WorkspaceBlock : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        frame_ =
            WindowCreate({}, WindowClass{"Frame", {}, 0, {}, {}, kRgbWhite}, {{10, 10, 1010, 810}, true});
        ASSERT_TRUE(frame_);
        page_ =
            WindowCreate(frame_, WindowClass{"Page", {}, 0, {}, {}, kRgbWhite}, {{20, 30, 620, 430}, true});
        ASSERT_TRUE(page_);
        WindowSetState(page_, static_cast<std::uint32_t>(WksChildKind::Page));
        ASSERT_TRUE(EvtRegister(page_));
        QCoreApplication::processEvents();
    }
    // The page is unregistered while its window still exists. Only the frame is destroyed
    // explicitly, as the page was created as its child.
    void TearDown() override
    {
        EvtUnregister(page_);
        WindowDestroy(frame_);
        QCoreApplication::processEvents();
        ProjectFixture::TearDown();
    }

    // No window is passed to the handler, so it has to find the frame and the page by itself.
    static std::string WriteBlock()
    {
        std::string text;
        TokStream out(&text);
        EXPECT_EQ(STOKWRITEWORKSPACE(out, nullptr, 0, 0, 0, nullptr), TokResult::Ok);
        return text;
    }

    static TokResult ReadBlock(const std::string& text)
    {
        TokStream in(text);
        return STOKREADWORKSPACE(in, nullptr, 0, 0, 0, nullptr);
    }

    WindowHandle frame_;
    WindowHandle page_;
};

// Allows one pixel of difference on each edge separately: a left edge of 100 matches 101 but not
// 102.
bool Near(const ScreenRect& a, const ScreenRect& b)
{
    return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 &&
           std::abs(a.right - b.right) <= 1 && std::abs(a.bottom - b.bottom) <= 1;
}

TEST_F(WorkspaceBlock, ThePageWindowIsPlacedWhereItWas)
{
    const ScreenRect where = WindowScreenRect(page_);
    const std::string text = WriteBlock();
    EXPECT_NE(text.find("  App "), std::string::npos) << text;
    EXPECT_NE(text.find("  Page "), std::string::npos) << text;

    // The offsets differ per edge, so the page gets 60 narrower and 40 taller as well as moving;
    // the read must restore size as well as position.
    WindowSetScreenRect(page_, {where.left + 100, where.top + 50, where.right + 40, where.bottom + 90});
    QCoreApplication::processEvents();
    ASSERT_EQ(ReadBlock(text), TokResult::Ok);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Near(WindowScreenRect(page_), where)) << text;
    // Saved again, the block is the same text: a project saved and opened again and again keeps
    // its windows where they were, not a pixel further each time.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_EQ(WriteBlock(), text) << "cycle " << cycle;
        ASSERT_EQ(ReadBlock(text), TokResult::Ok);
        QCoreApplication::processEvents();
    }
}

TEST_F(WorkspaceBlock, ATableOfALayerThatIsNotOpenLeavesItsErrorAndTheRestIsRead)
{
    const ScreenRect where = WindowScreenRect(page_);
    const std::string text = WriteBlock();
    // Splitting at the last " }" puts both extra entries inside the block, after those written.
    // The nested braces of "Mystery" must be skipped as a pair for the rest to parse.
    const std::string withTable =
        text.substr(0, text.rfind(" }")) +
        "  Table { 0, 0, 0, 3276800, 3276800, 0, 0 }\n { \"ROADS:Roads\" }\n  Mystery { 1 { 2 } }\n" +
        text.substr(text.rfind(" }"));
    WindowSetScreenRect(page_, {where.left + 100, where.top + 50, where.right + 40, where.bottom + 90});
    // Clears earlier errors, so that the code checked below comes from this read.
    ErrReset();
    ErrSetSilent(ErrSilence::Silent);
    ASSERT_EQ(ReadBlock(withTable), TokResult::Ok) << withTable;
    EXPECT_EQ(ErrCodeFull().value, 8613);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Near(WindowScreenRect(page_), where));
}

TEST_F(WorkspaceBlock, AMinimisedOrMaximisedWindowComesBackSo)
{
    const struct
    {
        SizeKind kind;
        std::uint32_t bit;
        const char* word; // the entry's state word
    } cases[] = {{SizeKind::Minimised, kWindowStateMinimised, "  Page  { 1, "},
                 {SizeKind::Maximised, kWindowStateMaximised, "  Page  { 2, "}};
    for (const auto& c : cases) {
        EventSend(page_, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(c.kind));
        QCoreApplication::processEvents();
        ASSERT_NE(WindowGetWord(page_, WindowWord::State) & c.bit, 0U);
        const std::string text = WriteBlock();
        EXPECT_NE(text.find(c.word), std::string::npos) << text;
        // The page is restored after the text is taken, so the bit found at the end can only have
        // been set by the read.
        EventSend(page_, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Restored));
        QCoreApplication::processEvents();
        ASSERT_EQ(WindowGetWord(page_, WindowWord::State) & c.bit, 0U);
        ASSERT_EQ(ReadBlock(text), TokResult::Ok);
        QCoreApplication::processEvents();
        EXPECT_NE(WindowGetWord(page_, WindowWord::State) & c.bit, 0U) << text;
        EventSend(page_, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Restored));
    }
}

TEST_F(WorkspaceBlock, ADamagedEntryCannotMakeAWindowManyFramesWide)
{
    // The width here would be 2147483647 + 2147483647 = 4294967294, which overflows a signed
    // 32-bit integer. The read still returns Ok.
    ASSERT_EQ(ReadBlock(" { \n  Page  { 0, -2147483647, -2147483647, 2147483647, 2147483647, 0, 0 }\n }\n"),
              TokResult::Ok);
    QCoreApplication::processEvents();
    const ScreenRect frame = WindowScreenRect(frame_);
    const ScreenRect page = WindowScreenRect(page_);
    // The limit follows the frame's actual size: a frame 1000 by 800 allows a page of up to 4000
    // by 3200.
    EXPECT_LE(page.right - page.left, 4 * (frame.right - frame.left));
    EXPECT_LE(page.bottom - page.top, 4 * (frame.bottom - frame.top));
}

TEST_F(WorkspaceBlock, WithoutItsBraceTheBlockFails)
{
    // The text starts at an entry name, without the opening "{" of the block.
    EXPECT_EQ(ReadBlock("App { 0 }"), TokResult::Failed);
}

} // namespace
