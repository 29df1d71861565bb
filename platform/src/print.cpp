// Print jobs over QPrinter: the system's printers and the PDF printer, documents written to a
// file beside their target and renamed into place, and the drawing context on the sheet.
#include "platform/print.h"

#include "platform/dc.h"
#include "platform/fileio.h"
#include "platform/profile.h"
#include "platform/scriptapp.h"
#include "platform/sysdir.h"
#include "platform/text.h"
#include "registry.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

namespace {

/// The size of a screen pixel on paper: the thinnest stroke, a dot, a hatch cell's unit.
constexpr double kScreenDpi = 96.0;

// The three parts of a printer's native name, which is written as "device,driver,port".
struct NativeName
{
    std::string device, driver, port;
};

// Splits at the first two commas only, so the port keeps any later ones: "A,b,c,d" gives the port
// "c,d". Parts that are missing stay empty.
NativeName SplitNative(std::string_view native)
{
    NativeName name;
    std::string* parts[] = {&name.device, &name.driver, &name.port};
    std::size_t part = 0;
    for (char c : native) {
        if (c == ',' && part < 2) {
            ++part;
            continue;
        }
        parts[part]->push_back(c);
    }
    return name;
}

// System printers carry their own name as both device and port, which sets them apart from a name
// whose port is kPrintFilePort.
std::string SystemNative(const QPrinterInfo& info)
{
    return info.printerName().toStdString() + ",cups," + info.printerName().toStdString();
}

// One opened printer and, while `open` is set, the document being drawn on it. A job can print
// several documents one after another. The printer is declared before the surface, so the
// surface's painter is destroyed first and does not outlive its device.
struct Job
{
    NativeName name;
    std::unique_ptr<QPrinter> printer;
    PrintJobAttr attr;
    Surface surface;
    DcHandle dc;
    std::string target;   // a file job's path
    std::string tempPath; // where it is written until it ends
    int sheets = 0;
    bool open = false;
};

// The jobs by handle value, the last value handed out, and the text of the latest failure.
struct PrintState
{
    std::unordered_map<std::uint32_t, std::unique_ptr<Job>> jobs;
    std::uint32_t last = 0;
    std::string error;
};

PrintState& State()
{
    static PrintState state;
    return state;
}

// Gives null for a handle that was closed or not issued. The pointer holds until PrintJobClose
// erases the job.
Job* FindJob(PrintJobHandle job)
{
    auto it = State().jobs.find(job.value);
    return it == State().jobs.end() ? nullptr : it->second.get();
}

// A matter of the port, not of the printer: a system printer named with the file port also writes
// a file, and IsPdfDevice is false for it.
bool IsFilePort(const NativeName& name)
{
    return name.port == kPrintFilePort;
}

// Compares the device part alone, whatever driver and port the name gives.
bool IsPdfDevice(const NativeName& name)
{
    return name.device == SplitNative(kPrintPdfPrinter).device;
}

// A printer's own settings, its paper and orientation, last as a printer driver's do: what its
// dialog confirms is kept under the device's name in the shared INI file, and every job on that
// printer starts from it (also a job that prints to a file through the printer's name).
const char* const kSettingsPaper = "Paper";
const char* const kSettingsPaperWidth = "PaperWidthPt";
const char* const kSettingsPaperHeight = "PaperHeightPt";
const char* const kSettingsOrientation = "Orientation";

std::string SettingsSection(const NativeName& name)
{
    return "Printer " + name.device;
}

// Looks for a standard paper with this key first; "A4" is found this way and the stored points are
// not used. An unknown key falls back to a custom paper of the stored size, and without a positive
// size the result is an invalid QPageSize, which LoadSettings takes as "nothing stored".
QPageSize StoredPageSize(const std::string& key, int widthPt, int heightPt)
{
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        if (size.isValid() && size.key().toStdString() == key)
            return size;
    }
    if (widthPt > 0 && heightPt > 0)
        return QPageSize(QSize(widthPt, heightPt), QString::fromStdString(key), QPageSize::ExactMatch);
    return {};
}

/// Gives the printer the settings kept for it; a printer without any keeps its own.
void LoadSettings(QPrinter& printer, const NativeName& name)
{
    const std::string ini = PlatformSharedIniPath();
    const std::string section = SettingsSection(name);
    const QPageSize size = StoredPageSize(ProfileRead(ini, section, kSettingsPaper),
                                          ProfileReadInt(ini, section, kSettingsPaperWidth, 0),
                                          ProfileReadInt(ini, section, kSettingsPaperHeight, 0));
    // A missing or unknown entry leaves the printer's value untouched, here and for the
    // orientation below.
    if (size.isValid())
        printer.setPageSize(size);
    const std::string orientation = ProfileRead(ini, section, kSettingsOrientation);
    if (orientation == "Landscape")
        printer.setPageOrientation(QPageLayout::Landscape);
    else if (orientation == "Portrait")
        printer.setPageOrientation(QPageLayout::Portrait);
}

/// Keeps the printer's present settings for its later jobs.
void StoreSettings(const QPrinter& printer, const NativeName& name)
{
    const std::string ini = PlatformSharedIniPath();
    // The folder of the INI file may not exist yet, and writing a file does not create it.
    QDir().mkpath(QFileInfo(QString::fromStdString(ini)).absolutePath());
    const std::string section = SettingsSection(name);
    const QPageLayout layout = printer.pageLayout();
    const QSize points = layout.pageSize().sizePoints();
    // Stored as a key and as points, so that a paper that is not a standard one can be rebuilt by
    // StoredPageSize. The points describe the upright paper; the orientation is kept separately.
    ProfileWrite(ini, section, kSettingsPaper, layout.pageSize().key().toStdString());
    ProfileWriteInt(ini, section, kSettingsPaperWidth, points.width());
    ProfileWriteInt(ini, section, kSettingsPaperHeight, points.height());
    ProfileWrite(ini, section, kSettingsOrientation,
                 layout.orientation() == QPageLayout::Landscape ? "Landscape" : "Portrait");
}

/// The papers a printer that writes files offers.
constexpr QPageSize::PageSizeId kFilePapers[] = {
    QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid, QPageSize::A5,
    QPageSize::A4,     QPageSize::A3,    QPageSize::A2,        QPageSize::B5,      QPageSize::B4,
};

/// The settings of a printer that writes files, which the system's page dialog does not serve:
/// its paper and orientation. True when confirmed, the printer then holding them.
bool FilePrinterDialog(QDialog& dialog, QPrinter& printer)
{
    auto* form = new QFormLayout(&dialog);
    auto* paper = new QComboBox(&dialog);
    paper->setObjectName(QStringLiteral("Paper"));
    const QPageSize current = printer.pageLayout().pageSize();
    for (const QPageSize::PageSizeId id : kFilePapers) {
        paper->addItem(QPageSize(id).name(), static_cast<int>(id));
        // When the present paper is not among those offered, the box stays on its first entry,
        // Letter.
        if (current.id() == id)
            paper->setCurrentIndex(paper->count() - 1);
    }
    form->addRow(QStringLiteral("&Paper:"), paper);
    auto* portrait = new QRadioButton(QStringLiteral("P&ortrait"), &dialog);
    auto* landscape = new QRadioButton(QStringLiteral("&Landscape"), &dialog);
    portrait->setObjectName(QStringLiteral("Portrait"));
    landscape->setObjectName(QStringLiteral("Landscape"));
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(landscape);
    form->addRow(QStringLiteral("Orientation:"), orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // The printer is changed only after this point, so a cancelled dialog leaves it as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(paper->currentData().toInt())));
    printer.setPageOrientation(landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}

/// Reads the sheet metrics from the printer into the attributes.
void ReadMetrics(Job& job)
{
    // The attributes are a copy of the printer's layout, so this must run again after any change
    // of paper or orientation. Sizes are in device pixels: at 600 dots an inch, a Letter sheet is
    // 5100 by 6600. They are stored in 16 bits and must stay below 65536.
    QPrinter& p = *job.printer;
    const QRect paper = p.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = p.pageRect(QPrinter::DevicePixel).toRect();
    job.attr.sheetWidth = static_cast<std::uint16_t>(paper.width());
    job.attr.sheetHeight = static_cast<std::uint16_t>(paper.height());
    // The offset is the distance from the sheet's edge to the printable area. With an offset of
    // 100 and a page 4900 wide, the printable range runs from 100 to 5000.
    job.attr.offsetX = page.left() - paper.left();
    job.attr.offsetY = page.top() - paper.top();
    job.attr.printable = {job.attr.offsetX, job.attr.offsetY, job.attr.offsetX + page.width(),
                          job.attr.offsetY + page.height()};
    job.attr.dpiX = static_cast<std::uint16_t>(p.resolution());
    job.attr.dpiY = static_cast<std::uint16_t>(p.resolution());
    job.attr.orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

/// Drops the document's painter and context.
void EndPainter(Job& job)
{
    // The context goes before the painter it draws with. Clearing the handle makes PrintJobDc
    // return an empty one between documents.
    if (job.dc)
        DcRelease(job.dc);
    job.dc = {};
    DcDropSurface(job.surface);
    if (job.surface.painter) {
        // PrintJobEndDocument has already ended the painter to learn its result; after an abort it
        // may still be active.
        if (job.surface.painter->isActive())
            job.surface.painter->end();
        job.surface.painter.reset();
    }
    // Gives up the document's own hold, taken in PrintJobBeginDocument.
    job.surface.openContexts = 0;
    job.open = false;
}

// Does nothing when no temporary file is pending, so it may be called more than once and for jobs
// on a real printer.
void RemoveTemp(Job& job)
{
    if (!job.tempPath.empty())
        QFile::remove(QString::fromStdString(job.tempPath));
    job.tempPath.clear();
}

/// Makes the file a file job writes into until it ends: beside the target, unique and new.
bool MakeTempBeside(Job& job, std::string_view path)
{
    const QFileInfo target(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    // An empty path or an existing folder is refused here, before anything is created.
    if (target.fileName().isEmpty() || target.isDir()) {
        State().error = "The name is not a file name.";
        return false;
    }
    // Same folder as the target, so that the final rename stays within one file system. For
    // "map.pdf" the pattern is ".map.pdf.XXXXXX.prt", with the X's replaced to make the name
    // unique.
    QTemporaryFile temp(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.prt").arg(target.fileName())));
    // The QTemporaryFile object ends with this function, but the file has to stay for the printer
    // to write into.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        State().error = "The file cannot be written there.";
        return false;
    }
    job.tempPath = temp.fileName().toStdString();
    job.target = target.absoluteFilePath().toStdString();
    temp.close();
    return true;
}

} // namespace

// The PDF printer is added last and unconditionally, so the list is not empty even on a system
// without printers.
std::vector<std::string> PrintListPrinters()
{
    std::vector<std::string> names;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        names.push_back(SystemNative(info));
    names.emplace_back(kPrintPdfPrinter);
    return names;
}

std::string PrintDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull())
        return SystemNative(info);
    return std::string(kPrintPdfPrinter);
}

// Compares the whole name, port included, whereas PrintJobOpen looks a system printer up by its
// device part.
bool PrintPrinterExists(std::string_view native)
{
    for (const std::string& name : PrintListPrinters())
        if (name == native)
            return true;
    return false;
}

// Sets up a printer and returns a new handle, or an empty one with the error set when the system
// does not know the device. Nothing is printed or written yet.
PrintJobHandle PrintJobOpen(std::string_view native)
{
    const NativeName name = SplitNative(native);
    auto job = std::make_unique<Job>();
    job->name = name;
    job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *job->printer;
    // The PDF printer has no system entry to look up; it starts with Letter paper unless settings
    // were stored for it.
    if (IsPdfDevice(name)) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setPageSize(QPageSize(QPageSize::Letter));
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name.device));
        if (info.isNull()) {
            State().error = "Unknown printer.";
            return {};
        }
        p.setPrinterName(info.printerName());
    }
    // Comes after the printer was chosen, so that a system printer with the file port produces a
    // PDF file instead of a print.
    if (IsFilePort(name))
        p.setOutputFormat(QPrinter::PdfFormat);
    p.setResolution(kPrintResolution);
    p.setFullPage(true);
    if (IsPdfDevice(name))
        p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Runs after the defaults above so that stored settings win, and before ReadMetrics so that
    // the attributes show them.
    LoadSettings(p, name);
    ReadMetrics(*job);
    // Counted up before use: the first job gets 1, which leaves 0 for "no job".
    const PrintJobHandle handle{++State().last};
    State().jobs.emplace(handle.value, std::move(job));
    return handle;
}

void PrintJobClose(PrintJobHandle job)
{
    Job* j = FindJob(job);
    if (j == nullptr)
        return;
    // A document still open is given up, not finished, so its temporary file does not stay behind.
    if (j->open)
        PrintJobAbort(job);
    State().jobs.erase(job.value);
}

PrintJobAttr PrintJobGetAttr(PrintJobHandle job)
{
    const Job* j = FindJob(job);
    return j != nullptr ? j->attr : PrintJobAttr{};
}

void PrintJobSetAttr(PrintJobHandle job, const PrintJobAttr& attr, std::uint16_t mask)
{
    Job* j = FindJob(job);
    if (j == nullptr)
        return;
    if ((mask & kPrintAttrSheets) != 0) {
        j->attr.firstSheet = attr.firstSheet;
        j->attr.sheetCount = attr.sheetCount;
    }
    // The orientation of an open document is fixed, and a request to change it is passed over.
    // Otherwise the metrics are read again, because width and height change places: 5100 by 6600
    // becomes 6600 by 5100.
    if ((mask & kPrintAttrOrientation) != 0 && !j->open) {
        j->printer->setPageOrientation(attr.orientation != 0 ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
        ReadMetrics(*j);
    }
    // Taken over whatever the mask says, so a caller that changes something else must pass the
    // description it wants to keep.
    j->attr.description = attr.description;
}

// A job to a file counts as valid whatever the state of its printer.
bool PrintJobValid(PrintJobHandle job)
{
    const Job* j = FindJob(job);
    return j != nullptr && (IsFilePort(j->name) || j->printer->isValid());
}

bool PrintJobToFile(PrintJobHandle job)
{
    const Job* j = FindJob(job);
    return j != nullptr && IsFilePort(j->name);
}

// Starts the one document a job can have at a time and returns the context to draw in. The path
// matters only for a file job, which draws into a temporary file; the target is not touched before
// PrintJobEndDocument.
DcHandle PrintJobBeginDocument(PrintJobHandle job, std::string_view title, std::string_view path)
{
    Job* j = FindJob(job);
    if (j == nullptr || j->open) {
        State().error = "No print job is open.";
        return {};
    }
    QPrinter& p = *j->printer;
    p.setDocName(QString::fromStdString(std::string(title)));
    if (IsFilePort(j->name)) {
        if (!MakeTempBeside(*j, path))
            return {};
        p.setOutputFileName(QString::fromStdString(j->tempPath));
    }
    j->surface = Surface{};
    j->surface.device = &p;
    // Uses the metrics held in the attributes, so these must match the printer's layout at this
    // point.
    j->surface.deviceSize = QSize(j->attr.sheetWidth, j->attr.sheetHeight);
    // At 600 dots an inch this gives 600 / 96 = 6.25 device pixels; below 96 the floor of 1
    // applies.
    j->surface.minStroke = std::max(1.0, p.resolution() / kScreenDpi);
    j->surface.painter = std::make_unique<QPainter>();
    // On failure the painter and the temporary file are removed again, so the job is left ready
    // for another attempt.
    if (!j->surface.painter->begin(&p)) {
        j->surface.painter.reset();
        RemoveTemp(*j);
        State().error = "The printer did not start the document.";
        return {};
    }
    j->surface.openContexts = 1; // the document's own hold
    j->open = true;
    // Beginning to paint already opens the first sheet; PrintJobNewSheet counts those after it.
    j->sheets = 1;
    j->dc = DcOpenSurface(j->surface);
    return j->dc;
}

bool PrintJobNewSheet(PrintJobHandle job)
{
    Job* j = FindJob(job);
    if (j == nullptr || !j->open)
        return false;
    if (!j->printer->newPage())
        return false;
    ++j->sheets;
    return true;
}

bool PrintJobEndDocument(PrintJobHandle job)
{
    Job* j = FindJob(job);
    if (j == nullptr || !j->open)
        return false;
    // The result must be taken before EndPainter, which destroys the painter. Ending the painter
    // also completes the output, so the file can be checked only after this.
    const bool painted = j->surface.painter->end();
    EndPainter(*j);
    if (!IsFilePort(j->name))
        return painted;
    const QFileInfo written(QString::fromStdString(j->tempPath));
    // The tests run in this order, so the rename happens only for a file that was painted, exists
    // and is not empty. In the other cases an earlier file at the target keeps its content.
    if (!painted || !written.exists() || written.size() == 0 || FileIoRename(j->tempPath, j->target) != 0) {
        RemoveTemp(*j);
        State().error = "The file could not be written.";
        return false;
    }
    // The file now belongs to the target name; with the path cleared, a later RemoveTemp has
    // nothing to delete.
    j->tempPath.clear();
    // The private file was made for the owner alone; the document gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(j->target.c_str(), 0666 & ~mask);
    return true;
}

// Gives up the open document but keeps the job, which can begin another one.
void PrintJobAbort(PrintJobHandle job)
{
    Job* j = FindJob(job);
    if (j == nullptr)
        return;
    if (j->open) {
        // The printer is told first, while the painter is still there; ending the painter
        // beforehand would finish the document normally.
        j->printer->abort();
        EndPainter(*j);
    }
    RemoveTemp(*j);
}

DcHandle PrintJobDc(PrintJobHandle job)
{
    const Job* j = FindJob(job);
    return j != nullptr ? j->dc : DcHandle{};
}

// Keeps the count of the last document after it ends, until the next one begins.
int PrintJobSheetCount(PrintJobHandle job)
{
    const Job* j = FindJob(job);
    return j != nullptr ? j->sheets : 0;
}

// Refused while a document is open, as its sheet must not change. Returns true only when the user
// confirmed, and then the settings are stored for later jobs on the same device.
bool PrintJobSetupDialog(PrintJobHandle job, WindowHandle owner, const std::string& title)
{
    Job* j = FindJob(job);
    if (j == nullptr || j->open)
        return false;
    QPrinter& printer = *j->printer;
    // Decided by the output format, so a system printer with the file port also gets the dialog
    // with paper and orientation only.
    const bool native = printer.outputFormat() == QPrinter::NativeFormat;
    std::unique_ptr<QDialog> dialog;
    if (native)
        dialog = std::make_unique<QPageSetupDialog>(&printer, WidgetOf(owner));
    else
        dialog = std::make_unique<QDialog>(WidgetOf(owner));
    dialog->setObjectName(QStringLiteral("PrinterOptions"));
    dialog->setWindowTitle(QString::fromStdString(TextToUtf8(title)));
    // With nobody there to answer, the dialog is reported by its title instead of shown, and the
    // result is the same as for Cancel.
    if (FrameworkUnattended()) {
        FrameworkReportUnanswered(dialog->windowTitle().toUtf8().constData());
        return false;
    }
    const bool ok = native ? dialog->exec() == QDialog::Accepted : FilePrinterDialog(*dialog, printer);
    if (ok)
        StoreSettings(*j->printer, j->name);
    ReadMetrics(*j);
    return ok;
}

// The text stays until another failure replaces it and is not cleared by success, so read it only
// right after a call has failed.
std::string PrintLastError()
{
    return State().error;
}
