// Layer-settings blocks: how layers are drawn and labelled, kept in a project file (every layer), in
// a geographic file's companion and in a table's settings file (the layers of that one file).
//
//   LyrSett {
//     Layer {
//       LyrName { "Counties" }
//       LyrType { Region }
//       LyrAttr { ...the layer's settings record, control by control... }
//       ObjAttr { ...the line, fill and symbol in the graphic-attribute text form... }
//       LabAttr { ...the label's graphic attribute... }
//    }
//   }
//
// Outside a project file a layer is named without its file prefix, so that the block still fits the
// file under another name; reading puts the file's own short name in front again (a name beginning
// with "!" is taken as it stands).
#pragma once

#include "graf/attr.h"
#include "sys/ids.h"
#include "tok/handler.h"
#include "tok/stream.h"
#include "workspace/records.h"

#include <cstdint>
#include <string>

struct MapDatabase;

/// The file types of a block: which layers it covers and how it names them.
inline constexpr int kWksFileTypeNone = 0;
inline constexpr int kWksFileTypeTable = 16;   // a table's settings file
inline constexpr int kWksFileTypeGeo = 32;     // a geographic file's companion
inline constexpr int kWksFileTypeProject = 64; // every layer, by full name

/// The file type of a file (-1: every layer), and its short name into *shortName when given.
int SGETFILETYPE(MapDatabase& db, int file, std::string* shortName);

/// A layer's styles as a block keeps them beside its record.
struct WksLayerStyles
{
    GraphicAttr object; // its line, fill and symbol
    GraphicAttr label;
};

/// Zeroes the record and fills it and the styles from the layer; the full name with the project
/// file type. 0, or -1 when the layer cannot be locked.
int WksLayerSettingsFill(MapDatabase& db, LayerId layer, WksLayerSettingsRecord& record,
                         WksLayerStyles& styles, int fileType);

/// Writes the record and the styles into the layer its `layer` field names: the read-only bit only
/// when set (a record never makes a layer writable), the texts only when not empty, the draw
/// position into the draw order (marked in a project). 0, or -1 (error 29196 for a record that
/// names no layer).
int WksLayerSettingsApply(MapDatabase& db, const WksLayerSettingsRecord& record, const WksLayerStyles& styles,
                          int fileType);

/// "LyrSett" of a layer-settings file or a project file: parameter B is the FileHandle (-1 every
/// layer), the argument the MapDatabase (the current one when null).
TokResult TOKBLKWRITELYRSETT(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
TokResult TOKBLKREADLYRSETT(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);

/// "LyrSett" of a table's settings file: parameter B is the table's FileSlot.
TokResult WksReadTableLyrSett(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                              void* argument);
TokResult WksWriteTableLyrSett(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                               void* argument);

/// "LyrSett" of the layer defaults file: one entry for each of the four template layers, named by
/// its template name, so that reading the file with TOKBLKREADLYRSETT gives each layer type its
/// defaults. The argument is the MapDatabase (the current one when null).
TokResult TOKBLKWRITETEMPLATES(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                               void* argument);

/// Installs the layer-settings handlers into the map database's layer manager, so that companion
/// files keep the layers' settings.
void WksInstallLayerSettings(MapDatabase& db);
