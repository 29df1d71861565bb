// The style pickers: a list of samples drawn by the application's sampler.
#include "platform/stylepicker.h"

#include "platform/colour.h"
#include "platform/scriptapp.h"
#include "platform/text.h"
#include "registry.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSampleWidth = 72;
constexpr int kSampleHeight = 36;
constexpr int kSymbolSample = 36;

// Starts out with none of its functions set, so each use tests the function it is about to call.
DlgStyleSampler& Sampler()
{
    static DlgStyleSampler sampler;
    return sampler;
}

DlgStyleResponder& Responder()
{
    static DlgStyleResponder responder;
    return responder;
}

const char* TitleOf(DlgStyleKind kind)
{
    switch (kind) {
    case DlgStyleKind::Fill:
        return "Fill Pattern";
    case DlgStyleKind::Line:
        return "Line Style";
    case DlgStyleKind::Symbol:
        return "Symbol";
    }
    return "Style";
}

QSize SampleSize(DlgStyleKind kind)
{
    return kind == DlgStyleKind::Symbol ? QSize(kSymbolSample, kSymbolSample)
                                        : QSize(kSampleWidth, kSampleHeight);
}

} // namespace

// Hands back the sampler that was set before, so that a caller can put it back later.
DlgStyleSampler DlgSetStyleSampler(DlgStyleSampler sampler)
{
    return std::exchange(Sampler(), std::move(sampler));
}

DlgStyleResponder DlgSetStyleResponder(DlgStyleResponder responder)
{
    return std::exchange(Responder(), std::move(responder));
}

// The caller owns the bitmap and releases it with BitmapDelete. The handle is empty when no draw
// function is set or a side is not positive.
BitmapHandle DlgStyleSampleBitmap(DlgStyleKind kind, std::int32_t code, int width, int height)
{
    if (!Sampler().draw || width <= 0 || height <= 0)
        return {};
    const DcHandle dc = DcOpenBitmap({}, width, height);
    if (!dc)
        return {};
    const DeviceRect all = DcClientRect(dc);
    // The background is filled with the system's window colour before the sampler draws, so a
    // pattern with gaps shows that colour through them. The null pen keeps an outline off the
    // sample.
    DcSetBrush(dc, SolidBrush(ClrToRgb(ColourValue{kColourNumberedFlag | kSysColourWindow})));
    DcSetPen(dc, Pen{PenStyle::Null});
    DcRectangle(dc, all, ShapePartsMode::Fill);
    Sampler().draw(kind, code, dc, all);
    // Closing the context yields the bitmap, so all drawing has to come before this.
    return DcCloseBitmap(dc);
}

std::vector<std::int32_t> DlgStyleCodes(DlgStyleKind kind)
{
    return Sampler().codes ? Sampler().codes(kind) : std::vector<std::int32_t>{};
}

// Falls back from the sampler's title to its name and then to the number itself, so code 7 without
// either function reads "7".
std::string DlgStyleTitle(DlgStyleKind kind, std::int32_t code)
{
    if (Sampler().title)
        return Sampler().title(kind, code);
    return Sampler().name ? Sampler().name(kind, code) : std::to_string(code);
}

// The order of the checks matters: a responder answers before anything else, so it works without a
// display and without a sampler, and its answer is returned without a check against the codes. An
// empty result means that nothing was chosen, whether by cancelling or because no choice could be
// offered.
std::optional<std::int32_t> DlgPickStyle(WindowHandle owner, DlgStyleKind kind, std::int32_t current)
{
    if (Responder())
        return Responder()(kind, current);
    if (!Sampler().codes)
        return std::nullopt;
    // Without a display no one could close the dialog and exec() would not return, so the pick is
    // reported and counts as cancelled.
    if (FrameworkUnattended()) {
        FrameworkReportUnanswered(TitleOf(kind));
        return std::nullopt;
    }
    const std::vector<std::int32_t> codes = Sampler().codes(kind);
    if (codes.empty())
        return std::nullopt;
    // The dialog lives on the stack and owns the widgets created below through their parent, so
    // every return frees them.
    QDialog dialog(WidgetOf(owner));
    dialog.setWindowTitle(QString::fromLatin1(TitleOf(kind)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("&Choose a style:"), &dialog);
    auto* list = new QListWidget(&dialog);
    label->setBuddy(list);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setSpacing(4);
    const QSize size = SampleSize(kind);
    list->setIconSize(size);
    // Leaves room for about 8 columns and 6 rows with 12 pixels around each sample: 8 * (72 + 12)
    // = 672 by 6 * (36 + 12) = 288 for patterns, 384 by 288 for symbols.
    list->setMinimumSize(8 * (size.width() + 12), 6 * (size.height() + 12));
    for (const std::int32_t code : codes) {
        const BitmapHandle bitmap = DlgStyleSampleBitmap(kind, code, size.width(), size.height());
        // The image is reached through the bitmap's handle, so the icon is made from it before
        // BitmapDelete. A sample that could not be drawn still gets its row, without an icon.
        const QImage* image = BitmapImage(bitmap);
        auto* entry = new QListWidgetItem(list);
        if (image != nullptr)
            entry->setIcon(QIcon(QPixmap::fromImage(*image)));
        BitmapDelete(bitmap);
        // The rows carry no text, so the tool tip is where the style's title appears.
        entry->setToolTip(QString::fromStdString(TextToUtf8(DlgStyleTitle(kind, code))));
        entry->setData(Qt::UserRole, code);
        // A current code that is not in the list selects no row here.
        if (code == current)
            list->setCurrentItem(entry);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // OK can be pressed while no row is current, so acceptance alone does not prove a choice.
    if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr)
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toInt();
}
