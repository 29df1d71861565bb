// The table-structure code's view of the map database (see tbsaccess.h).
#include "db/tbsaccess.h"

#include "db/database.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "db/indexes.h"
#include "db/notify.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"

#include <array>
#include <cstring>

namespace {

/// The column properties and file attributes whose values are texts.
constexpr int kTextProperties[] = {TbsProp::kName, TbsProp::kLongText, TbsProp::kFirstText,
                                   TbsProp::kSecondText, TbsProp::kRelatedName};
// SetFileProp goes by this list to choose between writing the text and the number of a value.
// GetFileProp doesn't use it and follows the form that the database reports.
constexpr int kTextAttributes[] = {TbsAttr::kCoordSys,   TbsAttr::kKeyColumn, TbsAttr::kYColumn,
                                   TbsAttr::kXColumn,    TbsAttr::kLinkLayer, TbsAttr::kLayerName,
                                   TbsAttr::kFurtherText};
/// The room of a property or attribute read.
constexpr std::size_t kPropertyRoom = 256;

bool IsIn(std::span<const int> list, int code)
{
    for (int c : list)
        if (c == code)
            return true;
    return false;
}

/// A property value as its bytes: a text with its NUL, a number in the width the property has.
std::vector<std::uint8_t> BytesOf(MapDatabase& db, LayerId layer, FieldId field, int property,
                                  const TbsValue& value)
{
    // The number member of the value is ignored for these properties, and the text member for the
    // others.
    if (IsIn(kTextProperties, property)) {
        std::vector<std::uint8_t> bytes(value.text.begin(), value.text.end());
        bytes.push_back(0);
        return bytes;
    }
    // The width is the one the property reads in.
    std::array<std::uint8_t, kPropertyRoom> present{};
    // Only the returned length matters here. The bytes read into present are dropped.
    const int n = DbGetFieldProp(db, layer, field, property, present);
    // A failed or empty read, or a width above four bytes, falls back to a single byte, so the
    // loop below never shifts by more than 24 bits.
    std::vector<std::uint8_t> bytes(n > 0 && n <= 4 ? static_cast<std::size_t>(n) : 1);
    const auto number = static_cast<std::uint32_t>(value.number);
    // Low byte first, the order in which GetFieldProp puts a number together. In a two-byte
    // property 300 becomes 0x2C, 0x01, and -1 becomes 0xFF, 0xFF.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
    return bytes;
}

/// Whether a structure's field type code is a number.
bool IsNumericCode(int code)
{
    // The range test relies on the codes from kTbsInt16 to kTbsNumber all being numeric. A code
    // put between them would count as a number too.
    return (code >= kTbsInt16 && code <= kTbsNumber) || code == kTbsCoord;
}

} // namespace

// The restructure function may be empty. RestructureFile then reports failure, and the other
// methods don't need it.
DbTbsAccess::DbTbsAccess(MapDatabase& db, TbsRestructureRun restructure)
    : db_(db), restructure_(std::move(restructure))
{
}

// To walk a layer's fields, start with a negative after and pass each result back in until -1
// comes. Options of 0 take in all field parts, and other values are cut to 16 bits as the part
// mask.
std::int32_t DbTbsAccess::NextField(std::int32_t layer, std::int32_t after, int options)
{
    const std::uint16_t part = options != 0 ? static_cast<std::uint16_t>(options) : kFieldPartsAll;
    const FieldId next = DbNextField(db_, LayerId{static_cast<std::int16_t>(layer)},
                                     after < 0 ? FieldId{} : FieldId{after}, kFieldMaskAll, part);
    return next.Valid() ? next.value : -1;
}

bool DbTbsAccess::GetFieldProp(std::int32_t layer, std::int32_t field, int property, TbsValue& out)
{
    std::array<std::uint8_t, kPropertyRoom> bytes{};
    const int n =
        DbGetFieldProp(db_, LayerId{static_cast<std::int16_t>(layer)}, FieldId{field}, property, bytes);
    // On failure out keeps what the caller had in it.
    if (n < 0)
        return false;
    out = TbsValue{};
    if (IsIn(kTextProperties, property)) {
        const auto* text = reinterpret_cast<const char*>(bytes.data());
        // The length is bounded by the buffer, so a value that fills all 256 bytes without a NUL
        // isn't read past its end.
        out.text.assign(text, strnlen(text, bytes.size()));
        return true;
    }
    // At most four bytes count, low byte first. The width decides the sign: 0xFFFF in two bytes
    // gives -1, while 0xFF in one byte gives 255. A read of zero bytes gives 0.
    std::uint32_t number = 0;
    for (int i = 0; i < n && i < 4; ++i)
        number |= std::uint32_t{bytes[static_cast<std::size_t>(i)]} << (8 * i);
    // Two-byte properties are signed words; one-byte ones small unsigned numbers.
    out.number = n == 2 ? static_cast<std::int16_t>(number) : static_cast<std::int32_t>(number);
    return true;
}

bool DbTbsAccess::SetFieldProp(std::int32_t layer, std::int32_t field, int property, const TbsValue& value)
{
    const LayerId id{static_cast<std::int16_t>(layer)};
    // Building the bytes of a number reads the property first to learn its width, so setting a
    // number costs a read as well as a write.
    const std::vector<std::uint8_t> bytes = BytesOf(db_, id, FieldId{field}, property, value);
    return DbSetFieldProp(db_, id, FieldId{field}, property, bytes) == 0;
}

bool DbTbsAccess::GetFileProp(std::int32_t file, int attribute, TbsValue& out)
{
    FileProp p;
    if (DbGetFileProp(db_, FileHandle{file}, static_cast<FileAttribute>(attribute), p, kPropertyRoom) < 0)
        return false;
    // Cleared first, so that the member which the form below doesn't fill holds its default and
    // not a value from an earlier call.
    out = TbsValue{};
    if (p.form == FilePropForm::Text)
        out.text = p.text;
    else
        out.number = p.number;
    return true;
}

void DbTbsAccess::SetFileProp(std::int32_t file, int attribute, const TbsValue& value)
{
    const auto a = static_cast<FileAttribute>(attribute);
    // The branches call different overloads. For an attribute outside the list only value.number
    // is written, whatever value.text holds.
    if (IsIn(kTextAttributes, attribute))
        DbSetFileProp(db_, FileHandle{file}, a, std::string_view(value.text));
    else
        DbSetFileProp(db_, FileHandle{file}, a, value.number);
}

bool DbTbsAccess::FileWritable(std::int32_t file)
{
    const FileSlot* slot = DbFileSlotGet(db_, FileHandle{file});
    // A handle without a slot counts as not writable.
    return slot && slot->access == 1;
}

void DbTbsAccess::CommitFile(std::int32_t file)
{
    DbCommitFile(db_, FileHandle{file});
}

void DbTbsAccess::Notify(int kind, std::int32_t layer)
{
    // The kind is cast unchecked, so callers must pass the numeric value of a NotifyKind.
    DbNotifyKind(db_, static_cast<NotifyKind>(kind), layer);
}

std::int32_t DbTbsAccess::FindLayer(const std::string& name)
{
    const LayerId found = LyrFindByFullName(db_, name);
    return found.Valid() ? found.value : -1;
}

std::int32_t DbTbsAccess::FileLayer(std::int32_t file)
{
    const LayerId layer = LyrFileLayer(db_, file);
    return layer.Valid() ? layer.value : -1;
}

std::int32_t DbTbsAccess::LayerFile(std::int32_t layer)
{
    const int file = LyrGetFileNo(db_, LayerId{static_cast<std::int16_t>(layer)});
    // Zero as well as a negative file number becomes -1, the "none" value of the other lookups
    // here.
    return file > 0 ? file : -1;
}

std::int32_t DbTbsAccess::TablePart(std::int32_t layer)
{
    return LyrTablePart(db_, LayerId{static_cast<std::int16_t>(layer)}).value;
}

bool DbTbsAccess::FileIsGeographic(std::int32_t file)
{
    return DbGetFileKind(db_, FileHandle{file}) == FileKind::Geographic;
}

int DbTbsAccess::CheckCoordColumns(int xType, int xWidth, int xDecimals, int yType, int yWidth, int yDecimals,
                                   const std::string& coordSys)
{
    // The check needs a place for a scale, but the caller gets only the result code.
    double scale = 1.0;
    // The column types are reduced to numeric or not before the check. Widths and decimals go
    // through unchanged.
    return static_cast<int>(IdxCheckCoordColumns({IsNumericCode(xType), xWidth, xDecimals},
                                                 {IsNumericCode(yType), yWidth, yDecimals}, coordSys, scale));
}

bool DbTbsAccess::RestructureFile(std::int32_t file, TbsHandle structure)
{
    // An empty function is tested first, as calling it would throw.
    return restructure_ && restructure_(db_, file, structure);
}
