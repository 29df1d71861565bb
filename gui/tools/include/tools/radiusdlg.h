// The radius dialog of the circle figure: a click of the circle tools without a drag asks for the
// radius, as a whole number of page units on the page and in the distance unit on the map.
#pragma once

#include "platform/dlgschema.h"
#include "tools/state.h"

#include <cstdint>

inline constexpr std::uint16_t kToolRadiusDialog = 7010;
inline constexpr std::uint16_t kItemPageRadius = 101;
inline constexpr std::uint16_t kItemMapRadius = 102;
inline constexpr std::uint16_t kItemRadiusUnit = 103;

/// The dialog's record: the map radius, the page radius and the unit shown beside them.
struct ToolRadiusBlock
{
    double mapRadius = 0.0;
    std::int32_t pageRadius = 0;
    char unit[30] = {};
};

const DlgSchema& ToolRadiusDialogSchema();
void ToolRegisterDialogs();

/// When the figure was a click (the moving point within 2 world units of the anchor), asks for the
/// radius; on OK the figure takes it (scales, radius, and the moving point on the circle to the
/// right of the centre) and the result is true. False for a drag, for Cancel and when the dialog
/// could not be made: the figure then keeps the radius it was dragged to.
bool ToolCircleDialog(ToolState& state);
