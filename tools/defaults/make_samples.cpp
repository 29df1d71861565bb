// make-samples SYSTEM_DIRECTORY: writes the sample projects into the system directory's samples
// folder through the program's own map database, display settings and project writer, so that a
// sample opens exactly as a project the user saved.
//
// Each sample is a folder of its own with the project and copies of the sample files it uses,
// re-projected into the sample's coordinate system (the files that the build made stay as they
// are): "united-states" shows county unemployment in an equal-area projection of the contiguous
// states with the states, rivers and labelled large cities over it; "world" shows the countries
// by population. The data files are stored relative to the project, so a folder can be moved.
// It runs headless, on the framework's off-screen platform. Exit code 0, or 1 with the reason on
// standard error; a failed run leaves no sample folder behind.
#include "db/database.h"
#include "db/files.h"
#include "display/elementblocks.h"
#include "display/labels.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/ranges.h"
#include "display/scalebar.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "display/thmblocks.h"
#include "display/thmstats.h"
#include "display/views.h"
#include "fileops/reproject.h"
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "geometry/coordsys.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "labelbox.h"
#include "lyrnew/layer.h"
#include "lyrnew/props.h"
#include "platform/colour.h"
#include "platform/hostapp.h"
#include "project/blocktable.h"
#include "project/project.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/progress.h"
#include "sys/support.h"
#include "sys/textattr.h"
#include "sys/units.h"
#include "sys/vmpage.h"
#include "workspace/layerblocks.h"
#include "workspace/modified.h"
#include "workspace/start.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kVmPageSize = 2048;
constexpr std::uint32_t kVmFrames = 256;
constexpr std::uint8_t kUpdateAccess = 1;
/// What a new project file holds before its first save: the file kind and version alone.
constexpr const char* kEmptyProject = "TokVfy { 2 1 }\n";

/// One theme of a sample: a ranged fill on a column, its classes from light to dark.
struct RangedTheme
{
    const char* column;
    const char* title;
    std::array<ColourValue, 5> colours;
    const char* noData;
};

/// A layer of a sample and how it looks.
struct SampleLayer
{
    const char* file; // a sample file set of the samples folder
    FillAttr fill;
    LineAttr line;
    SymbolAttr symbol;
    const char* description; // shown in the map legend; none: not listed
    const char* label = "";  // label expression; empty: no labels
    const RangedTheme* theme = nullptr;
};

struct Sample
{
    const char* folder;
    const char* project;
    const char* system; // the coordinate system of the map
    std::array<const char*, kTitleLineCount> title;
    std::vector<SampleLayer> layers; // in draw order, the first at the bottom
};

constexpr FillAttr kNoFill{kColourNone, kColourNone, 0, 0};
constexpr LineAttr kNoLine{kColourNone, 0, 0, 0};
constexpr SymbolAttr kNoSymbol{};
constexpr std::int16_t kFilledCircle = 47;

constexpr RangedTheme kUnemployment{
    "UNEMP",
    "Unemployment, percent",
    {ClrExplicit(254, 240, 217), ClrExplicit(253, 204, 138), ClrExplicit(252, 141, 89),
     ClrExplicit(227, 74, 51), ClrExplicit(179, 0, 0)},
    "No rate",
};

constexpr RangedTheme kPopulation{
    "POP / 1000000",
    "Population, millions",
    {ClrExplicit(237, 248, 233), ClrExplicit(186, 228, 179), ClrExplicit(116, 196, 118),
     ClrExplicit(49, 163, 84), ClrExplicit(0, 109, 44)},
    "No count",
};

const std::vector<Sample>& Samples()
{
    static const std::vector<Sample> samples = {
        {"united-states",
         "unemployment.zpr",
         "USALBERS",
         {"Unemployment by county", "The contiguous United States, about 2009",
          "Source: Bureau of Labor Statistics"},
         {
             {"us_counties",
              kNoFill,
              {ClrExplicit(140, 140, 140), 1, 0, 0},
              kNoSymbol,
              nullptr,
              "",
              &kUnemployment},
             {"us_states", kNoFill, {ClrExplicit(40, 40, 40), 1, 18, 0}, kNoSymbol, "States"},
             {"us_rivers", kNoFill, {ClrExplicit(40, 110, 200), 1, 14, 0}, kNoSymbol, "Rivers"},
             {"us_cities",
              kNoFill,
              kNoLine,
              {ClrExplicit(30, 30, 30), 0, kFilledCircle, 45},
              "Cities",
              "IIF(POP >= 3050000, NAME, \"\")"},
         }},
        {"world",
         "population.zpr",
         "ROBINSON",
         {"Population of the world's countries", "Robinson projection", "Source: Natural Earth"},
         {
             {"world_countries",
              kNoFill,
              {ClrExplicit(90, 90, 90), 1, 0, 0},
              kNoSymbol,
              nullptr,
              "",
              &kPopulation},
         }},
    };
    return samples;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "make-samples: %s\n", text.c_str());
    return 1;
}

std::string PendingError()
{
    const ErrInfo info = ErrGetInfo();
    std::string text = info.mainText.empty() ? ErrCodeText() : info.mainText;
    if (!info.detailText.empty())
        text += " " + info.detailText;
    return (text.empty() ? std::string("error") : text) + " (" + std::to_string(ErrCodeFull().value) + ")";
}

/// The members of a sample file set (and its table and side files), copied into the folder.
bool CopyFamily(const fs::path& from, const std::string& stem, const fs::path& to)
{
    bool any = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.stem() != stem || path.extension() == ".csv")
            continue;
        std::error_code error;
        fs::copy_file(path, to / path.filename(), fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
        any = true;
    }
    return any;
}

/// The page: the map on the left, the theme legend and the map legend beside it, the title
/// above, the scale bar below the legends, and a frame around them all.
void LayOutPage(const Sample& sample)
{
    const auto place = [](PageElementId id, const MapRect& r) {
        SGrafSetViewport(id, r);
        SGrafSetWorldWindow(id, r);
    };
    SGrafSetViewport(kElemMap, {500, 700, 8100, 7000});
    place(kElemTitle, {500, 7150, 10500, 8150});
    place(kElemLegend1, {8300, 3500, 10500, 7000});
    place(kElemLayerLegend, {8300, 1700, 10500, 3400});
    place(kElemScaleBar, {8300, 700, 10500, 1550});
    place(kElemFrame, {300, 450, 10700, 8350});
    // The map legend lists the layers that have a description.
    PageElementAt(kPageMapLegend).present =
        std::any_of(sample.layers.begin(), sample.layers.end(),
                    [](const SampleLayer& l) { return l.description != nullptr; })
            ? 1
            : 0;
    MapLegendSettings& legend = MapLegend();
    legend.textSource = kLegendTextDescription;
    legend.rowStyle = TextAttrInit(0, 9, kColourBlack.value, false, false);
}

void SetTitle(const Sample& sample)
{
    PageInitTitle();
    for (std::size_t n = 0; n < PageTitle().lines.size(); ++n)
        PageTitle().lines[n].text = sample.title[n];
}

/// Five classes of equal counts on the theme's column, a no-data style, and the legend in the
/// first theme-legend frame.
std::string ApplyTheme(LayerId layer, const RangedTheme& theme)
{
    ThemeHeader header;
    ThmGetHeader(layer, header);
    header.themesInUse = 1;
    header.field[0] = theme.column;
    header.kind[0] = ThemeKind::RangedFill;
    if (ThmSetHeader(layer, header) != 0)
        return "the theme on " + std::string(theme.column) + " cannot be set";
    RangeSettings settings;
    ThmGetRangeSettings(layer, 0, true, settings);
    settings.count = static_cast<std::int16_t>(theme.colours.size());
    settings.method = kMethodEqualCounts;
    settings.noData.description = theme.noData;
    settings.noData.style.drawFlags = kDrawFill | kDrawOutline;
    settings.noData.style.fill = {ClrExplicit(200, 200, 200), ClrExplicit(200, 200, 200), 1, kDensityFull};
    settings.noData.style.line = {ClrExplicit(140, 140, 140), 1, 0, 0};
    if (ThmSetRangeSettings(layer, 0, settings) != 0 || ThmComputeRanges(layer, 0) != 0)
        return "the ranges of " + std::string(theme.column) + " cannot be computed: " + PendingError();
    for (int i = 0; i < settings.count; ++i) {
        RangeRecord range;
        ThmGetRange(layer, 0, i, range);
        const ColourValue colour = theme.colours[static_cast<std::size_t>(i)];
        range.style.drawFlags = kDrawFill | kDrawOutline;
        range.style.fill = {colour, colour, 1, kDensityFull};
        range.style.line = {ClrExplicit(140, 140, 140), 1, 0, 0};
        ThmSetRange(layer, 0, i, range);
    }
    RangedLegendSettings legend;
    ThmGetRangedLegend(layer, 0, legend);
    legend.title = theme.title;
    legend.titleStyle = TextAttrInit(1, 11, kColourBlack.value, false, false);
    legend.rowStyle = TextAttrInit(0, 9, kColourBlack.value, false, false);
    legend.showOthers = 0;
    legend.noDataText = theme.noData; // the text of the legend's no-data row
    ThmSetRangedLegend(layer, 0, legend);
    ThmSetLegendFrame(layer, 0, kLegendFrameFirst);
    PageElementAt(kPageThemeLegend1).present = 1;
    return {};
}

/// The label style of a layer: the label box (white, should the user turn it on), and, with an
/// expression, labels at 8 points, centred on the feature, shown.
std::string ApplyLabels(MapDatabase& db, LayerId layer, const char* expression)
{
    LabelSettings labels;
    if (LblGetSettings(db, layer, LabelMask::kAll, labels) < 0)
        return "the labels cannot be read: " + PendingError();
    SetLabelBox(labels.attr);
    std::uint16_t mask = LabelMask::kLine | LabelMask::kFill | LabelMask::kDrawFlags;
    if (*expression) {
        mask = LabelMask::kAll;
        labels.expression1 = expression;
        labels.attr.text = TextAttrInit(0, 8, kColourBlack.value, false, false);
        labels.attr.text.horizontal = 1;
        labels.attr.text.vertical = 3;
        labels.attr.text.offset = 300;
    }
    if (LblPutSettings(db, layer, mask, labels) != 0 ||
        (*expression && LyrSetState(db, layer, 0, LayerState::kLabelsOn, 1) < 0))
        return "the labels cannot be set: " + PendingError();
    return {};
}

/// The map's full extent with a margin, so that no label at the edge is cut.
void ZoomWithMargin()
{
    constexpr std::int64_t kMarginPerMille = 40;
    const MapRect full = SGrafGetWorldWindow(kElemMap);
    const std::int64_t dx = (std::int64_t{full.xmax} - full.xmin) * kMarginPerMille / 1000;
    const std::int64_t dy = (std::int64_t{full.ymax} - full.ymin) * kMarginPerMille / 1000;
    MapZoomTo({static_cast<std::int32_t>(full.xmin - dx), static_cast<std::int32_t>(full.ymin - dy),
               static_cast<std::int32_t>(full.xmax + dx), static_cast<std::int32_t>(full.ymax + dy)},
              kViewMap);
}

/// Opens a copied file set and its table, in the map's system.
std::string OpenLayer(MapDatabase& db, const fs::path& folder, const SampleLayer& spec, const Sample& sample,
                      bool first, LayerId& layer)
{
    const std::string path = (folder / (std::string(spec.file) + ".zgx")).string();
    const FileHandle file = DbOpenFile(db, path, kUpdateAccess);
    if (!file.Valid())
        return path + ": " + PendingError();
    const int options = first ? kReprojectSetMap : 0;
    if (SdbReprojectFile(db, file, sample.system, options, {}) != DbResult::Ok)
        return path + " does not convert into " + sample.system + ": " + PendingError();
    // The table's settings link it to the layer when it is committed.
    const std::string table = (folder / (std::string(spec.file) + ".dbf")).string();
    const FileHandle linked = DbOpenFile(db, table, kUpdateAccess);
    if (!linked.Valid() || DbFailed(DbCommitFile(db, linked)))
        return table + ": " + PendingError();
    layer = LyrFileLayer(db, file.value);
    return layer.Valid() ? std::string() : path + " has no layer";
}

/// The styles, legend entry, labels and theme of a layer.
std::string StyleLayer(MapDatabase& db, LayerId layer, const SampleLayer& spec)
{
    if (LyrSetFillAttr(db, layer, kStyleAll, spec.fill) < 0 ||
        LyrSetLineAttr(db, layer, kStyleAll, spec.line) < 0 ||
        LyrSetSymbolAttr(db, layer, kStyleAll, spec.symbol) < 0)
        return std::string(spec.file) + ": the styles cannot be set: " + PendingError();
    LyrSetLegendFlag(db, layer, spec.description ? 1 : 0);
    if (spec.description)
        LyrSetDescription(db, layer, spec.description);
    if (std::string error = ApplyLabels(db, layer, spec.label); !error.empty())
        return std::string(spec.file) + ": " + error;
    if (spec.theme) {
        if (std::string error = ApplyTheme(layer, *spec.theme); !error.empty())
            return std::string(spec.file) + ": " + error;
    }
    return {};
}

/// Closes the sample's files and forgets their themes, as the program does when layers go.
void CloseSample(MapDatabase& db)
{
    DbCloseFiles(db);
    ThmDropStaleRecords();
}

/// Writes one sample in the work folder: the folder with its files, the map, the page and the
/// project.
std::string WriteSample(MapDatabase& db, const fs::path& samples, const fs::path& work, const Sample& sample)
{
    const fs::path folder = work / sample.folder;
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (error)
        return folder.string() + ": " + error.message();
    for (const SampleLayer& spec : sample.layers)
        if (!CopyFamily(samples, spec.file, folder))
            return std::string(spec.file) + " cannot be copied into " + folder.string();
    std::string project = (folder / sample.project).string();
    std::ofstream(project, std::ios::binary) << kEmptyProject;
    if (!WksOpenProject(project))
        return project + ": " + PendingError();

    PageInitElements();
    SbarInitSettings();
    LegInitSettings();
    SGrafResetTransforms();
    LayOutPage(sample);
    SetTitle(sample);
    std::vector<LayerId> layers;
    for (const SampleLayer& spec : sample.layers) {
        LayerId layer;
        if (std::string failure = OpenLayer(db, folder, spec, sample, layers.empty(), layer);
            !failure.empty())
            return failure;
        layers.push_back(layer);
    }
    MapViewsReset();
    MapZoomAllViews();
    ZoomWithMargin();
    MapZoomPageFull();
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (std::string failure = StyleLayer(db, layers[i], sample.layers[i]); !failure.empty())
            return failure;
    WksSetModified();
    if (!WksSaveProject())
        return project + " cannot be saved: " + PendingError();
    CloseSample(db);
    return {};
}

/// The services the writers use, as the program starts them.
bool StartServices(const std::string& dir, const fs::path& scratch)
{
    if (MsgFileOpen(dir + "MERO.LTX") != MsgFileResult::Ok)
        return false;
    ErrSetSilent(ErrSilence::Silent);
    SupSetDirectories(scratch.string() + "/", dir);
    CrdKitStart(dir);
    FormsStart();
    if (!vminit(kVmPageSize, kVmFrames) || FormFileOpenPath(dir + "MERO.MNU") != FormFileResult::Ok ||
        !vmswapinit(scratch.string(), "samples"))
        return false;
    GrafStart();
    UnitReset();
    if (!WksReadConfigFile(dir + "mero.cfg"))
        return false;
    WksStart();
    ProgRegisterDialogs();
    ThmRegisterDialogs();
    PageRegisterElementDialogs();
    ThmInitStore();
    ThmLegendStart();
    return WksBuildBlockTables(WksStandardHandlers());
}

void StopServices()
{
    WksFreeBlockTables();
    ThmStopStore();
    GrafStop();
    FormsStop();
    vmswapclose();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-samples SYSTEM_DIRECTORY\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HostApplication framework(argc, argv);
    // Absolute, so that the projects name their files relative to themselves.
    const std::string dir = fs::absolute(argv[1]).lexically_normal().string() + "/";
    const fs::path samples = fs::path(dir) / "samples";
    const fs::path scratch = fs::path(dir) / "samples.tmp.d";
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    if (!StartServices(dir, scratch))
        return Fail("the support files of " + dir + " do not read: " + PendingError());
    std::unique_ptr<MapDatabase> db = DbCreateDatabase(nullptr);
    if (!db)
        return Fail("the map database does not start: " + PendingError());
    SdbInstallReprojectHook(*db);
    WksInstallLayerSettings(*db);
    // The samples are made in a work folder and moved into place when all are written, which the
    // projects allow, since they name their files relative to themselves.
    const fs::path work = scratch / "work";
    std::string failure;
    for (const Sample& sample : Samples()) {
        failure = WriteSample(*db, samples, work, sample);
        if (!failure.empty()) {
            CloseSample(*db);
            break;
        }
    }
    for (const Sample& sample : Samples()) {
        if (!failure.empty())
            break;
        fs::remove_all(samples / sample.folder, error);
        fs::rename(work / sample.folder, samples / sample.folder, error);
        if (error)
            failure = (samples / sample.folder).string() + ": " + error.message();
    }
    DbDestroyDatabase(nullptr, std::move(db));
    StopServices();
    fs::remove_all(scratch, error);
    return failure.empty() ? 0 : Fail(failure);
}
