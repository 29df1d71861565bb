// Key input: the keys typed ahead as text, the key mode that marks script calls, input phases,
// beeps and the playing of key macros.
//
// Typed-ahead text is a small notation: plain characters are keys; "{xx}" names a key by two
// letters ("{cr}" Enter, "{f1}" F1, "{aa}" Alt+A, "{u-}" quiet mode on); "{(n)xx}" repeats a key n
// times; "{?}" is a pause point that waits for the user inside an input phase; the bytes 1 and 2
// save and restore the input flag around a macro. Malformed notation discards the pending text
// rather than guess. Invariants: the pending text with its terminator fits 256 bytes; a discard
// puts the redraw mode back to 1 and the key mode to 1, but leaves the quiet flag alone; nothing
// is discarded while playback is paused.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A key: 1-255 a character; a named key has its PC scan code in the high byte and 0 in the low
/// byte; negative codes are control keys; 0 is no key.
using KeyCode = std::int16_t;

inline constexpr KeyCode kKeyNone = 0;
inline constexpr KeyCode kKeyBackspace = 8;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeyEscape = 27;
inline constexpr KeyCode kKeyInputFlagOn = -1;
inline constexpr KeyCode kKeyInputFlagOff = -2;
inline constexpr KeyCode kKeyRedrawOff = -3;
inline constexpr KeyCode kKeyRedrawOn = -4;
inline constexpr KeyCode kKeyRedrawErase = -7;
inline constexpr KeyCode kKeyQuietOff = -8;
inline constexpr KeyCode kKeyQuietOn = -9;

/// Bits of the key mode. Mode 13 (all three) is set around every script call.
enum KeyModeBits : std::uint16_t
{
    kKeyModeBase = 1,
    kKeyModeFromText = 4, // the last key came from the typed-ahead text
    kKeyModeScript = 8,   // a script call runs: errors raised now are silent
    kKeyModeScriptCall = kKeyModeBase | kKeyModeFromText | kKeyModeScript,
};

/// How the map is redrawn, as the typed-ahead keys ask.
enum class KeyRedraw : std::int16_t
{
    Off = 0,   // the map is not drawn
    On = 1,    // normal
    Erase = 2, // the next redraw first erases the window and then sets the mode back to On
};

/// The pending text holds at most this many bytes with its terminator.
inline constexpr std::size_t kKeyBufferSize = 256;

/// Appends key text to the pending input; when everything before was read, the buffer starts
/// over. Returns 0, or -1 (nothing changes) when the buffer would reach 256 characters.
int KeyInputAppend(std::string_view keys);

/// The start-up option k: a text starting with "{r-}" switches map redrawing off and queues the
/// rest; any other text is queued whole. Returns KeyInputAppend's result.
int KeyInputQueue(std::string_view keys);

/// Discards the pending input, sets key mode 13 and queues twenty Escapes to back out of any open
/// prompt. Returns 0.
int KeyQueueEscapes();

/// Discards the pending input unless playback is paused or nothing is pending.
void KeyInputFlush();

/// Where keys come from when the typed-ahead text has none: the framework's event pump, which
/// answers Escape when the window is closing or the user asked to break, else 0. The argument asks
/// it to wait for a key. The default answers 0, or Escape when asked to wait, since without a
/// framework no key can ever come. An empty function restores the default; returns the previous.
using KeySource = std::function<KeyCode(bool wait)>;
KeySource KeySetSource(KeySource source);

/// The next key: from the typed-ahead text, else from the key source (which also expands macro
/// keys). Control keys are applied and skipped. With `wait` a key other than 0 is awaited.
KeyCode KeyGet(bool wait = false);

/// When the pending text continues with a quiet code ("{u+}" or "{u-}"), reads once with KeyGet,
/// which applies it and takes one key more. Returns the quiet flag.
bool KeyCheckQuiet();

/// An input phase (a prompt, a rubber-band figure) begins and ends; `last` is the key that ended
/// it. KeyNestLeave returns the pause level: when playback was paused at this phase it resumes,
/// and an Escape discards the rest of the pending text.
void KeyNestEnter();
int KeyNestLeave(KeyCode last);

/// The key mode (KeyModeBits); KeySetMode sets mode 13 (true) or 1 and returns the previous mode.
std::uint16_t KeyMode();
std::uint16_t KeySetMode(bool scriptCall);

/// The redraw mode, which the map redraw reads and sets back to On after an erase.
KeyRedraw KeyRedrawMode();
void KeySetRedrawMode(KeyRedraw mode);

/// The quiet flag: while set, no box of the error path is shown.
bool KeyQuietMode();

/// The input flag, switched by "{e+}" and "{e-}" and kept around macros.
bool KeyInputFlag();

/// The beeps-off preference: while set only KeyBeep(4) beeps.
void KeySetBeepsOff(bool off);

/// Beeps: a count other than 4 that is not negative first discards the pending input; then 1 to 3
/// beep that many times and 4 once (4 also while beeps are off). Returns 1 after beeping, else the
/// absolute value of n.
int KeyBeep(int n);

/// The 48 macro keys in order: F1 to F12, Alt+A to Alt+Z, Alt+1 to Alt+9, Alt+0.
std::span<const KeyCode> KeyMacroKeys();

/// Installs the loaded key macros: macro i belongs to the i-th macro key (extra ones are ignored).
/// The key-macro loader calls it; an empty list removes every macro.
void KeySetMacros(std::vector<std::string> macros);

/// Forgets the pending input, modes, flags, macros and source: the state of a freshly loaded
/// program (start of a test).
void KeyReset();
