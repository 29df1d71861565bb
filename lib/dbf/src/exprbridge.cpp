// The expression bridge and the engine's view of expressions: the AdlWorkArea over a table's
// work area and the key compiler through which the engine evaluates index key expressions.
#include "adl/colvalue.h"
#include "adl/error.h"
#include "adl/eval.h"
#include "adl/keyeval.h"
#include "adl/pool.h"
#include "dbf/expr.h"
#include "state.h"
#include "sys/strformat.h"
#include "sys/units.h"

#include <cctype>
#include <map>
#include <vector>

namespace {

constexpr int kExactDigits = 15; // a mantissa of up to 15 digits is exact in a double
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// Reads a plain numeral ("[blanks][-]digits[.digits][blanks]") as the engine would, without its
/// general conversion: the mantissa and the power of ten are exact, so their quotient is the
/// correctly rounded value, as the general conversion gives. False for anything else (blanks
/// only, '*', an exponent, too many digits), which the engine then reads.
bool ReadPlainNumber(std::string_view text, double& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ')
        ++p;
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    const char* const whole = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    std::ptrdiff_t digits = p - whole, decimals = 0;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
        decimals = p - fraction;
        digits += decimals;
    }
    if (digits == 0 || digits > kExactDigits)
        return false;
    while (p < end)
        if (*p++ != ' ')
            return false;
    const double magnitude = decimals == 0 ? static_cast<double>(mantissa)
                                           : static_cast<double>(mantissa) / kPowersOfTen[decimals];
    out = negative ? -magnitude : magnitude;
    return true;
}

/// A table-engine work area as the expression language reads it.
class EngineArea : public AdlWorkArea
{
public:
    explicit EngineArea(WorkArea& area) : area_(area)
    {
        for (const FieldDescriptor& field : WaFieldDescriptors(area_))
            columns_.push_back({field.offset, field.width, field.type == 'N' || field.type == 'F'});
    }

    int FindColumn(std::string_view name) override
    {
        const auto fields = WaFieldDescriptors(area_);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& field = fields[i].name;
            if (field.size() == name.size() &&
                std::equal(name.begin(), name.end(), field.begin(), [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) ==
                           std::toupper(static_cast<unsigned char>(b));
                }))
                return static_cast<int>(i);
        }
        return -1;
    }

    AdlValue GetField(int column) override
    {
        if (column >= 0 && static_cast<std::size_t>(column) < columns_.size()) {
            const Column& c = columns_[static_cast<std::size_t>(column)];
            double number = 0;
            if (c.numeric && WaState(area_) == PositionState::OnRecord &&
                ReadPlainNumber(std::string_view(WaRecordForRead(area_) + c.offset, c.width), number))
                return AdlValue::Number(number);
        }
        return WaGetField(area_, column);
    }

private:
    struct Column
    {
        std::uint16_t offset;
        std::uint8_t width;
        bool numeric;
    };
    WorkArea& area_;
    std::vector<Column> columns_;
};

/// The work-area views of the open tables, by work area.
std::map<const WorkArea*, std::unique_ptr<EngineArea>>& Views()
{
    static std::map<const WorkArea*, std::unique_ptr<EngineArea>> views;
    return views;
}

/// An index key expression, evaluated through the language over the engine's work area.
class LanguageKey : public KeyExpression
{
public:
    LanguageKey(WorkArea& area, std::string_view text) : view_(area), text_(text) {}

    void Evaluate(WorkArea&, KeyValue& out) override
    {
        const AdlValue* value = DbfEvalRaising(text_, nullptr, &view_);
        switch (value->kind) {
        case ValueKind::Number:
            out.kind = ValueKind::Number;
            out.number = value->number;
            break;
        case ValueKind::Date:
            out.kind = ValueKind::Date;
            out.number = value->day;
            break;
        case ValueKind::Text:
            out.kind = ValueKind::Text;
            out.text.assign(value->Chars());
            break;
        default:
            out.kind = ValueKind::Logical; // refused by the engine as a key
            break;
        }
        if (!AdlEvaluating())
            AdlPoolReset();
    }

private:
    EngineArea view_;
    std::string text_;
};

/// The kind and value of a result, as the bridge hands them out.
int StoreResult(const AdlValue& value, bool keep, DbfValue& out)
{
    switch (value.kind) {
    case ValueKind::Number:
        out.number = value.number;
        return DbfKind::kNumber;
    case ValueKind::Date:
        if (keep) {
            out.day = value.day;
            return DbfKind::kDate;
        }
        out.number = value.day == kMissingDay ? kMissingNumber : value.day;
        return DbfKind::kNumber;
    case ValueKind::Logical:
        if (keep) {
            out.int32 = value.logical;
            out.logical = value.logical;
            return DbfKind::kLogical;
        }
        out.number = value.logical == kMissingLogical ? kMissingNumber : value.logical;
        return DbfKind::kNumber;
    case ValueKind::Text:
        out.text.assign(value.Chars());
        return DbfKind::kText;
    case ValueKind::Memo:
        out.text.clear();
        return keep ? DbfKind::kMemo : DbfKind::kText;
    default:
        return DbfKind::kNumber;
    }
}

/// Evaluates for the record, as DbfEvalExpr and DbfEvalExprReport describe. Inside another
/// evaluation (a value formatted through the language while a field is read) the outer one's
/// record, mode and pool texts must outlive this one: its record and mode are put back, and the
/// pool and the extended mode are left for the outermost evaluation to clear.
int Evaluate(FeatureHandle record, std::string_view expression, std::uint16_t mode, DbfValue& out,
             bool report)
{
    const bool keep = (mode & kDbfEvalKeepKinds) != 0;
    if (AdlIsBlankText(expression.substr(0, expression.find('\0')))) {
        out.text.clear();
        return DbfKind::kText;
    }
    const bool nested = AdlEvaluating();
    const FeatureHandle outerRecord = AdlCurrentRecord();
    const std::uint16_t outerMode = AdlModeFlags();
    int result = kDbfEvalFailed;
    AdlTrapFrame frame;
    try {
        AdlSetRecord(record, mode);
        const UnitConversionScope units;
        result = StoreResult(*DbfEvalRaising(expression, nullptr, nullptr), keep, out);
    } catch (const AdlError& error) {
        if (!frame.Owns(error))
            throw;
        if (DbfState* state = DbfStatePtr()) {
            state->lastExprCode = error.Code();
            state->lastExprMessage = error.Message();
        }
        if (report)
            ErrSetTable(error.Code(), std::string(expression), ErrArgKind::Text);
    }
    if (nested) {
        AdlSetRecord(outerRecord, outerMode);
    } else {
        AdlPoolReset();
        AdlClearExtendedMode();
    }
    return result;
}

} // namespace

void DbfInstallKeyCompiler()
{
    EngSetKeyCompiler([](WorkArea& area, std::string_view text) -> std::unique_ptr<KeyExpression> {
        return std::make_unique<LanguageKey>(area, text);
    });
}

void DbfForgetWorkArea(const WorkArea* area)
{
    Views().erase(area);
}

AdlWorkArea* DbfTableWorkArea(TableHandle table)
{
    TableSlot* slot = DbfTableSlot(table);
    if (slot == nullptr)
        return nullptr;
    auto& view = Views()[slot->workArea];
    if (!view)
        view = std::make_unique<EngineArea>(*slot->workArea);
    return view.get();
}

int DbfEvalExpr(FeatureHandle record, std::string_view expression, std::uint16_t mode, DbfValue& out)
{
    return Evaluate(record, expression, mode, out, false);
}

int DbfEvalExprReport(FeatureHandle record, std::string_view expression, std::uint16_t mode, DbfValue& out)
{
    return Evaluate(record, expression, mode, out, true);
}

std::optional<std::string> DbfFormatPicture(double value, std::string_view picture)
{
    // The picture becomes a literal of the expression: its quote must not occur in it.
    const char quote = picture.find('\'') == std::string_view::npos ? '\'' : '"';
    if (picture.find(quote) != std::string_view::npos)
        return std::nullopt;
    const std::string expression =
        StrPrintf("TRANSFORM( %.10g, %c%s%c)", value, quote, std::string(picture).c_str(), quote);
    // A TRANSFORM of two literals reads no field, so the record that is current serves.
    DbfValue text;
    if (DbfEvalExpr(AdlCurrentRecord(), expression, 0, text) != DbfKind::kText)
        return std::nullopt;
    return std::move(text.text);
}

std::uint16_t DbfLastExprError(std::string* text, std::string* message)
{
    DbfState* state = DbfStatePtr();
    const std::uint16_t code = state == nullptr ? 0 : state->lastExprCode;
    if (message != nullptr)
        *message = state == nullptr ? std::string() : state->lastExprMessage;
    if (text != nullptr)
        *text = AdlErrorText(code);
    return code;
}

const AdlValue* DbfEvalRaising(std::string_view expression, std::size_t* end, AdlWorkArea* workArea)
{
    AdlCode error = 0;
    std::string message;
    const AdlValue* value = AdlEvaluate(expression, end, workArea, error, &message);
    if (error != 0)
        AdlRaise(error, message);
    return value;
}
