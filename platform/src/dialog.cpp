// The dialog runtime: Designer files loaded with QUiLoader, their controls bound to a working copy
// of the state record through the schema.
//
// Invariants: a dialog is in the table of dialogs exactly while its window is in the window
// registry; the window's class filter hands the events sent or posted to it to the dialog's
// filter, and reports the window's destruction to it once, as the dialog's last event.
#include "platform/dialog.h"

#include "dialogwidgets.h"
#include "platform/help.h"
#include "platform/scriptapp.h"
#include "platform/splash.h"
#include "platform/sysdir.h"
#include "platform/text.h"
#include "platform/window.h"
#include "registry.h"
#include "stylechoice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QUiLoader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

/// The limits of a page-length spin box in thousandths of an inch, as its Designer file gives them.
struct LengthRange
{
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t step = 1;
};

/// One open dialog. Its window is owned here and deleted by Destroy.
class Dialog
{
public:
    const DlgSchema* schema = nullptr;
    std::vector<std::byte> work;
    std::byte* caller = nullptr;
    DlgFilter filter;
    DlgFlags flags = DlgFlags::None;
    QPointer<DialogWindow> window;
    WindowHandle handle;                    // the window in the registry; none once destroyed
    std::vector<QPointer<QWidget>> widgets; // per control, in schema order
    std::vector<WindowHandle> controls;     // their windows, in the same order
    std::map<std::uint16_t, DlgListHandle> lists;
    std::map<std::uint16_t, QPointer<PaintArea>> painters;
    std::map<std::uint16_t, LengthRange> lengths;
    std::set<std::uint16_t> changed;
    std::set<std::uint16_t> unread; // edit fields whose text is no number of their field
    bool ended = false;
    int result = kDlgCancel;
    QEventLoop* loop = nullptr;
    int loading = 0; // while above 0, control signals come from the library, not the user
    bool shown = false;
    std::optional<QPoint> hiddenAt; // where a dialog kept between runs stood, its frame's corner
    std::unique_ptr<DialogWatcher> watcher;
};

namespace {

std::string& LastError()
{
    static std::string error;
    return error;
}

std::string& TemplateDirectoryOverride()
{
    static std::string directory;
    return directory;
}

/// The open dialogs by the value of their window handle.
std::unordered_map<std::uint32_t, Dialog*>& Dialogs()
{
    static std::unordered_map<std::uint32_t, Dialog*> dialogs;
    return dialogs;
}

/// Makes the dialog's own window class for the top-level QDialog of a Designer file.
class Loader : public QUiLoader
{
public:
    /// Loads a Designer file; its top dialog becomes a DialogWindow.
    QWidget* LoadDialog(QIODevice* file, QWidget* owner)
    {
        top_ = nullptr;
        return load(file, owner);
    }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (className == QLatin1String("QDialog") && top_ == nullptr) {
            top_ = new DialogWindow(parent);
            top_->setObjectName(name);
            return top_;
        }
        if (className == QLatin1String("QDoubleSpinBox")) {
            auto* spin = new DialogSpinBox(parent);
            spin->setObjectName(name);
            return spin;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    DialogWindow* top_ = nullptr;
};

/// The program's one loader. It is made while Qt has no library paths, so it builds the standard
/// widgets only: a loader made as usual loads every designer plugin installed beside Qt (Qt Quick's
/// among them) and did so again for each dialog.
Loader& DialogLoader()
{
    static Loader* const loader = [] {
        const QStringList paths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        auto* made = new Loader;
        QCoreApplication::setLibraryPaths(paths);
        return made;
    }();
    return *loader;
}

class LoadingScope
{
public:
    explicit LoadingScope(Dialog& dialog) : dialog_(dialog) { ++dialog_.loading; }
    ~LoadingScope() { --dialog_.loading; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    Dialog& dialog_;
};

QString ToQt(std::string_view bytes)
{
    return QString::fromStdString(TextToUtf8(bytes));
}

std::string FromQt(const QString& text)
{
    return TextFromUtf8(text.toStdString());
}

bool IsChoice(DlgControlType type)
{
    switch (type) {
    case DlgControlType::Combo:
    case DlgControlType::Layer:
    case DlgControlType::Field:
    case DlgControlType::FillStyle:
    case DlgControlType::LineStyle:
    case DlgControlType::Symbol:
    case DlgControlType::CodedChoice:
        return true;
    default:
        return false;
    }
}

bool IsList(DlgControlType type)
{
    return type == DlgControlType::List || type == DlgControlType::LayerList;
}

bool IsPressable(DlgControlType type)
{
    switch (type) {
    case DlgControlType::Button:
    case DlgControlType::Colour:
    case DlgControlType::Nested:
    case DlgControlType::NestedPanel:
    case DlgControlType::GraphicAttr:
    case DlgControlType::LinePart:
    case DlgControlType::FillPart:
    case DlgControlType::ShadowPart:
    case DlgControlType::RectPart:
    case DlgControlType::SymbolPart:
    case DlgControlType::TextPart:
        return true;
    default:
        return false;
    }
}

QList<QRadioButton*> RadiosOf(QWidget* group)
{
    return group->findChildren<QRadioButton*>();
}

/// The number a radio group holds while its button `i` is checked: the button's "value" property
/// when the form gives one (a group whose numbers are not 0, 1, 2...), else its place in the group.
double RadioValue(const QRadioButton& radio, qsizetype i)
{
    const QVariant value = radio.property("value");
    return value.isValid() ? value.toDouble() : static_cast<double>(i);
}

const DlgControl& ControlAt(const Dialog& dialog, int index)
{
    return dialog.schema->controls[static_cast<std::size_t>(index)];
}

double NumberOf(const Dialog& dialog, const DlgControl& control)
{
    return DlgFieldGetNumber(dialog.work.data(), control.field).value_or(0);
}

void SetNumber(Dialog& dialog, const DlgControl& control, double value)
{
    DlgFieldSetNumber(dialog.work.data(), control.field, value);
}

std::string TextOf(const Dialog& dialog, const DlgControl& control)
{
    if (control.field.storage == DlgStorage::Text)
        return DlgFieldGetText(dialog.work.data(), control.field);
    // A double that holds no number shows as the empty field that gave it.
    if (control.field.storage == DlgStorage::F64 && NumberOf(dialog, control) == kDlgNoNumber)
        return {};
    DlgAttrRecord attr(dialog.schema->templateId, const_cast<std::byte*>(dialog.work.data()));
    return attr.GetText(dialog.schema->IndexOfItem(control.item)).value_or(std::string());
}

bool SetText(Dialog& dialog, const DlgControl& control, std::string_view text)
{
    DlgAttrRecord attr(dialog.schema->templateId, dialog.work.data());
    return attr.SetText(dialog.schema->IndexOfItem(control.item), text);
}

DlgListHandle ListOf(const Dialog& dialog, const DlgControl& control)
{
    const auto attached = dialog.lists.find(control.item);
    return attached != dialog.lists.end() ? attached->second : DlgListHandle{};
}

void Attach(Dialog& dialog, std::uint16_t item, DlgListHandle list)
{
    const auto previous = dialog.lists.find(item);
    if (previous != dialog.lists.end()) {
        if (previous->second == list)
            return;
        DlgListFree(previous->second);
        dialog.lists.erase(previous);
    }
    if (list && DlgListAddRef(list))
        dialog.lists[item] = list;
}

void FillChoice(Dialog& dialog, const DlgControl& control, QComboBox* combo)
{
    const DlgListHandle list = ListOf(dialog, control);
    if (const auto kind = StyleChoiceKind(control.type); kind && !list) {
        StyleChoiceShow(*combo, *kind, static_cast<std::int32_t>(NumberOf(dialog, control)));
        return;
    }
    if (list) {
        combo->clear();
        const int rows = DlgListCounts(list)->rows;
        for (int row = 0; row < rows; ++row)
            combo->addItem(ToQt(DlgListGetText(list, row, 0).value_or(std::string())),
                           QVariant::fromValue(DlgListGetTag(list, row, 0).value_or(0)));
    }
    if (control.field.storage == DlgStorage::Text) {
        // An editable choice holds any text: one that no row has stands in its field.
        const QString text = ToQt(TextOf(dialog, control));
        const int row = combo->findText(text);
        combo->setCurrentIndex(row);
        if (row < 0 && combo->isEditable())
            combo->setEditText(text);
        return;
    }
    const double value = NumberOf(dialog, control);
    if (!list) {
        combo->setCurrentIndex(static_cast<int>(value));
        return;
    }
    const auto tag = static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(tag)));
}

void FillList(Dialog& dialog, const DlgControl& control, QListWidget* view)
{
    if (control.field.storage == DlgStorage::U32) {
        const DlgListHandle inRecord{static_cast<std::uint32_t>(NumberOf(dialog, control))};
        if (inRecord != ListOf(dialog, control))
            Attach(dialog, control.item, inRecord);
    }
    view->clear();
    const DlgListHandle list = ListOf(dialog, control);
    if (!list)
        return;
    const int rows = DlgListCounts(list)->rows;
    for (int row = 0; row < rows; ++row) {
        auto* entry = new QListWidgetItem(ToQt(DlgListGetText(list, row, 0).value_or(std::string())), view);
        if (DlgListRowState(list, row, DlgRowOp::IsEnabled) == 0)
            entry->setFlags(entry->flags() & ~Qt::ItemIsEnabled);
        entry->setSelected(DlgListRowState(list, row, DlgRowOp::IsSelected) == 1);
    }
    // The keys start from the first selected row, not from above the first row.
    for (int row = 0; row < view->count(); ++row)
        if (view->item(row)->isSelected()) {
            view->setCurrentItem(view->item(row), QItemSelectionModel::NoUpdate);
            break;
        }
}

/// The unit in which a control shows its measure; none for a plain number.
std::optional<DlgPageUnit> MeasureUnit(const DlgControl& control)
{
    return DlgMeasureUnit(control.field.measure);
}

/// The arrows' step in the shown unit: the power of ten nearest to the file's step, and no finer
/// than the last decimal shown.
double LengthStep(std::int32_t step, const DlgPageUnit& unit, int decimals)
{
    const double shown = DlgPageLengthShown(std::max(step, 1), unit);
    return std::max(std::pow(10.0, std::round(std::log10(shown))), std::pow(10.0, -decimals));
}

/// Shows a measure in its unit, within the limits of its Designer file.
void ShowLength(Dialog& dialog, const DlgControl& control, QDoubleSpinBox& spin, const DlgPageUnit& unit)
{
    const LengthRange& range = dialog.lengths[control.item];
    const int decimals = DlgPageLengthDecimals(unit);
    spin.setDecimals(decimals);
    spin.setRange(DlgPageLengthShown(range.min, unit), DlgPageLengthShown(range.max, unit));
    spin.setSingleStep(LengthStep(range.step, unit, decimals));
    spin.setSuffix(unit.name.empty() ? QString() : QStringLiteral(" ") + ToQt(unit.name));
    if (auto* own = dynamic_cast<DialogSpinBox*>(&spin))
        own->SetTrimZeros(true);
    spin.setValue(DlgPageLengthShown(static_cast<std::int32_t>(NumberOf(dialog, control)), unit));
}

/// Stores what a real spin box shows; a measure as the nearest whole stored unit within its
/// limits.
void StoreReal(Dialog& dialog, const DlgControl& control, double value)
{
    const std::optional<DlgPageUnit> unit = MeasureUnit(control);
    if (!unit) {
        SetNumber(dialog, control, value);
        return;
    }
    const std::optional<std::int32_t> stored = DlgPageLengthStored(value, *unit);
    if (!stored)
        return;
    const LengthRange& range = dialog.lengths[control.item];
    SetNumber(dialog, control, std::clamp(*stored, range.min, std::max(range.min, range.max)));
}

void FillControl(Dialog& dialog, int index)
{
    const DlgControl& control = ControlAt(dialog, index);
    QWidget* widget = dialog.widgets[static_cast<std::size_t>(index)];
    if (widget == nullptr)
        return;
    LoadingScope loading(dialog);
    const bool bound = control.field.storage != DlgStorage::None;
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && bound) {
        edit->setText(ToQt(TextOf(dialog, control)));
    } else if (auto* check = qobject_cast<QCheckBox*>(widget); check && bound) {
        check->setChecked(NumberOf(dialog, control) != 0);
    } else if (control.type == DlgControlType::Radio && bound) {
        const auto radios = RadiosOf(widget);
        const double chosen = NumberOf(dialog, control);
        for (qsizetype i = 0; i < radios.size(); ++i)
            radios[i]->setChecked(RadioValue(*radios[i], i) == chosen);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && IsChoice(control.type)) {
        FillChoice(dialog, control, combo);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget); spin && bound) {
        spin->setValue(static_cast<int>(NumberOf(dialog, control)));
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(widget); real && bound) {
        if (const auto unit = MeasureUnit(control))
            ShowLength(dialog, control, *real, *unit);
        else
            real->setValue(NumberOf(dialog, control));
    } else if (auto* label = qobject_cast<QLabel*>(widget); label && bound) {
        const auto unit = MeasureUnit(control);
        label->setText(
            ToQt(unit ? DlgPageLengthText(static_cast<std::int32_t>(NumberOf(dialog, control)), *unit)
                      : TextOf(dialog, control)));
    } else if (auto* view = qobject_cast<QListWidget*>(widget); view && IsList(control.type)) {
        FillList(dialog, control, view);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
               button && control.type == DlgControlType::Colour && bound) {
        button->setIcon(ColourSwatchIcon(ColourValue{static_cast<std::uint32_t>(NumberOf(dialog, control))},
                                         button->iconSize()));
    }
    if (const auto painter = dialog.painters.find(control.item);
        painter != dialog.painters.end() && painter->second)
        painter->second->update();
}

void Raise(Dialog& dialog, const DlgControl& control, EventCode code)
{
    if (!dialog.filter || code.value == 0)
        return;
    dialog.filter(dialog, DlgEvent{code, control.item, control.item, 0});
}

/// The user changed a control: the record has the new value already.
void Edited(Dialog& dialog, int index)
{
    const DlgControl& control = ControlAt(dialog, index);
    dialog.changed.insert(control.item);
    Raise(dialog, control, EventCode(control.event));
}

/// The value that a list row's tag stands for in the control's field. A signed field reads the
/// tag as two's complement, as the row is found from it, so that a row tagged -1 or -2 (none)
/// stores as it was shown.
double TagValue(const DlgControl& control, std::uint32_t tag)
{
    if (control.field.storage == DlgStorage::I16 || control.field.storage == DlgStorage::I32)
        return static_cast<std::int32_t>(tag);
    return tag;
}

void StoreChoice(Dialog& dialog, const DlgControl& control, QComboBox* combo)
{
    if (control.field.storage == DlgStorage::Text)
        SetText(dialog, control, FromQt(combo->currentText()));
    else if (ListOf(dialog, control))
        SetNumber(dialog, control, TagValue(control, combo->currentData().toUInt()));
    else if (StyleChoiceKind(control.type)) {
        if (const auto code = StyleChoiceCode(*combo))
            SetNumber(dialog, control, *code);
    } else
        SetNumber(dialog, control, combo->currentIndex());
}

void StoreListSelection(Dialog& dialog, const DlgControl& control, QListWidget* view)
{
    const DlgListHandle list = ListOf(dialog, control);
    if (!list)
        return;
    for (int row = 0; row < view->count(); ++row)
        DlgListRowState(list, row, view->item(row)->isSelected() ? DlgRowOp::Select : DlgRowOp::Deselect);
}

void PickColour(Dialog& dialog, int index)
{
    const DlgControl& control = ControlAt(dialog, index);
    ColourValue colour{static_cast<std::uint32_t>(NumberOf(dialog, control))};
    if (!ClrPick(dialog.handle, colour))
        return;
    SetNumber(dialog, control, colour.value);
    FillControl(dialog, index);
    Edited(dialog, index);
}

void OpenNested(Dialog& dialog, int index)
{
    const DlgControl& control = ControlAt(dialog, index);
    const DlgSchema* inner = DlgFindSchema(static_cast<std::uint16_t>(control.extra));
    if (inner == nullptr || control.field.storage == DlgStorage::None)
        return;
    if (DlgModal(dialog.handle, inner->templateId, dialog.work.data() + control.field.offset,
                 inner->stateSize) == kDlgOk)
        Edited(dialog, index);
}

void Pressed(Dialog& dialog, int index)
{
    const DlgControl& control = ControlAt(dialog, index);
    if (control.type == DlgControlType::Colour) {
        PickColour(dialog, index);
        return;
    }
    if (control.type == DlgControlType::Nested || control.type == DlgControlType::NestedPanel) {
        OpenNested(dialog, index);
        return;
    }
    if (control.event != 0) {
        Raise(dialog, control, EventCode(control.event));
        return;
    }
    if (control.item == kDlgItemOk)
        DlgEnd(dialog, kDlgOk);
    else if (control.item == kDlgItemCancel)
        DlgEnd(dialog, kDlgCancel);
}

void CancelRequested(Dialog& dialog)
{
    if ((static_cast<std::uint32_t>(dialog.flags) & static_cast<std::uint32_t>(DlgFlags::NoClose)) != 0)
        return;
    const int cancel = dialog.schema->IndexOfItem(kDlgItemCancel);
    if (cancel >= 0 && dialog.widgets[static_cast<std::size_t>(cancel)] != nullptr)
        Pressed(dialog, cancel);
    else
        DlgEnd(dialog, kDlgCancel);
}

/// Runs `store`, which takes a control's new value into the state, and reports the edit; does
/// nothing while the dialog fills its controls.
template <typename Store> void StoreEdit(Dialog& d, int index, Store store)
{
    if (d.loading > 0)
        return;
    store();
    Edited(d, index);
}

/// Stores typed text as the control's text. Text that is no number of a number field leaves the
/// number as it was, and the field shows that number again once it is left.
void ConnectTypedText(Dialog& dialog, int index, QLineEdit* edit, QObject* owner)
{
    Dialog* d = &dialog;
    QObject::connect(edit, &QLineEdit::textEdited, owner, [d, index](const QString& text) {
        StoreEdit(*d, index, [&] {
            const DlgControl& control = ControlAt(*d, index);
            if (SetText(*d, control, FromQt(text)))
                d->unread.erase(control.item);
            else
                d->unread.insert(control.item);
        });
    });
}

/// Stores the value of the radio button turned on.
void ConnectRadios(Dialog& dialog, int index, QWidget* widget)
{
    Dialog* d = &dialog;
    const auto radios = RadiosOf(widget);
    for (qsizetype i = 0; i < radios.size(); ++i)
        QObject::connect(radios[i], &QRadioButton::toggled, radios[i],
                         [d, index, value = RadioValue(*radios[i], i)](bool on) {
                             if (on)
                                 StoreEdit(*d, index, [&] { SetNumber(*d, ControlAt(*d, index), value); });
                         });
}

/// Stores the row chosen and, in an editable combo box with a text field, the text typed or picked.
void ConnectCombo(Dialog& dialog, int index, QComboBox* combo)
{
    Dialog* d = &dialog;
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [d, index, combo](int) {
        StoreEdit(*d, index, [&] { StoreChoice(*d, ControlAt(*d, index), combo); });
    });
    if (!combo->isEditable() || ControlAt(dialog, index).field.storage != DlgStorage::Text)
        return;
    // Completing from the rows must not change the case of what the user types.
    if (QCompleter* completer = combo->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    // Typed text, and a row picked again after typing (no change of the current row).
    ConnectTypedText(dialog, index, combo->lineEdit(), combo);
    QObject::connect(combo, &QComboBox::textActivated, combo, [d, index](const QString& text) {
        StoreEdit(*d, index, [&] { SetText(*d, ControlAt(*d, index), FromQt(text)); });
    });
}

/// Stores a list's selection. A list that raises its event on a click or a pick stores a change of
/// selection without raising it, and raises it on the click or the pick.
void ConnectList(Dialog& dialog, int index, QListWidget* view)
{
    Dialog* d = &dialog;
    const DlgControl& control = ControlAt(dialog, index);
    const bool onClick = DlgHasFlag(control.flags, DlgControlFlags::RaiseOnClick);
    const bool onPick = DlgHasFlag(control.flags, DlgControlFlags::PickRaises);
    if (!onClick && !onPick) {
        QObject::connect(view, &QListWidget::itemSelectionChanged, view, [d, index, view] {
            StoreEdit(*d, index, [&] { StoreListSelection(*d, ControlAt(*d, index), view); });
        });
        return;
    }
    QObject::connect(view, &QListWidget::itemSelectionChanged, view, [d, index, view] {
        if (d->loading > 0)
            return;
        const DlgControl& list = ControlAt(*d, index);
        StoreListSelection(*d, list, view);
        d->changed.insert(list.item);
    });
    if (onClick)
        QObject::connect(view, &QListWidget::itemClicked, view, [d, index](QListWidgetItem*) {
            if (d->loading == 0)
                Edited(*d, index);
        });
    if (onPick)
        QObject::connect(view, &QListWidget::itemActivated, view, [d, index] {
            const DlgControl& picked = ControlAt(*d, index);
            Raise(*d, picked, EventCode(picked.event));
        });
}

void ConnectValueWidget(Dialog& dialog, int index, QWidget* widget)
{
    Dialog* d = &dialog;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        ConnectTypedText(dialog, index, edit, edit);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        QObject::connect(check, &QCheckBox::toggled, check, [d, index](bool on) {
            StoreEdit(*d, index, [&] { SetNumber(*d, ControlAt(*d, index), on ? 1 : 0); });
        });
    } else if (ControlAt(dialog, index).type == DlgControlType::Radio) {
        ConnectRadios(dialog, index, widget);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        ConnectCombo(dialog, index, combo);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        QObject::connect(spin, &QSpinBox::valueChanged, spin, [d, index](int value) {
            StoreEdit(*d, index, [&] { SetNumber(*d, ControlAt(*d, index), value); });
        });
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(widget)) {
        QObject::connect(real, &QDoubleSpinBox::valueChanged, real, [d, index](double value) {
            StoreEdit(*d, index, [&] { StoreReal(*d, ControlAt(*d, index), value); });
        });
    } else if (auto* view = qobject_cast<QListWidget*>(widget)) {
        ConnectList(dialog, index, view);
    }
}

void Connect(Dialog& dialog, int index, QWidget* widget)
{
    Dialog* d = &dialog;
    const DlgControl& control = ControlAt(dialog, index);
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && IsPressable(control.type))
        QObject::connect(button, &QAbstractButton::clicked, button, [d, index] { Pressed(*d, index); });
    else
        ConnectValueWidget(dialog, index, widget);
    widget->installEventFilter(dialog.watcher.get());
}

DlgHelpTopicSource& HelpTopicSource()
{
    static DlgHelpTopicSource source = nullptr;
    return source;
}

/// The box layout under `layout` that holds `widget` directly, and the widget's place in it.
QBoxLayout* BoxHolding(QLayout* layout, const QWidget* widget, int& place)
{
    if (layout == nullptr)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            place = i;
            return qobject_cast<QBoxLayout*>(layout);
        }
        if (QBoxLayout* inner = BoxHolding(item->layout(), widget, place); inner != nullptr)
            return inner;
    }
    return nullptr;
}

/// True when a button or label of the window already uses Alt+H.
bool UsesHelpMnemonic(const QWidget& window)
{
    const auto uses = [](const QString& text) {
        return text.contains(QLatin1String("&H")) || text.contains(QLatin1String("&h"));
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (uses(button->text()))
            return true;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (uses(label->text()))
            return true;
    return false;
}

/// Gives the dialog its help topic: F1 on its window and a Help button after Cancel (else OK),
/// both showing this dialog's own topic.
void AttachHelp(Dialog& dialog)
{
    const DlgHelpTopicSource source = HelpTopicSource();
    if (source == nullptr)
        return;
    const std::string topic = source(dialog.schema->templateId, dialog.schema->file);
    if (topic.empty())
        return;
    HelpSetWindowTopic(dialog.handle, topic);
    QWidget* anchor = nullptr;
    for (const std::uint16_t item : {kDlgItemCancel, kDlgItemOk}) {
        const int index = dialog.schema->IndexOfItem(item);
        if (index >= 0 && anchor == nullptr)
            anchor = dialog.widgets[static_cast<std::size_t>(index)];
    }
    int place = 0;
    QBoxLayout* box = anchor == nullptr ? nullptr : BoxHolding(dialog.window->layout(), anchor, place);
    if (box == nullptr)
        return;
    auto* help =
        new QPushButton(UsesHelpMnemonic(*dialog.window) ? QStringLiteral("Help") : QStringLiteral("&Help"));
    help->setObjectName(QString::fromLatin1(kDlgHelpButtonName));
    help->setAutoDefault(false);
    help->setToolTip(QStringLiteral("Help on this dialog (F1)"));
    box->insertWidget(place + 1, help);
    QWidget::setTabOrder(anchor, help);
    // The window's topic when clicked: a dialog may name a more particular one once it knows
    // what it shows.
    QObject::connect(help, &QPushButton::clicked, help,
                     [window = dialog.handle] { HelpShowTopic(HelpWindowTopic(window)); });
}

std::string ResolveFile(const DlgSchema& schema)
{
    if (!schema.file.empty() && schema.file.front() == '/')
        return schema.file;
    return DlgTemplateDirectory() + "/" + schema.file;
}

/// Loads a schema's Designer file. Null with the reason in `error` when it does not load or its
/// top widget is not a dialog.
DialogWindow* LoadWindow(const DlgSchema& schema, QWidget* owner, std::string& error)
{
    const std::string path = ResolveFile(schema);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "dialog " + std::to_string(schema.templateId) + ": cannot open " + path;
        return nullptr;
    }
    Loader& loader = DialogLoader();
    QWidget* top = loader.LoadDialog(&file, owner);
    auto* window = dynamic_cast<DialogWindow*>(top);
    if (window == nullptr) {
        delete top;
        error = "dialog " + std::to_string(schema.templateId) + ": " + path + " holds no dialog (" +
                loader.errorString().toStdString() + ")";
        return nullptr;
    }
    return window;
}

bool BindWidgets(Dialog& dialog, std::string& error)
{
    for (std::size_t i = 0; i < dialog.schema->controls.size(); ++i) {
        const DlgControl& control = dialog.schema->controls[i];
        auto* widget = dialog.window->findChild<QWidget*>(QString::fromStdString(control.name));
        if (widget == nullptr) {
            error = "dialog " + std::to_string(dialog.schema->templateId) + ": control '" + control.name +
                    "' is missing from " + dialog.schema->file;
            return false;
        }
        dialog.widgets[i] = widget;
        if (control.field.measure == DlgMeasure::None)
            continue;
        // A measure's limits and step in its file are in its stored units.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
            dialog.lengths[control.item] = {static_cast<std::int32_t>(spin->minimum()),
                                            static_cast<std::int32_t>(spin->maximum()),
                                            static_cast<std::int32_t>(spin->singleStep())};
    }
    return true;
}

/// The window is being destroyed: the filter's last event, and the dialog ends as Cancel unless it
/// has ended.
void WindowGone(Dialog& dialog)
{
    Dialogs().erase(dialog.handle.value);
    dialog.handle = {};
    if (dialog.filter)
        dialog.filter(dialog, DlgEvent{FrameworkEvent::Destroy, 0, 0, 0});
    if (!dialog.ended)
        DlgEnd(dialog, kDlgCancel);
}

/// The class filter of a dialog's window: what is sent or posted to the window reaches the dialog's
/// filter, whose answer the send returns. The first show is reported by the dialog itself; a
/// close request is the close box.
FilterResult WindowFilter(Dialog& dialog, EventRecord& event)
{
    if (event.phase != EventPhase::Before || event.Is(FrameworkEvent::Show))
        return FilterResult::Continue;
    if (event.Is(FrameworkEvent::CloseRequest)) {
        CancelRequested(dialog);
        return FilterResult::Consume;
    }
    if (event.Is(FrameworkEvent::Destroy)) {
        const WindowEntry* entry = RegistryFind(event.window);
        if (entry != nullptr && entry->destroying)
            WindowGone(dialog);
        return FilterResult::Continue;
    }
    if (dialog.filter)
        event.answer = dialog.filter(dialog, DlgEvent{event.code, 0, event.p1, event.p2});
    return FilterResult::Continue;
}

/// Puts the dialog's window and its controls into the window registry.
void Register(Dialog& dialog, WindowHandle owner)
{
    Dialog* d = &dialog;
    dialog.handle =
        RegistryAddDialog(owner, dialog.window, [d](EventRecord& event) { return WindowFilter(*d, event); });
    Dialogs()[dialog.handle.value] = d;
    dialog.controls.reserve(dialog.widgets.size());
    for (const QPointer<QWidget>& widget : dialog.widgets)
        dialog.controls.push_back(RegistryAddControl(dialog.handle, widget));
}

Dialog* Make(WindowHandle owner, std::uint16_t templateId, void* state, std::size_t size, DlgFilter filter,
             DlgFlags flags)
{
    std::string& error = LastError();
    const DlgSchema* schema = DlgFindSchema(templateId);
    if (schema == nullptr) {
        error = "no dialog template " + std::to_string(templateId);
        return nullptr;
    }
    if (size != schema->stateSize) {
        error = "dialog " + std::to_string(templateId) + ": a state record of " + std::to_string(size) +
                " bytes, not " + std::to_string(schema->stateSize);
        return nullptr;
    }
    if (owner && !WindowExists(owner)) {
        error = "dialog " + std::to_string(templateId) + ": the owner window " + std::to_string(owner.value) +
                " does not exist";
        return nullptr;
    }
    auto dialog = std::make_unique<Dialog>();
    dialog->schema = schema;
    DialogWindow* window = LoadWindow(*schema, WidgetOf(owner), error);
    if (window == nullptr)
        return nullptr;
    dialog->window = window;
    dialog->widgets.assign(schema->controls.size(), nullptr);
    if (!BindWidgets(*dialog, error)) {
        delete window;
        return nullptr;
    }
    dialog->caller = static_cast<std::byte*>(state);
    dialog->work.assign(size, std::byte{0});
    if (state != nullptr && size > 0)
        std::memcpy(dialog->work.data(), state, size);
    dialog->filter = std::move(filter);
    dialog->flags = flags;
    Dialog* d = dialog.get();
    dialog->watcher = std::make_unique<DialogWatcher>(
        [d](QObject* object) {
            for (std::size_t i = 0; i < d->widgets.size(); ++i)
                if (d->widgets[i] == object) {
                    if (d->unread.erase(d->schema->controls[i].item) > 0)
                        FillControl(*d, static_cast<int>(i));
                    Raise(*d, d->schema->controls[i], FrameworkEvent::FocusLost);
                }
        },
        [d] {
            if (d->shown)
                return;
            d->shown = true;
            if (d->filter)
                d->filter(*d, DlgEvent{FrameworkEvent::Show, 0, 1, 0});
        });
    window->onCancel = [d] { CancelRequested(*d); };
    window->installEventFilter(dialog->watcher.get());
    for (std::size_t i = 0; i < schema->controls.size(); ++i)
        Connect(*dialog, static_cast<int>(i), dialog->widgets[i]);
    Register(*dialog, owner);
    AttachHelp(*dialog);
    DlgRefill(*dialog, 0);
    if (dialog->filter)
        dialog->filter(*dialog, DlgEvent{FrameworkEvent::DialogInit, 0, 0, 0});
    return dialog.release();
}

/// Destroys the dialog's window, when it is still there (its filter sees Destroy then), and the
/// dialog.
void Destroy(Dialog* dialog)
{
    if (dialog->handle)
        WindowDestroy(dialog->handle);
    for (const auto& [item, list] : dialog->lists)
        DlgListFree(list);
    if (DialogWindow* window = dialog->window.data(); window != nullptr) {
        window->removeEventFilter(dialog->watcher.get());
        for (QWidget* widget : dialog->widgets)
            if (widget != nullptr)
                widget->removeEventFilter(dialog->watcher.get());
        window->onCancel = nullptr;
        delete window;
    }
    delete dialog;
}

int Index(const Dialog& dialog, std::uint16_t item)
{
    return dialog.schema->IndexOfItem(item);
}

/// The widget of an item; null when the dialog has no such item or its window is gone.
QWidget* ItemWidget(const Dialog& dialog, std::uint16_t item)
{
    const int index = Index(dialog, item);
    return index < 0 ? nullptr : dialog.widgets[static_cast<std::size_t>(index)].data();
}

/// Room left on the screen beside and above a dialog for its window frame and title.
constexpr int kScreenFrameSides = 8;
constexpr int kScreenFrameTitle = 48;

/// Turns the wheel over a list box, spin box or combo box of a scrolled dialog into scrolling
/// unless the control has the focus, so that scrolling through the dialog changes no setting.
class WheelScrolls : public QObject
{
public:
    WheelScrolls(QScrollArea* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Wheel || widget == nullptr || widget->hasFocus())
            return false;
        QCoreApplication::sendEvent(area_->verticalScrollBar(), event);
        return true;
    }

private:
    QScrollArea* area_;
};

/// Puts the dialog's controls into a scroll area when the dialog is larger than the screen (a
/// small screen at a large scale factor), so that every control and the buttons stay reachable.
/// Does nothing for a dialog that fits, and runs once for each window.
void FitToScreen(DialogWindow& window)
{
    static constexpr char kFitted[] = "tavorFittedToScreen";
    if (window.property(kFitted).toBool() || window.layout() == nullptr)
        return;
    window.setProperty(kFitted, true);
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QSize room = screen->availableGeometry().size() - QSize(kScreenFrameSides, kScreenFrameTitle);
    const QSize wanted = window.sizeHint();
    if (wanted.width() <= room.width() && wanted.height() <= room.height())
        return;
    auto* inner = new QWidget;
    inner->setLayout(window.layout()); // takes the layout and its widgets from the window
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dialogScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // the focus stays on the controls, as without the area
    scroll->setWidget(inner);
    auto* wheel = new WheelScrolls(scroll);
    for (QWidget* control : inner->findChildren<QWidget*>())
        if (qobject_cast<QComboBox*>(control) != nullptr ||
            qobject_cast<QAbstractSpinBox*>(control) != nullptr) {
            control->setFocusPolicy(Qt::StrongFocus);
            control->installEventFilter(wheel);
        }
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    window.resize(std::min(wanted.width() + bar, room.width()),
                  std::min(wanted.height() + bar, room.height()));
    window.move(screen->availableGeometry().topLeft());
}

} // namespace

int DlgModal(WindowHandle owner, std::uint16_t templateId, void* state, std::size_t size, DlgFilter filter,
             DlgFlags flags)
{
    Dialog* dialog = Make(owner, templateId, state, size, std::move(filter), flags);
    if (dialog == nullptr)
        return kDlgFailed;
    dialog->window->setWindowModality(Qt::ApplicationModal);
    const int result = DlgRun(*dialog);
    if (result == kDlgOk && state != nullptr)
        std::memcpy(state, dialog->work.data(), size);
    Destroy(dialog);
    return result;
}

bool DlgAvailable()
{
    return FrameworkStarted();
}

Dialog* DlgCreate(WindowHandle owner, std::uint16_t templateId, void* state, std::size_t size,
                  DlgFilter filter, DlgFlags flags)
{
    return Make(owner, templateId, state, size, std::move(filter), flags);
}

void DlgShow(Dialog& dialog)
{
    if (dialog.window) {
        FitToScreen(*dialog.window);
        dialog.window->show();
    }
}

namespace {

/// Shows a dialog; one kept between runs comes back where it stood when it was hidden. Shown again
/// from the position Qt remembers, a window manager may place it lower by its title bar each time.
void ShowWhereItStood(Dialog& dialog)
{
    dialog.window->show();
    if (dialog.hiddenAt && dialog.window->frameGeometry().topLeft() != *dialog.hiddenAt)
        dialog.window->move(*dialog.hiddenAt);
}

} // namespace

int DlgRun(Dialog& dialog)
{
    // A modeless dialog run over a modal one would take no input while its loop holds the modal
    // one's caller: for the time of the run it is modal itself, on top of the other.
    const bool overModal = dialog.window && dialog.window->windowModality() == Qt::NonModal &&
                           QApplication::activeModalWidget() != nullptr;
    if (!dialog.ended && dialog.window) {
        if (overModal) {
            dialog.window->hide(); // a shown window takes a new modality at its next show
            dialog.window->setWindowModality(Qt::ApplicationModal);
        }
        FitToScreen(*dialog.window);
        ShowWhereItStood(dialog);
        // No one can answer it: it is cancelled as Escape cancels it. A dialog without a close
        // (the progress of work that runs in it) ends by itself.
        const bool closes =
            (static_cast<std::uint32_t>(dialog.flags) & static_cast<std::uint32_t>(DlgFlags::NoClose)) == 0;
        if (!dialog.ended && closes && FrameworkUnattended()) {
            FrameworkReportUnanswered(dialog.window->windowTitle().toUtf8().constData());
            CancelRequested(dialog);
            if (!dialog.ended)
                DlgEnd(dialog, kDlgCancel);
        }
        if (!dialog.ended) {
            SplashHide();
            QEventLoop loop;
            dialog.loop = &loop;
            loop.exec(QEventLoop::DialogExec);
            dialog.loop = nullptr;
        }
    }
    if (dialog.window) {
        dialog.hiddenAt = dialog.window->frameGeometry().topLeft();
        dialog.window->hide();
        if (overModal)
            dialog.window->setWindowModality(Qt::NonModal);
        dialog.ended = false; // the next run of a dialog kept for later starts afresh
    }
    return dialog.result;
}

void DlgClose(Dialog* dialog)
{
    if (dialog == nullptr)
        return;
    if (dialog->caller != nullptr && !dialog->work.empty())
        std::memcpy(dialog->caller, dialog->work.data(), dialog->work.size());
    Destroy(dialog);
}

void DlgSetHelpTopicSource(DlgHelpTopicSource source)
{
    HelpTopicSource() = source;
}

std::string DlgLastError()
{
    return LastError();
}

Dialog* DlgFind(WindowHandle window)
{
    const auto found = Dialogs().find(window.value);
    return found != Dialogs().end() ? found->second : nullptr;
}

std::intptr_t DlgSend(Dialog& dialog, EventCode code, std::intptr_t p1, std::intptr_t p2)
{
    return EventSend(dialog.handle, code, p1, p2);
}

void DlgPost(Dialog& dialog, EventCode code, std::intptr_t p1, std::intptr_t p2)
{
    EventPost(dialog.handle, code, p1, p2);
}

bool DlgEnableItem(Dialog& dialog, std::uint16_t item, bool enable)
{
    QWidget* widget = ItemWidget(dialog, item);
    if (widget == nullptr)
        return false;
    widget->setEnabled(enable);
    return true;
}

bool DlgShowItem(Dialog& dialog, std::uint16_t item, bool show)
{
    QWidget* widget = ItemWidget(dialog, item);
    if (widget == nullptr)
        return false;
    widget->setVisible(show);
    return true;
}

bool DlgSizeItemsAlike(Dialog& dialog, std::uint16_t first, int count)
{
    std::vector<QWidget*> items;
    QSize largest;
    for (int k = 0; k < count; ++k) {
        QWidget* widget = ItemWidget(dialog, static_cast<std::uint16_t>(first + k));
        if (widget == nullptr)
            return false;
        items.push_back(widget);
        largest = largest.expandedTo(widget->sizeHint());
    }
    for (QWidget* widget : items)
        widget->setMinimumSize(largest);
    return true;
}

bool DlgReserveItemWidth(Dialog& dialog, std::uint16_t item, std::span<const std::string> texts)
{
    auto* label = qobject_cast<QLabel*>(ItemWidget(dialog, item));
    if (label == nullptr)
        return false;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const std::string& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(ToQt(text)));
    const QMargins margins = label->contentsMargins();
    label->setMinimumWidth(widest + margins.left() + margins.right() + 2 * label->margin());
    return true;
}

bool DlgFocusItem(Dialog& dialog, std::uint16_t item)
{
    QWidget* widget = ItemWidget(dialog, item);
    if (widget == nullptr)
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return true;
}

bool DlgButtonDown(Dialog& dialog, std::uint16_t item, bool down)
{
    auto* button = qobject_cast<QAbstractButton*>(ItemWidget(dialog, item));
    if (button == nullptr)
        return false;
    LoadingScope loading(dialog);
    if (button->isCheckable())
        button->setChecked(down);
    else
        button->setDown(down);
    return true;
}

void DlgEnd(Dialog& dialog, int result)
{
    dialog.ended = true;
    dialog.result = result;
    if (dialog.loop != nullptr)
        dialog.loop->quit();
}

bool DlgRefill(Dialog& dialog, std::uint16_t item)
{
    if (item == 0) {
        for (std::size_t i = 0; i < dialog.widgets.size(); ++i)
            FillControl(dialog, static_cast<int>(i));
        return true;
    }
    const int index = Index(dialog, item);
    if (index < 0)
        return false;
    FillControl(dialog, index);
    return true;
}

std::optional<std::int32_t> DlgReadItem(Dialog& dialog, std::uint16_t item)
{
    DlgAttrRecord attr(dialog.schema->templateId, dialog.work.data());
    return attr.GetValue(Index(dialog, item));
}

WindowHandle DlgItemWindow(Dialog& dialog, std::uint16_t item)
{
    const int index = Index(dialog, item);
    if (index < 0)
        return {};
    const WindowHandle control = dialog.controls[static_cast<std::size_t>(index)];
    return WindowExists(control) ? control : WindowHandle{};
}

bool DlgAttachList(Dialog& dialog, std::uint16_t item, DlgListHandle list)
{
    const int index = Index(dialog, item);
    if (index < 0 || (list && !DlgListExists(list)))
        return false;
    const DlgControl& control = ControlAt(dialog, index);
    if (!IsList(control.type) && !IsChoice(control.type))
        return false;
    Attach(dialog, item, list);
    if (IsList(control.type) && control.field.storage == DlgStorage::U32)
        SetNumber(dialog, control, list.value);
    FillControl(dialog, index);
    return true;
}

bool DlgSetItemValue(Dialog& dialog, std::uint16_t item, std::int32_t value)
{
    DlgAttrRecord attr(dialog.schema->templateId, dialog.work.data());
    const int index = Index(dialog, item);
    if (!attr.SetValue(index, value))
        return false;
    FillControl(dialog, index);
    return true;
}

bool DlgSetItemText(Dialog& dialog, std::uint16_t item, std::string_view text)
{
    const int index = Index(dialog, item);
    if (index >= 0 && ControlAt(dialog, index).field.storage == DlgStorage::None)
        if (auto* label = qobject_cast<QLabel*>(ItemWidget(dialog, item))) {
            label->setText(ToQt(text));
            return true;
        }
    DlgAttrRecord attr(dialog.schema->templateId, dialog.work.data());
    if (!attr.SetText(index, text))
        return false;
    FillControl(dialog, index);
    return true;
}

bool DlgChanged(Dialog& dialog, std::uint16_t item)
{
    return dialog.changed.erase(item) != 0;
}

WindowHandle DlgWindow(Dialog& dialog)
{
    return dialog.handle;
}

DlgStateLock::DlgStateLock(Dialog& dialog)
    : dialog_(dialog), data_(dialog.work.data()), size_(dialog.work.size())
{
}

bool DlgSetItemPainter(Dialog& dialog, std::uint16_t item, std::function<void(DlgCanvas&)> paint)
{
    QWidget* area = ItemWidget(dialog, item);
    if (area == nullptr)
        return false;
    auto existing = dialog.painters.find(item);
    if (!paint) {
        if (existing != dialog.painters.end()) {
            delete existing->second;
            dialog.painters.erase(existing);
        }
        return true;
    }
    if (existing != dialog.painters.end() && existing->second)
        existing->second->SetPaint(std::move(paint));
    else
        dialog.painters[item] = CoverWithPaintArea(area, std::move(paint));
    return true;
}

bool DlgSetItemClick(Dialog& dialog, std::uint16_t item, std::function<void(int x, int y)> click)
{
    const auto painter = dialog.painters.find(item);
    PaintArea* area = painter != dialog.painters.end() ? painter->second.data() : nullptr;
    if (area == nullptr)
        return false;
    area->SetClick(std::move(click));
    return true;
}

bool DlgClickItem(Dialog& dialog, std::uint16_t item, int x, int y)
{
    const auto painter = dialog.painters.find(item);
    PaintArea* area = painter != dialog.painters.end() ? painter->second.data() : nullptr;
    if (area == nullptr)
        return false;
    area->Click(x, y);
    return true;
}

std::optional<std::pair<int, int>> DlgItemSize(Dialog& dialog, std::uint16_t item)
{
    QWidget* widget = ItemWidget(dialog, item);
    if (widget == nullptr)
        return std::nullopt;
    const QSize size = widget->size().expandedTo(widget->minimumSize());
    return std::pair{size.width(), size.height()};
}

bool DlgRepaintItem(Dialog& dialog, std::uint16_t item)
{
    QWidget* widget = ItemWidget(dialog, item);
    if (widget == nullptr)
        return false;
    widget->update();
    if (const auto painter = dialog.painters.find(item); painter != dialog.painters.end() && painter->second)
        painter->second->update();
    return true;
}

void DlgPumpEvents()
{
    WindowPumpEvents(PumpMode::Auto);
}

std::string DlgTemplateDirectory()
{
    if (!TemplateDirectoryOverride().empty())
        return TemplateDirectoryOverride();
    return PlatformSystemDir() + "/dialogs";
}

void DlgSetTemplateDirectory(std::string directory)
{
    TemplateDirectoryOverride() = std::move(directory);
}
