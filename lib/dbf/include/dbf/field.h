// Reading and writing one field of the current record, as a typed value or as its raw text, and
// converting values between kinds.
//
// Here the system's missing and overflow values meet the file: a blank field reads as the
// missing value of its kind and writing a missing value blanks the field; a number, date or
// logical field holding a '*' reads as the overflow number (a '*' in a text is just a character).
// Two counters tell the map database, around one read or write, whether such a value was met.
#pragma once

#include "dbf/table.h"

#include <cstdint>
#include <string>

inline constexpr double kDbfMissingNumber = 1.0e36;
inline constexpr double kDbfOverflowNumber = 1.0e37;
inline constexpr std::int32_t kDbfMissingDate = -1;
inline constexpr std::uint8_t kDbfMissingLogical = 0xFF;

/// The binary storage kinds of the converter (geographic file columns).
namespace DbfKind {
inline constexpr std::uint8_t kShort = 251;  // 16-bit signed integer
inline constexpr std::uint8_t kLong = 252;   // 32-bit signed integer
inline constexpr std::uint8_t kLong2 = 253;  // 32-bit signed integer
inline constexpr std::uint8_t kFloat = 254;  // 32-bit float
inline constexpr std::uint8_t kShort2 = 255; // 16-bit signed integer
} // namespace DbfKind

/// A value of one kind: the member of that kind holds it.
struct DbfValue
{
    double number = 0;
    std::int32_t day = 0;
    std::uint8_t logical = 0;
    std::string text;
    std::uint32_t memo = 0;
    std::int16_t int16 = 0;
    std::int32_t int32 = 0;
    float float32 = 0;
};

/// The ValueKind of the column, 0 for an unknown table.
std::uint8_t DbfFieldKind(FieldId field);

/// Reads the field in its column's kind. 1, or 0 on failure (32880 for a bad column or no current
/// record).
int DbfGetValue(FieldId field, DbfValue& out);

/// Writes a value of the column's kind (missing values blank the field; a number too wide for the
/// field is written as '*' and counts as overflow, not failure). 1, or 0 on failure.
int DbfPutValue(FieldId field, const DbfValue& value);

/// The field's raw bytes, exactly its width. 1, or 0 on failure.
int DbfGetFieldText(FieldId field, std::string& out);

/// Writes a text cut to the field's width and padded with blanks. 1, or 0 on failure.
int DbfPutFieldText(FieldId field, std::string_view text);

/// Makes every data byte of the current record a blank. 1, or 0 on failure.
int DbfBlankRecord(TableHandle table);

/// The counters of overflow and missing values met since they were last taken; taking clears them.
std::uint32_t DbfTakeOverflowCount();
std::uint32_t DbfTakeMissingCount();

/// Converts a value of kind a into kind b (only the low byte of each counts). 1 when converted,
/// 0 for a destination kind it does not know.
int DbfConvertValue(std::uint16_t a, const DbfValue& source, std::uint16_t b, DbfValue& destination);

/// DbfConvertValue on one value: from a to b when forward, else from b to a.
int DbfConvertValueInPlace(std::uint16_t a, std::uint16_t b, DbfValue& value, bool forward);
