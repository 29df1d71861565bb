// Every dialog of the program against its schema: one test over all Designer files at once.
// A module that adds dialogs adds its registration call to RegisterAll.
#include "display/elementblocks.h"
#include "display/scale.h"
#include "display/thmblocks.h"
#include "drawing/styledlg.h"
#include "platform/colour.h"
#include "platform/dialog.h"
#include "platform/sysdir.h"
#include "print/pagesetup.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "select/dialogs.h"
#include "setup/start.h"
#include "shell/about.h"
#include "shell/prefs.h"
#include "sys/progress.h"
#include "themes/themedialogs.h"
#include "tools/layerpick.h"
#include "tools/radiusdlg.h"
#include "windows/closefiles.h"
#include "windows/compress.h"
#include "windows/defcols.h"
#include "windows/import.h"
#include "windows/layerpick.h"
#include "windows/merge.h"
#include "windows/opentable.h"
#include "workspace/records.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

void RegisterAll()
{
    ClrRegisterDialogs();
    ProgRegisterDialogs();
    MapScaleRegisterDialogs();
    ToolRegisterDialogs();
    WksRegisterRecordDialogs();
    IniRegisterDialogs();
    AppRegisterAboutDialog();
    ThmRegisterDialogs();
    ThmRegisterThemeDialogs();
    PageRegisterElementDialogs();
    FdlgRegisterDialogs();
    LpickRegisterDialogs();
    DcolRegisterDialogs();
    OtabRegisterDialogs();
    ImpRegisterDialogs();
    CompressRegisterDialogs();
    MergeRegisterDialogs();
    SelRegisterDialogs();
    DobjRegisterStyleDialogs();
    PrtRegisterPrintDialog();
    PrtRegisterPageSetupDialog();
    PrtRegisterPrinterSetupDialog();
    SetupRegisterDialogs();
    LpickRegisterActiveLayerDialog();
}

/// Opens every registered dialog; the problems, one a line (empty when all open).
std::string OpenEveryDialog()
{
    std::string problems;
    for (const DlgSchema* schema : DlgAllSchemas()) {
        std::vector<std::byte> record(schema->stateSize);
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        if (dialog == nullptr)
            problems += DlgLastError() + "\n";
        else if (DlgFind(DlgWindow(*dialog)) != dialog)
            problems += "dialog " + std::to_string(schema->templateId) + " is not found by its window\n";
        DlgClose(dialog);
    }
    return problems;
}

/// Names another system directory for its lifetime.
class SystemDirScope
{
public:
    explicit SystemDirScope(const std::string& directory) : previous_(PlatformSystemDir())
    {
        setenv(kSystemDirVariable, directory.c_str(), 1);
    }
    ~SystemDirScope() { setenv(kSystemDirVariable, previous_.c_str(), 1); }
    SystemDirScope(const SystemDirScope&) = delete;
    SystemDirScope& operator=(const SystemDirScope&) = delete;

private:
    std::string previous_;
};

} // namespace

TEST(Dialogs, EverySchemaAgreesWithItsDesignerFileAndEveryFileHasASchema)
{
    RegisterAll();
    ASSERT_FALSE(DlgAllSchemas().empty());
    std::string problems;
    for (const std::string& problem : DlgVerifyTemplates())
        problems += problem + "\n";
    EXPECT_EQ(problems, "");
}

TEST(Dialogs, EveryDialogOpensWithItsRecord)
{
    RegisterAll();
    EXPECT_EQ(OpenEveryDialog(), "");
    EXPECT_EQ(DlgCreate({}, 1, nullptr, 0), nullptr);
    EXPECT_EQ(DlgLastError(), "no dialog template 1");
}

TEST(Dialogs, TheTemplatesAreReadFromTheSystemDirectoryWhereverItIs)
{
    namespace fs = std::filesystem;
    RegisterAll();
    const fs::path moved = fs::path(testing::TempDir()) / "tavor-moved" / "share" / "tavor";
    fs::remove_all(moved);
    fs::create_directories(moved);
    fs::copy(fs::path(PlatformSystemDir()) / "dialogs", moved / "dialogs", fs::copy_options::recursive);
    SystemDirScope scope(moved.string());
    EXPECT_EQ(OpenEveryDialog(), "");

    fs::remove_all(moved / "dialogs");
    const std::string problems = OpenEveryDialog();
    EXPECT_NE(problems.find("cannot open " + (moved / "dialogs" / "progress.ui").string()), std::string::npos)
        << problems;
    fs::remove_all(moved.parent_path().parent_path());
}
