// The start-up sequence: the machine check, the framework's services, and the main, windows and
// display stages. Every step that makes something pushes its release onto the resource log, so
// that the shutdown undoes the start-up newest first however far it got.
#include "shell/startup.h"

#include "cmd/eventwin.h"
#include "cmd/session.h"
#include "db/database.h"
#include "db/fileattr.h"
#include "db/fileslot.h"
#include "dbf/expr.h"
#include "display/elementblocks.h"
#include "display/image.h"
#include "display/labels.h"
#include "display/layers.h"
#include "display/oldthemes.h"
#include "display/page.h"
#include "display/redraw.h"
#include "display/scale.h"
#include "display/themelegend.h"
#include "display/themes.h"
#include "display/thmblocks.h"
#include "display/views.h"
#include "drawing/arrange.h"
#include "drawing/startup.h"
#include "drawing/styledlg.h"
#include "fileops/reproject.h"
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "forms/keymacro.h"
#include "geometry/coordsys.h"
#include "geometry/coordsys_def.h"
#include "graf/connect.h"
#include "graf/lines.h"
#include "graf/pagevars.h"
#include "graf/palette.h"
#include "graf/startup.h"
#include "graf/transform.h"
#include "lyrnew/settings.h"
#include "platform/colour.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/dlgdirs.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/profile.h"
#include "platform/sysdir.h"
#include "platform/window.h"
#include "print/pagesetup.h"
#include "print/printersetup.h"
#include "print/session.h"
#include "project/blocktable.h"
#include "project/olderfiles.h"
#include "project/otherblocks.h"
#include "project/project.h"
#include "project/windowblocks.h"
#include "qel/error.h"
#include "qel/key.h"
#include "qel/message.h"
#include "select/newtargets.h"
#include "select/sortorders.h"
#include "select/start.h"
#include "setup/elementdlgs.h"
#include "setup/layersdlg.h"
#include "setup/newlayer.h"
#include "setup/start.h"
#include "shell/about.h"
#include "shell/buttonbar.h"
#include "shell/commands.h"
#include "shell/dbhook.h"
#include "shell/dlgrunner.h"
#include "shell/dlgservice.h"
#include "shell/frame.h"
#include "shell/lifecycle.h"
#include "shell/menustate.h"
#include "shell/mru.h"
#include "shell/pagewindow.h"
#include "shell/prefs.h"
#include "shell/statusbar.h"
#include "shell/stylesamples.h"
#include "sys/helptopics.h"
#include "sys/progress.h"
#include "sys/rlog.h"
#include "sys/support.h"
#include "sys/swapdir.h"
#include "sys/task.h"
#include "sys/undo.h"
#include "sys/units.h"
#include "sys/vmpage.h"
#include "themes/styledialogs.h"
#include "themes/themedialogs.h"
#include "tools/completions.h"
#include "tools/framework.h"
#include "tools/layerpick.h"
#include "tools/pageelems.h"
#include "tools/radiusdlg.h"
#include "tools/toolbar.h"
#include "tools/transforms.h"
#include "windows/defcols.h"
#include "windows/fileopen.h"
#include "windows/infowin.h"
#include "windows/layerpick.h"
#include "windows/start.h"
#include "windows/statwin.h"
#include "windows/tablewin.h"
#include "workspace/layerblocks.h"
#include "workspace/modified.h"
#include "workspace/start.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <messages/db.h>
#include <messages/project.h>
#include <messages/shell.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The fatal texts. They live here, not in the system text file: they are shown when that file is
// missing, and some before it is opened. Three say what they mean on this system: 9 names the
// layer-definition file by its real name, DEFAULT.LAY; 10 and 11 speak of this computer and of
// system resources, not of a particular processor or windowing system.
constexpr std::array<const char*, 12> kFatalTexts{
    "Insufficient memory to start program.",
    "Unable to open virtual memory scratch file.",
    "Unexpected error in startup.",
    "No display driver.",
    "[Obsolete] Driver error",
    "Bad or missing system text file (MERO.LTX).",
    "Bad or missing system form file (MERO.MNU).",
    "Bad or missing startup map file (DEFAULT.MAP).",
    "Bad or missing layer definition file (DEFAULT.LAY).",
    "Can't run this program on this computer.",
    "Insufficient system resources to start program.",
    "Need two megabytes of free disk space to start program.",
};
constexpr const char* kBadOptionText = "\nUnrecognized command line option: %s\n";
constexpr const char* kTooFewFilesText =
    "\n%s must have %d files, only %d are available.\nRaise the open-file limit (ulimit -n) and start "
    "again.\n";
constexpr const char* kProductCaps = "TAVOR GIS";

constexpr const char* kSystemTextFile = "MERO.LTX";
constexpr const char* kConfigFile = "mero.cfg";
constexpr const char* kLayerDefaultsFile = "DEFAULT.LAY";
constexpr const char* kLatLonSystem = "LL";
constexpr const char* kUserDirVariable = "MEROUSER";
constexpr const char* kDebugVariable = "DEBUG";
constexpr const char* kSharedIniSection = "Mero";
constexpr const char* kSharedIniUserDir = "UserDir";

/// Below this many bytes of available memory the program does not start.
constexpr std::uint64_t kMinFreeMemory = 2999999;
constexpr int kResourceLogSize = 3000;

struct StartupState
{
    StartupOptions options;
    AppDirectories dirs;
    std::string project; // the command line's project, found
    bool windowsLive = false;
};

StartupState& State()
{
    static StartupState state;
    return state;
}

std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir.push_back('/');
    return dir;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/// The decimal value of an option: the number its text begins with, 0 when it begins with none or
/// the number is out of range.
int DecimalValue(const std::string& value)
{
    return NumParsePrefix<int>(value).value_or(0);
}

/// The keys of option k: a value that begins with '"' runs to the next '"'.
std::string KeysValue(const std::string& value)
{
    if (value.empty() || value.front() != '"')
        return value;
    const std::size_t end = value.find('"', 1);
    return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

/// The available memory of the machine in bytes; the check passes when it cannot be read.
std::uint64_t AvailableMemory()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMinFreeMemory + 1;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

/// The directory an environment variable names, with its slash; none when it is not set.
std::optional<std::string> AppEnvDirectory(const char* variable)
{
    const char* named = std::getenv(variable);
    if (named == nullptr || *named == '\0')
        return std::nullopt;
    return WithSlash(named);
}

/// The user directory the shared INI file or the environment names instead of the default.
std::string ChooseUserDir()
{
    std::string user = PlatformUserDataDir();
    const std::string fromIni = ProfileRead(PlatformSharedIniPath(), kSharedIniSection, kSharedIniUserDir);
    if (!fromIni.empty())
        user = fromIni;
    return AppEnvDirectory(kUserDirVariable).value_or(WithSlash(user));
}

/// The swap directories need 2 MB; else the start directory and the other local places are tried.
bool CheckDiskSpace()
{
    std::uint64_t freeBytes = 0;
    if (SwapDirCheck(freeBytes) && freeBytes >= kSwapDirMinFree)
        return true;
    if (SwapDirSetDrives(State().dirs.start, freeBytes) && freeBytes >= kSwapDirMinFree)
        return true;
    AppFatalError(FatalError::NoDiskSpace);
    return false;
}

/// The system text file, the form file and the swap files, each released at shutdown.
bool OpenSystemFiles(ResourceLog* log)
{
    // Looked up in the system directory by its name in any case. A missing file is not a required
    // lookup's fatal end: start-up stops through the fatal box, which names the file, and unwinds.
    const std::optional<std::string> texts = SupFind(kSystemTextFile, SupFlags::System);
    if (!texts || MsgFileOpen(*texts) != MsgFileResult::Ok) {
        AppFatalError(FatalError::NoSystemText);
        return false;
    }
    RlogPushCall(log, MsgFileClose);
    WindowSetText(AppFrame(), MsgText(kMsgFrameTitle));
    FormsStart();
    RlogPushCall(log, FormsStop);
    if (FormFileOpen() != FormFileResult::Ok) {
        AppFatalError(FatalError::NoFormFile);
        return false;
    }
    if (!vmswapinit(SwapDirGet(), SwapDirStem())) {
        AppFatalError(FatalError::NoSwapFile);
        return false;
    }
    AppSetInitStage(InitStage::SystemFiles, true);
    return true;
}

/// The base name of the first open file of the mask (the project file for kPvFileProject).
std::optional<std::string> FirstFileName(int which)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return std::nullopt;
    static constexpr std::array<FileMask, 3> kMasks{kMaskGeoFiles, kMaskPlainTables, kMaskPointTables};
    const FileHandle file = which == kPvFileProject ? WksProjectFile()
                            : which >= 0 && which < static_cast<int>(kMasks.size())
                                ? DbNextFileByMask(*db, FileHandle{}, kMasks[static_cast<std::size_t>(which)])
                                : FileHandle{};
    FileProp path;
    if (!file.Valid() || DbGetFileProp(*db, file, FileAttribute::Path, path, kPrefsPathSize) < 0)
        return std::nullopt;
    return std::filesystem::path(path.text).stem().string();
}

/// The page variables' sources, the display units' services and the expression language's view
/// of the display (MAPSCALE, MAPINSET) that the shell owns.
void InstallPageVariables()
{
    AdlHost language = AdlSetHost({});
    language.display = &MapScaleAccess();
    AdlSetHost(std::move(language));
    PvSources sources;
    sources.fileName = FirstFileName;
    sources.themeVariable = [](int which) { return ThmThemeVariable(which).text; };
    sources.unitItem = UnitCatalogueText;
    sources.projectionName = [] { return MapProjection().def.name; };
    sources.projectionKind = [] { return static_cast<int>(MapProjection().kind); };
    PvInstallSources(std::move(sources));
    UnitServices units;
    units.coordDisplayMode = [] {
        return MapProjection().kind == ProjectionKind::LatLon ? CoordDisplayMode::Dms
                                                              : CoordDisplayMode::Projected;
    };
    units.formatPicture = DbfFormatPicture;
    UnitInstallServices(std::move(units));
}

/// The graphics layer and the configuration file mero.cfg.
bool ReadConfiguration(ResourceLog* log)
{
    GrafStartOptions graf;
    if (State().options.fillSizePref)
        graf.fillSizePref = *State().options.fillSizePref;
    GrafStart(graf);
    RlogPushCall(log, GrafStop);
    InstallPageVariables();
    AppTrace("read merocfg");
    const std::optional<std::string> path =
        SupFind(kConfigFile, SupFlags::Required | SupFlags::User | SupFlags::System);
    if (!path || !WksReadConfigFile(*path)) {
        AppFatalFileError(path.value_or(kConfigFile));
        return false;
    }
    return true;
}

/// The arrangement that older map files get: the page window over the left 80 percent of the
/// frame's document area, shown, and the toolbar shown.
void ArrangeDefaultWindows()
{
    constexpr std::int32_t kPageShare = 80;
    const DeviceRect area = WindowClientRect(AppFrame());
    const WindowHandle page = AppPageWindow();
    if (page && !area.IsEmpty()) {
        WindowSetScreenRect(page, ScreenRect{0, 0, area.Width() * kPageShare / 100, area.Height()});
        EventSend(page, FrameworkEvent::Show, 1);
    }
    // The toolbar is docked along the frame's top edge, outside the document area: it is shown
    // and activated where it stands. The place an older file's arrangement gives a floating
    // toolbar (right of the page window, a fifth down) has no meaning for a docked bar.
    if (const WindowHandle toolbar = CmdToolbarWindow(); toolbar) {
        EventSend(toolbar, FrameworkEvent::Show, 1);
        EventSend(toolbar, FrameworkEvent::Activate, 1);
    }
}

/// The block tables of project, map and configuration files, with the standard handlers of the
/// blocks that the workspace and the page elements keep. The workspace services come first: a
/// dialog's block takes the default reader and writer that they install, and its schema, when the
/// table is made; without them no dialog's remembered settings would be saved or read.
bool BuildBlockTables(ResourceLog* log)
{
    WksStart();
    RlogPushCall(log, WksStop);
    WksForeignHandlers handlers = WksStandardHandlers();
    handlers.printSettings = &PrtOptions();
    handlers.pageSetup = &PrtPageSetup();
    handlers.printerSetup = &PrtSetup();
    const bool built = WksBuildBlockTables(handlers);
    RlogPushCall(log, WksFreeBlockTables);
    // The dialogs with remembered settings keep them in the map file's block table.
    DlgSetSettingsTable(WksMapBlockTable());
    RlogPushCall(log, [] { DlgSetSettingsTable(nullptr); });
    if (!built)
        AppFatalError(FatalError::Unexpected);
    return built;
}

/// The project cycle's links into the shell: the close question of the frame, the title of the
/// page window, the recently-used files and the theme store's modified flag.
void ConnectProject(ResourceLog* log)
{
    AppSetCloseQuery(WksConfirmExit);
    AppSetSessionQuery([](bool mayAsk) {
        if (mayAsk)
            return WksConfirmSave(kMsgExitQuestion);
        // Nobody may be asked: a project with a name of its own is saved as it stands.
        if (WksProjectFile().Valid() && !WksIsUntitledName(WksGetProjectName()))
            WksSaveProject();
        return true;
    });
    AppSetProjectPathSource(WksGetProjectName);
    FdlgSetRecentFileHook(CmdMruAdd);
    CmdMruSetOpener([](const std::string& path) {
        std::string name = path;
        return WksOpenProjectPrompted(name);
    });
    ThmSetModifiedNotifier(WksSetModified);
    WksSetClearedListener(ThmAcceptCurrent);
    // A project's "Workspace" block reopens its table and statistics windows through these.
    WksSetLayerWindowOpener([](WksChildKind kind, LayerId layer) {
        return kind == WksChildKind::Table ? TwOpenTableWindow(layer, false) : SwOpenStatWindow(layer, false);
    });
    RlogPushCall(log, [] {
        AppSetCloseQuery({});
        AppSetSessionQuery({});
        AppSetProjectPathSource({});
        FdlgSetRecentFileHook({});
        CmdMruSetOpener({});
        ThmSetModifiedNotifier(nullptr);
        WksSetClearedListener(nullptr);
        WksSetLayerWindowOpener({});
    });
}

/// The analysis dialogs' New Layer and New Table buttons: the dialogs of the setup and windows
/// modules, which the analysis module cannot call itself.
void ConnectAnalysisTargets(ResourceLog* log)
{
    AnaSetNewTargetMakers({[](WindowHandle owner) { return LyrNewLayerDialog(owner, kNewLayerAllKinds); },
                           [](WindowHandle owner) { return FdlgNewTable(owner); }});
    RlogPushCall(log, [] { AnaSetNewTargetMakers({}); });
}

/// The project the command line named, else the default map as a new unnamed project. False,
/// after the fatal text, when neither opens.
bool OpenFirstProject()
{
    StartupState& state = State();
    state.project.clear();
    if (std::string name = state.options.project; !name.empty() && AppOpenStartProject(name)) {
        if (WksOpenProject(name))
            state.project = name;
    }
    if (WksProjectFile().Valid())
        return true;
    if (!WksOpenDefaultMap()) {
        AppFatalError(FatalError::NoStartMap);
        return false;
    }
    return true;
}

/// The map database with its notification hook; message 6668 when either cannot be had.
bool MakeDatabase()
{
    std::unique_ptr<MapDatabase> db = DbCreateDatabase(nullptr);
    if (!db) {
        ErrShowText(MsgText(kMsgDatabaseFailed));
        return false;
    }
    MapDatabase& made = *db;
    AppSetDatabase(std::move(db));
    SdbInstallReprojectHook(made);
    SdbInstallViewsZoom([] { MapZoomAllViews(); });
    WksInstallLayerSettings(made);
    if (AppInstallDbHook(made) != 0) {
        ErrShowText(MsgText(kMsgDatabaseFailed));
        return false;
    }
    AppSetInitStage(InitStage::Database, true);
    return true;
}

/// The latitude / longitude system of the run; the program cannot go on without it.
void AppInitLatLon()
{
    CoordSysDef def;
    if (CrdParseName(kLatLonSystem, def) < 0 || CrdSetupProjection(def, GeoProjection()) < 0) {
        ErrShowText(MsgText(kMsgLatLonFailed));
        AppExit(1);
    }
}

/// Metres in a mile: the map's width in the internal distance unit.
constexpr double kMetresPerMile = 1609.344;

/// The drawing layer draws into the page window unless told otherwise.
void ConnectPageWindow(ResourceLog* log)
{
    const WindowHandle page = AppPageWindow();
    const DeviceRect client = WindowClientRect(page);
    SGrafSetDefaultWindow(page);
    SGrafSetDefaultDeviceRect(SmallRect{0, 0, static_cast<std::int16_t>(std::max(0, client.Width() - 1)),
                                        static_cast<std::int16_t>(std::max(0, client.Height() - 1))});
    SGrafInitDevices(log, GrafDeviceRecords{});
    RlogPushCall(log, [] { SGrafSetDefaultWindow({}); });
}

/// What the status bar shows of the map and does for its Redraw button.
void ConnectStatusBar()
{
    StatMapMeasures measures;
    measures.scale = [] { return MapElementScale(kElemMap); };
    measures.viewWidth = [] {
        return MapScaleToWidth(kElemMap, MapElementScale(kElemMap), true) * kMetresPerMile;
    };
    StatSetMapMeasures(std::move(measures));
    StatSetRedrawAction([] {
        MapRequestRedraw(true);
        MapSetRedrawFlags(kMapRedrawResume);
        MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    });
}

/// Keys that the typed-ahead text lacks: Escape once the frame is asked to close, so that a
/// prompt backs out; no other key reaches the program this way, so a wait ends with Escape too.
KeyCode FrameworkKey(bool wait)
{
    const bool closing = EventIsQueued(FrameworkEvent::CloseRequest, AppFrame());
    return closing || wait ? kKeyEscape : kKeyNone;
}

bool HasExtension(const std::string& name)
{
    const fs::path path(name);
    return path.has_extension() && path.extension() != ".";
}

} // namespace

int AppFatalError(std::uint16_t number)
{
    if (number < 1 || number > kFatalTexts.size())
        return static_cast<int>(ErrFatalNumberBox(number));
    return static_cast<int>(ErrFatalBox(MsgFormat("Fatal Error: %s", kFatalTexts[number - 1])));
}

int AppFatalFileError(const std::string& path)
{
    return static_cast<int>(ErrFatalBox(MsgFormat("Fatal Error in File '%s'.\n", path)));
}

bool AppIsOptionWord(const std::string& word)
{
    if (word.size() < 2)
        return false;
    if (word.front() == '-')
        return true;
    if (word.front() != '/' || word.find('/', 1) != std::string::npos)
        return false;
    std::error_code error;
    return !fs::exists(word, error);
}

std::optional<std::string> AppOptionValue(std::span<const std::string> words, std::size_t& at)
{
    const std::string& word = words[at];
    if (word.size() > 2)
        return word.substr(2);
    if (at + 1 < words.size() && !AppIsOptionWord(words[at + 1]))
        return words[++at];
    return std::nullopt;
}

ParsedCommandLine AppParseOptions(std::span<const std::string> words, StartupOptions& options)
{
    ParsedCommandLine parsed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!AppIsOptionWord(word)) {
            options.project = word;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
        std::optional<std::string> value;
        switch (letter) {
        case 'd':
            value = AppOptionValue(words, i);
            AppSetDebugLevel(value ? DecimalValue(*value) : (AppDebugLevel() == 0 ? 1 : 0));
            break;
        case 'k':
            value = AppOptionValue(words, i);
            if (value)
                KeyInputQueue(KeysValue(*value));
            break;
        case 'l':
            value = AppOptionValue(words, i);
            if (value)
                options.fillSizePref = DecimalValue(*value);
            break;
        case 'm':
            value = AppOptionValue(words, i);
            if (value)
                options.vmFrames = static_cast<std::uint32_t>(DecimalValue(*value));
            break;
        case 'z':
            value = AppOptionValue(words, i);
            if (value)
                options.vmPageSize = static_cast<std::uint32_t>(DecimalValue(*value));
            break;
        case 'p':
            break;
        case 'r':
            parsed.resetSettings = true;
            break;
        case 'u':
            UnitConvEnable(-1);
            break;
        default:
            parsed.ok = false;
            parsed.badOption = word;
            return parsed;
        }
    }
    return parsed;
}

bool AppFindDirectories(StartupOptions& options, AppDirectories& dirs)
{
    dirs.start = PathCurDir();
    dirs.system = WithSlash(PlatformSystemDir());
    dirs.user = ChooseUserDir();
    std::error_code error;
    fs::create_directories(dirs.user, error);
    dirs.projectNamed = !options.project.empty();
    dirs.dialogs = dirs.user;
    if (dirs.projectNamed) {
        // The current directory changes below: a relative name with a directory must keep pointing
        // where it did. A bare name stays bare, for AppOpenStartProject to look up in the user
        // directory (the current one by then) and then where the file dialogs open, the directory
        // the program was started from.
        fs::path project(options.project);
        if (!project.has_parent_path()) {
            dirs.dialogs = WithSlash(dirs.start);
        } else {
            if (project.is_relative())
                project = fs::path(dirs.start) / project;
            options.project = project.lexically_normal().string();
            dirs.dialogs = WithSlash(project.parent_path().lexically_normal().string());
        }
    }
    DlgSetDefaultDir({}, dirs.dialogs);
    SupSetDirectories(dirs.user, dirs.system);
    fs::current_path(dirs.user, error);
    if (error)
        return false;
    CrdKitStart(dirs.system);
    return true;
}

bool AppCheckSystem()
{
    if (AvailableMemory() <= kMinFreeMemory) {
        AppFatalError(FatalError::NoMemory);
        return false;
    }
    AppSetDebugLevel(0);
    if (const char* level = std::getenv(kDebugVariable); level != nullptr)
        AppSetDebugLevel(NumParsePrefix<int>(level).value_or(0));
    return true;
}

int AppSetHandleCount()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return kWantedFileHandles;
    if (limit.rlim_cur < static_cast<rlim_t>(kWantedFileHandles)) {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(kWantedFileHandles), limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? kWantedFileHandles : static_cast<int>(limit.rlim_cur);
}

bool AppOpenStartProject(std::string& name)
{
    // Projects carry the extension the system text file names for them.
    const std::string projectExtension = MsgText(kMsgExtProject);
    if (HasExtension(name) && !EqualNoCase(fs::path(name).extension().string(), projectExtension)) {
        ErrShowText(MsgFormat(kMsgOnlyProjects, name));
        return false;
    }
    if (!HasExtension(name))
        name += projectExtension;
    std::error_code error;
    if (fs::is_regular_file(name, error)) {
        // Nothing may depend on the current directory later: the project is named by its path.
        name = fs::absolute(name, error).lexically_normal().string();
        return true;
    }
    if (!fs::path(name).has_parent_path()) {
        const std::string inDialogDir = WithSlash(DlgDefaultDir()) + name;
        if (fs::is_regular_file(inDialogDir, error)) {
            name = inDialogDir;
            return true;
        }
    }
    ErrShowText(MsgFormat(kMsgProjectNotFound, name));
    return false;
}

bool AppStartFrameworkModules(std::uint16_t frameMode, std::uint32_t creationArgument)
{
    if (!AppInitStageDone(static_cast<InitStage>(static_cast<std::uint16_t>(InitStage::Framework) |
                                                 static_cast<std::uint16_t>(InitStage::ResourceLog))))
        return false;
    ClrLoadSystemColours();
    ClrRegisterDialogs();
    ProgRegisterDialogs();
    IniRegisterDialogs();
    AppRegisterAboutDialog();
    ThmRegisterDialogs();
    ThmRegisterThemeDialogs();
    StyleSamplesInstall();
    PageRegisterElementDialogs();
    MapScaleRegisterDialogs();
    ToolRegisterDialogs();
    DobjRegisterStyleDialogs();
    PrtRegisterPrintDialog();
    PrtRegisterPageSetupDialog();
    PrtRegisterPrinterSetupDialog();
    SetupRegisterDialogs();
    LpickRegisterActiveLayerDialog();
    // Every dialog with a topic in the guide shows it on F1 and its Help button.
    AppInstallCaptionHelp();
    RlogPushCall(AppResourceLog(), AppRemoveCaptionHelp);
    RlogPushCall(AppResourceLog(), SetupStop);
    SelStart();
    RlogPushCall(AppResourceLog(), SelStop);
    // Sort orders ask for their layer through the same prompt as the table windows.
    SortSetLayerPrompt(LpickRunSelectLayer);
    RlogPushCall(AppResourceLog(), [] { SortSetLayerPrompt({}); });
    FdlgStart();
    RlogPushCall(AppResourceLog(), FdlgStop);
    KeySetSource(FrameworkKey);
    RlogPushCall(AppResourceLog(), [] { KeySetSource({}); });
    AppLoadResources(frameMode, creationArgument);
    return AppInitStageDone(InitStage::FrameWindow);
}

bool AppLoadResources(std::uint16_t frameMode, std::uint32_t creationArgument)
{
    if (AppInitStageDone(InitStage::FrameWindow))
        return true;
    if (!AppCreateFrameWindow(frameMode, creationArgument))
        return false;
    AppSetInitStage(InitStage::FrameWindow, true);
    AppShowSplash();
    WindowPumpEvents(PumpMode::All);
    return true;
}

bool AppStartMain(int argc, char** argv)
{
    ResourceLog* log = AppResourceLog();
    StartupState& state = State();
    if (!BuildBlockTables(log))
        return false;
    AppTrace("start");
    if (const int handles = AppSetHandleCount(); handles < kMinFileHandles) {
        KeyBeep(3);
        MsgBox(AppFrame(), MsgFormat(kTooFewFilesText, kProductCaps, kMinFileHandles, handles), "Error",
               MsgBoxStyle::Ok | MsgBoxStyle::IconStop);
        AppExit(1);
    }
    AppTrace("get cmd line");
    // The task's argument list is prepared once, at registration; the options are its words after
    // the program's name. A shutdown forgets it, so that a later start registers its own.
    const SysArgumentList& arguments = SysRegisterApp(argc, argv);
    RlogPushCall(log, SysTaskReset);
    std::vector<std::string> words;
    if (arguments.built)
        words.assign(arguments.arguments.begin() + 1, arguments.arguments.end());
    state.options.project.clear();
    const ParsedCommandLine parsed = AppParseOptions(words, state.options);
    if (!parsed.ok) {
        ErrFatalBox(MsgFormat(kBadOptionText, parsed.badOption));
        return false;
    }
    if (!AppFindDirectories(state.options, state.dirs)) {
        AppFatalError(FatalError::Unexpected);
        return false;
    }
    ClrRegisterService();
    RlogPushCall(log, ClrEndService);
    // The dialogs' coordinate fields of a projected map count in the projection's own unit.
    DlgSetProjectionUnitFactor([] { return MapProjection().def.param[kParamUnitFactor]; });
    RlogPushCall(log, [] { DlgSetProjectionUnitFactor({}); });
    AppSetInitStage(InitStage::Directories, true);
    IniSetCommandLineProject(state.dirs.projectNamed);
    IniReadCommonKeys();
    if (!CheckDiskSpace())
        return false;
    AppTrace("vminit");
    if (!vminit(state.options.vmPageSize, state.options.vmFrames))
        return false;
    RlogPushCall(log, vmswapclose);
    // A fault of virtual memory is followed by fatal error 2, as one at the swap start is.
    VmSetFatalStop([] { AppFatalError(FatalError::NoSwapFile); });
    RlogPushCall(log, [] { VmSetFatalStop({}); });
    if (!OpenSystemFiles(log))
        return false;
    // The settings file is named by the system text file, so it is looked for once that is open. A
    // settings file that cannot be reset leaves the program without a usable one: it ends.
    if ((parsed.resetSettings || !SupFind(IniSettingsFileName(), SupFlags::User)) && !IniResetSettings())
        return false;
    // The colour library's palette starts as the installation palette; a project that names
    // another one loads it when it is read.
    SCLRPALETTELOAD();
    if (!ReadConfiguration(log))
        return false;
    return MakeDatabase();
}

bool AppStartWindows(std::uint16_t frameMode)
{
    const CursorWaitSection wait; // for the windows stage, which every return ends
    ResourceLog* log = AppResourceLog();
    CmdSetDispatch(true);
    PageInitElements();
    PageInitTitle();
    // The info window is made hidden before the page window, so that the page is the front child.
    const WindowHandle info = IwOpenInfoWindow();
    if (!AppCreatePageWindow())
        return false;
    // A script host's frame gets the event window through which its callbacks hear of events.
    if ((frameMode & kFrameModeWhere) == kFrameModeInHost && !ScmdCreateScriptWindow())
        return false;
    // Commands and dialogs that a script runs ask the script session how to behave.
    CmdSetScriptMenuTest([] { return ScmdTestState(ScriptState::kMenuCommand) != 0; });
    DlgSetScriptDialogTest([] { return ScmdTestState(ScriptState::kDialogCommand) != 0; });
    RlogPushCall(log, LblFreeCache);
    AppTrace("default.lay");
    const std::optional<std::string> layers =
        SupFind(kLayerDefaultsFile, SupFlags::Required | SupFlags::User | SupFlags::System);
    if (!layers || LyrLoadAllSettings(*AppDatabase(), *layers) == 0) {
        AppFatalError(FatalError::NoLayerDefaults);
        return false;
    }
    UndoReset();
    AppTrace("thematic init");
    ThmInitStore();
    RlogPushCall(log, ThmStopStore);
    ThmLegendStart();
    // Older map files: their range rows go to the theme store, their window block to the default
    // arrangement.
    ThmInitLegendDefaults();
    WksSetOlderRangeStore({ThmStoreOldRow, ThmLoadOldRow});
    WksSetDefaultArrangement(ArrangeDefaultWindows);
    RlogPushCall(log, [] {
        WksSetOlderRangeStore({});
        WksSetDefaultArrangement(nullptr);
    });
    ConnectProject(log);
    ConnectAnalysisTargets(log);
    AppTrace("init key mac");
    KeyMacroLoad();
    AppTrace("config load");
    ConnectPageWindow(log);
    IniStartPreferences();
    AppTrace("init latlon");
    AppInitLatLon();
    ErrLogRemove(State().dirs.user);
    AppTrace("comment init");
    DobjStart(log);
    CommandTable* commands = CmdCreateTable();
    if (commands == nullptr)
        return false;
    CmdAttachMenuFilters(*commands);
    RlogPushCall(log, CmdDestroyTable);
    if (info) {
        AppAttachWindowFilter(info);
        CmdSetToggleWindows(*commands, info, {});
    }
    AppAttachWindowFilter(AppPageWindow());
    RlogPushCall(log, [] { State().windowsLive = false; });
    State().windowsLive = true;
    return true;
}

namespace {

/// The arrange commands act on the pointer tool's selection: its page elements and its objects.
/// The frame around the map is one of them: it is a reference to align on and is pictured, but
/// never moves (PageSetElementFrame leaves it).
void ConnectArrange()
{
    DobjArrangeHost arrange;
    arrange.selectedElements = [] {
        std::vector<std::pair<int, MapRect>> selected;
        for (int i = kPageElementCount - 1; i >= kPageFrame; --i)
            if (PageIsElementSelected(i))
                selected.emplace_back(i, PageElementRect(i, true));
        return selected;
    };
    arrange.moveElements = [](const std::vector<std::pair<int, MapPoint>>& moves) {
        PageDrawElementHandles();
        bool map = false;
        for (const auto& [index, offset] : moves) {
            const MapRect r = PageElementRect(index, false);
            PageSetElementFrame(index,
                                {r.xmin + offset.x, r.ymin + offset.y, r.xmax + offset.x, r.ymax + offset.y});
            map = map || index == kPageMapFrame;
        }
        PageDrawElementHandles();
        if (map)
            MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    };
    arrange.deleteSelected = [] { return ToolDeleteSelectedObjects(ToolCurrentState()); };
    arrange.duplicateSelected = [](std::int32_t dx, std::int32_t dy) {
        // A copy of the pointer's state, so that a tool in use keeps its own points.
        ToolState state = ToolCurrentState();
        const bool page = DobjCurrentDrawing() == DobjDrawing::Page;
        state.drawTarget = page ? DrawTarget::Page : DrawTarget::Map;
        state.element = page ? kElemVirtualPage : kElemMap;
        state.anchorPoint = {};
        state.movingPoint = {dx, dy};
        ToolMoveObjects(state, kToolMoveDuplicate);
    };
    arrange.lastHitBox = [](MapRect& box) { return ToolLastHitBox(box); };
    DobjSetArrangeHost(std::move(arrange));
    DobjSetBoxStyleDialog(PageFrameStyleDialog);
    // The general drawing style restyles the frames of the selected page elements as well.
    DobjSetPageElementStyler([](const GraphicAttr& style) {
        if (PageCountSelected() <= 0)
            return false;
        PageApplyStyleToSelected(style);
        return true;
    });
}

/// The map tools reach the page window, the status bar and the database through the shell.
/// The dialog of a theme legend's frame or of a plain frame (the frame around the map, an inset,
/// the black-and-white element): the legend dialog of the theme whose legend the frame shows, else
/// the frame style dialog on the element's frame. 1 when something may have changed, 0 after a
/// cancelled style.
int ElementFrameDialog(int index)
{
    LayerId layer;
    int slot = 0;
    if (index >= kPageThemeLegend1 && index < kPageThemeLegend1 + kPageThemeLegendCount &&
        ThmFindLegendFrame(index, layer, slot) == 0) {
        ThmOpenLegendDialog(layer, slot);
        return 1;
    }
    GraphicAttr style = PageElementAt(index).frameAttr;
    if (!PageFrameStyleDialog(style))
        return 0;
    PageElementAt(index).frameAttr = style;
    WksSetModified();
    return 1;
}

void ConnectTools()
{
    ToolResetAll();
    LpickReset();
    ToolResetDefaults();
    ToolHost host;
    host.pageWindow = [] { return AppPageWindow(); };
    host.showPosition = [](bool inside, bool onMap, MapPoint point) {
        const StatPlace where = onMap ? StatPlace::Map : StatPlace::Page;
        const StatPlace none = onMap ? StatPlace::None : StatPlace::NonePage;
        StatSetPosition(inside ? where : none, point);
    };
    host.restoreTitle = [] { AppSetPageTitle(); };
    host.database = [] { return AppDatabase(); };
    host.batchOpen = [] { return AppIsNotifyBatchOpen(); };
    host.elementDialog = [](int index) {
        switch (index) {
        case kPageMapFrame:
            return ThmShowLayersDialog();
        case kPageMapLegend:
            return ThmRunLegendDialog(ElementRepaint::Yes);
        case kPageScaleBar:
            return ThmRunScaleDialog(ElementRepaint::Yes);
        case kPageTitle:
            return ThmRunTitleDialog(ElementRepaint::Yes);
        default:
            return ElementFrameDialog(index);
        }
    };
    // The Window menu shows and hides the toolbar of the moment.
    host.toolbarRecreated = [](WindowHandle toolbar) {
        if (CommandTable* commands = CmdProgramTable())
            CmdSetToggleWindows(*commands, CmdInfoWindow(), toolbar);
    };
    ToolSetHost(std::move(host));
    ConnectArrange();
}

} // namespace

bool AppStartDisplay()
{
    AppTrace("init display");
    MapZoomAllViews();
    MapResetPageView();
    if (!StatCreate(AppFrame()))
        return false;
    ConnectStatusBar();
    AppShowFrame();
    BbarRebuild();
    ConnectTools();
    TbarSetStyle(IniToolbarStyle(IniCurrent()));
    TbarShow(AppFrame(), true);
    // The Window menu shows and hides the toolbar that now exists.
    if (CommandTable* commands = CmdProgramTable())
        CmdSetToggleWindows(*commands, CmdInfoWindow(), TbarWindow());
    AppFillFrameWithPage();
    SGrafInitSqrtTables();
    AppHideSplash();
    AppTrace("load mapfile");
    if (!OpenFirstProject())
        return false;
    if (!MapProjection().usable)
        MapProjection() = GeoProjection();
    AppTrace("done");
    return true;
}

bool AppWindowsLive()
{
    return State().windowsLive;
}

void AppStartupReset()
{
    State() = StartupState{};
}
