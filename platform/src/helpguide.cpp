// The guide as topics: the headings of its Markdown files, in contents order, with the text under
// each for the search. See platform/help.h.
//
// The guide is read once per directory and kept; a change of directory reads it again.
#include "helpguide.h"

#include "platform/help.h"
#include "platform/sysdir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

/// The file whose links give the contents order.
constexpr const char* kContentsFile = "contents.md";

// The parsed guide and the directory it came from. Setting directoryOverride leaves the sections
// as they are; HelpSections notices the difference from readFrom on the next request.
struct GuideState
{
    std::string directoryOverride;
    std::string readFrom; // the directory the topics below came from
    bool read = false;
    std::vector<HelpSection> sections;
};

GuideState& Guide()
{
    static GuideState state;
    return state;
}

// A file that cannot be opened gives an empty string, which later reads as a file without
// headings. Binary mode keeps carriage returns, and HeadingOf trims them from titles.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes ASCII letters only. Other bytes pass through untouched, which keeps UTF-8 sequences
// whole but leaves accented capitals distinct from their small forms in a search.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

/// The heading level of a Markdown line ("## Text" is 2) and its text; 0 for other lines.
int HeadingOf(std::string_view line, std::string& text)
{
    std::size_t level = 0;
    while (level < line.size() && line[level] == '#')
        ++level;
    // One to six marks followed by a space are needed, so "#tag" and a row of seven marks are
    // ordinary text.
    if (level == 0 || level > 6 || level >= line.size() || line[level] != ' ')
        return 0;
    std::string_view rest = line.substr(level + 1);
    // Trims a closing run of marks along with spaces and the carriage return: "## Setup ##" gives
    // "Setup".
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '#'))
        rest.remove_suffix(1);
    text.assign(rest);
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    return static_cast<int>(level);
}

/// The Markdown files that contents.md links to, in its order.
std::vector<std::string> LinkedFiles(const std::string& contents)
{
    std::vector<std::string> files;
    for (std::size_t at = contents.find("]("); at != std::string::npos; at = contents.find("](", at + 2)) {
        // The target stops at the bracket or at an anchor, so "](setup.md#first)" gives
        // "setup.md".
        const std::size_t end = contents.find_first_of(")#", at + 2);
        if (end == std::string::npos)
            break;
        std::string target = contents.substr(at + 2, end - at - 2);
        // Keeps plain file names in the guide's own directory; a slash rules out subdirectories
        // and web addresses. A file linked several times keeps its first place.
        if (target.size() > 3 && target.ends_with(".md") && target.find('/') == std::string::npos &&
            std::find(files.begin(), files.end(), target) == files.end())
            files.push_back(std::move(target));
    }
    return files;
}

/// The guide's files in contents order: contents.md first, the files it links to, then the rest by
/// name.
std::vector<std::string> OrderedFiles(const fs::path& directory)
{
    std::vector<std::string> all;
    std::error_code error;
    // With the error code, a missing directory gives an empty loop and so an empty guide, where
    // the other overload would throw.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error))
        if (entry.is_regular_file() && entry.path().extension() == ".md")
            all.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the order of unlinked files the same on each
    // run.
    std::sort(all.begin(), all.end());
    std::vector<std::string> ordered;
    const auto present = [&](const std::string& name) {
        return std::find(all.begin(), all.end(), name) != all.end();
    };
    if (present(kContentsFile)) {
        ordered.push_back(kContentsFile);
        // Links to files that are not there are passed over, as is a link from the contents to
        // itself.
        for (std::string& file : LinkedFiles(ReadFile(directory / kContentsFile)))
            if (present(file) && file != kContentsFile)
                ordered.push_back(std::move(file));
    }
    for (const std::string& file : all)
        if (std::find(ordered.begin(), ordered.end(), file) == ordered.end())
            ordered.push_back(file);
    return ordered;
}

/// Adds the sections of one file; a name taken by an earlier heading is not taken again.
void ReadSections(const fs::path& directory, const std::string& file, std::set<std::string>& names,
                  std::vector<HelpSection>& sections)
{
    std::istringstream in(ReadFile(directory / file));
    std::string line;
    bool fenced = false;
    HelpSection* current = nullptr;
    while (std::getline(in, line)) {
        // A fence line flips the state, so a "# comment" inside a code block is not taken for a
        // heading. The fence lines themselves are left out of the search text.
        if (line.starts_with("```")) {
            fenced = !fenced;
            continue;
        }
        std::string title;
        const int level = fenced ? 0 : HeadingOf(line, title);
        if (level == 0) {
            // Lines before a file's first heading belong to no section and cannot be found by a
            // search.
            if (current != nullptr)
                current->text += LowerCase(line) + "\n";
            continue;
        }
        HelpSection section;
        section.topic = {HelpSlug(title), file, title, level};
        // The title opens the search text, so a section can be found by its heading alone.
        section.text = LowerCase(title) + "\n";
        // False if an earlier heading already has this name. The set is shared by all files, so
        // contents order decides which one wins; the later one is kept and listed by
        // HelpHiddenHeadings.
        section.primary = names.insert(section.topic.name).second;
        sections.push_back(std::move(section));
        // Taken again after each push, because growing the vector may move the sections and leave
        // the old pointer dangling.
        current = &sections.back();
    }
}

} // namespace

// Spaces become hyphens one for one and other ASCII punctuation is dropped, so "Print & Save"
// gives "print--save" with two hyphens.
std::string HelpSlug(std::string_view heading)
{
    std::string slug;
    for (const char c : heading) {
        // Plain char may be signed, in which case the comparison with 0x80 would fail for the
        // bytes of non-ASCII letters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ')
            slug += '-';
        else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || byte >= 0x80)
            slug += c;
        else if (c >= 'A' && c <= 'Z')
            slug += Lower(c);
    }
    return slug;
}

std::string HelpGuideDirectory()
{
    const GuideState& state = Guide();
    if (!state.directoryOverride.empty())
        return state.directoryOverride;
    return PlatformSystemDir() + "/guide";
}

// Reads nothing by itself. An empty string goes back to the default directory.
void HelpSetGuideDirectory(std::string directory)
{
    Guide().directoryOverride = std::move(directory);
}

const std::vector<HelpSection>& HelpSections()
{
    GuideState& state = Guide();
    const std::string directory = HelpGuideDirectory();
    // The flag is separate from the list so that a guide without sections is not read again at
    // each call.
    if (state.read && state.readFrom == directory)
        return state.sections;
    // References and pointers given out earlier, including those from HelpFindSection, stop being
    // valid here. They last only until a call that follows a change of directory.
    state.sections.clear();
    std::set<std::string> names;
    for (const std::string& file : OrderedFiles(directory))
        ReadSections(directory, file, names, state.sections);
    state.readFrom = directory;
    state.read = true;
    return state.sections;
}

const HelpSection* HelpFindSection(std::string_view name)
{
    // Secondary headings are skipped, so at most one section can match a name.
    for (const HelpSection& section : HelpSections())
        if (section.primary && section.topic.name == name)
            return &section;
    return nullptr;
}

std::vector<HelpTopic> HelpTopics()
{
    std::vector<HelpTopic> topics;
    for (const HelpSection& section : HelpSections())
        if (section.primary)
            topics.push_back(section.topic);
    return topics;
}

std::vector<HelpTopic> HelpHiddenHeadings()
{
    std::vector<HelpTopic> hidden;
    for (const HelpSection& section : HelpSections())
        if (!section.primary)
            hidden.push_back(section.topic);
    return hidden;
}

bool HelpHasTopic(std::string_view name)
{
    return HelpFindSection(name) != nullptr;
}

std::vector<HelpTopic> HelpSearch(std::string_view query)
{
    std::vector<std::string> words;
    std::istringstream in(LowerCase(query));
    for (std::string word; in >> word;)
        words.push_back(word);
    std::vector<HelpTopic> found;
    // Needed because all_of is true for an empty list: a blank query would otherwise return the
    // whole guide.
    if (words.empty())
        return found;
    for (const HelpSection& section : HelpSections()) {
        if (!section.primary)
            continue;
        // Each word must occur somewhere in the section, in any order and also inside longer
        // words: "print" finds "printer". Matches keep contents order, without ranking.
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            return section.text.find(word) != std::string::npos;
        });
        if (all)
            found.push_back(section.topic);
    }
    return found;
}
