// Window, viewport and workspace-window blocks. See windowblocks.h.
#include "project/windowblocks.h"

#include "db/database.h"
#include "display/image.h"
#include "display/scale.h"
#include "graf/transform.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "platform/event.h"
#include "platform/window.h"
#include "qel/error.h"
#include "sys/charcase.h"
#include "sys/events.h"
#include "sys/placement.h"
#include "sys/syserror.h"
#include "tok/file.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kEntryValues = 7;
using EntryValues = std::array<std::int32_t, kEntryValues>;

WksLayerWindowOpener& LayerWindowOpener()
{
    static WksLayerWindowOpener opener;
    return opener;
}

/// The state word of an entry: 1 for a minimised window, 2 for a maximised one.
constexpr std::int32_t kStateNormal = 0;
constexpr std::int32_t kStateMinimised = 1;
constexpr std::int32_t kStateMaximised = 2;

PageElementId ElementOf(TokParam b)
{
    return static_cast<PageElementId>(b);
}

bool ReadRect(TokStream& in, MapRect& rect)
{
    std::array<std::int32_t, 4> values{};
    if (TokReadArray(in, std::span<std::int32_t>(values)) == 0)
        return false;
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

bool WriteRect(TokStream& out, const MapRect& rect)
{
    const std::array<std::int32_t, 4> values{rect.xmin, rect.ymin, rect.xmax, rect.ymax};
    return TokWriteArray(out, std::span<const std::int32_t>(values));
}

PlaceFlags ReferenceOf(bool screen)
{
    return (screen ? PlaceFlag::Screen : PlaceFlag::Frame) | PlaceFlag::Ratio;
}

/// The seven values of a window's entry against its reference.
std::optional<EntryValues> EntryOf(WindowHandle window, bool screenReference, bool infoWindow)
{
    const ScreenRect rect = WindowScreenRect(window);
    const PlaceFlags flags = ReferenceOf(screenReference);
    std::array<std::int32_t, 4> fractions{};
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (AppWindowRectRatio(window, rect, fractions, flags) != 0 ||
        AppWindowPosRatio(window, rect, x, y, flags) != 0)
        return std::nullopt;
    const std::uint32_t bits = WindowGetWord(window, WindowWord::State);
    std::int32_t state = (bits & kWindowStateMinimised) != 0   ? kStateMinimised
                         : (bits & kWindowStateMaximised) != 0 ? kStateMaximised
                                                               : kStateNormal;
    if (infoWindow && WindowIsVisible(window))
        state |= static_cast<std::int32_t>(kWksInfoShown);
    return EntryValues{state, fractions[0], fractions[1], fractions[2], fractions[3], x, y};
}

bool WriteEntry(TokStream& out, std::string_view keyword, WindowHandle window, bool screenReference,
                bool infoWindow)
{
    const std::optional<EntryValues> values = EntryOf(window, screenReference, infoWindow);
    if (!values)
        return true; // a window without its reference has no placement to keep
    return TokWriteText(out, "  " + std::string(keyword) + " ") &&
           TokWriteArray(out, std::span<const std::int32_t>(*values));
}

std::string LayerNameOf(WindowHandle window)
{
    MapDatabase* db = DbCurrentDatabase();
    const std::intptr_t answer = EventSend(window, EvtCode(AppEvent::TableLayerQuery));
    if (db == nullptr)
        return {};
    return LyrGetNameText(*db, LayerId{static_cast<std::int16_t>(answer)}, kNameFull, 0).value_or("");
}

bool WriteChild(TokStream& out, WindowHandle window)
{
    switch (WksChildKindOf(window)) {
    case WksChildKind::Page:
        return WriteEntry(out, "Page", window, false, false);
    case WksChildKind::Statistics:
    case WksChildKind::Table: {
        const bool table = WksChildKindOf(window) == WksChildKind::Table;
        return WriteEntry(out, table ? "Table" : "Stats", window, false, false) &&
               TokWriteStrings(out, {LayerNameOf(window)}, 1);
    }
    case WksChildKind::Info:
        return WriteEntry(out, "Info", window, false, true);
    default:
        return true;
    }
}

void DestroyOldWindows()
{
    std::vector<WindowHandle> doomed;
    EvtForEachChild(true, [&](WindowHandle window) {
        const WksChildKind kind = WksChildKindOf(window);
        if (kind == WksChildKind::Table || kind == WksChildKind::Statistics)
            doomed.push_back(window);
    });
    for (WindowHandle window : doomed) {
        EvtUnregister(window);
        WindowDestroy(window);
    }
}

WindowHandle FirstChildOfKind(WksChildKind wanted)
{
    WindowHandle found;
    EvtForEachChild(false, [&](WindowHandle window) {
        if (!found && WksChildKindOf(window) == wanted)
            found = window;
    });
    return found;
}

/// Places a window from its entry against the frame: its normal state first, then its rectangle
/// and position; shown unless the show check is asked and the info bit is clear; then its stored
/// state, which a window takes only while it shows (its normal rectangle stays the stored one).
void PlaceWindow(WindowHandle window, const EntryValues& values, bool showCheck)
{
    EventSend(window, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Restored));
    const PlaceFlags flags = ReferenceOf(false);
    AppSizeWindow(window, values[1], values[2], values[3], values[4], flags);
    AppPlaceWindow(window, values[5], values[6], flags);
    const bool show = !showCheck || (values[0] & static_cast<std::int32_t>(kWksInfoShown)) != 0;
    EventSend(window, FrameworkEvent::Show, show ? 1 : 0);
    const std::int32_t state = values[0] & ~static_cast<std::int32_t>(kWksInfoShown);
    if (state == kStateMinimised)
        EventSend(window, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Minimised));
    else if (state == kStateMaximised)
        EventSend(window, FrameworkEvent::Layout, 0, static_cast<std::intptr_t>(SizeKind::Maximised));
}

/// The furthest a stored rectangle or position may reach, as a share of its reference (16.16 fixed
/// point, 0x640000 = 100 %): a window that a damaged file would make many screens wide gets no image
/// to draw in, so the page stays blank.
constexpr std::int32_t kEntryShareLimit = 2 * 0x640000;

/// Reads an entry's seven values; the shares are held within kEntryShareLimit either way.
bool ReadValues(TokStream& in, EntryValues& values)
{
    if (TokReadArray(in, std::span<std::int32_t>(values)) == 0)
        return false;
    for (std::size_t i = 1; i < values.size(); ++i)
        values[i] = std::clamp(values[i], -kEntryShareLimit, kEntryShareLimit);
    return true;
}

/// A "Table" or "Stats" entry: its values and the layer it shows. The layer must be open; a
/// window of the entry's kind is opened on it, placed and shown.
bool ReadLayerWindowEntry(TokStream& in, WksChildKind kind)
{
    EntryValues values{};
    std::vector<std::string> name;
    if (!ReadValues(in, values) || !TokReadStrings(in, name, 1))
        return false;
    MapDatabase* db = DbCurrentDatabase();
    const std::string layerName = name.empty() ? std::string() : name.front();
    const LayerId layer = db != nullptr ? LyrFindByName(*db, layerName, kNameFull) : LayerId{};
    if (!layer.Valid()) {
        ErrSet(kErrNoSuchLayer, layerName, ErrArgKind::Text);
        return true;
    }
    if (const WksLayerWindowOpener& open = LayerWindowOpener())
        if (const WindowHandle window = open(kind, layer))
            PlaceWindow(window, values, false);
    return true;
}

bool Is(std::string_view keyword, std::string_view name)
{
    return StrCaseCmp(keyword, name) == 0;
}

bool ReadEntry(TokStream& in, const std::string& keyword)
{
    EntryValues values{};
    // The frame keeps its placement, and the docked toolbar its place and its shown state.
    if (Is(keyword, "App") || Is(keyword, "Toolbar"))
        return ReadValues(in, values);
    if (Is(keyword, "Page")) {
        if (!ReadValues(in, values))
            return false;
        if (const WindowHandle page = FirstChildOfKind(WksChildKind::Page)) {
            PlaceWindow(page, values, false);
            EventSend(page, FrameworkEvent::Activate, 1);
        }
        return true;
    }
    if (Is(keyword, "Info")) {
        if (!ReadValues(in, values))
            return false;
        if (const WindowHandle info = FirstChildOfKind(WksChildKind::Info))
            PlaceWindow(info, values, true);
        return true;
    }
    if (Is(keyword, "Table"))
        return ReadLayerWindowEntry(in, WksChildKind::Table);
    if (Is(keyword, "Stats"))
        return ReadLayerWindowEntry(in, WksChildKind::Statistics);
    return TokSkipBlock(in);
}

} // namespace

WksChildKind WksChildKindOf(WindowHandle window)
{
    // The page window keeps its kind in its state byte; the table, statistics and info windows
    // have it from their window class.
    auto kind = static_cast<std::uint8_t>(WindowGetState(window) & 0xFF);
    if (kind == 0)
        kind = static_cast<std::uint8_t>(WindowUserWord(window) & 0xFF);
    return kind <= static_cast<std::uint8_t>(WksChildKind::Info) ? static_cast<WksChildKind>(kind)
                                                                 : WksChildKind::Other;
}

void WksSetLayerWindowOpener(WksLayerWindowOpener opener)
{
    LayerWindowOpener() = std::move(opener);
}

void WksInvalidatePageWindow()
{
    // The map's image shows what was there before: it is drawn again with the page.
    MapInvalidate(kElemVirtualPage, std::nullopt, kInvalidateImage);
    if (const WindowHandle page = FirstChildOfKind(WksChildKind::Page))
        WindowInvalidateAll(page);
}

TokResult TOKBLK_RWIND(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    MapRect rect;
    if (!ReadRect(in, rect))
        return TokResult::Failed;
    SGrafSetWorldWindow(ElementOf(b), rect);
    MapScaleChanged(ElementOf(b));
    return TokResult::Ok;
}

TokResult TOKBLK_WWIND(TokStream& out, void*, TokParam, TokParam b, int, void*)
{
    return WriteRect(out, SGrafGetWorldWindow(ElementOf(b))) ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_RVPORT(TokStream& in, void*, TokParam, TokParam b, int, void*)
{
    MapRect rect;
    if (!ReadRect(in, rect))
        return TokResult::Failed;
    SGrafSetViewport(ElementOf(b), rect);
    return TokResult::Ok;
}

TokResult TOKBLK_WVPORT(TokStream& out, void*, TokParam, TokParam b, int, void*)
{
    return WriteRect(out, SGrafGetViewport(ElementOf(b))) ? TokResult::Ok : TokResult::Failed;
}

TokResult STOKWRITEWORKSPACE(TokStream& out, void*, TokParam, TokParam, int, void*)
{
    bool ok = TokWriteText(out, " { \n");
    if (const WindowHandle frame = WindowFrame())
        ok = ok && WriteEntry(out, "App", frame, true, false);
    std::vector<WindowHandle> children;
    EvtForEachChild(true, [&](WindowHandle window) { children.push_back(window); });
    for (WindowHandle window : children)
        ok = ok && WriteChild(out, window);
    return ok && TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

TokResult STOKREADWORKSPACE(TokStream& in, void*, TokParam, TokParam, int, void*)
{
    if (!TokReadOpen(in))
        return TokResult::Failed;
    DestroyOldWindows();
    for (;;) {
        std::optional<std::string> keyword = TokReadToken(in);
        if (!keyword || (!in.lastQuoted && *keyword == "}"))
            return TokResult::Ok;
        keyword->resize(std::min(keyword->size(), kWksKeywordMax));
        if (!ReadEntry(in, *keyword))
            return TokResult::Failed;
    }
}
