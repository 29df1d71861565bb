// Where things are: the world window and the viewport of every page element ("Win..." and
// "Vprt..." blocks, four 32-bit values each, parameter B the element), and the placement and
// display state of the program's windows (the "Workspace" block).
//
//   Workspace {
//     App { state, left, top, right, bottom, x, y }
//     Page { ... }
//     Table { ... } { "COUNTIES:Counties" }
//    }
//
// A window entry holds its state word (0 normal, 1 minimised; for the info window 0x08000000
// while shown), its rectangle as fractions of the reference rectangle and its position as
// fractions of the reference's free space (kRatioWhole = 100 %). The reference is the screen's
// work area for the frame and the toolbar, the frame for every other window. Child windows carry
// their kind (WksChildKind) in the low byte of their state word.
#pragma once

#include "platform/handles.h"
#include "sys/ids.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>
#include <functional>

/// The kinds of the frame's child windows, as the low byte of their state word holds them.
enum class WksChildKind : std::uint8_t
{
    Other = 0,
    Page = 1,
    Statistics = 2,
    Table = 3,
    Info = 4,
};

/// The state-word bit of a shown info window.
inline constexpr std::uint32_t kWksInfoShown = 0x08000000;
/// The longest keyword of a workspace entry.
inline constexpr std::size_t kWksKeywordMax = 132;

WksChildKind WksChildKindOf(WindowHandle window);

/// Opens a table or statistics window on a layer without showing it; none when refused. The
/// windows live above the project, so start-up installs it; without one, "Table" and "Stats"
/// entries open nothing.
using WksLayerWindowOpener = std::function<WindowHandle(WksChildKind kind, LayerId layer)>;
void WksSetLayerWindowOpener(WksLayerWindowOpener opener);

/// Asks for the whole page window to be drawn again (the child window of kind Page).
void WksInvalidatePageWindow();

TokResult TOKBLK_RWIND(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WWIND(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_RVPORT(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult TOKBLK_WVPORT(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);

/// Writes the frame's entry "App", then one entry per child window registered for internal events,
/// backmost first: "Page", "Table" and "Stats" with the name of the layer they show, "Info".
TokResult STOKWRITEWORKSPACE(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                             void* argument);
/// Destroys the table and statistics windows, then places the windows the block names: "App" is
/// read and not used (the frame stays where it is), "Page" places the page window, "Table" and
/// "Stats" look their layer up (error 8613 with the name when it is not open) and open, place and
/// show a window on it, one for each entry. Ok at the "}" or
/// the end of the file; Failed when the "{" is missing.
TokResult STOKREADWORKSPACE(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
