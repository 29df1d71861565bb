// The aggregation column map, the pair list's accumulation and the report of refused columns.
//
// Invariants: a map holds at most kAggMaxPairs pairs; its failed list names each column once.
#include "select/aggmap.h"

#include "db/access.h"
#include "db/fields.h"
#include "db/values.h"
#include "messages/select.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "sys/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace {

/// Source columns listed: numeric ones, or every value class but memos.
constexpr std::uint16_t kNumericColumns = 0xBD08;
constexpr std::uint16_t kValueColumns = 0xBD0F;
/// The record property of a target column that stands for the record's name.
constexpr std::int32_t kNameRole = 2;
/// Record properties of the columns never written: the key, the x and y columns.
constexpr std::int32_t kKeyRole = 0, kXRole = 20, kYRole = 21;

template <typename T>
bool ReadProp(MapDatabase& db, LayerId layer, FieldId field, ColumnProperty code, T& out)
{
    std::array<std::uint8_t, sizeof(T)> bytes{};
    if (DbGetFieldProp(db, layer, field, static_cast<int>(code), bytes) != static_cast<int>(sizeof(T)))
        return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

std::string FieldName(MapDatabase& db, LayerId layer, FieldId field)
{
    std::array<std::uint8_t, kColumnNameField + 1> bytes{};
    if (DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Name), bytes) < 0)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes.data()));
}

bool Numeric(std::int32_t type)
{
    return type >= static_cast<int>(ValueType::Int16) && type <= static_cast<int>(ValueType::NumericDouble);
}

/// Whether the target column may be written by a map: not excluded, not the key, not a coordinate,
/// not the name unless asked, not read-only.
bool Writable(MapDatabase& db, LayerId target, FieldId field, FieldId excluded, bool includeNameRole)
{
    if (field == excluded)
        return false;
    std::int32_t role = -1;
    ReadProp(db, target, field, ColumnProperty::RecordProperty, role);
    if (role == kKeyRole || role == kXRole || role == kYRole || (!includeNameRole && role == kNameRole))
        return false;
    std::uint8_t readOnly = 1;
    return ReadProp(db, target, field, ColumnProperty::ReadOnly, readOnly) && readOnly == 0;
}

/// The method of a source column, as a map uses it: not-numeric columns only give common values.
AggMethod MethodOf(MapDatabase& db, LayerId source, FieldId field, bool numeric, FieldId& weight)
{
    std::uint16_t code = 0;
    AggMethod method = AggMethod::CommonValue;
    if (ReadProp(db, source, field, ColumnProperty::Property17, code) && code <= 7)
        method = static_cast<AggMethod>(code);
    if (!numeric)
        method = method == AggMethod::Average ? AggMethod::None : AggMethod::CommonValue;
    if (method == AggMethod::WeightedAverage) {
        std::int32_t related = -1;
        ReadProp(db, source, field, ColumnProperty::RelatedField, related);
        weight = FieldId{related};
        if (!weight.Valid())
            method = AggMethod::Average;
    }
    return method;
}

/// Writes a result. A value kept only in part (a number too wide for its column, a text too long)
/// notes the column, to be reported at the end; a write that failed for another reason is -1 with
/// its error pending, and is not said to have not fitted.
int Store(MapDatabase& db, AggColumnMap& map, FeatureHandle target, FieldId field,
          std::span<const std::uint8_t> value, std::int32_t type)
{
    const int r = DbPutValueStatus(db, target, field, value, type);
    if (r == kValueFailed)
        return -1;
    if (r == kValuePartlyBlank)
        AggNoteFailedColumn(map, field);
    return 0;
}

/// The 16- and 32-bit integer columns hold these; their blank is the value below the lowest.
inline constexpr double kInt16High = 32767, kInt16Low = -32766;
inline constexpr double kInt32High = 2147483647.0, kInt32Low = -2147483646.0;

/// Writes a number in the column's own numeric form (a write converts only from text). A number
/// outside the range of an integer column is stored blank and notes the column.
int StoreNumber(MapDatabase& db, AggColumnMap& map, FeatureHandle target, FieldId field, double value)
{
    const std::int32_t own = DbFieldOwnType(db, target, field);
    std::array<std::uint8_t, sizeof(double)> bytes{};
    std::size_t size = sizeof(double);
    auto put = [&](auto v) {
        std::memcpy(bytes.data(), &v, sizeof v);
        size = sizeof v;
    };
    const bool blank = DbNumberIsBlank(value) || DbNumberIsOverflow(value);
    const auto outside = [&](double low, double high) {
        const bool out = !blank && (std::round(value) < low || std::round(value) > high);
        if (out)
            AggNoteFailedColumn(map, field);
        return out;
    };
    switch (static_cast<ValueType>(own)) {
    case ValueType::Int16:
        put(blank || outside(kInt16Low, kInt16High) ? kBlankInt16
                                                    : static_cast<std::int16_t>(std::lround(value)));
        break;
    case ValueType::Int32:
        put(blank || outside(kInt32Low, kInt32High) ? kBlankInt32
                                                    : static_cast<std::int32_t>(std::llround(value)));
        break;
    case ValueType::Float:
        put(static_cast<float>(value));
        break;
    case ValueType::Double:
    case ValueType::NumericDouble:
        put(value);
        break;
    default:
        AggNoteFailedColumn(map, field);
        return 0;
    }
    return Store(db, map, target, field, std::span<const std::uint8_t>(bytes.data(), size), own);
}

int StoreEmpty(MapDatabase& db, AggColumnMap& map, FeatureHandle target, const AggColumnPair& pair)
{
    std::array<std::uint8_t, 16> blank{};
    const int size = DbBlankValueOfType(pair.targetType, blank);
    if (size < 0)
        return 0;
    if (size == 0) // a text: the empty text
        return Store(db, map, target, pair.target, std::span<const std::uint8_t>(blank.data(), 1),
                     static_cast<int>(ValueType::Text));
    return Store(db, map, target, pair.target,
                 std::span<const std::uint8_t>(blank.data(), static_cast<std::size_t>(size)),
                 pair.targetType);
}

/// The value the sources share: a logical when they all agree, any other the first present
/// (a text of blanks only when nothing else comes). Nothing when no source has one.
std::optional<std::vector<std::uint8_t>> CommonValue(MapDatabase& db, const AggColumnPair& pair,
                                                     std::span<const FeatureHandle> sources)
{
    std::optional<std::vector<std::uint8_t>> found;
    bool onlyBlanks = false;
    const bool logical = pair.targetType == static_cast<int>(ValueType::Logical);
    const bool text = pair.targetType == static_cast<int>(ValueType::Text);
    for (FeatureHandle source : sources) {
        std::vector<std::uint8_t> value(kValueBufferSize, 0);
        if (DbGetValueStatus(db, source, pair.source, value, pair.targetType) != 0)
            continue;
        // A value of fixed size (a logical, a date, a number) is written with its own size, which
        // the write checks, not the buffer's.
        if (const int fixed = DbTypeValueSize(pair.targetType, 0); fixed > 0)
            value.resize(static_cast<std::size_t>(fixed));
        if (logical) {
            if (found && (*found)[0] != value[0])
                return std::nullopt;
            found = std::move(value);
            continue;
        }
        if (text) {
            const char* chars = reinterpret_cast<const char*>(value.data());
            const bool blanks = std::strspn(chars, " ") == std::strlen(chars);
            if (blanks) {
                if (!found || onlyBlanks) {
                    found = std::move(value);
                    onlyBlanks = true;
                }
                continue;
            }
            value.resize(std::strlen(chars) + 1);
        }
        return value;
    }
    if (found && text)
        found->resize(std::strlen(reinterpret_cast<const char*>(found->data())) + 1);
    return found;
}

} // namespace

std::unique_ptr<AggColumnMap> AggMatchColumns(MapDatabase& db, LayerId source, LayerId target,
                                              FieldId excluded, bool numericOnly, bool includeNameRole)
{
    std::unique_ptr<AggColumnMap> map(new (std::nothrow) AggColumnMap);
    if (!map)
        return nullptr;
    map->source = source;
    map->target = target;
    const std::uint16_t mask = numericOnly ? kNumericColumns : kValueColumns;
    for (FieldId field = DbNextField(db, source, FieldId{}, mask); field.Valid();
         field = DbNextField(db, source, field, mask)) {
        if (map->pairs.size() >= kAggMaxPairs)
            break;
        const std::int32_t sourceType = DbGetFieldType(db, source, field);
        const bool numeric = Numeric(sourceType);
        if (numericOnly && !numeric)
            continue;
        const FieldId other = DbFindField(db, target, FieldName(db, source, field));
        if (!other.Valid() || !Writable(db, target, other, excluded, includeNameRole))
            continue;
        const std::int32_t targetType = DbGetFieldType(db, target, other);
        if (targetType != sourceType && !(numeric && Numeric(targetType)))
            continue;
        AggColumnPair pair;
        pair.source = field;
        pair.target = other;
        pair.targetType = static_cast<std::int16_t>(targetType);
        pair.method = MethodOf(db, source, field, numeric, pair.weight);
        if (pair.method != AggMethod::None)
            map->pairs.push_back(pair);
    }
    AggResetAccumulators(*map);
    return map;
}

void AggResetAccumulators(AggColumnMap& map)
{
    for (AggColumnPair& pair : map.pairs) {
        pair.accumulator = pair.method == AggMethod::Minimum   ? kAggMinStart
                           : pair.method == AggMethod::Maximum ? kAggMaxStart
                                                               : 0.0;
        pair.weightSum = 0.0;
    }
}

bool AggReadNumber(MapDatabase& db, FeatureHandle record, FieldId field, double& value)
{
    std::array<std::uint8_t, sizeof(double)> bytes{};
    // The status, not the value, says whether the field was blank: a converted blank reads as a
    // number like any other.
    if (DbGetValueStatus(db, record, field, bytes, static_cast<int>(ValueType::Double)) != 0)
        return false;
    std::memcpy(&value, bytes.data(), sizeof value);
    return !DbNumberIsBlank(value) && !DbNumberIsOverflow(value);
}

int AggAddValue(MapDatabase& db, AggColumnMap& map, std::size_t index, double value, FeatureHandle source)
{
    AggColumnPair& pair = map.pairs[index];
    switch (pair.method) {
    case AggMethod::Sum:
        pair.accumulator += value;
        break;
    case AggMethod::Average:
        pair.accumulator += value;
        pair.weightSum += 1.0;
        break;
    case AggMethod::WeightedAverage: {
        double weight = 0;
        if (!AggReadNumber(db, source, pair.weight, weight))
            return -1;
        pair.weightSum += weight;
        pair.accumulator += value * weight;
        break;
    }
    case AggMethod::Minimum:
        pair.accumulator = std::min(pair.accumulator, value);
        break;
    case AggMethod::Maximum:
        pair.accumulator = std::max(pair.accumulator, value);
        break;
    case AggMethod::Count:
    case AggMethod::None:
    case AggMethod::CommonValue:
        break;
    }
    return 0;
}

int AggWriteTarget(MapDatabase& db, FeatureHandle target, AggColumnMap& map, FieldId countField,
                   std::span<const FeatureHandle> sources)
{
    const auto count = static_cast<double>(sources.size());
    for (AggColumnPair& pair : map.pairs) {
        double result = pair.accumulator;
        bool empty = false;
        switch (pair.method) {
        case AggMethod::Average:
            // Every source of the target counts, those with a blank value too.
            if (count > 0)
                result /= count;
            break;
        case AggMethod::WeightedAverage:
            if (pair.weightSum != 0.0)
                result /= pair.weightSum;
            break;
        case AggMethod::Minimum:
            empty = result == kAggMinStart;
            break;
        case AggMethod::Maximum:
            empty = result == kAggMaxStart;
            break;
        case AggMethod::Count:
            result = count;
            break;
        case AggMethod::CommonValue: {
            const auto value = CommonValue(db, pair, sources);
            const int r = value ? Store(db, map, target, pair.target, *value, pair.targetType)
                                : StoreEmpty(db, map, target, pair);
            if (r != 0)
                return r;
            continue;
        }
        default:
            break;
        }
        const int r =
            empty ? StoreEmpty(db, map, target, pair) : StoreNumber(db, map, target, pair.target, result);
        if (r != 0)
            return r;
    }
    if (countField.Valid())
        return StoreNumber(db, map, target, countField, count);
    return 0;
}

int AggAccumulate(MapDatabase& db, AggColumnMap& map, AggPairList& pairs, FieldId countField)
{
    ProgSetText(MsgText(kMsgAggSorting), 0);
    if (ProgCancelled())
        return kRunCancelled.value;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const AggPair& a, const AggPair& b) { return a.target.value < b.target.value; });
    ProgSetText(MsgText(kMsgAggWriting), static_cast<std::int32_t>(pairs.size()));
    std::vector<FeatureHandle> sources;
    std::size_t done = 0;
    for (std::size_t first = 0; first < pairs.size();) {
        const FeatureHandle target = pairs[first].target;
        AggResetAccumulators(map);
        sources.clear();
        std::size_t next = first;
        for (; next < pairs.size() && pairs[next].target == target; ++next) {
            const FeatureHandle source = pairs[next].source;
            sources.push_back(source);
            for (std::size_t i = 0; i < map.pairs.size(); ++i) {
                double value = 0;
                if (map.pairs[i].method != AggMethod::CommonValue &&
                    AggReadNumber(db, source, map.pairs[i].source, value))
                    AggAddValue(db, map, i, value, source);
            }
            ProgUpdate(static_cast<std::int32_t>(++done));
        }
        if (const int r = AggWriteTarget(db, target, map, countField, sources); r != 0)
            return r;
        first = next;
    }
    return 0;
}

void AggNoteFailedColumn(AggColumnMap& map, FieldId target)
{
    if (std::find(map.failed.begin(), map.failed.end(), target) == map.failed.end())
        map.failed.push_back(target);
}

std::string AggFailedColumnsText(MapDatabase& db, const AggColumnMap& map)
{
    if (map.failed.empty())
        return {};
    std::string text = MsgText(kMsgAggFailedColumns) + "\n" + MsgText(kMsgAggFailedColumnList);
    for (FieldId field : map.failed)
        text += FieldName(db, map.target, field) + "  ";
    return text;
}

void AggReportFailedColumns(MapDatabase& db, const AggColumnMap& map)
{
    const std::string text = AggFailedColumnsText(db, map);
    if (!text.empty())
        MsgBox(WindowFrame(), text, MsgText(kMsgAnalysisCaption), MsgBoxStyle::IconExclamation);
}
