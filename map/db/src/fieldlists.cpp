// Dialog lists of fields (see fieldlists.h).
#include "db/fieldlists.h"

#include "db/fields.h"
#include "qel/error.h"
#include "sys/syserror.h"

#include <array>
#include <cstring>

namespace {

/// A text property of a field, up to its NUL; empty when it cannot be read.
std::string TextProperty(MapDatabase& db, LayerId layer, FieldId field, ColumnProperty property)
{
    // A text that does not fit into 256 bytes with its NUL makes the read fail, so the cell stays
    // empty instead of showing a cut text.
    std::array<std::uint8_t, 256> buffer{};
    if (DbGetFieldProp(db, layer, field, static_cast<int>(property), buffer) < 0)
        return {};
    const auto* text = reinterpret_cast<const char*>(buffer.data());
    return std::string(text, strnlen(text, buffer.size()));
}

bool AddRow(MapDatabase& db, DlgListHandle list, LayerId layer, FieldId field)
{
    const int row = DlgListAppendRow(list);
    // The field id travels as the tag of the first cell, and DbFieldListTag turns it back into a
    // FieldId. The second cell has no use for a tag and gets 0.
    const auto tag = static_cast<std::uint32_t>(field.value);
    return row >= 0 &&
           DlgListSetCell(list, row, 0, TextProperty(db, layer, field, ColumnProperty::Name), tag) &&
           DlgListSetCell(list, row, 1, TextProperty(db, layer, field, ColumnProperty::FirstText), 0);
}

} // namespace

// A nonzero mask lists the matching fields and ignores field. With mask 0 the list holds just the
// given field, or no row at all when that is invalid, which is not an error.
DlgListHandle DbFieldListCreate(MapDatabase& db, LayerId layer, FieldId field, std::uint16_t mask,
                                std::uint32_t listFlags)
{
    const DlgListHandle list = DlgListCreate(0, 2, listFlags);
    if (!list) {
        ErrSet(kErrOutOfMemory);
        return {};
    }
    bool ok = true;
    if (mask != 0) {
        for (FieldId f = DbNextField(db, layer, FieldId{}, mask); ok && f.Valid();
             f = DbNextField(db, layer, f, mask))
            ok = AddRow(db, list, layer, f);
    } else if (field.Valid())
        ok = AddRow(db, list, layer, field);
    // A row that cannot be added gives up the whole list, so callers never receive a partly filled
    // one.
    if (!ok) {
        DlgListFree(list);
        ErrSet(kErrOutOfMemory);
        return {};
    }
    return list;
}

FieldId DbFieldListTag(DlgListHandle list, int row)
{
    const auto tag = DlgListGetTag(list, row, 0);
    return tag ? FieldId{static_cast<std::int32_t>(*tag)} : FieldId{};
}

int DbFieldListName(DlgListHandle list, int row, std::string& out)
{
    const auto text = DlgListGetText(list, row, 0);
    // A missing row text returns -1 and leaves out as it was.
    if (!text)
        return -1;
    out = *text;
    return 0;
}
