// The Open Table dialog: how an opened table shows in the map, as a plain table, as a table linked
// to a map layer by a key column, or as points placed by two coordinate columns. Its choices are
// the table's file attributes; OK writes them, and the commit of the opened file (File Open's)
// makes a point table's spatial index.
#pragma once

#include "db/fileslot.h"

#include <cstdint>
#include <string>
#include <string_view>

struct MapDatabase;

inline constexpr std::uint16_t kOpenTableDialog = 6035;

/// How the table shows in the map: the dialog's Role choice, and its file's subkind less one.
inline constexpr std::int16_t kOtabPlain = 0, kOtabLinked = 1, kOtabPoints = 2;

/// The data record of the dialog.
struct OpenTableState
{
    std::int16_t role = kOtabPlain;
    std::int16_t keyColumn = -1;
    std::int16_t linkLayer = -1;
    std::int16_t xColumn = -1;
    std::int16_t yColumn = -1;
    char coordSys[16] = {};
    char layerName[32] = {};
    char description[81] = {};      // the table's (FileAttribute 4)
    char layerDescription[65] = {}; // its layer's (FileAttribute 32)
};

/// Problems of the dialog's own list; each has the message kFirstProblemMessage + problem.
inline constexpr int kOtabNoKey = 150, kOtabNoLayer = 152, kOtabNoY = 153, kOtabNoX = 154,
                     kOtabNoCoordSys = 155, kOtabSameColumns = 158;

/// Problems beyond those of the dialog's own list, which the commit would refuse: point columns too
/// narrow for the coordinates, and a key column that is no character column or is too wide.
inline constexpr int kOtabXNarrow = 0xD601, kOtabYNarrow = 0xD602, kOtabKeyNotText = 0xD604,
                     kOtabKeyTooWide = 0xD605;

/// What OtabValidate finds first: 0 for none, else the problem's code (OtabProblemText says it).
int OtabValidate(MapDatabase& db, FileHandle file, const OpenTableState& state);
/// The message of a problem code of OtabValidate.
std::string OtabProblemText(int problem);

/// Whether a column's name is one that the dialog takes for a coordinate (LON, LAT, X, ...).
bool OtabIsCoordinateName(std::string_view name);

void OtabRegisterDialogs();
/// Asks how the open table shows and applies the answer to its file attributes (the caller commits
/// them): true when the user accepted it. A point table whose placing is finished shows as it was
/// defined, without asking. Opened read-only, the table keeps its role.
bool OtabRunDialog(MapDatabase& db, FileHandle file, bool writable = true);
/// Applies a record to the table's file attributes without asking, marking its coordinate roles
/// as defined; false when it is not valid. DbCommitFile makes them take effect.
bool OtabApply(MapDatabase& db, FileHandle file, const OpenTableState& state);
