// Column descriptors and the numbered column properties read and written for any field.
//
// Every field (a table column, a built-in column of a geographic file, a pseudo-field of a point
// table) is seen through one ColumnDescriptor; the property codes are stable numbers that dialogs,
// the table-structure reader and scripts use. A property read copies into the caller's buffer
// only when the buffer holds it; nothing is ever written past the buffer.
#pragma once

#include "db/values.h"
#include "sys/ids.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// Bits of a descriptor's flag byte.
enum ColumnFlag : std::uint8_t
{
    kColReadOnly = 0x01,
    kColFlag1 = 0x02,
    kColFlag2 = 0x04, // reported inverted as property 9
    kColFlag3 = 0x08,
    kColOriginMask = 0x30,
    kColLongTextChanged = 0x40,
};
inline constexpr int kColOriginShift = 4;
/// Origin codes: 2 makes a field read-only; every pseudo-field has 3.
inline constexpr int kOriginReadOnly = 2;
inline constexpr int kOriginPseudo = 3;

/// The type letter of pseudo-fields and of the built-in columns of geographic files.
inline constexpr char kTypeVirtual = 'V';
inline constexpr char kTypeMemo = 'M';

/// Text limits of the property writes.
inline constexpr std::size_t kLongTextMax = 253;
inline constexpr std::size_t kShortTextMax = 64;
inline constexpr std::size_t kColumnNameField = 11; // 10 characters and the NUL

struct ColumnDescriptor
{
    std::string name;
    char type = 'C';
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
    std::uint8_t displayWidth = 0;  // 0: width + 1
    std::uint8_t displayByte = 0;   // property 1
    std::uint8_t valueClass = 0;    // 0 for pseudo-fields
    std::string firstText;          // property 20, when no message number is given
    std::uint16_t firstMessage = 0; // property 20 as a message number of the system text file
    std::string secondText;         // property 21
    std::uint8_t property8 = 0;
    std::uint8_t property13 = 0;
    std::uint8_t flags = 0; // ColumnFlag bits
    std::string longText;   // property 7
    std::uint16_t property23 = 0;
    std::uint16_t position = 0; // property 10
    std::uint16_t property17 = 0;
    std::uint16_t property18 = 0;
    std::string relatedName;    // property 27
    std::int16_t pseudoId = -1; // the record property of a pseudo-field, -1 for columns

    int Origin() const { return (flags & kColOriginMask) >> kColOriginShift; }
    bool IsMemo() const { return type == kTypeMemo; }
};

/// The column properties.
enum class ColumnProperty : int
{
    DisplayByte = 1,
    Name = 2,
    TypeLetter = 3,
    Width = 4,
    Decimals = 5,
    ValueType = 6,
    LongText = 7,
    Property8 = 8,
    Shown = 9,
    Position = 10,
    Flag1 = 11,
    Flag3 = 12,
    Property13 = 13,
    ReadOnly = 14,
    Origin = 15,
    RecordProperty = 16,
    Property17 = 17,
    Property18 = 18,
    RelatedField = 19,
    FirstText = 20,
    SecondText = 21,
    Property23 = 23,
    LongTextChanged = 25,
    DisplayWidth = 26,
    RelatedName = 27,
};

/// What a property read needs to know beyond the descriptor: whether the layer is read-only, the
/// record property the column stands for (-1 none), and the related column's id.
struct FieldFacts
{
    bool layerReadOnly = false;
    std::int32_t recordProperty = -1;
    FieldId related;
};

/// The type of a field by its descriptor: the class's type for its letter, or for a pseudo-field
/// the type of its record property.
std::int32_t DbDescriptorType(const ColumnDescriptor& desc);

/// Reads a property into `out`: the bytes written, or -1 for an unknown code or a buffer too small
/// for the property (texts need their length and the NUL; a first text given by number is fetched
/// from the system text file).
int DbDescriptorProp(const ColumnDescriptor& desc, const FieldFacts& facts, int code,
                     std::span<std::uint8_t> out);

/// Applies a property write to the descriptor: 0, or -1 for a code that cannot be written or a
/// value of the wrong size or length. `changed` says whether the descriptor changed and must go
/// back to the file that owns it; a text equal to the present one, a text change on a 'V' field
/// and a read-only switch of a field whose origin or type forbids it change nothing and give 0.
int DbApplyFieldProp(ColumnDescriptor& desc, int code, std::span<const std::uint8_t> value, bool& changed);

struct MapDatabase;

/// Property bits of DbNextField and the masks callers pass: one bit of the value kind, one of shown
/// or hidden, one of read-only or writable, one of a pseudo field or a real one.
inline constexpr std::uint16_t kFieldLogical = 0x0001, kFieldText = 0x0002, kFieldDate = 0x0004,
                               kFieldNumber = 0x0008, kFieldOtherKind = 0x0010;
inline constexpr std::uint16_t kFieldShown = 0x0100, kFieldHidden = 0x0200;
inline constexpr std::uint16_t kFieldWritable = 0x0400, kFieldReadOnly = 0x0800;
inline constexpr std::uint16_t kFieldPseudo = 0x4000, kFieldReal = 0x8000;
inline constexpr std::uint16_t kFieldMaskAll = 0xFF1F;
inline constexpr std::uint16_t kFieldMaskText = 0xFF02;

/// The descriptor of a field of a layer or of its linked layer (generic ids mapped for the layer):
/// a built-in column of the geographic file or a table column; nothing when the pair has no such
/// field.
std::optional<ColumnDescriptor> RecFieldDescriptor(MapDatabase& db, LayerId layer, FieldId field);

/// The record property a field stands for (generic ids unchanged, a geographic column its number,
/// a table's key, Y, X and two further role columns 0, 21, 20, 52 and 10, other columns -1); 0, or
/// -1 when the field's file cannot be reached (out = -1).
int DbMapFieldId(MapDatabase& db, FieldId field, std::int32_t& out);

/// Reads a column property of a field of a layer into `out`: the bytes written, or -1.
int DbGetFieldProp(MapDatabase& db, LayerId layer, FieldId field, int code, std::span<std::uint8_t> out);
/// Writes a column property of a table column of a layer (DbApplyFieldProp's rules) and stores the
/// changed descriptor with the table: 0, or -1 for a field that is no table column, a property
/// that cannot be written or a value of the wrong size.
int DbSetFieldProp(MapDatabase& db, LayerId layer, FieldId field, int code,
                   std::span<const std::uint8_t> value);
/// The field's ValueType (property 6), -1 on failure.
std::int32_t DbGetFieldType(MapDatabase& db, LayerId layer, FieldId field);

/// 1 when the column lies below the file's column count (53 for generic ids), else 0.
int DbFieldIdInRange(MapDatabase& db, FieldId field);

/// The files whose fields a layer lists, as a part request (lyrnew/current.h): its own file, then
/// its linked layer's.
inline constexpr std::uint16_t kFieldPartsAll = 0x0003;

/// The next field of the layer after `previous` (none starts) whose property bits, restricted to
/// kFieldMaskAll, all lie within the mask; the files of the part request in turn (own first), none
/// at the end.
FieldId DbNextField(MapDatabase& db, LayerId layer, FieldId previous, std::uint16_t mask,
                    std::uint16_t part = kFieldPartsAll);
int DbCountFields(MapDatabase& db, LayerId layer, std::uint16_t mask, std::uint16_t part = kFieldPartsAll);
/// The field of a name: a name starting with '_' names a built-in column of the geographic part,
/// any other a column of the table part. None when not found.
FieldId DbFindField(MapDatabase& db, LayerId layer, std::string_view name);
