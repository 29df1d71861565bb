// The forms in which values cross the map database's interface, their classes, their blank and
// overflow forms, and the status word that every value access leaves behind.
//
// A ValueType names the form a caller wants; its class is the value kind by which the table layer,
// the expression language and the geographic engine convert. The numbers are stable: scripts,
// workspace files and the expression language pass them. Flag 0x4000 of a caller's type switches
// display-unit conversion on and is masked off before every comparison.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct MapDatabase;

enum class ValueType : std::int16_t
{
    Own = 0,     // the field's own form
    Logical = 1, // one byte
    Int16 = 2,
    Int32 = 3,
    Float = 4,
    Double = 5,        // computed or 'F' column
    NumericDouble = 6, // double of an 'N' column
    Date = 7,          // 32-bit day number
    Raw = 8,           // no conversion
    Text = 9,
    Text10 = 10,
    Memo = 11,        // 32-bit memo reference
    LayerNumber = 12, // 16-bit layer id
    Point = 13,       // two 32-bit coordinates
    Coord = 14,       // one 32-bit coordinate
    Rect = 15,        // four 32-bit coordinates
    Text16 = 16,
    CoordList = 17, // raw coordinate list
};

/// The flag of a caller's type that switches display-unit conversion on for a read.
inline constexpr std::int16_t kValueUnitConversion = 0x4000;

/// The type without the unit-conversion flag.
constexpr ValueType ValueTypeBase(std::int32_t type)
{
    return static_cast<ValueType>(type & ~kValueUnitConversion & 0xFFFF);
}

/// Value classes (the value kinds of the engines).
enum ValueClass : std::uint8_t
{
    kClassNone = 0x00,   // not convertible
    kClassNumber = 0x01, // double
    kClassDate = 0x04,
    kClassLogical = 0x08,
    kClassText = 0x10,
    kClassMemo = 0x20,
    kClassLayer = 0xFB,   // a layer name and its LayerId
    kClassRange = 0xFC,   // 32-bit integer
    kClassCoord = 0xFD,   // 32-bit coordinate
    kClassMeasure = 0xFE, // float
    kClassSmall = 0xFF,   // 16-bit integer
};

/// The class of a type (flag masked off); 0 for raw, point, rectangle, coordinate list and unknown
/// codes.
std::uint8_t DbValueTypeClass(std::int32_t type);

/// The type of a class for a column with the given type letter: a number class gives
/// NumericDouble for an 'N' column, Double otherwise. -1 for a class without a type.
std::int32_t DbValueTypeOfClass(std::uint8_t valueClass, char typeLetter);

/// The type of a record property by its number (a generic id, or a built-in column of a
/// geographic file by its column number); 0 for ids without one and for numbers of 54 or more.
ValueType DbPropertyType(std::int32_t property);

/// True for the numeric types, 16-bit integer to double.
bool DbTypeIsNumeric(std::int32_t type);

/// The size in bytes of a value of the type; a text takes the column's display width. -1 for raw
/// and unknown types.
int DbTypeValueSize(std::int32_t type, int displayWidth);

/// Blank values and the number ranges that read as blank or as overflow.
inline constexpr std::uint8_t kBlankLogical = 0xFF;
inline constexpr std::int16_t kBlankInt16 = static_cast<std::int16_t>(0x8001);
inline constexpr std::int32_t kBlankInt32 = static_cast<std::int32_t>(0x80000001u);
inline constexpr double kBlankNumber = 1.0e36;
inline constexpr double kOverflowNumber = 1.0e37;
inline constexpr std::int32_t kBlankDate = -1;
inline constexpr std::int32_t kBlankMemo = 0;

/// True for a number in the blank range (5e35 to 1.5e36) or the overflow range (5e36 to 1.5e37).
bool DbNumberIsBlank(double value);
bool DbNumberIsOverflow(double value);

/// Writes the blank value of a type into the buffer (a text needs no room: when the buffer has a
/// byte it receives the empty text). The bytes written (0 for a text), or -1 when the type has no
/// blank form or the buffer is too small.
int DbBlankValueOfType(std::int32_t type, std::span<std::uint8_t> buffer);

/// The state of a value of a type: 1 present, -2 blank, -3 overflow, -1 an unknown type (or a
/// rectangle). With kStateExprType the type is an expression type, mapped to a ValueType first.
/// A buffer too short for the type's value reads as -1.
inline constexpr int kStateExprType = 1;
int DbValueState(std::int32_t type, std::span<const std::uint8_t> value, int flags = 0);

/// The status of the last value access.
enum class DbStatus : std::uint8_t
{
    Error = 0,
    Blank = 1,
    PartlyBlank = 2,
    Present = 3,
};

void DbSetStatus(MapDatabase& db, DbStatus status);
DbStatus DbGetStatus(const MapDatabase& db);

/// The results of a value's status besides 0 (present): the access failed, the value is blank, or
/// it is partly blank (a write stored it as an overflow).
inline constexpr int kValueFailed = -1, kValueBlank = -2, kValuePartlyBlank = -3;

/// How DbStatusResult turns the status into a result.
enum class StatusUse : int
{
    WriteQuery = 1, // error -1, blank -2, partly blank -3, present 0
    Write = 2,      // error -1, else 0
    ValueQuery = 3, // as WriteQuery
    Read = 4,       // error -1, blank and partly blank -2, present 0
};
int DbStatusResult(const MapDatabase& db, StatusUse use);

/// The text of a number for a column with `decimals` decimals, as into a buffer of `size` bytes:
/// empty for a blank number, asterisks over size - 1 characters for an overflow, "%.*f" with the
/// decimals when they are above 0, else "%.*g" with 13 significant digits (6 for a float). The
/// text never exceeds size - 1 characters; it does not depend on the process locale.
std::string DbNumberText(double value, int decimals, bool isFloat, std::size_t size);
