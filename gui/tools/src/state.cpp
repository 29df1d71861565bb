// The tool table and the one tool state of the run.
#include "tools/state.h"

#include "sys/helptopics.h"
#include "tools/framework.h"
#include "tools/texttool.h"

#include <resources/pictures.h>

namespace {

// Held as one object so that a single assignment in ToolResetAll renews the state and the page
// record together.
struct ToolsModule
{
    ToolState state;
    ToolPageRecord page;
};

// The object is built on the first call and stays at one address for the run, so references handed
// out earlier remain valid even after a reset.
ToolsModule& Module()
{
    static ToolsModule module;
    return module;
}

// Narrows a help topic to the width of the table's column; TbarSetToolHelp casts it back to
// HelpContext.
constexpr std::uint16_t Ctx(HelpContext context)
{
    return static_cast<std::uint16_t>(context);
}

// Kind 6 has a row and a button, but no set-up: the toolbar arms nothing for it.
const std::array<ToolTableEntry, kToolKindCount> kToolTable{{
    {kPicToolPointer, ToolSetupPointer, ToolKind::Pointer, 0},
    {kPicToolCircleSelect, ToolSetupTwoPoint, ToolKind::CircleSelect, Ctx(HelpContext::CircleSelectTool)},
    {kPicToolPolygonSelect, ToolSetupManyPoint, ToolKind::PolygonSelect, Ctx(HelpContext::PolygonSelectTool)},
    {kPicToolZoomIn, ToolSetupPointer, ToolKind::ZoomIn, Ctx(HelpContext::ZoomInTool)},
    {kPicToolZoomOut, ToolSetupPointer, ToolKind::ZoomOut, Ctx(HelpContext::ZoomOutTool)},
    {kPicToolPan, ToolSetupPointer, ToolKind::Pan, Ctx(HelpContext::PanTool)},
    {kPicToolNoAction, nullptr, ToolKind::NoAction, 0},
    {kPicToolDistance, ToolSetupDistance, ToolKind::Distance, Ctx(HelpContext::DistanceTool)},
    {kPicToolText, ToolSetupText, ToolKind::Text, Ctx(HelpContext::TextTool)},
    {kPicToolSymbol, ToolSetupOnePoint, ToolKind::Symbol, Ctx(HelpContext::SymbolTool)},
    {kPicToolLine, ToolSetupTwoPoint, ToolKind::Line, Ctx(HelpContext::DrawingTools)},
    {kPicToolPolyline, ToolSetupManyPoint, ToolKind::Polyline, Ctx(HelpContext::DrawingTools)},
    {kPicToolRectangle, ToolSetupTwoPoint, ToolKind::Rectangle, Ctx(HelpContext::DrawingTools)},
    {kPicToolCircle, ToolSetupTwoPoint, ToolKind::Circle, Ctx(HelpContext::DrawingTools)},
    {kPicToolPolygon, ToolSetupManyPoint, ToolKind::Polygon, Ctx(HelpContext::DrawingTools)},
}};

} // namespace

// Resets field by field because the tool's arming must survive: kind, inputGuard, textEdit and
// textWindow are left alone. BeginFigure, for one, copies kind into procKind straight after this
// call.
void ToolClearFigure(ToolState& state)
{
    // Supplies the declared defaults for element and procKind, so they are not repeated here.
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

// The row is found by position, not by its kind field, so the table's order must follow ToolKind's
// values. An outside value gets an end row (-1 gives row 0), hence callers test for ToolKind::None
// first.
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

// Only the values are replaced: no tool's set-up is called with kToolDisarm here.
void ToolResetAll()
{
    Module() = ToolsModule{};
}
