// The help topics that the program names: the help context of each window and tool, and the topic
// of each dialog. A topic is a heading of the user guide (platform/help.h); every name in these
// tables must be one, which the dialog tests check.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// The help contexts of windows, tools and of the dialogs whose topic depends on what they edit.
enum class HelpContext : std::uint16_t
{
    None = 0,
    ProportionalFillTheme = 1212, // the proportional and dot-density dialog, by the kind of its theme
    ProportionalLineTheme = 1213,
    ProportionalSymbolTheme = 1214,
    DotDensityTheme = 1215,
    RangedFillTheme = 1222, // the Ranges dialog, by the kind of its theme
    RangedLineTheme = 1223,
    RangedSymbolTheme = 1224,
    DotDensityLegend = 1252, // the proportional legend dialog, by the kind of its theme
    ProportionalLegend = 1253,
    SortOrdersLayer = 1418, // the select-layer prompt, by the command that asks
    StatisticsLayer = 1419,
    TableLayer = 1420,
    DistanceWindow = 2222,
    CircleSelectTool = 3004,
    PolygonSelectTool = 3005,
    ZoomInTool = 3006,
    ZoomOutTool = 3007,
    PanTool = 3008,
    DistanceTool = 3009,
    TextTool = 3010,
    DrawingTools = 3011,
    SymbolTool = 3020,
    DefineColumnsLayer = 6072, // the select-layer prompt of Define Columns
    FileOpenDialog = 6073,
    MergeDialog = 6074,
    SaveAsDialog = 6075,
};

struct HelpContextTopic
{
    HelpContext context;
    const char* topic;
};

/// The topic of a dialog, by its Designer file.
struct HelpDialogTopic
{
    const char* file;
    const char* topic;
};

/// The topic of a help context; empty for None and for a context that has none.
std::string HelpTopicOfContext(HelpContext context);

/// The topic of a dialog by its template number and Designer file; empty for the dialogs that
/// only store settings and the progress dialogs. Fits DlgSetHelpTopicSource.
std::string HelpTopicOfDialog(std::uint16_t templateId, std::string_view file);

/// The tables themselves.
std::span<const HelpContextTopic> HelpContextTopics();
std::span<const HelpDialogTopic> HelpDialogTopics();

/// The Designer files that have no topic on purpose: they store settings and are never shown, or
/// show progress.
std::span<const char* const> HelpDialogsWithoutTopic();

/// The topics of the Help menu's pages and of the guide's start.
inline constexpr const char* kHelpContentsTopic = "tavor-gis-user-guide";

/// The topics of the frame's record windows, which F1 opens while one of them is focused.
inline constexpr const char* kHelpTableWindowTopic = "window-open-table";
inline constexpr const char* kHelpStatisticsWindowTopic = "window-open-statistics";
inline constexpr const char* kHelpInfoWindowTopic = "window-info-window";

/// Starts the dialogs' help: every dialog of the program with a topic shows it on F1 and on its
/// Help button (the caption may carry no help button, so these are the ways to it). The window
/// stage of start-up calls it; AppRemoveCaptionHelp at shutdown undoes it and closes the viewer.
void AppInstallCaptionHelp();
void AppRemoveCaptionHelp();

/// Gives one window the topic of a help context, shown by F1 on it. Each window keeps its own.
void AppAddCaptionHelp(WindowHandle window, HelpContext context);
