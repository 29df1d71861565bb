// The page-element table, its defaults, the title record, the draw mode and the output target.
#include "display/page.h"

#include "display/prefs.h"

#include <cassert>

namespace {

// Keeps the page's shared state for the whole program: the element table, the selection flags, the
// title, the draw mode and the output target. Accessors hand out references to the live data, so
// callers change it in place. PageInitElements and PageInitTitle fill in the defaults and must run
// before those are relied on.
struct ElementDefaults
{
    std::uint8_t present;
    std::uint8_t framed;
    // Differs from the table index: the map frame is at index 2 but has id 3.
    PageElementId elementId;
    bool fill;
    bool outline;
};

// Index order: virtual page, frame, map frame, three insets, black-and-white element, four
// theme legends, map legend, scale bar, title.
constexpr std::array<ElementDefaults, kPageElementCount> kDefaults{{
    {1, 1, 4, true, true},
    {1, 1, 6, true, true},
    {1, 1, 3, false, true},
    {0, 1, 14, false, true},
    {0, 1, 15, false, true},
    {0, 1, 16, false, true},
    {0, 1, 13, true, false},
    {1, 1, 7, true, true},
    {0, 1, 8, true, true},
    {0, 1, 9, true, true},
    {0, 1, 10, true, true},
    {0, 1, 11, true, true},
    {1, 1, 12, true, true},
    {1, 1, 5, true, true},
}};

constexpr std::int16_t kDefaultOutlineWidth = 27;

std::array<PageElement, kPageElementCount> elements;
std::array<bool, kPageElementCount> selected{};
TitleRecord title;
std::uint16_t drawMode = kDrawModeAll;
std::int16_t outputTarget = kOutputWindow;

PageElement DefaultElement(const ElementDefaults& row)
{
    PageElement e;
    e.present = row.present;
    e.framed = row.framed;
    e.elementId = row.elementId;
    GraphicAttr& a = e.frameAttr;
    // An element without fill or outline loses the flag here and also gets pattern or line style 0
    // below.
    a.drawFlags = static_cast<std::uint16_t>((row.fill ? kDrawFill : 0) | (row.outline ? kDrawOutline : 0));
    a.line.colour = kColourBlack;
    a.line.style = row.outline ? 1 : 0;
    a.line.width = kDefaultOutlineWidth;
    a.fill.foreground = kColourWhite;
    a.fill.background = kColourBlack;
    a.fill.pattern = row.fill ? 1 : 0;
    a.fill.density = kDensityFull;
    a.shadow.colour = kColourBlack;
    return e;
}

} // namespace

PageElement& PageElementAt(int index)
{
    // The check disappears in builds with NDEBUG, so a valid index remains the caller's duty.
    assert(index >= 0 && index < kPageElementCount);
    return elements[static_cast<std::size_t>(index)];
}

std::span<PageElement, kPageElementCount> PageElements()
{
    return elements;
}

void PageInitElements()
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i] = DefaultElement(kDefaults[i]);
    // A reset also drops the selection, so no flag outlives the settings it was made on.
    selected.fill(false);
}

bool PageElementSelected(int index)
{
    assert(index >= 0 && index < kPageElementCount);
    return selected[static_cast<std::size_t>(index)];
}

void PageSetElementSelected(int index, bool on)
{
    assert(index >= 0 && index < kPageElementCount);
    selected[static_cast<std::size_t>(index)] = on;
}

TitleRecord& PageTitle()
{
    return title;
}

void PageInitTitle()
{
    constexpr std::array<float, kTitleLineCount> kSizes{20, 12, 9};
    constexpr std::array<int, kTitleLineCount> kStyles{1, 0, 0}; // style 1: the bold face
    for (std::size_t i = 0; i < title.lines.size(); ++i) {
        TitleLine& line = title.lines[i];
        line.text.clear();
        // Sets the whole attribute, so the alignment has to follow it.
        line.attr = TextAttrInit(kStyles[i], kSizes[i], kColourBlack.value, false, false);
        line.attr.horizontal = kTextCentred;
        line.attr.vertical = kTextMiddle;
    }
}

std::uint16_t MapSetDrawMode(std::uint16_t mode)
{
    // Hands back the earlier mode so that a caller can restore it after a temporary change.
    const std::uint16_t previous = drawMode;
    drawMode = mode;
    return previous;
}

std::uint16_t MapDrawMode()
{
    return drawMode;
}

std::int16_t PageOutputTarget()
{
    return outputTarget;
}

void PageSetOutputTarget(std::int16_t target)
{
    outputTarget = target;
}

MapDisplayPrefs& MapPrefs()
{
    // Created at the first call, then shared by all callers.
    static MapDisplayPrefs prefs;
    return prefs;
}
