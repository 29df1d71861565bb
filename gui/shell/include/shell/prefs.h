// The user's preferences and the settings shared with the maker's other programs.
//
// One PrefsRecord holds the preferences: directories, the user name, the default map, the units
// of the eight measure codes, the coordinate format, the separators and the display switches. It
// is read at start-up from the settings file of the user directory, edited in the preferences
// dialog (template 515, whose state record it is), made current by IniApplySettings and written
// back. The settings file holds it as the remembered state of dialog 515, control by control, so
// the control names of that dialog are the file's keys.
//
// The shared INI file (kvo.ini) keeps the swap directory list and the user name in section
// "KVOCommon" and the user directory and the recently-used files in section "Mero".
//
// Invariants: the current record is changed only by IniApplySettings; every caller works on a
// copy. A text field of the record always holds a NUL-terminated text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The template number of the preferences dialog, whose state record the PrefsRecord is.
inline constexpr std::uint16_t kPrefsDialogId = 515;
/// The dialog that asks for the user name when none is known.
inline constexpr std::uint16_t kUserNameDialogId = 6019;

/// Widths of the record's texts (with the terminating NUL).
inline constexpr std::size_t kPrefsPathSize = 1024;
inline constexpr std::size_t kPrefsUserNameMax = 8; // characters of the user name
inline constexpr int kPrefsUnitChoices = 8;         // measure codes 1 to 8

/// Coordinate formats.
inline constexpr std::int16_t kCoordFormatDms = 0;
inline constexpr std::int16_t kCoordFormatDegrees = 1;
inline constexpr std::int16_t kCoordFormatPlain = 2;

/// Separator settings (the codes of StrSetSeparators).
inline constexpr std::int16_t kSeparatorComma = 0;
inline constexpr std::int16_t kSeparatorPoint = 1;
inline constexpr std::int16_t kSeparatorSemicolon = 2;

/// Picture sets of the button bar.
inline constexpr std::int16_t kButtonSetSmall = 0;
inline constexpr std::int16_t kButtonSetLarge = 2;

struct PrefsRecord
{
    char workingDir[kPrefsPathSize]; // where the file dialogs open
    char swapList[kPrefsPathSize];   // the swap directory list, ';'-separated
    char userName[kPrefsUserNameMax + 1];
    char defaultMap[kPrefsPathSize];             // the map opened when no project is named
    std::int16_t unitChoices[kPrefsUnitChoices]; // per measure code 1-8: the unit's index in its kind
    std::int16_t coordFormat;                    // kCoordFormatDms, kCoordFormatDegrees, else plain numbers
    std::int16_t decimalSetting;                 // kSeparatorPoint or kSeparatorComma
    std::int16_t thousandsSetting;               // kSeparatorPoint or kSeparatorComma
    std::int16_t listSetting;                    // kSeparatorSemicolon or kSeparatorComma
    std::int16_t beepsOff;                       // 1: only the most important beeps sound
    // What the map display reads (MapDisplayPrefs).
    std::int16_t autoMapDrawing; // 1: the map is drawn on every repaint; a change redraws the map
    std::int16_t mapImage;       // 1: the map is kept in an off-screen image; a change redraws the page
    std::int16_t pickTolerance;  // thousandths of an inch around a click; 0 keeps the one in effect
    std::int16_t markerSize;     // thousandths of an inch: the tools' markers
    std::int16_t labelMinSize;   // points: smaller labels are not drawn (0: no lower limit)
    std::int16_t labelMaxSize;   // points: larger labels are drawn at this size (0: no upper limit)
    double zoomFactor;           // the zoom tools' factor
    std::int16_t panKeepsImage;  // 1: a pan shifts the map image instead of redrawing it
    std::int16_t wholeSheet;     // printing: the whole sheet is the page
    std::int16_t noThemeStats;   // 1: drawing never computes theme statistics
    // What the shell's windows read.
    std::int16_t pageFit;   // 1: the page's map frame follows the page window's size
    std::int16_t buttonBar; // 1: the button bar is shown
    std::int16_t buttonSet; // the button bar's picture set, kButtonSetSmall to kButtonSetLarge
    // What the selection reads.
    std::int16_t partialSelection; // 1: an area selects features partly inside it; 0: wholly inside only
    std::int16_t lineHighlight;    // the line flags of a selected line's highlight (1: an arrowhead)
};

/// The toolbar style that a record asks for: the normal one with the small button pictures, the
/// other with the larger ones. IniApplySettings re-creates the toolbar when it changes.
int IniToolbarStyle(const PrefsRecord& record);

/// The record in effect (read only; IniApplySettings changes it).
const PrefsRecord& IniCurrent();

/// Fills a record with the defaults: the live working directory, swap list, user name and default
/// map, the units in effect, the system's separators, and usable display settings (labels from 4
/// to 72 points, zoom factor 2, the page fitted to the window, the button bar on, areas selecting
/// features partly inside).
void IniDefaultSettings(PrefsRecord& record);

/// Sets the record's separators from the system's settings and makes them current; broadcasts
/// SettingsChanged when the decimal or thousands setting changed.
void IniSetSeparatorsFromSystem(PrefsRecord& record);

/// Makes the record current: redraws what a changed switch needs, sets the default directory of
/// the file dialogs (unless the command line named a project), the user name, the swap list, the
/// units, separators and display settings, rebuilds the button bar and re-creates the toolbar when
/// its style changed. Broadcasts SettingsChanged when a unit changed.
void IniApplySettings(const PrefsRecord& record);

/// Copies the current record into `record`, first taking the live working directory, swap list
/// and default map into the current one. True when one of them differed.
bool IniGetSettings(PrefsRecord& record);

/// The shared INI file (kvo.ini): PlatformSharedIniPath unless another was named (tests).
const std::string& IniSharedFile();
void IniSetSharedFile(std::string path);

/// A key of section "Mero" of the shared INI file; `fallback` when it is missing or holds the
/// placeholder "HBV". Writing returns false when the file cannot be written.
std::string IniReadKey(std::string_view key, std::string_view fallback = {});
bool IniWriteKey(std::string_view key, std::string_view value);

/// Reads "TmpPath" (made the swap list when usable) and "UserID" (trimmed; missing or empty gives
/// the login name) of section "KVOCommon", writing both back when one was missing.
void IniReadCommonKeys();
/// Writes "TmpPath" and "UserID"; false when a write failed.
bool IniWriteCommonKeys();

/// The program's user name (at most kPrefsUserNameMax characters): the stem of swap files and the
/// base of generated keys.
std::string IniUserName();
void IniSetUserName(std::string_view name);

/// Whether the command line named a project; while it did, the preferences' working directory
/// does not replace the file dialogs' default directory.
void IniSetCommandLineProject(bool named);

/// The settings file's name and its block name.
std::string IniSettingsFileName();

/// Reads the settings file of the user directory into the record over the defaults. False, with
/// the record holding the defaults, when the file does not read.
bool IniReadSettings(PrefsRecord& record);

/// Writes the record into the settings file of the user directory (updating it in place); false
/// when the write failed (the old file stays).
bool IniWriteSettings(const PrefsRecord& record);

/// Writes the current settings; false as IniWriteSettings.
bool IniSaveSettings();

/// Start-up: reads the settings (the defaults when the file does not read), applies them and,
/// when no user name was known, takes the login name and writes the common keys and settings.
/// Nothing is asked. Returns the read's result.
bool IniLoadPreferences();

/// Asks for the user name (at most kPrefsUserNameMax characters), starting from `name`; OK stays
/// disabled while the name is empty. True with the typed name for OK, false for Cancel.
bool IniAskUserName(std::string& name);

/// IniLoadPreferences with the broadcast of preference changes held.
bool IniStartPreferences();

/// Copies the pristine settings file SETTINGS.ORG of the system directory over SETTINGS.INI of
/// the user directory (a new file renamed over the old one). False, after a message box naming
/// the reason, when the source is missing or the copy fails; the old settings file then stays.
bool IniResetSettings();

/// The preferences command: runs dialog 515 over the current settings and, on OK, applies and
/// saves them. Returns the dialog's result (1 OK).
int IniPrefsDialog();

/// Registers the schema of the preferences dialog.
void IniRegisterDialogs();
