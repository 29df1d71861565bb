// The kinds of files the File-menu dialogs know, decided by the extension alone, and the type
// lists of the file dialogs, made from messages.
#pragma once

#include "platform/filedialog.h"
#include "qel/message.h"

#include <cstdint>
#include <string_view>
#include <vector>

/// A file's kind: the map database's kinds 1, 2 and 8, and the foreign kinds that can only be
/// imported.
enum class FdlgKind : std::uint16_t
{
    None = 0,
    Geographic = 1,
    Table = 2,
    Project = 8, // projects and map files
    Spreadsheet = 16,
    SpreadsheetOther = 32,
    DelimitedText = 64,
    CommaText = 128,
};

/// The kind of a name by its extension (from the last '.' of the file name, compared without case
/// over the length of each known extension, so ".xls" and ".wk1" match ".xl" and ".wk"); None for
/// a name that matches none.
FdlgKind FdlgFileKind(std::string_view name);

/// True for the kinds the map database opens.
bool FdlgIsDatabaseKind(FdlgKind kind);

/// count file types from the messages first, first + 1, ...: each text is a description, a line
/// feed and patterns separated by tabs.
std::vector<FileDlgType> FdlgBuildTypeList(MessageNumber first, int count);
