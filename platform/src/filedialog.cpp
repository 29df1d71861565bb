// The file dialog over Qt's widget file dialog, with the extra panel in a form beneath it. See
// filedialog.h.
#include "platform/filedialog.h"

#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/scriptapp.h"
#include "platform/splash.h"
#include "platform/text.h"
#include "platform/window.h"
#include "registry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <map>

namespace {

// Runs a modal file dialog in Qt's widget version, so that the panel can sit inside it and the
// program can drive it. FileDlgRun builds a FileDialog on the stack, whose constructor sets up the
// widget; Run then registers it, sends Init to the hook, starts the responder if one is set and
// blocks in exec. An accept by Qt lands in PressOk, which closes the dialog when the hook agrees.
// The FileDlg functions act on that same object while it runs, by item number, and a lookup that
// finds no item of the right kind answers false or an empty optional.
FileDlgResponder& Responder()
{
    static FileDlgResponder responder;
    return responder;
}

// Labels, titles and item texts are in the program's own encoding and pass through here. Paths and
// file names do not: they cross as UTF-8 with plain fromStdString and toStdString.
QString ToQt(std::string_view text)
{
    return QString::fromStdString(TextToUtf8(text));
}

std::string FromQt(const QString& text)
{
    return TextFromUtf8(text.toStdString());
}

// Builds the form Qt parses, with the patterns in brackets: "Maps" with *.a and *.b gives "Maps
// (*.a *.b)". The whole string also serves as the key by which FileDlgChosenType finds the type
// again.
QString FilterOf(const FileDlgType& type)
{
    QStringList patterns;
    for (const std::string& pattern : type.patterns)
        patterns << QString::fromStdString(pattern);
    return ToQt(type.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

/// One running dialog: Qt's widget, the panel's widgets by item and the hook.
class FileDialog
{
public:
    // Builds the widget but does not register it, so handle stays empty and the hook hears nothing
    // until Run.
    FileDialog(const FileDlgRequest& request, QWidget* parent);

    int Run();
    // The result counts for Ok alone, where true lets the dialog close. Without a hook Ok is
    // agreed to and the other events are ignored.
    bool Deliver(const FileDlgEvent& event)
    {
        return hook_ ? hook_(*this, event) : event.kind == FileDlgEventKind::Ok;
    }
    void PressOk();

    // Always a HookedFileDialog, which the casts before Finish() rely on. FileDlgRun disposes of
    // it after Run.
    QFileDialog* widget = nullptr;
    // In the order of the request's types, so an index here is the type number callers use.
    QStringList filters;
    // Holds controls of every panel kind; ItemOf checks the actual class. If a number occurs
    // twice, the later control takes the entry.
    std::map<std::uint16_t, QWidget*> items;
    // Has entries for Edit, List and Value items; check boxes and buttons carry their own text.
    std::map<std::uint16_t, QLabel*> labels;
    WindowHandle handle;
    bool quiet = false; // changes made by the program itself raise no ItemChanged

private:
    void BuildPanel(const std::vector<FilePanelItem>& panel);
    void AttachHelp();
    QWidget* MakeItem(const FilePanelItem& item, QFormLayout& form);
    // The panel's signals end here, so the quiet flag is tested in one place.
    void Changed(std::uint16_t item)
    {
        if (!quiet)
            Deliver({FileDlgEventKind::ItemChanged, item, {}});
    }

    FileDlgHook hook_;
    std::string helpTopic_;
    bool folder_ = false; // a folder is the answer, not a place to go into
};

namespace {

/// Qt's file dialog whose OK goes to the hook before the dialog ends.
class HookedFileDialog : public QFileDialog
{
public:
    HookedFileDialog(QWidget* parent, FileDialog& owner) : QFileDialog(parent), owner_(owner) {}

    // Does not close the dialog by itself. QFileDialog's own accept is bypassed together with its
    // checks of the chosen name, so PressOk has to sort out empty names and folders.
    void accept() override { owner_.PressOk(); }
    void Finish() { done(QDialog::Accepted); } // what QDialog::accept does, past the hook above

private:
    FileDialog& owner_;
};

/// The detail list shows its sizes and dates whole. The type column is left out: the desktop's
/// type names know none of the map files and would say "unknown" on every row.
void FitFileColumns(QFileDialog& dialog)
{
    constexpr int kNameColumn = 0, kTypeColumn = 2;
    for (QTreeView* list : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = list->header();
        // Otherwise the last column would take the spare width that is meant for the names.
        header->setStretchLastSection(false);
        for (int column = 0; column < header->count(); ++column)
            header->setSectionResizeMode(column, column == kNameColumn ? QHeaderView::Stretch
                                                                       : QHeaderView::ResizeToContents);
        list->setColumnHidden(kTypeColumn, true);
    }
}

/// The list of places beside the files is wide enough for its names (the home folder's among
/// them), up to a limit that leaves the files their room.
void FitPlaces(QFileDialog& dialog, int charWidth)
{
    constexpr int kMostChars = 30;
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (places == nullptr)
        return;
    // The hint covers the text only, so both frame edges and one character of slack are added.
    // With charWidth 7, a hint of 150 and a frame of 1, this gives 159; a hint of 260 gives 269
    // and is cut to 30 * 7 = 210.
    const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + charWidth;
    places->setMinimumWidth(std::min(wanted, kMostChars * charWidth));
}

} // namespace

FileDialog::FileDialog(const FileDlgRequest& request, QWidget* parent)
    : hook_(request.hook), helpTopic_(request.helpTopic), folder_(request.mode == FileDlgMode::Folder)
{
    auto* dialog = new HookedFileDialog(parent, *this);
    widget = dialog;
    dialog->setObjectName(QStringLiteral("FileDialog"));
    // The panel and the findChild lookups below need Qt's own widgets, which a native dialog would
    // not have.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // Qt asks nothing about an existing file; the hook sees the path with Ok and can refuse it.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setAcceptMode(request.mode == FileDlgMode::Save ? QFileDialog::AcceptSave
                                                            : QFileDialog::AcceptOpen);
    // Save accepts a name that does not exist yet, while opening wants an existing file.
    dialog->setFileMode(request.mode == FileDlgMode::Save     ? QFileDialog::AnyFile
                        : request.mode == FileDlgMode::Folder ? QFileDialog::Directory
                                                              : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ShowDirsOnly, request.mode == FileDlgMode::Folder);
    if (request.mode == FileDlgMode::Folder && request.types.empty())
        for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
            if (QWidget* part = dialog->findChild<QWidget*>(QString::fromLatin1(name)))
                part->hide(); // a folder has no type to choose
    dialog->setWindowTitle(ToQt(request.title));
    for (const FileDlgType& type : request.types)
        filters << FilterOf(type);
    dialog->setNameFilters(filters);
    // A type outside the list, such as -1, leaves Qt's own choice of filter.
    if (request.type >= 0 && request.type < filters.size())
        dialog->selectNameFilter(filters[request.type]);
    // Comes before the file name, so that a plain name is looked up in the requested folder.
    if (!request.directory.empty())
        dialog->setDirectory(QString::fromStdString(request.directory));
    if (!request.fileName.empty())
        dialog->selectFile(QString::fromStdString(request.fileName));
    // Must come before the resize below, so that the size hint already counts the panel's height.
    BuildPanel(request.panel);
    // Every field gets a key, as in the program's own dialogs; Qt's texts give these two none.
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("&Look in:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Files of &type:"));
    // Qt's labels of these two name no field, so without one the key would show as an '&'.
    for (const auto& [labelName, fieldName] :
         {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(labelName));
        auto* field = dialog->findChild<QWidget*>(QString::fromLatin1(fieldName));
        if (label != nullptr && field != nullptr)
            label->setBuddy(field);
    }
    if (!request.acceptLabel.empty())
        dialog->setLabelText(QFileDialog::Accept, ToQt(request.acceptLabel));
    // Room for the file list's columns and the panel beneath it.
    const int unit = dialog->fontMetrics().averageCharWidth();
    // At least 110 by 75 average character widths: with a unit of 7 that is 770 by 525 pixels,
    // more if the hint asks for it.
    dialog->resize(std::max(dialog->sizeHint().width(), unit * 110),
                   std::max(dialog->sizeHint().height(), unit * 75));
    FitFileColumns(*dialog);
    FitPlaces(*dialog, unit);
    // Connected after the filter and file are preset, so that the setup above reaches no hook. The
    // hook's answer is dropped here, as nothing waits for it.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [this](const QString&) {
        Deliver({FileDlgEventKind::TypeChanged, 0, {}});
    });
    QObject::connect(dialog, &QFileDialog::currentChanged, dialog, [this](const QString& path) {
        Deliver({FileDlgEventKind::NameChosen, 0, path.toStdString()});
    });
}

// Turns the items into form rows in request order. For Edit, Button, Button, Check, Button the
// rows are the edit, a pair of buttons, the check and a single button.
void FileDialog::BuildPanel(const std::vector<FilePanelItem>& panel)
{
    if (panel.empty())
        return;
    auto* box = new QWidget(widget);
    box->setObjectName(QStringLiteral("FilePanel"));
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 6, 0, 0);
    // Buttons that follow one another share a row at its right end, at their own width.
    QHBoxLayout* buttons = nullptr;
    for (const FilePanelItem& item : panel) {
        QWidget* control = MakeItem(item, *form);
        items[item.item] = control;
        if (item.kind != FilePanelKind::Button) {
            // Ends the current run of buttons, so that a later button starts a new row below this
            // item.
            buttons = nullptr;
            continue;
        }
        if (buttons == nullptr) {
            buttons = new QHBoxLayout;
            // The stretch comes first and takes the spare width, which pushes the buttons to the
            // right.
            buttons->addStretch(1);
            form->addRow(buttons);
        }
        buttons->addWidget(control);
    }
    // Qt's dialog lays its parts out in a grid; rowCount() is the first row past them, and the box
    // spans all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(widget->layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
}

// Creates the control, connects it to Changed and, except for a button, adds its row. A button
// comes back without a place, because BuildPanel groups it with its neighbours.
QWidget* FileDialog::MakeItem(const FilePanelItem& item, QFormLayout& form)
{
    const QString name = QStringLiteral("Item%1").arg(item.item);
    QWidget* control = nullptr;
    switch (item.kind) {
    case FilePanelKind::Check: {
        auto* check = new QCheckBox(ToQt(item.label));
        // The number is copied into the lambda, which outlives the item reference. toggled also
        // fires when the program sets the box, which is what quiet is for.
        QObject::connect(check, &QCheckBox::toggled, check, [this, n = item.item] { Changed(n); });
        form.addRow(check);
        control = check;
        break;
    }
    case FilePanelKind::Edit: {
        auto* edit = new QLineEdit;
        // textEdited fires on typing but not on setText, so text set by the program raises nothing
        // even without quiet.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, n = item.item] { Changed(n); });
        control = edit;
        break;
    }
    case FilePanelKind::List: {
        auto* list = new QListWidget;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // About six lines of text, which keeps a long list from squeezing the files above; the
        // rest scrolls.
        list->setMaximumHeight(list->fontMetrics().height() * 6);
        // Fires for the program's changes too, including the loss of the current row when the list
        // is cleared.
        QObject::connect(list, &QListWidget::currentRowChanged, list, [this, n = item.item] { Changed(n); });
        control = list;
        break;
    }
    case FilePanelKind::Button: {
        auto* button = new QPushButton(ToQt(item.label));
        // Keeps Enter in a field from pressing this button instead of OK.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [this, n = item.item] { Changed(n); });
        control = button;
        break;
    }
    case FilePanelKind::Value:
        control = new QLabel;
        // A value starts without text, so room for about 30 characters is reserved for what is set
        // later.
        control->setMinimumWidth(control->fontMetrics().averageCharWidth() * 30);
        break;
    }
    control->setObjectName(name);
    if (item.kind != FilePanelKind::Check && item.kind != FilePanelKind::Button) {
        auto* label = new QLabel(ToQt(item.label));
        // Makes an '&' in the label a key that leads to the control; without a buddy the '&' would
        // be shown.
        label->setBuddy(control);
        labels[item.item] = label;
        form.addRow(label, control);
    }
    return control;
}

/// F1 and a Help button in the dialog's button box show the request's topic.
void FileDialog::AttachHelp()
{
    if (helpTopic_.empty())
        return;
    // Needs the window handle, so Run has to register the dialog before calling AttachHelp.
    HelpSetWindowTopic(handle, helpTopic_);
    auto* buttons = widget->findChild<QDialogButtonBox*>();
    if (buttons == nullptr)
        return;
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QString::fromLatin1(kDlgHelpButtonName));
    help->setText(QStringLiteral("&Help"));
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, help, [topic = helpTopic_] { HelpShowTopic(topic); });
}

// Returns 1 when the dialog was accepted and 0 when it was cancelled or could not be answered.
int FileDialog::Run()
{
    handle = RegistryAddDialog(RegistryFindWidget(widget->parentWidget()), widget,
                               [](EventRecord&) { return FilterResult::Continue; });
    AttachHelp();
    // Sent before the dialog is shown but after registration, so the hook can fill items and use
    // the handle.
    Deliver({FileDlgEventKind::Init, 0, {}});
    if (Responder()) {
        // The zero timer fires only once exec runs its event loop, so the responder meets an open
        // dialog. With widget as context, the call is dropped if the widget goes first.
        QTimer::singleShot(0, widget, [this] { Responder()(*this); });
    } else if (FrameworkUnattended()) {
        // With nobody to answer, exec would block for good; the title is reported and the result
        // is that of a cancel.
        FrameworkReportUnanswered(widget->windowTitle().toUtf8().constData());
        return 0;
    }
    SplashHide();
    const int result = widget->exec() == QDialog::Accepted ? 1 : 0;
    return result;
}

// Decides what OK means: nothing for an empty name, going into a folder when a file is wanted, and
// otherwise a question to the hook. A refusal leaves the dialog open as it was.
void FileDialog::PressOk()
{
    // value(0) yields an empty string for an empty list, where indexing would fail.
    QString path = widget->selectedFiles().value(0);
    // With no folder selected, the one being shown is the answer.
    if (folder_ && path.isEmpty())
        path = widget->directory().absolutePath();
    if (path.isEmpty())
        return;
    // When opening a file, choosing /data/maps goes into that folder and the hook is not asked;
    // /data/maps/a.txt is passed on as Ok.
    if (QFileInfo(path).isDir() && !folder_) {
        widget->setDirectory(path);
        // The folder's name would otherwise stay in the field, and the next OK would look for it
        // inside the folder.
        if (auto* edit = widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->clear();
        return;
    }
    if (Deliver({FileDlgEventKind::Ok, 0, path.toStdString()}))
        static_cast<HookedFileDialog*>(widget)->Finish();
}

namespace {

// Null both for an unknown number and for a control of another class, so callers need a single
// test. It uses find because operator[] would insert a null entry.
template <typename W> W* ItemOf(FileDialog& dialog, std::uint16_t item)
{
    const auto found = dialog.items.find(item);
    return found != dialog.items.end() ? qobject_cast<W*>(found->second) : nullptr;
}

/// Program changes to items raise no ItemChanged.
class QuietScope
{
public:
    // Restores the former value instead of false, so scopes can nest: an inner one ends with quiet
    // still true, and the outer one sets it back to false.
    explicit QuietScope(FileDialog& dialog) : dialog_(dialog), was_(dialog.quiet) { dialog_.quiet = true; }
    ~QuietScope() { dialog_.quiet = was_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    FileDialog& dialog_;
    bool was_;
};

// Relies on the object name inside Qt's dialog, so callers check for null.
QLineEdit* NameField(FileDialog& dialog)
{
    return dialog.widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

} // namespace

// Blocks until the dialog ends. The widget is disposed of before the FileDialog leaves scope,
// since the widget's signal handlers point to it.
int FileDlgRun(const FileDlgRequest& request)
{
    QWidget* owner = WidgetOf(request.owner);
    FileDialog dialog(request, owner != nullptr ? owner->window() : nullptr);
    const int result = dialog.Run();
    // A registered dialog is ended through the window layer; a plain delete serves the case where
    // registration gave no handle.
    if (dialog.handle)
        WindowDestroy(dialog.handle);
    else
        delete dialog.widget;
    return result;
}

// Works for Edit and Value items; other kinds return false and stay as they are.
bool FileDlgSetItemText(FileDialog& dialog, std::uint16_t item, std::string_view text)
{
    const QuietScope quiet(dialog);
    if (auto* edit = ItemOf<QLineEdit>(dialog, item)) {
        edit->setText(ToQt(text));
        return true;
    }
    if (auto* label = ItemOf<QLabel>(dialog, item)) {
        label->setText(ToQt(text));
        return true;
    }
    return false;
}

// For a list this is the current row's text, or an empty string when no row is current. nullopt
// means that the item is unknown or has no text to read, as with a check box.
std::optional<std::string> FileDlgItemText(FileDialog& dialog, std::uint16_t item)
{
    if (auto* edit = ItemOf<QLineEdit>(dialog, item))
        return FromQt(edit->text());
    if (auto* label = ItemOf<QLabel>(dialog, item))
        return FromQt(label->text());
    if (auto* list = ItemOf<QListWidget>(dialog, item))
        return list->currentItem() != nullptr ? FromQt(list->currentItem()->text()) : std::string();
    return std::nullopt;
}

bool FileDlgSetChecked(FileDialog& dialog, std::uint16_t item, bool checked)
{
    const QuietScope quiet(dialog);
    auto* check = ItemOf<QCheckBox>(dialog, item);
    if (check != nullptr)
        check->setChecked(checked);
    return check != nullptr;
}

std::optional<bool> FileDlgChecked(FileDialog& dialog, std::uint16_t item)
{
    auto* check = ItemOf<QCheckBox>(dialog, item);
    return check != nullptr ? std::optional<bool>(check->isChecked()) : std::nullopt;
}

// The label follows its control, so that both are greyed together.
bool FileDlgEnableItem(FileDialog& dialog, std::uint16_t item, bool enable)
{
    const auto found = dialog.items.find(item);
    if (found == dialog.items.end())
        return false;
    found->second->setEnabled(enable);
    if (const auto label = dialog.labels.find(item); label != dialog.labels.end())
        label->second->setEnabled(enable);
    return true;
}

std::optional<bool> FileDlgItemEnabled(FileDialog& dialog, std::uint16_t item)
{
    const auto found = dialog.items.find(item);
    if (found == dialog.items.end())
        return std::nullopt;
    return found->second->isEnabled();
}

// Replaces all rows. Clearing drops the current row, and quiet keeps that from reaching the hook
// as a choice by the user.
bool FileDlgSetRows(FileDialog& dialog, std::uint16_t item, const std::vector<std::string>& rows)
{
    const QuietScope quiet(dialog);
    auto* list = ItemOf<QListWidget>(dialog, item);
    if (list == nullptr)
        return false;
    list->clear();
    for (const std::string& row : rows)
        list->addItem(ToQt(row));
    return true;
}

// -1 means a list with no current row; nullopt means that the item is no list.
std::optional<int> FileDlgChosenRow(FileDialog& dialog, std::uint16_t item)
{
    auto* list = ItemOf<QListWidget>(dialog, item);
    return list != nullptr ? std::optional<int>(list->currentRow()) : std::nullopt;
}

bool FileDlgChooseRow(FileDialog& dialog, std::uint16_t item, int row)
{
    auto* list = ItemOf<QListWidget>(dialog, item);
    // Rows count from 0, so a list of three takes 0 to 2; 3 is refused and the current row stays.
    if (list == nullptr || row < 0 || row >= list->count())
        return false;
    list->setCurrentRow(row);
    return true;
}

// Gives -1 when Qt's current filter is not among the request's. Two types with the same text both
// give the first one's index.
int FileDlgChosenType(FileDialog& dialog)
{
    return static_cast<int>(dialog.filters.indexOf(dialog.widget->selectedNameFilter()));
}

void FileDlgChooseType(FileDialog& dialog, int type)
{
    if (type >= 0 && type < dialog.filters.size())
        dialog.widget->selectNameFilter(dialog.filters[type]);
}

void FileDlgEnableTypes(FileDialog& dialog, bool enable)
{
    if (auto* types = dialog.widget->findChild<QWidget*>(QStringLiteral("fileTypeCombo")))
        types->setEnabled(enable);
}

// The text as it stands in the field, which need not name an existing file; empty when there is no
// field.
std::string FileDlgFileName(FileDialog& dialog)
{
    QLineEdit* edit = NameField(dialog);
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void FileDlgSetFileName(FileDialog& dialog, std::string_view name)
{
    const QString text = QString::fromStdString(std::string(name));
    dialog.widget->selectFile(text);
    // A new file's plain name is not always taken by selectFile while the directory still loads.
    QLineEdit* edit = NameField(dialog);
    // Fills the field only when it is empty, so a name that selectFile did take is left alone.
    if (edit != nullptr && edit->text().isEmpty())
        edit->setText(text);
}

std::string FileDlgDirectory(FileDialog& dialog)
{
    return dialog.widget->directory().absolutePath().toStdString();
}

void FileDlgSetDirectory(FileDialog& dialog, std::string_view directory)
{
    dialog.widget->setDirectory(QString::fromStdString(std::string(directory)));
}

// Takes the same way as the OK button, so the hook can still refuse and a folder may be entered
// instead.
void FileDlgPressOk(FileDialog& dialog)
{
    dialog.PressOk();
}

// Ends exec as rejected, so Run returns 0; the hook is not asked.
void FileDlgCancel(FileDialog& dialog)
{
    dialog.widget->reject();
}

bool FileDlgPressButton(FileDialog& dialog, std::uint16_t item)
{
    auto* button = ItemOf<QPushButton>(dialog, item);
    // click() on a disabled button does nothing, so the caller is told with false.
    if (button == nullptr || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// Closes as accepted without sending Ok, for a hook or responder that has already decided.
void FileDlgFinish(FileDialog& dialog)
{
    static_cast<HookedFileDialog*>(dialog.widget)->Finish();
}

WindowHandle FileDlgWindow(FileDialog& dialog)
{
    return dialog.handle;
}

// Hands back the former responder so that a caller can restore it; an empty one switches the
// mechanism off.
FileDlgResponder FileDlgSetResponder(FileDlgResponder responder)
{
    FileDlgResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}
