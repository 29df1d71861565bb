// A table's side files and the peek at a table's header.
//
// Beside each table the system keeps two token files named after it: the field side file (the
// extended column descriptors and the table's index files) and the attribute side file (the
// file's attributes and its layer settings). The layer fixes their names, blocks and what the
// block handlers get; the handlers themselves belong to the workspace files, which install them
// with DbfSetSideFileHandlers. Without them a read skips the blocks and a write writes none.
#pragma once

#include "dbf/table.h"
#include "tok/handler.h"

#include <cstdint>
#include <ctime>
#include <string>

/// The block handlers of the side files, as the workspace files provide them.
struct DbfSideFileHandlers
{
    TokBlockReader fieldInfoReader = nullptr; // "EFldInfo", data: the TableHandle
    TokBlockWriter fieldInfoWriter = nullptr;
    TokBlockReader indexFilesReader = nullptr; // "NdxFiles", data: the TableHandle
    TokBlockReader fileAttrReader = nullptr;   // "FileAttr", a: resource handle, b: the caller's record
    TokBlockWriter fileAttrWriter = nullptr;
    TokBlockReader layerSettingsReader = nullptr; // "LyrSett", likewise
    TokBlockWriter layerSettingsWriter = nullptr;
    TokBlockReader fileAttrPeekReader = nullptr; // "FileAttr" of a peek
    TokParam resourceHandle = 0;
};

/// Installs the handlers and returns the ones installed before.
DbfSideFileHandlers DbfSetSideFileHandlers(const DbfSideFileHandlers& handlers);

/// What the header peek fills of the caller's file-attribute record.
struct FileAttrRecord
{
    std::string texts[2];
    std::uint32_t recordCount = 0;
    std::time_t updateTimes[2] = {0, 0};
    std::int16_t words[4] = {0, 0, 0, 0}; // the deleted count (two words), the layers, the subkind
    std::uint16_t flags = 0;
};

/// The places in FileAttrRecord: texts[0] the description, texts[1] the coordinate-system name,
/// words[kFileAttrSubkindWord] the subkind (1 plain table, 2 linked table, 3 point table).
inline constexpr std::size_t kFileAttrDescriptionText = 0;
inline constexpr std::size_t kFileAttrCoordSysText = 1;
inline constexpr std::size_t kFileAttrSubkindWord = 3;

namespace FileAttrFlag {
inline constexpr std::uint16_t kAttributesMissing = 0x01;
inline constexpr std::uint16_t kWritable = 0x02;
inline constexpr std::uint16_t kMemo = 0x04;
inline constexpr std::uint16_t kFourth = 0x08;
} // namespace FileAttrFlag

/// The path of a table's side file: the table's path with the extension of the message.
std::string DbfSidePath(const std::string& tablePath, std::uint16_t extensionMessage);

/// The side file that is there: DbfSidePath when it exists, else a file of that name in another
/// case (as copies between systems leave it), else DbfSidePath. Reads and updates go to it.
std::string DbfExistingSidePath(const std::string& tablePath, std::uint16_t extensionMessage);

/// Reads the field side file: 1 when read, 0 when there is none, -1 on failure (12499).
int DbfReadSideFile(TableHandle table);

/// Reads the attribute side file into the caller's record: 1, 0 when there is none, -1 (12499).
int DbfReadFileAttr(TableHandle table, void* record);

/// Updates the attribute side file in place: 0 when written or the table is read-only, -1 on failure.
int DbfWriteFileAttr(TableHandle table, void* record);

/// Reads a table's header without opening the table: 0, or -1 on failure.
int DbfReadTableHeader(const std::string& path, FileAttrRecord& record);

/// Reads only the attribute block of the path's attribute side file: 1, 0 when there is none, -1.
int DbfPeekFileAttr(const std::string& path, FileAttrRecord& record);
