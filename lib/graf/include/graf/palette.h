// The colour service: the program's fixed colours (the highlight among them), and the palette
// files that hold the colour slots of the colour picker. A palette file is a token file of the
// palette kind with the blocks "IdxPalette" and "AbsPalette", each a list of "colour, name" lines;
// colours are written by their colour names, so the text stays readable.
//
// Invariants: a palette name is at most 8 characters of a plain file name (letters, digits, "_",
// "-", "$", "~", "!", "#", "&"), never a path; any other name is refused and the default name used.
// The loaded-palette name is cleared whenever the name changes or a load fails, so the next load
// request reads the file again.
#pragma once

#include "platform/colour.h"
#include "tok/handler.h"
#include "tok/stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kPaletteNameMax = 8;
inline constexpr const char* kInstallPalette = "INSTALL.PAL";
inline constexpr const char* kPaletteExt = ".PAL";
inline constexpr std::size_t kPaletteColourTokenMax = 40;
inline constexpr std::size_t kPaletteNameTokenMax = 80;

/// Requests of the colour service.
enum class ClrRequest : std::uint16_t
{
    Version = 1,
    TableEntry = 2,
    Reset = 3,
    Load = 4,
    Save = 5,
    GetName = 6,
    SetName = 7,
};
inline constexpr std::int32_t kClrServiceVersion = 4;

/// The colour service. `slots` serves Reset, Load and Save; `text` GetName and SetName; `value`
/// the TableEntry number. The result as the request defines it (Version 4, Save the update's).
std::int32_t SAPPCOLORSERVICE(ClrRequest request, std::uint32_t value, PaletteSlots* slots,
                              std::string* text);

/// The program's colour table: 0 the explicit blue, 1 and 2 black, 3 the highlight.
ColourValue ClrTableEntry(std::uint32_t entry);
/// Starts the service; 0.
int ClrRegisterService();
void ClrEndService();
/// Recomputes the colour table from the two highlight colours of the application's settings.
void ClrUpdateHighlight();

/// The current palette name (empty: the default) and the default name.
const std::string& ClrPaletteName();
std::string ClrDefaultPaletteName();
/// Sets the palette name; false (nothing changes) for a name that is not a plain short file name.
bool ClrSetPaletteName(std::string_view name);
/// True for a name of at most 8 characters that can only name a file in its directory.
bool ClrPaletteNameIsSafe(std::string_view name);

/// Reads and writes a palette file's two blocks; both report whether the file was read (written).
bool ClrPaletteRead(const std::string& path, PaletteSlots& slots);
bool ClrPaletteUpdate(const std::string& path, const PaletteSlots& slots);
/// Writes a new palette file.
bool ClrPaletteWrite(const std::string& path, const PaletteSlots& slots);

/// The slot handlers of the palette blocks; data is a std::vector<PaletteSlot>, A the slot count.
TokResult STOKRSCLRPALSLOT(TokStream& in, void* data, TokParam a, TokParam b, int instance, void* argument);
TokResult STOKWSCLRPALSLOT(TokStream& out, void* data, TokParam a, TokParam b, int instance, void* argument);
/// The "ClrPalette" block of a workspace: data is a std::string, the palette name. Reading a name
/// makes it current and loads that palette into the slots of the service.
TokResult STOKRSCLRPALFILENAME(TokStream& in, void* data, TokParam a, TokParam b, int instance,
                               void* argument);
TokResult STOKWSCLRPALFILENAME(TokStream& out, void* data, TokParam a, TokParam b, int instance,
                               void* argument);

/// The slots the service loads into when a workspace names a palette or the program starts;
/// registering the service installs the colour library's palette (ClrPalette).
void ClrSetServiceSlots(PaletteSlots* slots);

/// The colour library's start-up load: a palette reset into the service's slots (the installation
/// palette, or the default-named one when another palette was named). 0.
std::int32_t SCLRPALETTELOAD();
/// Loads the current palette name's file into the service's slots (request 4). 0.
std::int32_t ClrLoadCurrentPalette();

/// Forgets names, highlight and the service's slots (start-up, tests); ClrEndService also empties
/// the colour library's palette.
void ClrResetService();
