// Automatic labels: after the layers of the page's map frame are drawn, each layer whose labels
// are on gets a text at every feature (one or two attribute expressions, numbers formatted by a
// picture) at the feature's label position and turned to its label angle. A layer's label mode
// chooses between every label, one label per distinct text (Line layers, through the label
// cache), and only labels that fit their feature.
//
// Label sizes follow the map: a layer keeps its label height in world units of the main map, and
// the point size is computed from it at the current scale. Sizes outside the preferences' label
// size limits are not drawn. The program keeps no moved labels.
#pragma once

#include "display/page.h"
#include "geometry/types.h"
#include "lyrnew/layer.h"
#include "sys/ids.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct MapDatabase;
class TokStream;

/// Label modes.
enum class LabelMode : std::uint16_t
{
    All = 0,
    MovedOnly = 1,  // only moved labels: the program keeps none, so nothing is drawn
    OnePerText = 2, // Line layers: one label per distinct text
    Fitting = 3,    // Line and Region layers: only labels that fit their feature
    OnePerTextFitting = 4,
};

/// The kind of every label this program computes (from the feature's own label position).
inline constexpr std::uint16_t kLabelKindFeature = 4;

/// The label text buffer (characters with the terminating NUL) and the longest text of one
/// expression.
inline constexpr std::size_t kLabelTextSize = 142;
inline constexpr std::size_t kLabelPartMax = 69;

/// The separator between the texts of the two expressions.
inline constexpr std::string_view kLabelLineBreak = "\n";

/// LblText's result besides 0: a quiet failure, and a reported one (labels switched off).
inline constexpr int kLabelQuietFailure = -1;
inline constexpr int kLabelReported = 32769;

/// Reads label settings (LyrGetLabelAttr). With the height and text members both asked for, the
/// point size follows the map: a height of 0.0 is first computed from the stored size and stored
/// back, then the size is that of the height at the current scale, capped at 65535.
int LblGetSettings(MapDatabase& db, LayerId layer, std::uint16_t mask, LabelSettings& out);
/// Writes label settings (LyrSetLabelAttr). With the height and text members both given, the
/// height is first computed from the size at the current scale.
int LblPutSettings(MapDatabase& db, LayerId layer, std::uint16_t mask, const LabelSettings& in);

/// Converts with the main map's element: a size in hundredths of a point to a height in world
/// units (toHeight), or back.
double LblHeightSize(double value, bool toHeight);

/// Visits the features of one layer whose index rectangle meets an area, calling `visit` for each
/// until it returns non-zero: the first non-zero result, 0 at the end, negative when the walk
/// failed. The layer passes hand theirs to the labels.
using LblFeatureVisit = std::function<int(FeatureHandle)>;
using LblAreaWalk =
    std::function<int(MapDatabase& db, LayerId layer, const MapRect& area, const LblFeatureVisit& visit)>;

/// A walk in record order that visits the live features whose bounding rectangle meets the area.
int LblWalkArea(MapDatabase& db, LayerId layer, const MapRect& area, const LblFeatureVisit& visit);

/// Labels every layer of the draw list whose draw bits include labels, in draw order, until a
/// negative result, which is returned. `walk` (none: LblWalkArea) finds the features.
DrawResult LblAllLayers(MapDatabase& db, std::span<const LayerDrawInfo> drawList, int elementIndex,
                        const LblAreaWalk& walk = {});
/// Labels one layer of the page's map frame (insets have none): 0 or positive when done, kDrawUserStop,
/// kDrawPrinterStop or a failure.
DrawResult LblLayer(MapDatabase& db, const LayerDrawInfo& info, int elementIndex,
                    const LblAreaWalk& walk = {});

/// The label text of a feature into `out` (at most size - 1 characters): 0, kLabelQuietFailure
/// or kLabelReported (an expression failed, the error was shown and the layer's labels are off).
int LblText(MapDatabase& db, LayerId layer, const LabelSettings& settings, FeatureHandle feature,
            std::string& out, std::size_t size, bool quiet);

/// Draws a label at a world point, turned by angle (degrees, 16 fraction bits), in the layer's
/// label style, and gives the feature the labelled mark when the drawing did not fail.
int LblDraw(MapDatabase& db, std::string_view text, MapPoint point, std::int32_t angle, FeatureHandle feature,
            const LabelSettings& settings);

/// A label angle (degrees, 16 fraction bits) made to read upright. On a projected map an angle
/// above 90 and below 270 degrees turns by half a turn. On a latitude / longitude map the angle is
/// stretched by the visible map's mean latitude, atan(tan a / cos latitude), unless it is within a
/// whisker of upright; an angle of less than one whole degree that comes out negative is taken
/// round once.
std::int32_t LblUprightAngle(std::int32_t angle);

/// The flag bit that marks labelled features (the redraw swaps in a bit of its own while it
/// prints); returns the previous one.
std::uint16_t LblSetLabelledMark(std::uint16_t bit);

/// Writes the moved-label edits of the workspace: nothing, since the program keeps none. 0.
int LblWriteEdits(MapDatabase& db, TokStream& out);

/// Frees the label cache (end of the run, tests).
void LblFreeCache();
