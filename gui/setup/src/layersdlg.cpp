// The Layers dialog: its schema, the page loads and applies, and its run.
#include "setup/layersdlg.h"

#include "db/fileslot.h"
#include "display/image.h"
#include "display/labels.h"
#include "display/scale.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "display/thmstats.h"
#include "geometry/coordsys.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/lyrnew.h"
#include "messages/setup.h"
#include "messages/themes.h"
#include "platform/colour.h"
#include "platform/dialog.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"
#include "qel/message.h"
#include "setup/elementdlgs.h"
#include "setup/layertable.h"
#include "setup/newlayer.h"
#include "shell/dlgservice.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/statusbar.h"
#include "sys/events.h"
#include "sys/strbuf.h"
#include "sys/textattr.h"
#include "sys/undo.h"
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"
#include "workspace/modified.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <string>

namespace {

using S = LayersDialogState;

enum LayersItem : std::uint16_t
{
    kItemClose = 2,
    kItemThemeOwnerFirst = 102, // 102, 104, 106: pattern, size and colour owners
    kItemPageFirst = 109,       // 109-113: the page buttons
    kItemNewLayer = 114,
    kItemRemoveLayer = 115,
    kItemLabelColour = 116,
    kItemLabelSize = 117,
    kItemLabelFace = 118,
    kItemLegend = 119,
    kItemLabelSample = 120,
    kItemLabelExpr1 = 122,
    kItemLabelPicture1 = 123,
    kItemLabelExpr2 = 124,
    kItemLabelPicture2 = 125,
    kItemFileName = 128,
    kItemLayerName = 129,
    kItemDescription = 130,
    kItemTypeText = 131,
    kItemRecordCount = 132,
    kItemLinkedLayer = 133,
    kItemApply = 134,
    kItemLineColour = 137,
    kItemLineStyle = 138,
    kItemLineWidth = 139,
    kItemLineGroup = 140,
    kItemFillFore = 141,
    kItemFillBack = 142,
    kItemFillPattern = 143,
    kItemFillGroup = 144,
    kItemTheme1On = 146,
    kItemTheme2On = 147,
    kItemThemeField1 = 148,
    kItemThemeKind1 = 149,
    kItemTheme1Settings = 150,
    kItemTheme1Legend = 151,
    kItemThemeField2 = 152,
    kItemThemeKind2 = 153,
    kItemTheme2Settings = 154,
    kItemTheme2Legend = 155,
    kItemMakeDefaults = 156,
    kItemVisible = 163,
    kItemDisplayMode = 165,
    kItemScaleText = 166,
    kItemDrawZoomFrom = 170,
    kItemDrawZoomTo = 171,
    kItemLabelZoomFrom = 172,
    kItemLabelZoomTo = 173,
    kItemLabelMode = 175,
    kItemLayerTable = 186,
    kItemLabelsOn = 199,
    kItemSymbolColour = 188,
    kItemSymbolNumber = 189,
    kItemSymbolSize = 190,
    kItemSymbolGroup = 191,
    kItemPanelFirst = 300, // 300-304: the five pages
};

/// The control events of the dialog.
enum LayersEvent : std::uint16_t
{
    kEvtEnd = 2517,
    kEvtNewLayer = 2716,
    kEvtRemoveLayer = 2717,
    kEvtLegend = 2718,
    kEvtPage = 2719,
    kEvtApply = 2720,
    kEvtChooseLayer = 2721,
    kEvtTheme1Settings = 2724,
    kEvtTheme2Settings = 2725,
    kEvtTheme1Legend = 2726,
    kEvtTheme2Legend = 2727,
    kEvtApplyThemes = 2728,
    kEvtApplyDisplay = 2730,
    kEvtApplyLayer = 2731,
    kEvtMakeDefaults = 2732,
    kEvtApplyReload = 2733,
    kEvtReset = 2734,
};

/// The linked layer and the tag of the link list's last row when there is no link.
constexpr std::int16_t kNoLink = -2;

constexpr std::uint16_t kPartRequest = 1; // LyrSetState: the layer itself
/// The point size of the label style offered to a layer that has none.
constexpr float kDefaultLabelPoints = 8.0f;
/// The display-mode word of a layer that the map legend lists.
constexpr std::uint16_t kDisplayModeListed = 1;

MapDatabase& Db()
{
    return *AppDatabase();
}

/// The kind names in ThemeKind order and the label mode names.
constexpr std::array<MessageNumber, 7> kKindNames{
    kMsgKindRangedFill,   kMsgKindPropFill,   kMsgKindRangedLine, kMsgKindPropLine,
    kMsgKindRangedSymbol, kMsgKindPropSymbol, kMsgKindDotDensity};
constexpr std::array<MessageNumber, 5> kLabelModeNames{kMsgLabelModeVisible, kMsgLabelModeHidden,
                                                       kMsgLabelModeUnique, kMsgLabelModeFits,
                                                       kMsgLabelModeUniqueFits};

/// A list with a row per set bit j of the mask: the j-th name, tagged j.
template <std::size_t N> DlgListHandle MaskList(std::uint16_t mask, const std::array<MessageNumber, N>& names)
{
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    for (std::size_t j = 0; j < N; ++j) {
        if ((mask & (1u << j)) == 0)
            continue;
        const int row = DlgListAppendRow(list);
        DlgListSetCell(list, row, 0, MsgText(names[j]), static_cast<std::uint32_t>(j));
    }
    return list;
}

/// A theme kind as the dialog's kind fields hold it.
constexpr std::int16_t Code(ThemeKind kind)
{
    return static_cast<std::int16_t>(kind);
}

/// The bit of a theme kind in a mask of the kinds offered (MaskList).
constexpr std::uint16_t Bit(ThemeKind kind)
{
    return static_cast<std::uint16_t>(1U << static_cast<unsigned>(kind));
}

bool IsRanged(std::int16_t kind)
{
    return kind == Code(ThemeKind::RangedFill) || kind == Code(ThemeKind::RangedLine) ||
           kind == Code(ThemeKind::RangedSymbol);
}

/// The dialog's run-time parts beside its state record.
struct LayersDialog
{
    Dialog* dialog = nullptr;
    std::unique_ptr<LayerTable> table;
    bool shown = false;
    /// The label style as the Labels page offered it at its load: the layer's own, or the default
    /// for a layer that has none. Only a style that differs from it is the user's change.
    GraphicAttr offeredLabelStyle;
    /// The offered style is the default, not the layer's: it goes with any other label change.
    bool labelStyleDefaulted = false;
};

LayersDialog& The()
{
    static LayersDialog instance;
    return instance;
}

LayerId Current(const S& s)
{
    return LayerId{s.currentLayer};
}

bool CurrentValid(const S& s)
{
    return s.currentLayer >= 0 && LyrIsValid(Db(), Current(s)) > 0;
}

LayerType TypeOf(LayerId layer)
{
    return static_cast<LayerType>(LyrGetType(Db(), layer));
}

void Refill(Dialog& d, std::initializer_list<std::uint16_t> items)
{
    for (const std::uint16_t item : items)
        DlgRefill(d, item);
}

// The kind check of the Themes page.

/// The kinds offered for the first theme of a layer of the type: only ranged ones for a text field.
std::uint16_t FirstKindsOffered(LayerType type, bool text)
{
    using K = ThemeKind;
    switch (type) {
    case LayerType::Region:
        return text ? Bit(K::RangedFill) | Bit(K::RangedSymbol)
                    : Bit(K::RangedFill) | Bit(K::PropFill) | Bit(K::RangedSymbol) | Bit(K::PropSymbol) |
                          Bit(K::DotDensity);
    case LayerType::Line:
        return text ? Bit(K::RangedLine) : Bit(K::RangedLine) | Bit(K::PropLine);
    case LayerType::Point:
    case LayerType::Dpoint:
        return text ? Bit(K::RangedSymbol) : Bit(K::RangedSymbol) | Bit(K::PropSymbol);
    default:
        return Bit(K::RangedSymbol);
    }
}

/// The second theme's kind that goes with the first (ranged when `ranged2`); returns the kinds
/// offered for it: only ranged ones for a text field.
std::uint16_t TakeSecondKind(S& s, bool ranged2, bool text2)
{
    using K = ThemeKind;
    std::uint16_t offered = 0;
    switch (s.themeKind1) {
    case Code(K::RangedFill):
        offered = text2 ? Bit(K::RangedFill) : Bit(K::RangedFill) | Bit(K::PropFill);
        s.themeKind2 = Code(ranged2 ? K::RangedFill : K::PropFill);
        break;
    case Code(K::PropFill):
        offered = Bit(K::RangedFill), s.themeKind2 = Code(K::RangedFill);
        break;
    case Code(K::RangedLine):
        offered = text2 ? Bit(K::RangedLine) : Bit(K::RangedLine) | Bit(K::PropLine);
        s.themeKind2 = Code(ranged2 ? K::RangedLine : K::PropLine);
        break;
    case Code(K::PropLine):
        offered = Bit(K::RangedLine), s.themeKind2 = Code(K::RangedLine);
        break;
    case Code(K::RangedSymbol):
        offered = text2 ? Bit(K::RangedSymbol) : Bit(K::RangedSymbol) | Bit(K::PropSymbol);
        s.themeKind2 = Code(ranged2 ? K::RangedSymbol : K::PropSymbol);
        break;
    case Code(K::PropSymbol):
    case Code(K::DotDensity):
        offered = Bit(K::RangedSymbol), s.themeKind2 = Code(K::RangedSymbol);
        break;
    default:
        break;
    }
    return offered;
}

/// Fits the kinds of the header copy to the layer and the fields, and puts the kind lists on their
/// controls. True when a kind changed.
bool CheckKinds(Dialog& d, S& s)
{
    using K = ThemeKind;
    const LayerId layer = Current(s);
    const bool text1 = ThmFieldType(layer, StrFieldText(s.themeField1)) == ExprType::Character;
    const bool text2 = ThmFieldType(layer, StrFieldText(s.themeField2)) == ExprType::Character;
    const std::int16_t before1 = s.themeKind1, before2 = s.themeKind2;
    if (text1) {
        // A text field can only be ranged: each kind becomes the ranged kind of its family.
        static constexpr std::array<std::int16_t, kKindNames.size()> kRangedOf{
            Code(K::RangedFill),   Code(K::RangedFill),   Code(K::RangedLine), Code(K::RangedLine),
            Code(K::RangedSymbol), Code(K::RangedSymbol), Code(K::RangedFill)};
        if (s.themeKind1 >= 0 && static_cast<std::size_t>(s.themeKind1) < kRangedOf.size())
            s.themeKind1 = kRangedOf[static_cast<std::size_t>(s.themeKind1)];
    }
    const bool ranged1 = IsRanged(s.themeKind1);
    const std::uint16_t offered1 = FirstKindsOffered(TypeOf(layer), text1);
    const bool ranged2 = IsRanged(s.themeKind2) || !ranged1 || text2;
    const std::uint16_t offered2 = TakeSecondKind(s, ranged2, text2);
    const DlgListHandle list1 = MaskList(offered1, kKindNames);
    DlgAttachList(d, kItemThemeKind1, list1);
    DlgListFree(list1);
    const DlgListHandle list2 = MaskList(offered2, kKindNames);
    DlgAttachList(d, kItemThemeKind2, list2);
    DlgListFree(list2);
    Refill(d, {kItemThemeKind1, kItemThemeKind2});
    return s.themeKind1 != before1 || s.themeKind2 != before2;
}

ThemeHeader HeaderOf(const S& s, ThemeHeader header)
{
    header.themesInUse = s.themesInUse;
    header.field[0] = StrFieldText(s.themeField1);
    header.field[1] = StrFieldText(s.themeField2);
    header.kind[0] = static_cast<ThemeKind>(s.themeKind1);
    header.kind[1] = static_cast<ThemeKind>(s.themeKind2);
    header.patternOwner = s.patternOwner;
    header.sizeOwner = s.sizeOwner;
    header.colourOwner = s.colourOwner;
    return header;
}

void StoreHeader(S& s)
{
    ThemeHeader stored;
    ThmGetHeader(Current(s), stored);
    ThemeHeader edited = HeaderOf(s, stored);
    // The stored value type is that of the stored field: a field typed here has its own.
    for (std::size_t slot = 0; slot < kThmSlots; ++slot)
        if (edited.field[slot] != stored.field[slot])
            edited.valueType[slot] = ThmFieldType(Current(s), edited.field[slot]);
    ThmSetHeader(Current(s), edited);
    ThmAssignLegendFrames();
}

// Page loads.

/// The label text style that a layer without one is offered: 8 points, black, centred on the
/// feature.
TextAttr DefaultLabelText()
{
    TextAttr text = TextAttrInit(0, kDefaultLabelPoints, kColourBlack.value, false, false);
    text.horizontal = kTextCentred;
    text.vertical = kTextBottom;
    return text;
}

/// Offers on a field control the fields of the layer that the layer-id text names: the label
/// expressions take fields of any class, the theme fields numbers and texts.
void AttachFieldList(Dialog& d, const S& s, std::uint16_t item, std::uint32_t classes)
{
    const DlgListHandle list = DlgFieldList(s.layerIdText, classes);
    DlgAttachList(d, item, list);
    DlgListFree(list);
}

constexpr std::uint32_t kLabelFieldClasses =
    kExprClassText | kExprClassLogical | kExprClassDate | kExprClassNumber;
constexpr std::uint32_t kThemeFieldClasses = kExprClassText | kExprClassNumber;

void LoadLabels(Dialog& d, S& s)
{
    AttachFieldList(d, s, kItemLabelExpr1, kLabelFieldClasses);
    AttachFieldList(d, s, kItemLabelExpr2, kLabelFieldClasses);
    LabelSettings labels;
    LblGetSettings(Db(), Current(s), LabelMask::kAll, labels);
    // A layer that never had labels has a zeroed text style, whose labels are too small to be
    // drawn: offer the default, which the apply stores with the first change of the labels.
    The().labelStyleDefaulted = labels.attr.text.size == 0;
    if (The().labelStyleDefaulted)
        labels.attr.text = DefaultLabelText();
    StrCopyN(s.labelExpr1, labels.expression1);
    StrCopyN(s.labelPicture1, labels.picture1);
    StrCopyN(s.labelExpr2, labels.expression2);
    StrCopyN(s.labelPicture2, labels.picture2);
    s.labelStyle = WksGraphicAttrRecord(labels.attr);
    The().offeredLabelStyle = WksGraphicAttrFromRecord(s.labelStyle);
    Refill(d, {kItemLabelExpr1, kItemLabelPicture1, kItemLabelExpr2, kItemLabelPicture2, kItemLabelSample,
               kItemLabelColour, kItemLabelSize, kItemLabelFace});
    DlgRepaintItem(d, kItemLabelSample);
}

void LoadThemes(Dialog& d, S& s)
{
    AttachFieldList(d, s, kItemThemeField1, kThemeFieldClasses);
    AttachFieldList(d, s, kItemThemeField2, kThemeFieldClasses);
    ThemeHeader header;
    ThmGetHeader(Current(s), header);
    s.themesInUse = header.themesInUse;
    StrCopyN(s.themeField1, header.field[0]);
    StrCopyN(s.themeField2, header.field[1]);
    s.themeKind1 = static_cast<std::int16_t>(header.kind[0]);
    s.themeKind2 = static_cast<std::int16_t>(header.kind[1]);
    s.patternOwner = header.patternOwner;
    s.sizeOwner = header.sizeOwner;
    s.colourOwner = header.colourOwner;
    s.theme1On = header.themesInUse > 0;
    s.theme2On = header.themesInUse > 1;
    if (CheckKinds(d, s)) {
        StoreHeader(s);
        s.changed = 1;
    }
    Refill(d, {kItemTheme1On, kItemTheme2On, kItemThemeField1, kItemThemeField2, kItemThemeKind1,
               kItemThemeKind2, kItemThemeOwnerFirst, kItemThemeOwnerFirst + 2, kItemThemeOwnerFirst + 4});
}

MessageNumber TypeName(LayerType type)
{
    switch (type) {
    case LayerType::Region:
        return kMsgTypeRegion;
    case LayerType::Line:
        return kMsgTypeLine;
    case LayerType::Point:
        return kMsgTypePoint;
    case LayerType::Dpoint:
        return kMsgTypeDpoint;
    case LayerType::Notype:
        return kMsgTypeNotype;
    }
    return kMsgTypeOther;
}

void LoadLayer(Dialog& d, S& s)
{
    const LayerId layer = Current(s);
    StrCopyN(s.layerName, LyrGetNameText(Db(), layer, kNameFull, 0).value_or(std::string()));
    StrCopyN(s.description, LyrGetNameText(Db(), layer, kNameDescription, 0).value_or(std::string()));
    StrCopyN(s.typeText, MsgText(TypeName(TypeOf(layer))));
    std::int32_t total = 0, deleted = 0;
    LyrCountRecords(Db(), layer, total, &deleted);
    s.recordCount = total - deleted;
    const int file = LyrGetFileNo(Db(), layer);
    const FileSlot* slot = file < 0 ? nullptr : DbFileSlotGet(Db(), FileHandle{file});
    StrCopyN(s.fileName, slot != nullptr ? slot->path : std::string());

    const LayerType type = TypeOf(layer);
    const bool linkable = type != LayerType::Notype && type != LayerType::Dpoint;
    const DlgListHandle list = DlgListCreate(0, 1, 0);
    const LayerId linked = LyrGetLinked(Db(), layer);
    s.linkedLayer = linked.Valid() ? linked.value : kNoLink;
    if (linked.Valid())
        DlgListSetCell(list, DlgListAppendRow(list), 0,
                       LyrGetNameText(Db(), linked, kNameFull, kNameWithFile).value_or(std::string()),
                       static_cast<std::uint32_t>(linked.value));
    if (linkable) {
        const DlgListHandle tables =
            LyrListCreate(Db(), LayerId{-1},
                          LayerMask::kNotype | LayerMask::kNotLinked | LayerMask::kReadOnly |
                              LayerMask::kWritable | LayerMask::kVisible | LayerMask::kHidden);
        const int rows = tables ? DlgListCounts(tables)->rows : 0;
        for (int i = 0; i < rows; ++i)
            DlgListSetCell(list, DlgListAppendRow(list), 0, LyrListItemText(Db(), tables, i).value_or(""),
                           static_cast<std::uint32_t>(LyrListItemLayer(Db(), tables, i).value));
        DlgListFree(tables);
    }
    DlgListSetCell(list, DlgListAppendRow(list), 0, MsgText(kMsgNoLink),
                   static_cast<std::uint32_t>(static_cast<std::int32_t>(kNoLink)));
    DlgAttachList(d, kItemLinkedLayer, list);
    DlgListFree(list);
    DlgEnableItem(d, kItemLinkedLayer, linkable);
    Refill(d, {kItemFileName, kItemLayerName, kItemDescription, kItemTypeText, kItemRecordCount,
               kItemLinkedLayer});
}

void LoadStyle(Dialog& d, S& s)
{
    const LayerId layer = Current(s);
    const LayerType type = TypeOf(layer);
    const bool region = type == LayerType::Region;
    const bool line = region || type == LayerType::Line;
    const bool symbol = type == LayerType::Point || type == LayerType::Dpoint;
    DlgShowItem(d, kItemFillGroup, region);
    DlgShowItem(d, kItemLineGroup, line);
    DlgShowItem(d, kItemSymbolGroup, symbol);
    if (region) {
        LyrGetFillAttr(Db(), layer, kStyleAll, s.fill);
        Refill(d, {kItemFillFore, kItemFillBack, kItemFillPattern});
    }
    if (line) {
        LyrGetLineAttr(Db(), layer, kStyleAll, s.line);
        Refill(d, {kItemLineColour, kItemLineStyle, kItemLineWidth});
    }
    if (symbol) {
        LyrGetSymbolAttr(Db(), layer, kStyleAll, s.symbol);
        Refill(d, {kItemSymbolColour, kItemSymbolNumber, kItemSymbolSize});
    }
}

void FillLabelModes(Dialog& d, const S& s)
{
    std::uint16_t mask = 0x01;
    if (TypeOf(Current(s)) == LayerType::Region)
        mask |= 0x08;
    else if (TypeOf(Current(s)) == LayerType::Line)
        mask |= 0x1C;
    const DlgListHandle list = MaskList(mask, kLabelModeNames);
    DlgAttachList(d, kItemLabelMode, list);
    DlgListFree(list);
}

/// The map's scale now, in the terms of the zoom ranges beside it: 1:n for a projected or a
/// latitude / longitude map, map units per inch for a map in plain units. (The scale wording of
/// the page variables names only the unit, which says nothing about the ranges.)
std::string CurrentScaleText()
{
    const double scale = MapElementScale(kElemMap);
    if (MapProjection().kind == ProjectionKind::Units)
        return fmt::format("{:.2f}", scale);
    return fmt::format("1:{:.0f}", scale);
}

void LoadDisplay(Dialog& d, S& s)
{
    const LayerId layer = Current(s);
    s.visible = LyrGetState(Db(), layer, LayerState::kVisible) != 0;
    s.displayModeOn = LyrGetLegendFlag(Db(), layer) == kDisplayModeListed;
    s.labelsOn = LyrGetState(Db(), layer, LayerState::kLabelsOn) != 0;
    LabelSettings labels;
    LblGetSettings(Db(), layer, LabelMask::kPlacement, labels);
    s.labelMode = static_cast<std::int16_t>(labels.placement);
    FillLabelModes(d, s);
    StrCopyN(s.scaleText, CurrentScaleText());
    LyrGetZoomRange(Db(), layer, kZoomDraw, s.drawZoomFrom, s.drawZoomTo);
    LyrGetZoomRange(Db(), layer, kZoomLabels, s.labelZoomFrom, s.labelZoomTo);
    Refill(d, {kItemVisible, kItemDisplayMode, kItemLabelsOn, kItemLabelMode, kItemScaleText,
               kItemDrawZoomFrom, kItemDrawZoomTo, kItemLabelZoomFrom, kItemLabelZoomTo});
}

void LoadPage(Dialog& d, S& s)
{
    if (!CurrentValid(s))
        return;
    s.loadedPage = s.page;
    switch (s.page) {
    case kLayersPageLabels:
        LoadLabels(d, s);
        break;
    case kLayersPageThemes:
        LoadThemes(d, s);
        break;
    case kLayersPageLayer:
        LoadLayer(d, s);
        break;
    case kLayersPageStyle:
        LoadStyle(d, s);
        break;
    case kLayersPageDisplay:
        LoadDisplay(d, s);
        break;
    default:
        break;
    }
}

// Page applies: each takes only what the user changed, and tells the table and the changed flag.

bool ApplyLabels(Dialog& d, S& s)
{
    LabelSettings labels;
    LblGetSettings(Db(), Current(s), LabelMask::kAll, labels);
    bool taken = false;
    if (DlgChanged(d, kItemLabelExpr1) | DlgChanged(d, kItemLabelPicture1)) {
        labels.expression1 = StrFieldText(s.labelExpr1);
        labels.picture1 = StrFieldText(s.labelPicture1);
        taken = true;
    }
    if (DlgChanged(d, kItemLabelExpr2) | DlgChanged(d, kItemLabelPicture2)) {
        labels.expression2 = StrFieldText(s.labelExpr2);
        labels.picture2 = StrFieldText(s.labelPicture2);
        taken = true;
    }
    // The style is compared with the one the page offered: a default offered to a layer without a
    // style is no change by itself, but is stored with the expressions that label the layer.
    const GraphicAttr style = WksGraphicAttrFromRecord(s.labelStyle);
    if ((DlgChanged(d, kItemLabelColour) | DlgChanged(d, kItemLabelSize) | DlgChanged(d, kItemLabelFace)) ||
        !(style == The().offeredLabelStyle) || (taken && The().labelStyleDefaulted)) {
        labels.attr = style;
        taken = true;
    }
    if (taken)
        LblPutSettings(Db(), Current(s), LabelMask::kAll, labels);
    return taken;
}

bool ApplyThemes(Dialog& d, S& s)
{
    bool taken = false;
    if (DlgChanged(d, kItemTheme1On) | DlgChanged(d, kItemTheme2On)) {
        s.themesInUse = static_cast<std::int16_t>((s.theme1On ? 1 : 0) + (s.theme2On ? 1 : 0));
        taken = true;
    }
    if (DlgChanged(d, kItemThemeField1)) {
        ThmInvalidateStats(Current(s), 0);
        taken = true;
    }
    if (DlgChanged(d, kItemThemeField2)) {
        ThmInvalidateStats(Current(s), 1);
        taken = true;
    }
    for (const std::uint16_t item : {kItemThemeKind1, kItemThemeKind2, kItemThemeOwnerFirst,
                                     static_cast<LayersItem>(kItemThemeOwnerFirst + 2),
                                     static_cast<LayersItem>(kItemThemeOwnerFirst + 4)})
        taken = DlgChanged(d, item) || taken;
    taken = CheckKinds(d, s) || taken;
    if (taken) {
        StoreHeader(s);
        // The value types follow the fields: the store asks the expressions again.
        Refill(d, {kItemTheme1On, kItemTheme2On});
    }
    return taken;
}

bool ApplyLayer(Dialog& d, S& s)
{
    const LayerId layer = Current(s);
    bool taken = false;
    if (DlgChanged(d, kItemDescription)) {
        LyrSetName(Db(), layer, kNameDescription, StrFieldText(s.description));
        taken = true;
    }
    if (DlgChanged(d, kItemLayerName)) {
        LyrSetName(Db(), layer, kNameFull, StrFieldText(s.layerName));
        taken = true;
    }
    if (DlgChanged(d, kItemLinkedLayer)) {
        LyrUnlinkTable(Db(), layer);
        if (s.linkedLayer >= 0 && LyrIsValid(Db(), LayerId{s.linkedLayer}) > 0)
            LyrLinkTable(Db(), layer, LayerId{s.linkedLayer});
        UndoDiscard();
        taken = true;
    }
    return taken;
}

bool ApplyStyle(Dialog& d, S& s)
{
    const LayerId layer = Current(s);
    const LayerType type = TypeOf(layer);
    bool taken = false;
    if (type == LayerType::Region &&
        (DlgChanged(d, kItemFillFore) | DlgChanged(d, kItemFillBack) | DlgChanged(d, kItemFillPattern))) {
        s.fill.density = 100;
        LyrSetFillAttr(Db(), layer, kStyleAll, s.fill);
        taken = true;
    }
    if ((type == LayerType::Region || type == LayerType::Line) &&
        (DlgChanged(d, kItemLineColour) | DlgChanged(d, kItemLineStyle) | DlgChanged(d, kItemLineWidth))) {
        LyrSetLineAttr(Db(), layer, kStyleAll, s.line);
        taken = true;
    }
    if ((type == LayerType::Point || type == LayerType::Dpoint) &&
        (DlgChanged(d, kItemSymbolColour) | DlgChanged(d, kItemSymbolNumber) |
         DlgChanged(d, kItemSymbolSize))) {
        LyrSetSymbolAttr(Db(), layer, kStyleAll, s.symbol);
        taken = true;
    }
    return taken;
}

/// Clears the selection of a layer that was hidden, and tells the windows.
void ClearSelection(LayerId layer)
{
    AppWaitCursorOn();
    FlgChangeLayer(Db(), layer, SelectionFlag, 0);
    EvtSend({}, AppEvent::SelectionOfLayerChanged, layer.value);
    AppWaitCursorOff();
}

bool ApplyDisplay(Dialog& d, S& s)
{
    const LayerId layer = Current(s);
    bool taken = false;
    if (DlgChanged(d, kItemVisible)) {
        LyrSetState(Db(), layer, LayerState::kVisible, s.visible ? LayerState::kVisible : 0, kPartRequest);
        EvtSend({}, AppEvent::LayerSetChanged);
        if (!s.visible)
            ClearSelection(layer);
        UndoDiscard();
        taken = true;
    }
    if (DlgChanged(d, kItemDisplayMode)) {
        LyrSetLegendFlag(Db(), layer, s.displayModeOn ? kDisplayModeListed : 0);
        taken = true;
    }
    if (DlgChanged(d, kItemLabelsOn)) {
        LyrSetState(Db(), layer, LayerState::kLabelsOn, s.labelsOn ? LayerState::kLabelsOn : 0, kPartRequest);
        taken = true;
    }
    if (DlgChanged(d, kItemLabelMode)) {
        LabelSettings labels;
        labels.placement = static_cast<std::uint16_t>(s.labelMode);
        LblPutSettings(Db(), layer, LabelMask::kPlacement, labels);
        taken = true;
    }
    if (DlgChanged(d, kItemDrawZoomFrom) | DlgChanged(d, kItemDrawZoomTo)) {
        LyrSetZoomRange(Db(), layer, kZoomDraw, s.drawZoomFrom, s.drawZoomTo);
        taken = true;
    }
    if (DlgChanged(d, kItemLabelZoomFrom) | DlgChanged(d, kItemLabelZoomTo)) {
        LyrSetZoomRange(Db(), layer, kZoomLabels, s.labelZoomFrom, s.labelZoomTo);
        taken = true;
    }
    return taken;
}

void ApplyPage(Dialog& d, S& s)
{
    if (!CurrentValid(s))
        return;
    bool taken = false;
    switch (s.loadedPage) {
    case kLayersPageLabels:
        taken = ApplyLabels(d, s);
        break;
    case kLayersPageThemes:
        taken = ApplyThemes(d, s);
        break;
    case kLayersPageLayer:
        taken = ApplyLayer(d, s);
        break;
    case kLayersPageStyle:
        taken = ApplyStyle(d, s);
        break;
    case kLayersPageDisplay:
        taken = ApplyDisplay(d, s);
        break;
    default:
        break;
    }
    if (!taken)
        return;
    if (The().table)
        The().table->RefreshLayer(Current(s));
    s.changed = 1;
}

void ShowPage(Dialog& d, const S& s)
{
    // The others are hidden before the page is shown: two pages shown at once would grow the
    // dialog, which never shrinks back by itself.
    for (int k = 0; k < kLayersPageCount; ++k) {
        if (k != s.page)
            DlgShowItem(d, static_cast<std::uint16_t>(kItemPanelFirst + k), false);
        DlgButtonDown(d, static_cast<std::uint16_t>(kItemPageFirst + k), k == s.page);
    }
    DlgShowItem(d, static_cast<std::uint16_t>(kItemPanelFirst + s.page), true);
}

void SetPage(Dialog& d, S& s, std::int16_t page)
{
    if (page == s.page)
        return;
    ApplyPage(d, s);
    s.page = page;
    LoadPage(d, s);
    ShowPage(d, s);
}

void ChooseLayer(Dialog& d, S& s, LayerId layer)
{
    if (layer == Current(s))
        return;
    ApplyPage(d, s);
    s.currentLayer = layer.value;
    std::snprintf(s.layerIdText, sizeof s.layerIdText, "%d", layer.value);
    const LayerType type = TypeOf(layer);
    const bool table = type == LayerType::Notype;
    if (table && s.page != kLayersPageLayer) {
        s.page = kLayersPageLayer;
        ShowPage(d, s);
    }
    for (const int k : {0, 1, 3, 4})
        DlgEnableItem(d, static_cast<std::uint16_t>(kItemPageFirst + k), !table);
    const bool readOnly = LyrGetState(Db(), layer, LayerState::kReadOnly) != 0;
    // Only a sub-layer of a geographic file can be removed: a table or its points have none.
    const bool geographic = !table && type != LayerType::Dpoint;
    DlgEnableItem(d, kItemRemoveLayer, !readOnly && geographic);
    WindowSetToolTip(DlgItemWindow(d, kItemRemoveLayer),
                     geographic ? std::string{} : MsgText(kMsgSubLayerNotGeo));
    DlgEnableItem(d, kItemLayerName, !readOnly);
    DlgEnableItem(d, kItemDescription, !readOnly);
    DlgEnableItem(d, kItemLinkedLayer, !table && type != LayerType::Dpoint);
    LoadPage(d, s);
}

void Reset(Dialog& d, S& s)
{
    s.currentLayer = -1;
    DlgEnableItem(d, kItemNewLayer, DbNextFileByMask(Db(), FileHandle{-1}, kMaskGeoFiles).Valid());
    s.changed = 0;
    if (The().table)
        The().table->Rebuild(); // chooses the layer of its current row
    LoadPage(d, s);
}

void RemoveLayer(Dialog& d, S& s)
{
    const WindowHandle owner = DlgWindow(d);
    if (!CurrentValid(s)) {
        MsgBox(owner, MsgText(kMsgNoLayerChosen), MsgText(kMsgRemoveLayerTitle),
               MsgBoxStyle::IconInformation);
        return;
    }
    std::int32_t total = 0, deleted = 0;
    LyrCountRecords(Db(), Current(s), total, &deleted);
    if (total > deleted) {
        MsgBox(owner, MsgText(kMsgLayerNotEmpty), MsgText(kMsgRemoveLayerTitle),
               MsgBoxStyle::IconInformation);
        return;
    }
    if (MsgBox(owner, MsgText(kMsgRemoveLayerAsk), MsgText(kMsgRemoveLayerTitle),
               MsgBoxStyle::OkCancel | MsgBoxStyle::IconQuestion) != MsgBoxAnswer::Ok)
        return;
    if (LyrRemoveSubLayer(Db(), Current(s)) == 0) {
        EvtSend({}, AppEvent::LayerSetChanged);
        UndoDiscard();
        s.changed = 1;
    }
    s.currentLayer = -1;
    if (The().table)
        The().table->Rebuild();
    LoadPage(d, s);
}

/// The table told of a toggle or a move.
void TableChanged(Dialog& d, LayerId layer, int column)
{
    DlgStateLock lock(d);
    S* state = lock.As<S>();
    if (state == nullptr)
        return;
    S& s = *state;
    s.changed = 1;
    switch (column) {
    case kLyrColVisible: {
        EvtSend({}, AppEvent::LayerSetChanged);
        const bool visible = LyrGetState(Db(), layer, LayerState::kVisible) != 0;
        if (!visible) {
            ClearSelection(layer);
            UndoDiscard();
        }
        if (layer == Current(s) && s.page == kLayersPageDisplay) {
            s.visible = visible;
            DlgRefill(d, kItemVisible);
        } else if (visible && layer == Current(s)) {
            SetPage(d, s, kLayersPageDisplay);
        }
        break;
    }
    case kLyrColLabels: {
        const bool on = LyrGetState(Db(), layer, LayerState::kLabelsOn) != 0;
        if (layer == Current(s) && s.page == kLayersPageDisplay) {
            s.labelsOn = on;
            DlgRefill(d, kItemLabelsOn);
        } else if (on && layer == Current(s)) {
            SetPage(d, s, kLayersPageLabels);
        }
        break;
    }
    case kLyrColThemes:
        if (layer == Current(s) && s.page == kLayersPageThemes) {
            LoadThemes(d, s);
        } else if (ThmLayerHasThemes(layer) > 0 && layer == Current(s)) {
            SetPage(d, s, kLayersPageThemes);
        }
        break;
    default:
        break;
    }
}

/// Ends a run (the close button, Escape or the close box ended it): applies the page and redraws
/// the map once when anything changed.
void End(Dialog& d, S& s)
{
    ApplyPage(d, s);
    if (s.changed) {
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
        WksSetModified();
    }
}

void Initialise(Dialog& d, S& s)
{
    s = S{};
    s.currentLayer = -1;
    s.page = kLayersPageDisplay;
    s.loadedPage = kLayersPageDisplay;
    The().dialog = &d;
    The().table = std::make_unique<LayerTable>(
        d, kItemLayerTable, [&d](LayerId layer, int column) { TableChanged(d, layer, column); },
        [&d](LayerId layer) { DlgSend(d, EventCode(kEvtChooseLayer), layer.value); });
    // The label style sample shows the style being edited and runs the label style dialog.
    LblInstallSample(d, kItemLabelSample,
                     {[&d] {
                          DlgStateLock lock(d);
                          const S* state = lock.As<S>();
                          return state != nullptr ? WksGraphicAttrFromRecord(state->labelStyle)
                                                  : GraphicAttr{};
                      },
                      [&d](const GraphicAttr& style) {
                          DlgStateLock lock(d);
                          if (S* state = lock.As<S>()) {
                              state->labelStyle = WksGraphicAttrRecord(style);
                              Refill(d, {kItemLabelColour, kItemLabelSize, kItemLabelFace});
                          }
                      }});
    DlgSizeItemsAlike(d, kItemPanelFirst, kLayersPageCount);
    ShowPage(d, s);
}

/// Runs the New Layer dialog and shows the layer it made.
void NewLayer(Dialog& d, S& s)
{
    if (!LyrNewLayerDialog(DlgWindow(d), kNewLayerAllKinds).Valid())
        return;
    s.changed = 1;
    if (The().table)
        The().table->Rebuild();
    LoadPage(d, s);
    EvtSend({}, AppEvent::LayerSetChanged);
}

/// Opens the settings or legend dialog of the current layer's first or second theme. The page is
/// applied first, so that the dialog sees the field and kind just chosen.
void OpenThemeDialog(Dialog& d, S& s, std::uint16_t code)
{
    if (s.loadedPage == kLayersPageThemes)
        ApplyPage(d, s);
    if (!CurrentValid(s))
        return;
    const int slot = code == kEvtTheme2Settings || code == kEvtTheme2Legend ? 1 : 0;
    if (code == kEvtTheme1Settings || code == kEvtTheme2Settings)
        ThmOpenSettingsDialog(Current(s), slot);
    else
        ThmOpenLegendDialog(Current(s), slot);
}

/// Applies the layer page (a new linked layer among it) and shows the layer as it now is.
void ApplyLayerAndReload(Dialog& d, S& s)
{
    ApplyPage(d, s);
    if (The().table)
        The().table->Rebuild();
    LoadPage(d, s);
    if (CurrentValid(s)) {
        ThmInvalidateStats(Current(s), 0);
        ThmInvalidateStats(Current(s), 1);
    }
}

/// Takes the current layer's theme settings as the defaults, and says so.
void MakeDefaults(Dialog& d, const S& s)
{
    if (!CurrentValid(s))
        return;
    ThmMakeDefaults(Current(s));
    MsgBox(DlgWindow(d), MsgText(kMsgDefaultsTaken), MsgText(kMsgThemeDialogTitle),
           MsgBoxStyle::IconInformation);
}

/// Runs one of the dialog's own events.
void RunEvent(Dialog& d, S& s, const DlgEvent& event)
{
    switch (event.code.value) {
    case kEvtEnd:
        End(d, s);
        break;
    case kEvtNewLayer:
        NewLayer(d, s);
        break;
    case kEvtRemoveLayer:
        RemoveLayer(d, s);
        break;
    case kEvtLegend:
        ThmRunLegendDialog(ElementRepaint::Yes);
        break;
    case kEvtPage:
        SetPage(d, s, static_cast<std::int16_t>(event.item - kItemPageFirst));
        break;
    case kEvtApply:
        ApplyPage(d, s);
        break;
    case kEvtChooseLayer:
        ChooseLayer(d, s, LayerId{static_cast<std::int16_t>(event.p1)});
        break;
    case kEvtTheme1Settings:
    case kEvtTheme2Settings:
    case kEvtTheme1Legend:
    case kEvtTheme2Legend:
        OpenThemeDialog(d, s, event.code.value);
        break;
    case kEvtApplyThemes:
        if (s.loadedPage == kLayersPageThemes)
            ApplyPage(d, s);
        break;
    case kEvtApplyDisplay:
        ApplyPage(d, s);
        FillLabelModes(d, s);
        DlgRefill(d, kItemLabelMode);
        break;
    case kEvtApplyLayer:
        ApplyLayerAndReload(d, s);
        break;
    case kEvtMakeDefaults:
        MakeDefaults(d, s);
        break;
    case kEvtApplyReload:
        ApplyPage(d, s);
        LoadPage(d, s);
        break;
    case kEvtReset:
        Reset(d, s);
        break;
    default:
        break;
    }
}

std::intptr_t SLAYERSFILTER(Dialog& d, const DlgEvent& event)
{
    if (event.Is(FrameworkEvent::Destroy)) {
        The().table.reset();
        The().dialog = nullptr;
        return 0;
    }
    DlgStateLock lock(d);
    S* state = lock.As<S>();
    if (state == nullptr)
        return 0;
    S& s = *state;
    if (event.Is(FrameworkEvent::DialogInit)) {
        Initialise(d, s);
        return 0;
    }
    if (event.Is(FrameworkEvent::FocusLost)) {
        if (event.item == kItemThemeField1 || event.item == kItemThemeField2 || event.item == kItemLayerName)
            ApplyPage(d, s);
        return 0;
    }
    RunEvent(d, s, event);
    return 0;
}

DlgControl Control(std::uint16_t item, std::string name, DlgControlType type, DlgField field = {},
                   std::uint16_t event = 0)
{
    return DlgMakeControl(item, std::move(name), type, field, event, DlgControlFlags::NotSaved);
}

using T = DlgControlType;
using Controls = std::vector<DlgControl>;

/// The page buttons, the pages' panels and the buttons beside them.
void AddFrameControls(Controls& c)
{
    static constexpr const char* kPageNames[] = {"PageLabels", "PageThemes", "PageLayer", "PageStyle",
                                                 "PageDisplay"};
    static constexpr const char* kPanelNames[] = {"LabelsPanel", "ThemesPanel", "LayerPanel", "StylePanel",
                                                  "DisplayPanel"};
    c.push_back(Control(kItemLayerTable, "LayerTable", T::Area));
    for (std::size_t k = 0; k < std::size(kPageNames); ++k)
        c.push_back(
            Control(static_cast<std::uint16_t>(kItemPageFirst + k), kPageNames[k], T::Button, {}, kEvtPage));
    for (std::size_t k = 0; k < std::size(kPanelNames); ++k)
        c.push_back(Control(static_cast<std::uint16_t>(kItemPanelFirst + k), kPanelNames[k], T::Area));
    c.push_back(Control(kItemNewLayer, "NewLayer", T::Button, {}, kEvtNewLayer));
    c.push_back(Control(kItemRemoveLayer, "RemoveLayer", T::Button, {}, kEvtRemoveLayer));
    c.push_back(Control(kItemLegend, "Legend", T::Button, {}, kEvtLegend));
    c.push_back(Control(kItemApply, "Apply", T::Button, {}, kEvtApply));
    c.push_back(Control(kItemClose, "Close", T::Button));
}

void AddLabelControls(Controls& c)
{
    c.push_back(Control(kItemLabelExpr1, "LabelExpr1", T::Combo, DlgBind(&S::labelExpr1)));
    c.push_back(Control(kItemLabelPicture1, "LabelPicture1", T::Edit, DlgBind(&S::labelPicture1)));
    c.push_back(Control(kItemLabelExpr2, "LabelExpr2", T::Combo, DlgBind(&S::labelExpr2)));
    c.push_back(Control(kItemLabelPicture2, "LabelPicture2", T::Edit, DlgBind(&S::labelPicture2)));
    const std::size_t text = offsetof(S, labelStyle) + offsetof(GraphicAttrRecord, text);
    c.push_back(
        Control(kItemLabelColour, "LabelColour", T::Colour,
                {static_cast<std::uint32_t>(text + offsetof(TextAttrRecord, colour)), 4, DlgStorage::U32}));
    c.push_back(Control(kItemLabelSize, "LabelSize", T::Spin,
                        {static_cast<std::uint32_t>(text + offsetof(TextAttrRecord, size)), 2,
                         DlgStorage::U16, DlgMeasure::Points}));
    c.push_back(Control(kItemLabelFace, "LabelFace", T::Edit,
                        {static_cast<std::uint32_t>(text + offsetof(TextAttrRecord, face)),
                         static_cast<std::uint32_t>(sizeof(TextAttrRecord::face)), DlgStorage::Text}));
    c.push_back(Control(kItemLabelSample, "LabelSample", T::Area));
}

void AddThemeControls(Controls& c)
{
    c.push_back(Control(kItemTheme1On, "Theme1On", T::Check, DlgBind(&S::theme1On), kEvtApplyThemes));
    c.push_back(Control(kItemTheme2On, "Theme2On", T::Check, DlgBind(&S::theme2On), kEvtApplyThemes));
    c.push_back(Control(kItemThemeField1, "ThemeField1", T::Combo, DlgBind(&S::themeField1)));
    c.push_back(Control(kItemThemeKind1, "ThemeKind1", T::Combo, DlgBind(&S::themeKind1), kEvtApplyThemes));
    c.push_back(Control(kItemThemeField2, "ThemeField2", T::Combo, DlgBind(&S::themeField2)));
    c.push_back(Control(kItemThemeKind2, "ThemeKind2", T::Combo, DlgBind(&S::themeKind2), kEvtApplyThemes));
    c.push_back(
        Control(kItemThemeOwnerFirst, "PatternOwner", T::Combo, DlgBind(&S::patternOwner), kEvtApplyThemes));
    c.push_back(
        Control(kItemThemeOwnerFirst + 2, "SizeOwner", T::Combo, DlgBind(&S::sizeOwner), kEvtApplyThemes));
    c.push_back(Control(kItemThemeOwnerFirst + 4, "ColourOwner", T::Combo, DlgBind(&S::colourOwner),
                        kEvtApplyThemes));
    c.push_back(Control(kItemTheme1Settings, "Theme1Settings", T::Button, {}, kEvtTheme1Settings));
    c.push_back(Control(kItemTheme1Legend, "Theme1Legend", T::Button, {}, kEvtTheme1Legend));
    c.push_back(Control(kItemTheme2Settings, "Theme2Settings", T::Button, {}, kEvtTheme2Settings));
    c.push_back(Control(kItemTheme2Legend, "Theme2Legend", T::Button, {}, kEvtTheme2Legend));
    c.push_back(Control(kItemMakeDefaults, "MakeDefaults", T::Button, {}, kEvtMakeDefaults));
}

void AddLayerControls(Controls& c)
{
    c.push_back(Control(kItemFileName, "FileName", T::Label, DlgBind(&S::fileName)));
    c.push_back(Control(kItemLayerName, "LayerName", T::Edit, DlgBind(&S::layerName)));
    c.push_back(Control(kItemDescription, "Description", T::Edit, DlgBind(&S::description)));
    c.push_back(Control(kItemTypeText, "TypeText", T::Label, DlgBind(&S::typeText)));
    c.push_back(Control(kItemRecordCount, "RecordCount", T::Label, DlgBind(&S::recordCount)));
    c.push_back(Control(kItemLinkedLayer, "LinkedLayer", T::Combo, DlgBind(&S::linkedLayer), kEvtApplyLayer));
}

/// The style page's controls, bound to the members of the fill, line and symbol records.
void AddStyleControls(DlgSchema& schema)
{
    auto& c = schema.controls;
    c.push_back(Control(kItemFillGroup, "FillGroup", T::Area));
    c.push_back(Control(kItemFillFore, "FillFore", T::Colour));
    c.push_back(Control(kItemFillBack, "FillBack", T::Colour));
    c.push_back(Control(kItemFillPattern, "FillPattern", T::FillStyle));
    c.push_back(Control(kItemLineGroup, "LineGroup", T::Area));
    c.push_back(Control(kItemLineColour, "LineColour", T::Colour));
    c.push_back(Control(kItemLineStyle, "LineStyle", T::LineStyle));
    c.push_back(Control(kItemLineWidth, "LineWidth", T::Spin));
    c.push_back(Control(kItemSymbolGroup, "SymbolGroup", T::Area));
    c.push_back(Control(kItemSymbolColour, "SymbolColour", T::Colour));
    c.push_back(Control(kItemSymbolNumber, "SymbolNumber", T::Symbol));
    c.push_back(Control(kItemSymbolSize, "SymbolSize", T::Spin));
    const auto at = [&](std::uint16_t item, std::size_t offset, std::uint32_t size, DlgStorage storage,
                        DlgMeasure measure = DlgMeasure::None) {
        c[static_cast<std::size_t>(schema.IndexOfItem(item))].field = {static_cast<std::uint32_t>(offset),
                                                                       size, storage, measure};
    };
    at(kItemFillFore, offsetof(S, fill) + offsetof(FillAttr, foreground), 4, DlgStorage::U32);
    at(kItemFillBack, offsetof(S, fill) + offsetof(FillAttr, background), 4, DlgStorage::U32);
    at(kItemFillPattern, offsetof(S, fill) + offsetof(FillAttr, pattern), 2, DlgStorage::I16);
    at(kItemLineColour, offsetof(S, line) + offsetof(LineAttr, colour), 4, DlgStorage::U32);
    at(kItemLineStyle, offsetof(S, line) + offsetof(LineAttr, style), 2, DlgStorage::I16);
    at(kItemLineWidth, offsetof(S, line) + offsetof(LineAttr, width), 2, DlgStorage::I16,
       DlgMeasure::PageLength);
    at(kItemSymbolColour, offsetof(S, symbol) + offsetof(SymbolAttr, colour), 4, DlgStorage::U32);
    at(kItemSymbolNumber, offsetof(S, symbol) + offsetof(SymbolAttr, number), 2, DlgStorage::I16);
    at(kItemSymbolSize, offsetof(S, symbol) + offsetof(SymbolAttr, size), 2, DlgStorage::U16,
       DlgMeasure::PageLength);
}

void AddDisplayControls(Controls& c)
{
    c.push_back(Control(kItemVisible, "Visible", T::Check, DlgBind(&S::visible), kEvtApplyDisplay));
    c.push_back(
        Control(kItemDisplayMode, "DisplayMode", T::Check, DlgBind(&S::displayModeOn), kEvtApplyDisplay));
    c.push_back(Control(kItemLabelsOn, "LabelsOn", T::Check, DlgBind(&S::labelsOn), kEvtApplyDisplay));
    c.push_back(Control(kItemLabelMode, "LabelMode", T::Combo, DlgBind(&S::labelMode), kEvtApplyDisplay));
    c.push_back(Control(kItemScaleText, "ScaleText", T::Label, DlgBind(&S::scaleText)));
    c.push_back(Control(kItemDrawZoomFrom, "DrawZoomFrom", T::Edit, DlgBind(&S::drawZoomFrom)));
    c.push_back(Control(kItemDrawZoomTo, "DrawZoomTo", T::Edit, DlgBind(&S::drawZoomTo)));
    c.push_back(Control(kItemLabelZoomFrom, "LabelZoomFrom", T::Edit, DlgBind(&S::labelZoomFrom)));
    c.push_back(Control(kItemLabelZoomTo, "LabelZoomTo", T::Edit, DlgBind(&S::labelZoomTo)));
}

/// The controls in their schema order: the frame of the dialog, then page by page.
DlgSchema LayersSchema()
{
    DlgSchema schema{kLayersDialog, "layers.ui", sizeof(S), {}};
    AddFrameControls(schema.controls);
    AddLabelControls(schema.controls);
    AddThemeControls(schema.controls);
    AddLayerControls(schema.controls);
    AddStyleControls(schema);
    AddDisplayControls(schema.controls);
    return schema;
}

} // namespace

void ThmRegisterLayersDialog()
{
    DlgRegister(LayersSchema());
}

int ThmShowLayersDialog()
{
    if (LyrCountByMask(Db(), LayerMask::kAll) == 0) {
        MsgBox(WindowFrame(), MsgText(kMsgNoLayers), MsgText(kMsgThemeDialogTitle), MsgBoxStyle::Ok);
        return 0;
    }
    static S state{};
    StatSetRedrawFlags(kRedrawSuspend);
    if (The().dialog == nullptr) {
        AppWaitCursorOn();
        DlgCreate(WindowFrame(), kLayersDialog, state, SLAYERSFILTER);
        AppWaitCursorOff();
    }
    if (The().dialog == nullptr) {
        StatSetRedrawFlags(kRedrawResume);
        return 0;
    }
    Dialog& d = *The().dialog;
    DlgSend(d, EventCode(kEvtReset));
    The().shown = true;
    DlgRun(d);
    The().shown = false;
    if (The().dialog != nullptr) {
        DlgSend(d, EventCode(kEvtEnd));
        DlgSend(d, FrameworkEvent::Show, 0);
    }
    StatSetRedrawFlags(kRedrawResume);
    return 1;
}

void ThmFreeLayersDialog()
{
    if (The().dialog != nullptr)
        DlgClose(The().dialog);
    The().table.reset();
    The().dialog = nullptr;
}
