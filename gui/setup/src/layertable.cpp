// The layer table: rows read from the map database, samples painted into bitmaps per row.
#include "setup/layertable.h"

#include "display/labels.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "graf/sample.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"
#include "messages/setup.h"
#include "platform/colour.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/dlggrid.h"
#include "platform/dlglist.h"
#include "qel/message.h"
#include "shell/lifecycle.h"
#include "sys/textattr.h"
#include "sys/undo.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// The column titles, kinds and widths (logical pixels).
struct ColumnSpec
{
    MessageNumber title;
    DlgGridCell kind;
    int width;
    bool editable;
};

// The entry order has to match the kLyrCol numbers: the constructor hands the columns to the grid
// by position, while Get, Put and Fill pick them by number.
constexpr ColumnSpec kColumns[kLyrColCount] = {
    {kMsgLayerColPosition, DlgGridCell::Number, 44, false},
    {kMsgLayerColName, DlgGridCell::Text, 220, false},
    {kMsgLayerColVisible, DlgGridCell::Logical, 56, true},
    {kMsgLayerColStyle, DlgGridCell::Text, 64, false},
    {kMsgLayerColLabels, DlgGridCell::Logical, 56, true},
    {kMsgLayerColLabelStyle, DlgGridCell::Text, 80, false},
    {kMsgLayerColThemes, DlgGridCell::Logical, 60, true},
};

// The database is looked up afresh on each call and dereferenced as it comes, so a map database
// has to exist whenever the table is filled, edited or reordered.
MapDatabase& Db()
{
    return *AppDatabase();
}

/// Fills a sample bitmap with the window background.
void ClearSample(DcHandle dc, int w, int h)
{
    DcSetBrush(dc, SolidBrush(ClrToRgb(ClrNumbered(kSysColourWindow))));
    DcSetPen(dc, Pen{PenStyle::Null});
    DcRectangle(dc, {0, 0, w, h}, ShapePartsMode::Fill);
}

/// Device pixels of a page length (thousandths of an inch) on the sample's context, at least 1.
int PagePixels(DcHandle dc, int pageUnits)
{
    // Measuring 100 pixels instead of one keeps precision in whole-number arithmetic, and the
    // floor of 1 prevents a division by zero. If 100 pixels span 1042 page units, a length of 50
    // gives 5000 / 1042 = 4 pixels.
    const int perPage = std::max(SGrafPixelsToPage(dc, 100), 1); // page units in 100 pixels
    return std::max(1, pageUnits * 100 / perPage);
}

/// A layer's own style sample, drawn by the graphics layer as the map draws it: a region's fill
/// and outline in a box, a line across, or one symbol, in the middle half of the cell.
void StyleSampleOf(MapDatabase& db, DcHandle dc, LayerId layer, int w, int h)
{
    ClearSample(dc, w, h);
    const DeviceRect middle{w / 4, 0, 3 * w / 4, h};
    GraphicAttr style{};
    switch (static_cast<LayerType>(LyrGetType(db, layer))) {
    case LayerType::Region: {
        LyrGetFillAttr(db, layer, kStyleAll, style.fill);
        LyrGetLineAttr(db, layer, kStyleAll, style.line);
        style.drawFlags = kDrawFill | kDrawOutline;
        // Half the outline's width plus two pixels keeps a thick outline inside the cell, since a
        // stroke extends to both sides of its edge. An outline 6 pixels wide gives an inset of 5.
        const int inset = PagePixels(dc, style.line.width) / 2 + 2;
        SGrafDrawSample(dc, {middle.xmin + inset, inset, middle.xmax - inset, h - inset}, SampleShape::Box,
                        style);
        break;
    }
    case LayerType::Line:
        LyrGetLineAttr(db, layer, kStyleAll, style.line);
        SGrafDrawSample(dc, middle, SampleShape::Line, style);
        break;
    case LayerType::Point:
    case LayerType::Dpoint:
        LyrGetSymbolAttr(db, layer, kStyleAll, style.symbol);
        SGrafDrawSample(dc, middle, SampleShape::Symbol, style);
        break;
    // Other layer types have no style of their own to draw, so their cell keeps the plain window
    // background.
    default:
        break;
    }
}

/// The label style sample: a text in the layer's label style, sized to the cell, on its box and
/// shadow when the style has them.
void LabelSampleOf(MapDatabase& db, DcHandle dc, LayerId layer, int w, int h)
{
    ClearSample(dc, w, h);
    LabelSettings labels;
    // A negative result leaves the cell as the cleared background, which is why clearing comes
    // first.
    if (LblGetSettings(db, layer, LabelMask::kAll, labels) < 0)
        return;
    GraphicAttr style = labels.attr;
    if (style.text.face.empty()) // a layer never labelled: the face its labels would start with
        style.text.face = TextAttrInit(0, 0, kColourBlack.value, false, false).face;
    DeviceRect box{1, 1, w - 1, h - 1};
    // The box gives up a strip of s pixels at its xmax and ymin edges, and the shadow is shifted
    // by the same s, so both fit in the cell. A height of 40 gives s = 4; a height of 16 would
    // give 1 and is raised to 2.
    if ((style.drawFlags & kDrawTextBox) != 0 && (style.drawFlags & kDrawShadow) != 0) {
        const int s = std::max(h / 10, 2);
        box.xmax -= s;
        box.ymin += s;
        style.shadow.dx = static_cast<std::int16_t>(s);
        style.shadow.dy = static_cast<std::int16_t>(-s);
    }
    // The text is as high as the box (page units to hundredths of a point: 7.2), upright, centred
    // on the box, without margins or a second size.
    style.text.size = static_cast<std::uint16_t>(
        std::clamp(SGrafPixelsToPage(dc, box.ymax - box.ymin) * 72 / 10, 100, static_cast<int>(UINT16_MAX)));
    style.text.rotation = 0;
    style.text.marginLeft = style.text.marginTop = style.text.marginRight = style.text.marginBottom = 0;
    style.text.offset = 0;
    style.text.lineSpacing = 0;
    style.text.horizontal = kTextCentred;
    style.text.vertical = kTextMiddle;
    style.drawFlags |= kDrawFill | kDrawOutline;
    SGrafDrawSample(dc, box, SampleShape::Text, style, MsgText(kMsgLabelSample));
}

} // namespace

// One layer's values as last read by Fill; the grid is served from these copies, not from the
// database. A row does not release its two bitmaps when destroyed: FreeRows and Fill do that, so
// two filled copies of a row must never both be released.
struct LayerTable::Row
{
    LayerId layer;
    // Zero-based place in the draw order; a negative value means the layer has none.
    std::int32_t position = -2;
    std::string name;
    bool visible = false;
    bool labels = false;
    bool themes = false;
    bool plain = false; // a plain table's layer: nothing to show, label or theme
    BitmapHandle style;
    BitmapHandle labelStyle;
};

struct LayerTable::Impl
{
    Dialog& dialog;
    std::uint16_t item;
    // Called after an edit or a move has been carried out; may be empty.
    LayerTableCallback changed;
    // Told the layer of the current row, both when the user changes rows and at the end of Build;
    // may be empty.
    LayerTableChoice chosen;
    std::vector<Row> rows;

    Impl(Dialog& d, std::uint16_t i, LayerTableCallback c, LayerTableChoice ch)
        : dialog(d), item(i), changed(std::move(c)), chosen(std::move(ch))
    {
    }

    // Has to run before the rows are dropped, because the bitmap handles are held nowhere else.
    void FreeRows()
    {
        for (Row& row : rows) {
            BitmapDelete(row.style);
            BitmapDelete(row.labelStyle);
        }
        rows.clear();
    }

    // Draws one sample at the size of its grid cell, at least 8 by 8 pixels so that a collapsed
    // column still gives a usable bitmap. If the context cannot be opened, the handle stays as it
    // was passed in, which for Fill is empty.
    void Paint(BitmapHandle& bitmap, int column, LayerId layer,
               void (*paint)(MapDatabase&, DcHandle, LayerId, int, int))
    {
        const DlgGridCellSize size = DlgGridCellExtent(dialog, item, column);
        const int w = std::max(size.width, 8), h = std::max(size.height, 8);
        const DcHandle dc = DcOpenBitmap(bitmap, w, h);
        if (!dc)
            return;
        paint(Db(), dc, layer, w, h);
        bitmap = DcCloseBitmap(dc);
    }

    // Reads everything again for row.layer, which must already be set. Both Build and RefreshLayer
    // rely on it, so it has to work on new rows and on rows that already hold bitmaps.
    void Fill(Row& row)
    {
        const std::uint16_t position = LyrGetDrawPos(Db(), row.layer);
        // Values from 0xFFFD up are markers rather than places in the order, and all become -2.
        // Position 0 stays 0.
        row.position = position >= 0xFFFD ? -2 : position;
        row.name = LyrGetNameText(Db(), row.layer, kNameFull, kNameWithFile).value_or(std::string());
        row.visible = LyrGetState(Db(), row.layer, LayerState::kVisible) != 0;
        row.labels = LyrGetState(Db(), row.layer, LayerState::kLabelsOn) != 0;
        row.themes = ThmLayerHasThemes(row.layer) > 0;
        row.plain = LyrGetType(Db(), row.layer) == static_cast<int>(LayerType::Notype);
        // The old bitmap is released before its replacement is painted, and the handle is emptied
        // so that a failed Paint leaves no reference to a deleted bitmap.
        if (row.style)
            BitmapDelete(row.style), row.style = {};
        if (row.labelStyle)
            BitmapDelete(row.labelStyle), row.labelStyle = {};
        Paint(row.style, kLyrColStyle, row.layer, LyrtabStyleSample);
        Paint(row.labelStyle, kLyrColLabelStyle, row.layer, LyrtabLabelSample);
    }

    int RowOf(LayerId layer) const
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].layer == layer)
                return static_cast<int>(i);
        return -1;
    }

    // Answers from the cached rows. No value comes back for a row or column out of range, or for
    // the position of a layer that has none.
    std::optional<DlgGridValue> Get(int r, int column) const
    {
        if (r < 0 || r >= static_cast<int>(rows.size()))
            return std::nullopt;
        const Row& row = rows[static_cast<std::size_t>(r)];
        switch (column) {
        case kLyrColPosition:
            if (row.position < 0)
                return std::nullopt;
            // Positions are stored from 0 but shown from 1, so the bottom layer of the draw order
            // reads 1.
            return DlgGridValue{row.position + 1, {}, 0};
        case kLyrColName:
            return DlgGridValue{0, row.name, 0};
        case kLyrColVisible:
            return DlgGridValue{row.visible ? 1 : 0, {}, 0};
        case kLyrColLabels:
            return DlgGridValue{row.labels ? 1 : 0, {}, 0};
        case kLyrColThemes:
            return DlgGridValue{row.themes ? 1 : 0, {}, 0};
        case kLyrColStyle:
            // The picture text is made from the bitmap's handle, so after the bitmap is replaced
            // the grid has to ask again; Build and RefreshLayer both end by telling it to.
            return DlgGridValue{0, DlgGridPictureText(row.style.value), 0};
        case kLyrColLabelStyle:
            return DlgGridValue{0, DlgGridPictureText(row.labelStyle.value), 0};
        default:
            return std::nullopt;
        }
    }

    // Applies a switched cell to the cached row and to the layer itself. False means nothing was
    // changed: the row is out of range, the layer is a plain table, or the column cannot be
    // edited.
    bool Put(int r, int column, bool on)
    {
        if (r < 0 || r >= static_cast<int>(rows.size()))
            return false;
        Row& row = rows[static_cast<std::size_t>(r)];
        if (LyrGetType(Db(), row.layer) == static_cast<int>(LayerType::Notype))
            return false;
        switch (column) {
        case kLyrColVisible:
            row.visible = on;
            LyrSetState(Db(), row.layer, LayerState::kVisible, on ? LayerState::kVisible : 0, 1);
            // Changing visibility discards the pending undo; the label and theme switches leave it
            // alone.
            UndoDiscard();
            break;
        case kLyrColLabels:
            row.labels = on;
            LyrSetState(Db(), row.layer, LayerState::kLabelsOn, on ? LayerState::kLabelsOn : 0, 1);
            break;
        case kLyrColThemes: {
            ThemeHeader header;
            ThmGetHeader(row.layer, header);
            // The new state is the opposite of what the header holds, not the value of on: 3
            // becomes 0, and 0 becomes 1. The row then takes its state from the header.
            header.themesInUse = header.themesInUse > 0 ? 0 : 1;
            ThmSetHeader(row.layer, header);
            ThmAssignLegendFrames();
            row.themes = header.themesInUse > 0;
            break;
        }
        default:
            return false;
        }
        // Comes last, so the listener finds both the row and the layer already updated.
        if (changed)
            changed(row.layer, column);
        return true;
    }

    // Turns a dragged row into a move in the draw order: from row 5 to row 2 is three places up,
    // from 2 to 5 three places down.
    void Moved(int from, int to)
    {
        if (from < 0 || from >= static_cast<int>(rows.size()))
            return;
        // Copied out now because Build empties the rows, and the layer is needed afterwards.
        const LayerId layer = rows[static_cast<std::size_t>(from)].layer;
        // The rows run from the top of the draw order down: a row dragged upwards is drawn later.
        if (from > to)
            LyrMoveInOrder(Db(), layer, static_cast<int>(OrderMove::Up), from - to);
        else
            LyrMoveInOrder(Db(), layer, static_cast<int>(OrderMove::Down), to - from);
        // The rows are read again instead of shifted here, so the table shows the order the
        // database really has after the move.
        Build(layer);
        if (changed)
            changed(layer, kLyrColPosition);
    }

    // Replaces all rows and makes the row of keep current again, or the first row if that layer is
    // no longer listed. LayerId{-1} therefore selects the first row.
    void Build(LayerId keep)
    {
        FreeRows();
        // Rows in draw order, top layer first, so that dragging a row moves it in that order;
        // tables without a position follow.
        DlgListHandle list = LyrListCreate(Db(), LayerId{-1}, LayerMask::kAll);
        const int count = list ? DlgListCounts(list)->rows : 0;
        for (int i = 0; i < count; ++i) {
            Row row;
            row.layer = LyrListItemLayer(Db(), list, i);
            // Rows are copied into the vector while their bitmap handles are still empty; the
            // samples are painted only once all rows are in place.
            rows.push_back(row);
        }
        DlgListFree(list);
        for (Row& row : rows)
            Fill(row);
        // Highest position first, with -1 standing in for rows without one: positions 0, -2, 3 end
        // up as 3, 0, -2. The stable sort keeps rows without a position in the order of the list.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            const auto key = [](const Row& r) { return r.position < 0 ? -1 : r.position; };
            return key(a) > key(b);
        });
        // The grid must learn the new row count before a current row is set in it.
        DlgGridReload(dialog, item);
        // With no rows there is no layer to report, so chosen is not called.
        if (rows.empty())
            return;
        int current = RowOf(keep);
        if (current < 0)
            current = 0;
        DlgGridSetCurrent(dialog, item, current);
        if (chosen)
            chosen(rows[static_cast<std::size_t>(current)].layer);
    }
};

// Sets up the columns and callbacks only; the table has no rows until Rebuild is called.
LayerTable::LayerTable(Dialog& dialog, std::uint16_t item, LayerTableCallback changed,
                       LayerTableChoice chosen)
    : impl_(std::make_unique<Impl>(dialog, item, std::move(changed), std::move(chosen)))
{
    std::vector<DlgGridColumn> columns;
    for (const ColumnSpec& spec : kColumns)
        columns.push_back({MsgText(spec.title), spec.kind, spec.width, spec.editable, {}, false, -1});
    // The callbacks hold a bare pointer to the Impl and do not keep it alive, so the grid must not
    // call them once the table is destroyed.
    Impl* impl = impl_.get();
    DlgGridSource source;
    source.rowCount = [impl] { return static_cast<int>(impl->rows.size()); };
    source.get = [impl](int row, int column) { return impl->Get(row, column); };
    source.put = [impl](int row, int column, const DlgGridValue& value) {
        return impl->Put(row, column, value.number != 0);
    };
    source.currentChanged = [impl](int row) {
        if (row >= 0 && row < static_cast<int>(impl->rows.size()) && impl->chosen)
            impl->chosen(impl->rows[static_cast<std::size_t>(row)].layer);
    };
    source.rowMoved = [impl](int from, int to) { impl->Moved(from, to); };
    // A plain table's row shows its states, but they are not the user's to change there.
    source.fixed = [impl](int row, int) {
        return row >= 0 && row < static_cast<int>(impl->rows.size()) &&
               impl->rows[static_cast<std::size_t>(row)].plain;
    };
    DlgSetItemGrid(dialog, item, std::move(columns), std::move(source));
}

LayerTable::~LayerTable()
{
    impl_->FreeRows();
}

// Remembers the current row by its layer rather than its number, so the selection follows the
// layer to its new place. The layer is looked up before Build clears the rows.
void LayerTable::Rebuild()
{
    const int current = DlgGridCurrent(impl_->dialog, impl_->item);
    impl_->Build(LayerOfRow(current));
}

// Updates one row where it stands and calls neither callback. A changed draw position shows as a
// new number but does not move the row; that takes Rebuild.
void LayerTable::RefreshLayer(LayerId layer)
{
    const int row = impl_->RowOf(layer);
    if (row < 0)
        return;
    impl_->Fill(impl_->rows[static_cast<std::size_t>(row)]);
    DlgGridRefreshRow(impl_->dialog, impl_->item, row);
}

// Gives LayerId{-1} for a row out of range, such as when the grid has no current row.
LayerId LayerTable::LayerOfRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(impl_->rows.size()))
        return LayerId{-1};
    return impl_->rows[static_cast<std::size_t>(row)].layer;
}

int LayerTable::RowCount() const
{
    return static_cast<int>(impl_->rows.size());
}

void LyrtabStyleSample(MapDatabase& db, DcHandle dc, LayerId layer, int w, int h)
{
    StyleSampleOf(db, dc, layer, w, h);
}

void LyrtabLabelSample(MapDatabase& db, DcHandle dc, LayerId layer, int w, int h)
{
    LabelSampleOf(db, dc, layer, w, h);
}
