// Table structures; see dbf/structure.h.
//
// Invariants: a structure's order lists each of its fields once; ids are never reused within a
// structure; names (codes 1, 17, 22, 23, 26) are stored upper-case and cut to their room.
#include "codes.h"
#include "dbf/structure.h"
#include "messages/dbf.h"
#include "qel/message.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

// Rooms are counted in characters and longer text is cut without an error: a name of 15 characters
// keeps its first 13.
constexpr std::size_t kNameRoom = 13, kShortTextRoom = 64, kLongTextRoom = 253;
constexpr std::size_t kLayerNameRoom = 32, kCoordSysRoom = 9;
constexpr std::uint16_t kDefaultWidth = 10, kDefaultSmallNumber = 10;

/// Where each small value lives in a field's flag word.
struct FlagSlot
{
    TbsCode code;
    int shift;
    // The mask applies after the shift. Nibble15, with shift 5 and mask 0xF, therefore occupies
    // the bits 0x1E0 of the word.
    std::uint16_t mask;
    // The stored bit is the opposite of the value read or set. This works for one-bit slots only,
    // since reading yields just 0 or 1.
    bool inverted;
};

// The slots fill bits 0 to 12 without overlap: two bits, three single bits, then two groups of
// four. A new row must use bits that are still free.
constexpr FlagSlot kFlagSlots[] = {
    {TbsCode::TwoBit, 0, 0x3, false}, {TbsCode::ReadOnly, 2, 0x1, false}, {TbsCode::Flag11, 3, 0x1, false},
    {TbsCode::Flag12, 4, 0x1, true},  {TbsCode::Nibble15, 5, 0xF, false}, {TbsCode::Nibble16, 9, 0xF, false},
};

// A field's position is separate from its index in Structure::order: it counts from 1, and 0 means
// that the field has none. Editing positions leaves the list as it is until TbsSortByPosition
// runs.
struct FieldDef
{
    std::uint32_t id = 0;
    std::string name;
    std::int32_t valueType = kTbsCharacter;
    std::int32_t width = kDefaultWidth;
    std::int32_t decimals = 0;
    std::array<std::string, 3> texts;
    std::int32_t smallNumber = kDefaultSmallNumber;
    std::uint16_t flagWord = 0x10; // code 12 reads 0
    std::int32_t target = 0;
    std::int32_t source = 0;
    std::string relatedName;
    std::int32_t position = 0;
    // Set when a value or the position changes; cleared for the whole structure when TbsSetMarks
    // gets empty marks.
    bool changed = false;
};

struct Structure
{
    // The list owns the fields through pointers, so a FieldDef stays at its address when others
    // are inserted, removed or sorted.
    std::vector<std::unique_ptr<FieldDef>> order;
    // Starts at 1, so an id of 0 matches no field and can stand for none.
    std::uint32_t nextFieldId = 1;
    std::string xName, yName, keyName, layerName, furtherText, linkLayer, coordSys;
    std::int32_t linkKind = 0;
    std::int32_t readOnly = 0;
    TbsMarks marks;
};

// Owns all structures, keyed by handle value. The counter only moves forward, so destroying a
// structure doesn't hand its number to the next one.
struct Registry
{
    std::map<std::uint32_t, std::unique_ptr<Structure>> structures;
    std::uint32_t next = 1;
};

Registry& Structures()
{
    static Registry registry;
    return registry;
}

Structure* Find(TbsHandle handle)
{
    auto it = Structures().structures.find(handle.value);
    return it == Structures().structures.end() ? nullptr : it->second.get();
}

// Find with an error set on failure; no lock is taken. Calls that read or edit properties use it,
// while plain queries such as TbsFindField use Find and stay silent on an unknown handle.
Structure* Locked(TbsHandle handle)
{
    Structure* s = Find(handle);
    if (s == nullptr)
        ErrSet(kErrTbsNoLock);
    return s;
}

int IndexOf(const Structure& s, TbsFieldId field)
{
    for (std::size_t i = 0; i < s.order.size(); ++i)
        if (s.order[i]->id == field.value)
            return static_cast<int>(i);
    return -1;
}

FieldDef* FieldOf(Structure& s, TbsFieldId field)
{
    const int i = IndexOf(s, field);
    return i < 0 ? nullptr : s.order[static_cast<std::size_t>(i)].get();
}

// Cuts first, then changes only the letters a to z; other bytes stay as they are, whatever the
// locale.
std::string Upper(std::string_view text, std::size_t room)
{
    std::string upper(text.substr(0, room));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Compares at full length without regard to case. A searched name longer than kNameRoom is not cut
// here and so can't match a stored name, which has been.
bool SameName(std::string_view a, std::string_view b)
{
    return Upper(a, a.size()) == Upper(b, b.size());
}

/// Moves every position at or after `from` by delta (positions of 0 stay 0).
void ShiftPositions(Structure& s, std::int32_t from, int delta, const FieldDef* except)
{
    // With from 2 and delta 1, positions 1, 2, 3 become 1, 3, 4. The field passed as except is the
    // one being moved or deleted, whose own position the caller handles.
    for (auto& f : s.order) {
        if (f.get() == except || f->position == 0 || f->position < from)
            continue;
        f->position += delta;
        f->changed = true;
    }
}

// Reports whether the value differed, so that setting a value again leaves the change marks alone.
template <typename T> bool Store(T& target, const T& value)
{
    if (target == value)
        return false;
    target = value;
    return true;
}

/// The text of a text code of a field, or null for a number code.
std::string* FieldText(FieldDef& f, TbsCode code)
{
    switch (code) {
    case TbsCode::Name:
        return &f.name;
    case TbsCode::FirstText:
        return &f.texts[0];
    case TbsCode::SecondText:
        return &f.texts[1];
    case TbsCode::ThirdText:
        return &f.texts[2];
    case TbsCode::RelatedName:
        return &f.relatedName;
    default:
        return nullptr;
    }
}

// Counterpart of FieldText: a pointer into the field for number codes, null for others. Callers
// try text, number and flag in turn, so a code belongs in one of the three only.
std::int32_t* FieldNumber(FieldDef& f, TbsCode code)
{
    switch (code) {
    case TbsCode::ValueType:
        return &f.valueType;
    case TbsCode::Width:
        return &f.width;
    case TbsCode::Decimals:
        return &f.decimals;
    case TbsCode::SmallNumber:
        return &f.smallNumber;
    case TbsCode::TargetColumn:
        return &f.target;
    case TbsCode::SourceColumn:
        return &f.source;
    case TbsCode::Position:
        return &f.position;
    default:
        return nullptr;
    }
}

const FlagSlot* FlagOf(TbsCode code)
{
    for (const FlagSlot& slot : kFlagSlots)
        if (slot.code == code)
            return &slot;
    return nullptr;
}

// For a new field the word is 0x10: Flag12 shifts it by 4 to get 1, and the inversion turns that
// into 0.
std::int32_t ReadFlag(const FieldDef& f, const FlagSlot& slot)
{
    const std::int32_t raw = (f.flagWord >> slot.shift) & slot.mask;
    return slot.inverted ? !raw : raw;
}

// The default covers the names, and also number codes, for which TbsSetProperty computes a text
// that it then doesn't use.
std::size_t TextRoom(TbsCode code)
{
    switch (code) {
    case TbsCode::ThirdText:
        return kLongTextRoom;
    case TbsCode::FirstText:
    case TbsCode::SecondText:
    case TbsCode::FurtherText:
        return kShortTextRoom;
    case TbsCode::LayerName:
    case TbsCode::LinkLayer:
        return kLayerNameRoom;
    case TbsCode::CoordSys:
        return kCoordSysRoom;
    default:
        return kNameRoom;
    }
}

bool IsName(TbsCode code)
{
    return code == TbsCode::Name || code == TbsCode::RelatedName || code == TbsCode::XColumn ||
           code == TbsCode::YColumn || code == TbsCode::KeyColumn;
}

std::string* TableText(Structure& s, TbsCode code)
{
    switch (code) {
    case TbsCode::XColumn:
        return &s.xName;
    case TbsCode::YColumn:
        return &s.yName;
    case TbsCode::KeyColumn:
        return &s.keyName;
    case TbsCode::LayerName:
        return &s.layerName;
    case TbsCode::FurtherText:
        return &s.furtherText;
    case TbsCode::LinkLayer:
        return &s.linkLayer;
    case TbsCode::CoordSys:
        return &s.coordSys;
    default:
        return nullptr;
    }
}

// Relies on the numbering of TbsCode: codes from XColumn upward belong to the table, lower ones to
// a field.
bool IsTableCode(TbsCode code)
{
    return static_cast<int>(code) >= static_cast<int>(TbsCode::XColumn);
}

// TbsSetProperty accepts these codes with a result of 1 and stores nothing.
bool IsIgnoredCode(TbsCode code)
{
    const int c = static_cast<int>(code);
    return c == 19 || c == 20 || c == 21 || c == 24 || c == 25;
}

// The classes are bits and can combine: a column named as both key and X gets both. The tests for
// empty names matter because a new field has an empty name and would otherwise match each role not
// yet assigned.
std::uint32_t ClassOf(const Structure& s, const FieldDef& f)
{
    std::uint32_t cls = 0;
    if (!s.keyName.empty() && SameName(f.name, s.keyName))
        cls |= kTbsClassKey;
    if (!s.yName.empty() && SameName(f.name, s.yName))
        cls |= kTbsClassY;
    if (!s.xName.empty() && SameName(f.name, s.xName))
        cls |= kTbsClassX;
    return cls == 0 ? kTbsClassOther : cls;
}

/// Places a position at the mode's place: the new position, or 0 when the mode gives none.
std::int32_t TargetPosition(const Structure& s, const FieldDef* reference, int mode)
{
    switch (mode) {
    case kTbsFirst:
        return 1;
    case kTbsLast:
        // Used for a field already in the list, so the count is the last place: with 5 fields the
        // moved one gets 5.
        return static_cast<std::int32_t>(s.order.size());
    case kTbsAfter:
        return reference != nullptr ? reference->position + 1 : 0;
    case kTbsBefore:
        return reference != nullptr ? reference->position : 0;
    default:
        return 0;
    }
}

} // namespace

TbsHandle TbsCreate()
{
    Registry& r = Structures();
    const std::uint32_t id = r.next++;
    r.structures[id] = std::make_unique<Structure>();
    return {id};
}

// Frees the structure with its fields; an unknown handle does nothing.
void TbsDestroy(TbsHandle structure)
{
    Structures().structures.erase(structure.value);
}

TbsFieldId TbsInsertField(TbsHandle structure, TbsFieldId reference, int mode)
{
    Structure* s = Locked(structure);
    if (s == nullptr)
        return {};
    // The flag bit is removed so that the comparisons below see the bare mode.
    mode &= ~kTbsNoPosition;
    if (mode != kTbsFirst && mode != kTbsLast && mode != kTbsAfter && mode != kTbsBefore)
        return {};
    if (s->order.size() >= kTbsMaxFields) {
        ErrSet(kErrTbsFieldLimit, MsgText(kMsgTbsFieldLimit), ErrArgKind::Text);
        return {};
    }
    const int refIndex = IndexOf(*s, reference);
    // Only the modes After and Before depend on the reference; First and Last work without one.
    if ((mode == kTbsAfter || mode == kTbsBefore) && refIndex < 0)
        return {};
    auto field = std::make_unique<FieldDef>();
    field->id = s->nextFieldId++;
    // Only First and Before give the new field a position. With After and Last it stays 0 and no
    // other position moves.
    if (mode == kTbsFirst || mode == kTbsBefore) {
        field->position = TargetPosition(
            *s,
            s->order.empty() || refIndex < 0 ? nullptr : s->order[static_cast<std::size_t>(refIndex)].get(),
            mode);
        // Makes room before the field joins the list: placed before a reference at 3, the new
        // field takes 3 and the reference becomes 4. A reference without a position gives 0 and
        // nothing shifts.
        if (field->position > 0)
            ShiftPositions(*s, field->position, 1, nullptr);
    }
    // Kept aside because field is empty once it has been moved into the list.
    const TbsFieldId id{field->id};
    std::size_t at = s->order.size();
    if (mode == kTbsFirst)
        at = 0;
    else if (mode == kTbsAfter)
        at = static_cast<std::size_t>(refIndex) + 1;
    else if (mode == kTbsBefore)
        at = static_cast<std::size_t>(refIndex);
    s->order.insert(s->order.begin() + static_cast<std::ptrdiff_t>(at), std::move(field));
    return id;
}

TbsFieldId TbsAppendField(TbsHandle structure)
{
    return TbsInsertField(structure, {}, kTbsLast);
}

void TbsDeleteField(TbsHandle structure, TbsFieldId field)
{
    Structure* s = Locked(structure);
    const int i = s == nullptr ? -1 : IndexOf(*s, field);
    if (i < 0)
        return;
    const std::int32_t position = s->order[static_cast<std::size_t>(i)]->position;
    // Closes the gap: deleting the second of positions 1, 2, 3, 4 leaves 1, 2, 3. This comes
    // before the erase, which frees the field that except points to.
    if (position > 0)
        ShiftPositions(*s, position + 1, -1, s->order[static_cast<std::size_t>(i)].get());
    s->order.erase(s->order.begin() + i);
}

int TbsMoveField(TbsHandle structure, TbsFieldId field, TbsFieldId reference, int mode)
{
    Structure* s = Locked(structure);
    FieldDef* f = s == nullptr ? nullptr : FieldOf(*s, field);
    if (f == nullptr)
        return 0;
    // The gap is closed before the target is worked out, because the reference may move with it.
    // Moving A behind C in A1 B2 C3 D4 first gives B1 C2 D3; the target is then 3, D goes back to
    // 4 and A takes 3.
    if (f->position > 0)
        ShiftPositions(*s, f->position + 1, -1, f);
    const std::int32_t target = TargetPosition(*s, FieldOf(*s, reference), mode & ~kTbsNoPosition);
    if (target > 0)
        ShiftPositions(*s, target, 1, f);
    // A target of 0, from a missing reference or an unknown mode, leaves the field without a
    // position. The index in the list doesn't change either way.
    f->position = target;
    f->changed = true;
    s->marks.attributes = true;
    return 1;
}

TbsFieldId TbsFindField(TbsHandle structure, std::string_view name)
{
    Structure* s = Find(structure);
    if (s == nullptr)
        return {};
    // Returns the first match in list order; names are not kept unique here.
    for (auto& f : s->order)
        if (SameName(f->name, name))
            return {f->id};
    return {};
}

TbsFieldId TbsFieldAt(TbsHandle structure, int index)
{
    Structure* s = Find(structure);
    if (s == nullptr || index < 0 || index >= static_cast<int>(s->order.size()))
        return {};
    return {s->order[static_cast<std::size_t>(index)]->id};
}

// Walks the list one call at a time: start with an empty id, then pass the id returned last. An id
// that is no longer in the structure ends the walk instead of restarting it.
TbsFieldId TbsNextField(TbsHandle structure, TbsFieldId after, std::uint32_t classMask, int valueType)
{
    Structure* s = Find(structure);
    if (s == nullptr)
        return {};
    std::size_t start = 0;
    if (after) {
        const int i = IndexOf(*s, after);
        if (i < 0)
            return {};
        start = static_cast<std::size_t>(i) + 1;
    }
    for (std::size_t i = start; i < s->order.size(); ++i) {
        const FieldDef& f = *s->order[i];
        // The type test applies only when the mask carries kTbsOnlyType, and comes on top of the
        // class test, not in its place.
        if ((classMask & kTbsOnlyType) != 0 && f.valueType != valueType)
            continue;
        if ((ClassOf(*s, f) & classMask) != 0)
            return {f.id};
    }
    return {};
}

int TbsGetProperty(TbsHandle structure, TbsFieldId field, TbsCode code, TbsValue& out)
{
    Structure* s = Locked(structure);
    if (s == nullptr)
        return 0;
    // Cleared once the structure is found, so a code that nothing below handles returns 1 with an
    // empty value. Only an unknown structure or field gives 0.
    out = {};
    if (IsTableCode(code)) {
        // Table codes are answered without looking at the field id, which may be empty.
        if (std::string* text = TableText(*s, code))
            out.text = *text;
        else if (code == TbsCode::LinkKind)
            out.number = s->linkKind;
        else if (code == TbsCode::TableReadOnly)
            out.number = s->readOnly;
        else if (code == TbsCode::FieldCount)
            out.number = static_cast<std::int32_t>(s->order.size());
        return 1;
    }
    FieldDef* f = FieldOf(*s, field);
    if (f == nullptr)
        return 0;
    if (std::string* text = FieldText(*f, code))
        out.text = *text;
    else if (std::int32_t* number = FieldNumber(*f, code))
        out.number = *number;
    else if (const FlagSlot* flag = FlagOf(code))
        out.number = ReadFlag(*f, *flag);
    return 1;
}

std::int32_t TbsGetNumber(TbsHandle structure, TbsFieldId field, TbsCode code)
{
    TbsValue value;
    TbsGetProperty(structure, field, code, value);
    return value.number;
}

// An empty result can mean an empty value as well as a failed read; use TbsGetProperty to tell
// them apart.
std::string TbsGetText(TbsHandle structure, TbsFieldId field, TbsCode code)
{
    TbsValue value;
    TbsGetProperty(structure, field, code, value);
    return value.text;
}

int TbsSetProperty(TbsHandle structure, TbsFieldId field, TbsCode code, const TbsValue& value)
{
    Structure* s = Locked(structure);
    if (s == nullptr)
        return 0;
    if (IsIgnoredCode(code) || code == TbsCode::FieldCount)
        return 1;
    // Cut and upper-cased before it is compared with the stored text, so a text that differs only
    // beyond its room, or a name that differs only in case, is no change.
    const std::string text =
        IsName(code) ? Upper(value.text, TextRoom(code)) : value.text.substr(0, TextRoom(code));
    if (IsTableCode(code)) {
        bool changed = false;
        if (std::string* target = TableText(*s, code))
            changed = Store(*target, text);
        else if (code == TbsCode::LinkKind)
            changed = Store(s->linkKind, value.number);
        else if (code == TbsCode::TableReadOnly)
            Store(s->readOnly, value.number);
        // TableReadOnly is stored without setting changed, so it never raises this mark.
        if (changed)
            s->marks.tableValues = true;
        return 1;
    }
    FieldDef* f = FieldOf(*s, field);
    if (f == nullptr)
        return 0;
    bool changed = false;
    if (std::string* target = FieldText(*f, code)) {
        changed = Store(*target, text);
    } else if (std::int32_t* number = FieldNumber(*f, code)) {
        // The two column references keep only their low 16 bits: 0x12345 is stored as 0x2345 and
        // -1 as 65535.
        const bool wide = code == TbsCode::TargetColumn || code == TbsCode::SourceColumn;
        changed = Store(*number, wide ? static_cast<std::int32_t>(value.number & 0xFFFF) : value.number);
    } else if (const FlagSlot* flag = FlagOf(code)) {
        // Bits beyond the slot are dropped, so 18 set on a four-bit slot becomes 2. An inverted
        // slot instead stores 0 for any value other than 0.
        std::uint16_t raw = static_cast<std::uint16_t>(value.number) & flag->mask;
        if (flag->inverted)
            raw = value.number != 0 ? 0 : 1;
        // Clears the slot's own bits and then puts in the new ones: Nibble15 set to 3 turns 0x10
        // into 0x70, with the other flags kept.
        const std::uint16_t word =
            static_cast<std::uint16_t>((f->flagWord & ~(flag->mask << flag->shift)) | (raw << flag->shift));
        changed = Store(f->flagWord, word);
    }
    if (!changed)
        return 1;
    f->changed = true;
    // Relies on the numbering of TbsCode: codes up to Decimals count as layout, later ones as
    // attributes.
    if (static_cast<int>(code) <= static_cast<int>(TbsCode::Decimals))
        s->marks.layout = true;
    else
        s->marks.attributes = true;
    return 1;
}

int TbsCopyField(TbsHandle a, TbsFieldId fa, TbsHandle b, TbsFieldId fb)
{
    Structure* sa = Locked(a);
    Structure* sb = sa == nullptr ? nullptr : Locked(b);
    if (sb == nullptr)
        return -1;
    FieldDef* from = FieldOf(*sa, fa);
    FieldDef* to = FieldOf(*sb, fb);
    if (from == nullptr || to == nullptr)
        return -1;
    // The target keeps its own id, which must stay unique within its structure and which callers
    // may hold. Everything else is overwritten, position and changed flag included.
    const std::uint32_t id = to->id;
    *to = *from;
    to->id = id;
    return 0;
}

TbsHandle TbsClone(TbsHandle structure)
{
    Structure* s = Find(structure);
    if (s == nullptr)
        return {};
    // Creating the copy adds an entry to the same registry, but s stays valid because the registry
    // holds each structure by pointer.
    const TbsHandle copy = TbsCreate();
    Structure& c = *Find(copy);
    c.xName = s->xName, c.yName = s->yName, c.keyName = s->keyName, c.layerName = s->layerName;
    c.furtherText = s->furtherText, c.linkLayer = s->linkLayer, c.coordSys = s->coordSys;
    c.linkKind = s->linkKind, c.readOnly = s->readOnly, c.marks = s->marks;
    for (auto& f : s->order) {
        auto field = std::make_unique<FieldDef>(*f);
        // Ids are given out afresh in list order: a source with ids 1 and 3 yields 1 and 2. Ids of
        // the source must not be used on the copy; look fields up by name or index.
        field->id = c.nextFieldId++;
        c.order.push_back(std::move(field));
    }
    return copy;
}

// Returns 0 when the comparison could be made and -1 when a structure is missing; the differences
// come as bits in out, 0 for none.
int TbsCompare(TbsHandle a, TbsHandle b, std::uint32_t& out)
{
    out = 0;
    Structure* sa = Locked(a);
    Structure* sb = sa == nullptr ? nullptr : Locked(b);
    if (sb == nullptr)
        return -1;
    if (sa->linkKind != sb->linkKind || sa->xName != sb->xName || sa->yName != sb->yName ||
        sa->keyName != sb->keyName || sa->layerName != sb->layerName || sa->furtherText != sb->furtherText ||
        sa->linkLayer != sb->linkLayer || sa->coordSys != sb->coordSys)
        out |= kTbsTableSettings;
    // Different counts already call for a rebuild, so the fields are not compared one by one.
    if (sa->order.size() != sb->order.size()) {
        out |= kTbsRebuild | kTbsColumnProps;
        return 0;
    }
    // Fields are paired by index, not by name or id. The same columns in another order thus count
    // as a rebuild at the first pair whose name or layout differs.
    for (std::size_t i = 0; i < sa->order.size(); ++i) {
        const FieldDef& x = *sa->order[i];
        const FieldDef& y = *sb->order[i];
        if (!SameName(x.name, y.name) || x.valueType != y.valueType || x.width != y.width ||
            x.decimals != y.decimals) {
            out |= kTbsRebuild | kTbsColumnProps;
            return 0;
        }
        // Differences here don't touch the layout, so the loop goes on: a later pair may still ask
        // for a rebuild. Target and source columns are not compared.
        if (x.texts[0] != y.texts[0] || x.texts[1] != y.texts[1] || x.texts[2] != y.texts[2] ||
            x.smallNumber != y.smallNumber || x.flagWord != y.flagWord || x.relatedName != y.relatedName ||
            x.position != y.position)
            out |= kTbsColumnProps;
    }
    return 0;
}

TbsMarks TbsGetMarks(TbsHandle structure)
{
    Structure* s = Find(structure);
    return s == nullptr ? TbsMarks{} : s->marks;
}

void TbsSetMarks(TbsHandle structure, TbsMarks marks)
{
    if (Structure* s = Find(structure)) {
        s->marks = marks;
        // Only fully empty marks reset the fields' own flags; setting any mark leaves them as they
        // are.
        if (marks == TbsMarks{})
            for (auto& f : s->order)
                f->changed = false;
    }
}

bool TbsFieldChanged(TbsHandle structure, TbsFieldId field)
{
    Structure* s = Find(structure);
    FieldDef* f = s == nullptr ? nullptr : FieldOf(*s, field);
    return f != nullptr && f->changed;
}

int TbsFieldCount(TbsHandle structure)
{
    Structure* s = Find(structure);
    return s == nullptr ? 0 : static_cast<int>(s->order.size());
}

void TbsSortByPosition(TbsHandle structure)
{
    Structure* s = Find(structure);
    if (s == nullptr)
        return;
    // Can be dereferenced without a test because Flag11 has a row in kFlagSlots.
    const FlagSlot& flag11 = *FlagOf(TbsCode::Flag11);
    // Fields with Flag11 set come first, each group by rising position, so those with position 0
    // lead their group. Equal positions keep their present order, which needs the stable sort.
    // Only the list is rearranged; ids and positions stay.
    std::stable_sort(s->order.begin(), s->order.end(), [&](const auto& x, const auto& y) {
        const std::int32_t fx = ReadFlag(*x, flag11), fy = ReadFlag(*y, flag11);
        if (fx != fy)
            return fx > fy;
        return x->position < y->position;
    });
}
