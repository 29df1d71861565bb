// The script session: its creation and end, the state word and nesting, the event fields, the
// search slots, the table structure, and the small conversions both call families share.
#include "cmd/session.h"

#include "cmd/layerref.h"
#include "dbf/structure.h"
#include "geometry/numeric.h"
#include "lyrnew/lookup.h"
#include "shell/lifecycle.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Keeps the one script session of the process in a function-local static and gives the rest of the
// program access to it. Creation fills a session completely before it becomes current, and
// destruction frees its handles before the object goes. The functions between look the session up
// on each call and answer with a neutral or failing value when there is none. The conversions at
// the end need no session, except the floating-point pair, which stores the host's environment in
// it.
std::unique_ptr<ScriptSession>& Current()
{
    static std::unique_ptr<ScriptSession> session;
    return session;
}

/// Frees what a session holds; used by both a failed creation and the end.
void ReleaseParts(ScriptSession& s)
{
    // A set of -1 marks an empty slot, while the structure below uses 0. Each handle is reset
    // after it is freed, so a second pass finds nothing to free.
    for (ScriptSearchSlot& slot : s.searches)
        if (slot.set.value != -1) {
            DbRecordSetFree(*s.db, slot.set);
            slot.set = RecordSetHandle{-1};
        }
    if (s.sessionList) {
        DlgListFree(s.sessionList);
        s.sessionList = {};
    }
    if (s.structure.value != 0) {
        TbsDestroy(s.structure);
        s.structure = {};
    }
}

/// The owner tag of a reference's session list: its item 2, as a number.
std::int16_t OwnerTagOf(std::uint32_t reference)
{
    const ScriptSession* s = ScmdSession();
    // The top byte is a list number counted from 1: reference 0x02000005 names list 2, which is
    // lists[1]. A top byte of 0 gives -1.
    const int list = static_cast<int>(reference >> 24);
    if (s == nullptr || list < 1 || list > kScriptListCount)
        return -1;
    return s->lists[static_cast<std::size_t>(list - 1)].Item(2).value;
}

} // namespace

bool ScriptLayerList::Append(LayerId layer)
{
    if (count >= kScriptListMax)
        return false;
    layers[static_cast<std::size_t>(count++)] = layer;
    return true;
}

ScriptSession* ScmdSession()
{
    return Current().get();
}

ScriptSession* ScmdSessionCreate(MapDatabase& db, const AppContext& context)
{
    // A second creation is refused and leaves the running session as it was.
    if (Current())
        return nullptr;
    auto session = std::make_unique<ScriptSession>();
    session->db = &db;
    session->contextValue = context.hostValue;
    // Checked before the record sets are made, so a failure here returns with no slots to free and
    // no session current.
    session->sessionList = LyrListCreate(db, LayerId{}, LayerMask::kAll & 0xFF);
    if (!session->sessionList)
        return nullptr;
    const auto counts = DlgListCounts(session->sessionList);
    session->list0.count = static_cast<std::int16_t>(counts ? counts->rows : 0);
    for (ScriptSearchSlot& slot : session->searches)
        slot.set = DbRecordSetCreate(db);
    // Published only now, so ScmdSession never hands out a half-filled session.
    Current() = std::move(session);
    return Current().get();
}

int ScmdSessionDestroy(ScriptSession* session)
{
    // The pointer is only compared, not followed, so a stale one is refused without being read.
    if (session == nullptr || session != Current().get())
        return -1;
    // Must come before the reset, since freeing needs the session's database and handles.
    ReleaseParts(*session);
    Current().reset();
    return 0;
}

std::uint32_t ScmdStateWord()
{
    const ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return 0;
    const auto depth = static_cast<std::uint32_t>(s->depth);
    // The depth is capped at its mask so that a deep nesting cannot spill into the flag bits.
    return s->flags | (depth > ScriptState::kCallDepthMask ? ScriptState::kCallDepthMask : depth);
}

int ScmdTestState(std::uint32_t mask)
{
    const ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return 0;
    if ((s->flags & mask) != 0)
        return 1;
    // Any bit of the depth mask asks whether a call is running at all, not for a given depth.
    return (mask & ScriptState::kCallDepthMask) != 0 && s->depth > 0 ? 1 : 0;
}

// A step of 0 changes nothing and returns the state word. A step that would take the depth below 0
// or above kScriptMaxDepth gives -1 and leaves it unchanged.
std::int32_t ScmdNestCall(int step)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr || step < -1 || step > 1)
        return -1;
    const int depth = s->depth + step;
    if (depth < 0 || depth > kScriptMaxDepth)
        return -1;
    s->depth = depth;
    return static_cast<std::int32_t>(ScmdStateWord());
}

// Gives the full depth, which the state word may show capped.
int ScmdCallDepth()
{
    const ScriptSession* s = ScmdSession();
    return s != nullptr ? s->depth : 0;
}

std::uint32_t ScmdSetState(int mode, std::uint32_t value)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return 0;
    const std::uint32_t previous = ScmdStateWord();
    // Depth bits are dropped, so only ScmdNestCall moves the depth.
    const std::uint32_t flags = value & ~ScriptState::kCallDepthMask;
    switch (mode) {
    case 0:
        s->flags = flags;
        break;
    case 1:
        s->flags |= flags;
        break;
    case 2:
        // Keeps only the bits given; to clear one flag, pass every bit but that one.
        s->flags &= flags;
        break;
    default:
        break;
    }
    return previous;
}

std::uint16_t ScmdRunFlags()
{
    return 0;
}

int ScmdSetEventField(int which, std::uint32_t value)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return -1;
    switch (which) {
    case kEventFieldMask:
        s->eventMask = value;
        return 0;
    case kEventFieldTarget:
        s->eventTarget = static_cast<std::int32_t>(value);
        return 0;
    case kEventFieldWindow:
        s->eventWindow = WindowHandle{value};
        return 0;
    default:
        return -1;
    }
}

int ScmdGetEventField(int which, std::uint32_t& value)
{
    const ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return -1;
    switch (which) {
    case kEventFieldMask:
        value = s->eventMask;
        return 0;
    case kEventFieldTarget:
        value = static_cast<std::uint32_t>(s->eventTarget);
        return 0;
    case kEventFieldWindow:
        value = s->eventWindow.value;
        return 0;
    default:
        return -1;
    }
}

// The slot belongs to the session, so the pointer is good only until the session is destroyed.
ScriptSearchSlot* ScmdSearchSlot(int i)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr || i < 0 || i >= kScriptSearchSlots)
        return nullptr;
    return &s->searches[static_cast<std::size_t>(i)];
}

// Creating returns 1, or 0 when no structure could be made; for Discard and Fetch 0 means success.
// -1 is a refusal in each case.
int ScmdTableStruct(TableStructCode code, std::uint32_t reference, TbsHandle* handle, std::string* name)
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return -1;
    switch (code) {
    case TableStructCode::CreateForTable:
    case TableStructCode::CreateNew: {
        // One structure at a time: it has to be discarded before another is created.
        if (s->structure.value != 0)
            return -1;
        std::int16_t owner = kStructureOwnerNewTable;
        if (code == TableStructCode::CreateNew) {
            // The longest name accepted is 255 bytes.
            if (name == nullptr || name->size() >= 256)
                return -1;
        } else {
            owner = OwnerTagOf(reference);
        }
        const TbsHandle created = TbsCreate();
        if (created.value == 0)
            return 0;
        s->structure = created;
        s->structureOwner = owner;
        s->newTableName = code == TableStructCode::CreateNew ? *name : std::string();
        if (handle != nullptr)
            *handle = created;
        return 1;
    }
    case TableStructCode::Discard:
        if (s->structure.value == 0)
            return -1;
        TbsDestroy(s->structure);
        s->structure = {};
        s->structureOwner = 0;
        s->newTableName.clear();
        return 0;
    case TableStructCode::Fetch:
        if (s->structure.value == 0)
            return -1;
        // The session still owns the handle it gives out here.
        if (handle != nullptr)
            *handle = s->structure;
        if (name != nullptr)
            *name = s->newTableName;
        return 0;
    }
    return -1;
}

// Degrees are stored as millionths: 12.5 becomes 12500000. On false, the values before the one
// that did not fit are already in the output.
bool ScmdDoublesToMap(std::int32_t* out, const double* in, std::size_t count, bool degrees)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::int32_t> value = DblToInt32(degrees ? in[i] * 1000000.0 : in[i]);
        if (!value)
            return false;
        out[i] = *value;
    }
    return true;
}

void ScmdMapToDoubles(double* out, const std::int32_t* in, std::size_t count, bool degrees)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = degrees ? static_cast<double>(in[i]) / 1000000.0 : static_cast<double>(in[i]);
}

// The length must stay below the size, leaving room for the terminator: size 32 takes at most 31
// characters. The copy includes the terminator.
int ScmdCheckText(const char* text, std::size_t minimum, std::size_t size, char* destination)
{
    if (text == nullptr)
        return -1;
    const std::size_t length = ::strnlen(text, size);
    if (length < minimum || length >= size)
        return -1;
    if (destination != nullptr)
        std::memcpy(destination, text, length + 1);
    return 0;
}

void ScmdFpEnter()
{
    ScriptSession* s = ScmdSession();
    if (s == nullptr)
        return;
    // Saved once only, so a nested enter does not replace the host's environment with the default
    // one set below.
    if (!s->fp.saved) {
        std::fegetenv(&s->fp.host);
        s->fp.saved = true;
    }
    std::fesetenv(FE_DFL_ENV);
}

void ScmdFpLeave()
{
    ScriptSession* s = ScmdSession();
    if (s != nullptr && s->fp.saved)
        std::fesetenv(&s->fp.host);
}

int ScmdFeatureMark(FeatureHandle, std::uint16_t& word)
{
    word = 0;
    return 0;
}

int ScmdFeatureMarkStyle(std::int32_t, std::int32_t, std::uint16_t)
{
    return 0;
}
