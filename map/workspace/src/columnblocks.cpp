// Column settings of layers (see columnblocks.h).
#include "workspace/columnblocks.h"

#include "db/database.h"
#include "db/fields.h"
#include "db/files.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "sys/charcase.h"
#include "sys/path.h"
#include "sys/strbuf.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/dlgstate.h"
#include "workspace/fileblocks.h"
#include "workspace/layerblocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

/// A byte of the record and the column property it holds; `inverted` for property 9, which the
/// record keeps as "hidden".
struct ByteProperty
{
    ColumnProperty property;
    // A pointer to member lets one table drive both directions: filling the record from the column
    // and applying it back.
    std::uint8_t WksColumnSettingsRecord::*member;
    bool inverted;
};
// WksColumnSettingsFill and WksColumnSettingsApply both walk this table, so a row added here is
// read and applied without further code. ReadOnly is the exception: it is recorded, but applied as
// 0.
constexpr ByteProperty kBytes[] = {
    {ColumnProperty::Property8, &WksColumnSettingsRecord::byte8, false},
    {ColumnProperty::Property13, &WksColumnSettingsRecord::twoBit, false},
    {ColumnProperty::ReadOnly, &WksColumnSettingsRecord::readOnly, false},
    {ColumnProperty::Flag1, &WksColumnSettingsRecord::flag11, false},
    {ColumnProperty::Shown, &WksColumnSettingsRecord::hidden, true},
    {ColumnProperty::Flag3, &WksColumnSettingsRecord::flag12, false},
};
// A property of two bytes, low byte first, held in the record as a number.
struct WordProperty
{
    ColumnProperty property;
    std::uint16_t WksColumnSettingsRecord::*member;
    bool text; // applied only with kWksColumnTexts
};
// The position is applied whatever the flags say; the two codes count as texts and wait for
// kWksColumnTexts.
constexpr WordProperty kWords[] = {
    {ColumnProperty::Position, &WksColumnSettingsRecord::position, false},
    {ColumnProperty::Property17, &WksColumnSettingsRecord::code17, true},
    {ColumnProperty::Property18, &WksColumnSettingsRecord::code18, true},
};
constexpr std::string_view kEntryWord = "Field";
// Looked for when the caller gave no layer; it must then come before the entries, as they need a
// layer to apply to.
constexpr std::string_view kFileNameWord = "FileName";

// N is taken from the destination, so the property is asked for with exactly the room the record's
// field has. On failure the destination is left as it was.
template <std::size_t N>
bool ReadText(MapDatabase& db, LayerId layer, FieldId field, ColumnProperty p, char (&out)[N])
{
    std::array<std::uint8_t, N> bytes{};
    if (DbGetFieldProp(db, layer, field, static_cast<int>(p), bytes) < 0)
        return false;
    // strnlen stops at the first NUL or after N bytes, so a value that fills the buffer without a
    // terminator is not read beyond its end.
    StrCopyN(out, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                   ::strnlen(reinterpret_cast<const char*>(bytes.data()), N)));
    return true;
}

bool WriteText(MapDatabase& db, LayerId layer, FieldId field, ColumnProperty p, std::string_view text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The property value includes its terminator: "Area" is set as five bytes, and an empty text
    // as a single zero byte.
    bytes.push_back(0);
    return DbSetFieldProp(db, layer, field, static_cast<int>(p), bytes) == 0;
}

/// The record's template for a block of the file type.
std::uint16_t LyrTypeTemplate(int fileType)
{
    // Writer and reader both choose the template here, so a block has to be read with the file
    // type it was written with.
    return fileType == kWksFileTypeTable ? kWksTableColumnDialog : kWksColumnDialog;
}

/// Whether a field is a pseudo-field (origin 3), which keeps no settings.
bool IsPseudo(MapDatabase& db, LayerId layer, FieldId field)
{
    std::array<std::uint8_t, 1> origin{};
    // A field whose origin can't be read counts as an ordinary column and is therefore still
    // written.
    return DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Origin), origin) == 1 &&
           origin[0] == kOriginPseudo;
}

/// The layer of the open file that a stored path names (by name and extension), a relative one
/// taken against the file being read.
LayerId LayerOfFileName(MapDatabase& db, const TokStream& in, const std::string& stored)
{
    // With an empty base the stored path is used as it stands. The file must already be open:
    // nothing is opened here, and a path without an open file gives kNoLayer.
    const std::string base = WksStoredPathBase(in);
    const std::string path = base.empty() ? stored : PathAbsolute(base, stored);
    const FileHandle file = DbFindOpenFile(db, path);
    return file.Valid() ? LyrFileLayer(db, file.value) : kNoLayer;
}

} // namespace

// Collects what can be read even when some properties fail: the result is then -1, with the failed
// texts left empty and the others filled in.
int WksColumnSettingsFill(MapDatabase& db, LayerId layer, FieldId field, WksColumnSettingsRecord& record,
                          std::string_view base)
{
    record = WksColumnSettingsRecord{};
    const FileSlot* slot = DbFileSlotGet(db, FileHandle{field.FileId()});
    bool ok = slot != nullptr;
    if (slot)
        StrCopyN(record.fileName, base.empty() ? slot->path : PathRelative(base, slot->path));
    // The read stands before "&& ok" on purpose. The other way round, one failure would
    // short-circuit the remaining reads and leave their fields empty.
    ok = ReadText(db, layer, field, ColumnProperty::Name, record.column) && ok;
    ok = ReadText(db, layer, field, ColumnProperty::FirstText, record.description) && ok;
    ok = ReadText(db, layer, field, ColumnProperty::SecondText, record.secondText) && ok;
    ok = ReadText(db, layer, field, ColumnProperty::RelatedName, record.related) && ok;
    for (const ByteProperty& b : kBytes) {
        std::array<std::uint8_t, 1> v{};
        const bool read = DbGetFieldProp(db, layer, field, static_cast<int>(b.property), v) == 1;
        ok = read && ok;
        // The inversion maps a Shown byte of 0 to hidden 1, and any other value to hidden 0.
        record.*b.member = static_cast<std::uint8_t>(b.inverted ? (v[0] == 0 ? 1 : 0) : v[0]);
    }
    for (const WordProperty& w : kWords) {
        std::array<std::uint8_t, 2> v{};
        const bool read = DbGetFieldProp(db, layer, field, static_cast<int>(w.property), v) == 2;
        ok = read && ok;
        // The low byte comes first: bytes 0x34 and 0x12 give 0x1234.
        record.*w.member = static_cast<std::uint16_t>(v[0] | (v[1] << 8));
    }
    return ok ? 0 : -1;
}

// The column name in the record is the key and is not itself applied; -1 means that the layer has
// no such column. Results of the single property calls are not collected, so 0 says that the
// column was found, not that each value was accepted.
int WksColumnSettingsApply(MapDatabase& db, LayerId layer, const WksColumnSettingsRecord& record, int flags)
{
    const FieldId field = DbFindField(db, layer, StrFieldView(record.column));
    if (!field.Valid())
        return -1;
    for (const ByteProperty& b : kBytes) {
        std::uint8_t value = record.*b.member;
        // Undoes the inversion made when filling: hidden 0 becomes Shown 1, and hidden 1 becomes
        // Shown 0.
        if (b.inverted)
            value = value == 0 ? 1 : 0;
        // A stored read-only mark is not taken: a column is made read-only only by its table.
        if (b.property == ColumnProperty::ReadOnly)
            value = 0;
        const std::array<std::uint8_t, 1> bytes{value};
        DbSetFieldProp(db, layer, field, static_cast<int>(b.property), bytes);
    }
    for (const WordProperty& w : kWords) {
        if (w.text && (flags & kWksColumnTexts) == 0)
            continue;
        const std::uint16_t value = record.*w.member;
        // Splits the number in the order in which filling joins it: 0x1234 becomes 0x34, then
        // 0x12.
        const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(value),
                                                static_cast<std::uint8_t>(value >> 8)};
        DbSetFieldProp(db, layer, field, static_cast<int>(w.property), bytes);
    }
    if ((flags & kWksColumnTexts) != 0) {
        WriteText(db, layer, field, ColumnProperty::FirstText, StrFieldView(record.description));
        WriteText(db, layer, field, ColumnProperty::SecondText, StrFieldView(record.secondText));
        WriteText(db, layer, field, ColumnProperty::RelatedName, StrFieldView(record.related));
    }
    return 0;
}

// Writes one entry for each column that is not a pseudo-field; a layer without such columns still
// gets an empty group.
bool WksWriteColumnSettings(MapDatabase& db, TokStream& out, LayerId layer, int fileType)
{
    if (!TokWriteText(out, "  FldSett  { \n"))
        return false;
    bool all = true;
    // The empty field id asks for the first field, and each later call continues from the field
    // just handled.
    for (FieldId f = DbNextField(db, layer, {}, kFieldMaskAll); f.Valid();
         f = DbNextField(db, layer, f, kFieldMaskAll)) {
        if (IsPseudo(db, layer, f))
            continue;
        WksColumnSettingsRecord record;
        WksColumnSettingsFill(db, layer, f, record, WksStoredPathBase(out));
        // The writes stand before "&& all", so a failed entry doesn't stop later ones but still
        // makes the result false. Within an entry, the state follows only when its word was
        // written.
        all = TokWriteText(out, "  " + std::string(kEntryWord) + " ") &&
              WksWriteDialogState(out, LyrTypeTemplate(fileType), &record) && all;
    }
    // The closing brace is written even after a failed entry, to keep the group balanced.
    return TokWriteText(out, " }\n") && all;
}

// Applies entries as they are read, so those before an unreadable entry remain in force. False
// comes from a missing "{" or from a skip to the closing brace that fails.
bool WksReadColumnSettings(MapDatabase& db, TokStream& in, LayerId layer, int fileType)
{
    if (!TokReadOpen(in))
        return false;
    const int flags = fileType == kWksFileTypeTable ? kWksColumnTexts : fileType;
    for (;;) {
        const std::optional<std::string> word = TokReadToken(in);
        if (!word || *word == "}")
            return true;
        // Without a layer, the first word has to be FileName with the path of an open file.
        // Anything else skips the whole group, which leaves the stream behind it for the caller's
        // next block.
        if (!layer.Valid()) {
            std::vector<std::string> path;
            if (StrCaseCmp(*word, kFileNameWord) == 0 && TokReadStrings(in, path, 1) && !path.empty())
                layer = LayerOfFileName(db, in, path.front());
            if (!layer.Valid())
                return TokSkipToClose(in);
            continue;
        }
        if (StrCaseCmp(*word, kEntryWord) == 0) {
            WksColumnSettingsRecord record;
            if (!WksReadDialogState(in, LyrTypeTemplate(fileType), &record))
                return TokSkipToClose(in);
            // The result is not used: an entry for a column the layer doesn't have is passed over
            // and the next one is read.
            WksColumnSettingsApply(db, layer, record, flags);
        } else if (*word == "{" || TokReadOpen(in)) {
            TokSkipToClose(in);
        }
    }
}
