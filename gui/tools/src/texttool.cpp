// The text tool and its entry window.
#include "tools/texttool.h"

#include "display/image.h"
#include "drawing/draw.h"
#include "drawing/find.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "platform/colour.h"
#include "platform/editwindow.h"
#include "platform/font.h"
#include "sys/undo.h"
#include "tools/completions.h"
#include "tools/framework.h"
#include "tools/toolbar.h"
#include "workspace/modified.h"

#include <algorithm>

namespace {

/// The width and height that the entry window has beyond its text, in device units.
constexpr std::int32_t kTextWindowExtraWidth = 30;
constexpr std::int32_t kTextWindowExtraHeight = 15;

/// The state of the one entry.
struct Entry
{
    FontHandle font;
    int activations = 0;
    bool ending = false;
    bool disarming = false; // the tool is being left: the window's end does not end its use again
    DobjId edited;          // the text object being edited; 0 for a new text
    std::string original;   // its text as it was
};

Entry& E()
{
    static Entry entry;
    return entry;
}

bool Primary(const EventRecord& event)
{
    return (event.p2 & kMouseLeft) != 0;
}

/// Ctrl or Shift held.
bool Modified(const EventRecord& event)
{
    return (event.p2 & (kEvtKeyShift | kEvtKeyControl)) != 0;
}

/// The first step of an entry: the tool state cleared and the element selected.
void BeginFigure(ToolState& s)
{
    ToolClearFigure(s);
    s.procKind = s.kind;
    ToolSetSpace(s);
    ToolSelectElement(s);
}

/// The font of the entry window: the current text style at the page's zoom.
FontHandle MakeEntryFont(const TextAttr& text)
{
    std::int32_t height[1] = {static_cast<std::int32_t>(std::int64_t{text.size} * 10 / 72)};
    SGrafCvtHeights(height, 0, kCvtPageToVdc);
    SGrafCvtHeights(height, 0, kCvtVdcToDevice);
    FontSpec spec;
    spec.face = text.face;
    spec.height = std::max(1, std::abs(height[0]));
    spec.weight = (text.style1 & kTextStyle1Bold) != 0 ? 700 : 400;
    spec.italic = (text.style1 & kTextStyle1Flag) != 0;
    spec.underline = (text.style2 & 0x01) != 0;
    spec.strikeOut = (text.style2 & kTextStyle2Flag) != 0;
    return FontCreate(spec);
}

EditAlign AlignOf(const TextAttr& text)
{
    switch (text.horizontal) {
    case 1:
        return EditAlign::Centre;
    case 2:
        return EditAlign::Right;
    default:
        return EditAlign::Left;
    }
}

std::string WithoutReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

void InvalidateBox(const ToolState& s, const MapRect& box)
{
    MapInvalidate(s.element, ToolGrowByHandleMargin(s.element, box), 0);
}

/// An edited object takes the new text in place; an emptied text removes it. Escape leaves it.
void FinishEdit(ToolState& s, DobjId id, const std::string& text, bool cancelled)
{
    if (cancelled || text == E().original)
        return;
    ToolDrawScope scope(s);
    MapRect before{};
    DobjGetBox(id, before, true);
    InvalidateBox(s, before);
    if (text.empty()) {
        DobjDrawHandles(id, 0);
        DobjDelete(DobjRootOf(DobjCurrentDrawing()), id);
    } else {
        DobjPointList list = DobjGetPoints(id);
        list.text = text;
        DobjSetPoints(id, list);
        DobjUpdateBounds(id);
        MapRect after{};
        DobjGetBox(id, after, true);
        s.newObject = static_cast<std::uint16_t>(id.value);
        s.resultRect = after;
        InvalidateBox(s, after);
    }
    UndoDiscard();
    WksSetModified();
}

/// A new text becomes a text object at the anchor.
void FinishNew(ToolState& s, const std::string& text)
{
    if (text.empty())
        return;
    ToolDrawScope scope(s);
    const DobjId id = ToolCreateObject(DobjKind::Text, {s.anchorPoint}, text);
    s.newObject = static_cast<std::uint16_t>(id.value);
    if (id) {
        MapRect box{};
        DobjGetBox(id, box, true);
        s.resultRect = box;
        InvalidateBox(s, box);
    }
    UndoDiscard();
}

/// Ends the entry by the key (Enter, Insert or Escape): the text becomes the result and the window
/// goes, which ends the tool's use.
void EndEntry(WindowHandle window, std::intptr_t key)
{
    Entry& e = E();
    if (e.ending)
        return;
    e.ending = true;
    ToolState& s = ToolCurrentState();
    const bool cancelled = key == kEvtKeyEscape;
    const std::string text = WithoutReturns(cancelled ? std::string() : EditWindowText(window));
    const DobjId edited = e.edited;
    e.edited = kDobjNone;
    if (edited)
        FinishEdit(s, edited, text, cancelled);
    else if (!cancelled)
        FinishNew(s, text);
    s.textWindow = {};
    const FontHandle font = e.font;
    e.font = {};
    WindowDestroy(window);
    FontDelete(font);
}

} // namespace

int ToolSetupText(WindowHandle /*toolbar*/, ToolKind kind, int operation)
{
    ToolState& s = ToolCurrentState();
    if (operation == kToolArmOnce) {
        s.textEdit = DobjCountKind(kDobjAllKinds) == 1 && DobjCountKind(DobjMaskOf(DobjKind::Text)) == 1;
        s.inputGuard = kGuardTextArmed;
        ToolArm(kind, ToolPickMode::OneUse, TOOLEDITTEXTFILTER);
        s.textWindow = {};
        // The edit starts on the page's activation: the toolbar's, once the tool is armed, or,
        // when the page is active already (a tool picked by a script), this one.
        if (s.textEdit)
            EventPost(ToolPageWindow(), FrameworkEvent::Activate, 1);
        return 1;
    }
    if (operation == kToolArmStay)
        return 1;
    if (operation == kToolDisarm) {
        // A tool picked while the entry is open ends it as Enter does.
        if (s.textWindow && WindowExists(s.textWindow)) {
            E().disarming = true;
            EndEntry(s.textWindow, kEvtKeyEnter);
            E().disarming = false;
        }
        ToolDisarm();
        s.inputGuard = 0;
        return 1;
    }
    return 0;
}

FilterResult TOOLEDITTEXTFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    ToolState& s = ToolCurrentState();
    if (event.Is(FrameworkEvent::PointerMove)) {
        ToolDrawScope scope(s);
        ToolClampCursor(event, s);
    } else if (event.Is(FrameworkEvent::ButtonUp) && Primary(event) && !s.textEdit &&
               s.inputGuard == kGuardTextArmed) {
        ToolDrawScope scope(s);
        BeginFigure(s);
        if (ToolClampCursor(event, s)) {
            s.inputGuard = 2;
            ToolComplete(event, s);
        }
    } else if (event.Is(FrameworkEvent::Activate) && event.p1 != 0 && s.textEdit && !s.textWindow) {
        ToolDrawScope scope(s);
        BeginFigure(s);
        ToolComplete(event, s);
    }
    return FilterResult::Continue;
}

DobjId ToolLoadText(ToolState& s, std::string& text)
{
    const DobjId id = DobjFindFirst(DobjRootOf(DobjCurrentDrawing()), kEmptyRect, DobjMaskOf(DobjKind::Text),
                                    kDobjStateSet, kDobjStateEither);
    if (!id)
        return kDobjNone;
    const DrawObject object = DobjRead(id);
    const DobjPointList list = DobjGetPoints(id);
    if (list.points.empty())
        return kDobjNone;
    DobjDefaultAttr().text.rotation = object.attr.text.rotation;
    s.currentPoint = list.points.front();
    std::array<std::int32_t, 2> cells{s.currentPoint.x, s.currentPoint.y};
    SGrafCvtPoints(cells, s.element, kCvtWorldToDevice);
    s.movingPoint = {cells[0], cells[1]};
    text = list.text;
    ToolPickUpStyle(id);
    return id;
}

int ToolFinishText(const EventRecord& event, ToolState& s)
{
    Entry& e = E();
    std::string text;
    e.edited = kDobjNone;
    e.original.clear();
    s.newObject = 0;
    if (s.textEdit) {
        e.edited = ToolLoadText(s, text);
        if (!e.edited) {
            TbarEndTool(true);
            return 1;
        }
        e.original = text;
    } else {
        DobjDefaultAttr().text.rotation = 0;
        const EventPoint at = EventParamPoint(event.p1);
        s.movingPoint = {at.x, at.y};
    }
    s.anchorPoint = s.currentPoint;
    const TextAttr& style = DobjDefaultAttr().text;
    EditWindowSpec spec;
    spec.font = e.font = MakeEntryFont(style);
    spec.textColour = ClrToRgb(ColourValue{style.colour});
    spec.background = ClrToRgb(kColourWhite);
    spec.align = AlignOf(style);
    // An edited text longer than a typed one may be (as a drawing file holds it) keeps all of its
    // text and may grow to the store's limit.
    spec.maxBytes = text.size() > kToolTextMax ? kDobjMaxText : kToolTextMax;
    spec.rect = {s.movingPoint.x, s.movingPoint.y, s.movingPoint.x + 1, s.movingPoint.y + 1};
    e.activations = 0;
    e.ending = false;
    s.textWindow = EditWindowCreate(ToolPageWindow(), spec, text, SETXTFILTER);
    if (!s.textWindow) {
        e.edited = kDobjNone;
        FontDelete(e.font);
        e.font = {};
        TbarEndTool(true);
    }
    return 1;
}

FilterResult SETXTFILTER(EventRecord& event)
{
    if (event.phase != EventPhase::Before)
        return FilterResult::Continue;
    Entry& e = E();
    const ToolState& s = ToolCurrentState();
    if (event.Is(FrameworkEvent::Key)) {
        const std::intptr_t key = event.p1;
        const bool ends = key == kEvtKeyEnter || key == kEvtKeyEscape || key == kEvtKeyInsert;
        if (ends && !Modified(event)) {
            EndEntry(event.window, key);
            return FilterResult::Consume;
        }
        if (key == kEvtKeyEnter)
            ToolLayoutTextWindow(event.window, s, true);
    } else if (event.Is(FrameworkEvent::Activate)) {
        if (event.p1 != 0)
            ++e.activations;
        else if (!e.ending && e.activations > 0)
            EndEntry(event.window, kEvtKeyEnter);
    } else if (event.Is(FrameworkEvent::Create)) {
        e.activations = 0;
        e.ending = false;
        ToolLayoutTextWindow(event.window, s, false);
    } else if (event.Is(FrameworkEvent::TextChanged)) {
        ToolLayoutTextWindow(event.window, s, false);
    } else if (event.Is(FrameworkEvent::Destroy) && !e.disarming) {
        TbarEndTool(true);
    }
    return FilterResult::Continue;
}

void ToolLayoutTextWindow(WindowHandle window, const ToolState& s, bool extraLine)
{
    std::string text = EditWindowText(window);
    if (extraLine)
        text += '\n';
    std::int32_t widest = 0, lines = 0, lineHeight = 0;
    if (text.empty()) {
        const EditLineMetrics m = EditWindowMeasure(window, "W");
        widest = m.width;
        lineHeight = m.lineHeight;
        lines = 1;
    } else {
        // Runs between line feeds; a trailing line feed opens one more line.
        std::size_t from = 0;
        while (true) {
            const std::size_t to = text.find('\n', from);
            const EditLineMetrics m = EditWindowMeasure(window, text.substr(from, to - from));
            widest = std::max(widest, m.width);
            lineHeight = m.lineHeight;
            ++lines;
            if (to == std::string::npos)
                break;
            from = to + 1;
        }
    }
    const std::int32_t width = widest + kTextWindowExtraWidth;
    const std::int32_t height = lineHeight * lines + kTextWindowExtraHeight;
    std::int32_t dx = 0;
    switch (AlignOf(DobjDefaultAttr().text)) {
    case EditAlign::Centre:
        dx = -width / 2;
        break;
    case EditAlign::Right:
        dx = -width;
        break;
    default:
        break;
    }
    // The first line stands on the anchor: the window's top is one line above it.
    const std::int32_t left = s.movingPoint.x + dx;
    const std::int32_t top = s.movingPoint.y + lineHeight;
    EditWindowPlace(window, {left, top - height, left + width, top});
}
