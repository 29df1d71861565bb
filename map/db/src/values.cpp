// Value types, their classes, blank and overflow forms, the access status and number texts.
//
// Values in caller buffers are in the machine's own layout (they never reach a file from here);
// every read of a buffer checks its length first.
#include "db/values.h"

#include "db/database.h"
#include "db/expr.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace {

struct TypeRow
{
    ValueType type;
    std::uint8_t valueClass;
    int size; // 0 = the column's display width, -1 none
};

// FindType searches this table by type, so the order of rows doesn't matter. A type without a row
// has no class and no size.
constexpr std::array kTypes{
    TypeRow{ValueType::Logical, kClassLogical, 1},    TypeRow{ValueType::Int16, kClassSmall, 2},
    TypeRow{ValueType::Int32, kClassRange, 4},        TypeRow{ValueType::Float, kClassMeasure, 4},
    TypeRow{ValueType::Double, kClassNumber, 8},      TypeRow{ValueType::NumericDouble, kClassNumber, 8},
    TypeRow{ValueType::Date, kClassDate, 4},          TypeRow{ValueType::Raw, kClassNone, -1},
    TypeRow{ValueType::Text, kClassText, 0},          TypeRow{ValueType::Text10, kClassText, 0},
    TypeRow{ValueType::Memo, kClassMemo, 4},          TypeRow{ValueType::LayerNumber, kClassLayer, 2},
    TypeRow{ValueType::Point, kClassNone, 8},         TypeRow{ValueType::Coord, kClassCoord, 4},
    TypeRow{ValueType::Rect, kClassNone, 16},         TypeRow{ValueType::Text16, kClassText, 0},
    TypeRow{ValueType::CoordList, kClassNone, 32768},
};

// Compares base types, so the caller may pass a type that still carries whatever ValueTypeBase
// takes off. The result points into the constant table, or is null for an unlisted type.
const TypeRow* FindType(std::int32_t type)
{
    const ValueType base = ValueTypeBase(type);
    for (const TypeRow& row : kTypes)
        if (row.type == base)
            return &row;
    return nullptr;
}

/// The class-to-type map; the number class is resolved by the type letter.
struct ClassRow
{
    std::uint8_t valueClass;
    ValueType type;
};
// Several types can share a class, and this map names one for each. Going from type to class and
// back can therefore change the type: Text16 has kClassText, which leads back to Text.
constexpr std::array kClassTypes{
    ClassRow{kClassDate, ValueType::Date},         ClassRow{kClassLogical, ValueType::Logical},
    ClassRow{kClassText, ValueType::Text},         ClassRow{kClassMemo, ValueType::Memo},
    ClassRow{kClassLayer, ValueType::LayerNumber}, ClassRow{kClassRange, ValueType::Int32},
    ClassRow{kClassCoord, ValueType::Coord},       ClassRow{kClassMeasure, ValueType::Float},
    ClassRow{kClassSmall, ValueType::Int16},
};

/// Record property numbers and their types; numbers not listed have none.
struct PropertyRange
{
    int first;
    int last;
    ValueType type;
};
// Both ends of a range are included and no ranges overlap. Property 12 falls in 11 to 14 and is an
// Int32, while 51 lies in a gap and has no type.
constexpr std::array kPropertyTypes{
    PropertyRange{0, 0, ValueType::Text},        PropertyRange{1, 1, ValueType::LayerNumber},
    PropertyRange{2, 10, ValueType::Text},       PropertyRange{11, 14, ValueType::Int32},
    PropertyRange{15, 15, ValueType::Float},     PropertyRange{16, 17, ValueType::Text},
    PropertyRange{18, 18, ValueType::Float},     PropertyRange{19, 19, ValueType::Point},
    PropertyRange{20, 21, ValueType::Coord},     PropertyRange{22, 22, ValueType::Rect},
    PropertyRange{23, 26, ValueType::Coord},     PropertyRange{27, 27, ValueType::Int16},
    PropertyRange{28, 28, ValueType::Point},     PropertyRange{29, 29, ValueType::Int16},
    PropertyRange{30, 30, ValueType::CoordList}, PropertyRange{31, 46, ValueType::Int16},
    PropertyRange{47, 50, ValueType::Text},      PropertyRange{52, 52, ValueType::Text},
};

// Blank and overflow are recognised by bands, not by one exact value, so a number that was rounded
// to float on the way is still recognised. The bands are apart and positive only: 1e36 is blank
// and 1e37 is overflow, but 3e36 and -1e36 are ordinary numbers.
constexpr double kBlankLow = 5e35;
constexpr double kBlankHigh = 1.5e36;
constexpr double kOverflowLow = 5e36;
constexpr double kOverflowHigh = 1.5e37;

constexpr int kDoubleDigits = 13;
constexpr int kFloatDigits = 6;

// Copies the bytes instead of casting the pointer, since a caller's buffer need not be aligned for
// T. Bytes beyond the size of T are ignored, and a short buffer leaves out unchanged.
template <typename T> bool ReadAs(std::span<const std::uint8_t> value, T& out)
{
    if (value.size() < sizeof(T))
        return false;
    std::memcpy(&out, value.data(), sizeof(T));
    return true;
}

// Returns the number of bytes written, or -1 with the buffer untouched when it is too small.
template <typename T> int WriteAs(std::span<std::uint8_t> buffer, T value)
{
    if (buffer.size() < sizeof(T))
        return -1;
    std::memcpy(buffer.data(), &value, sizeof(T));
    return static_cast<int>(sizeof(T));
}

/// The state of a number: present, blank or overflow.
int NumberState(double v)
{
    if (DbNumberIsBlank(v))
        return -2;
    if (DbNumberIsOverflow(v))
        return -3;
    return 1;
}

// T comes from the blank constant alone, so the constant's type sets how many bytes are read. A
// change of that type changes the layout expected in callers' buffers. The result is -2 for blank,
// 1 for present and -1 for a short buffer.
template <typename T> int EqualsBlank(std::span<const std::uint8_t> value, T blank)
{
    T v{};
    if (!ReadAs(value, v))
        return -1;
    return v == blank ? -2 : 1;
}

/// The ValueType in which an expression's result of the given type arrives.
std::int32_t ExprValueType(std::int32_t exprType)
{
    switch (static_cast<ExprType>(exprType)) {
    case ExprType::Number:
        return static_cast<std::int32_t>(ValueType::Double);
    case ExprType::Date:
        return static_cast<std::int32_t>(ValueType::Date);
    case ExprType::Logical:
        return static_cast<std::int32_t>(ValueType::Logical);
    case ExprType::Character:
        return static_cast<std::int32_t>(ValueType::Text10);
    case ExprType::Memo:
        return static_cast<std::int32_t>(ValueType::Memo);
    default:
        // DbValueState tests for this negative type before it looks at the value.
        return -1;
    }
}

// A status takes the two low bits, which leaves room for the values 0 to 3.
constexpr std::uint8_t kStatusMask = 0x3;

} // namespace

std::uint8_t DbValueTypeClass(std::int32_t type)
{
    const TypeRow* row = FindType(type);
    // An unknown type gets the same class as Raw, Point, Rect and CoordList, so the class alone
    // doesn't tell them apart.
    return row ? row->valueClass : static_cast<std::uint8_t>(kClassNone);
}

std::int32_t DbValueTypeOfClass(std::uint8_t valueClass, char typeLetter)
{
    // The number class stands for two types, so the letter decides. Only a capital 'N' gives
    // NumericDouble.
    if (valueClass == kClassNumber)
        return static_cast<std::int32_t>(typeLetter == 'N' ? ValueType::NumericDouble : ValueType::Double);
    for (const ClassRow& row : kClassTypes)
        if (row.valueClass == valueClass)
            return static_cast<std::int32_t>(row.type);
    return -1;
}

ValueType DbPropertyType(std::int32_t property)
{
    for (const PropertyRange& range : kPropertyTypes)
        if (property >= range.first && property <= range.last)
            return range.type;
    return ValueType::Own;
}

bool DbTypeIsNumeric(std::int32_t type)
{
    const ValueType base = ValueTypeBase(type);
    // Depends on the order of the ValueType enumerators: whatever is declared from Int16 to
    // NumericDouble counts as numeric.
    return base >= ValueType::Int16 && base <= ValueType::NumericDouble;
}

int DbTypeValueSize(std::int32_t type, int displayWidth)
{
    const TypeRow* row = FindType(type);
    if (!row)
        return -1;
    // With a display width of 20, a Text value takes 20 bytes and an Int32 still takes 4. Raw
    // gives -1, the same as an unknown type.
    return row->size == 0 ? displayWidth : row->size;
}

bool DbNumberIsBlank(double value)
{
    // A NaN fails both comparisons here and in DbNumberIsOverflow, so it passes as an ordinary
    // number.
    return value >= kBlankLow && value <= kBlankHigh;
}

bool DbNumberIsOverflow(double value)
{
    return value >= kOverflowLow && value <= kOverflowHigh;
}

// Returns the bytes written, or -1 for a short buffer or a type without a blank form. Texts return
// 0, because their blank is the empty string; the NUL isn't counted.
int DbBlankValueOfType(std::int32_t type, std::span<std::uint8_t> buffer)
{
    switch (ValueTypeBase(type)) {
    case ValueType::Logical:
        return WriteAs(buffer, kBlankLogical);
    case ValueType::Int16:
        return WriteAs(buffer, kBlankInt16);
    case ValueType::Int32:
    case ValueType::Coord:
        return WriteAs(buffer, kBlankInt32);
    case ValueType::Float:
        return WriteAs(buffer, static_cast<float>(kBlankNumber));
    case ValueType::Double:
    case ValueType::NumericDouble:
        return WriteAs(buffer, kBlankNumber);
    case ValueType::Date:
        return WriteAs(buffer, kBlankDate);
    case ValueType::Memo:
        return WriteAs(buffer, kBlankMemo);
    case ValueType::Text:
    case ValueType::Text10:
    case ValueType::Text16:
        // An empty buffer has no room even for the NUL, and the result is still 0.
        if (!buffer.empty())
            buffer[0] = 0;
        return 0;
    default:
        return -1;
    }
}

int DbValueState(std::int32_t type, std::span<const std::uint8_t> value, int flags)
{
    // With this flag the caller's code is an ExprType and must be translated before the switch,
    // which knows only ValueType codes.
    if ((flags & kStateExprType) != 0)
        type = ExprValueType(type);
    if (type < 0)
        return -1;
    switch (ValueTypeBase(type)) {
    case ValueType::Logical:
        return EqualsBlank(value, kBlankLogical);
    case ValueType::Int16:
        return EqualsBlank(value, kBlankInt16);
    case ValueType::Int32:
    case ValueType::Coord:
        return EqualsBlank(value, kBlankInt32);
    case ValueType::Float: {
        float v = 0;
        // The float widens to double, so both number widths are judged by the same bands.
        return ReadAs(value, v) ? NumberState(v) : -1;
    }
    case ValueType::Double:
    case ValueType::NumericDouble: {
        double v = 0;
        return ReadAs(value, v) ? NumberState(v) : -1;
    }
    case ValueType::Date:
        return EqualsBlank(value, kBlankDate);
    case ValueType::Text:
    case ValueType::Text10:
        // An empty buffer is a blank text here, whereas for the number and date types it is too
        // short and gives -1.
        return value.empty() || value[0] == 0 ? -2 : 1;
    case ValueType::Memo:
        return EqualsBlank(value, kBlankMemo);
    case ValueType::Raw:
    case ValueType::LayerNumber:
    case ValueType::Point:
    case ValueType::Text16:
    case ValueType::CoordList:
        // These types are reported as present without a look at the buffer, even when it is empty.
        return 1;
    default:
        return -1;
    }
}

void DbSetStatus(MapDatabase& db, DbStatus status)
{
    // The mask keeps the stored status within two bits, and DbGetStatus applies it again when
    // reading.
    db.options.status = static_cast<std::uint8_t>(static_cast<std::uint8_t>(status) & kStatusMask);
}

DbStatus DbGetStatus(const MapDatabase& db)
{
    return static_cast<DbStatus>(db.options.status & kStatusMask);
}

int DbStatusResult(const MapDatabase& db, StatusUse use)
{
    const DbStatus status = DbGetStatus(db);
    // The order of the tests matters. An error is reported for every use, writing included, while
    // the blank states below don't hinder a write.
    if (status == DbStatus::Error)
        return kValueFailed;
    if (status == DbStatus::Present || use == StatusUse::Write)
        return 0;
    // A plain read doesn't learn of a partly blank value as such and gets kValueBlank for it.
    if (status == DbStatus::PartlyBlank && use != StatusUse::Read)
        return kValuePartlyBlank;
    return kValueBlank;
}

std::string DbNumberText(double value, int decimals, bool isFloat, std::size_t size)
{
    if (size == 0)
        return {};
    // The size counts a closing NUL, so a size of 8 leaves 7 characters and a size of 1 leaves
    // none.
    const std::size_t room = size - 1;
    if (DbNumberIsBlank(value))
        return {};
    if (DbNumberIsOverflow(value))
        return std::string(room, '*');
    // Wide enough for any double in fixed notation with up to 255 decimals.
    std::array<char, 640> text{};
    // The count means decimals in fixed form but significant digits in general form. With decimals
    // 0 and isFloat set, 3.14159265 gives 3.14159 and 12345678 gives 1.23457e+07. The cap of 255
    // keeps the longest double, with 309 digits before the point, inside the array.
    const int digits = decimals > 0 ? std::min(decimals, 255) : (isFloat ? kFloatDigits : kDoubleDigits);
    const auto format = decimals > 0 ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, format, digits);
    if (ec != std::errc{})
        return std::string(room, '*');
    // Text that is too long is cut at the right, not rounded again: 12345.67 with two decimals and
    // a size of 8 becomes 12345.6.
    std::string out(text.data(), end);
    if (out.size() > room)
        out.resize(room);
    return out;
}
