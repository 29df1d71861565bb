// The script session: the state of the one script client that started the library, shared by
// both call families, the event window and the request handlers.
//
// Invariants: at most one session exists (ScmdSession() is null when there is none); the session
// holds at most one table structure; a layer list never holds more than kScriptListMax layers;
// the depth of calls in progress is kept apart from the state flags, so that nesting is judged by
// the whole count and flag changes never disturb it.
#pragma once

#include "db/recordset.h"
#include "db/walk.h"
#include "dbf/structure.h"
#include "platform/dlglist.h"
#include "platform/handles.h"
#include "sys/ids.h"

#include <array>
#include <cfenv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct MapDatabase;
struct AppContext;

/// Layers in one script layer list, and the numbered lists of a session.
inline constexpr int kScriptListMax = 256;
inline constexpr int kScriptListCount = 8;

/// A list of layers that a script fills and names in layer references. Items are 1-based.
struct ScriptLayerList
{
    std::int16_t count = 0;
    std::array<LayerId, kScriptListMax> layers{};

    /// Item k (1 to count); none outside.
    LayerId Item(int k) const
    {
        return k >= 1 && k <= count ? layers[static_cast<std::size_t>(k - 1)] : LayerId{};
    }
    /// Appends a layer; false when the list is full.
    bool Append(LayerId layer);
};

/// One of the three search slots: a record set and the walk that uses it.
struct ScriptSearchSlot
{
    RecordSetHandle set{-1};
    RecordIterator walk;
    bool started = false; // a walk was begun (a find-first succeeded) and not yet ended
};
inline constexpr int kScriptSearchSlots = 3;

/// Bits of the state word. The low bits (kScriptCallDepthMask) report the number of calls in
/// progress; the flags lie above them.
namespace ScriptState {
inline constexpr std::uint32_t kCallDepthMask = 0x3F;
inline constexpr std::uint32_t kInCall = 0x01; // as a test mask: a script call is in progress
inline constexpr std::uint32_t kDialogCommand = 0x40;
inline constexpr std::uint32_t kMenuCommand = 0x100;
} // namespace ScriptState

/// Calls may nest (through event callbacks) at most this deep.
inline constexpr int kScriptMaxDepth = 63;

/// The owner tag of a structure for a new table.
inline constexpr std::int16_t kStructureOwnerNewTable = 1;

/// The host's floating-point environment, saved at the first call.
struct ScriptFpState
{
    bool saved = false;
    std::fenv_t host{};
};

struct ScriptSession
{
    MapDatabase* db = nullptr;
    std::uint32_t contextValue = 0; // the host value of the application context at creation
    std::int32_t eventTarget = 0;
    WindowHandle eventWindow;
    std::uint32_t eventMask = 0;
    std::uint32_t flags = 0; // ScriptState flags (never the depth)
    int depth = 0;           // calls in progress
    TbsHandle structure;
    std::int16_t structureOwner = 0;
    std::string newTableName;
    DlgListHandle sessionList;
    ScriptLayerList list0; // count: the rows of the session list at creation
    std::array<ScriptLayerList, kScriptListCount> lists;
    std::array<ScriptSearchSlot, kScriptSearchSlots> searches;
    ScriptFpState fp;
};

/// The current session, null when there is none.
ScriptSession* ScmdSession();

/// Makes the session over the database: the session layer list and the three record sets. Null
/// when one exists already or a part cannot be made (nothing is left behind then).
ScriptSession* ScmdSessionCreate(MapDatabase& db, const AppContext& context);

/// Ends the session: frees its record sets, its list and its structure. 0, or -1 when `session`
/// is not the current one.
int ScmdSessionDestroy(ScriptSession* session);

/// 1 when a session exists and its state word shares a bit with the mask, else 0. The depth bits
/// of the mask ask whether any call is in progress.
int ScmdTestState(std::uint32_t mask);

/// Adds step (+1 when a call starts, -1 when it ends) to the depth. The new state word; -1 when
/// there is no session, the step is outside -1 to 1, or the depth would leave 0 to kScriptMaxDepth.
std::int32_t ScmdNestCall(int step);

/// The number of calls in progress (0 without a session).
int ScmdCallDepth();

/// Changes the state flags: mode 0 replaces them, 1 ORs the value in, 2 ANDs it; another mode
/// changes nothing. The depth bits of the value are ignored. The previous state word.
std::uint32_t ScmdSetState(int mode, std::uint32_t value);

/// The state word: the flags and, in the low bits, the depth (capped at the mask).
std::uint32_t ScmdStateWord();

/// The run-flag word that map and page drawing test; nothing sets it, so it is 0.
std::uint16_t ScmdRunFlags();

/// Event fields by `which`: 1 the mask, 2 the target, 3 the window (its handle's value). 0, or -1
/// without a session or for another `which`.
inline constexpr int kEventFieldMask = 1;
inline constexpr int kEventFieldTarget = 2;
inline constexpr int kEventFieldWindow = 3;
int ScmdSetEventField(int which, std::uint32_t value);
int ScmdGetEventField(int which, std::uint32_t& value);

/// Search slot i (0 to 2); null outside or without a session.
ScriptSearchSlot* ScmdSearchSlot(int i);

/// Codes of ScmdTableStruct.
enum class TableStructCode : int
{
    CreateForTable = 0,
    CreateNew = 1,
    Discard = 2,
    Fetch = 3,
};

/// The session's table structure. The session holds one, which any reference names: the owner
/// tag (the reference's list item 2, or the new-table tag) is kept but no request is refused by it.
/// - CreateForTable, CreateNew: -1 when a structure exists (it stays untouched) or there is no
///   session; CreateNew also without a name or with one of 256 characters or more; else a new
///   structure (its handle in `handle` when given) and 1.
/// - Discard: -1 without a structure; else destroys it; 0.
/// - Fetch: -1 without a structure; else the handle and (when asked) the new table's name; 0.
/// Another code: -1.
int ScmdTableStruct(TableStructCode code, std::uint32_t reference, TbsHandle* handle, std::string* name);

/// Converts between script doubles and map integers: with degrees, map = double x 1000000 and
/// double = map x 0.000001, else one to one. A double within 1e-6 of a whole map unit takes that
/// unit, so a value read and written back keeps its map integer. False (nothing converted beyond
/// the element) when a value does not fit 32 bits or is not a number.
bool ScmdDoublesToMap(std::int32_t* out, const double* in, std::size_t count, bool degrees);
void ScmdMapToDoubles(double* out, const std::int32_t* in, std::size_t count, bool degrees);

/// 0 when the text's length is at least `minimum` and below `size` (and, with a destination, the
/// text copied into it with its NUL); else -1. A null text is -1.
int ScmdCheckText(const char* text, std::size_t minimum, std::size_t size, char* destination);

/// Switch from the host's floating-point environment to the program's (exceptions masked, round to
/// nearest) and back. The host's is saved at the first ScmdFpEnter and restored after every call
/// and before every event callback.
void ScmdFpEnter();
void ScmdFpLeave();

/// Asked by map drawing for each feature: scripts mark no feature, so both answer 0.
int ScmdFeatureMark(FeatureHandle feature, std::uint16_t& word);
int ScmdFeatureMarkStyle(std::int32_t a, std::int32_t b, std::uint16_t word);
