// The Define Columns dialog: one grid row per column of a table structure (name, type, width,
// decimals, description, shown, fixed, display width, aggregation method, related column), and the
// commands that create a table from such a structure and apply one to an open table.
#pragma once

#include "dbf/structure.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <vector>

struct MapDatabase;

inline constexpr std::uint16_t kDefineColumnsDialog = 6044;
/// Modes of DcolRunDialog.
inline constexpr int kDcolNewTable = 0;
inline constexpr int kDcolExisting = 4;

void DcolRegisterDialogs();
/// Edits a structure; true when the user accepted it (a validated structure, trailing blank rows
/// removed).
bool DcolRunDialog(TbsHandle structure, int mode);

/// The grid's cells of a structure: the text of a field's property for a column (0 to 9), and the
/// write of a typed text. The write refuses what the column cannot take (an invalid name, a width
/// outside the type's range, a type that is not one of the five) and answers false.
std::string DcolCellText(TbsHandle structure, TbsFieldId field, int column);
bool DcolSetCell(TbsHandle structure, TbsFieldId field, int column, const std::string& text);
/// The entries of a choice cell's list (type, aggregation method or weight column) for a field.
std::vector<std::string> DcolChoices(TbsHandle structure, TbsFieldId field, int column);
/// The names of the structure's named fields, in field order.
std::vector<std::string> DcolFieldNames(TbsHandle structure);
/// Removes the fields with blank names at the end.
void DcolTrimBlankRows(TbsHandle structure);

/// A new structure with the first column of a new table: ID, 16 characters, shown.
TbsHandle DcolNewTableStructure();
/// Creates a table file from a structure; the new table's layer, or invalid when it failed.
LayerId NtabCreateTable(MapDatabase& db, const std::string& path, const std::string& description,
                        TbsHandle structure);
/// Applies a structure to the table of a layer (restructuring the file when its columns change);
/// true when something was changed.
bool DcolApplyToLayer(MapDatabase& db, LayerId layer, TbsHandle structure);
/// The structure of a layer's table for editing; none when it has no table.
TbsHandle DcolLoadLayer(MapDatabase& db, LayerId layer);

/// The Define Columns command: the columns of the front table's layer (or a chosen one). 1 when
/// the table was changed.
int DcolCmdDefineColumns();
/// The New Table dialog over the owner: asks for a file and its columns and creates the table. The
/// new table's layer, or none when nothing was made.
LayerId FdlgNewTable(WindowHandle owner);
/// The New Table command: the dialog over the frame. 1 when a table was made.
int NtabCmdNewTable();
