// The agreement of dialog schemas and Designer files.
//
// A control in a Designer file is a widget with the dynamic property "item" (its item number);
// labels, layouts and frames have none. Every schema control must be such a widget, with the same
// item number and a widget class that fits its type, and every such widget must be in the schema.
#include "platform/dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUiLoader>
#include <memory>
#include <set>

namespace {

// Decides whether a widget's class can show a control of this type. The casts also accept
// subclasses, and each case asks only for the class, not for how the widget is set up.
bool Fits(DlgControlType type, QWidget* widget)
{
    switch (type) {
    case DlgControlType::Edit:
        return qobject_cast<QLineEdit*>(widget) != nullptr;
    case DlgControlType::Check:
        return qobject_cast<QCheckBox*>(widget) != nullptr;
    // A radio control is the container around its buttons, so the search goes through the widget's
    // descendants; a lone QRadioButton has none and does not fit.
    case DlgControlType::Radio:
        return !widget->findChildren<QRadioButton*>().isEmpty();
    case DlgControlType::Combo:
    case DlgControlType::Layer:
    case DlgControlType::Field:
    case DlgControlType::FillStyle:
    case DlgControlType::LineStyle:
    case DlgControlType::Symbol:
    case DlgControlType::CodedChoice:
        return qobject_cast<QComboBox*>(widget) != nullptr;
    case DlgControlType::Label:
        return qobject_cast<QLabel*>(widget) != nullptr;
    case DlgControlType::Spin:
        return qobject_cast<QSpinBox*>(widget) != nullptr || qobject_cast<QDoubleSpinBox*>(widget) != nullptr;
    case DlgControlType::Area:
        return true;
    case DlgControlType::List:
    case DlgControlType::LayerList:
        return qobject_cast<QListWidget*>(widget) != nullptr;
    // Every type not named above has to be some kind of button. A type newly added to the enum
    // lands here too, until it gets a case of its own.
    default:
        return qobject_cast<QAbstractButton*>(widget) != nullptr;
    }
}

// Finds an ampersand that marks the next character as a shortcut. Qt shows a doubled ampersand as
// a literal one, so "R&&D" gives false, while "Save && &Exit" skips the pair at 5 and 6 and gives
// true at 8. An ampersand at the very end marks nothing, because the loop stops one character
// short.
bool HasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return true;
        // Steps over the second half of the pair; otherwise it would be read together with the
        // following character and taken for a mnemonic.
        ++i;
    }
    return false;
}

bool IsOkOrCancel(const QWidget* widget)
{
    const int item = widget->property("item").toInt();
    return item == kDlgItemOk || item == kDlgItemCancel;
}

std::string Name(const QObject* object)
{
    return object->objectName().toStdString();
}

// Checks keyboard use over the whole widget tree, whether or not a widget has an item number.
// Findings are appended, so one problem doesn't hide the next.
void CheckButtons(const DlgSchema& schema, QWidget& top, std::vector<std::string>& problems)
{
    const std::string where = "dialog " + std::to_string(schema.templateId) + " (" + schema.file + "): ";
    bool hasDefault = false;
    // Only the button's default property counts here; autoDefault is not considered.
    for (auto* button : top.findChildren<QPushButton*>())
        hasDefault = hasDefault || button->isDefault();
    if (!hasDefault)
        problems.push_back(where + "no default button");
    // OK and Cancel answer to Enter and Escape; every other labelled button needs a mnemonic.
    for (auto* button : top.findChildren<QAbstractButton*>())
        if (!IsOkOrCancel(button) && !button->text().isEmpty() && !HasMnemonic(button->text()))
            problems.push_back(where + "button '" + Name(button) + "' has no mnemonic");
    // A label can't take the focus itself: its shortcut passes the focus to the buddy, so without
    // one the key would lead nowhere.
    for (auto* label : top.findChildren<QLabel*>())
        if (HasMnemonic(label->text()) && label->buddy() == nullptr)
            problems.push_back(where + "label '" + Name(label) + "' has a mnemonic but no buddy");
}

// Compares in both directions: first each schema control is looked up in the file by object name,
// then the file's numbered widgets are looked up among those found.
void CheckControls(const DlgSchema& schema, QWidget& top, std::vector<std::string>& problems)
{
    const std::string where = "dialog " + std::to_string(schema.templateId) + " (" + schema.file + "): ";
    std::set<QWidget*> listed;
    for (const DlgControl& control : schema.controls) {
        auto* widget = top.findChild<QWidget*>(QString::fromStdString(control.name));
        if (widget == nullptr) {
            problems.push_back(where + "control '" + control.name + "' is missing from the file");
            continue;
        }
        // Entered before the checks below, so that a widget with a wrong item number or class is
        // reported for that and not a second time as absent from the schema.
        listed.insert(widget);
        // An absent property and an item of 0 both convert to 0; only isValid() tells them apart.
        const QVariant item = widget->property("item");
        if (!item.isValid() || item.toInt() != control.item)
            problems.push_back(where + "control '" + control.name + "' has item " +
                               (item.isValid() ? std::to_string(item.toInt()) : std::string("none")) +
                               " in the file, " + std::to_string(control.item) + " in the schema");
        // The measure check hangs on the else, so it runs only for a widget that already fits.
        // Fits() takes either spin box for Spin, but QSpinBox holds whole numbers only.
        if (!Fits(control.type, widget))
            problems.push_back(where + "control '" + control.name + "' is a " +
                               widget->metaObject()->className() + ", which does not fit its type " +
                               std::to_string(static_cast<int>(control.type)));
        else if (control.field.measure != DlgMeasure::None && control.type == DlgControlType::Spin &&
                 qobject_cast<QDoubleSpinBox*>(widget) == nullptr)
            problems.push_back(where + "control '" + control.name +
                               "' holds a measure, which a QDoubleSpinBox shows");
    }
    // The set holds widgets, not names, so a second numbered widget that shares a listed name is
    // still reported.
    for (auto* widget : top.findChildren<QWidget*>())
        if (widget->property("item").isValid() && listed.count(widget) == 0)
            problems.push_back(where + "control '" + Name(widget) + "' (item " +
                               std::to_string(widget->property("item").toInt()) + ") is not in the schema");
}

// A schema file that starts with a slash is used as it stands; any other is taken relative to the
// template directory.
std::string PathOf(const DlgSchema& schema)
{
    if (!schema.file.empty() && schema.file.front() == '/')
        return schema.file;
    return DlgTemplateDirectory() + "/" + schema.file;
}

void CheckFile(const DlgSchema& schema, std::vector<std::string>& problems)
{
    QFile file(QString::fromStdString(PathOf(schema)));
    if (!file.open(QIODevice::ReadOnly)) {
        problems.push_back("dialog " + std::to_string(schema.templateId) + ": cannot open " + PathOf(schema));
        return;
    }
    QUiLoader loader;
    // Loaded without a parent, so the pointer owns the dialog and deletes it with all its children
    // on return. The result is null when the file can't be built.
    std::unique_ptr<QWidget> top(loader.load(&file));
    if (top == nullptr || !top->inherits("QDialog")) {
        problems.push_back("dialog " + std::to_string(schema.templateId) + ": " + PathOf(schema) +
                           " holds no dialog");
        return;
    }
    CheckControls(schema, *top, problems);
    CheckButtons(schema, *top, problems);
}

} // namespace

// Gathers the problems of all schemas and files; an empty result means full agreement. Loading
// builds real widgets, so a QApplication must exist before the call.
std::vector<std::string> DlgVerifyTemplates()
{
    std::vector<std::string> problems;
    std::set<std::string> known;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        for (std::string& problem : DlgVerifySchema(*schema))
            problems.push_back(std::move(problem));
        CheckFile(*schema, problems);
        // Recorded even when CheckFile() failed, so a file that can't be loaded isn't also
        // reported as having no schema.
        known.insert(schema->file);
    }
    // The listing yields bare file names and doesn't enter subdirectories; they are compared with
    // the schema's file exactly as written there.
    const QDir directory(QString::fromStdString(DlgTemplateDirectory()));
    for (const QString& file : directory.entryList({QStringLiteral("*.ui")}, QDir::Files))
        if (known.count(file.toStdString()) == 0)
            problems.push_back("dialog file " + file.toStdString() + " has no schema");
    return problems;
}
