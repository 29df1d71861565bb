// Dialog-state blocks: a dialog's state record stored in a token file control by control, through
// the dialog's schema (DlgAttrRecord), so that no window is needed.
//
//   BlockName {
//      Title { "Counties" }
//      Colour { Red }
//      Frame {
//         Width { 12 }
//    }
//   }
//
// Every control with a name that is not flagged NotSaved is written, in the dialog's control
// order, as three blanks, its name, a blank and its value. Reading sets the controls the block
// names and leaves the others as they were; names the dialog no longer has are passed over.
// Values are texts: names for colours, styles and layers, decimal for numbers (doubles in their
// shortest exact form, so they read back bit for bit).
//
// Layers and fields are named through WksLayerNaming, which the start-up of the map database and
// the layer manager installs; without it no layer or field is known, and such controls write an
// empty text and read as none.
#pragma once

#include "sys/ids.h"
#include "tok/blocks.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The longest control name read back.
inline constexpr std::size_t kWksControlNameMax = 31;
/// The longest value text read.
inline constexpr std::size_t kWksValueTextMax = 255;

/// A field as a dialog-state block names it: its layer's full name and its column name.
struct WksFieldRef
{
    std::string layer;
    std::string column;
};

/// How dialog-state blocks name layers and fields.
struct WksLayerNaming
{
    /// The layer's full name (with its file prefix); empty for a layer that does not exist.
    std::string (*layerName)(LayerId layer) = nullptr;
    /// The layer with this full name; none (-1) when there is none.
    LayerId (*findLayer)(std::string_view fullName) = nullptr;
    /// The first layer whose name behind its file prefix is this name; none when there is none.
    LayerId (*findLayerByName)(std::string_view name) = nullptr;
    /// The layer and column of a field; nullopt when the field is out of range.
    std::optional<WksFieldRef> (*describeField)(FieldId field) = nullptr;
    /// The field of the layer with this column name; none (-1) when there is none.
    FieldId (*findField)(LayerId layer, std::string_view column) = nullptr;
};

/// Installs the naming services and returns the ones installed before.
WksLayerNaming WksSetLayerNaming(const WksLayerNaming& naming);

/// Writes the body of a dialog-state block for the dialog's record: " { ", a line end, the
/// controls, " }" and a line end. False when the dialog is unknown or a write failed; a control
/// that holds no value records error 16894, is left out, and the others are still written.
bool WksWriteDialogState(TokStream& out, std::uint16_t dialogId, void* record);

/// Reads the body of a dialog-state block into the record. False when the dialog is unknown, the
/// "{" is missing, the input ends early, a value cannot be read, or the block names no control.
bool WksReadDialogState(TokStream& in, std::uint16_t dialogId, void* record);

/// The default reader and writer of dialog blocks: the data is the state record, parameter B's
/// low word the dialog's template id.
TokResult TOKBLK_RDLG(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WDLG(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Stores the size of the dialog's state record in the entry's dataSize; false when the dialog
/// (parameter B's low word) is unknown.
bool WksDialogStateSize(TokBlockDef& entry);

/// Makes TOKBLK_RDLG, TOKBLK_WDLG and WksDialogStateSize the token files' dialog services,
/// keeping the form services installed; returns the services installed before.
TokWorkspaceServices WksInstallDialogServices();

/// Reads a token file that holds one dialog-state block under the name into the record. False
/// for a null record, a file that does not read (TokFileRead's messages), or a file without the
/// block.
bool WksReadDialogFile(const std::string& path, std::uint32_t kinds, std::string_view blockName,
                       std::uint16_t dialogId, void* record);

/// How WksWriteDialogFile writes: a new file, appended to the file, or updated in place.
enum class WksWriteMode
{
    New = 0,
    Append = 1,
    Update = 2,
};

/// Writes the record as the file's one dialog-state block; false for a null record or when the
/// write fails (the old file then stays as it was).
bool WksWriteDialogFile(const std::string& path, std::uint32_t kinds, std::string_view blockName,
                        std::uint16_t dialogId, void* record, WksWriteMode mode);
