// The preferences dialog (template 515): its schema, which is also the key list of the settings
// file, and its run with the unit lists filled in.
#include "forms/config.h"
#include "platform/dialog.h"
#include "prefs_internal.h"
#include "shell/frame.h"
#include "sys/units.h"

#include <array>
#include <cstddef>

namespace {

// Describes two modal dialogs as tables that bind each input control to a field of a plain state
// struct, and runs them over the frame window. IniRegisterDialogs has to run first, because the
// modal calls name a dialog only by its template number. The dialog code then moves values between
// controls and struct by the offsets in the schema, while a filter function per dialog does what
// the table cannot express: filling the unit lists, or switching OK on and off. The preferences
// are edited directly in the caller's record, whereas the user name goes through a local buffer
// and reaches the caller only after OK.
constexpr const char* kPrefsTemplateFile = "preferences.ui";

// Item numbers tie the schema to the controls of the template, so a number changed here must
// change there too. The unit combos take a run of consecutive numbers, computed as kItemFirstUnit
// + i, so 110 to 117 must stay free of other items.
enum PrefsItem : std::uint16_t
{
    kItemWorkingDir = 100,
    kItemSwapList = 101,
    kItemUserName = 102,
    kItemDefaultMap = 103,
    kItemFirstUnit = 110, // 110-117: measure codes 1 to 8
    kItemCoordFormat = 120,
    kItemAutoMapDrawing = 130,
    kItemMapImage = 131,
    kItemPanKeepsImage = 132,
    kItemNoThemeStats = 133,
    kItemWholeSheet = 134,
    kItemPageFit = 135,
    kItemButtonBar = 136,
    kItemButtonSet = 137,
    kItemBeepsOff = 138,
    kItemPartialSelection = 139,
    kItemLineHighlight = 145,
    kItemLabelMinSize = 140,
    kItemLabelMaxSize = 141,
    kItemZoomFactor = 142,
    kItemPickTolerance = 143,
    kItemMarkerSize = 144,
};

// The names of the unit choices, by measure code 1 to 8; they are keys of the settings file.
constexpr std::array<const char*, kPrefsUnitChoices> kUnitControlNames{
    "UnitDistance",   "UnitProjDistance", "UnitPage",     "UnitHeight",
    "UnitCoordinate", "UnitArea",         "UnitProjArea", "UnitPage2"};

// Binds one element of the unitChoices array. A pointer to member cannot name an array element, so
// the offset is worked out by hand: for i = 3 it is the start of unitChoices plus 3 * 2 = 6 bytes.
DlgField UnitField(int i)
{
    return {static_cast<std::uint32_t>(offsetof(PrefsRecord, unitChoices) + sizeof(std::int16_t) * i),
            sizeof(std::int16_t), DlgStorage::I16};
}

// Pairs each item with its record field. The quoted names double as settings-file keys, so
// renaming one cuts it off from values saved under the old name.
DlgSchema PrefsSchema()
{
    using T = DlgControlType;
    DlgSchema schema;
    schema.templateId = kPrefsDialogId;
    schema.file = kPrefsTemplateFile;
    schema.stateSize = sizeof(PrefsRecord);
    auto& c = schema.controls;
    c.push_back(DlgMakeControl(kItemWorkingDir, "WorkingDir", T::Edit, DlgBind(&PrefsRecord::workingDir)));
    c.push_back(DlgMakeControl(kItemSwapList, "SwapList", T::Edit, DlgBind(&PrefsRecord::swapList)));
    c.push_back(DlgMakeControl(kItemUserName, "UserName", T::Edit, DlgBind(&PrefsRecord::userName)));
    c.push_back(DlgMakeControl(kItemDefaultMap, "DefaultMap", T::Edit, DlgBind(&PrefsRecord::defaultMap)));
    // Index i stands for measure code i + 1: i = 0 gives item 110, key UnitDistance and element 0
    // of unitChoices.
    for (int i = 0; i < kPrefsUnitChoices; ++i)
        c.push_back(DlgMakeControl(static_cast<std::uint16_t>(kItemFirstUnit + i),
                                   kUnitControlNames[static_cast<std::size_t>(i)], T::Combo, UnitField(i)));
    c.push_back(
        DlgMakeControl(kItemCoordFormat, "CoordFormat", T::Combo, DlgBind(&PrefsRecord::coordFormat)));
    c.push_back(DlgMakeControl(kItemAutoMapDrawing, "AutoMapDrawing", T::Check,
                               DlgBind(&PrefsRecord::autoMapDrawing)));
    c.push_back(DlgMakeControl(kItemMapImage, "MapImage", T::Check, DlgBind(&PrefsRecord::mapImage)));
    c.push_back(
        DlgMakeControl(kItemPanKeepsImage, "PanKeepsImage", T::Check, DlgBind(&PrefsRecord::panKeepsImage)));
    c.push_back(
        DlgMakeControl(kItemNoThemeStats, "NoThemeStats", T::Check, DlgBind(&PrefsRecord::noThemeStats)));
    c.push_back(DlgMakeControl(kItemWholeSheet, "WholeSheet", T::Check, DlgBind(&PrefsRecord::wholeSheet)));
    c.push_back(DlgMakeControl(kItemPageFit, "PageFit", T::Check, DlgBind(&PrefsRecord::pageFit)));
    c.push_back(DlgMakeControl(kItemButtonBar, "ButtonBar", T::Check, DlgBind(&PrefsRecord::buttonBar)));
    c.push_back(DlgMakeControl(kItemButtonSet, "ButtonSet", T::Combo, DlgBind(&PrefsRecord::buttonSet)));
    c.push_back(DlgMakeControl(kItemBeepsOff, "BeepsOff", T::Check, DlgBind(&PrefsRecord::beepsOff)));
    c.push_back(DlgMakeControl(kItemPartialSelection, "PartialSelection", T::Check,
                               DlgBind(&PrefsRecord::partialSelection)));
    c.push_back(
        DlgMakeControl(kItemLineHighlight, "LineHighlight", T::Check, DlgBind(&PrefsRecord::lineHighlight)));
    c.push_back(
        DlgMakeControl(kItemLabelMinSize, "LabelMinSize", T::Spin, DlgBind(&PrefsRecord::labelMinSize)));
    c.push_back(
        DlgMakeControl(kItemLabelMaxSize, "LabelMaxSize", T::Spin, DlgBind(&PrefsRecord::labelMaxSize)));
    c.push_back(DlgMakeControl(kItemZoomFactor, "ZoomFactor", T::Spin, DlgBind(&PrefsRecord::zoomFactor)));
    c.push_back(
        DlgMakeControl(kItemPickTolerance, "PickTolerance", T::Spin, DlgBind(&PrefsRecord::pickTolerance)));
    c.push_back(DlgMakeControl(kItemMarkerSize, "MarkerSize", T::Spin, DlgBind(&PrefsRecord::markerSize)));
    c.push_back(DlgMakeControl(kDlgItemOk, "OK", T::Button, {}));
    c.push_back(DlgMakeControl(kDlgItemCancel, "Cancel", T::Button, {}));
    // The buttons are bound to no field, so they are kept out of the saved keys. The loop runs
    // last, once every control is in the list, and replaces the flags rather than adding to them.
    for (DlgControl& control : c)
        if (control.type == T::Button)
            control.flags = DlgControlFlags::NotSaved;
    return schema;
}

/// A one-column list of the unit titles of a measure code's kind, tagged by their index.
DlgListHandle UnitList(std::uint16_t code)
{
    // Measure codes of the same kind get the same titles. The list is created with exactly one row
    // per unit, and the caller must free the returned handle.
    const auto units = UnitCatalogueKind(UnitCatalogueKindOf(code));
    const DlgListHandle list = DlgListCreate(static_cast<int>(units.size()), 1, 0);
    for (std::size_t i = 0; i < units.size(); ++i)
        DlgListSetCell(list, static_cast<int>(i), 0, units[i].title, static_cast<std::uint32_t>(i));
    return list;
}

// Acts only when the dialog is initialised, and returns 0 for every event.
std::intptr_t PrefsFilter(Dialog& dialog, const DlgEvent& event)
{
    if (!event.Is(FrameworkEvent::DialogInit))
        return 0;
    for (int i = 0; i < kPrefsUnitChoices; ++i) {
        // Codes start at 1 while items and names start at 0, hence i + 1 here and plain i below: i
        // = 7 lists the units of code 8 in item 117.
        const DlgListHandle list = UnitList(static_cast<std::uint16_t>(i + 1));
        DlgAttachList(dialog, static_cast<std::uint16_t>(kItemFirstUnit + i), list);
        DlgListFree(list);
        // The refill comes after the attach, since the combo has no unit list to show before it.
        DlgRefill(dialog, static_cast<std::uint16_t>(kItemFirstUnit + i));
    }
    return 0;
}

constexpr const char* kUserNameTemplateFile = "username.ui";
// Item numbers count per template, so this 101 does not clash with kItemSwapList.
constexpr std::uint16_t kItemUserNameField = 101;

/// The state of the user-name question: the name and a cleared last byte.
struct UserNameState
{
    char name[kPrefsUserNameMax + 1] = {};
};

DlgSchema UserNameSchema()
{
    using T = DlgControlType;
    DlgSchema schema;
    schema.templateId = kUserNameDialogId;
    schema.file = kUserNameTemplateFile;
    schema.stateSize = sizeof(UserNameState);
    DlgControl name = DlgMakeControl(kItemUserNameField, "Name", T::Edit, DlgBind(&UserNameState::name));
    // Gives the edit field the event that UserNameFilter listens for; without it OK would not
    // follow the typing.
    name.event = static_cast<std::uint16_t>(FrameworkEvent::ControlFirst);
    schema.controls.push_back(name);
    schema.controls.push_back(DlgMakeControl(kDlgItemOk, "OK", T::Button, {}));
    schema.controls.push_back(DlgMakeControl(kDlgItemCancel, "Cancel", T::Button, {}));
    // Here the name field is excluded as well as the buttons, so nothing in this dialog is saved
    // as a setting.
    for (DlgControl& control : schema.controls)
        control.flags = DlgControlFlags::NotSaved;
    return schema;
}

/// OK is enabled only while a name is typed.
std::intptr_t UserNameFilter(Dialog& dialog, const DlgEvent& event)
{
    // Initialisation sets OK for the name the dialog opens with, and the edit field's event
    // updates it afterwards.
    if (!event.Is(FrameworkEvent::DialogInit) && !event.Is(FrameworkEvent::ControlFirst))
        return 0;
    DlgStateLock lock(dialog);
    const auto* state = lock.As<UserNameState>();
    // Only the first character is tested, so a single space counts as a name. If no state is
    // available, OK is disabled.
    DlgEnableItem(dialog, kDlgItemOk, state != nullptr && state->name[0] != '\0');
    return 0;
}

} // namespace

void IniRegisterDialogs()
{
    DlgRegister(PrefsSchema());
    DlgRegister(UserNameSchema());
}

// Offers the current name for editing. On any result but OK it returns false and leaves the
// caller's string untouched.
bool IniAskUserName(std::string& name)
{
    UserNameState state;
    // std::string::copy writes no terminator and stops at kPrefsUserNameMax characters, so a
    // longer name is cut. The zeroed buffer, one byte larger, supplies the end.
    name.copy(state.name, kPrefsUserNameMax);
    if (DlgModal(AppFrame(), kUserNameDialogId, state, UserNameFilter) != kDlgOk)
        return false;
    // The dialog has written to the buffer since it was zeroed, so the last byte is cleared again
    // before the text is read as a C string.
    state.name[kPrefsUserNameMax] = '\0';
    name = state.name;
    return true;
}

int IniPrefsDialogRun(PrefsRecord& record)
{
    return DlgModal(AppFrame(), kPrefsDialogId, record, PrefsFilter);
}
