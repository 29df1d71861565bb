// The select-by-location engine: which records of the tested layers stand in a spatial relation
// to the records of a reference layer (inside, outside, touching, within or beyond a distance),
// turned into a selection change.
//
// A dialog run first marks the tested records that pass in a run bit reserved for it, then applies
// the marks to the selection by the action. A tool run (the area-select tools) uses the same area
// search with the tool's shape as the reference region and changes the selection directly.
// Candidates come from the tested layers' spatial index with a search rectangle, or from a walk of
// all records when the test is inverted. Overlap shares measure the tested feature: it is input 0
// of the sweep, and the share is its area (or length) inside the reference over its whole.
#pragma once

#include "geometry/types.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>

struct MapDatabase;

enum class LocMode : int
{
    Inside = 0,
    Outside = 1,
    Touching = 2,
    Near = 3,
};

enum class LocAction : int
{
    New = 0,
    Within = 1,
    Add = 2,
    Remove = 3,
};

/// The settings of a location run.
struct LocationSettings
{
    LayerId reference;                  // the reference layer
    DlgListHandle tested;               // the tested layers (all rows)
    bool referenceSelectedOnly = false; // only the reference layer's selected records
    bool clearReference = false;        // clear the reference layer's selection first
    LocAction action = LocAction::New;
    bool pointTest = false;      // I / O: test representative points; N: points option
    double insidePercent = 50;   // I: the share that must be exceeded
    double outsidePercent = 100; // O: the share outside that must be reached
    int touchSense = 0;          // T: 0 touching, else not touching
    double nearDistance = 1;     // N: in the current distance unit
    int nearSense = 1;           // N: 1 within, 0 beyond
};

/// The touch tolerance: in the map's own units when its coordinate mode is plain (2), else in miles
/// (2 feet), whatever the user's distance unit, so that what touches does not change with the unit.
inline constexpr double kLocTouchPlain = 1.0;
inline constexpr double kLocTouchMiles = 0.0003787878787878788;
double LocTouchTolerance();

/// Runs a dialog's location selection as one undoable change, announced with the tested list. 0,
/// kSelStatusCancelled when cancelled (the selection restored), -1 on failure. No reference
/// record: message 11547 and 0.
int LocSelectRun(MapDatabase& db, const LocationSettings& settings, LocMode mode);

/// A tool run: applies the mode (FlgSetByMode) to the features of the list's marked rows that
/// lie within the tolerance of the region `shape` (strict: wholly inside). 0 or a failure.
int LocToolSearch(MapDatabase& db, const ShapeList& shape, DlgListHandle layers, int mode, bool strict,
                  int areaKind);

/// The share of the tested feature (its shape, of layer type `type`) that lies inside the
/// reference region: the area share of a region, the length share of a line, 1 or 0 for a point.
/// -1 when the overlay failed.
double LocOverlapShare(const ShapeList& tested, int type, const ShapeList& reference);

/// Whether a summed share passes a threshold (a percentage / 100): it must exceed it, and a
/// threshold of the whole (100 percent) must be reached, so that a feature wholly inside passes.
bool LocSharePasses(double share, double threshold);

/// Whether the shapes come within the distance (dx, dy map units, r = max) of each other: the
/// "shapes near" test of the area search. strict / toolRun as the tool run uses them.
bool LocShapesNear(const ShapeList& reference, int referenceType, const ShapeList& tested, int testedType,
                   std::int32_t dx, std::int32_t dy, bool strict, bool toolRun);
