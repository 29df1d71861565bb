// Check boxes in the middle of their grid cells. See checkcells.h.
#include "checkcells.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionViewItem>

namespace {

/// A cell that shows only a check box: no text, no picture.
bool OnlyACheckBox(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    constexpr auto kContent = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    return item != nullptr && (item->features & QStyleOptionViewItem::HasCheckIndicator) != 0 &&
           (item->features & kContent) == 0;
}

class CentredChecks : public QProxyStyle
{
public:
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        if (!OnlyACheckBox(option))
            return rect;
        if (element == SE_ItemViewItemCheckIndicator)
            rect.moveCenter(QPoint(option->rect.center().x(), rect.center().y()));
        else if (element == SE_ItemViewItemFocusRect)
            rect = option->rect.adjusted(1, 1, -1, -1);
        return rect;
    }
};

} // namespace

QStyle* CentredCheckStyle()
{
    // Made for the running application and ended with it, before its own style.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new CentredChecks;
        style->setParent(qApp);
    }
    return style.data();
}
