// The Open Table dialog: how an opened table shows in the map, as a plain table, as a table linked
// to a map layer by a key column, or as points placed by two coordinate columns. Its choices are
// the table's file attributes; OK writes them and commits the file, which makes a point table's
// spatial index.
#pragma once

#include "db/fileslot.h"

#include <cstdint>
#include <string>

struct MapDatabase;

inline constexpr std::uint16_t kOpenTableDialog = 6035;

/// The data record of the dialog.
struct OpenTableState
{
    std::int16_t role = 0; // 0 plain, 1 linked, 2 points
    std::int16_t keyColumn = -1;
    std::int16_t linkLayer = -1;
    std::int16_t xColumn = -1;
    std::int16_t yColumn = -1;
    char coordSys[16] = {};
    char layerName[32] = {};
};

/// Problems of the point columns beyond those of the dialog's own list: columns too narrow for
/// the coordinates, which the commit of a point table refuses.
inline constexpr int kOtabXNarrow = 0xD601, kOtabYNarrow = 0xD602;

/// What OtabValidate finds first: 0 for none, else the problem's code (OtabProblemText says it).
int OtabValidate(MapDatabase& db, FileHandle file, const OpenTableState& state);
/// The message of a problem code of OtabValidate.
std::string OtabProblemText(int problem);

void OtabRegisterDialogs();
/// Asks how the open table shows and applies the answer: true when the user accepted it and the
/// file was committed.
bool OtabRunDialog(MapDatabase& db, FileHandle file);
/// Applies a record without asking; false when it is not valid or the commit failed.
bool OtabApply(MapDatabase& db, FileHandle file, const OpenTableState& state);
