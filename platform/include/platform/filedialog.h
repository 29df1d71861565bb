// The file dialog: the framework's own file chooser with a panel of extra items beneath it, and a
// hook that hears what the user does and decides whether the chosen file is taken.
//
// The hook is told when the dialog opens (Init), when the type list changes (TypeChanged), when the
// current file changes (NameChosen, with its path), when a panel item changes (ItemChanged) and
// when the user presses OK on a file (Ok, with its path): only an Ok answered with true ends the
// dialog, with result 1; Cancel ends it with 0. While the dialog runs, the hook and whoever drives
// the dialog reach the panel items, the type list and the name field through the functions below.
//
// Tests and unattended hosts install a responder (FileDlgSetResponder): it is called with the
// dialog once it has opened, from the dialog's own event loop, and drives it like a user would
// (FileDlgSetFileName, FileDlgPressOk, FileDlgCancel).
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FileDialog;

enum class FileDlgMode : std::uint8_t
{
    Open,
    Save,
    Folder, // an existing folder is chosen; Ok's path is the folder
};

/// One entry of the type list: a description and its patterns ("*.zgx").
struct FileDlgType
{
    std::string description;
    std::vector<std::string> patterns;
};

/// An item of the extra panel. Labels carry their mnemonic ("&Description:").
enum class FilePanelKind : std::uint8_t
{
    Value,  // a read-only text beside its label
    Edit,   // a one-line text field beside its label
    Check,  // a check box
    List,   // a list of rows, one of which is chosen, beneath its label
    Button, // a push button; a press raises ItemChanged
};

struct FilePanelItem
{
    std::uint16_t item = 0;
    FilePanelKind kind = FilePanelKind::Value;
    std::string label;
};

enum class FileDlgEventKind : std::uint8_t
{
    Init,
    TypeChanged,
    NameChosen,
    ItemChanged,
    Ok,
};

struct FileDlgEvent
{
    FileDlgEventKind kind = FileDlgEventKind::Init;
    std::uint16_t item = 0; // ItemChanged: the panel item
    std::string path;       // NameChosen and Ok: the file's path
};

/// Answers an event; for Ok, true takes the file and ends the dialog.
using FileDlgHook = std::function<bool(FileDialog& dialog, const FileDlgEvent& event)>;

struct FileDlgRequest
{
    WindowHandle owner;
    FileDlgMode mode = FileDlgMode::Open;
    std::string title;
    std::vector<FileDlgType> types;
    int type = 0;
    std::string directory; // empty: the current directory
    std::string fileName;  // the name field's first text
    std::vector<FilePanelItem> panel;
    FileDlgHook hook;
    std::string acceptLabel; // the OK button's text ("&Add"); empty: the framework's own
    std::string helpTopic;   // shown by F1 and a Help button; empty: neither
};

/// Runs the dialog modally and returns 1 when a file was taken, 0 when it was cancelled.
int FileDlgRun(const FileDlgRequest& request);

// The running dialog. Item functions return false (or nothing) for an item the panel lacks.

bool FileDlgSetItemText(FileDialog& dialog, std::uint16_t item, std::string_view text);
std::optional<std::string> FileDlgItemText(FileDialog& dialog, std::uint16_t item);
bool FileDlgSetChecked(FileDialog& dialog, std::uint16_t item, bool checked);
std::optional<bool> FileDlgChecked(FileDialog& dialog, std::uint16_t item);
bool FileDlgEnableItem(FileDialog& dialog, std::uint16_t item, bool enable);
std::optional<bool> FileDlgItemEnabled(FileDialog& dialog, std::uint16_t item);
/// Replaces the rows of a list item.
bool FileDlgSetRows(FileDialog& dialog, std::uint16_t item, const std::vector<std::string>& rows);
/// The chosen row of a list item (-1 when none); choosing a row raises ItemChanged.
std::optional<int> FileDlgChosenRow(FileDialog& dialog, std::uint16_t item);
bool FileDlgChooseRow(FileDialog& dialog, std::uint16_t item, int row);

/// The type list: its chosen entry, choosing one, and whether the user may change it.
int FileDlgChosenType(FileDialog& dialog);
void FileDlgChooseType(FileDialog& dialog, int type);
void FileDlgEnableTypes(FileDialog& dialog, bool enable);

/// The name field and the folder shown.
std::string FileDlgFileName(FileDialog& dialog);
void FileDlgSetFileName(FileDialog& dialog, std::string_view name);
std::string FileDlgDirectory(FileDialog& dialog);
void FileDlgSetDirectory(FileDialog& dialog, std::string_view directory);

/// Presses OK as the user would: the typed name (joined to the folder unless it is absolute) goes
/// to the hook; a folder is opened instead.
void FileDlgPressOk(FileDialog& dialog);
void FileDlgCancel(FileDialog& dialog);
/// Presses a panel button as the user would; false when it is not an enabled button.
bool FileDlgPressButton(FileDialog& dialog, std::uint16_t item);
/// Ends the dialog with result 1, as a taken file does.
void FileDlgFinish(FileDialog& dialog);

/// The window that owns message boxes asked from the hook.
WindowHandle FileDlgWindow(FileDialog& dialog);

/// Drives every following dialog instead of a person; an empty function restores the user.
using FileDlgResponder = std::function<void(FileDialog& dialog)>;
FileDlgResponder FileDlgSetResponder(FileDlgResponder responder);
