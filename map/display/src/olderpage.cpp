// The page settings of older workspace files. See display/olderpage.h.
#include "display/olderpage.h"

#include "display/elementblocks.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scalebar.h"
#include "graf/palette.h"
#include "graf/transform.h"
#include "platform/dlgschema.h"
#include "qel/message.h"
#include "sys/textattr.h"

#include <algorithm>
#include <cstring>
#include <messages/graf.h>
#include <string>

namespace {

// Converts fixed-layout records of older workspace files into the current page settings.
// PageRegisterOlderDialogs describes the record layouts as dialog schemas, and the functions for
// title, scale bar and legend pick the fields out by offset and overwrite the live settings. They
// accept a record only at its exact size, which is what allows At, TextAt and StyleFrom to read
// without bounds checks of their own. PageApplyOlderFrames reads no record and sets a fixed
// arrangement of the page elements.
constexpr std::int32_t kVirtualPageMargin = 500;
constexpr std::uint32_t kBlack = 0x01000000;
constexpr std::uint32_t kWhite = 0x01FFFFFF;
constexpr std::uint32_t kNoColour = 0x20000000;

/// A field of an older record: its offset, size and storage.
struct Field
{
    // Offsets are in bytes from the start of the record, and SchemaOf copies them into the schema
    // as they stand.
    std::uint16_t item;
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;
    DlgStorage storage;
};

/// A text style's five fields in an older record: face, size, colour and two flags.
struct StyleAt
{
    // The face and both flags are 16-bit integers and the colour has 32 bits; only the size varies
    // in type between records.
    std::uint32_t face, size, colour, flag1, flag2;
    bool realSize; // the size is a 32-bit real, else a 16-bit integer
};

// The title: two texts and their styles (the third line is a copy of the second's style).
constexpr std::uint32_t kTitleText = 14, kSubtitleText = 94, kTitleTextSize = 80;
// These offsets appear again as plain numbers in the field table below, so a change has to be made
// in both. The fields follow without padding: the texts take 14 to 93 and 94 to 173, this style
// 174 to 187, and the subtitle's style starts at 188.
constexpr StyleAt kTitleStyle{174, 176, 180, 184, 186, true};
constexpr StyleAt kSubtitleStyle{188, 190, 194, 198, 200, true};
constexpr Field kTitleFields[] = {
    {101, "Title", kTitleText, kTitleTextSize, DlgStorage::Text},
    {102, "Subtitle", kSubtitleText, kTitleTextSize, DlgStorage::Text},
    {103, "TitleFace", 174, 2, DlgStorage::I16},
    {104, "TitleSize", 176, 4, DlgStorage::F32},
    {105, "TitleColour", 180, 4, DlgStorage::U32},
    {106, "TitleFlag1", 184, 2, DlgStorage::I16},
    {107, "TitleFlag2", 186, 2, DlgStorage::I16},
    {108, "SubtitleFace", 188, 2, DlgStorage::I16},
    {109, "SubtitleSize", 190, 4, DlgStorage::F32},
    {110, "SubtitleColour", 194, 4, DlgStorage::U32},
    {111, "SubtitleFlag1", 198, 2, DlgStorage::I16},
    {112, "SubtitleFlag2", 200, 2, DlgStorage::I16},
};

// The scale bar.
constexpr std::uint32_t kScaleLength = 14, kScaleSegments = 18, kScaleFill = 20, kScalePosition = 22;
constexpr std::uint32_t kScaleColour = 24, kScaleLineWidth = 28, kScaleCaption = 30, kScaleCaptionSize = 40;
// The caption's 40 bytes from 30 end where this style begins, at 70; the style for the numbers
// follows at 84.
constexpr StyleAt kCaptionStyle{70, 72, 76, 80, 82, true};
constexpr StyleAt kNumberStyle{84, 86, 90, 94, 96, true};
constexpr Field kScaleFields[] = {
    {101, "Length", kScaleLength, 4, DlgStorage::F32},
    {102, "Segments", kScaleSegments, 2, DlgStorage::I16},
    {103, "FillStyle", kScaleFill, 2, DlgStorage::I16},
    {104, "Position", kScalePosition, 2, DlgStorage::I16},
    {105, "Colour", kScaleColour, 4, DlgStorage::U32},
    {106, "LineWidth", kScaleLineWidth, 2, DlgStorage::I16},
    {107, "Caption", kScaleCaption, kScaleCaptionSize, DlgStorage::Text},
    {108, "CaptionFace", 70, 2, DlgStorage::I16},
    {109, "CaptionSize", 72, 4, DlgStorage::F32},
    {110, "CaptionColour", 76, 4, DlgStorage::U32},
    {111, "CaptionFlag1", 80, 2, DlgStorage::I16},
    {112, "CaptionFlag2", 82, 2, DlgStorage::I16},
    {113, "NumberFace", 84, 2, DlgStorage::I16},
    {114, "NumberSize", 86, 4, DlgStorage::F32},
    {115, "NumberColour", 90, 4, DlgStorage::U32},
    {116, "NumberFlag1", 94, 2, DlgStorage::I16},
    {117, "NumberFlag2", 96, 2, DlgStorage::I16},
};

// The layer legend.
constexpr std::uint32_t kLegendDrawOrder = 10, kLegendTitle = 12, kLegendTitleSize = 65;
constexpr std::uint32_t kLegendColumns = 89, kLegendCompact = 91, kLegendSwatch = 95, kLegendFit = 97;
constexpr std::uint32_t kLegendSource = 99;
// Sizes here are 16-bit, so a style takes 12 bytes: this one runs from 77 to 88 and the column
// count follows at 89. Many of the legend's fields lie at odd offsets.
constexpr StyleAt kLegendTitleStyle{77, 79, 81, 85, 87, false};
constexpr StyleAt kLegendRowStyle{101, 103, 105, 109, 111, false};
constexpr Field kLegendFields[] = {
    {101, "DrawOrder", kLegendDrawOrder, 2, DlgStorage::I16},
    {102, "Title", kLegendTitle, kLegendTitleSize, DlgStorage::Text},
    {103, "TitleFace", 77, 2, DlgStorage::I16},
    {104, "TitleSize", 79, 2, DlgStorage::I16},
    {105, "TitleColour", 81, 4, DlgStorage::U32},
    {106, "TitleFlag1", 85, 2, DlgStorage::I16},
    {107, "TitleFlag2", 87, 2, DlgStorage::I16},
    {108, "Columns", kLegendColumns, 2, DlgStorage::I16},
    {109, "Compact", kLegendCompact, 2, DlgStorage::I16},
    {110, "Swatch", kLegendSwatch, 2, DlgStorage::I16},
    {111, "FitText", kLegendFit, 1, DlgStorage::U8},
    {112, "TextSource", kLegendSource, 2, DlgStorage::I16},
    {113, "RowFace", 101, 2, DlgStorage::I16},
    {114, "RowSize", 103, 2, DlgStorage::I16},
    {115, "RowColour", 105, 4, DlgStorage::U32},
    {116, "RowFlag1", 109, 2, DlgStorage::I16},
    {117, "RowFlag2", 111, 2, DlgStorage::I16},
};

// The window arrangement, which the conversion replaces by the default one.
constexpr Field kWindowFields[] = {
    {101, "PageLeft", 0, 2, DlgStorage::I16},
    {102, "PageTop", 2, 2, DlgStorage::I16},
    {103, "PageRight", 4, 2, DlgStorage::I16},
    {104, "PageBottom", 6, 2, DlgStorage::I16},
};

DlgSchema SchemaOf(std::uint16_t id, const char* file, std::size_t size, std::span<const Field> fields)
{
    DlgSchema schema{id, file, static_cast<std::uint32_t>(size), {}};
    for (const Field& f : fields)
        schema.controls.push_back({f.item,
                                   f.name,
                                   DlgControlType::Edit,
                                   {f.offset, f.size, f.storage},
                                   DlgControlFlags::None,
                                   0,
                                   0});
    // The two buttons have no storage and are marked as not saved, so they add nothing to the
    // record. Their numbers stay clear of the fields, which start at 101.
    schema.controls.push_back({1, "OK", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    schema.controls.push_back({2, "Cancel", DlgControlType::Button, {}, DlgControlFlags::NotSaved, 0, 0});
    return schema;
}

// Copies the bytes because fields such as the 32-bit size at 190 aren't aligned for their type, so
// reading through a cast pointer would be undefined. T must be trivially copyable, the bytes are
// taken in the machine's own order, and the caller must have checked the record's size.
template <typename T> T At(std::span<const std::byte> record, std::uint32_t offset)
{
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// Stops at the first zero byte or at the end of the field, so a text that fills all of its bytes
// needs no terminator.
std::string TextAt(std::span<const std::byte> record, std::uint32_t offset, std::uint32_t size)
{
    const char* text = reinterpret_cast<const char*>(record.data() + offset);
    return std::string(text, strnlen(text, size));
}

TextAttr StyleFrom(std::span<const std::byte> record, const StyleAt& at)
{
    // A 16-bit size is converted by value: a stored 12 becomes 12.0, the same as a real 12.0 in
    // the other records.
    const float size =
        at.realSize ? At<float>(record, at.size) : static_cast<float>(At<std::int16_t>(record, at.size));
    return TextAttrInit(At<std::int16_t>(record, at.face), size, At<std::uint32_t>(record, at.colour),
                        At<std::int16_t>(record, at.flag1) != 0, At<std::int16_t>(record, at.flag2) != 0);
}

/// The frame of an element drawn with fill and outline (and a shadow when asked) in the older
/// layout's colours.
void FramedStyle(PageElement& element, std::uint16_t flags, std::int16_t shadowOffset)
{
    GraphicAttr& attr = element.frameAttr;
    attr.drawFlags = flags;
    attr.line = {ColourValue{kBlack}, 1, 1, 0};
    attr.fill = {ColourValue{kWhite}, ColourValue{kWhite}, 1, kDensityFull};
    // The second offset is the first negated, so 250 gives 250 and -250. The values are stored
    // even when the flags leave the shadow out.
    attr.shadow = {ColourValue{kBlack}, shadowOffset, static_cast<std::int16_t>(-shadowOffset)};
    attr.rect = {10, 10, 1};
}

} // namespace

void PageRegisterOlderDialogs()
{
    DlgRegister(SchemaOf(kOlderTitleDialog, "oldertitle.ui", kOlderTitleSize, kTitleFields));
    DlgRegister(SchemaOf(kOlderScaleBarDialog, "olderscalebar.ui", kOlderScaleBarSize, kScaleFields));
    DlgRegister(SchemaOf(kOlderLegendDialog, "olderlegend.ui", kOlderLegendSize, kLegendFields));
    DlgRegister(SchemaOf(kOlderWindowsDialog, "olderwindows.ui", kOlderWindowsSize, kWindowFields));
    // The page frames have the same layout under both ids, so the registered schema is copied and
    // only its id changed. The current dialog has to be registered before this call; otherwise the
    // older id gets no schema.
    if (const DlgSchema* frames = DlgFindSchema(kPageFramesDialog); frames != nullptr) {
        DlgSchema older = *frames;
        older.templateId = kOlderPageFramesDialog;
        DlgRegister(std::move(older));
    }
}

void PageApplyOlderFrames()
{
    // Files of an earlier version name no palette of their own: they take the one the older
    // versions used.
    ClrSetPaletteName(MsgText(kMsgOlderMapPaletteName).substr(0, kPaletteNameMax));
    // Must follow the naming of the palette, as the load takes no name and works on the current
    // one.
    ClrLoadCurrentPalette();
    // The virtual page is the frame's world window with 500 units added on each side: 0 to 8000
    // becomes -500 to 8500. Window and viewport get the same rectangle, so one world unit is one
    // viewport unit there.
    MapRect page = SGrafGetWorldWindow(kElemFrame);
    page = {page.xmin - kVirtualPageMargin, page.ymin - kVirtualPageMargin, page.xmax + kVirtualPageMargin,
            page.ymax + kVirtualPageMargin};
    SGrafSetWorldWindow(kElemVirtualPage, page);
    SGrafSetViewport(kElemVirtualPage, page);

    constexpr std::int16_t kPageShadow = 250, kFrameShadow = 100;
    PageElementAt(0).present = 1;
    FramedStyle(PageElementAt(0), kDrawFill | kDrawOutline | kDrawShadow, kPageShadow);
    PageElementAt(1).present = 1;
    FramedStyle(PageElementAt(1), kDrawFill | kDrawOutline, kFrameShadow);
    // These elements lose their frame as well as their presence; 9 and 10 below are only hidden
    // and keep their framed setting.
    for (const int hidden : {3, 4, 5, 6}) {
        PageElementAt(hidden).present = 0;
        PageElementAt(hidden).framed = 0;
    }
    for (const int hidden : {9, 10})
        PageElementAt(hidden).present = 0;
    // Whether these elements are present is left as it was. Unlike FramedStyle, this changes
    // single members, so the line's colour and width and the fill's foreground keep their earlier
    // values.
    for (const int outlined : {2, 7, 8, 11, 12, 13}) {
        PageElement& element = PageElementAt(outlined);
        element.framed = 1;
        GraphicAttr& attr = element.frameAttr;
        attr.drawFlags = kDrawFill | kDrawOutline;
        attr.line.flags = 0;
        attr.fill.background = ColourValue{kNoColour};
        attr.fill.pattern = 1;
        attr.fill.density = kDensityFull;
        // Stored for later use only: the draw flags set above don't include the shadow.
        attr.shadow = {ColourValue{kBlack}, kFrameShadow, static_cast<std::int16_t>(-kFrameShadow)};
        attr.rect = {0, 0, 0};
    }
}

void PageApplyOlderTitle(std::span<const std::byte> record)
{
    // A record of another size leaves the current title untouched.
    if (record.size() != kOlderTitleSize)
        return;
    TitleRecord& title = PageTitle();
    // Clears the whole title first, so the third line, for which the record has no text, doesn't
    // keep an earlier one.
    title = TitleRecord{};
    for (TitleLine& line : title.lines)
        line.attr = TextAttr{};
    title.lines[0].text = TextAt(record, kTitleText, kTitleTextSize).substr(0, kTitleLineMax);
    title.lines[0].attr = StyleFrom(record, kTitleStyle);
    title.lines[1].text = TextAt(record, kSubtitleText, kTitleTextSize).substr(0, kTitleLineMax);
    title.lines[1].attr = StyleFrom(record, kSubtitleStyle);
    // Has to come after the second line's style is read, since it copies the converted result.
    title.lines[2].attr = title.lines[1].attr;
}

void PageApplyOlderScaleBar(std::span<const std::byte> record)
{
    if (record.size() != kOlderScaleBarSize)
        return;
    ScaleBarRecord& bar = SbarSettings();
    // Members without a field in the record go back to their initial values instead of keeping
    // those of the previous page.
    bar = ScaleBarRecord{};
    bar.SbarCaption = TextAt(record, kScaleCaption, kScaleCaptionSize);
    bar.SbarCaptionText = StyleFrom(record, kCaptionStyle);
    bar.SbarNumberText = StyleFrom(record, kNumberStyle);
    bar.SbarSegments = At<std::int16_t>(record, kScaleSegments);
    bar.SbarSegmentLength = At<float>(record, kScaleLength);
    bar.SbarPosition = At<std::int16_t>(record, kScalePosition);
    bar.SbarFillStyle = At<std::int16_t>(record, kScaleFill);
    bar.SbarLineWidth = At<std::int16_t>(record, kScaleLineWidth); // sign-extended
    bar.SbarColour = ColourValue{At<std::uint32_t>(record, kScaleColour)};
}

void PageApplyOlderLegend(std::span<const std::byte> record)
{
    if (record.size() != kOlderLegendSize)
        return;
    MapLegendSettings& legend = MapLegend();
    // Starts from the structure's own initial values, not from the defaults that LegInitSettings
    // applies. Both styles are then filled from the record.
    legend = MapLegendSettings{};
    legend.title = TextAt(record, kLegendTitle, kLegendTitleSize);
    legend.titleStyle = StyleFrom(record, kLegendTitleStyle);
    // Taken over unchecked; a count of zero or less is raised to 1 by LegLayout when the legend is
    // drawn.
    legend.columns = At<std::int16_t>(record, kLegendColumns);
    legend.swatchSize = At<std::int16_t>(record, kLegendSwatch);
    legend.textSource = At<std::int16_t>(record, kLegendSource);
    legend.rowStyle = StyleFrom(record, kLegendRowStyle);
    legend.compactRows = At<std::int16_t>(record, kLegendCompact);
    // This field is a single byte. Reading 16 bits here would mix in the byte at 98, which belongs
    // to no field.
    legend.fitText = At<std::uint8_t>(record, kLegendFit);
    // The meaning is reversed: a stored 0 becomes 1, which makes LegCollectEntries sort by text,
    // and other values become 0, the layer order.
    legend.sortByText = At<std::int16_t>(record, kLegendDrawOrder) == 0 ? 1 : 0;
}
