// What the theme dialogs share: their state records, item numbers and the dialog running now.
#pragma once

#include "display/themes.h"
#include "platform/dialog.h"
#include "workspace/grafattr.h"

#include <cstdint>

namespace thmdlg {

/// Events of the theme dialogs' controls.
inline constexpr std::uint16_t kEvtOk = 2716;
inline constexpr std::uint16_t kEvtRefresh = 2717; // proportional: repaint samples; legends: recount rows
inline constexpr std::uint16_t kEvtColourRamp = 2718;
inline constexpr std::uint16_t kEvtRecompute = 2719;
inline constexpr std::uint16_t kEvtOutOfDate = 2720;
inline constexpr std::uint16_t kEvtMethod = 2722;

/// The system colour of button faces.
inline constexpr std::uint32_t kSysColourButtonFace = 15;

/// Characters of a statistic as a dialog shows it.
inline constexpr std::size_t kStatTextSize = 24;

/// Characters of a caption that a dialog sets.
inline constexpr std::size_t kCaptionSize = 48;

/// A statistic as a dialog shows it; one without a value is blank.
void StatText(char (&out)[kStatTextSize], double value);

/// The Ranges dialog's record: the fields its controls edit and show.
struct RangesRecord
{
    std::int16_t count = 0;
    std::int16_t method = 0;
    double requestedMin = 0;
    double requestedMax = 0;
    std::int32_t inside = 0;
    std::int32_t outside = 0;
    std::int32_t missing = 0;
    std::int32_t total = 0;
    // The statistics as shown, in eight significant digits.
    char minimum[kStatTextSize] = {};
    char maximum[kStatTextSize] = {};
    char mean[kStatTextSize] = {};
    char median[kStatTextSize] = {};
    char deviation[kStatTextSize] = {};
    char sum[kStatTextSize] = {};
    char field[kThmFieldMax + 1] = {};
};

enum RangesItem : std::uint16_t
{
    kRngItemOutOfDate = 101,
    kRngItemInside = 108,
    kRngItemOutside = 109,
    kRngItemMissing = 110,
    kRngItemTotal = 111,
    kRngItemMinimum = 112,
    kRngItemMaximum = 113,
    kRngItemMean = 114,
    kRngItemMedian = 115,
    kRngItemDeviation = 116,
    kRngItemSum = 117,
    kRngItemField = 118,
    kRngItemMethod = 120,
    kRngItemCount = 121,
    kRngItemMin = 122,
    kRngItemMax = 123,
    kRngItemTable = 126,
    kRngItemSpecial = 130,
    kRngItemMinLabel = 131,
    kRngItemMaxLabel = 132,
    kRngItemRecompute = 140,
    kRngItemRamp = 141,
};

/// The proportional and dot-density dialog's record.
struct PropRecord
{
    double low = 0;
    std::uint8_t clampLow = 0;
    std::int16_t sizeLow = 0;
    double high = 0;
    std::uint8_t clampHigh = 0;
    std::int16_t sizeHigh = 0;
    GraphicAttrRecord positive;
    GraphicAttrRecord negative;
    // What the dialog shows.
    std::int32_t inside = 0;
    std::int32_t above = 0;
    std::int32_t below = 0;
    std::int32_t total = 0;
    char minimum[kStatTextSize] = {};
    char maximum[kStatTextSize] = {};
    char mean[kStatTextSize] = {};
    char field[kThmFieldMax + 1] = {};
    char sizeLowCaption[kCaptionSize] = {}; // what the sizes are for the kind
    char sizeHighCaption[kCaptionSize] = {};
};

enum PropItem : std::uint16_t
{
    kPropItemLow = 101,
    kPropItemHigh = 102,
    kPropItemClampLow = 103,
    kPropItemClampHigh = 104,
    kPropItemSizeLowCaption = 107,
    kPropItemSizeHighCaption = 108,
    kPropItemSizeLow = 109,
    kPropItemSizeHigh = 110,
    kPropItemDotCount = 117,
    kPropItemDotValue = 118,
    kPropItemField = 119,
    kPropItemTotal = 120,
    kPropItemMinimum = 121,
    kPropItemMaximum = 122,
    kPropItemMean = 123,
    kPropItemInside = 130,
    kPropItemReference = 156,
    kPropItemAbove = 138,
    kPropItemBelow = 139,
    kPropItemFillGroup = 157,
    kPropItemLineGroup = 158,
    kPropItemSymbolGroup = 159,
    kPropItemDotGroup = 160,
    kPropItemFillPositive = 161, // 161, 162 patterns; 163, 164 colours of the two styles
    kPropItemFillNegative = 162,
    kPropItemFillPosColour = 163,
    kPropItemFillNegColour = 164,
    kPropItemFillPosBack = 165, // the background colours of the two fills
    kPropItemFillNegBack = 168,
    kPropItemFillSecondSample = 166,
    kPropItemFillFirstSample = 167,
    kPropItemFillLowSample = 169,
    kPropItemFillHighSample = 170,
    kPropItemLinePositive = 171,
    kPropItemLineNegative = 172,
    kPropItemLinePosColour = 173,
    kPropItemLineNegColour = 174,
    kPropItemSymPositive = 175,
    kPropItemSymNegative = 176,
    kPropItemSymPosColour = 177,
    kPropItemSymNegColour = 178,
    kPropItemLineFirstSample = 179,
    kPropItemLineSecondSample = 180,
    kPropItemSymFirstSample = 181,
    kPropItemSymSecondSample = 182,
    kPropItemDotPositive = 183,
    kPropItemDotNegative = 184,
    kPropItemDotPosColour = 185,
    kPropItemDotNegColour = 186,
    kPropItemDotFirstSample = 187,
    kPropItemDotSecondSample = 188,
    kPropItemDotPosSize = 189,
    kPropItemDotNegSize = 190,
    // The captions of the style rows, hidden with their rows.
    kPropItemFillPatternRow = 191,
    kPropItemFillColourRow = 192,
    kPropItemFillBackRow = 193,
    kPropItemLineStyleRow = 194,
    kPropItemLineColourRow = 195,
    kPropItemSymbolRow = 196,
    kPropItemSymColourRow = 197,
    kPropItemDotSymbolRow = 198,
    kPropItemDotColourRow = 199,
    kPropItemDotSizeRow = 200,
};

/// The legend dialogs' record (both kinds; the proportional one uses the entry count and the
/// two-rows switch).
struct LegendRecord
{
    std::uint8_t present = 0;
    std::uint8_t framed = 0;
    GraphicAttrRecord frameAttr;
    std::uint8_t twoRows = 0;
    char title[kThmTextMax + 1] = {};
    TextAttrRecord titleStyle;
    std::uint8_t customRowTexts = 0;
    char pattern[kThmTextMax + 1] = {};
    TextAttrRecord rowStyle;
    std::uint8_t compactRows = 0;
    std::int16_t columns = 1;
    std::int16_t swatchSize = 20;
    std::uint8_t ascending = 1;
    std::uint8_t fitText = 1;
    std::uint8_t showOthers = 1;
    std::uint8_t showNoData = 1;
    char othersText[kThmTextMax + 1] = {};
    char noDataText[kThmTextMax + 1] = {};
    std::int16_t entryCount = 3;
};

/// The working record of a dialog as its struct (a schema always gives the struct's size; a
/// stray dialog of another size reads a blank record instead).
template <typename S> S& RecordOf(const DlgStateLock& lock)
{
    static S blank;
    S* record = lock.As<S>();
    return record != nullptr ? *record : blank;
}

/// Registers the legend dialogs' schemas.
void RegisterLegendDialogs();

/// The innermost theme or style dialog running now (for tests and scripts); null when none.
Dialog* ActiveDialog();
/// A dialog's set-up makes it the active one; its end (null) gives back the one before.
void SetActiveDialog(Dialog* dialog);

/// The owner of the theme dialogs: the frame window.
WindowHandle DialogOwner();

/// Marks the project modified, invalidates the map frame and the theme's legend.
void StoredChanges(LayerId layer, int slot);

/// Paints a GraphicAttr sample as a shape over an area control.
enum class SampleKind : std::uint8_t
{
    Fill,
    Line,
    Symbol,
};

} // namespace thmdlg
