// The list routines shared by the selection and analysis dialogs (see lists.h).
#include "select/lists.h"

#include "db/database.h"
#include "db/fieldlists.h"
#include "db/fileslot.h"
#include "db/indexes.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/db.h"
#include "messages/select.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/message.h"
#include "selint.h"

#include <charconv>

namespace {

/// The index orders of the layer's file and of its linked file appended to the list.
bool AppendIndexOrders(MapDatabase& db, DlgListHandle list, LayerId layer, int classes)
{
    return static_cast<bool>(
        LyrIndexList(db, layer, list, classes, PartRequest::kOwn | PartRequest::kLinked));
}

bool Disable(DlgListHandle list, int row)
{
    return DlgListRowState(list, row, DlgRowOp::Disable) == 1;
}

/// The tag on column 1 that tells an order's row from a field's.
inline constexpr std::uint32_t kOrderRowFlag = 1;

} // namespace

// Selection is carried over by layer, not by row number, so it survives a fresh list that is
// ordered differently or has lost some layers. A layer missing from the fresh list is skipped. The
// result is 0 in every case.
int SelListRestore(MapDatabase& db, DlgListHandle fresh, DlgListHandle previous, int flags)
{
    DlgListRowState(fresh, 0, DlgRowOp::ClearAll);
    bool any = false;
    if (previous && DlgListExists(previous)) {
        // With kRestoreSelectedOnly the walk takes just the selected rows of the previous list;
        // otherwise every row it yields is looked up and selected in the fresh one.
        const int rowFlags = (flags & kRestoreSelectedOnly) != 0 ? kListSelectedOnly : 0;
        for (int row = LyrListNextItem(db, previous, -1, rowFlags); row >= 0;
             row = LyrListNextItem(db, previous, row, rowFlags)) {
            const int at = LyrListFindLayer(db, fresh, LyrListItemLayer(db, previous, row), 0);
            if (at >= 0 && DlgListRowState(fresh, at, DlgRowOp::Select) == 1)
                any = true;
        }
    }
    // Nothing could be carried over, because there was no previous list or none of its layers
    // remains, so the first row is marked instead.
    if (!any)
        DlgListRowState(fresh, 0, DlgRowOp::Mark);
    return 0;
}

// Shows the message itself when nothing is selected, so a caller such as LocAcceptRun just stops
// on 0. The count ends at the first hit, since one selected record settles the answer.
int SelHasSelection(MapDatabase& db, LayerId layer)
{
    const DlgListGuard one(LyrListCreate(db, layer, 0));
    if (one.get() && FlgCountRecords(db, one.get(), SelectionFlag, SelectionFlag, kCountStopFirst) > 0)
        return 1;
    MsgBox(WindowFrame(), MsgText(kMsgSelNoSelection), MsgText(kMsgSelCaption), MsgBoxStyle::IconExclamation);
    return 0;
}

// Handle value 42 with the rest "abc" gives "42~abc". FindListItemByKey reads the number in front
// of the tilde back into a handle.
std::string SelListReference(DlgListHandle list, std::string_view rest)
{
    std::string text = std::to_string(list.value);
    text += '~';
    text += rest;
    return text;
}

// Changes the caller's text: once a tilde is found, the text is cut to the part before it, even if
// the call then returns -1.
std::int32_t FindListItemByKey(MapDatabase& db, std::string& text)
{
    const auto tilde = text.find('~');
    if (tilde == std::string::npos)
        return -1;
    text.resize(tilde);
    std::uint32_t handle = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), handle);
    // The whole prefix must be a number: "12x" stops early, an empty prefix does not parse, and a
    // value too large for 32 bits reports a range error.
    if (ec != std::errc{} || end != text.data() + text.size())
        return -1;
    const DlgListHandle list{handle};
    const int row = DlgListFind(list, DlgFind::SelectedAlso, {});
    if (row < 0)
        return -1;
    return LyrListItemLayer(db, list, row).value;
}

// On -1 the output is left untouched, because the cell is fetched before anything is written.
int ListRowRead(DlgListHandle list, int row, ListRowValue& out)
{
    const auto cell = DlgListGetCell(list, row, 0);
    if (!cell)
        return -1;
    out.text = cell->bytes.substr(0, kListRowTextMax);
    out.tag = cell->tag;
    // The tag of column 1 is kOrderRowFlag for rows that FieldListWithIndexes appended as orders.
    // A row without the tag reads as 0.
    out.value = static_cast<std::uint16_t>(DlgListGetTag(list, row, 1).value_or(0) & 0xFFFF);
    const std::string mark = MsgText(kMsgSelIndexMark);
    // An empty mark would be found at position 0 and leave the name empty, so it counts as not
    // found.
    const auto at = mark.empty() ? std::string::npos : out.text.find(mark);
    out.name = at == std::string::npos ? out.text : out.text.substr(0, at);
    return 0;
}

DlgListHandle FieldListWithIndexes(MapDatabase& db, LayerId layer, int indexRequest, std::uint16_t columnMask,
                                   std::uint32_t listFlags)
{
    DlgListGuard list(DbFieldListCreate(db, layer, FieldId{}, columnMask, listFlags));
    if (!list.get())
        return {};
    // The row count before the append is the boundary: rows from here on are orders, rows below it
    // are fields.
    const int fields = DlgListCounts(list.get())->rows;
    if (!AppendIndexOrders(db, list.get(), layer, indexRequest & kIndexRequestOrders))
        return {};
    const int rows = DlgListCounts(list.get())->rows;
    for (int row = fields; row < rows; ++row) {
        // The tag has to be set before the sort, since afterwards a row's position no longer tells
        // its kind.
        SLISTPUTTAG(list.get(), row, 1, kOrderRowFlag);
        // A record order (of the file or of its linked file) is no key to search by.
        if ((DlgListGetTag(list.get(), row, 0).value_or(0) & 0xFF) == kIdxSlotOrder)
            Disable(list.get(), row);
    }
    // Sorting by text brings a column and the order of the same name next to each other, which the
    // pairwise loop below relies on.
    DlgListSort(list.get(), 0, static_cast<std::uint32_t>(DlgSortKey::Text), false);

    const std::string mark = MsgText(kMsgSelIndexMark);
    const std::string unknown = MsgText(kMsgIndexUnknownName);
    for (int row = 0; row < rows; ++row)
        if (DlgListGetText(list.get(), row, 0).value_or("") == unknown)
            Disable(list.get(), row); // an order the database cannot describe is none to search
    for (int row = rows - 1; row >= 1; --row) {
        const std::string upper = DlgListGetText(list.get(), row, 0).value_or("");
        const std::string lower = DlgListGetText(list.get(), row - 1, 0).value_or("");
        if (upper.starts_with('*'))
            Disable(list.get(), row);
        if (upper != lower)
            continue;
        // A column that is also an index: the order's row stays, named as the column and marked.
        const bool upperIsOrder = DlgListGetTag(list.get(), row, 1).value_or(0) != 0;
        const bool lowerIsOrder = DlgListGetTag(list.get(), row - 1, 1).value_or(0) != 0;
        // Two fields or two orders with equal text are not a column and its index, so neither is
        // renamed.
        if (upperIsOrder == lowerIsOrder)
            continue;
        const int keep = upperIsOrder ? row : row - 1;
        const int drop = upperIsOrder ? row - 1 : row;
        // The cell is rewritten with text and tag together, so the tag is read first and passed
        // back in.
        const auto tag = DlgListGetTag(list.get(), keep, 0).value_or(0);
        const std::string text = (upper + mark).substr(0, kListRowTextMax);
        if (!DlgListSetCell(list.get(), keep, 0, text, tag))
            return {};
        Disable(list.get(), drop);
    }
    // The loop above stops at row 1, because each row is compared with the one above it, so the
    // star test for row 0 is made here.
    if (rows > 0 && DlgListGetText(list.get(), 0, 0).value_or("").starts_with('*'))
        Disable(list.get(), 0);
    return list.release();
}

std::int32_t ListRecordCount(MapDatabase& db, DlgListHandle layers)
{
    std::int32_t sum = 0;
    for (const LayerId layer : sel::ListLayers(db, layers, kListSelectedOnly)) {
        std::int32_t total = 0;
        std::int32_t deleted = 0;
        // A layer whose count fails adds nothing. One with 120 records, 20 of them deleted, adds
        // 100.
        if (LyrCountRecords(db, layer, total, &deleted) >= 0)
            sum += total - deleted;
    }
    return sum;
}
