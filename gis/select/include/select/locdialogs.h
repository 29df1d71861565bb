// The four select-by-location dialogs: the features of the tested layers inside, outside,
// touching or near the features of a reference layer.
//
// The four share one settings block, remembered with the project (dialog id 1903), which is also
// the dialogs' record: its settings part is what the engine runs with and what is saved; the
// control part is what each dialog shows, loaded from the settings before the dialog and stored
// back after OK. A run keeps only the marked rows in the tested list, so the next opening marks
// exactly the layers run last. Nothing is changed before the dialog's checks pass.
#pragma once

#include "platform/dlglist.h"
#include "select/location.h"

#include <cstdint>

struct MapDatabase;

inline constexpr std::uint16_t kLocInsideDialog = 1303;
inline constexpr std::uint16_t kLocNearDialog = 1305;
inline constexpr std::uint16_t kLocOutsideDialog = 1307;
inline constexpr std::uint16_t kLocTouchDialog = 1309;
inline constexpr std::uint16_t kLocSettingsBlock = 1903;

/// Control items of the dialogs (the tested list is 102 in dialog N, 101 in the others).
inline constexpr std::uint16_t kLocItemReference = 100;
inline constexpr std::uint16_t kLocItemTested = 101;
inline constexpr std::uint16_t kLocItemTestedNear = 102;
inline constexpr std::uint16_t kLocItemAction = 103;
inline constexpr std::uint16_t kLocItemReferenceSelected = 104;
inline constexpr std::uint16_t kLocItemClearReference = 105;
inline constexpr std::uint16_t kLocItemPoints = 106; // I, O: the overlap test; N: representative points
inline constexpr std::uint16_t kLocItemTouch = 107;
inline constexpr std::uint16_t kLocItemPercent = 108;
inline constexpr std::uint16_t kLocItemWithin = 109;
inline constexpr std::uint16_t kLocItemWithinDistance = 110;
inline constexpr std::uint16_t kLocItemBeyondDistance = 111;
inline constexpr std::uint16_t kLocItemUnit = 112;       // N: the unit beside the within distance
inline constexpr std::uint16_t kLocItemBeyondUnit = 113; // N: and beside the beyond distance

/// A distance of 0 or less runs as this (two feet in miles).
inline constexpr double kLocLeastDistance = 0.0003787878787878788;

/// The shared block.
struct LocDialogState
{
    // The settings.
    std::int16_t reference = -1;
    DlgListHandle tested;
    std::int16_t action = 0; // LocAction
    std::int16_t referenceSelected = 0;
    std::int16_t clearReference = 0;
    std::int16_t pointTest = 0;
    std::int16_t nearSense = 1; // 1 within, 0 beyond
    std::int16_t touchSense = 0;
    double outsidePercent = 0;
    double insidePercent = 0;
    double nearDistance = 0;
    // What the dialogs show.
    std::int16_t showReference = -1;
    DlgListHandle showTested;
    std::int16_t showAction = 0;
    std::int16_t showReferenceSelected = 0;
    std::int16_t showClearReference = 0;
    std::int16_t showPoints = 0; // I, O: the overlap test (not the point test); N: the point test
    std::int16_t showTouch = 0;
    double showPercent = 0;
    std::int16_t showBeyond = 0; // N: 0 within, 1 beyond
    double showWithin = 0;
    double showBeyondDistance = 0;
    char showUnit[32] = {}; // N: the name of the distance unit
};

/// Registers the schemas of the four dialogs and of their settings block.
void LocRegisterDialogs();

/// The settings of a block that was never run: within, 50 percent inside, wholly outside, a
/// distance of 1. A block that holds anything else is kept.
inline constexpr double kLocDefaultInsidePercent = 50;
inline constexpr double kLocDefaultOutsidePercent = 100;
inline constexpr double kLocDefaultDistance = 1;
void LocDefaultSettings(LocDialogState& s);

/// Loads the dialog's controls from the settings (phase 1) and stores them back (phase 2).
void LocLoadControls(LocDialogState& s, LocMode mode);
void LocStoreControls(LocDialogState& s, LocMode mode);

/// The dialog's checks when OK is chosen: a marked tested layer, and with the reference-records
/// option a selection on the reference layer (each refusal told in a box). Then the unmarked rows
/// leave the tested list. True when the dialog may end.
bool LocAcceptRun(MapDatabase& db, LocDialogState& s);

/// The engine's settings of a block.
LocationSettings LocSettingsOf(const LocDialogState& s);

/// Runs a dialog through the dialog runner on the remembered settings, then the location engine
/// under the progress dialog. The runner's result.
std::int32_t SelRunLocIDialog(MapDatabase& db);
std::int32_t SelRunLocODialog(MapDatabase& db);
std::int32_t SelRunLocTDialog(MapDatabase& db);
std::int32_t SelRunLocNDialog(MapDatabase& db);
