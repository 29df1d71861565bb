// The program's help topics. See sys/helptopics.h.
#include "sys/helptopics.h"

#include "platform/dialog.h"
#include "platform/help.h"

#include <array>

namespace {

// Help topics by context, searched from the top by HelpTopicOfContext. The array takes its length
// from its rows, so a new row needs no count changed. Contexts may share a topic, as
// DistanceWindow and DistanceTool both lead to "distance", but each context has one row; a second
// one would never be reached.
constexpr std::array kContextTopics{
    HelpContextTopic{HelpContext::ProportionalFillTheme, "proportional-fill-themes"},
    HelpContextTopic{HelpContext::ProportionalLineTheme, "proportional-line-themes"},
    HelpContextTopic{HelpContext::ProportionalSymbolTheme, "proportional-symbol-themes"},
    HelpContextTopic{HelpContext::DotDensityTheme, "dot-density-themes"},
    HelpContextTopic{HelpContext::RangedFillTheme, "ranged-fill-themes"},
    HelpContextTopic{HelpContext::RangedLineTheme, "ranged-line-themes"},
    HelpContextTopic{HelpContext::RangedSymbolTheme, "ranged-symbol-themes"},
    HelpContextTopic{HelpContext::DotDensityLegend, "dot-density-legend"},
    HelpContextTopic{HelpContext::ProportionalLegend, "proportional-legend"},
    HelpContextTopic{HelpContext::SortOrdersLayer, "table-sort-orders"},
    HelpContextTopic{HelpContext::StatisticsLayer, "window-open-statistics"},
    HelpContextTopic{HelpContext::TableLayer, "window-open-table"},
    HelpContextTopic{HelpContext::DistanceWindow, "distance"},
    HelpContextTopic{HelpContext::CircleSelectTool, "circle-selection"},
    HelpContextTopic{HelpContext::PolygonSelectTool, "polygon-selection"},
    HelpContextTopic{HelpContext::ZoomInTool, "zoom-in"},
    HelpContextTopic{HelpContext::ZoomOutTool, "zoom-out"},
    HelpContextTopic{HelpContext::PanTool, "pan"},
    HelpContextTopic{HelpContext::DistanceTool, "distance"},
    HelpContextTopic{HelpContext::TextTool, "text-tool"},
    HelpContextTopic{HelpContext::DrawingTools, "drawing-tools"},
    HelpContextTopic{HelpContext::SymbolTool, "symbol"},
    HelpContextTopic{HelpContext::DefineColumnsLayer, "table-define-columns"},
    HelpContextTopic{HelpContext::FileOpenDialog, "file-open"},
    HelpContextTopic{HelpContext::MergeDialog, "file-merge"},
    HelpContextTopic{HelpContext::SaveAsDialog, "file-save-as"},
};

// Help topics by dialog file. Names are compared byte for byte, so a row must give the file's
// exact spelling, with its case and the ".ui" ending. The rows are in alphabetical order for the
// reader only, as the search is linear. Some topics, such as "file-merge" and
// "table-define-columns", also stand in kContextTopics, so renaming a topic means changing both
// tables.
constexpr std::array kDialogTopics{
    HelpDialogTopic{"about.ui", "help-about-tavor-gis"},
    HelpDialogTopic{"activelayer.ui", "active-layers"},
    HelpDialogTopic{"aggbyloc.ui", "table-aggregate-by-location"},
    HelpDialogTopic{"buffer.ui", "layers-buffer"},
    HelpDialogTopic{"calccol.ui", "table-calculate-column"},
    HelpDialogTopic{"chgproj.ui", "layers-projection"},
    HelpDialogTopic{"circleradius.ui", "circle-radius"},
    HelpDialogTopic{"closefiles.ui", "file-close"},
    HelpDialogTopic{"colourpicker.ui", "colors"},
    HelpDialogTopic{"combinesel.ui", "layers-combine-selection"},
    HelpDialogTopic{"combinevalue.ui", "layers-combine-by-value"},
    HelpDialogTopic{"compress.ui", "file-compress"},
    HelpDialogTopic{"defcols.ui", "table-define-columns"},
    HelpDialogTopic{"descstyle.ui", "description-style"},
    HelpDialogTopic{"find.ui", "select-find"},
    HelpDialogTopic{"findmatches.ui", "choosing-a-match"},
    HelpDialogTopic{"frames.ui", "layers-frames"},
    HelpDialogTopic{"framestyle.ui", "frame-style"},
    HelpDialogTopic{"importrange.ui", "import-range"},
    HelpDialogTopic{"importtable.ui", "import-into-table"},
    HelpDialogTopic{"labelstyle.ui", "label-style"},
    HelpDialogTopic{"layers.ui", "layers-layers"},
    HelpDialogTopic{"maplegend.ui", "map-legend"},
    HelpDialogTopic{"mapscale.ui", "view-map-scale"},
    HelpDialogTopic{"matchzip.ui", "table-match-zip-codes"},
    HelpDialogTopic{"mergegeo.ui", "file-merge"},
    HelpDialogTopic{"mergetable.ui", "file-merge"},
    HelpDialogTopic{"mtitle.ui", "map-title"},
    HelpDialogTopic{"newlayer.ui", "new-layer"},
    HelpDialogTopic{"newtable.ui", "file-new-table"},
    HelpDialogTopic{"objectstyle.ui", "edit-object-style"},
    HelpDialogTopic{"opentable.ui", "opening-a-table"},
    HelpDialogTopic{"pagesetup.ui", "file-page-setup"},
    HelpDialogTopic{"preferences.ui", "file-preferences"},
    HelpDialogTopic{"print.ui", "file-print"},
    HelpDialogTopic{"printersetup.ui", "file-printer-setup"},
    HelpDialogTopic{"proplegend.ui", "proportional-legend"},
    HelpDialogTopic{"proportional.ui", "proportional-and-dot-density-themes"},
    HelpDialogTopic{"rangedlegend.ui", "ranged-legend"},
    HelpDialogTopic{"ranges.ui", "ranged-themes"},
    HelpDialogTopic{"scalebar.ui", "scale-bar"},
    HelpDialogTopic{"selectlayer.ui", "choosing-a-layer"},
    HelpDialogTopic{"sellayer.ui", "select-by-layer"},
    HelpDialogTopic{"selloci.ui", "select-inside"},
    HelpDialogTopic{"sellocn.ui", "select-near"},
    HelpDialogTopic{"selloco.ui", "select-outside"},
    HelpDialogTopic{"selloct.ui", "select-touching"},
    HelpDialogTopic{"selpick.ui", "choosing-among-features"},
    HelpDialogTopic{"selvalue.ui", "select-by-value"},
    HelpDialogTopic{"sortorders.ui", "table-sort-orders"},
    HelpDialogTopic{"symbolstyle.ui", "edit-symbol-style"},
    HelpDialogTopic{"textstyle.ui", "edit-text-style"},
    HelpDialogTopic{"username.ui", "your-name"},
};

// Dialog files that are known to have no topic. HelpTopicOfDialog does not consult this list: it
// answers with an empty string for these names just as for an unknown one. No file stands both
// here and in kDialogTopics, and a dialog that gains a topic should move from one to the other.
// The length is written out, so it must change with the list: too small a number does not compile,
// and too large a one leaves null pointers at the end.
constexpr std::array<const char*, 22> kWithoutTopic{
    "locsettings.ui", "columnsettings.ui",     "fileattr.ui",      "layersettings.ui", "pageframes.ui",
    "progress.ui",    "progressplain.ui",      "themebody.ui",     "themeheader.ui",   "themerange.ui",
    "olddots.ui",     "olderlegend.ui",        "olderscalebar.ui", "oldertitle.ui",    "olderwindows.ui",
    "oldlegends.ui",  "oldproportional.ui",    "oldrangeset.ui",   "oldthemevars.ui",  "graphicattr.ui",
    "textattr.ui",    "olderlayersettings.ui",
};

} // namespace

// Linear search over the table; DefineColumnsLayer, for example, gives "table-define-columns".
std::string HelpTopicOfContext(HelpContext context)
{
    for (const HelpContextTopic& row : kContextTopics)
        if (row.context == context)
            return row.topic;
    // An empty text means that the context has no row; it is not reported as an error.
    return {};
}

// Finds the topic by file name alone. The number in front stays unnamed and unused, but it is part
// of the signature, as this function is passed to DlgSetHelpTopicSource. "print.ui" gives
// "file-print", while "progress.ui" gives an empty text.
std::string HelpTopicOfDialog(std::uint16_t, std::string_view file)
{
    for (const HelpDialogTopic& row : kDialogTopics)
        if (file == row.file)
            return row.topic;
    return {};
}

// A view of the table itself, not a copy. The table has static storage, so the span stays valid
// for as long as the program runs.
std::span<const HelpContextTopic> HelpContextTopics()
{
    return kContextTopics;
}

// Also a view of static data. Together with HelpDialogsWithoutTopic it lets a caller compare the
// listed dialogs with the files that exist.
std::span<const HelpDialogTopic> HelpDialogTopics()
{
    return kDialogTopics;
}

// The pointers lead to string literals, so they need no release and do not expire.
std::span<const char* const> HelpDialogsWithoutTopic()
{
    return kWithoutTopic;
}

void AppInstallCaptionHelp()
{
    // The function itself is registered, not a finished topic, so the lookup takes place when the
    // dialog code calls it with a file name.
    DlgSetHelpTopicSource(HelpTopicOfDialog);
}

// Counterpart of AppInstallCaptionHelp: it takes the registered lookup away first and then closes
// the help.
void AppRemoveCaptionHelp()
{
    DlgSetHelpTopicSource(nullptr);
    HelpClose();
}

// Gives one window its topic by context instead of by dialog file. The topic is looked up once,
// here, and does not follow later changes of context; for a context without a row the window is
// given an empty text.
void AppAddCaptionHelp(WindowHandle window, HelpContext context)
{
    HelpSetWindowTopic(window, HelpTopicOfContext(context));
}
