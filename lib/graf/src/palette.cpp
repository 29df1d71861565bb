// The colour service: the colour table with its highlight, the palette names and the palette
// files, and the palette blocks of workspaces.
#include "graf/palette.h"

#include "qel/error.h"
#include "qel/message.h"
#include "sys/support.h"
#include "tok/file.h"
#include "tok/header.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <array>
#include <cstdlib>
#include <messages/graf.h>

namespace {

constexpr std::uint32_t kHighlightMixWeight = 64;
constexpr std::uint32_t kHighlightMixScale = 255;
// Works on channel values from 0 to 255: colours whose red, green and blue are each less than 40
// apart count as near, and a near highlight is moved by a step of 32.
constexpr int kHighlightNear = 40;
constexpr int kHighlightStep = 32;

// Holds everything the service remembers between calls. Assigning a fresh ClrState is the whole
// reset, so a new field needs an initialiser that is right for a service that has not started.
struct ClrState
{
    // Entries 0 to 2 are fixed and entry 3 is the highlight, which stays black until
    // ClrUpdateHighlight has run.
    std::array<ColourValue, 4> table{ClrExplicit(0, 0, 255), kColourBlack, kColourBlack, kColourBlack};
    ColourValue highlightBase = kColourWhite;
    ColourValue highlightSecond = ClrNumbered(12);
    // Empty stands for the default palette; EffectiveName puts the default name in its place.
    std::string name;
    // The effective name at the last load. While it equals the effective name a Load request reads
    // nothing, so clearing it forces the next one to read the file.
    std::string loaded;
    // Borrowed, not owned: the slots must live until another pointer is set or the service is
    // reset. While it is null, loads through it fill nothing.
    PaletteSlots* serviceSlots = nullptr;
};

ClrState& S()
{
    // Built on first use, so the colour calls in the initialisers do not run during static
    // initialisation.
    static ClrState state;
    return state;
}

std::string EffectiveName()
{
    return S().name.empty() ? ClrDefaultPaletteName() : S().name;
}

/// Reads the slot lines of one block into slots, at most slots.size(); lines beyond them are
/// skipped to the block's end, so that a palette longer than the picker still gives the next
/// block its colours. Ok when the group closed.
TokResult ReadSlots(TokStream& in, std::span<PaletteSlot> slots)
{
    if (!TokReadOpen(in))
        return TokResult::Failed;
    for (PaletteSlot& slot : slots) {
        const auto colour = TokReadToken(in);
        if (!colour)
            return TokResult::Failed;
        // Only a bare brace closes the group; a quoted one is taken as a colour name. Slots after
        // an early close keep what they held before.
        if (!in.lastQuoted && *colour == "}")
            return TokResult::Ok;
        // An unknown colour name gives black and does not fail the block.
        slot.colour = ClrFromName(colour->substr(0, kPaletteColourTokenMax - 1)).value_or(kColourBlack);
        const auto name = TokReadToken(in);
        if (!name)
            return TokResult::Failed;
        slot.name = name->substr(0, kPaletteNameTokenMax - 1);
    }
    return TokSkipToClose(in) ? TokResult::Ok : TokResult::Failed;
}

TokResult WriteSlots(TokStream& out, std::span<const PaletteSlot> slots)
{
    if (!TokWriteText(out, " { "))
        return TokResult::Failed;
    // The first failed write ends the block without its closing brace, and the caller learns of it
    // through Failed.
    for (const PaletteSlot& slot : slots) {
        const std::string line = TokQuote(ClrName(slot.colour).substr(0, kPaletteColourTokenMax)) + ", " +
                                 TokQuote(slot.name) + "\n";
        if (!TokWriteText(out, line))
            return TokResult::Failed;
    }
    return TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

// The table keeps the addresses of the two vectors, so slots must outlive it. Each entry carries
// both a reader and a writer, which lets one table serve for reading, updating and writing.
void BuildTable(TokBlkTable& table, PaletteSlots& slots)
{
    auto add = [&](const char* name, std::vector<PaletteSlot>& list) {
        TokBlockSpec spec;
        spec.name = name;
        spec.reader = STOKRSCLRPALSLOT;
        spec.writer = STOKWSCLRPALSLOT;
        spec.data = &list;
        // The callbacks get the size back as their parameter a. Reading never grows a list: with
        // 16 slots, a block of 20 lines fills 16 and the rest is skipped.
        spec.a = static_cast<TokParam>(list.size());
        spec.maxInstances = 1;
        spec.mask = kTokAllBlocks;
        spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
        TokBlkAdd(table, spec);
    };
    add("IdxPalette", slots.indexed);
    add("AbsPalette", slots.absolute);
}

std::optional<std::string> FindPalette(const std::string& file)
{
    return SupFind(file, SupFlags::User | SupFlags::System | SupFlags::CopyToUser);
}

std::int32_t LoadNamed(PaletteSlots* slots)
{
    ClrState& s = S();
    const std::string name = EffectiveName();
    // Without slots to fill nothing is read, so the name stays unloaded for the next request.
    if (name == s.loaded || slots == nullptr)
        return 0;
    // Set before the search; a missing file takes it back below, so the next request searches
    // again instead of treating the palette as loaded.
    s.loaded = name;
    const std::string file = name + kPaletteExt;
    const auto path = FindPalette(file);
    if (!path) {
        s.loaded.clear();
        ErrShowText(MsgFormat(kMsgPaletteNotFound, file));
        return 0;
    }
    ClrPaletteRead(*path, *slots);
    return 0;
}

} // namespace

// Accepts ASCII letters, digits and the listed signs, so separators, spaces and dots are refused
// at any position: "my-blue1" passes, "a/b" and "a.b" do not. The extension is added later by the
// callers.
bool ClrPaletteNameIsSafe(std::string_view name)
{
    if (name.empty() || name.size() > kPaletteNameMax || name[0] == '.')
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain && std::string_view("_-$~!#&").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

const std::string& ClrPaletteName()
{
    return S().name;
}

std::string ClrDefaultPaletteName()
{
    return MsgText(kMsgPaletteDefaultName).substr(0, kPaletteNameMax);
}

// An empty name is valid and selects the default palette. A refused name leaves the state as it
// was.
bool ClrSetPaletteName(std::string_view name)
{
    if (!name.empty() && !ClrPaletteNameIsSafe(name))
        return false;
    S().name = std::string(name);
    // Cleared even when the name is the same, so setting a name again makes the next load read its
    // file once more.
    S().loaded.clear();
    return true;
}

ColourValue ClrTableEntry(std::uint32_t entry)
{
    return entry < S().table.size() ? S().table[entry] : kColourBlack;
}

// Must run again after a change of either highlight colour, because the table holds the computed
// result.
void ClrUpdateHighlight()
{
    ClrState& s = S();
    s.table[0] = ClrExplicit(0, 0, 255);
    s.table[1] = s.table[2] = kColourBlack;
    ColourValue h = ClrMix(s.highlightBase, s.highlightSecond, kHighlightMixWeight, kHighlightMixScale);
    const Rgb a = ClrToRgb(h), b = ClrToRgb(s.highlightSecond);
    // All three channels must be close; a difference of 39 counts as near, 40 does not.
    const bool near = std::abs(a.red - b.red) < kHighlightNear &&
                      std::abs(a.green - b.green) < kHighlightNear &&
                      std::abs(a.blue - b.blue) < kHighlightNear;
    if (near) {
        // Blue alone decides the direction for all channels. With blue at 100 each channel rises
        // by 32, so blue becomes 132 and a red of 240 stops at 255; with blue at 128 each falls by
        // 32.
        const int step = a.blue < 128 ? kHighlightStep : -kHighlightStep;
        auto move = [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::clamp(c + step, 0, 255)); };
        h = ClrExplicit(move(a.red), move(a.green), move(a.blue));
    }
    s.table[3] = h;
}

int ClrRegisterService()
{
    ClrSetServiceSlots(&ClrPalette());
    ClrUpdateHighlight();
    return 0;
}

void ClrEndService()
{
    // The service lets go of its slot pointer before the palette itself is reset.
    ClrResetService();
    ClrResetPalette();
}

void ClrSetServiceSlots(PaletteSlots* slots)
{
    S().serviceSlots = slots;
}

// Goes back one stage per call: a chosen palette gives way to the default one, and with the
// default already in effect the installed palette is read.
std::int32_t SCLRPALETTELOAD()
{
    return SAPPCOLORSERVICE(ClrRequest::Reset, 0, S().serviceSlots, nullptr);
}

std::int32_t ClrLoadCurrentPalette()
{
    return SAPPCOLORSERVICE(ClrRequest::Load, 0, S().serviceSlots, nullptr);
}

void ClrResetService()
{
    S() = ClrState{};
}

// The request decides how value, slots and text are used. Save answers 1 for success, Version
// gives its number and the others return 0, so their 0 does not tell whether anything was done.
std::int32_t SAPPCOLORSERVICE(ClrRequest request, std::uint32_t value, PaletteSlots* slots, std::string* text)
{
    ClrState& s = S();
    switch (request) {
    case ClrRequest::Version:
        return kClrServiceVersion;
    case ClrRequest::TableEntry:
        if (text != nullptr)
            *text = ClrName(ClrTableEntry(value));
        return 0;
    case ClrRequest::Reset:
        if (!s.name.empty() && s.name != ClrDefaultPaletteName()) {
            s.name.clear();
            s.loaded.clear();
            return LoadNamed(slots);
        }
        if (const auto path = SupFind(kInstallPalette, SupFlags::System)) {
            // The slots are about to hold the installed palette and no longer the named one, so
            // the next Load must read its file again.
            s.loaded.clear();
            if (slots != nullptr)
                ClrPaletteRead(*path, *slots);
        }
        return 0;
    case ClrRequest::Load:
        return LoadNamed(slots);
    case ClrRequest::Save: {
        if (slots == nullptr)
            return 0;
        const std::string path = SupUserPath(EffectiveName() + kPaletteExt, SupMode::Build).path;
        return ClrPaletteUpdate(path, *slots) ? 1 : 0;
    }
    case ClrRequest::GetName:
        // Here value is a buffer size that includes a terminator: 9 gives at most 8 characters, 0
        // and 1 give an empty text.
        if (text != nullptr)
            *text = EffectiveName().substr(0, value > 0 ? value - 1 : 0);
        return 0;
    case ClrRequest::SetName:
        // The name is cut to the limit before it is checked, so a long one is shortened, not
        // refused for its length.
        if (text != nullptr)
            ClrSetPaletteName(std::string_view(*text).substr(0, kPaletteNameMax));
        return 0;
    }
    return 0;
}

bool ClrPaletteRead(const std::string& path, PaletteSlots& slots)
{
    TokBlkTable table;
    BuildTable(table, slots);
    TokFileRead(path, TokKindMask(TokKind::Palette), table, nullptr, false, kTokAllBlocks);
    return true;
}

bool ClrPaletteUpdate(const std::string& path, const PaletteSlots& slots)
{
    // BuildTable needs slots it may modify, as its entries can also read; the copy keeps the
    // caller's const slots out of reach and lives until the update is done.
    PaletteSlots copy = slots;
    TokBlkTable table;
    BuildTable(table, copy);
    return TokFileUpdate(path, TokKindMask(TokKind::Palette), table, nullptr, kTokAllBlocks);
}

bool ClrPaletteWrite(const std::string& path, const PaletteSlots& slots)
{
    PaletteSlots copy = slots;
    TokBlkTable table;
    BuildTable(table, copy);
    return TokFileWrite(path, TokKindMask(TokKind::Palette), table, nullptr, kTokAllBlocks);
}

TokResult STOKRSCLRPALSLOT(TokStream& in, void* data, TokParam a, TokParam, int, void*)
{
    auto* slots = static_cast<std::vector<PaletteSlot>*>(data);
    if (slots == nullptr)
        return TokResult::Failed;
    // A negative count becomes 0, and the current size limits it in case the vector has shrunk
    // since the table was built.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<TokParam>(a, 0)), slots->size());
    return ReadSlots(in, std::span(slots->data(), count));
}

TokResult STOKWSCLRPALSLOT(TokStream& out, void* data, TokParam a, TokParam, int, void*)
{
    const auto* slots = static_cast<const std::vector<PaletteSlot>*>(data);
    if (slots == nullptr)
        return TokResult::Failed;
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<TokParam>(a, 0)), slots->size());
    return WriteSlots(out, std::span(slots->data(), count));
}

// Takes the palette name of a workspace and loads that palette at once into the service slots. An
// empty group changes nothing, and a refused name is passed over without failing the block.
TokResult STOKRSCLRPALFILENAME(TokStream& in, void* data, TokParam, TokParam, int, void*)
{
    auto* name = static_cast<std::string*>(data);
    if (!TokReadOpen(in))
        return TokResult::Failed;
    const auto token = TokReadToken(in);
    if (!token)
        return TokResult::Failed;
    if (in.lastQuoted || *token != "}") {
        const std::string cut = token->substr(0, kPaletteNameMax);
        // A name that could reach outside the palette directory is not taken.
        if (ClrSetPaletteName(cut)) {
            if (name != nullptr)
                *name = cut;
            // A missing palette file shows its message but does not stop the reading of the
            // workspace.
            LoadNamed(S().serviceSlots);
        }
        return TokReadClose(in) ? TokResult::Ok : TokResult::Failed;
    }
    return TokResult::Ok;
}

TokResult STOKWSCLRPALFILENAME(TokStream& out, void* data, TokParam, TokParam, int, void*)
{
    const auto* name = static_cast<const std::string*>(data);
    // A null name is written as an empty quoted one, which the reader takes as the default
    // palette.
    const std::string text = " { " + TokQuote(name != nullptr ? *name : std::string()) + "\n";
    if (!TokWriteText(out, text))
        return TokResult::Failed;
    return TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}
