// File attributes: everything the rest of the system reads or changes about an open file goes
// through one numbered FileAttribute. The numbers are stable: workspace files, the File-menu
// dialogs and the script interface store and pass them.
//
// A read fills a FileProp as if into a caller's buffer of the given size: a number is given only
// when the size holds its width; a text is a cut copy (cut to size - 1 characters and upper-cased,
// except a path, which keeps its case; result 1 when cut) or an exact copy (refused with -1 when it does not
// fit).
#pragma once

#include "db/fileslot.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct MapDatabase;

enum class FileAttribute : std::int16_t
{
    Path = 1,
    ShortName = 3,
    Description = 4,
    CoordSysName = 5,
    CoordSysDef = 6, // the 248-byte definition of a geographic file or point table
    Kind = 7,
    KindPointApart = 8,
    Access = 9,
    FileMark = 10,
    ColumnCount = 11,
    LayerCount = 12,
    Records = 13,
    Deleted = 14,
    FamilySize = 15,
    Reserved16 = 16,
    Reserved17 = 17,
    Extent = 19, // a MapRect as 16 little-endian bytes
    KeyName = 20,
    Role21Name = 21,
    Role22Name = 22,
    YName = 23,
    XName = 24,
    KeyField = 25,
    Role21Field = 26,
    Role22Field = 27,
    YField = 28,
    XField = 29,
    LinkLayerName = 30,
    LayerNameText = 31,
    LayerDescription = 32,
    Subkind = 33,
    ReservedWord = 36,
    HasBlock4 = 37,
    StateBits = 38,
    Finished = 39,
    RoleOrigin = 40,
    Changed = 41,
    NoReproject = 42,        // write only: 0 suppresses re-projection at commit
    MarkIndexesMissing = 43, // write only: index classes to mark missing
};

/// Bits of FileAttribute::StateBits.
enum FileStateBit : std::uint16_t
{
    kStateUnfinished = 0x1,
    kStateIndexStale = 0x2,
    kStateWouldReproject = 0x4,
};

/// The form in which an attribute is read.
enum class FilePropForm : std::uint8_t
{
    Text,
    Number16,
    Number32,
    Bytes,
};

/// An attribute as read: the member of its form holds it.
struct FileProp
{
    FilePropForm form = FilePropForm::Text;
    std::string text;
    std::int32_t number = 0;
    std::vector<std::uint8_t> bytes;
};

/// What an attribute write takes: a text or a number.
using FilePropValue = std::variant<std::int32_t, std::string_view>;

/// Reads an attribute as into a buffer of `size` bytes: 0 fitted, 1 a cut text, -1 failed (an
/// attribute the file's kind lacks, a closed file, a buffer too small).
int DbGetFileProp(MapDatabase& db, FileHandle file, FileAttribute attribute, FileProp& out, std::size_t size);

/// Writes an attribute: 0, 1 (a text cut), or -1 (the attribute cannot be written, the value is of
/// the wrong form, the file is closed, or the write was refused with its message).
int DbSetFileProp(MapDatabase& db, FileHandle file, FileAttribute attribute, FilePropValue value);
