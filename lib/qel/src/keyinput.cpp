// The typed-ahead key reader, input phases, beeps and macro keys; see key.h for the notation.
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <messages/qel.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Delivers keys to the program from a pending text in brace notation and, when that gives none,
// from an installed key source. KeyGet is the centre: it asks ReadPending first, then the source,
// turns a source key that has a macro into new pending text, and carries out control keys itself
// instead of returning them. The state sits in one KeyState reached through Keys(), which the
// beep, quiet, redraw and nesting functions share. KeyInputFlush ends a pending text and puts back
// the settings that belonged to it, but does nothing during a pause.
constexpr std::size_t kSaveStackDepth = 10;
constexpr int kEscapeCount = 20;
constexpr char kRedrawOffPrefix[] = "{r-}";
// These two bytes stand in the key text itself. PlayMacro puts them around a macro so that an {e+}
// or {e-} inside it does not outlast the macro.
constexpr char kSaveInputFlag = 1;
constexpr char kRestoreInputFlag = 2;
constexpr KeyCode kFirstMacroCode = 257; // macro keys are named keys, never characters
constexpr int kBeepOnce = 4;
constexpr int kMostBeeps = 3;
constexpr ErrorCode kErrMacroTooLong{37272};

// The name has no terminating zero, so it must be compared character by character and never used
// as a C string.
struct KeyName
{
    KeyCode code;
    char name[2];
};

// The scan code goes into the high byte: 0x3B becomes 0x3B00, which cannot equal a character value
// of 0 to 255.
constexpr KeyCode Scan(int scanCode)
{
    return static_cast<KeyCode>(scanCode << 8);
}

// Searched in this order; the first 48 rows (with a0 moved behind a9) are the macro keys.
constexpr std::array<KeyName, 79> kKeyNames{{
    {Scan(0x3B), {'f', '1'}},
    {Scan(0x3C), {'f', '2'}},
    {Scan(0x3D), {'f', '3'}},
    {Scan(0x3E), {'f', '4'}},
    {Scan(0x3F), {'f', '5'}},
    {Scan(0x40), {'f', '6'}},
    {Scan(0x41), {'f', '7'}},
    {Scan(0x42), {'f', '8'}},
    {Scan(0x43), {'f', '9'}},
    {Scan(0x44), {'f', 'a'}},
    {Scan(0x85), {'f', 'b'}},
    {Scan(0x86), {'f', 'c'}},
    {Scan(0x1E), {'a', 'a'}},
    {Scan(0x30), {'a', 'b'}},
    {Scan(0x2E), {'a', 'c'}},
    {Scan(0x20), {'a', 'd'}},
    {Scan(0x12), {'a', 'e'}},
    {Scan(0x21), {'a', 'f'}},
    {Scan(0x22), {'a', 'g'}},
    {Scan(0x23), {'a', 'h'}},
    {Scan(0x17), {'a', 'i'}},
    {Scan(0x24), {'a', 'j'}},
    {Scan(0x25), {'a', 'k'}},
    {Scan(0x26), {'a', 'l'}},
    {Scan(0x32), {'a', 'm'}},
    {Scan(0x31), {'a', 'n'}},
    {Scan(0x18), {'a', 'o'}},
    {Scan(0x19), {'a', 'p'}},
    {Scan(0x10), {'a', 'q'}},
    {Scan(0x13), {'a', 'r'}},
    {Scan(0x1F), {'a', 's'}},
    {Scan(0x14), {'a', 't'}},
    {Scan(0x16), {'a', 'u'}},
    {Scan(0x2F), {'a', 'v'}},
    {Scan(0x11), {'a', 'w'}},
    {Scan(0x2D), {'a', 'x'}},
    {Scan(0x15), {'a', 'y'}},
    {Scan(0x2C), {'a', 'z'}},
    {Scan(0x81), {'a', '0'}},
    {Scan(0x78), {'a', '1'}},
    {Scan(0x79), {'a', '2'}},
    {Scan(0x7A), {'a', '3'}},
    {Scan(0x7B), {'a', '4'}},
    {Scan(0x7C), {'a', '5'}},
    {Scan(0x7D), {'a', '6'}},
    {Scan(0x7E), {'a', '7'}},
    {Scan(0x7F), {'a', '8'}},
    {Scan(0x80), {'a', '9'}},
    {Scan(0x47), {'h', 'o'}},
    {Scan(0x48), {'u', 'p'}},
    {Scan(0x49), {'p', 'u'}},
    {Scan(0x4D), {'r', 't'}},
    {Scan(0x51), {'p', 'd'}},
    {Scan(0x50), {'d', 'n'}},
    {Scan(0x4F), {'e', 'n'}},
    {Scan(0x4B), {'l', 'f'}},
    {Scan(0x53), {'d', 'l'}},
    {kKeyEscape, {'e', 's'}},
    {kKeyBackspace, {'b', 's'}},
    {kKeyEnter, {'c', 'r'}},
    {kKeyInputFlagOn, {'e', '+'}},
    {kKeyInputFlagOff, {'e', '-'}},
    {kKeyRedrawOff, {'r', '-'}},
    {kKeyRedrawOn, {'r', '+'}},
    {kKeyRedrawErase, {'r', 'd'}},
    {-5, {'p', 'o'}},
    {-6, {'p', 'm'}},
    {kKeyQuietOff, {'u', '+'}},
    {kKeyQuietOn, {'u', '-'}},
    {Scan(0xC0), {'s', '0'}},
    {Scan(0xC1), {'s', '1'}},
    {Scan(0xC2), {'s', '2'}},
    {Scan(0xC3), {'s', '3'}},
    {Scan(0xC4), {'s', '4'}},
    {Scan(0xC5), {'s', '5'}},
    {Scan(0xC6), {'s', '6'}},
    {Scan(0xC7), {'s', '7'}},
    {Scan(0xC8), {'s', '8'}},
    {Scan(0xC9), {'s', '9'}},
}};

// Rows 0 to 11 are the f keys, 12 to 37 the letters and 38 to 47 the digits with a0 first.
// Inserting a row among them shifts both constants and the macro order.
constexpr std::size_t kMacroKeyCount = 48;
constexpr std::size_t kAltZeroRow = 38;

constexpr std::array<KeyCode, kMacroKeyCount> MakeMacroKeys()
{
    std::array<KeyCode, kMacroKeyCount> keys{};
    std::size_t n = 0;
    for (std::size_t row = 0; row < kMacroKeyCount; ++row)
        if (row != kAltZeroRow)
            keys[n++] = kKeyNames[row].code;
    // By now n is 47, so a0 takes the last place and a1 moves up to 38.
    keys[n] = kKeyNames[kAltZeroRow].code;
    return keys;
}

constexpr std::array<KeyCode, kMacroKeyCount> kMacroKeys = MakeMacroKeys();

struct KeyState
{
    std::string text; // the pending key text
    // Index of the next unread byte; bytes already read stay in the text until a flush, an append
    // after the end or a macro replaces it.
    std::size_t position = 0;
    bool pending = false;
    // How many more times lastKey is to be delivered before the text is read on.
    int repeat = 0;
    KeyCode lastKey = kKeyNone;
    int nesting = 0;
    // The nesting level at which a {?} stopped the text, or 0 when it is not paused.
    int pause = 0;
    std::vector<bool> savedFlags;
    bool inputFlag = false;
    KeyRedraw redraw = KeyRedraw::On;
    // Outlives a flush, unlike the redraw mode and the input flag.
    bool quiet = false;
    std::uint16_t mode = kKeyModeBase;
    bool beepsOff = false;
    // Indexed in the order of kMacroKeys, not in the order of kKeyNames.
    std::vector<std::string> macros;
    KeySource source;
};

KeyState& Keys()
{
    static KeyState state;
    return state;
}

KeyCode DefaultSource(bool wait)
{
    // With no source installed a waiting caller gets Escape; no key at all would keep KeyGet
    // looping forever.
    return wait ? kKeyEscape : kKeyNone;
}

/// Discards the pending text and gives no key: the answer to malformed notation.
KeyCode Malformed()
{
    KeyInputFlush();
    return kKeyNone;
}

/// Takes the next byte of the pending text; '\0' at its end.
char Take(KeyState& keys)
{
    return keys.position < keys.text.size() ? keys.text[keys.position++] : '\0';
}

char Peek(const KeyState& keys, std::size_t ahead = 0)
{
    return keys.position + ahead < keys.text.size() ? keys.text[keys.position + ahead] : '\0';
}

std::optional<KeyCode> NamedKey(char first, char second)
{
    const auto row = std::find_if(kKeyNames.begin(), kKeyNames.end(), [first, second](const KeyName& k) {
        return k.name[0] == first && k.name[1] == second;
    });
    return row == kKeyNames.end() ? std::nullopt : std::optional<KeyCode>(row->code);
}

KeyCode ReadPending();

/// Reads the rest of a braced key, the '{' already taken.
KeyCode ReadBraced(KeyState& keys)
{
    int count = 1;
    if (Peek(keys) == '(') {
        Take(keys);
        count = 0;
        bool digits = false;
        while (std::isdigit(static_cast<unsigned char>(Peek(keys)))) {
            // The cap keeps a long count from overflowing: 99999 ends as 32767.
            count = std::min(count * 10 + (Take(keys) - '0'), 0x7FFF);
            digits = true;
        }
        const std::size_t close = keys.text.find(')', keys.position);
        if (close == std::string::npos)
            return Malformed();
        keys.position = close + 1;
        // Both {()es} and {(0)es} are refused here.
        if (!digits || count < 1)
            return Malformed();
    }
    if (Peek(keys) == '?') {
        if (Peek(keys, 1) != '}')
            return Malformed();
        keys.position += 2;
        if (keys.nesting > 0) {
            // The pause must be set before returning without a key: ReadPending then calls
            // KeyInputFlush, which spares the rest of the text only because of it.
            keys.pause = keys.nesting;
            return kKeyNone;
        }
        // Outside any nesting level there is nothing to pause, so the mark is skipped and the next
        // key read.
        return ReadPending();
    }
    KeyCode key;
    // Two-character names are tried first. {es} is Escape, while {a} matches no name and gives the
    // plain letter; {{} gives a literal brace the same way.
    if (const std::optional<KeyCode> named = NamedKey(Peek(keys), Peek(keys, 1))) {
        key = *named;
        keys.position += 2;
    } else {
        key = static_cast<KeyCode>(static_cast<unsigned char>(Take(keys)));
    }
    if (Take(keys) != '}')
        return kKeyNone;
    // For {(3)es} one Escape is returned now and two are left to ReadPending.
    keys.repeat = count - 1;
    keys.lastKey = key;
    return key;
}

/// The next key of the pending text (0 when there is none, paused, or the notation is bad).
KeyCode ReadPending()
{
    KeyState& keys = Keys();
    // Repeats come before the pause and silence checks, so a counted key is delivered in full.
    if (keys.repeat > 0) {
        --keys.repeat;
        return keys.lastKey;
    }
    if (keys.pause != 0)
        return kKeyNone;
    // Silenced errors replace the typed-ahead text with Escapes. Changing the state afterwards
    // makes this happen once and not on every read.
    if (ErrIsSilent() == ErrSilence::Silent) {
        KeyQueueEscapes();
        ErrSetSilent(ErrSilence::SilentEscaped);
    }
    KeyCode key = kKeyNone;
    for (;;) {
        if (keys.position >= keys.text.size()) {
            KeyInputFlush();
            return kKeyNone;
        }
        const char byte = Take(keys);
        if (byte == kSaveInputFlag) {
            if (keys.savedFlags.size() < kSaveStackDepth)
                keys.savedFlags.push_back(keys.inputFlag);
            continue;
        }
        if (byte == kRestoreInputFlag) {
            if (!keys.savedFlags.empty()) {
                keys.inputFlag = keys.savedFlags.back();
                keys.savedFlags.pop_back();
            }
            continue;
        }
        key = byte == '{' ? ReadBraced(keys) : static_cast<KeyCode>(static_cast<unsigned char>(byte));
        break;
    }
    if (key != kKeyNone) {
        // The script bit survives from the mode set before; the other bits are set afresh.
        keys.mode =
            static_cast<std::uint16_t>((keys.mode & kKeyModeScript) | kKeyModeBase | kKeyModeFromText);
        keys.lastKey = key;
    } else {
        // Reached after bad notation, a pause or a zero byte; during a pause the call changes
        // nothing.
        KeyInputFlush();
    }
    return key;
}

bool IsMacroKey(KeyCode key)
{
    return std::find(kMacroKeys.begin(), kMacroKeys.end(), key) != kMacroKeys.end();
}

/// Plays the macro of a key from the key source in front of the unread text; false when it has
/// none or it does not fit (error 37272).
bool PlayMacro(KeyCode key)
{
    KeyState& keys = Keys();
    if (key < kFirstMacroCode || keys.pause != 0 || !IsMacroKey(key))
        return false;
    const std::size_t index =
        static_cast<std::size_t>(std::find(kMacroKeys.begin(), kMacroKeys.end(), key) - kMacroKeys.begin());
    if (index >= keys.macros.size() || keys.macros[index].empty())
        return false;
    std::string played;
    played += kSaveInputFlag;
    played += keys.macros[index];
    played += kRestoreInputFlag;
    // The unread text follows the macro, so it continues where it was interrupted.
    played += keys.text.substr(keys.position);
    if (played.size() >= kKeyBufferSize) {
        ErrSet(kErrMacroTooLong, MsgText(kMsgKeyMacroTooLong), ErrArgKind::Text);
        // KeyGet then treats the key as an ordinary one and returns it.
        return false;
    }
    keys.text = std::move(played);
    keys.position = 0;
    keys.pending = true;
    return true;
}

/// Applies a control key; false for a key that is not one.
bool ApplyControl(KeyCode key)
{
    KeyState& keys = Keys();
    switch (key) {
    case kKeyQuietOn:
        keys.quiet = true;
        return true;
    case kKeyQuietOff:
        keys.quiet = false;
        return true;
    case kKeyRedrawErase:
        keys.redraw = KeyRedraw::Erase;
        return true;
    case kKeyRedrawOn:
        keys.redraw = KeyRedraw::On;
        return true;
    case kKeyRedrawOff:
        keys.redraw = KeyRedraw::Off;
        return true;
    case kKeyInputFlagOff:
        keys.inputFlag = false;
        return true;
    case kKeyInputFlagOn:
        keys.inputFlag = true;
        return true;
    default:
        return false;
    }
}

} // namespace

int KeyInputAppend(std::string_view text)
{
    KeyState& keys = Keys();
    // Text that has been read to its end is dropped first. If part is still unread, the bytes
    // already read count towards the limit below.
    if (keys.position >= keys.text.size()) {
        keys.text.clear();
        keys.position = 0;
    }
    // A text that does not fit is refused whole; nothing of it is added.
    if (keys.text.size() + text.size() >= kKeyBufferSize)
        return -1;
    keys.text.append(text);
    keys.pending = true;
    return 0;
}

int KeyInputQueue(std::string_view text)
{
    if (text.starts_with(kRedrawOffPrefix)) {
        // A leading {r-} takes effect at once, not when a key is read.
        Keys().redraw = KeyRedraw::Off;
        text.remove_prefix(sizeof kRedrawOffPrefix - 1);
    }
    return KeyInputAppend(text);
}

int KeyQueueEscapes()
{
    // The flush has to come before the mode is set, as it would put the mode back to the base
    // value.
    KeyInputFlush();
    Keys().mode = kKeyModeScriptCall;
    KeyInputAppend(MsgFormat("{(%d)es}", kEscapeCount));
    return 0;
}

void KeyInputFlush()
{
    KeyState& keys = Keys();
    // With nothing pending even the redraw mode and the key mode stay as they are, so settings
    // made without a text are not lost.
    if (keys.pause != 0 || !keys.pending)
        return;
    keys.text.clear();
    keys.position = 0;
    keys.repeat = 0;
    keys.inputFlag = false;
    keys.savedFlags.clear();
    keys.redraw = KeyRedraw::On;
    keys.pending = false;
    keys.mode = kKeyModeBase;
}

KeySource KeySetSource(KeySource source)
{
    // Returns the previous source so that the caller can put it back; an empty one brings back the
    // default.
    return std::exchange(Keys().source, std::move(source));
}

KeyCode KeyGet(bool wait)
{
    for (;;) {
        KeyCode key = ReadPending();
        if (key == kKeyNone) {
            key = Keys().source ? Keys().source(wait) : DefaultSource(wait);
            if (key != kKeyNone)
                Keys().mode = kKeyModeBase;
            // Only keys from the source are looked up. A macro that contains its own key therefore
            // yields the key itself and does not start again.
            if (PlayMacro(key))
                continue;
        }
        if (ApplyControl(key))
            continue;
        if (key == kKeyNone && wait)
            continue;
        return key;
    }
}

bool KeyCheckQuiet()
{
    const KeyState& keys = Keys();
    // The position is limited to the size because substr throws beyond the end.
    const std::string_view rest =
        std::string_view(keys.text).substr(std::min(keys.position, keys.text.size()));
    if (rest.starts_with("{u+}") || rest.starts_with("{u-}"))
        KeyGet(false);
    return Keys().quiet;
}

void KeyNestEnter()
{
    ++Keys().nesting;
}

int KeyNestLeave(KeyCode last)
{
    KeyState& keys = Keys();
    const int pause = keys.pause;
    // A pause ends when the level that it was set at is left: one set at level 2 holds while level
    // 3 is entered and left.
    if (keys.pause == keys.nesting) {
        keys.pause = 0;
        // Escape abandons the rest of the text. The pause is cleared before this, or the flush
        // would have no effect.
        if (last == kKeyEscape)
            KeyInputFlush();
    }
    // A leave without a matching enter stays at 0.
    if (keys.nesting > 0)
        --keys.nesting;
    return pause;
}

std::uint16_t KeyMode()
{
    return Keys().mode;
}

std::uint16_t KeySetMode(bool scriptCall)
{
    return std::exchange(Keys().mode,
                         scriptCall ? std::uint16_t{kKeyModeScriptCall} : std::uint16_t{kKeyModeBase});
}

KeyRedraw KeyRedrawMode()
{
    return Keys().redraw;
}

void KeySetRedrawMode(KeyRedraw mode)
{
    Keys().redraw = mode;
}

bool KeyQuietMode()
{
    return Keys().quiet;
}

bool KeyInputFlag()
{
    return Keys().inputFlag;
}

void KeySetBeepsOff(bool off)
{
    Keys().beepsOff = off;
}

int KeyBeep(int n)
{
    // Negative counts and 4 keep the typed-ahead keys: KeyBeep(-2) beeps twice and leaves them,
    // KeyBeep(2) discards them.
    if (n != kBeepOnce && n >= 0)
        KeyInputFlush();
    const int count = std::abs(n);
    int beeps = 0;
    // The value 4 means a single beep that sounds even when beeps are switched off.
    if (count == kBeepOnce)
        beeps = 1;
    else if (!Keys().beepsOff && count >= 1 && count <= kMostBeeps)
        beeps = count;
    for (int i = 0; i < beeps; ++i)
        PlatformBeep();
    // Gives 1 when something sounded, otherwise the count asked for: KeyBeep(3) with beeps off
    // returns 3.
    return beeps > 0 ? 1 : count;
}

std::span<const KeyCode> KeyMacroKeys()
{
    return kMacroKeys;
}

void KeySetMacros(std::vector<std::string> macros)
{
    // The list may be shorter than the key table, and an empty string means no macro for that key.
    Keys().macros = std::move(macros);
}

void KeyReset()
{
    // Unlike a flush this also drops the source, the macros, the quiet and beep settings and any
    // pause.
    Keys() = KeyState{};
}
