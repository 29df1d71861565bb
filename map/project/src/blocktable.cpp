// The block table of project and map files. See blocktable.h.
#include "project/blocktable.h"

#include "display/elementblocks.h"
#include "display/thmblocks.h"
#include "forms/config.h"
#include "forms/formstate.h"
#include "graf/palette.h"
#include "platform/dlgschema.h"
#include "project/otherblocks.h"
#include "project/windowblocks.h"
#include "tok/values.h"
#include "workspace/fileblocks.h"
#include "workspace/layerblocks.h"
#include "workspace/olderlayers.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

/// Who handles an entry: the array blocks of the token files, this module's handlers, or the
/// handlers that other parts install.
enum class Handlers : std::uint8_t
{
    None,
    FileLoad,
    DataFiles,
    LayerSettings,
    Longs,
    Text,
    Window,
    // Uses the same reader as Window but has no writer, so the block is read from earlier files
    // and left out of new ones. The other ReadOnly kinds that have a reader in HandlersOf follow
    // the same pattern.
    WindowReadOnly,
    Viewport,
    ViewportReadOnly,
    // Has no functions in HandlersOf. SpecOf handles both dialog kinds on a path of its own and
    // leaves reader and writer null, unless the page handlers replace them, so that the token
    // files supply the default ones.
    Dialog,
    DialogReadOnly,
    Themes,
    Ranges,
    OlderLayerSets,
    Palette,
    Workspace,
    DrawingReadOnly,
    Drawing,
    LabelEdits,
};

/// The data an entry covers.
enum class Data : std::uint8_t
{
    None,
    // Gives a null record like None, but on a dialog row it also selects TokDataKind::Pooled, so
    // the settings live in a copy that the block keeps itself.
    Buffered,
    ZoomMap,
    ZoomInsetA,
    ZoomInsetB,
    ZoomInsetC,
    ZoomProjection,
    // Shared by two rows, the current "PgFrames" and the earlier "PgLaySet". SpecOf tells them
    // apart by their handler kind.
    PageFrames,
    Title,
    ScaleBar,
    LayerLegend,
    PrinterSetup,
    PageSetup,
    PrintSettings,
};

/// Parameter A of dialog and handler entries that pass the resource library on.
constexpr TokParam kResourceModule = -1;
// Travels through the integer parameter A of "Ranges" as an address. It must therefore have static
// lifetime, since the table keeps the number and not the text.
constexpr const char* kRangeForm = "rdatapic";

struct Row
{
    const char* name;
    Handlers handlers;
    Data data;
    // Its meaning depends on the handler kind: the number of values (4) for longs, windows and
    // viewports, the buffer size for text, the drawing number for drawings, or kResourceModule,
    // which SpecOf replaces.
    TokParam a;
    // The page element for window and viewport rows, the dialog id for dialog rows. A dialog id
    // must fit in 16 bits, because SpecOf narrows it for the schema lookup.
    TokParam b;
    std::uint32_t mask;
};

using namespace MapBlock;

// The position of a row is its index in the built table, which WksOlderBlockIndexes reports, so
// adding or moving a row means keeping kMapFileBlockCount equal to the number of rows. Old and new
// names may share a target: "WinLeg3" and "WinLyrLg" both fill element 11. Masks overlap too:
// kZoomMap (0x0008) shares a bit with kWorldWindows (0x00F8), so asking for the map's zoom also
// picks "WinMap" and the three inset windows, and kOlderLayerSets (0x0100) also picks the two
// kLegends rows (0x0300).
constexpr Row kRows[kMapFileBlockCount] = {
    {"FileGeo", Handlers::FileLoad, Data::None, 0, 0, kFiles},
    {"FileAttr", Handlers::FileLoad, Data::None, 1, 0, kFiles},
    {"FileDP", Handlers::FileLoad, Data::None, 2, 0, kFiles},
    {"DataFiles", Handlers::DataFiles, Data::None, kResourceModule, 0, kFiles},
    {"LyrSett", Handlers::LayerSettings, Data::None, kResourceModule, -1, kFiles},
    {"ZoomMap", Handlers::Longs, Data::ZoomMap, 4, 0, kZoomMap},
    {"ZoomInsA", Handlers::Longs, Data::ZoomInsetA, 4, 0, kZoomInsetA},
    {"ZoomInsB", Handlers::Longs, Data::ZoomInsetB, 4, 0, kZoomInsetB},
    {"ZoomInsC", Handlers::Longs, Data::ZoomInsetC, 4, 0, kZoomInsetC},
    {"ZoomProj", Handlers::Text, Data::ZoomProjection, kZoomProjectionSize, 0, kZoomProjection},
    {"WinVPI", Handlers::Window, Data::None, 4, 2, kMapFrame},
    {"WinMap", Handlers::Window, Data::None, 4, 3, kWorldWindows},
    {"WinIns1", Handlers::Window, Data::None, 4, 14, kWorldWindows},
    {"WinIns2", Handlers::Window, Data::None, 4, 15, kWorldWindows},
    {"WinIns3", Handlers::Window, Data::None, 4, 16, kWorldWindows},
    {"WinVPg", Handlers::Window, Data::None, 4, 4, kPageLayout},
    {"WinTitle", Handlers::Window, Data::None, 4, 5, kPageLayout},
    {"WinFrame", Handlers::Window, Data::None, 4, 6, kPageLayout},
    {"WinLeg1", Handlers::WindowReadOnly, Data::None, 4, 7, kPageLayout},
    {"WinLeg2", Handlers::WindowReadOnly, Data::None, 4, 8, kPageLayout},
    {"WinLeg3", Handlers::WindowReadOnly, Data::None, 4, 11, kPageLayout},
    {"WinThLg1", Handlers::Window, Data::None, 4, 7, kPageLayout},
    {"WinThLg2", Handlers::Window, Data::None, 4, 8, kPageLayout},
    {"WinThLg3", Handlers::Window, Data::None, 4, 9, kPageLayout},
    {"WinThLg4", Handlers::Window, Data::None, 4, 10, kPageLayout},
    {"WinLyrLg", Handlers::Window, Data::None, 4, 11, kPageLayout},
    {"WinScale", Handlers::Window, Data::None, 4, 12, kPageLayout},
    {"WinBW", Handlers::Window, Data::None, 4, 13, kPageLayout},
    {"VprtMap", Handlers::Viewport, Data::None, 4, 3, kPageLayout},
    {"VprtVPg", Handlers::Viewport, Data::None, 4, 4, kPageLayout},
    {"VprtTitle", Handlers::Viewport, Data::None, 4, 5, kPageLayout},
    {"VprtFrame", Handlers::Viewport, Data::None, 4, 6, kPageLayout},
    {"VprtLeg1", Handlers::ViewportReadOnly, Data::None, 4, 7, kPageLayout},
    {"VprtLeg2", Handlers::ViewportReadOnly, Data::None, 4, 8, kPageLayout},
    {"VprtLeg3", Handlers::ViewportReadOnly, Data::None, 4, 11, kPageLayout},
    {"VprtThLg1", Handlers::Viewport, Data::None, 4, 7, kPageLayout},
    {"VprtThLg2", Handlers::Viewport, Data::None, 4, 8, kPageLayout},
    {"VprtThLg3", Handlers::Viewport, Data::None, 4, 9, kPageLayout},
    {"VprtThLg4", Handlers::Viewport, Data::None, 4, 10, kPageLayout},
    {"VprtLyrLg", Handlers::Viewport, Data::None, 4, 11, kPageLayout},
    {"VprtScale", Handlers::Viewport, Data::None, 4, 12, kPageLayout},
    {"VprtBW", Handlers::Viewport, Data::None, 4, 13, kPageLayout},
    {"VprtIns1", Handlers::Viewport, Data::None, 4, 14, kPageLayout},
    {"VprtIns2", Handlers::Viewport, Data::None, 4, 15, kPageLayout},
    {"VprtIns3", Handlers::Viewport, Data::None, 4, 16, kPageLayout},
    {"PgFrames", Handlers::Dialog, Data::PageFrames, kResourceModule, 3304, kPageLayout},
    {"PgLaySet", Handlers::DialogReadOnly, Data::PageFrames, kResourceModule, 3303, kPageLayout},
    {"MTitle", Handlers::Dialog, Data::Title, kResourceModule, 1241, kMapFrame},
    {"TitleSet", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 3301, kMapFrame},
    {"Scale", Handlers::Dialog, Data::ScaleBar, kResourceModule, 1231, kMapFrame},
    {"ScaleSet", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 3300, kMapFrame},
    {"Thematic", Handlers::Themes, Data::None, kResourceModule, 0, kFiles},
    {"ThemeVars", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 1600, kOlderThemes},
    {"RangeSet", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 1605, kOlderThemes},
    {"DotSet", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 1615, kOlderThemes},
    {"ProporSet", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 1610, kOlderThemes},
    {"LLegend", Handlers::Dialog, Data::LayerLegend, kResourceModule, 1181, kLegends},
    {"BaseLeg", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 3302, kLegends},
    {"Legends", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 1630, kOlderThemes},
    {"Ranges", Handlers::Ranges, Data::None, 0, 0, kOlderThemes},
    {"LayerSet", Handlers::OlderLayerSets, Data::None, kResourceModule, 0, kOlderLayerSets},
    {"ClrPalette", Handlers::Palette, Data::None, 0, 0, kPageLayout},
    {"Windows", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 6025, kDialogSettings},
    {"Workspace", Handlers::Workspace, Data::None, kResourceModule, 0, kPageLayout},
    {"FreeEdits", Handlers::DrawingReadOnly, Data::None, kDrawingOlderPage, 0, kDrawings},
    {"FreeMapEd", Handlers::DrawingReadOnly, Data::None, kDrawingOlderMap, 0, kDrawings},
    {"FreHandPag", Handlers::Drawing, Data::None, kDrawingPage, 0, kDrawings},
    {"FreHandMap", Handlers::Drawing, Data::None, kDrawingMap, 0, kDrawings},
    {"CalcCol", Handlers::Dialog, Data::Buffered, kResourceModule, 1311, kDialogSettings},
    {"AggByLoc", Handlers::Dialog, Data::Buffered, kResourceModule, 1415, kDialogSettings},
    {"MatchZip", Handlers::Dialog, Data::Buffered, kResourceModule, 1313, kDialogSettings},
    {"Find", Handlers::Dialog, Data::Buffered, kResourceModule, 1271, kDialogSettings},
    {"SelLayer", Handlers::DialogReadOnly, Data::Buffered, kResourceModule, 1291, kDialogSettings},
    {"SelValue", Handlers::Dialog, Data::Buffered, kResourceModule, 1301, kDialogSettings},
    {"SelLoc", Handlers::Dialog, Data::Buffered, kResourceModule, 1903, kDialogSettings},
    {"ComVal", Handlers::Dialog, Data::Buffered, kResourceModule, 1263, kDialogSettings},
    {"ComSel", Handlers::Dialog, Data::Buffered, kResourceModule, 1269, kDialogSettings},
    {"CrBuffer", Handlers::Dialog, Data::Buffered, kResourceModule, 1265, kDialogSettings},
    {"PrSetup", Handlers::Dialog, Data::PrinterSetup, kResourceModule, 7004, kDialogSettings},
    {"PageSetup", Handlers::Dialog, Data::PageSetup, kResourceModule, 7002, kDialogSettings},
    {"PrPrint", Handlers::DialogReadOnly, Data::PrintSettings, kResourceModule, 7000, kDialogSettings},
    {"Labedits", Handlers::LabelEdits, Data::None, 1, 0, kLabelEdits},
};

// Everything with a lifetime in this module apart from the zoom record. The map pointer doubles as
// the sign that the tables have been built.
struct Tables
{
    std::unique_ptr<TokBlkTable> map;
    std::unique_ptr<TokBlkTable> config;
    std::array<int, kOlderBlockCount> older{};
};

Tables& State()
{
    static Tables tables;
    return tables;
}

// The table stores raw pointers into this record, so it has to stay at one address for the whole
// run. It lies outside Tables, and freeing the tables leaves its values alone.
WksZoomRecord& Zoom()
{
    static WksZoomRecord zoom;
    return zoom;
}

// Null comes back for None and Buffered, and also for a record that the caller did not supply.
// SpecOf relies on the last case to fall back to a pooled copy for dialogs.
void* DataOf(Data data, const WksForeignHandlers& foreign)
{
    switch (data) {
    case Data::ZoomMap:
        return Zoom().map;
    case Data::ZoomInsetA:
        return Zoom().insets[0];
    case Data::ZoomInsetB:
        return Zoom().insets[1];
    case Data::ZoomInsetC:
        return Zoom().insets[2];
    case Data::ZoomProjection:
        return Zoom().projection;
    case Data::PageFrames:
        return foreign.pageFrames;
    case Data::Title:
        return foreign.titleSettings;
    case Data::ScaleBar:
        return foreign.scaleBarSettings;
    case Data::LayerLegend:
        return foreign.layerLegendSettings;
    case Data::PrinterSetup:
        return foreign.printerSetup;
    case Data::PageSetup:
        return foreign.pageSetup;
    case Data::PrintSettings:
        return foreign.printSettings;
    default:
        return nullptr;
    }
}

/// The palette block names the colour service's current palette.
TokResult ReadPalette(TokStream& in, void*, TokParam a, TokParam b, int instance, void* argument)
{
    return STOKRSCLRPALFILENAME(in, nullptr, a, b, instance, argument);
}

// The writer gets the address of a local string, which is valid only during the call. The name is
// fetched at each write, so the file records the palette that is current at that moment and not
// the one at table building.
TokResult WritePalette(TokStream& out, void*, TokParam a, TokParam b, int instance, void* argument)
{
    std::string name = ClrPaletteName();
    return STOKWSCLRPALFILENAME(out, &name, a, b, instance, argument);
}

struct HandlerPair
{
    TokBlockReader reader = nullptr;
    TokBlockWriter writer = nullptr;
};

// A null writer marks a block that is only read. The default branch gives neither function, which
// makes SpecOf clear the mask; dialog kinds do not get this far, since SpecOf returns earlier for
// them.
HandlerPair HandlersOf(Handlers handlers, const WksForeignHandlers& foreign)
{
    switch (handlers) {
    case Handlers::FileLoad:
        return {foreign.readFileLoad, nullptr};
    case Handlers::DataFiles:
        return {foreign.readDataFiles, foreign.writeDataFiles};
    case Handlers::LayerSettings:
        return {foreign.readLayerSettings, foreign.writeLayerSettings};
    case Handlers::Longs:
        return {TOKBLK_RLONG_, TOKBLK_WLONG_};
    case Handlers::Text:
        return {TOKBLK_RSTRN, TOKBLK_WSTRN};
    case Handlers::Window:
        return {TOKBLK_RWIND, TOKBLK_WWIND};
    case Handlers::WindowReadOnly:
        return {TOKBLK_RWIND, nullptr};
    case Handlers::Viewport:
        return {TOKBLK_RVPORT, TOKBLK_WVPORT};
    case Handlers::ViewportReadOnly:
        return {TOKBLK_RVPORT, nullptr};
    case Handlers::Themes:
        return {STOKREADTHEMESETTINGS, STOKWRITETHEMESETTINGS};
    case Handlers::Ranges:
        return {TOKBLK_RRANGES, nullptr};
    case Handlers::OlderLayerSets:
        return {foreign.readOlderLayerSets, nullptr};
    case Handlers::Palette:
        return {ReadPalette, WritePalette};
    case Handlers::Workspace:
        return {STOKREADWORKSPACE, STOKWRITEWORKSPACE};
    case Handlers::DrawingReadOnly:
        return {TOKBLK_RDCMTS, nullptr};
    case Handlers::Drawing:
        return {TOKBLK_RDCMTS, TOKBLK_WRCMTS};
    case Handlers::LabelEdits:
        return {TOKBLK_RLABEDIT, TOKBLK_WLABEDIT};
    default:
        return {};
    }
}

/// The dialog blocks over the page's own records.
bool IsPageBlock(Data data)
{
    // Also true for "PgLaySet", which is why SpecOf checks for Handlers::Dialog as well before it
    // installs the page writer. The printer and page set-up records are not included and keep the
    // default dialog handlers.
    return data == Data::PageFrames || data == Data::Title || data == Data::ScaleBar ||
           data == Data::LayerLegend;
}

bool IsDialog(Handlers handlers)
{
    return handlers == Handlers::Dialog || handlers == Handlers::DialogReadOnly;
}

/// The entry of one row: dialog blocks get the default dialog handlers from the token files, and
/// take part in nothing when their dialog has no schema; other blocks take part in nothing when
/// they have neither reader nor writer.
TokBlockSpec SpecOf(const Row& row, const WksForeignHandlers& foreign)
{
    TokBlockSpec spec;
    spec.name = row.name;
    spec.data = DataOf(row.data, foreign);
    // Only parameter A is replaced. The -1 in parameter B of "LyrSett" reaches its handler
    // unchanged.
    spec.a = row.a == kResourceModule ? foreign.resourceModule : row.a;
    spec.b = row.b;
    spec.maxInstances = 1;
    spec.mask = row.mask;
    // Pooled is chosen for Buffered rows and for rows without a record. With WksStandardHandlers,
    // for example, printerSetup stays null, so "PrSetup" becomes a pooled block instead of
    // pointing at nothing. Only dialog rows use this value; the others set their own flags below.
    const auto access = static_cast<std::uint16_t>(
        row.data == Data::Buffered || spec.data == nullptr ? TokDataKind::Pooled : TokDataKind::Pointer);
    if (IsDialog(row.handlers)) {
        spec.flags = static_cast<std::uint16_t>(TokBlockFlag::kDialog | access);
        // Reader and writer are installed together when a page reader is given. The record pointer
        // is then cleared, because these handlers work on the page's own records and not on one
        // passed by the table.
        if (row.handlers == Handlers::Dialog && IsPageBlock(row.data) && foreign.readPageBlock) {
            spec.reader = foreign.readPageBlock;
            spec.writer = foreign.writePageBlock;
            spec.data = nullptr;
        }
        // The older page frames read into the page's frames as the current ones do.
        if (row.handlers == Handlers::DialogReadOnly && row.data == Data::PageFrames &&
            foreign.readPageBlock) {
            // Only "PgLaySet" gets here. "TitleSet", "ScaleSet" and "BaseLeg" are Buffered rows,
            // so they keep the default reader and their own copy for the conversion after the
            // load.
            spec.reader = foreign.readPageBlock;
            spec.data = nullptr;
        }
        // A null writer is not enough for a dialog block, since the default dialog writer would
        // take its place. This flag keeps the earlier blocks out of written files.
        if (row.handlers == Handlers::DialogReadOnly)
            spec.flags |= TokBlockFlag::kNoDefaultWriter;
        // The entry is still added, only with a mask that matches no caller, so the indexes of
        // later rows do not shift. The check happens once, at building: a schema registered
        // afterwards does not bring the block back.
        if (DlgFindSchema(static_cast<std::uint16_t>(row.b)) == nullptr)
            spec.mask = 0;
        return spec;
    }
    const HandlerPair pair = HandlersOf(row.handlers, foreign);
    spec.reader = pair.reader;
    spec.writer = pair.writer;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    if (row.handlers == Handlers::Ranges)
        spec.a = reinterpret_cast<TokParam>(kRangeForm);
    // With default-constructed handlers this drops "FileGeo", "DataFiles", "LyrSett" and
    // "LayerSet", among others. A row with a reader alone keeps its mask and can still be read.
    if (spec.reader == nullptr && spec.writer == nullptr)
        spec.mask = 0;
    return spec;
}

} // namespace

WksZoomRecord& WksZoom()
{
    return Zoom();
}

// Fills in functions only. The record pointers stay null and resourceModule stays 0, so a caller
// that has its own records or module must set them before passing the result to
// WksBuildBlockTables.
WksForeignHandlers WksStandardHandlers()
{
    WksForeignHandlers handlers;
    handlers.readFileLoad = TOKBLK_RFLOAD;
    handlers.readDataFiles = TOKBLKREADFILES;
    handlers.writeDataFiles = TOKBLKWRITEFILES;
    handlers.readLayerSettings = TOKBLKREADLYRSETT;
    handlers.writeLayerSettings = TOKBLKWRITELYRSETT;
    handlers.readOlderLayerSets = TOKBLK_RLAYERS;
    handlers.readPageBlock = STOKREADPAGEBLOCK;
    handlers.writePageBlock = STOKWRITEPAGEBLOCK;
    return handlers;
}

bool WksBuildBlockTables(const WksForeignHandlers& handlers)
{
    Tables& state = State();
    // The handlers of a second call are ignored. To build with different ones, WksFreeBlockTables
    // has to run first.
    if (state.map)
        return true;
    state.map = std::make_unique<TokBlkTable>();
    state.older.fill(-1);
    // Every row is added, including those whose mask became 0, because the search below takes the
    // row number as the table index.
    for (const Row& row : kRows)
        if (TokBlkAdd(*state.map, SpecOf(row, handlers)) < 0)
            return false;
    // Matches by exact name: "PgLaySet", the first older name, is found at row 46, so older[0]
    // becomes 46. A name without a row would keep the -1 set above, so renaming a row means
    // changing kOlderBlockNames too.
    for (int i = 0; i < kOlderBlockCount; ++i)
        for (int e = 0; e < kMapFileBlockCount; ++e)
            if (std::string_view(kRows[e].name) == kOlderBlockNames[static_cast<std::size_t>(i)])
                state.older[static_cast<std::size_t>(i)] = e;
    state.config = std::make_unique<TokBlkTable>();
    ConfigAddBlocks(*state.config);
    return true;
}

// Pointers obtained earlier from WksMapBlockTable dangle after this. The index array itself stays
// in place and is reset to -1.
void WksFreeBlockTables()
{
    State().map.reset();
    State().config.reset();
    State().older.fill(-1);
}

// The table remains owned here; callers must not delete it or keep the pointer past
// WksFreeBlockTables.
TokBlkTable* WksMapBlockTable()
{
    return State().map.get();
}

// Refers to the live array, so a reference that a caller holds shows the new values after the
// tables are freed or built again.
const std::array<int, kOlderBlockCount>& WksOlderBlockIndexes()
{
    return State().older;
}

TokResult TOKBLKEABRD(TokStream& in, void* data, TokParam a, TokParam, int, void*)
{
    // Checked before the stream is touched, so a missing record or form name fails without
    // consuming any input.
    if (data == nullptr || a == 0)
        return TokResult::Failed;
    if (WksReadFormBlock(in, data, reinterpret_cast<const char*>(a)) != TokResult::Ok)
        return TokResult::Failed;
    std::int16_t first = 0;
    // Copied bytewise because data is untyped and may not be aligned for a 16-bit access. The
    // record must hold at least two bytes. A first word of 1 is stored back as 0, while 2, say,
    // stays 2, and the bytes after it are left as read.
    std::memcpy(&first, data, sizeof first);
    if (first == 1) {
        first = 0;
        std::memcpy(data, &first, sizeof first);
    }
    return TokResult::Ok;
}
