// The drop-down choice over a QComboBox. Program changes block the box's signals, so that only the
// user's choices reach the change procedure.

#include "platform/choice.h"

#include "canvas.h"
#include "platform/text.h"
#include "registry.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>
#include <map>

namespace {

// Qt deletes a box together with its parent widget; the QPointer then turns null, so an old handle
// finds nothing instead of a dangling pointer.
std::map<std::uint32_t, QPointer<QComboBox>>& Choices()
{
    static std::map<std::uint32_t, QPointer<QComboBox>> choices;
    return choices;
}

QComboBox* Find(ChoiceHandle choice)
{
    auto& choices = Choices();
    auto it = choices.find(choice.value);
    if (it == choices.end())
        return nullptr;
    // The box went away without ChoiceDestroy, so its entry is dropped at the first lookup.
    if (!it->second) {
        choices.erase(it);
        return nullptr;
    }
    return it->second;
}

std::map<std::uint32_t, QPointer<QLabel>>& Labels()
{
    static std::map<std::uint32_t, QPointer<QLabel>> labels;
    return labels;
}

} // namespace

ChoiceHandle ChoiceCreate(WindowHandle parent, std::int32_t left, std::int32_t top, std::int32_t width,
                          std::function<void(std::int32_t row)> changed)
{
    QWidget* host = CanvasOf(parent);
    if (host == nullptr)
        return {};
    static std::uint32_t next = 0;
    const std::uint32_t id = ++next;
    auto* box = new QComboBox(host);
    box->setObjectName(QStringLiteral("choice"));
    box->setGeometry(left, top, width, box->sizeHint().height());
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Qt emits activated only for a choice by the user, and also when the current row is picked
    // again, so the procedure may be called without a change of row.
    QObject::connect(box, &QComboBox::activated, box, [changed = std::move(changed)](int row) {
        if (changed)
            changed(row);
    });
    box->show();
    Choices()[id] = box;
    return ChoiceHandle{id};
}

bool ChoiceDestroy(ChoiceHandle choice)
{
    QComboBox* box = Find(choice);
    Choices().erase(choice.value);
    if (box == nullptr)
        return false;
    delete box;
    return true;
}

void ChoiceSetItems(ChoiceHandle choice, const std::vector<std::string>& items, std::int32_t current)
{
    QComboBox* box = Find(choice);
    if (box == nullptr)
        return;
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string& item : items)
        box->addItem(QString::fromStdString(TextToUtf8(item)));
    // Adding the first item to an empty box selects it, so the row is set last; -1 leaves nothing
    // selected.
    box->setCurrentIndex(current);
}

ChoiceLabelHandle ChoiceCreateLabel(WindowHandle parent, ChoiceHandle choice, std::int32_t left,
                                    std::int32_t top, std::int32_t width, const std::string& text)
{
    QWidget* host = CanvasOf(parent);
    if (host == nullptr)
        return {};
    static std::uint32_t next = 0;
    const std::uint32_t id = ++next;
    auto* label = new QLabel(QString::fromStdString(TextToUtf8(text)), host);
    label->setObjectName(QStringLiteral("choiceLabel"));
    const QSize hint = label->sizeHint();
    QComboBox* box = Find(choice);
    // A given width fixes the label's place and leaves the box alone. Otherwise the box moves
    // beside the label, both centred on the taller: at left 10, top 20, a 40 by 16 label and a box
    // 24 high put the label at 10, 24 and the box at 56, 20.
    if (width > 0 || box == nullptr) {
        label->setGeometry(left, top, width > 0 ? width : hint.width(), hint.height());
    } else {
        const int height = std::max(hint.height(), box->height());
        label->setGeometry(left, top + (height - hint.height()) / 2, hint.width(), hint.height());
        box->move(left + hint.width() + 6, top + (height - box->height()) / 2);
    }
    // As buddy, the box receives the focus when the label's shortcut key is pressed.
    if (box != nullptr)
        label->setBuddy(box);
    label->show();
    Labels()[id] = label;
    return ChoiceLabelHandle{id};
}

std::string ChoiceLabelText(ChoiceLabelHandle handle)
{
    const auto it = Labels().find(handle.value);
    if (it == Labels().end() || !it->second)
        return {};
    QString text = it->second->text();
    // Takes out the shortcut marks, so the text reads as shown: "&Name" gives "Name", and "A&&B"
    // gives "A&B", because only the second of the pair has no ampersand after it.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return TextFromUtf8(text.toStdString());
}
