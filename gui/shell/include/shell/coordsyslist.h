// The list of coordinate systems that dialogs offer: the names of the coordinate-system
// dictionary COORDSYS of the system directory, grouped and sorted, built once per run and kept.
//
// The dictionary is a 4-byte header (the 16-bit values 1 and 0x800D, little-endian) and records of
// 248 bytes; the list reads from each record its name (the first 11 bytes) and its byte 38, which
// puts it among the map's own systems when it is 1.
#pragma once

#include "platform/dlglist.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t kCsysHeaderSize = 4;
inline constexpr std::size_t kCsysRecordSize = 248;
inline constexpr std::size_t kCsysNameSize = 11;

/// One entry of the list: a name and its group (0 the map's systems, 1 and 2 the UTM zones and the
/// other systems, in the order that message CoordSysUtmFirst chooses).
struct CsysListEntry
{
    std::string name;
    std::uint8_t group = 0;
};

/// The dictionary at `path`, open for reading past its header; none, after showing message
/// CoordSysCannotOpen with the path, when it cannot be opened or its header is not a dictionary's.
std::optional<std::ifstream> CsysOpenFile(const std::string& path);

/// The entries of the dictionary at `path` with the three heading rows, sorted by group and then
/// by name (ignoring case). None, after showing what is wrong, when the file cannot be opened, its
/// header is not a dictionary's or it cannot be read.
std::optional<std::vector<CsysListEntry>> CsysReadList(const std::string& path);

/// The kept one-column list of the dictionary COORDSYS of the system directory, built on the first
/// call; 0 when it could not be built (the next call tries again). The list stays the module's:
/// callers copy it (DlgListCopy) to keep their own.
DlgListHandle DlgCoordSysList();

/// Forgets the kept list (shutdown, tests).
void DlgCoordSysListReset();
