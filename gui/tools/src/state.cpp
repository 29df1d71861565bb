// The tool table and the one tool state of the run.
#include "tools/state.h"

#include "tools/framework.h"
#include "tools/texttool.h"

#include <resources/pictures.h>

namespace {

struct ToolsModule
{
    ToolState state;
    ToolPageRecord page;
};

ToolsModule& Module()
{
    static ToolsModule module;
    return module;
}

// Kind 6 has a row and a button, but no set-up: the toolbar arms nothing for it.
const std::array<ToolTableEntry, kToolKindCount> kToolTable{{
    {kPicToolPointer, {}, ToolSetupPointer, ToolKind::Pointer, 0},
    {kPicToolCircleSelect, {}, ToolSetupTwoPoint, ToolKind::CircleSelect, 3004},
    {kPicToolPolygonSelect, {}, ToolSetupManyPoint, ToolKind::PolygonSelect, 3005},
    {kPicToolZoomIn, kPicCursorZoomIn, ToolSetupPointer, ToolKind::ZoomIn, 3006},
    {kPicToolZoomOut, kPicCursorZoomOut, ToolSetupPointer, ToolKind::ZoomOut, 3007},
    {kPicToolPan, kPicCursorPan, ToolSetupPointer, ToolKind::Pan, 3008},
    {kPicToolNoAction, {}, nullptr, ToolKind::NoAction, 0},
    {kPicToolDistance, {}, ToolSetupDistance, ToolKind::Distance, 3009},
    {kPicToolText, {}, ToolSetupText, ToolKind::Text, 3010},
    {kPicToolSymbol, {}, ToolSetupOnePoint, ToolKind::Symbol, 3020},
    {kPicToolLine, {}, ToolSetupTwoPoint, ToolKind::Line, 3011},
    {kPicToolPolyline, {}, ToolSetupManyPoint, ToolKind::Polyline, 3011},
    {kPicToolRectangle, {}, ToolSetupTwoPoint, ToolKind::Rectangle, 3011},
    {kPicToolCircle, {}, ToolSetupTwoPoint, ToolKind::Circle, 3011},
    {kPicToolPolygon, {}, ToolSetupManyPoint, ToolKind::Polygon, 3011},
}};

} // namespace

void ToolClearFigure(ToolState& state)
{
    const ToolState fresh;
    state.element = fresh.element;
    state.tracking = false;
    state.procKind = fresh.procKind;
    state.vertexCount = 0;
    state.resultRect = {};
    state.hitHandle = 0;
    state.hitObject = 0;
    state.hitIsElement = false;
    state.movingPoint = {};
    state.anchorPoint = {};
    state.currentPoint = {};
    state.figureFlags = 0;
    state.dragFrame = {};
    state.dragFrame2 = {};
    state.circleTable = false;
    state.scaleX = state.scaleY = state.radius = 0.0;
    state.singleText = false;
    state.centre = {};
    state.refPoint = {};
    state.currentAngle = state.startAngle = state.textAngle = 0.0;
    state.vertices.clear();
}

const ToolTableEntry& ToolTableRow(ToolKind kind)
{
    const int index = std::clamp(static_cast<int>(kind), 0, kToolKindCount - 1);
    return kToolTable[static_cast<std::size_t>(index)];
}

ToolState& ToolCurrentState()
{
    return Module().state;
}

ToolPageRecord& ToolPage()
{
    return Module().page;
}

void ToolResetAll()
{
    Module() = ToolsModule{};
}
