// Drop lists of styles. See stylechoice.h.
#include "stylechoice.h"

#include "platform/text.h"
#include "registry.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>

namespace {

/// The samples' size in logical pixels: patterns and lines wide enough to show their repeat,
/// symbols square.
constexpr QSize kPatternSample{56, 18};
constexpr QSize kSymbolSample{22, 22};
/// Rows shown before the list scrolls.
constexpr int kVisibleRows = 14;
/// The characters of a title that the closed list keeps room for; the open list shows them all.
constexpr int kShownTitle = 14;

QSize SampleSize(DlgStyleKind kind)
{
    return kind == DlgStyleKind::Symbol ? kSymbolSample : kPatternSample;
}

/// The application's style, except that a drop list opens as a list of kVisibleRows rows that
/// scrolls: styles that open it as a menu over the current row show every row, up to the screen's
/// height, whatever the list asks for.
class ScrollingListStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QStyle* ScrollingList()
{
    // Made for the running application and ended with it, before its own style.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new ScrollingListStyle;
        style->setParent(qApp);
    }
    return style.data();
}

void AddRow(QComboBox& combo, DlgStyleKind kind, std::int32_t code)
{
    const QSize size = SampleSize(kind);
    QIcon icon;
    const BitmapHandle bitmap = DlgStyleSampleBitmap(kind, code, size.width(), size.height());
    if (const QImage* image = BitmapImage(bitmap))
        icon = QIcon(QPixmap::fromImage(*image));
    BitmapDelete(bitmap);
    combo.addItem(icon, QString::fromStdString(TextToUtf8(DlgStyleTitle(kind, code))), QVariant(code));
}

} // namespace

std::optional<DlgStyleKind> StyleChoiceKind(DlgControlType type)
{
    switch (type) {
    case DlgControlType::FillStyle:
        return DlgStyleKind::Fill;
    case DlgControlType::LineStyle:
        return DlgStyleKind::Line;
    case DlgControlType::Symbol:
        return DlgStyleKind::Symbol;
    default:
        return std::nullopt;
    }
}

void StyleChoiceShow(QComboBox& combo, DlgStyleKind kind, std::int32_t code)
{
    if (combo.count() == 0) {
        combo.setIconSize(SampleSize(kind));
        combo.setStyle(ScrollingList());
        combo.setMaxVisibleItems(kVisibleRows);
        combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo.setMinimumContentsLength(kShownTitle);
        for (const std::int32_t each : DlgStyleCodes(kind))
            AddRow(combo, kind, each);
    }
    int row = combo.findData(QVariant(code));
    if (row < 0) {
        AddRow(combo, kind, code);
        row = combo.count() - 1;
    }
    combo.setCurrentIndex(row);
}

std::optional<std::int32_t> StyleChoiceCode(const QComboBox& combo)
{
    if (combo.currentIndex() < 0)
        return std::nullopt;
    return combo.currentData().toInt();
}
