// Feature styles: the layer's own style, or the style one or two themes give a feature by its
// value (the range it falls in, a proportional size, a dot count), and the check before a redraw.
//
// The per-feature lookups read the theme record in place: the ranges are computed once (the
// check before the redraw does it), and a lookup only evaluates the field and picks a style.
#include "display/styles.h"

#include "db/database.h"
#include "db/expr.h"
#include "display/image.h"
#include "display/page.h"
#include "display/ranges.h"
#include "display/thmstats.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/themes.h"
#include "platform/dlglist.h"
#include "platform/msgbox.h"
#include "qel/error.h"
#include "qel/message.h"
#include "qel/shell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr ErrorCode kErrThemeField{21009};
constexpr std::size_t kValueBuffer = 256;
constexpr std::size_t kCheckNameMax = 32;

/// The draw list of a redraw: every visible layer of a drawable type.
constexpr std::uint16_t kDrawListMask = LayerMask::kRegion | LayerMask::kLine | LayerMask::kPoint |
                                        LayerMask::kDpoint | LayerMask::kLinked | LayerMask::kNotLinked |
                                        LayerMask::kReadOnly | LayerMask::kWritable | LayerMask::kVisible;

/// Drawing kinds: which part a lookup delivers and which size a proportional theme sets.
enum class DrawKind : int
{
    Fill = 0,
    Line = 1,
    Symbol = 2,
};

/// The largest proportional size of each drawing kind.
constexpr std::array<double, 3> kProportionalSizeMax{100, 12000, 12000};

/// The dot count of the last dot-density lookup.
std::int32_t lastDotCount = 0;

/// A theme field's value for one feature.
struct FieldValue
{
    ExprType type = ExprType::Error;
    double number = kThmNoValue;
    std::string text;
};

MapDatabase& Db()
{
    return *DbCurrentDatabase();
}

ThemeRecord* RecordOf(LayerId layer)
{
    return ThmGetRecord(layer, 0, ThemeFilter::Any, false);
}

/// The field expression of a theme slot, kept from feature to feature while the slot's text stays:
/// a plain column name is then looked up once for a whole draw instead of once a feature.
DbRecordExpr& SlotExpression(std::size_t slot, const std::string& field)
{
    static std::array<DbRecordExpr, kThmSlots> expressions;
    DbRecordExpr& expression = expressions[slot];
    if (expression.Text() != field)
        expression = DbRecordExpr(field);
    return expression;
}

/// 1 with the value of a number or text field, -1 with error 21009 for any other result.
int ThemeFieldValue(int slot, FeatureHandle feature, const ThemeHeader& header, FieldValue& out)
{
    const auto s = static_cast<std::size_t>(slot);
    std::string bytes;
    const ExprType type =
        SlotExpression(s, header.field[s]).Eval(Db(), feature, kExprQuiet, bytes, kValueBuffer);
    const bool accepted =
        (type == ExprType::Number || type == ExprType::Character) && type == header.valueType[s];
    if (!accepted || (type == ExprType::Number && bytes.size() != sizeof(double))) {
        ErrSet(kErrThemeField, header.field[s], ErrArgKind::Text);
        return -1;
    }
    out.type = type;
    if (type == ExprType::Number)
        std::memcpy(&out.number, bytes.data(), sizeof out.number);
    else
        out.text = std::move(bytes);
    return 1;
}

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

const ThemeBody* ComputedBody(LayerId layer, int slot, int& result)
{
    // Ranges already computed on valid statistics are what ThmComputeRanges would leave as they
    // are: the record alone is read for them, feature after feature.
    if (const ThemeRecord* record = RecordOf(layer)) {
        const ThemeBody& body = record->body[static_cast<std::size_t>(slot)];
        if (body.statsValid && body.rangesComputed) {
            result = 0;
            return &body;
        }
    }
    result = ThmComputeRanges(layer, slot);
    if (result != 0)
        return nullptr;
    const ThemeRecord* record = RecordOf(layer);
    if (!record) {
        result = -1;
        return nullptr;
    }
    return &record->body[static_cast<std::size_t>(slot)];
}

const GraphicAttr& RangeStyle(const ThemeBody& body, int index)
{
    if (index == kThmOthersRow)
        return body.ranges.others.style;
    if (index == kThmNoDataRow)
        return body.ranges.noData.style;
    return body.range[static_cast<std::size_t>(index)].style;
}

/// The row of computed ranges a number falls in: a range, the others row or the no-data row.
int RangeRowOfNumber(const ThemeBody& body, double value, bool noValue)
{
    if (noValue || ThmIsNoValue(value))
        return kThmNoDataRow;
    const int n = std::clamp<int>(body.ranges.count, 1, kThmRangeLimit);
    const bool lists = body.ranges.method == kMethodValueLists;
    for (int i = 0; i < n; ++i) {
        const RangeRecord& r = body.range[static_cast<std::size_t>(i)];
        if (lists ? ThmMatchValueList(r.valueList, value) == 1 : (r.minimum <= value && value <= r.maximum))
            return i;
    }
    return kThmOthersRow;
}

/// The row of computed ranges a text falls in.
int RangeRowOfText(const ThemeBody& body, std::string_view text, bool noValue)
{
    if (noValue)
        return kThmNoDataRow;
    const std::string_view trimmed = Trimmed(text);
    const int n = std::clamp<int>(body.ranges.count, 1, kThmRangeLimit);
    for (int i = 0; i < n; ++i)
        if (ThmMatchTextList(body.range[static_cast<std::size_t>(i)].valueList, trimmed) == 1)
            return i;
    return kThmOthersRow;
}

/// The style of the range a feature's value falls in. The ranges are looked up once: this runs
/// for every feature of a drawn layer.
int Ranged(LayerId layer, int slot, const FieldValue& value, bool noValue, GraphicAttr& out)
{
    int result = 0;
    const ThemeBody* body = ComputedBody(layer, slot, result);
    if (!body)
        return result < 0 ? result : -1;
    const int index = value.type == ExprType::Character ? RangeRowOfText(*body, value.text, noValue)
                                                        : RangeRowOfNumber(*body, value.number, noValue);
    out = RangeStyle(*body, index);
    return 1;
}

void ApplySize(GraphicAttr& out, DrawKind kind, std::int32_t size)
{
    const auto narrow = static_cast<std::int16_t>(std::min<std::int32_t>(size, INT16_MAX));
    switch (kind) {
    case DrawKind::Fill:
        out.fill.density = narrow;
        out.line.width = narrow;
        out.symbol.size = static_cast<std::uint16_t>(size);
        break;
    case DrawKind::Line:
        out.line.width = narrow;
        out.symbol.size = static_cast<std::uint16_t>(size);
        break;
    case DrawKind::Symbol:
        out.symbol.size = static_cast<std::uint16_t>(size);
        break;
    }
}

/// The dot count of a value: |value / L| rounded, at most the record's maximum dot count; 0 for a
/// value per dot of 0.
std::int32_t DotCount(double value, const ProportionalRecord& record)
{
    if (record.low == 0.0 || !std::isfinite(record.low) || !std::isfinite(value))
        return 0;
    const double most = std::max<double>(0, record.sizeHigh);
    const double dots = std::trunc(std::fabs(value / record.low) + 0.5);
    return static_cast<std::int32_t>(std::min(dots, most));
}

int Proportional(LayerId layer, int slot, ThemeKind kind, const FieldValue& value, bool noValue,
                 DrawKind drawKind, GraphicAttr& out)
{
    ProportionalRecord record;
    if (const int result = ThmGetProportional(layer, slot, true, record); result != 0)
        return result < 0 ? result : -1;
    const bool numeric = value.type == ExprType::Number && !noValue;
    const double v = numeric ? value.number : 0.0;
    out = v >= 0.0 ? record.positive : record.negative;
    if (kind == ThemeKind::DotDensity) {
        lastDotCount = numeric ? DotCount(v, record) : 0;
        return 1;
    }
    if (numeric)
        ApplySize(out, drawKind, MapProportionalSize(slot, v, record, static_cast<int>(drawKind)));
    return 1;
}

void TakeAspects(const ThemeHeader& header, DrawKind kind, const GraphicAttr& b, GraphicAttr& out)
{
    const bool colour = header.colourOwner != 0;
    const bool pattern = header.patternOwner != 0;
    const bool size = header.sizeOwner != 0;
    switch (kind) {
    case DrawKind::Fill:
        if (colour) {
            out.fill.foreground = b.fill.foreground;
            out.fill.background = b.fill.background;
        }
        if (pattern)
            out.fill.pattern = b.fill.pattern;
        if (size)
            out.fill.density = b.fill.density;
        break;
    case DrawKind::Line:
        if (colour)
            out.line.colour = b.line.colour;
        if (pattern)
            out.line.style = b.line.style;
        if (size)
            out.line.width = b.line.width;
        break;
    case DrawKind::Symbol:
        if (colour)
            out.symbol.colour = b.symbol.colour;
        if (pattern)
            out.symbol.number = b.symbol.number;
        if (size)
            out.symbol.size = b.symbol.size;
        break;
    }
}

/// The layer's name for a message: with its file prefix, at most 32 characters.
std::string CheckName(LayerId layer)
{
    std::string name = LyrGetNameText(Db(), layer, kNameFull, kNameWithFile).value_or(std::string());
    if (name.size() > kCheckNameMax)
        name.resize(kCheckNameMax);
    return name;
}

void ShowCheckMessage(MessageNumber text, LayerId layer, MsgBoxStyle style)
{
    MsgBox(ShellFrameWindow(), MsgFormat(text, CheckName(layer)), MsgText(kMsgThemeCheckTitle), style);
}

bool ExpressionWorks(LayerId layer, const std::string& expression)
{
    const ExprType type = DbEvalLayerType(Db(), layer, expression, kExprQuiet);
    return type != ExprType::None && type != ExprType::Error;
}

/// Switches off the labels of a layer whose label expressions do not work.
void CheckLabelExpressions(LayerId layer)
{
    if ((LyrGetState(Db(), layer, LayerState::kLabelsOn) & LayerState::kLabelsOn) == 0)
        return;
    LabelSettings labels;
    if (LyrGetLabelAttr(Db(), layer, LabelMask::kExpression1 | LabelMask::kExpression2, labels) != 0)
        return;
    // A blank second expression is no second label, not a failing one.
    const bool works = !IsBlank(labels.expression1) && ExpressionWorks(layer, labels.expression1) &&
                       (IsBlank(labels.expression2) || ExpressionWorks(layer, labels.expression2));
    if (works)
        return;
    ShowCheckMessage(kMsgLabelExprInvalid, layer, MsgBoxStyle::Ok);
    LyrSetLabelsOn(Db(), layer, false);
}

/// Switches off the themes of a layer whose field type is unknown and computes missing ranges.
/// False when a computation failed.
bool CheckThemeFields(LayerId layer)
{
    if (!ThmLayerHasThemes(layer))
        return true;
    ThemeHeader header;
    ThmGetHeader(layer, header);
    for (int slot = 0; slot < header.themesInUse; ++slot) {
        const ExprType type = header.valueType[static_cast<std::size_t>(slot)];
        if (type == ExprType::None || type == ExprType::Error) {
            ShowCheckMessage(kMsgThemeFieldUnknown, layer, MsgBoxStyle::Ok | MsgBoxStyle::IconExclamation);
            header.themesInUse = 0;
            ThmSetHeader(layer, header);
            return true;
        }
        if (ThmComputeRanges(layer, slot) != 0)
            return false;
    }
    return true;
}

} // namespace

int MapThemeFieldValue(int slot, FeatureHandle feature, const ThemeHeader& header, double& number,
                       std::string& text)
{
    FieldValue value;
    const int result = ThemeFieldValue(slot, feature, header, value);
    if (result < 0)
        return -1;
    number = value.number;
    text = std::move(value.text);
    return static_cast<int>(value.type);
}

int MapRangeOfNumber(double value, int slot, bool noValue, LayerId layer)
{
    if (noValue || ThmIsNoValue(value))
        return kThmNoDataRow;
    int result = 0;
    const ThemeBody* body = ComputedBody(layer, slot, result);
    if (!body)
        return result < 0 ? result : -1;
    return RangeRowOfNumber(*body, value, noValue);
}

int MapRangeOfText(std::string_view text, int slot, bool noValue, LayerId layer)
{
    if (noValue)
        return kThmNoDataRow;
    int result = 0;
    const ThemeBody* body = ComputedBody(layer, slot, result);
    if (!body)
        return result < 0 ? result : -1;
    return RangeRowOfText(*body, text, noValue);
}

std::int32_t MapProportionalSize(int, double value, const ProportionalRecord& record, int kind)
{
    const double low = record.low;
    const double high = record.high;
    double sizeLow = record.sizeLow;
    double sizeHigh = record.sizeHigh;
    if (record.clampLow && value < low)
        value = low;
    if (record.clampHigh && value > high)
        value = high;
    const bool area = kind == static_cast<int>(DrawKind::Symbol);
    if (area) {
        sizeLow *= sizeLow;
        sizeHigh *= sizeHigh;
    }
    const double slope = (high - low) != 0.0 ? (sizeHigh - sizeLow) / (high - low) : 0.0;
    // Kept in doubles up to the cap: a far value must not wrap a 32-bit size.
    double size = std::trunc((value - low) * slope) + sizeLow;
    if (!(size > 0.0))
        size = 0.0;
    if (area)
        size = std::trunc(std::sqrt(size));
    const double most = kProportionalSizeMax[static_cast<std::size_t>(std::clamp(kind, 0, 2))];
    return static_cast<std::int32_t>(std::min(size, most));
}

int MapFeatureStyleRanged(int slot, FeatureHandle feature, int kind, const LayerDrawInfo& info,
                          const ThemeHeader& header, GraphicAttr& out)
{
    FieldValue value;
    if (ThemeFieldValue(slot, feature, header, value) < 0)
        return -1;
    const bool noValue = value.type == ExprType::Number ? ThmIsNoValue(value.number) : IsBlank(value.text);
    const ThemeKind themeKind = header.kind[static_cast<std::size_t>(slot)];
    if (ThmKindIsRanged(themeKind))
        return Ranged(info.layer, slot, value, noValue, out);
    if (ThmPropIndex(themeKind) >= 0)
        return Proportional(info.layer, slot, themeKind, value, noValue, static_cast<DrawKind>(kind), out);
    return 1;
}

namespace {

/// Whether every theme of the record is ranged, of a known value type, with its ranges computed on
/// valid statistics: finding a feature's style then reads the record and changes nothing in it.
bool StylesSettled(const ThemeRecord& record)
{
    const ThemeHeader& header = record.header;
    for (int s = 0; s < std::min<int>(header.themesInUse, kThmSlots); ++s) {
        const auto slot = static_cast<std::size_t>(s);
        const ExprType type = header.valueType[slot];
        const ThemeBody& body = record.body[slot];
        if (type == ExprType::None || type == ExprType::Error || !ThmKindIsRanged(header.kind[slot]) ||
            !body.statsValid || !body.rangesComputed)
            return false;
    }
    return true;
}

} // namespace

int MapThemedStyle(FeatureHandle feature, const LayerDrawInfo& info, GraphicAttr& out, int kind)
{
    const ThemeRecord* record = RecordOf(info.layer);
    if (!record)
        return -1;
    // The lookups below may compute ranges, which changes the record: they then work on a copy of
    // its header, and value types not yet known are asked of the expressions first (the check
    // before a redraw has normally done it). Once every theme of the layer is ranged and has its
    // ranges, nothing changes the record while a feature's style is found, and its header serves.
    std::optional<ThemeHeader> copy;
    if (!StylesSettled(*record)) {
        copy = record->header;
        for (int s = 0; s < std::min<int>(copy->themesInUse, kThmSlots); ++s) {
            const ExprType type = copy->valueType[static_cast<std::size_t>(s)];
            if (type == ExprType::None || type == ExprType::Error) {
                ThmGetHeader(info.layer, *copy);
                break;
            }
        }
    }
    const ThemeHeader& header = copy ? *copy : record->header;
    const bool first = header.themesInUse >= 1;
    const bool second = header.themesInUse >= 2;
    GraphicAttr a;
    GraphicAttr b;
    if (first)
        if (const int r = MapFeatureStyleRanged(0, feature, kind, info, header, a); r < 0)
            return r;
    if (second)
        if (const int r = MapFeatureStyleRanged(1, feature, kind, info, header, b); r < 0)
            return r;
    if (first && second) {
        out = a;
        TakeAspects(header, static_cast<DrawKind>(kind), b, out);
    } else if (first) {
        out = a;
    }
    return 1;
}

int MapFeatureFill(FeatureHandle feature, const LayerDrawInfo& info, FillAttr& out)
{
    if (info.themeCount == 0 || (info.drawMask & (kLayerDrawSymbol | kLayerDrawDots)) != 0) {
        LyrGetFillAttr(Db(), info.layer, kStyleAll, out);
        return 0;
    }
    GraphicAttr style;
    const int result = MapThemedStyle(feature, info, style, static_cast<int>(DrawKind::Fill));
    if (result > 0)
        out = style.fill;
    return result;
}

int MapFeatureLine(FeatureHandle feature, const LayerDrawInfo& info, LineAttr& out)
{
    if (info.themeCount == 0 || info.type != LayerType::Line) {
        LyrGetLineAttr(Db(), info.layer, kStyleAll, out);
        return 0;
    }
    GraphicAttr style;
    const int result = MapThemedStyle(feature, info, style, static_cast<int>(DrawKind::Line));
    if (result > 0)
        out = style.line;
    return result;
}

int MapFeatureSymbol(FeatureHandle feature, const LayerDrawInfo& info, SymbolAttr& out)
{
    if (info.themeCount == 0) {
        LyrGetSymbolAttr(Db(), info.layer, kStyleAll, out);
        return 0;
    }
    GraphicAttr style;
    const int result = MapThemedStyle(feature, info, style, static_cast<int>(DrawKind::Symbol));
    if (result > 0)
        out = style.symbol;
    return result;
}

int MapFeatureThemeSymbol(FeatureHandle feature, const LayerDrawInfo& info, SymbolAttr& out,
                          std::int32_t& dotCount)
{
    if (info.themeCount == 0)
        return 0;
    dotCount = 0;
    lastDotCount = 0;
    GraphicAttr style;
    const int result = MapThemedStyle(feature, info, style, static_cast<int>(DrawKind::Symbol));
    dotCount = lastDotCount;
    if (result > 0) {
        out = style.symbol;
        return 1;
    }
    return result;
}

std::int16_t MapLayerThemeCount(LayerId layer)
{
    const ThemeRecord* record = RecordOf(layer);
    if (!record)
        return 0;
    switch (record->header.themesInUse) {
    case 1:
        return 1;
    case 2:
        return 3;
    default:
        return 0;
    }
}

namespace {

/// True when the page's map frame is present, will really be drawn (its off-screen image, when in
/// use for this output, is stale) and has a visible area.
bool MapFrameWillDraw()
{
    if (!PageElementAt(kPageMapFrame).present)
        return false;
    const bool imageInUse = PageOutputTarget() == kOutputWindow && MapImageActive() != 0;
    if (imageInUse && MapImageStale() == 0)
        return false;
    MapRect visible;
    return SGrafElementViewportRect(PageElementAt(kPageMapFrame).elementId, visible);
}

} // namespace

int MapCheckThemes()
{
    MapDatabase* db = DbCurrentDatabase();
    if (!db)
        return 1;
    const DlgListHandle list = LyrListCreate(*db, kNoLayer, kDrawListMask);
    if (list.value == 0)
        return 1;
    int result = 1;
    if (MapFrameWillDraw()) {
        std::vector<LayerId> layers;
        for (int row = LyrListNextItem(*db, list, -1, 0); row >= 0; row = LyrListNextItem(*db, list, row, 0))
            layers.push_back(LyrListItemLayer(*db, list, row));
        for (LayerId layer : layers)
            CheckLabelExpressions(layer);
        for (LayerId layer : layers)
            if (!CheckThemeFields(layer)) {
                result = 0;
                break;
            }
    }
    DlgListFree(list);
    return result;
}
