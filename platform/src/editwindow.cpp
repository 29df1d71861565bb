// The edit window over a QTextEdit that takes plain text only. Keys reach the window's filters
// first and the edit only through the framework's handling of the Key event, so that a filter can
// keep a key from it; changes beyond the byte limit are undone as they happen.
#include "platform/editwindow.h"

#include "canvas.h"
#include "font_internal.h"
#include "platform/text.h"
#include "registry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <algorithm>

namespace {

/// The margin between the edit's border and its text, in logical pixels.
constexpr int kEditMargin = 4;

class EditWidget : public QTextEdit
{
public:
    EditWidget(WindowHandle window, std::size_t maxBytes, QWidget* parent)
        : QTextEdit(parent), window_(window), maxBytes_(maxBytes)
    {
        setObjectName(QStringLiteral("EditWindow"));
        setAcceptRichText(false);
        setLineWrapMode(QTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        document()->setDocumentMargin(kEditMargin);
        connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
            change_ = {from, added};
        });
        connect(this, &QTextEdit::textChanged, this, [this] { Changed(); });
    }

    void SetTextQuietly(const QString& text)
    {
        const QSignalBlocker quiet(this);
        setPlainText(text);
        moveCursor(QTextCursor::End);
        accepted_ = toPlainText();
    }

    /// Qt's own handling of the key being delivered, with Enter under Shift or Control as a new
    /// line (Qt's edit would take some of those combinations for itself).
    void DefaultKey()
    {
        if (current_ == nullptr)
            return;
        const bool enter = current_->key() == Qt::Key_Return || current_->key() == Qt::Key_Enter;
        if (enter && (current_->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        QTextEdit::keyPressEvent(current_);
    }

    std::size_t MaxBytes() const { return maxBytes_; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        current_ = event;
        const WindowHandle window = window_;
        EventSend(window, FrameworkEvent::Key, KeyEventCode(event), KeyModifierBits(event->modifiers()));
        // The filters may have destroyed the window (its widget goes later).
        if (WindowExists(window))
            current_ = nullptr;
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QTextEdit::focusInEvent(event);
        if (Live())
            EventSend(window_, FrameworkEvent::Activate, 1);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTextEdit::focusOutEvent(event);
        if (event->reason() == Qt::PopupFocusReason || !Live())
            return;
        WindowHandle taker;
        for (const QWidget* w = QApplication::focusWidget(); w != nullptr && !taker; w = w->parentWidget())
            taker = RegistryFindWidget(w);
        EventSend(window_, FrameworkEvent::Activate, 0, static_cast<std::intptr_t>(taker.value));
    }

private:
    bool Live() const
    {
        const WindowEntry* entry = RegistryFind(window_);
        return entry != nullptr && !entry->destroying;
    }

    std::size_t Bytes(const QString& text) const { return TextFromUtf8(text.toStdString()).size(); }

    /// A change beyond the limit keeps as much of what it inserted as fits (as a paste into a
    /// nearly full edit does), cut at a character; one that inserted nothing goes back whole.
    void Changed()
    {
        const QString text = toPlainText();
        if (Bytes(text) > maxBytes_) {
            Limit(text);
            return;
        }
        accepted_ = text;
        if (Live())
            EventSend(window_, FrameworkEvent::TextChanged);
    }

    void Limit(const QString& text)
    {
        const int from = std::clamp(change_.from, 0, int(text.size()));
        const int added = std::clamp(change_.added, 0, int(text.size()) - from);
        const QString before = text.left(from), after = text.mid(from + added);
        QString inserted = text.mid(from, added);
        while (!inserted.isEmpty() && Bytes(before + inserted + after) > maxBytes_)
            inserted.chop(inserted.size() >= 2 && inserted.back().isLowSurrogate() ? 2 : 1);
        const bool kept = !inserted.isEmpty();
        const QString limited = kept ? before + inserted + after : accepted_;
        const QSignalBlocker quiet(this);
        setPlainText(limited);
        QTextCursor cursor = textCursor();
        cursor.setPosition(kept ? from + int(inserted.size()) : std::min(from, int(accepted_.size())));
        setTextCursor(cursor);
        if (!kept)
            return;
        accepted_ = limited;
        if (Live())
            EventSend(window_, FrameworkEvent::TextChanged);
    }

    struct Change
    {
        int from = 0;
        int added = 0;
    };

    WindowHandle window_;
    std::size_t maxBytes_;
    QString accepted_;
    Change change_; // the document's last change: where, and how many characters it inserted
    QKeyEvent* current_ = nullptr;
};

EditWidget* EditOf(WindowHandle window)
{
    return dynamic_cast<EditWidget*>(WidgetOf(window));
}

/// The parent's client rectangle for a rectangle of its device plane (y upward).
QRect ClientGeometry(const QWidget& parent, const DeviceRect& rect)
{
    return QRect(rect.xmin, parent.height() - rect.ymax, std::max(1, rect.Width()),
                 std::max(1, rect.Height()));
}

Qt::Alignment AlignmentOf(EditAlign align)
{
    switch (align) {
    case EditAlign::Centre:
        return Qt::AlignHCenter;
    case EditAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

void EditWindowDefaultKey(QWidget* widget)
{
    if (auto* edit = dynamic_cast<EditWidget*>(widget))
        edit->DefaultKey();
}

WindowHandle EditWindowCreate(WindowHandle parent, const EditWindowSpec& spec, const std::string& text,
                              EventFilter filter)
{
    WindowEntry* parentEntry = RegistryFind(parent);
    Canvas* host = CanvasOf(parent);
    if (parentEntry == nullptr || host == nullptr)
        return {};
    if (TextFromUtf8(TextToUtf8(text)).size() > spec.maxBytes)
        return {};
    WindowEntry& entry = RegistryAdd(WindowKind::Child, parent);
    const WindowHandle handle = entry.handle;
    auto* edit = new EditWidget(handle, spec.maxBytes, host);
    entry.widget = edit;
    parentEntry->children.push_back(handle);
    edit->setFont(FontQFont(spec.font));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base,
                     QColor(spec.background.red, spec.background.green, spec.background.blue));
    palette.setColor(QPalette::Text,
                     QColor(spec.textColour.red, spec.textColour.green, spec.textColour.blue));
    edit->setPalette(palette);
    QTextOption option = edit->document()->defaultTextOption();
    option.setAlignment(AlignmentOf(spec.align));
    edit->document()->setDefaultTextOption(option);
    edit->SetTextQuietly(QString::fromStdString(TextToUtf8(text)));
    edit->setGeometry(ClientGeometry(*host, spec.rect));
    if (filter)
        EventInstallFilter(handle, std::move(filter));
    EventSend(handle, FrameworkEvent::Create);
    if (!WindowExists(handle))
        return {};
    edit->show();
    edit->raise();
    edit->setFocus(Qt::OtherFocusReason);
    return handle;
}

std::string EditWindowText(WindowHandle window)
{
    const EditWidget* edit = EditOf(window);
    return edit != nullptr ? TextFromUtf8(edit->toPlainText().toStdString()) : std::string();
}

bool EditWindowPlace(WindowHandle window, const DeviceRect& rect)
{
    EditWidget* edit = EditOf(window);
    if (edit == nullptr || edit->parentWidget() == nullptr)
        return false;
    edit->setGeometry(ClientGeometry(*edit->parentWidget(), rect));
    return true;
}

EditLineMetrics EditWindowMeasure(WindowHandle window, const std::string& line)
{
    const EditWidget* edit = EditOf(window);
    if (edit == nullptr)
        return {};
    const QFontMetrics metrics(edit->font());
    return {metrics.horizontalAdvance(QString::fromStdString(TextToUtf8(line))), metrics.lineSpacing()};
}
