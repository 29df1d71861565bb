// The tool part of the page window: the fifteen tool kinds, the tool table that the toolbar arms
// them from, and the tool state record that the armed tool's filter works on.
//
// Invariants: one tool is armed at a time; every field from `element` up to, not including,
// `textWindow` is cleared at the press that starts a figure; the point buffer holds a one-part
// shape of at most kToolMaxVertices points and is valid only during one figure.
#pragma once

#include "geometry/types.h"
#include "graf/transform.h"
#include "platform/event.h"
#include "platform/handles.h"
#include "platform/window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/// The tool kinds; a kind indexes the tool table and the completion table.
enum class ToolKind : std::int16_t
{
    None = -1,
    Pointer = 0,
    CircleSelect = 1,
    PolygonSelect = 2,
    ZoomIn = 3,
    ZoomOut = 4,
    Pan = 5,
    NoAction = 6,
    Distance = 7,
    Text = 8,
    Symbol = 9,
    Line = 10,
    Polyline = 11,
    Rectangle = 12,
    Circle = 13,
    Polygon = 14,
};
inline constexpr int kToolKindCount = 15;

/// What the tools work on. Unset only before the toolbar sets it.
enum class DrawTarget : std::int16_t
{
    Unset = -1,
    Features = 0, // the features of the editable layer
    Page = 1,     // the page drawing
    Map = 2,      // the map drawing
};

/// How a tool was picked.
enum class ToolPickMode : std::int16_t
{
    OneUse = 1,
    Stay = 2,
};

/// The operations of a tool's set-up function.
inline constexpr int kToolArmOnce = 1;
inline constexpr int kToolArmStay = 2;
inline constexpr int kToolDisarm = 3;

/// The most vertices a figure collects.
inline constexpr int kToolMaxVertices = 200;
/// The drag threshold: a drag within this many device units of the press is still a click.
inline constexpr int kToolDragSlack = 2;
/// The margin of handles around a result rectangle, in device units.
inline constexpr int kToolHandleMargin = 3;

/// The idle state of every filter.
inline constexpr std::int16_t kToolIdle = 1;
/// `InputGuard` values.
inline constexpr std::int16_t kGuardTextArmed = 1;
inline constexpr std::int16_t kGuardDistance = 2;
inline constexpr std::int16_t kGuardAfterCompletion = 3;
inline constexpr std::int16_t kGuardCompleting = 4;

/// Modifiers of the figure.
using FigureFlags = std::uint16_t;
inline constexpr FigureFlags kFigureOnlyX = 0x08;
inline constexpr FigureFlags kFigureOnlyY = 0x10;
inline constexpr FigureFlags kFigureRotate = 0x20;
inline constexpr FigureFlags kFigureSeveral = 0x40;
inline constexpr FigureFlags kFigureSymmetric = 0x80;
inline constexpr FigureFlags kFigurePan = 0x100;

struct ToolState;
/// The completion callbacks of a kind.
using ToolFinish = std::function<int(const EventRecord& event, ToolState& state)>;
using ToolReport = std::function<void(ToolState& state, bool grow)>;
using ToolInvalidate = std::function<int(PageElementId element, const MapRect& rect)>;

struct ToolState
{
    ToolPickMode activationMode = ToolPickMode::OneUse;
    DrawTarget drawTarget = DrawTarget::Page;
    std::int16_t state = kToolIdle;
    ToolKind kind = ToolKind::Pointer;
    bool textEdit = false;
    std::int16_t inputGuard = 0;
    ToolFinish onFinish;
    ToolReport onReport;
    ToolInvalidate onInvalidate;
    // Cleared at the press that starts a figure, from here ...
    PageElementId element = 0;
    bool tracking = false;
    ToolKind procKind = ToolKind::Pointer;
    std::int16_t vertexCount = 0;
    MapRect resultRect{};
    std::int16_t hitHandle = 0;
    std::int16_t hitObject = 0;
    bool hitIsElement = false;
    MapPoint movingPoint{};
    MapPoint anchorPoint{};
    MapPoint currentPoint{};
    FigureFlags figureFlags = 0;
    MapRect dragFrame{};
    MapRect dragFrame2{};
    bool circleTable = false; // the circle's work table is set up
    double scaleX = 0.0;
    double scaleY = 0.0;
    double radius = 0.0;
    bool singleText = false;
    MapPoint centre{};
    MapPoint refPoint{};
    double currentAngle = 0.0;
    double startAngle = 0.0;
    double textAngle = 0.0;
    // ... to here.
    WindowHandle textWindow;
    std::uint32_t newObject = 0;
    /// The collected vertices (the point buffer's one part).
    std::vector<MapPoint> vertices;
};

/// Clears the fields that a press starting a figure clears.
void ToolClearFigure(ToolState& state);

/// The set-up function of a tool family: (toolbar, kind, operation) -> 1 for operations 1 to 3.
using ToolSetup = int (*)(WindowHandle toolbar, ToolKind kind, int operation);

/// One row of the tool table.
struct ToolTableEntry
{
    PictureId picture; // the button picture
    ToolSetup setup;   // null: the toolbar arms nothing for this kind
    ToolKind kind;
    std::uint16_t helpContext; // 0: none
};

/// The row of a kind (kinds 0 to 14).
const ToolTableEntry& ToolTableRow(ToolKind kind);

/// The toolbar item of a kind, and back (-1 for an item that is no tool).
inline constexpr std::uint16_t kToolFirstItem = 11;
constexpr std::uint16_t ToolItemOf(ToolKind kind)
{
    return static_cast<std::uint16_t>(static_cast<int>(kind) + kToolFirstItem);
}

/// The page window's part that the tools and the toolbar share: the armed tool, its pick mode,
/// the drawing target and the page window's own cursor.
struct ToolPageRecord
{
    ToolKind activeTool = ToolKind::None;
    ToolPickMode pickMode = ToolPickMode::OneUse;
    DrawTarget drawTarget = DrawTarget::Unset;
    WindowCursor ownCursor;
    FilterHandle filter; // the armed tool's filter on the page window
};

/// The one tool state and page record of the run.
ToolState& ToolCurrentState();
ToolPageRecord& ToolPage();
/// Forgets the state (start-up, tests).
void ToolResetAll();
