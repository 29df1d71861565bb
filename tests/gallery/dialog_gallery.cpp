// Shows one dialog of the program so that it can be looked at on a real display:
//   dialog_gallery TEMPLATE     (1501 and 1503 run a progress run that ends on Cancel)
// Exits with the dialog's result.
#include "display/elementblocks.h"
#include "display/scale.h"
#include "display/thmblocks.h"
#include "drawing/styledlg.h"
#include "graf/startup.h"
#include "graf/styles.h"
#include "platform/colour.h"
#include "platform/dialog.h"
#include "platform/numparse.h"
#include "platform/sysdir.h"
#include "select/dialogs.h"
#include "setup/start.h"
#include "shell/stylesamples.h"
#include "sys/progress.h"
#include "themes/themedialogs.h"
#include "tools/layerpick.h"
#include "tools/radiusdlg.h"
#include "windows/closefiles.h"
#include "windows/compress.h"
#include "windows/import.h"
#include "windows/merge.h"
#include "workspace/records.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Registers the dialogs of many modules, loads colours and style samples, then shows the one
// dialog whose template number is the argument. Progress templates and the colour picker go
// through their own calls, because they need a running task or a colour to edit; other numbers are
// looked up among the registered schemas and run on a blank record. Registration has to come
// before that lookup. A wrong argument count or an unknown template gives status 2.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_gallery TEMPLATE\n");
        return 2;
    }
    ClrRegisterDialogs();
    ProgRegisterDialogs();
    MapScaleRegisterDialogs();
    ToolRegisterDialogs();
    WksRegisterRecordDialogs();
    ThmRegisterDialogs();
    ThmRegisterThemeDialogs();
    PageRegisterElementDialogs();
    FdlgRegisterDialogs();
    ImpRegisterDialogs();
    CompressRegisterDialogs();
    MergeRegisterDialogs();
    SelRegisterDialogs();
    DobjRegisterStyleDialogs();
    SetupRegisterDialogs();
    LpickRegisterActiveLayerDialog();
    ClrLoadSystemColours();
    // The style lists draw their samples from the style library, as in the program.
    GrafStart();
    // Without a readable configuration the samples are not installed, but the dialog is still
    // shown.
    if (StyleLoadConfig(PlatformSystemDir() + "/mero.cfg"))
        StyleSamplesInstall();
    // Text that does not parse as a number becomes 0 and goes on to the schema lookup.
    const int id = NumParse<int>(argv[1]).value_or(0);
    if (id == 1501 || id == 1503) {
        // 1501 adds the bar, 1503 runs without it; both can be cancelled.
        const auto flags = id == 1501 ? ProgFlags::Bar | ProgFlags::Cancellable : ProgFlags::Cancellable;
        const RunResult result =
            ProgRunTitled("Reading the attribute table of COUNTIES.DBF", 2000, flags, [] {
                ProgSetValue(800);
                // The task does no work of its own. It has to keep pumping, or the click on Cancel
                // would never be handled and the loop would not end.
                while (!ProgCancelled())
                    ProgPump();
                return kRunCancelled;
            });
        // Cancelling is the expected end here, so it gives status 0.
        return result.value == kRunCancelled.value ? 0 : 1;
    }
    if (id == kColourPickerTemplate) {
        ColourValue colour = ClrExplicit(12, 34, 56);
        const bool ok = ClrPick({}, colour);
        std::printf("%s %s\n", ok ? "OK" : "Cancel", ClrName(colour).c_str());
        return ok ? 0 : 1;
    }
    const DlgSchema* schema = DlgFindSchema(static_cast<std::uint16_t>(id));
    if (schema == nullptr) {
        std::fprintf(stderr, "no dialog template %d\n", id);
        return 2;
    }
    // The schema tells how large the dialog's state is; the vector zero-fills it, so the dialog
    // opens on an all-zero record.
    std::vector<std::byte> record(schema->stateSize);
    return DlgModal({}, schema->templateId, record.data(), record.size());
}
