// The saved settings of the page's framed elements: plain records, their schemas and the block
// handlers. See elementblocks.h.
#include "display/elementblocks.h"

#include "display/maplegend.h"
#include "display/olderpage.h"
#include "display/page.h"
#include "display/scalebar.h"
#include "platform/dialog.h"
#include "platform/dlgschema.h"
#include "sys/strbuf.h"
#include "sys/units.h"
#include "workspace/dlgstate.h"
#include "workspace/grafattr.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::uint16_t kItemOk = 1;
constexpr std::uint16_t kItemCancel = 2;
/// The room for the name of the map distance unit beside the segment length.
constexpr std::size_t kUnitNameMax = 31;

/// The frame part of every block: the element's present and framed bytes and its frame style.
struct FrameState
{
    // The page drawing code tests this byte and the next only against zero, so any nonzero value
    // counts as on.
    std::uint8_t present;
    std::uint8_t framed;
    GraphicAttrRecord frame;
};

// The schemas address the members of these records by byte offset, and the readers and writers see
// them only as raw memory. They must therefore stay plain: fixed character arrays instead of
// strings, and attribute records instead of the live attribute types.
struct TitleState
{
    struct Line
    {
        // Room for kTitleLineMax characters and the terminator.
        char text[kTitleLineMax + 1];
        TextAttrRecord style;
    };
    std::array<Line, kTitleLineCount> lines;
    FrameState element;
};

struct ScaleBarState
{
    char caption[kSbarCaptionMax + 1];
    TextAttrRecord captionStyle;
    TextAttrRecord numberStyle;
    std::int16_t segments;
    // Held as a double here but narrowed to float when it goes back to the page. A typed 0.1
    // therefore comes back as about 0.1000000015 the next time the record is made.
    double segmentLength;
    std::int16_t position;
    std::int16_t fillStyle;
    std::int32_t lineWidth;
    ColourValue colour;
    FrameState element;
    char segmentUnit[kUnitNameMax + 1]; // shown only: the map distance unit
};

struct MapLegendState
{
    char title[kLegendTitleMax + 1];
    TextAttrRecord titleStyle;
    std::int16_t columns;
    std::int16_t swatchSize;
    std::int16_t textSource;
    TextAttrRecord rowStyle;
    std::int16_t compactRows;
    std::uint8_t fitText;
    std::int16_t sortByText;
    FrameState element;
};

struct PageFramesState
{
    // Indexed by page element number, so slot i is the element that PageElementAt(i) returns. The
    // title, scale bar and map legend have slots here too, although their own blocks also carry
    // their frame part.
    std::array<FrameState, kPageElementCount> elements;
};

// Takes a snapshot in record form; later changes to the page element do not reach it.
FrameState FrameOf(int index)
{
    const PageElement& e = PageElementAt(index);
    return {e.present, e.framed, WksGraphicAttrRecord(e.frameAttr)};
}

// The counterpart of FrameOf. It overwrites the three frame members of the live element and leaves
// its other members, such as the element id, as they are.
void ApplyFrame(int index, const FrameState& state)
{
    PageElement& e = PageElementAt(index);
    e.present = state.present;
    e.framed = state.framed;
    e.frameAttr = WksGraphicAttrFromRecord(state.frame);
}

// Each block's record from the page and back.

TitleState TitleFromPage()
{
    // The empty braces clear the text arrays before the copies, so that no indeterminate
    // characters are left behind a short line.
    TitleState s{};
    const TitleRecord& title = PageTitle();
    for (int i = 0; i < kTitleLineCount; ++i) {
        const TitleLine& line = title.lines[static_cast<std::size_t>(i)];
        StrCopyN(s.lines[static_cast<std::size_t>(i)].text, line.text);
        s.lines[static_cast<std::size_t>(i)].style = WksTextAttrRecord(line.attr);
    }
    s.element = FrameOf(kPageTitle);
    return s;
}

// Replaces all title lines and the frame part at once. Callers pass a record that began as
// TitleFromPage, so fields that a block or an edit did not touch write back their present values.
void TitleToPage(const TitleState& s)
{
    TitleRecord& title = PageTitle();
    for (int i = 0; i < kTitleLineCount; ++i) {
        TitleLine& line = title.lines[static_cast<std::size_t>(i)];
        line.text = StrFieldText(s.lines[static_cast<std::size_t>(i)].text);
        line.attr = WksTextAttrFromRecord(s.lines[static_cast<std::size_t>(i)].style);
    }
    ApplyFrame(kPageTitle, s.element);
}

ScaleBarState ScaleBarFromPage()
{
    const ScaleBarRecord& r = SbarSettings();
    ScaleBarState s{};
    StrCopyN(s.caption, r.SbarCaption);
    s.captionStyle = WksTextAttrRecord(r.SbarCaptionText);
    s.numberStyle = WksTextAttrRecord(r.SbarNumberText);
    s.segments = r.SbarSegments;
    s.segmentLength = r.SbarSegmentLength;
    s.position = r.SbarPosition;
    s.fillStyle = r.SbarFillStyle;
    s.lineWidth = r.SbarLineWidth;
    s.colour = r.SbarColour;
    s.element = FrameOf(kPageScaleBar);
    // Derived from the current distance unit each time the record is made, not taken from the
    // scale bar's settings. ScaleBarToPage accordingly has no line that stores it back.
    StrCopyN(s.segmentUnit, UnitName(UnitForMode(kUnitDistance)));
    return s;
}

void ScaleBarToPage(const ScaleBarState& s)
{
    ScaleBarRecord& r = SbarSettings();
    r.SbarCaption = StrFieldText(s.caption);
    r.SbarCaptionText = WksTextAttrFromRecord(s.captionStyle);
    r.SbarNumberText = WksTextAttrFromRecord(s.numberStyle);
    r.SbarSegments = s.segments;
    // The explicit cast marks the loss of precision between the edited double and the stored
    // setting.
    r.SbarSegmentLength = static_cast<float>(s.segmentLength);
    r.SbarPosition = s.position;
    r.SbarFillStyle = s.fillStyle;
    r.SbarLineWidth = s.lineWidth;
    r.SbarColour = s.colour;
    ApplyFrame(kPageScaleBar, s.element);
}

MapLegendState MapLegendFromPage()
{
    const MapLegendSettings& r = MapLegend();
    MapLegendState s{};
    StrCopyN(s.title, r.title);
    s.titleStyle = WksTextAttrRecord(r.titleStyle);
    s.columns = r.columns;
    s.swatchSize = r.swatchSize;
    s.textSource = r.textSource;
    s.rowStyle = WksTextAttrRecord(r.rowStyle);
    s.compactRows = r.compactRows;
    s.fitText = r.fitText;
    s.sortByText = r.sortByText;
    s.element = FrameOf(kPageMapLegend);
    return s;
}

// Must mirror MapLegendFromPage member for member. A setting added to only one of the two would
// either be dropped on reading or be reset to zero each time a block is applied.
void MapLegendToPage(const MapLegendState& s)
{
    MapLegendSettings& r = MapLegend();
    r.title = StrFieldText(s.title);
    r.titleStyle = WksTextAttrFromRecord(s.titleStyle);
    r.columns = s.columns;
    r.swatchSize = s.swatchSize;
    r.textSource = s.textSource;
    r.rowStyle = WksTextAttrFromRecord(s.rowStyle);
    r.compactRows = s.compactRows;
    r.fitText = s.fitText;
    r.sortByText = s.sortByText;
    ApplyFrame(kPageMapLegend, s.element);
}

PageFramesState FramesFromPage()
{
    PageFramesState s{};
    for (int i = 0; i < kPageElementCount; ++i)
        s.elements[static_cast<std::size_t>(i)] = FrameOf(i);
    return s;
}

// Writes the frame part of every element, including those that have a block of their own. When a
// page frames block and, say, a title block are both read, the one read last decides the title's
// frame.
void FramesToPage(const PageFramesState& s)
{
    for (int i = 0; i < kPageElementCount; ++i)
        ApplyFrame(i, s.elements[static_cast<std::size_t>(i)]);
}

// The schemas. Item numbers of the style samples are the ones the element dialogs show them under.

DlgControl Control(std::uint16_t item, std::string name, DlgControlType type, DlgField field,
                   std::uint32_t extra = 0)
{
    // Only the two style sample types get the pressed value; for the other types that slot is 0.
    // The flags are always None here, so a control that must not be saved has to be built another
    // way, as SegmentUnit and the buttons are.
    const bool style = type == DlgControlType::GraphicAttr || type == DlgControlType::TextPart;
    return {item,  std::move(name),       type,
            field, DlgControlFlags::None, style ? kElementStylePressed : std::uint16_t{0},
            extra};
}

/// The field of a member of the frame part that lies at `base` in the record.
template <typename M> DlgField FrameField(std::size_t base, M FrameState::*member)
{
    // A member pointer cannot reach through a nested member or an array element, so the field is
    // bound relative to FrameState and then moved by the position of that FrameState in the whole
    // record.
    DlgField field = DlgBind(member);
    field.offset += static_cast<std::uint32_t>(base);
    return field;
}

/// The frame part's controls: present, framed and the frame style.
void AddFrame(DlgSchema& schema, std::size_t base, std::uint16_t presentItem, std::uint16_t framedItem,
              std::uint16_t frameItem, const std::string& suffix = {})
{
    // The suffix keeps control names distinct when one schema holds several frame parts: element 3
    // of the page frames gives Present3, Framed3 and Frame3. Schemas with a single frame part
    // leave it empty.
    schema.controls.push_back(Control(presentItem, "Present" + suffix, DlgControlType::Check,
                                      FrameField(base, &FrameState::present)));
    schema.controls.push_back(
        Control(framedItem, "Framed" + suffix, DlgControlType::Check, FrameField(base, &FrameState::framed)));
    schema.controls.push_back(Control(frameItem, "Frame" + suffix, DlgControlType::GraphicAttr,
                                      FrameField(base, &FrameState::frame), kPartAll));
}

void AddButtons(DlgSchema& schema)
{
    // The buttons have an empty field because they stand for no bytes of the record, and NotSaved
    // keeps them out of the block.
    schema.controls.push_back({kItemOk, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back(
        {kItemCancel, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
}

DlgSchema TitleSchema()
{
    using S = TitleState;
    DlgSchema schema{kTitleDialog, "mtitle.ui", sizeof(S), {}};
    // Line n's text is item 101 + 2n + 2 and its style the sample after it (104, 106, 108).
    for (int i = 0; i < kTitleLineCount; ++i) {
        // Offset of line i within the record. The bindings below are relative to one Line, so both
        // need this added; without it every line would read and write the text and style of the
        // first.
        const std::size_t base = offsetof(S, lines) + static_cast<std::size_t>(i) * sizeof(S::Line);
        // i = 0 gives text item 103 and style item 104, and i = 2 gives 107 and 108. The frame
        // part starts at 109, so a fourth line would collide with it.
        const auto item = static_cast<std::uint16_t>(103 + 2 * i);
        const std::string n = std::to_string(i + 1);
        DlgField text = DlgBind(&S::Line::text);
        text.offset += static_cast<std::uint32_t>(base);
        DlgField style = DlgBind(&S::Line::style);
        style.offset += static_cast<std::uint32_t>(base);
        schema.controls.push_back(Control(item, "Line" + n, DlgControlType::Edit, text));
        schema.controls.push_back(
            Control(static_cast<std::uint16_t>(item + 1), "Style" + n, DlgControlType::TextPart, style));
    }
    AddFrame(schema, offsetof(S, element), 109, 110, 101);
    AddButtons(schema);
    return schema;
}

DlgSchema ScaleBarSchema()
{
    using S = ScaleBarState;
    DlgSchema schema{kScaleBarDialog, "scalebar.ui", sizeof(S), {}};
    // SegmentUnit goes through DlgMakeControl because it needs NotSaved: it is a label computed
    // from the current unit and does not belong in a file. LineWidth is bound as a page length,
    // unlike the plain numbers around it.
    schema.controls = {
        Control(101, "CaptionStyle", DlgControlType::TextPart, DlgBind(&S::captionStyle)),
        Control(102, "NumberStyle", DlgControlType::TextPart, DlgBind(&S::numberStyle)),
        Control(103, "Caption", DlgControlType::Edit, DlgBind(&S::caption)),
        Control(104, "Segments", DlgControlType::Spin, DlgBind(&S::segments)),
        Control(105, "SegmentLength", DlgControlType::Edit, DlgBind(&S::segmentLength)),
        // Both choices store the number of the row chosen, as the record has it.
        Control(106, "Position", DlgControlType::Combo, DlgBind(&S::position)),
        Control(107, "FillStyle", DlgControlType::Combo, DlgBind(&S::fillStyle)),
        Control(108, "LineWidth", DlgControlType::Spin, DlgBindPageLength(&S::lineWidth)),
        Control(109, "Colour", DlgControlType::Colour, DlgBind(&S::colour)),
        DlgMakeControl(115, "SegmentUnit", DlgControlType::Label, DlgBind(&S::segmentUnit), 0,
                       DlgControlFlags::NotSaved),
    };
    AddFrame(schema, offsetof(S, element), 110, 111, 114);
    AddButtons(schema);
    return schema;
}

DlgSchema MapLegendSchema()
{
    using S = MapLegendState;
    // The size given here must be that of the record handed over with this dialog number, since
    // the schema's offsets are applied to a bare pointer.
    DlgSchema schema{kMapLegendDialog, "maplegend.ui", sizeof(S), {}};
    schema.controls = {
        Control(101, "Title", DlgControlType::Edit, DlgBind(&S::title)),
        Control(102, "Columns", DlgControlType::Spin, DlgBind(&S::columns)),
        Control(103, "SwatchSize", DlgControlType::Spin, DlgBind(&S::swatchSize)),
        // Row 1 is the record's 1, the layers' descriptions; row 0 and any other number, their names.
        Control(104, "TextSource", DlgControlType::Combo, DlgBind(&S::textSource)),
        Control(105, "CompactRows", DlgControlType::Check, DlgBind(&S::compactRows)),
        Control(107, "TitleStyle", DlgControlType::TextPart, DlgBind(&S::titleStyle)),
        Control(108, "FitText", DlgControlType::Check, DlgBind(&S::fitText)),
        Control(109, "SortByText", DlgControlType::Check, DlgBind(&S::sortByText)),
        Control(115, "RowStyle", DlgControlType::TextPart, DlgBind(&S::rowStyle)),
    };
    // The frame sample has item 106, which is why the list above goes from 105 to 107.
    AddFrame(schema, offsetof(S, element), 110, 111, 106);
    AddButtons(schema);
    return schema;
}

DlgSchema PageFramesSchema()
{
    using S = PageFramesState;
    DlgSchema schema{kPageFramesDialog, "pageframes.ui", sizeof(S), {}};
    // Element i (0-13) has items 101 + i (present), 121 + i (framed) and 141 + i (frame).
    for (int i = 0; i < kPageElementCount; ++i) {
        // The three number ranges lie 20 apart: element 13 gets 114, 134 and 154. With more than
        // 20 elements they would overlap, as element 20's present item would be 121, the framed
        // item of element 0.
        const auto k = static_cast<std::uint16_t>(i);
        AddFrame(schema, offsetof(S, elements) + static_cast<std::size_t>(i) * sizeof(FrameState),
                 static_cast<std::uint16_t>(101 + k), static_cast<std::uint16_t>(121 + k),
                 static_cast<std::uint16_t>(141 + k), std::to_string(i));
    }
    AddButtons(schema);
    return schema;
}

/// Reads a block into a record made from the page, and applies it only when the whole read
/// succeeded.
template <typename S, typename From, typename To>
TokResult ReadThrough(TokStream& in, std::uint16_t dialog, From from, To to)
{
    // Starting from the page means that a field the block does not supply keeps its current value
    // instead of becoming zero.
    S state = from();
    // A failed read may already have changed part of the record. Returning here discards that
    // copy, so the page never shows half a block.
    if (!WksReadDialogState(in, dialog, &state))
        return TokResult::Failed;
    to(state);
    return TokResult::Ok;
}

/// Runs an edit over a copy made from the page and applies it on OK.
template <typename S, typename From, typename To>
int EditThrough(const std::function<int(void*, std::size_t)>& edit, From from, To to)
{
    // The edit works on this local copy, so its pointer is valid only during the call and must not
    // be kept.
    S state = from();
    const int answer = edit(&state, sizeof(S));
    if (answer == 1)
        to(state);
    return answer;
}

// Takes the record by value, so a freshly made one can be passed and its address used for the
// write. Nothing ties S to the dialog number at compile time; each caller has to pair them
// correctly.
template <typename S> TokResult WriteFrom(TokStream& out, std::uint16_t dialog, S state)
{
    return WksWriteDialogState(out, dialog, &state) ? TokResult::Ok : TokResult::Failed;
}

std::uint16_t DialogOf(TokParam b)
{
    // The block number sits in the low 16 bits of the parameter and higher bits are ignored:
    // 0x00010205 gives 0x0205.
    return static_cast<std::uint16_t>(static_cast<std::uintptr_t>(b) & 0xFFFF);
}

} // namespace

// The block handlers name their layout only by dialog number, so the schemas have to be registered
// before a block is read or written.
void PageRegisterElementDialogs()
{
    DlgRegister(TitleSchema());
    DlgRegister(ScaleBarSchema());
    DlgRegister(MapLegendSchema());
    DlgRegister(PageFramesSchema());
    PageRegisterOlderDialogs();
}

// Handles only the three blocks that describe a single element. For any other number, the page
// frames included, it returns -1 without calling the edit; otherwise the edit's own answer is
// returned, and only 1 changes the page.
int PageEditElementRecord(std::uint16_t dialog, const std::function<int(void* state, std::size_t size)>& edit)
{
    switch (dialog) {
    case kTitleDialog:
        return EditThrough<TitleState>(edit, TitleFromPage, TitleToPage);
    case kScaleBarDialog:
        return EditThrough<ScaleBarState>(edit, ScaleBarFromPage, ScaleBarToPage);
    case kMapLegendDialog:
        return EditThrough<MapLegendState>(edit, MapLegendFromPage, MapLegendToPage);
    default:
        return -1;
    }
}

// Only the stream and the block number in the second parameter are used. An unknown number fails
// before anything is taken from the stream.
TokResult STOKREADPAGEBLOCK(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    switch (const std::uint16_t dialog = DialogOf(b)) {
    case kTitleDialog:
        return ReadThrough<TitleState>(in, dialog, TitleFromPage, TitleToPage);
    case kScaleBarDialog:
        return ReadThrough<ScaleBarState>(in, dialog, ScaleBarFromPage, ScaleBarToPage);
    case kMapLegendDialog:
        return ReadThrough<MapLegendState>(in, dialog, MapLegendFromPage, MapLegendToPage);
    case kPageFramesDialog:
    case kOlderPageFramesDialog:
        // Both frame dialogs fill the same record, but the number passed on selects the schema by
        // which the block is read. The older schema's offsets must therefore fit PageFramesState
        // as well.
        return ReadThrough<PageFramesState>(in, dialog, FramesFromPage, FramesToPage);
    default:
        return TokResult::Failed;
    }
}

// Writes the page as it stands at the time of the call. The older page frames number has no case
// here and fails, so that form can be read but is not produced.
TokResult STOKWRITEPAGEBLOCK(TokStream& out, void*, TokParam, TokParam b, int, void*)
{
    switch (const std::uint16_t dialog = DialogOf(b)) {
    case kTitleDialog:
        return WriteFrom(out, dialog, TitleFromPage());
    case kScaleBarDialog:
        return WriteFrom(out, dialog, ScaleBarFromPage());
    case kMapLegendDialog:
        return WriteFrom(out, dialog, MapLegendFromPage());
    case kPageFramesDialog:
        return WriteFrom(out, dialog, FramesFromPage());
    default:
        return TokResult::Failed;
    }
}
