// Find: takes the user to a place on the map, a feature found by its key, name or second name on
// the chosen layers, or the centroid of a ZIP code. Several matches are listed (at most 50) for
// the user to pick one. The map is zoomed to a chosen width around the place or left as it is
// (the user is asked when the place lies outside the map shown), the found feature can be
// selected, and a find marker (a small square with the found text beside it) stays on the map
// until the next menu command.
//
// A search text between double quotes is matched exactly; a text holding '*' or '?' is a wildcard
// pattern. A point table is searched by its key only. Selecting the found feature is one
// undoable selection change and is announced, zoomed or not, so that table windows follow.
#pragma once

#include "geometry/types.h"
#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>

struct MapDatabase;

inline constexpr std::uint16_t kFindDialog = 1271;
inline constexpr std::uint16_t kFindPopup = 1273;

inline constexpr std::uint16_t kFindItemKind = 100;
inline constexpr std::uint16_t kFindItemZoom = 101;
inline constexpr std::uint16_t kFindItemWidth = 102;
inline constexpr std::uint16_t kFindItemText = 103;
inline constexpr std::uint16_t kFindItemSelect = 104;
inline constexpr std::uint16_t kFindItemZip = 105;
inline constexpr std::uint16_t kFindItemLayers = 114;

inline constexpr std::uint16_t kFindPopupItemMatches = 100;
inline constexpr std::uint16_t kFindPopupItemLayer = 120;
inline constexpr std::uint16_t kFindPopupItemKey = 121;
inline constexpr std::uint16_t kFindPopupItemName = 122;
inline constexpr std::uint16_t kFindPopupItemSecond = 123;

/// Matches listed, at most.
inline constexpr int kFindMaxMatches = 50;

/// What a find looks for. The numbers are stored with the dialog's settings in projects.
enum class FindKind : std::int16_t
{
    KeyOrName = 0,
    SecondText = 1, // kept in stored settings; such a find finds nothing
    Zip = 2,
};

/// The dialog's record, remembered with the project.
struct FindState
{
    std::int16_t kind = 0;   // FindKind
    std::uint8_t zoom = 0;   // zoom the main map around the place
    double width = 0;        // the zoom width in map units
    DlgListHandle layers;    // the layers to search (the marked rows)
    char text[101] = {};     // the search text; after a find the text of the match chosen
    std::uint8_t select = 0; // select the found feature
    char zip[201] = {};      // the ZIP code
};

/// The place a find ended at.
struct FindResult
{
    FeatureHandle feature; // none for a ZIP code
    MapPoint place;
    std::string label;
};

/// The popup's record.
struct FindPopupState
{
    DlgListHandle matches;
    char layer[256] = {};
    char key[256] = {};
    char name[256] = {};
    char second[256] = {};
};

/// Chooses one of several matches: the row chosen, or -1 for Cancel. Tests install their own;
/// the default runs the popup.
using FindChooser = int (*)(DlgListHandle matches);
FindChooser FindSetChooser(FindChooser chooser);

/// Registers the schemas of the dialog and its popup.
void FindRegisterDialogs();

/// Looks the text up by key, name and second name on the marked layers. 0 with the match, -1
/// when none matches or a search failed, -2 when the user cancelled the choice.
int FindByName(MapDatabase& db, FindState& state, FindResult& out);
/// Looks the ZIP code up in the centroid file. 0 with the place, -1 otherwise.
int FindByZip(MapDatabase& db, const FindState& state, FindResult& out);

/// Finds and shows the place: zoom or the outside question, selection, the marker. 0 when the
/// place was found and shown, -1 otherwise (each refusal told in a box).
int FindRun(MapDatabase& db, FindState& state);

/// Places the find marker at a point with a label and shows it until the next menu command.
void FindPlaceMarker(MapPoint point, const std::string& label);
/// Whether the marker is shown now, and where.
bool FindMarkerShown();
MapPoint FindMarkerPoint();

/// Menu command Select > Find: the dialog on its remembered settings (a script runs them without
/// it). 0, or -1 when the settings cannot be locked.
int FindDialog(MapDatabase& db);
