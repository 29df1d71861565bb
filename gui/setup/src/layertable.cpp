// The layer table: rows read from the map database, samples painted into bitmaps per row.
#include "setup/layertable.h"

#include "display/labels.h"
#include "display/themelegend.h"
#include "display/themes.h"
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

constexpr ColumnSpec kColumns[kLyrColCount] = {
    {kMsgLayerColPosition, DlgGridCell::Number, 44, false},
    {kMsgLayerColName, DlgGridCell::Text, 220, false},
    {kMsgLayerColVisible, DlgGridCell::Logical, 56, true},
    {kMsgLayerColStyle, DlgGridCell::Text, 64, false},
    {kMsgLayerColLabels, DlgGridCell::Logical, 56, true},
    {kMsgLayerColLabelStyle, DlgGridCell::Text, 80, false},
    {kMsgLayerColThemes, DlgGridCell::Logical, 60, true},
};

MapDatabase& Db()
{
    return *AppDatabase();
}

/// A layer's own style sample: the fill and outline of a region, a line across, or a symbol.
void PaintStyleSample(DcHandle dc, LayerId layer, int w, int h)
{
    DcSetBrush(dc, SolidBrush(ClrToRgb(ClrNumbered(kSysColourWindow))));
    DcSetPen(dc, Pen{PenStyle::Null});
    DcRectangle(dc, {0, 0, w, h}, ShapePartsMode::Fill);
    const int left = w / 4, right = 3 * w / 4;
    switch (static_cast<LayerType>(LyrGetType(Db(), layer))) {
    case LayerType::Region: {
        FillAttr fill;
        LineAttr line;
        LyrGetFillAttr(Db(), layer, kStyleAll, fill);
        LyrGetLineAttr(Db(), layer, kStyleAll, line);
        const bool filled = fill.pattern != 0 && !ClrIsNone(fill.foreground);
        Brush brush = SolidBrush(ClrToRgb(fill.foreground));
        if (!filled)
            brush.style = BrushStyle::Hollow;
        DcSetBrush(dc, brush);
        DcSetPen(dc, line.style != 0 && !ClrIsNone(line.colour)
                         ? Pen{PenStyle::Solid, ClrToRgb(line.colour), 1}
                         : Pen{PenStyle::Null});
        DcRectangle(dc, {left, 3, right, h - 3}, ShapePartsMode::Fill | ShapePartsMode::Outline);
        break;
    }
    case LayerType::Line: {
        LineAttr line;
        LyrGetLineAttr(Db(), layer, kStyleAll, line);
        DcSetPen(dc, Pen{PenStyle::Solid, ClrToRgb(line.colour), std::clamp(line.width / 14, 1, h / 3)});
        const DevicePoint points[] = {{left, h / 2}, {right, h / 2}};
        DcPolyline(dc, points);
        break;
    }
    case LayerType::Point:
    case LayerType::Dpoint: {
        SymbolAttr symbol;
        LyrGetSymbolAttr(Db(), layer, kStyleAll, symbol);
        const int r = std::max(2, h / 4);
        DcSetBrush(dc, SolidBrush(ClrToRgb(symbol.colour)));
        DcSetPen(dc, Pen{PenStyle::Null});
        DcRectangle(dc, {w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r}, ShapePartsMode::Fill);
        break;
    }
    default:
        break;
    }
}

/// The label style sample: the word of the sample in the label's colour, on its box when it has one.
void PaintLabelSample(DcHandle dc, LayerId layer, int w, int h)
{
    DcSetBrush(dc, SolidBrush(ClrToRgb(ClrNumbered(kSysColourWindow))));
    DcSetPen(dc, Pen{PenStyle::Null});
    DcRectangle(dc, {0, 0, w, h}, ShapePartsMode::Fill);
    LabelSettings labels;
    if (LblGetSettings(Db(), layer, LabelMask::kAll, labels) < 0)
        return;
    const std::string text = MsgText(kMsgLabelSample);
    DcSetTextColour(dc, ClrToRgb(ColourValue{labels.attr.text.colour}));
    const TextExtent extent = DcGetTextExtent(dc, text);
    DcMoveTo(dc, {(w - extent.width) / 2, (h + extent.height) / 2});
    DcTextOut(dc, text);
}

} // namespace

struct LayerTable::Row
{
    LayerId layer;
    std::int32_t position = -2;
    std::string name;
    bool visible = false;
    bool labels = false;
    bool themes = false;
    BitmapHandle style;
    BitmapHandle labelStyle;
};

struct LayerTable::Impl
{
    Dialog& dialog;
    std::uint16_t item;
    LayerTableCallback changed;
    LayerTableChoice chosen;
    std::vector<Row> rows;

    Impl(Dialog& d, std::uint16_t i, LayerTableCallback c, LayerTableChoice ch)
        : dialog(d), item(i), changed(std::move(c)), chosen(std::move(ch))
    {
    }

    void FreeRows()
    {
        for (Row& row : rows) {
            BitmapDelete(row.style);
            BitmapDelete(row.labelStyle);
        }
        rows.clear();
    }

    void Paint(BitmapHandle& bitmap, int column, LayerId layer, void (*paint)(DcHandle, LayerId, int, int))
    {
        const DlgGridCellSize size = DlgGridCellExtent(dialog, item, column);
        const int w = std::max(size.width, 8), h = std::max(size.height, 8);
        const DcHandle dc = DcOpenBitmap(bitmap, w, h);
        if (!dc)
            return;
        paint(dc, layer, w, h);
        bitmap = DcCloseBitmap(dc);
    }

    void Fill(Row& row)
    {
        const std::uint16_t position = LyrGetDrawPos(Db(), row.layer);
        row.position = position >= 0xFFFD ? -2 : position;
        row.name = LyrGetNameText(Db(), row.layer, kNameFull, kNameWithFile).value_or(std::string());
        row.visible = LyrGetState(Db(), row.layer, LayerState::kVisible) != 0;
        row.labels = LyrGetState(Db(), row.layer, LayerState::kLabelsOn) != 0;
        row.themes = ThmLayerHasThemes(row.layer) > 0;
        if (row.style)
            BitmapDelete(row.style), row.style = {};
        if (row.labelStyle)
            BitmapDelete(row.labelStyle), row.labelStyle = {};
        Paint(row.style, kLyrColStyle, row.layer, PaintStyleSample);
        Paint(row.labelStyle, kLyrColLabelStyle, row.layer, PaintLabelSample);
    }

    int RowOf(LayerId layer) const
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].layer == layer)
                return static_cast<int>(i);
        return -1;
    }

    std::optional<DlgGridValue> Get(int r, int column) const
    {
        if (r < 0 || r >= static_cast<int>(rows.size()))
            return std::nullopt;
        const Row& row = rows[static_cast<std::size_t>(r)];
        switch (column) {
        case kLyrColPosition:
            if (row.position < 0)
                return std::nullopt;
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
            return DlgGridValue{0, DlgGridPictureText(row.style.value), 0};
        case kLyrColLabelStyle:
            return DlgGridValue{0, DlgGridPictureText(row.labelStyle.value), 0};
        default:
            return std::nullopt;
        }
    }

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
            UndoDiscard();
            break;
        case kLyrColLabels:
            row.labels = on;
            LyrSetState(Db(), row.layer, LayerState::kLabelsOn, on ? LayerState::kLabelsOn : 0, 1);
            break;
        case kLyrColThemes: {
            ThemeHeader header;
            ThmGetHeader(row.layer, header);
            header.themesInUse = header.themesInUse > 0 ? 0 : 1;
            ThmSetHeader(row.layer, header);
            ThmAssignLegendFrames();
            row.themes = header.themesInUse > 0;
            break;
        }
        default:
            return false;
        }
        if (changed)
            changed(row.layer, column);
        return true;
    }

    void Moved(int from, int to)
    {
        if (from < 0 || from >= static_cast<int>(rows.size()))
            return;
        const LayerId layer = rows[static_cast<std::size_t>(from)].layer;
        // The rows run from the top of the draw order down: a row dragged upwards is drawn later.
        if (from > to)
            LyrMoveInOrder(Db(), layer, static_cast<int>(OrderMove::Up), from - to);
        else
            LyrMoveInOrder(Db(), layer, static_cast<int>(OrderMove::Down), to - from);
        Build(layer);
        if (changed)
            changed(layer, kLyrColPosition);
    }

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
            rows.push_back(row);
        }
        DlgListFree(list);
        for (Row& row : rows)
            Fill(row);
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            const auto key = [](const Row& r) { return r.position < 0 ? -1 : r.position; };
            return key(a) > key(b);
        });
        DlgGridReload(dialog, item);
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

LayerTable::LayerTable(Dialog& dialog, std::uint16_t item, LayerTableCallback changed,
                       LayerTableChoice chosen)
    : impl_(std::make_unique<Impl>(dialog, item, std::move(changed), std::move(chosen)))
{
    std::vector<DlgGridColumn> columns;
    for (const ColumnSpec& spec : kColumns)
        columns.push_back({MsgText(spec.title), spec.kind, spec.width, spec.editable, {}, false, -1});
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
    DlgSetItemGrid(dialog, item, std::move(columns), std::move(source));
}

LayerTable::~LayerTable()
{
    impl_->FreeRows();
}

void LayerTable::Rebuild()
{
    const int current = DlgGridCurrent(impl_->dialog, impl_->item);
    impl_->Build(LayerOfRow(current));
}

void LayerTable::RefreshLayer(LayerId layer)
{
    const int row = impl_->RowOf(layer);
    if (row < 0)
        return;
    impl_->Fill(impl_->rows[static_cast<std::size_t>(row)]);
    DlgGridRefreshRow(impl_->dialog, impl_->item, row);
}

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
