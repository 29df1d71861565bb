// Layer lists: dialog-library lists whose rows carry a layer's full name (tagged with its id) and
// its description (tagged 65535).
#include "lyrint.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"

using namespace lyr;

namespace {

constexpr int kColumns = 2;
// Column 1 cells carry this tag until LyrListTagOrder overwrites them with draw positions, so code
// that runs after a draw order sort can't rely on finding it there.
constexpr std::uint32_t kDescriptionTag = 65535;

// The id widens through a signed 32-bit value, so an id of -1 becomes 0xFFFFFFFF and can't be
// taken for the description tag 65535. LyrListItemLayer narrows the tag back the same way.
std::uint32_t TagOf(LayerId id)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(id.value));
}

// A state counts only when the dialog library answers exactly 1; any other answer is taken as not
// enabled or not selected.
bool RowPasses(DlgListHandle list, int row, int flags)
{
    if (!(flags & kListTakeDisabled) && DlgListRowState(list, row, DlgRowOp::IsEnabled) != 1)
        return false;
    if ((flags & kListSelectedOnly) && DlgListRowState(list, row, DlgRowOp::IsSelected) != 1)
        return false;
    return true;
}

// A list whose counts can't be read is treated as having no rows, so the loops built on this
// simply do nothing.
int RowCount(DlgListHandle list)
{
    const auto size = DlgListCounts(list);
    return size ? size->rows : 0;
}

} // namespace

// The row must already exist. If the second cell fails, the first stays written; the callers clean
// up by deleting the row or freeing the whole list.
int LyrListPutRow(MapDatabase& db, DlgListHandle list, LayerId id, int row)
{
    LayerLock layer(db, id, Access::Read);
    if (!layer)
        return kDbFailed;
    if (!DlgListSetCell(list, row, 0, layer->settings.name, TagOf(id)) ||
        !DlgListSetCell(list, row, 1, layer->settings.description, kDescriptionTag))
        return kDbFailed;
    return kDbOk;
}

int LyrListAddRow(MapDatabase& db, DlgListHandle list, LayerId id)
{
    const int row = DlgListAppendRow(list);
    if (row < 0)
        return kDbFailed;
    // A row that can't be filled is taken out again, so a failed call leaves no blank row behind.
    if (LyrListPutRow(db, list, id, row) != kDbOk) {
        DlgListDeleteRow(list, row);
        return kDbFailed;
    }
    return kDbOk;
}

// The mask matters only when the id is -1; any other id gives a list of that one layer. If a row
// can't be filled, the half-built list is freed and an empty handle returned.
DlgListHandle LyrListCreate(MapDatabase& db, LayerId id, std::uint16_t mask)
{
    // The ids are gathered before the list exists because the list is created with its row count.
    std::vector<LayerId> ids;
    if (id.value != -1)
        ids.push_back(id);
    else
        for (LayerId l = LyrNextByMask(db, mask, kNoLayer); l.value >= 0; l = LyrNextByMask(db, mask, l))
            ids.push_back(l);
    const DlgListHandle list = DlgListCreate(static_cast<int>(ids.size()), kColumns, 0);
    if (!list)
        return {};
    for (std::size_t row = 0; row < ids.size(); ++row) {
        if (LyrListPutRow(db, list, ids[row], static_cast<int>(row)) != kDbOk) {
            DlgListFree(list);
            return {};
        }
    }
    return list;
}

// Rows follow the order of the bytes, and a repeated id gets a row each time. No bytes means no
// list at all, and one id that can't be locked discards the whole list.
DlgListHandle LyrListFromBytes(MapDatabase& db, std::span<const std::uint8_t> ids)
{
    if (ids.empty())
        return {};
    const DlgListHandle list = DlgListCreate(static_cast<int>(ids.size()), kColumns, 0);
    if (!list)
        return {};
    for (std::size_t row = 0; row < ids.size(); ++row) {
        if (LyrListPutRow(db, list, LayerId{ids[row]}, static_cast<int>(row)) != kDbOk) {
            DlgListFree(list);
            return {};
        }
    }
    return list;
}

// Pass -1 to start at row 0, then the last result to go on: after 4 the search begins at row 5.
int LyrListNextItem(MapDatabase&, DlgListHandle list, int after, int flags)
{
    const int rows = RowCount(list);
    for (int row = std::max(0, after + 1); row < rows; ++row)
        if (RowPasses(list, row, flags))
            return row;
    return kDbNotFound;
}

int LyrListFindLayer(MapDatabase&, DlgListHandle list, LayerId id, int flags)
{
    // The search itself knows nothing of the flags. Its single hit is tested afterwards, and no
    // further row is tried if that one fails.
    const int row = DlgListFind(list, DlgFind::ByTag, DlgFindKey{TagOf(id), {}}, 0, 0);
    if (row < 0 || !RowPasses(list, row, flags))
        return kDbNotFound;
    return row;
}

// Rows are rebuilt from the layer ids rather than copied cell by cell, so the copy shows the
// layers' present names and descriptions. A row whose layer can't be locked makes the whole copy
// fail.
DlgListHandle LyrListCopy(MapDatabase& db, DlgListHandle list, int flags)
{
    std::vector<int> rows;
    for (int row = LyrListNextItem(db, list, -1, flags); row >= 0;
         row = LyrListNextItem(db, list, row, flags))
        rows.push_back(row);
    const DlgListHandle copy = DlgListCreate(static_cast<int>(rows.size()), kColumns, 0);
    if (!copy)
        return {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row numbers close up in the copy: if source rows 1 and 4 pass the flags, they become
        // rows 0 and 1.
        const int row = static_cast<int>(i);
        if (LyrListPutRow(db, copy, LyrListItemLayer(db, list, rows[i]), row) != kDbOk) {
            DlgListFree(copy);
            return {};
        }
        // LyrListPutRow sets only text and tags, so the disabled and selected states have to be
        // carried over separately.
        if (DlgListRowState(list, rows[i], DlgRowOp::IsEnabled) != 1)
            DlgListRowState(copy, row, DlgRowOp::Disable);
        if (DlgListRowState(list, rows[i], DlgRowOp::IsSelected) == 1)
            DlgListRowState(copy, row, DlgRowOp::Select);
    }
    return copy;
}

LayerId LyrListItemLayer(MapDatabase&, DlgListHandle list, int row)
{
    const auto tag = DlgListGetTag(list, row, 0);
    if (!tag)
        return kNoLayer;
    return LayerId{static_cast<std::int16_t>(static_cast<std::int32_t>(*tag))};
}

std::optional<std::string> LyrListItemText(MapDatabase&, DlgListHandle list, int row)
{
    return DlgListGetText(list, row, 0);
}

std::optional<std::string> LyrListColumnText(MapDatabase&, DlgListHandle list, int row)
{
    if (RowCount(list) == 0)
        return std::nullopt;
    return DlgListGetText(list, row, 1);
}

// Replaces the tags of column 1 with draw positions, which LyrListSort needs as its key. The text
// stays as it was. Reading a position may first rebuild a stale draw order.
void LyrListTagOrder(MapDatabase& db, DlgListHandle list)
{
    const int rows = RowCount(list);
    for (int row = 0; row < rows; ++row)
        SLISTPUTTAG(list, row, 1, LyrOrderGetPos(db, LyrListItemLayer(db, list, row)));
}

void LyrListSort(MapDatabase& db, DlgListHandle list, int how, std::uint32_t extraKeys)
{
    const auto tag = static_cast<std::uint32_t>(DlgSortKey::Tag);
    const auto text = static_cast<std::uint32_t>(DlgSortKey::Text);
    switch (how) {
    case kSortByTag:
        DlgListSort(list, 0, tag | extraKeys, false);
        break;
    case kSortByName:
        DlgListSort(list, 0, text | extraKeys, false);
        break;
    case kSortByNameDescending:
        DlgListSort(list, 0, text | extraKeys, true);
        break;
    case kSortByDrawOrder:
        // The positions must be in the tags before the sort reads them. The sort is descending, so
        // positions 0, 1, 2 are listed as 2, 1, 0, with the topmost layer first.
        LyrListTagOrder(db, list);
        DlgListSort(list, 1, tag | extraKeys, true);
        break;
    default:
        DlgListSort(list, 0, extraKeys, false);
        break;
    }
}

// Gives one byte per row in row order, the form that LyrListFromBytes takes. Row states are not
// part of it.
std::vector<std::uint8_t> LyrListToBytes(MapDatabase& db, DlgListHandle list)
{
    std::vector<std::uint8_t> ids;
    const int rows = RowCount(list);
    for (int row = 0; row < rows; ++row)
        ids.push_back(static_cast<std::uint8_t>(LyrListItemLayer(db, list, row).value));
    return ids;
}
