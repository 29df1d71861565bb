// The byte layout of the form file MERO.MNU and of the forms in it, shared by the build-time
// compiler that writes the file and the reader that loads forms from it.
//
// The file (little-endian): a 10-byte header {2 unused words, u16 entry count N, u32 directory
// offset}; the forms; then the directory, the last part of the file: N entries of 16 bytes {u32
// form offset, 10-byte upper-case NUL-terminated name, u16 form length}, sorted by name in byte
// order.
//
// A form: a 12-byte head {u16 record size, 2 unused words, u16 offset of the secondary area, u16
// item count, u16 offset of the item array}; the item array of 20-byte items; the secondary area,
// which holds the item names (NUL-terminated) and their extra data: two 32-bit floats (minimum,
// maximum) for a number with limits, a list description (a 10-byte list header, then the field
// descriptor up to its end pair 253, 255) for a list item. Every place is an offset from the form's
// start; place 0 means "none".
#pragma once

#include <cstddef>
#include <cstdint>

// The file.
inline constexpr std::size_t kFormFileHeaderSize = 10;
inline constexpr std::size_t kFormFileCountAt = 4;
inline constexpr std::size_t kFormFileDirectoryAt = 6;
inline constexpr std::size_t kFormEntrySize = 16;
inline constexpr std::size_t kFormEntryOffsetAt = 0;
inline constexpr std::size_t kFormEntryNameAt = 4;
inline constexpr std::size_t kFormEntryNameSize = 10;
inline constexpr std::size_t kFormEntryLengthAt = 14;
/// The longest form name the directory holds; longer names are looked up by their first 9.
inline constexpr std::size_t kFormNameMax = kFormEntryNameSize - 1;

// A form.
inline constexpr std::size_t kFormRecordSizeAt = 0;
inline constexpr std::size_t kFormSecondaryAt = 6;
inline constexpr std::size_t kFormItemCountAt = 8;
inline constexpr std::size_t kFormItemsAt = 10;
inline constexpr std::size_t kFormHeadSize = 12;

// An item.
inline constexpr std::size_t kFormItemSize = 20;
inline constexpr std::size_t kItemStorageAt = 0;
inline constexpr std::size_t kItemTypeAt = 1;
inline constexpr std::size_t kItemValueAt = 2;
inline constexpr std::size_t kItemLengthAt = 4;
inline constexpr std::size_t kItemNameAt = 6;
inline constexpr std::size_t kItemChoicesAt = 17;
inline constexpr std::size_t kItemExtraAt = 18;

/// Item names are at most this long; a block's keys are compared on as many characters.
inline constexpr std::size_t kFormItemNameMax = 11;

/// How a value is held in the record. Any other code is copied as raw bytes.
enum class FormStorage : std::uint8_t
{
    Byte = 0,
    Text = 2,
    Double = 4,
    Float = 9,
    Int16 = 11,
    Int32 = 14,
    UInt16 = 25,
};

/// What an item's value means. Types not named here are numbers (or, for 2, 15, 19 and 36 and
/// above, values that cannot be stored).
namespace FormType {
inline constexpr std::uint8_t kNumber = 0;
inline constexpr std::uint8_t kText = 1;
inline constexpr std::uint8_t kNamed = 3; // a colour with 32-bit storage, else a number or named value
inline constexpr std::uint8_t kTextB = 7;
inline constexpr std::uint8_t kFill = 8;
inline constexpr std::uint8_t kCoded = 10;
inline constexpr std::uint8_t kLine = 12;
inline constexpr std::uint8_t kSymbol = 18;
inline constexpr std::uint8_t kTextC = 20;
inline constexpr std::uint8_t kTextD = 21;
inline constexpr std::uint8_t kTextE = 22;
inline constexpr std::uint8_t kVmList = 23;
inline constexpr std::uint8_t kReset = 24; // word 2 of its extra data is set to -1 when loaded
inline constexpr std::uint8_t kByteList = 26;
} // namespace FormType

/// Whether items of the type hold a number kept within the item's limits (kFormLimitsSize bytes
/// of extra data): the plain number and the numeric kinds 4, 9, 11, 14, 16, 17 and 29 to 35.
constexpr bool FormTypeIsClamped(std::uint8_t type)
{
    return type == FormType::kNumber || type == 4 || type == 9 || type == 11 || type == 14 || type == 16 ||
           type == 17 || (type >= 29 && type <= 35);
}

// List descriptions: the 10-byte list header, then (type, width) pairs.
inline constexpr std::size_t kVmListHeaderSize = 10;
inline constexpr std::uint8_t kVmFieldEnd = 253;      // (253, x) ends one item's fields
inline constexpr std::uint8_t kVmDescriptorEnd = 255; // (253, 255) ends the descriptor
inline constexpr std::uint8_t kVmFieldText = 1;
/// Size of a number item's limits: two 32-bit floats.
inline constexpr std::size_t kFormLimitsSize = 8;
