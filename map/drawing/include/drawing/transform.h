// Affine changes of drawing objects (moving, resizing, turning, fitting to another page), copies,
// and the conversion of the map drawing from one coordinate system to another.
#pragma once

#include "drawing/store.h"

#include <memory>
#include <string_view>
#include <vector>

/// x' = a x + b y + c, y' = d x + e y + f. Mode 2 also scales text heights and symbol sizes by
/// e; mode 3 also turns texts, and symbols without the north flag, by angle degrees.
struct DobjTransform
{
    double a = 1, b = 0, c = 0;
    double d = 0, e = 1, f = 0;
    double angle = 0;
    std::int16_t mode = 0;
};
inline constexpr std::int16_t kDobjTransformScaleSizes = 2;
inline constexpr std::int16_t kDobjTransformTurn = 3;

/// 1, or 0 for a group or a kind without points. The box is not recomputed.
int DobjTransformObject(DobjId id, const DobjTransform& transform);
/// DobjTransformObject for every non-hidden descendant; the last result.
int DobjTransformChildren(DobjId group, const DobjTransform& transform);
/// Transforms the selected, not hidden top-level objects of the kinds in the current drawing;
/// with handles, removes and shows the handles around it; with redraw, draws each object before
/// and after the change (for exclusive-or tracking). 0.
int DobjTransformSelected(DobjKindMask mask, const DobjTransform& transform, bool handles, bool redraw);
/// Scales the page drawing by sx, sy (sizes too); 0 when it is empty, else 1.
int DobjScalePageDrawing(int unused, double sx, double sy);
/// A transformed copy, not linked anywhere (its box the source's; a group's the empty value); 0
/// when an id or a point block cannot be had, in which case nothing of the copy is left behind.
DobjId DobjDuplicate(DobjId id, const DobjTransform& transform);

/// A coordinate system made from its name, for converting the map drawing.
struct DobjProjection;
struct DobjProjectionDeleter
{
    void operator()(DobjProjection* p) const;
};
using DobjProjectionPtr = std::unique_ptr<DobjProjection, DobjProjectionDeleter>;
/// 0 or more on success, negative when the name cannot be parsed or set up.
int DobjMakeProjection(std::string_view name, DobjProjectionPtr& out);
/// Converts from the given system into the map's (direction 1) or back (0); symbols and texts keep
/// their size and direction on the ground. 1, or 0 for a kind without points.
int DobjConvertProjection(DobjId id, const DobjProjection& projection, int direction);
int DobjConvertGroup(DobjId group, const DobjProjection& projection, int direction);
/// Converts the map drawing from the map's coordinate system into the named one (the projection
/// dialog calls it before it switches the map). 0, or negative when the name cannot be made.
int DobjReproject(std::string_view name);

/// The map drawing as it stood: every object's record and points.
struct DobjSavedDrawing
{
    struct Object
    {
        DobjId id;
        DrawObject record;
        DobjPointList points;
    };
    std::vector<Object> objects;
};
/// Keeps the map drawing, so that a conversion that is undone can put it back exactly: a
/// conversion there and back moves every point by the rounding of both projections.
DobjSavedDrawing DobjSaveMapDrawing();
/// Puts back the objects that DobjSaveMapDrawing kept, records and points, in place; their
/// selection stays as it is.
void DobjRestoreMapDrawing(const DobjSavedDrawing& saved);
