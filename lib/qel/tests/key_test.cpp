/*
 * Feeds key texts into the input buffer and checks which keys KeyGet delivers and which modes
 * change on the way. Text in braces names a key, a repeat, a pause point or a control code;
 * control codes are applied while reading and do not come out as keys. Buffer, modes and nesting
 * are shared by the whole program, so tests that run several cases call KeyReset between them.
 * Later tests cover what replaces or holds back the text: beeps, queued Escapes, pauses in an
 * input phase, and macros played for keys from an input source.
 */
#include "qel_fixture.h"

namespace {

/// Every key that KeyGet delivers for a text until it gives none (at most 64).
std::vector<KeyCode> KeysOf(const std::string& text)
{
    EXPECT_EQ(KeyInputAppend(text), 0);
    std::vector<KeyCode> keys;
    // The size is tested before KeyGet is called, so no key is taken and lost once 64 are
    // collected.
    for (KeyCode key; keys.size() < 64 && (key = KeyGet()) != kKeyNone;)
        keys.push_back(key);
    return keys;
}

// A key without a character has its scan code in the high byte and 0 in the low byte: F1 is scan
// code 0x3B, hence 0x3B00.
constexpr KeyCode kF1 = 0x3B00;
constexpr KeyCode kF12 = static_cast<KeyCode>(0x8600);
constexpr KeyCode kAltA = 0x1E00;
constexpr KeyCode kAltZero = static_cast<KeyCode>(0x8100);

} // namespace

using KeyInput = QelTest;

TEST_F(KeyInput, Notation)
{
    const struct
    {
        const char* text;
        std::vector<KeyCode> keys;
    } cases[] = {
        {"ab", {'a', 'b'}},
        {"{(3)cr}", {kKeyEnter, kKeyEnter, kKeyEnter}},
        {"{x}", {'x'}},
        {"{f1}{fc}{aa}{a0}", {kF1, kF12, kAltA, kAltZero}},
        {"{es", {}},            // no closing brace: nothing, text discarded
        {"a{(2cr}b", {'a'}},    // no ')' at all
        {"a{(0)cr}b", {'a'}},   // a count below 1
        {"a{?x}b", {'a'}},      // '?' without '}'
        {"a{?}b", {'a', 'b'}},  // a pause point outside an input phase is skipped
        {"a{crx}b", {'a'}},     // a name not closed by '}'
        {"{po}{pm}", {-5, -6}}, // not control keys: delivered
        {"{e+}{r-}z", {'z'}},   // control keys are applied and skipped
    };
    for (const auto& c : cases) {
        // Drops what the previous case left behind, such as the flag set by {e+} or text after a
        // pause.
        KeyReset();
        EXPECT_EQ(KeysOf(c.text), c.keys) << c.text;
    }
}

TEST_F(KeyInput, ControlKeysSetTheirModes)
{
    KeyInputAppend("{r-}a");
    EXPECT_EQ(KeyGet(), 'a');
    EXPECT_EQ(KeyRedrawMode(), KeyRedraw::Off);
    EXPECT_EQ(KeyGet(), kKeyNone);
    EXPECT_EQ(KeyRedrawMode(), KeyRedraw::On) << "the discard at the text's end puts redrawing back on";
    KeyInputAppend("{rd}{e+}a");
    EXPECT_EQ(KeyGet(), 'a');
    EXPECT_EQ(KeyRedrawMode(), KeyRedraw::Erase);
    EXPECT_TRUE(KeyInputFlag());
    EXPECT_EQ(KeyMode(), kKeyModeBase | kKeyModeFromText);
    // Unlike KeyInputAppend, queueing applies a leading control code at once: redrawing is off
    // before any key is read.
    KeyInputQueue("{r-}b");
    EXPECT_EQ(KeyRedrawMode(), KeyRedraw::Off);
    EXPECT_EQ(KeyGet(), 'b');
}

TEST_F(KeyInput, QuietCodeIsAppliedByCheckQuiet)
{
    KeyInputAppend("{u-}ab");
    // The call applies the quiet code at the read position and also takes the key behind it, so b
    // is next.
    EXPECT_TRUE(KeyCheckQuiet());
    EXPECT_EQ(KeyGet(), 'b') << "the a was consumed";
    KeyInputAppend("{u+}");
    EXPECT_FALSE(KeyCheckQuiet());
    KeyInputAppend("x{u-}");
    EXPECT_FALSE(KeyCheckQuiet()) << "the code is not at the read position";
}

TEST_F(KeyInput, BufferRefusesOverflowUntilItWasRead)
{
    const std::string text(200, 'k');
    EXPECT_EQ(KeyInputAppend(text), 0);
    // 200 + 200 characters exceed the 255 that fit, so the second text is refused whole; 200 + 55
    // fills the buffer exactly.
    EXPECT_EQ(KeyInputAppend(text), -1);
    EXPECT_EQ(KeyInputAppend(std::string(55, 'k')), 0) << "255 characters still fit";
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(KeyGet(), 'k');
    // Reading the last character is enough to free the space; no KeyGet that returns kKeyNone is
    // needed first.
    EXPECT_EQ(KeyInputAppend(text), 0);
}

TEST_F(KeyInput, BeepsAndTheirDiscards)
{
    // The waiting q shows whether a beep discards input: 0 and 2 drop it, while 4 and the negative
    // counts keep it. Switching beeps off changes the result of 2 from 1 to 2, but leaves 4 at 1.
    const struct
    {
        int n;
        bool beepsOff;
        int result;
        bool keepsInput;
    } cases[] = {
        {2, false, 1, false}, {-1, false, 1, true}, {4, false, 1, true},  {4, true, 1, true},
        {2, true, 2, false},  {0, false, 0, false}, {-7, false, 7, true},
    };
    for (const auto& c : cases) {
        KeyReset();
        KeySetBeepsOff(c.beepsOff);
        KeyInputAppend("q");
        EXPECT_EQ(KeyBeep(c.n), c.result) << c.n;
        EXPECT_EQ(KeyGet() == 'q', c.keepsInput) << c.n;
    }
}

TEST_F(KeyInput, EscapesReplaceTheInputOfASilentScriptCall)
{
    EXPECT_EQ(KeyQueueEscapes(), 0);
    EXPECT_EQ(KeyMode(), kKeyModeScriptCall);
    // An empty text adds nothing, so KeysOf just drains the 20 Escapes already queued.
    EXPECT_EQ(KeysOf(""), std::vector<KeyCode>(20, kKeyEscape));

    KeyReset();
    KeyInputAppend("typed");
    ErrSetSilent(ErrSilence::Silent);
    // The first read in silent mode throws "typed" away and puts 20 Escapes in its place. The
    // state then becomes SilentEscaped, and the 19 keys left below show that the buffer is not
    // filled a second time.
    EXPECT_EQ(KeyGet(), kKeyEscape);
    EXPECT_EQ(ErrIsSilent(), ErrSilence::SilentEscaped);
    EXPECT_EQ(KeysOf("").size(), 19u);
}

TEST_F(KeyInput, PausePointWaitsForTheInputPhase)
{
    KeyNestEnter();
    KeyInputAppend("a{?}b");
    EXPECT_EQ(KeyGet(), 'a');
    EXPECT_EQ(KeyGet(), kKeyNone) << "paused";
    // A flush during a pause must leave the b behind the pause point alone; it is delivered once
    // the phase is left with Enter.
    KeyInputFlush();
    EXPECT_EQ(KeyNestLeave(kKeyEnter), 1);
    EXPECT_EQ(KeyGet(), 'b') << "nothing was discarded while paused";

    KeyNestEnter();
    KeyInputAppend("{?}c");
    EXPECT_EQ(KeyGet(), kKeyNone);
    EXPECT_EQ(KeyNestLeave(kKeyEscape), 1);
    EXPECT_EQ(KeyGet(), kKeyNone) << "an Escape drops the rest";
}

TEST_F(KeyInput, InputFlagIsSavedAroundMacros)
{
    // Byte 1 saves the input flag and byte 2 restores it: {e+} sets it, {e-} clears it for x, and
    // y sees it set again. A hex escape swallows any hex digits that follow, so the character
    // after \x02 must not be one.
    KeyInputAppend("{e+}\x01{e-}x\x02y");
    EXPECT_EQ(KeyGet(), 'x');
    EXPECT_FALSE(KeyInputFlag());
    EXPECT_EQ(KeyGet(), 'y');
    EXPECT_TRUE(KeyInputFlag());
}

TEST_F(KeyInput, MacroKeysFromTheSourcePlayTheirMacros)
{
    ASSERT_EQ(KeyMacroKeys().size(), 48u);
    EXPECT_EQ(KeyMacroKeys()[0], kF1);
    EXPECT_EQ(KeyMacroKeys()[47], kAltZero);
    std::vector<std::string> macros(48);
    macros[0] = "ab{cr}";
    // 254 + 2 framing bytes make 256, one more than the buffer takes; the 253 characters of the
    // next macro make exactly 255.
    macros[1] = std::string(254, 'z'); // with its two framing bytes it would fill the buffer
    macros[2] = std::string(253, 'y');
    KeySetMacros(macros);
    // The source hands out keys from the back, so F1 comes first and the key of the longest
    // playable macro last.
    std::vector<KeyCode> source{KeyMacroKeys()[2], KeyMacroKeys()[1], kF1};
    KeySetSource([&](bool) {
        if (source.empty())
            return kKeyNone;
        const KeyCode key = source.back();
        source.pop_back();
        return key;
    });
    EXPECT_EQ(KeyGet(), 'a');
    EXPECT_EQ(KeyGet(), 'b');
    EXPECT_EQ(KeyGet(), kKeyEnter);
    EXPECT_EQ(ErrCode(), 0);
    // The key itself is delivered instead of its macro, and the error is set beside it.
    EXPECT_EQ(KeyGet(), KeyMacroKeys()[1]) << "a macro that does not fit is not played";
    EXPECT_EQ(ErrCodeFull(), ErrorCode{37272});
    EXPECT_EQ(ErrGetInfo().detailText, "The key macro is too long to play with the keys still waiting.");
    EXPECT_EQ(KeyGet(), 'y');
}
