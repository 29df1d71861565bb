// Shows a theme dialog over the sample counties or cities, for looking at it on a real display:
//   theme_gallery ranges|ranges-line|prop|dots|ranged-legend|prop-legend|label-style|frame-style
// The counties are shaded by UNEMP, the cities sized by POP. Copies of the samples go into a fresh
// temporary folder.
#include "db/database.h"
#include "db/files.h"
#include "display/themes.h"
#include "display/thmblocks.h"
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "geometry/coordsys.h"
#include "graf/startup.h"
#include "lyrnew/layer.h"
#include "platform/colour.h"
#include "platform/sysdir.h"
#include "qel/message.h"
#include "shell/stylesamples.h"
#include "sys/support.h"
#include "sys/vmpage.h"
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"
#include "workspace/start.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// Copies the eight files of a sample into dir, opens the geographic file and its table from there,
// and returns the layer of the geographic file. copy_file throws when a sample file is missing, so
// nothing is opened from a partial set.
LayerId OpenLinked(MapDatabase& db, const fs::path& dir, const std::string& sample)
{
    for (const char* ext : {".zgx", ".zgr", ".zgi", ".zgl", ".NDB", ".dbf", ".ndx", ".tat"})
        fs::copy_file(PlatformSystemDir() + "/samples/" + sample + ext, dir / (sample + ext),
                      fs::copy_options::overwrite_existing);
    const FileHandle geo = DbOpenFile(db, (dir / (sample + ".zgx")).string(), 1);
    const FileHandle table = DbOpenFile(db, (dir / (sample + ".dbf")).string(), 1);
    // The table is committed before the layer is looked up and its theme set.
    DbCommitFile(db, table);
    return LyrFileLayer(db, geo.value);
}

} // namespace

// After the common start-up the argument picks one of two ways: the two style dialogs edit a local
// GraphicAttr and return early, while the theme dialogs need a database, an open layer and a theme
// header before they can be shown.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument the ranged fill settings are shown. An unknown word ends there too, as
    // it matches none of the tests below.
    const std::string what = argc > 1 ? argv[1] : "ranges";
    const std::string system = PlatformSystemDir();
    std::string pattern = (fs::temp_directory_path() / "tavor-themes-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    if (MsgFileOpen(system + "/MERO.LTX") != MsgFileResult::Ok)
        return 2;
    SupSetDirectories(dir.string() + "/", system + "/");
    CrdKitStart(system);
    FormsStart();
    vminit(2048, 256);
    FormFileOpenPath(system + "/MERO.MNU");
    vmswapinit(dir.string(), "gallery");
    GrafStart();
    WksReadConfigFile(system + "/mero.cfg");
    WksStart();
    ClrRegisterDialogs();
    ClrLoadSystemColours();
    ThmRegisterDialogs();
    ThmRegisterThemeDialogs();
    StyleSamplesInstall();
    if (what == "label-style" || what == "frame-style") {
        // Fill, outline, text box and shadow are all switched on and given distinct colours, so
        // that each part can be told apart in the dialog's sample.
        GraphicAttr style;
        style.drawFlags = kDrawFill | kDrawOutline | kDrawTextBox | kDrawShadow;
        style.line = {ClrExplicit(40, 60, 120), 1, 10, 0};
        style.fill = {ClrExplicit(255, 250, 220), kColourWhite, 1, kDensityFull};
        style.shadow.colour = ClrExplicit(128, 128, 128);
        style.text.face = "Liberation Sans";
        style.text.size = 1200;
        style.text.colour = ClrExplicit(20, 20, 20).value;
        // Both dialogs take the same style, and OK gives status 0, Cancel 1.
        const bool ok = what == "label-style" ? LblStyleDialog(style) : PageFrameStyleDialog(style);
        return ok ? 0 : 1;
    }
    auto db = DbCreateDatabase(nullptr);
    ThmInitStore();
    // The proportional symbol words use the cities; everything else uses the counties. The same
    // choice sets the field below, since POP is read from the cities and UNEMP from the counties.
    const bool cities = what == "prop" || what == "prop-legend";
    const LayerId layer = OpenLinked(*db, dir, cities ? "us_cities" : "us_counties");
    ThemeHeader h;
    // The header is read first and written back whole, so the members not set here keep what the
    // store gave them.
    ThmGetHeader(layer, h);
    h.themesInUse = 1;
    h.field[0] = cities ? "POP" : "UNEMP";
    // The order of the tests gives the kind: "prop-legend" becomes PropSymbol, "dots" DotDensity,
    // "ranges-line" RangedLine, while "ranges" and "ranged-legend" match nothing and fall to
    // RangedFill.
    h.kind[0] = what == "prop" || what == "prop-legend" ? ThemeKind::PropSymbol
                : what == "dots"                        ? ThemeKind::DotDensity
                : what == "ranges-line"                 ? ThemeKind::RangedLine
                                                        : ThemeKind::RangedFill;
    h.valueType[0] = ExprType::None;
    // The dialogs are given only the layer and theme index 0, so the header has to be stored
    // before either one opens.
    ThmSetHeader(layer, h);
    // Both legend words contain "legend", so this one search sends them to the legend dialog and
    // the rest to the settings dialog.
    const int r = what.find("legend") != std::string::npos ? ThmOpenLegendDialog(layer, 0)
                                                           : ThmOpenSettingsDialog(layer, 0);
    // Taken down in reverse: the theme store, the open files, the database, and last the folder
    // that holds those files. The move hands the database's ownership to DbDestroyDatabase, so db
    // must not be used afterwards.
    ThmStopStore();
    DbCloseFiles(*db);
    DbDestroyDatabase(nullptr, std::move(db));
    fs::remove_all(dir);
    return r;
}
