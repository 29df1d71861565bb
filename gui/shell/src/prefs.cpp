// The preferences record: defaults, the shared INI keys, the settings file and applying a record.
#include "shell/prefs.h"

#include "db/recedit.h"
#include "display/prefs.h"
#include "forms/config.h"
#include "graf/metrics.h"
#include "platform/dlgdirs.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/sysdir.h"
#include "platform/text.h"
#include "prefs_internal.h"
#include "qel/key.h"
#include "qel/message.h"
#include "select/highlight.h"
#include "select/pick.h"
#include "shell/buttonbar.h"
#include "shell/frame.h"
#include "sys/events.h"
#include "sys/filecopy.h"
#include "sys/numtext.h"
#include "sys/strbuf.h"
#include "sys/support.h"
#include "sys/swapdir.h"
#include "sys/units.h"
#include "tok/header.h"
#include "tools/toolbar.h"
#include "workspace/dlgstate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <messages/shell.h>

namespace {

// Holds the preferences record in effect and passes its values on to the units, separators,
// display, directories and toolbars that use them. The user name and swap list come from the
// shared INI file, the rest from a settings file, and IniApplySettings makes a finished record
// current. Directories can also change elsewhere, so IniGetSettings fetches the live values before
// a record is saved or edited. IniReadCommonKeys has to run before IniLoadPreferences; otherwise
// the user still counts as unknown and the INI file's user name is overwritten.
constexpr const char* kMeroSection = "Mero";
constexpr const char* kProfilePlaceholder = "HBV";
constexpr const char* kUnknownUser = "UNKNOWN";
constexpr const char* kInitialDefaultMap = "DEFAULT.MAP";
constexpr const char* kPristineSettings = "SETTINGS.ORG";

// Usable display settings: what a first start shows.
constexpr std::int16_t kShippedLabelMin = 4;
constexpr std::int16_t kShippedLabelMax = 72;
constexpr double kShippedZoomFactor = 2.0;
constexpr std::int16_t kShippedPickTolerance = 250;
constexpr std::int16_t kShippedMarkerSize = 250;
constexpr int kHundredthsPerPoint = 100;

struct PrefsState
{
    PrefsRecord current{};
    // False until the first record is applied, so that the first one counts as a change of units
    // whatever it holds.
    bool applied = false;
    // Empty means not yet resolved; IniSharedFile then fills it with the platform's path.
    std::string sharedFile;
    std::string userName = kUnknownUser;
    std::string defaultMap = kInitialDefaultMap;
    // While set, IniApplySettings leaves the working directory alone, so the record's directory
    // does not displace that of the project named at the start.
    bool commandLineProject = false;
    // Events raised while this is set are dropped, not queued for later.
    bool broadcastsHeld = false;
};

PrefsState& State()
{
    static PrefsState state;
    return state;
}

// Strips spaces only, not tabs or line ends; text of nothing but spaces gives an empty string.
std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

void Broadcast(AppEvent event)
{
    if (!State().broadcastsHeld)
        EvtSend({}, event);
}

/// The index of the unit in effect for a measure code among the units of its kind; 0 when none
/// matches.
std::int16_t UnitChoiceInEffect(std::uint16_t code)
{
    const auto units = UnitCatalogueKind(UnitCatalogueKindOf(code));
    // Factor and name must both agree, so that two units with the same factor are still told
    // apart.
    for (std::size_t i = 0; i < units.size(); ++i)
        if (units[i].factor == UnitFactor(code) && units[i].name == UnitName(code))
            return static_cast<std::int16_t>(i);
    return 0;
}

void ApplyUnits(const PrefsRecord& record)
{
    std::array<int, kPrefsUnitChoices> choices{};
    for (int i = 0; i < kPrefsUnitChoices; ++i)
        choices[static_cast<std::size_t>(i)] = record.unitChoices[i];
    UnitCatalogueApply(choices);
}

void ApplyDisplay(const PrefsRecord& record)
{
    MapDisplayPrefs& display = MapPrefs();
    display.autoMapDrawing = static_cast<std::uint16_t>(record.autoMapDrawing != 0);
    display.mapImage = static_cast<std::uint16_t>(record.mapImage != 0);
    // A tolerance of zero or less keeps the one already in effect.
    if (record.pickTolerance > 0)
        display.pickTolerance = static_cast<std::uint16_t>(record.pickTolerance);
    // Negative values are raised to 0 before the unsigned cast, which would otherwise turn -1 into
    // 65535. The label sizes below get the same treatment and go from points to hundredths: 4
    // becomes 400 and 72 becomes 7200.
    display.markerSize = static_cast<std::uint16_t>(std::max<std::int16_t>(record.markerSize, 0));
    display.labelMinSize = static_cast<std::uint16_t>(std::max(0, record.labelMinSize * kHundredthsPerPoint));
    display.labelMaxSize = static_cast<std::uint16_t>(std::max(0, record.labelMaxSize * kHundredthsPerPoint));
    display.zoomFactor = static_cast<float>(record.zoomFactor);
    display.panKeepsImage = static_cast<std::uint16_t>(record.panKeepsImage != 0);
    display.wholeSheet = static_cast<std::uint16_t>(record.wholeSheet != 0);
    display.noThemeStats = static_cast<std::uint16_t>(record.noThemeStats != 0);
    SelSetPartialSelection(record.partialSelection != 0);
    SelSetLineHighlightFlag(static_cast<std::uint16_t>(record.lineHighlight));
}

void ApplySeparators(const PrefsRecord& record)
{
    // The decimal setting goes in the low 16 bits and the thousands setting in the high 16, so 1
    // and 2 would pack as 0x00020001. The inner 16-bit casts keep a negative setting from
    // spreading its sign into the other half.
    StrSetSeparators(
        static_cast<std::uint16_t>(record.decimalSetting) |
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(record.thousandsSetting)) << 16),
        record.listSetting);
}

bool UnitsDiffer(const PrefsRecord& a, const PrefsRecord& b)
{
    return !std::equal(std::begin(a.unitChoices), std::end(a.unitChoices), std::begin(b.unitChoices));
}

// Gives the path to write to; whether the file is there is asked separately with SupMode::Test.
std::string SettingsPath()
{
    return SupUserPath(IniSettingsFileName(), SupMode::Build).path;
}

/// The shared INI file is written into a folder of the program's own, made on the first write.
void MakeFolderOf(const std::string& file)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
}

} // namespace

const PrefsRecord& IniCurrent()
{
    return State().current;
}

// Not a plain fill of constants: directories, user name, default map and units are taken from what
// is in effect now. It also puts the system's separators into effect and may broadcast
// SettingsChanged, even if the caller then discards the record.
void IniDefaultSettings(PrefsRecord& record)
{
    record = PrefsRecord{};
    StrCopyN(record.workingDir, DlgDefaultDir());
    StrCopyN(record.swapList, SwapDirGet());
    StrCopyN(record.userName, State().userName);
    StrCopyN(record.defaultMap, State().defaultMap);
    // Measure codes start at 1 and the array at 0, so element 0 holds the choice for code 1.
    for (int i = 0; i < kPrefsUnitChoices; ++i)
        record.unitChoices[i] = UnitChoiceInEffect(static_cast<std::uint16_t>(i + 1));
    record.coordFormat = kCoordFormatDms;
    IniSetSeparatorsFromSystem(record);
    record.autoMapDrawing = 1;
    record.mapImage = 1;
    record.pickTolerance = kShippedPickTolerance;
    record.markerSize = kShippedMarkerSize;
    record.labelMinSize = kShippedLabelMin;
    record.labelMaxSize = kShippedLabelMax;
    record.zoomFactor = kShippedZoomFactor;
    record.pageFit = 1;
    record.buttonBar = 1;
    record.partialSelection = 1;
    record.buttonSet = kButtonSetSmall;
}

void IniSetSeparatorsFromSystem(PrefsRecord& record)
{
    const SystemSeparators system = PlatformSystemSeparators();
    const std::int16_t decimal = system.decimal == ',' ? kSeparatorComma : kSeparatorPoint;
    // The thousands separator is derived as the opposite of the decimal one, not read from the
    // system.
    const std::int16_t thousands = decimal == kSeparatorComma ? kSeparatorPoint : kSeparatorComma;
    std::int16_t list = system.list == ';' ? kSeparatorSemicolon : kSeparatorComma;
    // List items must stay distinguishable from decimals: a system using a comma for both gets a
    // semicolon for lists.
    if (list == decimal)
        list = kSeparatorSemicolon;
    // Compared before the fields are overwritten. A change of the list separator alone sends no
    // event.
    const bool changed = decimal != record.decimalSetting || thousands != record.thousandsSetting;
    record.decimalSetting = decimal;
    record.thousandsSetting = thousands;
    record.listSetting = list;
    ApplySeparators(record);
    if (changed)
        Broadcast(AppEvent::SettingsChanged);
}

// Values the record leaves empty, or that are refused, are filled in from what is in effect, so
// that the current record describes the real state afterwards.
void IniApplySettings(const PrefsRecord& record)
{
    PrefsState& state = State();
    // Has to be worked out before the current record is replaced, as the old units are gone after
    // that.
    const bool unitsChanged = !state.applied || UnitsDiffer(record, state.current);
    state.current = record;
    state.applied = true;
    PrefsRecord& current = state.current;
    // Ends the name within its field before it is read as a string.
    current.userName[kPrefsUserNameMax] = '\0';

    if (!state.commandLineProject) {
        if (current.workingDir[0] != '\0')
            DlgSetDefaultDir({}, current.workingDir);
        else
            StrCopyN(current.workingDir, DlgDefaultDir());
    }
    IniSetUserName(current.userName);
    std::uint64_t freeBytes = 0;
    // An empty or refused swap list is replaced by the one still in use, so a bad list is not kept
    // in the record.
    if (current.swapList[0] == '\0' || !SwapDirSet(current.swapList, freeBytes, true))
        StrCopyN(current.swapList, SwapDirGet());
    if (current.defaultMap[0] != '\0')
        state.defaultMap = current.defaultMap;

    ApplyUnits(current);
    ApplySeparators(current);
    KeySetBeepsOff(current.beepsOff != 0);
    ApplyDisplay(current);
    BbarRebuild();
    TbarRecreate(IniToolbarStyle(current));
    // Sent last, so that receivers find the whole record applied. Apart from the first time, only
    // changed units cause it; other changes do not.
    if (unitsChanged)
        Broadcast(AppEvent::SettingsChanged);
}

int IniToolbarStyle(const PrefsRecord& record)
{
    return record.buttonSet == kButtonSetSmall ? kTbarStyleNormal : kTbarStyleOther;
}

// Updates the current record as well as the caller's copy. Returns true when a live directory,
// swap list or default map differed from the current record, not when the caller's record did.
bool IniGetSettings(PrefsRecord& record)
{
    PrefsRecord& current = State().current;
    bool differed = false;
    const auto take = [&differed](auto& field, const std::string& live) {
        // An empty live value never erases a stored one.
        if (live.empty() || live == field)
            return;
        StrCopyN(field, live);
        differed = true;
    };
    take(current.workingDir, DlgDefaultDir());
    take(current.swapList, SwapDirGet());
    take(current.defaultMap, State().defaultMap);
    record = current;
    return differed;
}

const std::string& IniSharedFile()
{
    if (State().sharedFile.empty())
        State().sharedFile = PlatformSharedIniPath();
    return State().sharedFile;
}

// An empty path makes the next use fall back to the platform's file.
void IniSetSharedFile(std::string path)
{
    State().sharedFile = std::move(path);
}

std::string IniReadKey(std::string_view key, std::string_view fallback)
{
    std::string value = ProfileRead(IniSharedFile(), kMeroSection, std::string(key));
    // The placeholder counts as no value, and an empty value cannot be told from a missing key;
    // both give the fallback.
    if (value.empty() || value == kProfilePlaceholder)
        return std::string(fallback);
    return value;
}

bool IniWriteKey(std::string_view key, std::string_view value)
{
    MakeFolderOf(IniSharedFile());
    return ProfileWrite(IniSharedFile(), kMeroSection, std::string(key), std::string(value));
}

void IniReadCommonKeys()
{
    const std::string& file = IniSharedFile();
    const std::string list = ProfileRead(file, kSwapDirProfileSection, kSwapDirProfileList);
    const std::string user = Trimmed(ProfileRead(file, kSwapDirProfileSection, kSwapDirProfileUser));
    std::uint64_t freeBytes = 0;
    if (!list.empty())
        SwapDirSet(list, freeBytes, false);
    IniSetUserName(user.empty() ? PlatformLoginName() : user);
    // Whichever value was missing is written back with the one now in effect, so this must follow
    // the two setters above.
    if (list.empty() || user.empty())
        IniWriteCommonKeys();
}

bool IniWriteCommonKeys()
{
    const std::string& file = IniSharedFile();
    MakeFolderOf(file);
    // Both results are stored first so that the second write is still tried when the first fails.
    const bool list = ProfileWrite(file, kSwapDirProfileSection, kSwapDirProfileList, SwapDirGet());
    const bool user = ProfileWrite(file, kSwapDirProfileSection, kSwapDirProfileUser, State().userName);
    return list && user;
}

std::string IniUserName()
{
    return State().userName;
}

// Every change of user name goes through here, because the swap file stem and the database key
// base must follow it. Spaces are trimmed before the cut, so leading ones do not use up the
// permitted length, and an empty name becomes kUnknownUser.
void IniSetUserName(std::string_view name)
{
    std::string user = Trimmed(name).substr(0, kPrefsUserNameMax);
    if (user.empty())
        user = kUnknownUser;
    State().userName = user;
    SwapDirSetStem(user);
    DbSetKeyBase(user);
}

void IniSetCommandLineProject(bool named)
{
    State().commandLineProject = named;
}

std::string IniSettingsFileName()
{
    return MsgText(kMsgSettingsFileName);
}

bool IniReadSettings(PrefsRecord& record)
{
    // Defaults go in first because the file is read over them; they are set again on failure, as a
    // read that stopped midway may have left part of its values.
    IniDefaultSettings(record);
    const SupPath path = SupUserPath(IniSettingsFileName(), SupMode::Test);
    if (!path.found || !WksReadDialogFile(path.path, TokKindMask(TokKind::Settings),
                                          MsgText(kMsgSettingsBlockName), kPrefsDialogId, &record)) {
        IniDefaultSettings(record);
        return false;
    }
    record.userName[kPrefsUserNameMax] = '\0';
    // The swap list and user name in effect win over those in the settings file. The two drawing
    // switches below always start on, whatever was saved.
    StrCopyN(record.swapList, SwapDirGet());
    StrCopyN(record.userName, State().userName);
    record.autoMapDrawing = 1;
    record.mapImage = 1;
    return true;
}

bool IniWriteSettings(const PrefsRecord& record)
{
    // The writer takes a non-const pointer, so it is given a copy.
    PrefsRecord copy = record;
    const std::string path = SettingsPath();
    const bool exists = SupUserPath(IniSettingsFileName(), SupMode::Test).found;
    return WksWriteDialogFile(path, TokKindMask(TokKind::Settings), MsgText(kMsgSettingsBlockName),
                              kPrefsDialogId, &copy, exists ? WksWriteMode::Update : WksWriteMode::New);
}

bool IniSaveSettings()
{
    PrefsRecord record{};
    IniGetSettings(record);
    return IniWriteSettings(record);
}

// Returns whether the settings file was read; on false the defaults have been applied and written,
// so the preferences are usable either way.
bool IniLoadPreferences()
{
    PrefsRecord record{};
    const bool read = IniReadSettings(record);
    const bool unknownUser = State().userName == kUnknownUser;
    if (unknownUser) {
        // The login name is the first user name; only without one is the user asked.
        IniSetUserName(PlatformLoginName());
        if (std::string typed; State().userName == kUnknownUser && IniAskUserName(typed))
            IniSetUserName(typed);
        // The record was filled before the name was known; without this, applying it would set the
        // user back to unknown.
        StrCopyN(record.userName, State().userName);
        IniWriteCommonKeys();
    }
    IniApplySettings(record);
    if (!read || unknownUser)
        IniWriteSettings(State().current);
    return read;
}

bool IniStartPreferences()
{
    // Covers the whole load, since filling in defaults can already raise an event, not only
    // applying the record.
    State().broadcastsHeld = true;
    const bool read = IniLoadPreferences();
    State().broadcastsHeld = false;
    return read;
}

// Replaces the settings file only. The record in effect stays as it was, and a later
// IniSaveSettings would write it over the restored file.
bool IniResetSettings()
{
    const SupPath source = SupSysPath(kPristineSettings, SupMode::Test);
    const std::string target = SettingsPath();
    if (!source.found) {
        MsgBox(AppFrame(), MsgFormat(MsgText(kMsgSettingsPristineMissing), source.path), {},
               MsgBoxStyle::IconStop);
        return false;
    }
    if (FileCopy(source.path, target, FileCopyMode::Replace) < 0) {
        MsgBox(AppFrame(), MsgFormat(MsgText(kMsgSettingsResetFailed), target), {}, MsgBoxStyle::IconStop);
        return false;
    }
    return true;
}

int IniPrefsDialog()
{
    PrefsRecord record{};
    IniGetSettings(record);
    const std::string oldWorkingDir = DlgDefaultDir();
    const int result = IniPrefsDialogRun(record);
    if (result != 1)
        return result;
    // Choosing another directory in the dialog ends the hold of the command-line project. This
    // must precede IniApplySettings, which would otherwise skip the new directory.
    if (oldWorkingDir != record.workingDir)
        State().commandLineProject = false;
    IniApplySettings(record);
    // The common keys are written from the live user name and swap list, so they are right only
    // after the record has been applied.
    IniWriteCommonKeys();
    IniSaveSettings();
    SGrafResetDeviceMetrics();
    EvtPost({}, AppEvent::SettingsApplied);
    return result;
}
