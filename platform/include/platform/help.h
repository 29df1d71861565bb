// The help viewer: the user guide, Markdown files in <system>/guide, shown in one window with its
// contents, an index, a search and the topics themselves.
//
// A topic is a heading of the guide, named by its slug: the heading's text in lower case, with
// blanks turned into '-' and everything but letters, digits, '-' and '_' dropped ("File > Open..."
// is "file--open"). A name that two headings share belongs to the first of them in contents
// order. The contents are the files that contents.md links to, in its order, then any others by
// name. Windows name the topic that F1 opens on them (HelpSetWindowTopic); each window keeps its
// own, so two dialogs open at once each open theirs. F1 opens the topic of the innermost window
// around the keyboard focus that has one, up to its top-level window; where none has one, the key
// is left to the shortcuts (the frame's Help Contents).
#pragma once

#include "platform/window.h"

#include <string>
#include <string_view>
#include <vector>

/// One heading of the guide.
struct HelpTopic
{
    std::string name;  // the slug by which code names it
    std::string file;  // the Markdown file, relative to the guide directory
    std::string title; // the heading's text
    int level = 1;     // 1 for "#", 2 for "##", ...
};

/// The guide's directory: the one set by HelpSetGuideDirectory, else <system>/guide.
std::string HelpGuideDirectory();
/// Names another guide directory (tests); empty goes back to the system directory's.
void HelpSetGuideDirectory(std::string directory);

/// Every topic of the guide in contents order; empty when the guide is not there. The guide is
/// read again when its directory changed.
std::vector<HelpTopic> HelpTopics();
/// The headings whose name an earlier heading already took: no name opens them, and the contents
/// and the index leave them out. A guide without any is what the program ships.
std::vector<HelpTopic> HelpHiddenHeadings();

/// True when the guide has a topic of this name.
bool HelpHasTopic(std::string_view name);

/// The slug of a heading's text, as described above.
std::string HelpSlug(std::string_view heading);

/// The topics whose text holds every word of the query (case ignored), in contents order.
std::vector<HelpTopic> HelpSearch(std::string_view query);

/// The pages of the viewer's left side.
enum class HelpPage
{
    Contents,
    Index,
    Search,
};

/// Shows the viewer on a page of its left side, with the first topic of the guide when it shows
/// none yet. False, showing nothing, when the guide is not there.
bool HelpOpen(HelpPage page);

/// Shows the viewer with a topic. An unknown topic shows the contents and gives false.
bool HelpShowTopic(std::string_view name);

/// The topic the viewer shows (empty before any).
std::string HelpShownTopic();

/// Gives a window the topic that F1 shows while the focus is in it (and in no window inside it
/// with a topic of its own); an empty name removes it. The window keeps its own topic until it is
/// destroyed.
void HelpSetWindowTopic(WindowHandle window, const std::string& name);
/// The topic a window was given; empty when none.
std::string HelpWindowTopic(WindowHandle window);

/// Closes the viewer.
void HelpClose();
