// The project's open, save and close cycle. See project.h.
#include "project/project.h"

#include "db/database.h"
#include "db/fileattr.h"
#include "db/files.h"
#include "display/maplegend.h"
#include "display/page.h"
#include "display/scale.h"
#include "display/scalebar.h"
#include "display/views.h"
#include "geometry/coordsys.h"
#include "geometry/numeric.h"
#include "graf/transform.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/dlgdirs.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "project/blocktable.h"
#include "project/olderfiles.h"
#include "project/otherblocks.h"
#include "project/samples.h"
#include "project/windowblocks.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/events.h"
#include "sys/path.h"
#include "sys/progress.h"
#include "sys/support.h"
#include "sys/undo.h"
#include "tok/file.h"
#include "tok/header.h"
#include "workspace/fileblocks.h"
#include "workspace/modified.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <messages/db.h>
#include <messages/project.h>
#include <messages/shell.h>
#include <utility>

namespace {

/// Reads of the project's name take the whole path, whatever its length.
constexpr std::size_t kNameBufferSize = 65536;
constexpr std::uint32_t kWorkspaceKinds = TokKindMask(TokKind::Workspace);
constexpr std::uint8_t kUpdateAccess = 1;

struct ProjectState
{
    FileHandle file;
    WksFilePrompts prompts;
    bool loading = false;    // a project or map file is being read
    bool saveFailed = false; // the last save failed: the files' layer settings stay as last saved
};

ProjectState& State()
{
    static ProjectState state;
    return state;
}

MapDatabase* Db()
{
    return DbCurrentDatabase();
}

std::string Caption()
{
    return MsgText(kMsgFrameTitle);
}

/// The pending error's text, which is taken over: the reason of a failure that a message reports.
std::string TakeReason()
{
    if (ErrCode() == 0)
        return {};
    const ErrInfo info = ErrGetInfo();
    ErrSet(ErrorCode{});
    return info.detailText.empty() ? info.mainText : info.mainText + " " + info.detailText;
}

/// Shows a message as an error text box, with the file and the reason that a lower layer recorded
/// as its detail.
void ShowError(MessageNumber message, std::string_view path)
{
    const std::string reason = TakeReason();
    ErrShowText2(MsgText(message), reason.empty() ? std::string(path) : std::string(path) + "\n" + reason);
}

/// Opens a file of the project kind in the map database and makes it the project.
bool OpenAsProject(const std::string& path)
{
    MapDatabase* db = Db();
    State().file = db != nullptr ? DbOpenFile(*db, path, kUpdateAccess) : FileHandle{};
    return State().file.Valid();
}

/// Closes the project file alone and forgets it.
void CloseProjectFile()
{
    if (MapDatabase* db = Db(); db != nullptr && State().file.Valid())
        DbCloseFile(*db, State().file);
    State().file = {};
}

bool LoadUnderProgress(MessageNumber title)
{
    const bool wasLoading = std::exchange(State().loading, true);
    const bool loaded = ProgRunTitled(MsgText(title), 0, ProgFlags::None, [] {
                            return WksLoadWorker(MapBlock::kAll);
                        }).value == 1;
    State().loading = wasLoading;
    return loaded;
}

bool SaveUnderProgress()
{
    const bool saved = ProgRunTitled(MsgText(kMsgSavingProject), 0, ProgFlags::None, [] {
                           return WksSaveWorker(MapBlock::kAll);
                       }).value == 1;
    State().saveFailed = !saved;
    return saved;
}

bool HasExtension(const std::string& path, MessageNumber extension)
{
    return StrCaseCmp(PathSplit(path).ext, MsgText(extension)) == 0;
}

/// The conversion of a project of the earlier extension: the user agrees to it and to replacing
/// a file of the current extension that exists. Nothing is closed or opened here, so that Cancel
/// changes nothing.
enum class Conversion
{
    None,
    Convert,
    Refused,
};

bool MayReplace(const std::string& path)
{
    if (!PathIsFile(path))
        return true;
    return State().prompts.confirmOverwrite && State().prompts.confirmOverwrite(path);
}

Conversion AskConversion(const std::string& path)
{
    if (!HasExtension(path, kMsgExtProjectOld))
        return Conversion::None;
    if (MsgBox(WindowFrame(), MsgText(kMsgConvertQuestion), Caption(),
               MsgBoxStyle::OkCancel | MsgBoxStyle::TaskModal) != MsgBoxAnswer::Ok)
        return Conversion::Refused;
    std::string converted = path;
    PathSetExt(converted, MsgText(kMsgExtProject));
    return MayReplace(converted) ? Conversion::Convert : Conversion::Refused;
}

/// A shipped sample is opened, and later saved, in the user's copy of its folder, whose path then
/// holds; the file dialogs start there too, not in the shipped folder that the path named. False,
/// after the message, when the copy cannot be made.
bool TakeWritableSample(std::string& path)
{
    const std::optional<std::string> writable = WksWritableSample(path);
    if (!writable)
        return false;
    if (*writable != path)
        DlgSetDefaultDir({}, PathSplit(*writable).dir);
    path = *writable;
    return true;
}

/// Opens the project after the questions were answered.
bool OpenAnswered(std::string& path, Conversion conversion)
{
    if (!OpenAsProject(path))
        return false;
    bool result = LoadUnderProgress(kMsgOpeningProject);
    if (conversion == Conversion::Convert && result) {
        PathSetExt(path, MsgText(kMsgExtProject));
        WksSetProjectName(path);
        result = SaveUnderProgress();
    }
    if (!result)
        CloseProjectFile();
    UndoDiscard();
    // A paint while the file was read showed the page half loaded: draw it again, map image too.
    WksInvalidatePageWindow();
    EvtSend(WindowHandle{}, AppEvent::ProjectLoaded);
    return result;
}

} // namespace

bool WksProjectLoading()
{
    return State().loading;
}

FileHandle WksProjectFile()
{
    MapDatabase* db = Db();
    if (db == nullptr || !DbIsFileOpen(*db, State().file))
        State().file = {};
    return State().file;
}

std::string WksGetProjectName()
{
    MapDatabase* db = Db();
    FileProp prop;
    if (db == nullptr || !WksProjectFile().Valid() ||
        DbGetFileProp(*db, State().file, FileAttribute::Path, prop, kNameBufferSize) != 0)
        return {};
    return prop.text;
}

int WksSetProjectName(std::string_view name)
{
    MapDatabase* db = Db();
    const int result = db != nullptr ? DbSetFileProp(*db, State().file, FileAttribute::Path, name) : -1;
    WksSetModified();
    return result;
}

int WksSetProjectDescription(std::string_view text)
{
    MapDatabase* db = Db();
    const int result =
        db != nullptr ? DbSetFileProp(*db, State().file, FileAttribute::Description, text) : -1;
    WksSetModified();
    return result;
}

std::string WksDefaultMapName()
{
    return MsgText(kMsgDefaultMapName);
}

bool WksIsUntitledName(std::string_view name)
{
    return StrCaseCmp(name, MsgText(kMsgUntitled)) == 0;
}

namespace {

/// Makes the file being read or written the one that "DataFiles" stores paths relative to, for
/// as long as it lives.
class WorkspacePathScope
{
public:
    explicit WorkspacePathScope(const std::string& path) : saved_(WksWorkspacePath())
    {
        WksSetWorkspacePath(path);
    }
    ~WorkspacePathScope() { WksSetWorkspacePath(saved_); }
    WorkspacePathScope(const WorkspacePathScope&) = delete;
    WorkspacePathScope& operator=(const WorkspacePathScope&) = delete;

private:
    std::string saved_;
};

} // namespace

namespace {

/// The map's world windows: those of the map and of its three insets.
constexpr std::array<PageElementId, 4> kWorldElements = {kElemMap, kElemInset1, kElemInset1 + 1,
                                                         kElemInset1 + 2};
/// Points taken along each side of a world window when it goes into another system.
constexpr int kSidePoints = 8;

/// A world window of one system in another: the bounds of points along its sides. None when a
/// point does not convert.
std::optional<MapRect> ConvertWindow(const MapRect& rect, const ProjectionObject& from,
                                     const ProjectionObject& to)
{
    std::optional<MapRect> bounds;
    const auto add = [&](double x, double y) {
        MapPoint out;
        if (CrdConvertPoint(from, {DblToInt32(x).value_or(0), DblToInt32(y).value_or(0)}, to, out) != 1)
            return false;
        if (!bounds)
            bounds = MapRect{out.x, out.y, out.x, out.y};
        bounds = MapRect{std::min(bounds->xmin, out.x), std::min(bounds->ymin, out.y),
                         std::max(bounds->xmax, out.x), std::max(bounds->ymax, out.y)};
        return true;
    };
    const double w = static_cast<double>(rect.xmax) - rect.xmin;
    const double h = static_cast<double>(rect.ymax) - rect.ymin;
    for (int i = 0; i <= kSidePoints; ++i) {
        const double f = static_cast<double>(i) / kSidePoints;
        if (!add(rect.xmin + f * w, rect.ymin) || !add(rect.xmin + f * w, rect.ymax) ||
            !add(rect.xmin, rect.ymin + f * h) || !add(rect.xmax, rect.ymin + f * h))
            return std::nullopt;
    }
    return bounds;
}

/// A project keeps its map's coordinate system with its views, and its files keep their own. When
/// the files were re-projected after the project was last saved, the views and label heights of
/// the project are in the old system: the views are taken into the files' system and the label
/// heights derived again, as the change of projection itself does.
void FollowFilesSystem(std::string_view stored)
{
    MapDatabase* db = Db();
    if (db == nullptr || stored.empty() || !DbAnyGeoFileOpen(*db) || stored == MapProjection().def.name)
        return;
    CoordSysDef def;
    ProjectionObject from;
    if (CrdParseName(stored, def) != 0 || CrdSetupProjection(def, from) != 0 ||
        CrdSameSystem(def, MapProjection().def) == 1)
        return;
    for (const PageElementId element : kWorldElements) {
        const MapRect window = SGrafGetWorldWindow(element);
        if (window.xmax <= window.xmin || window.ymax <= window.ymin)
            continue;
        if (const std::optional<MapRect> converted = ConvertWindow(window, from, MapProjection())) {
            SGrafSetWorldWindow(element, *converted);
            MapScaleChanged(element);
        }
    }
    LabelSettings labels;
    labels.height = 0.0;
    for (LayerId layer = LyrNextByMask(*db, LayerMask::kAll, LayerId{-1}); layer.Valid();
         layer = LyrNextByMask(*db, LayerMask::kAll, layer))
        LyrSetLabelAttr(*db, layer, LabelMask::kHeight, labels);
}

} // namespace

bool WksWriteMapFile(const std::string& path, std::uint32_t mask)
{
    TokBlkTable* table = WksMapBlockTable();
    // The system that the views are in, so that a later open can follow files re-projected since.
    WksZoomRecord& zoom = WksZoom();
    std::memset(zoom.projection, 0, sizeof zoom.projection);
    std::strncpy(zoom.projection, MapProjection().def.name.c_str(), sizeof zoom.projection - 1);
    const WorkspacePathScope relativeTo(path);
    const bool written = table != nullptr && TokFileWrite(path, kWorkspaceKinds, *table, nullptr, mask);
    if (!written) {
        ShowError(kMsgMapWriteFailed, path);
        return false;
    }
    if (mask == MapBlock::kAll)
        WksClearModified();
    return true;
}

bool WksReadMapFile(const std::string& path, std::uint32_t mask)
{
    TokBlkTable* table = WksMapBlockTable();
    if (mask == 0 || table == nullptr)
        return false;
    // The drawings of the state before go, even when the file holds none of its own.
    if ((mask & MapBlock::kDrawings) != 0)
        WksClearDrawings(kClearBothDrawings);
    if ((mask & MapBlock::kPageLayout) != 0) {
        for (int element = 1; element < kPageElementCount; ++element)
            PageSetElementSelected(element, false);
    } else if ((mask & MapBlock::kFiles) != 0) {
        WksClearDrawings(kClearMapDrawing);
    }
    const WorkspacePathScope relativeTo(path);
    std::memset(WksZoom().projection, 0, sizeof WksZoom().projection);
    if (!TokFileRead(path, kWorkspaceKinds, *table, nullptr, false, mask)) {
        ShowError(kMsgMapReadFailed, path);
        return false;
    }
    if ((mask & MapBlock::kZoomProjection) != 0)
        FollowFilesSystem(std::string_view(WksZoom().projection));
    WksApplyMapBlocks();
    MapZoomPageFull(); // the page, so that the map's saved view stays
    if (mask == MapBlock::kAll)
        WksClearModified();
    return true;
}

RunResult WksSaveWorker(std::uint32_t mask)
{
    return RunResult{WksWriteMapFile(WksGetProjectName(), mask) ? 1 : 0};
}

RunResult WksLoadWorker(std::uint32_t mask)
{
    return RunResult{WksReadMapFile(WksGetProjectName(), mask) ? 1 : 0};
}

void WksResetProject()
{
    State().file = {};
    // After a failed save the project on disk is the one saved before: its files' layer settings
    // must stay as that one has them, not take the unsaved ones at their close.
    const int flags = std::exchange(State().saveFailed, false) ? kCloseKeepLayerSettings : 0;
    if (MapDatabase* db = Db(); db != nullptr && DbCountFilesByMask(*db, kMaskAllFiles) > 0)
        DbCloseFiles(*db, {}, flags);
    WksInvalidatePageWindow();
}

bool WksOpenMapUntitled(const std::string& path)
{
    if (!OpenAsProject(path))
        return false;
    const bool result = LoadUnderProgress(kMsgOpeningMap);
    WksSetProjectName(MsgText(kMsgUntitled));
    WksClearModified();
    WksInvalidatePageWindow();
    EvtSend(WindowHandle{}, AppEvent::ProjectLoaded);
    return result;
}

bool WksOpenDefaultMap()
{
    const std::string name = WksDefaultMapName();
    // Not a required lookup: File > New and a failed open come here while the run goes on, and a
    // missing default map must not end it; start-up makes the missing map its own fatal stop.
    const std::optional<std::string> path =
        SupFind(name, SupFlags::User | SupFlags::System | SupFlags::CopyToUser);
    if (!path) {
        ShowError(kMsgDefaultMapMissing, SupUserPath(name, SupMode::Build).path);
        return false;
    }
    return WksOpenMapUntitled(*path);
}

void WksNewProject()
{
    WksResetProject();
    // The default map holds no page layout, so the title, scale bar and legend texts of the
    // project before would stay on the new page: they start from their defaults instead.
    PageInitTitle();
    SbarInitSettings();
    LegInitSettings();
    WksOpenDefaultMap();
    UndoDiscard();
}

bool WksOpenProject(std::string& path)
{
    if (!TakeWritableSample(path))
        return false;
    const Conversion conversion = AskConversion(path);
    if (conversion == Conversion::Refused)
        return false;
    return OpenAnswered(path, conversion);
}

bool WksSaveProject()
{
    const std::string name = WksGetProjectName();
    if (name.empty() || WksIsUntitledName(name))
        return State().prompts.saveProjectAs && State().prompts.saveProjectAs();
    return SaveUnderProgress();
}

bool WksConfirmSave(MessageNumber question)
{
    if (WksIsUnmodified())
        return true;
    switch (MsgBox(WindowFrame(), MsgText(question), Caption(),
                   MsgBoxStyle::YesNoCancel | MsgBoxStyle::TaskModal)) {
    case MsgBoxAnswer::Yes:
        return WksSaveProject();
    case MsgBoxAnswer::No:
        return true;
    default:
        return false;
    }
}

bool WksOpenProjectPrompted(std::string& path)
{
    if (!WksConfirmSave(kMsgOpenQuestion) || !TakeWritableSample(path))
        return false;
    const Conversion conversion = AskConversion(path);
    if (conversion == Conversion::Refused)
        return false;
    CloseProjectFile();
    if (OpenAnswered(path, conversion))
        return true;
    WksOpenDefaultMap();
    return false;
}

bool WksCloseProject()
{
    if (!WksConfirmSave(kMsgCloseQuestion))
        return false;
    WksNewProject();
    return true;
}

bool WksConfirmExit()
{
    if (!WksConfirmSave(kMsgExitQuestion))
        return false;
    WksResetProject();
    return true;
}

bool WksNewCommand()
{
    if (!WksConfirmSave(kMsgOpenQuestion))
        return false;
    WksNewProject();
    return true;
}

WksFilePrompts WksSetFilePrompts(WksFilePrompts prompts)
{
    WksFilePrompts before = std::move(State().prompts);
    State().prompts = std::move(prompts);
    return before;
}
