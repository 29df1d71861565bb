// Form-state blocks: the form cache, the value readers and writers by item type, and the block
// body.
#include "forms/formstate.h"

#include "forms/formfile.h"
#include "forms/vmlist.h"
#include "platform/colour.h"
#include "qel/error.h"
#include "qel/message.h"
#include "state.h"
#include "sys/stylelib.h"
#include "tok/file.h"
#include "tok/scanner.h"
#include "tok/values.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <messages/forms.h>

namespace {

// Longest key kept from a block; ReadBody cuts longer ones before the lookup.
constexpr std::size_t kNameToken = 12;
// Longest value token kept for items that are not text.
constexpr std::size_t kNumberToken = 79;
constexpr std::size_t kColourNameMax = 30;
// Forms with fewer items than this get no index, and FindItem scans them in order.
constexpr std::size_t kIndexFromItems = 4;
// First of sixteen consecutive message numbers that hold the names of coded items; WriteValue and
// CodedChoice add an index from 0 to 15.
constexpr std::uint16_t kCodedNameFirst = 0x0A00;
constexpr int kCodedNames = 16;
constexpr std::uint8_t kByteListKeep = 255; // the one byte not shifted in a byte list's text

// ---------------------------------------------------------------------------------------------
// The cache

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Compares without regard to the case of A to Z; other bytes must match exactly. The size test
// avoids two copies for most unequal names.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// Maps lower-case names to positions in the form's item list. Unnamed items are left out, so an
// index can be shorter than the form, or empty for a form without names.
void BuildIndex(FormsState& s)
{
    s.index.clear();
    const auto& items = s.form->items;
    if (items.size() < kIndexFromItems)
        return;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].name.empty())
            s.index.push_back({Lower(items[i].name.substr(0, kFormItemNameMax)), static_cast<int>(i)});
    // The stable sort keeps items with equal names in form order, so lower_bound finds the first
    // of them, the same one the plain scan in FindItem would give.
    std::stable_sort(
        s.index.begin(), s.index.end(),
        [](const FormNameIndexEntry& a, const FormNameIndexEntry& b) { return a.name < b.name; });
}

/// The form of that name, from the cache or the form file; null (its error shown) when not found.
const LoadedForm* GetForm(std::string_view name)
{
    FormsState& s = FormsS();
    // The cached name is compared with case, so another spelling loads the form again. The test of
    // s.form matters after a failed load, when formName may still hold an older name.
    if (s.form && s.formName == name)
        return s.form.get();
    s.form.reset();
    // The index holds positions in the form just dropped, so it must go with it.
    s.index.clear();
    s.form = FormFind(name);
    if (!s.form) {
        ErrFlush();
        return nullptr;
    }
    s.formName = std::string(name);
    BuildIndex(s);
    return s.form.get();
}

/// Ends one use of the cached form: outside a file operation it is freed.
void ReleaseForm()
{
    FormsState& s = FormsS();
    if (s.hold)
        return;
    s.form.reset();
    s.formName.clear();
    s.index.clear();
}

/// Holds the cached form for one block.
class FormUse
{
public:
    explicit FormUse(std::string_view name) : form_(GetForm(name)) {}
    ~FormUse() { ReleaseForm(); }
    FormUse(const FormUse&) = delete;
    FormUse& operator=(const FormUse&) = delete;
    const LoadedForm* get() const { return form_; }

private:
    const LoadedForm* form_;
};

/// The item a key names: by the sorted index when the form has one, else the first in form order.
const FormItem* FindItem(const LoadedForm& form, std::string_view key)
{
    const FormsState& s = FormsS();
    if (!s.index.empty()) {
        // The key is lowered and cut just as BuildIndex did with the names; otherwise the binary
        // search would compare unlike texts.
        const std::string wanted = Lower(key.substr(0, kFormItemNameMax));
        const auto it =
            std::lower_bound(s.index.begin(), s.index.end(), wanted,
                             [](const FormNameIndexEntry& e, const std::string& n) { return e.name < n; });
        return it != s.index.end() && it->name == wanted ? &form.items[static_cast<std::size_t>(it->item)]
                                                         : nullptr;
    }
    for (const FormItem& item : form.items)
        if (!item.name.empty() && SameName(item.name, key))
            return &item;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Values in the record

bool IsText(std::uint8_t type)
{
    return type == FormType::kText || type == FormType::kTextB || type == FormType::kTextC ||
           type == FormType::kTextD || type == FormType::kTextE;
}

// ReadValue passes over the token of such an item, and Writable keeps it out of a written block.
bool IsUnstorable(std::uint8_t type)
{
    return type == 2 || type == 15 || type == 19 || type >= 36;
}

// The same type code covers colours and named values; 32-bit storage marks the colour. This must
// be tested before kNamed alone, as WriteValue and ReadValue both do.
bool IsColour(const FormItem& item)
{
    return item.type == FormType::kNamed && item.storage == static_cast<std::uint8_t>(FormStorage::Int32);
}

bool IsStyleChoice(std::uint8_t type)
{
    return type == FormType::kFill || type == FormType::kLine || type == FormType::kSymbol;
}

// Copies bytes because a value may sit at any offset in the record, where a direct read through a
// typed pointer could be misaligned.
template <typename T> T Load(const std::byte* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void Store(std::byte* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

bool IsIntegerStorage(std::uint8_t storage)
{
    switch (static_cast<FormStorage>(storage)) {
    case FormStorage::Byte:
    case FormStorage::Int16:
    case FormStorage::UInt16:
    case FormStorage::Int32:
        return true;
    default:
        return false;
    }
}

bool IsFloatStorage(std::uint8_t storage)
{
    return storage == static_cast<std::uint8_t>(FormStorage::Float) ||
           storage == static_cast<std::uint8_t>(FormStorage::Double);
}

// Widens according to the storage: the bytes FF FF give -1 as Int16 and 65535 as UInt16. Other
// storages fall to the 32-bit read, so callers test IsIntegerStorage first.
std::int32_t LoadInteger(const std::byte* at, std::uint8_t storage)
{
    switch (static_cast<FormStorage>(storage)) {
    case FormStorage::Byte:
        return Load<std::uint8_t>(at);
    case FormStorage::Int16:
        return Load<std::int16_t>(at);
    case FormStorage::UInt16:
        return Load<std::uint16_t>(at);
    default:
        return Load<std::int32_t>(at);
    }
}

// Keeps the low bits when the value is too wide: 70000 in 16 bits becomes 4464. Signed and
// unsigned 16-bit storage share a case because the stored bits are equal.
void StoreInteger(std::byte* at, std::uint8_t storage, std::int32_t value)
{
    switch (static_cast<FormStorage>(storage)) {
    case FormStorage::Byte:
        Store(at, static_cast<std::uint8_t>(value));
        break;
    case FormStorage::Int16:
    case FormStorage::UInt16:
        Store(at, static_cast<std::uint16_t>(value));
        break;
    default:
        Store(at, value);
        break;
    }
}

/// A choice is one byte with storage 0, else 16 bits (read signed but for unsigned storage).
std::int32_t LoadChoice(const std::byte* at, std::uint8_t storage)
{
    if (storage == static_cast<std::uint8_t>(FormStorage::Byte))
        return Load<std::uint8_t>(at);
    if (storage == static_cast<std::uint8_t>(FormStorage::UInt16))
        return Load<std::uint16_t>(at);
    return Load<std::int16_t>(at);
}

// Counterpart of LoadChoice. Storage other than Byte takes two bytes, even where the same code
// would mean four in StoreInteger.
void StoreChoice(std::byte* at, std::uint8_t storage, std::int32_t value)
{
    if (storage == static_cast<std::uint8_t>(FormStorage::Byte))
        Store(at, static_cast<std::uint8_t>(value));
    else
        Store(at, static_cast<std::uint16_t>(value));
}

double LoadFloat(const std::byte* at, std::uint8_t storage)
{
    return storage == static_cast<std::uint8_t>(FormStorage::Float) ? Load<float>(at) : Load<double>(at);
}

void StoreFloat(std::byte* at, std::uint8_t storage, double value)
{
    if (storage == static_cast<std::uint8_t>(FormStorage::Float))
        Store(at, static_cast<float>(value));
    else
        Store(at, value);
}

// Cuts the item's description in two: the fixed-size header, then the list items. The description
// must hold at least the header, since first() requires it.
VmListDescription ListOf(const LoadedForm& form, const FormItem& item)
{
    const std::span<const std::byte> all = form.ListDescription(item);
    return {all.first(kVmListHeaderSize), all.subspan(kVmListHeaderSize)};
}

// What is neither fill nor line is taken as a symbol, so call this just for types that pass
// IsStyleChoice.
std::string StyleName(std::uint8_t type, int i)
{
    return type == FormType::kFill   ? StyleFillName(i)
           : type == FormType::kLine ? StyleLineName(i)
                                     : StyleSymbolName(i);
}

// ---------------------------------------------------------------------------------------------
// Writing

bool WriteString(TokStream& out, std::string text)
{
    return TokWriteStrings(out, {std::move(text)}, 1);
}

bool WriteLong(TokStream& out, std::int32_t value)
{
    return TokWriteArray<std::int32_t>(out, std::span<const std::int32_t>(&value, 1));
}

// The value is a count byte followed by that many bytes, each written one higher except 255. A
// count of 3 with the bytes 0, 4, 255 gives the text bytes 1, 5, 255, so a zero in the record does
// not become a zero in the text. ReadByteList turns this back.
std::string ByteListText(const std::byte* at, std::uint8_t length)
{
    // The count byte is read from the record: never more bytes than the value's buffer holds.
    const std::size_t count = std::min<std::size_t>(Load<std::uint8_t>(at), length > 0 ? length - 1u : 0u);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = Load<std::uint8_t>(at + 1 + i);
        text.push_back(static_cast<char>(b == kByteListKeep ? b : b + 1));
    }
    return text;
}

/// True when the item's value has a text form; an item without one is left out of the block.
bool Writable(const FormItem& item)
{
    if (IsUnstorable(item.type))
        return false;
    if (IsText(item.type) || item.type == FormType::kNamed || IsStyleChoice(item.type) ||
        item.type == FormType::kCoded || item.type == FormType::kVmList || item.type == FormType::kByteList)
        return true;
    return IsIntegerStorage(item.storage) || IsFloatStorage(item.storage);
}

bool WriteValue(TokStream& out, const LoadedForm& form, const FormItem& item, const std::byte* record)
{
    const std::byte* at = record + item.valueOffset;
    // The text may fill its field without a closing zero, so strnlen stops at the item's length.
    if (IsText(item.type))
        return WriteString(out, std::string(reinterpret_cast<const char*>(at),
                                            strnlen(reinterpret_cast<const char*>(at), item.length)));
    if (IsColour(item))
        return WriteString(out, ClrName(ColourValue{Load<std::uint32_t>(at)}).substr(0, kColourNameMax));
    // Written as a number even where a name exists; NamedValue accepts both forms on reading.
    if (item.type == FormType::kNamed)
        return WriteLong(out, LoadChoice(at, item.storage));
    if (IsStyleChoice(item.type))
        return WriteString(out, StyleName(item.type, LoadChoice(at, item.storage)));
    if (item.type == FormType::kCoded) {
        // The table serves both directions: the high four bits give the name index for a stored
        // code, the low four the stored code for a name index. The mask keeps the subscript within
        // 0 to 15, for negative values too.
        const int index = kNameCode16Table[static_cast<std::size_t>(LoadChoice(at, item.storage) & 0xF)] >> 4;
        return WriteString(out, MsgText(MessageNumber{static_cast<std::uint16_t>(kCodedNameFirst + index)}));
    }
    if (item.type == FormType::kVmList)
        return WksWriteVmList(out, Load<VmAddress>(at), ListOf(form, item));
    if (item.type == FormType::kByteList)
        return WriteString(out, ByteListText(at, item.length));
    if (IsFloatStorage(item.storage)) {
        const double value = LoadFloat(at, item.storage);
        return TokWriteArray<double>(out, std::span<const double>(&value, 1));
    }
    return WriteLong(out, LoadInteger(at, item.storage));
}

// ---------------------------------------------------------------------------------------------
// Reading

/// One value token: bare or quoted, or alone in braces; nullopt for none (braces with nothing
/// between, the end of the input, or more than one token in the braces).
std::optional<std::string> ReadValueToken(TokStream& in, std::size_t longest)
{
    std::optional<std::string> token = TokReadToken(in);
    if (!token)
        return std::nullopt;
    // A quoted brace is an ordinary value, so the quote flag is tested along with the text.
    if (!in.lastQuoted && *token == "{") {
        token = TokReadToken(in);
        if (!token || (!in.lastQuoted && *token == "}"))
            return std::nullopt;
        const bool quoted = in.lastQuoted;
        const std::optional<std::string> close = TokReadToken(in);
        if (!close || in.lastQuoted || *close != "}")
            return std::nullopt;
        // Reading the closing brace changed the flag; it is set back to describe the value that is
        // returned.
        in.lastQuoted = quoted;
    }
    token->resize(std::min(token->size(), longest));
    return token;
}

// A token that begins with a digit or a minus is parsed as a number and not looked up. Other
// tokens are compared with the message names in order, and an unknown one gives the first named
// value.
std::int32_t NamedValue(std::string_view token)
{
    if (!token.empty() && ((token[0] >= '0' && token[0] <= '9') || token[0] == '-'))
        return TokParseInt(token);
    for (int i = 0; i < kFormNamedValueCount; ++i) {
        const MessageNumber number{static_cast<std::uint16_t>(kMsgFormNamedValueFirst.value + i)};
        if (SameName(MsgText(number), token))
            return kFormNamedValueFirst + i;
    }
    return kFormNamedValueFirst;
}

// Finds the position of the name among the item's first choices. An unknown name, or an item with
// no choices, gives 0.
int StyleChoice(const FormItem& item, std::string_view token)
{
    for (int i = 0; i < item.choices; ++i)
        if (SameName(StyleName(item.type, i), token))
            return i;
    return 0;
}

int CodedChoice(const FormItem& item, std::string_view token)
{
    for (int i = 0; i < std::min<int>(item.choices, kCodedNames); ++i)
        if (SameName(MsgText(MessageNumber{static_cast<std::uint16_t>(kCodedNameFirst + i)}), token))
            return kNameCode16Table[static_cast<std::size_t>(i)] & 0xF;
    return 0;
}

// One byte of the length goes to the count, so a length of 4 takes three bytes of text. The text
// bytes 1, 5 are stored as 2, 0, 4. Record bytes after the last one stored keep their old
// contents.
void ReadByteList(std::byte* at, std::uint8_t length, std::string_view token)
{
    const std::size_t count = std::min<std::size_t>(token.size(), length - 1u);
    Store(at, static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(token[i]);
        Store(at + 1 + i, static_cast<std::uint8_t>(b == kByteListKeep ? b : b - 1));
    }
}

/// A limit truncated to a 32-bit integer; limits beyond the range (or not a number) give its ends.
std::int32_t TruncateLimit(float limit)
{
    constexpr float kTwo31 = 2147483648.0f;
    // Written as a negated test so that a NaN, for which each comparison is false, also ends here.
    // The range must be settled before the cast, which is undefined for values an int32 cannot
    // hold.
    if (!(limit > -kTwo31))
        return std::numeric_limits<std::int32_t>::min();
    if (limit >= kTwo31)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(limit);
}

// Clamps when the type asks for it and the form has limits for the item; otherwise the number is
// stored as parsed.
void ReadNumber(const LoadedForm& form, const FormItem& item, std::byte* at, const std::string& token)
{
    float low = 0, high = 0;
    bool clamp = false;
    if (FormTypeIsClamped(item.type))
        if (const auto limits = form.Limits(item)) {
            low = limits->first;
            high = limits->second;
            clamp = true;
        }
    if (IsFloatStorage(item.storage)) {
        double value = TokParseDouble(token);
        if (clamp)
            value = value < low ? low : (value > high ? high : value);
        StoreFloat(at, item.storage, value);
        return;
    }
    std::int32_t value = TokParseInt(token);
    if (clamp) {
        // Limits are floats, so integers are compared with their truncated values: with limits 0.5
        // and 9.9, a token of 12 is stored as 9 and one of -3 as 0.
        const std::int32_t lowInt = TruncateLimit(low);
        const std::int32_t highInt = TruncateLimit(high);
        value = value < lowInt ? lowInt : (value > highInt ? highInt : value);
    }
    StoreInteger(at, item.storage, value);
}

// Stores one value in the record and returns false when none was stored or the list reader failed.
// Lists come first because their reader takes its own tokens from the stream; the remaining types
// use a single token.
bool ReadValue(TokStream& in, const LoadedForm& form, const FormItem& item, std::byte* record)
{
    std::byte* at = record + item.valueOffset;
    if (item.type == FormType::kVmList) {
        VmAddress place = Load<VmAddress>(at);
        const bool read = WksReadVmList(in, place, ListOf(form, item));
        // The place goes back into the record whether or not the list was read in full.
        Store(at, place);
        return read;
    }
    if (IsUnstorable(item.type)) {
        ReadValueToken(in, kNumberToken); // passed over, so that the next key is read as one
        return false;
    }
    const bool text = IsText(item.type);
    const std::optional<std::string> token = ReadValueToken(in, text ? item.length - 1u : kNumberToken);
    if (!token)
        return false;
    if (text) {
        // Clearing the whole field first removes the tail of a longer old text. The token was cut
        // to one less than the length, so a closing zero remains.
        std::memset(at, 0, item.length);
        std::memcpy(at, token->data(), token->size());
    } else if (IsColour(item)) {
        // An unknown colour name is stored as value 0 and still counts as read.
        Store(at, ClrFromName(*token).value_or(ColourValue{0}).value);
    } else if (item.type == FormType::kNamed) {
        StoreChoice(at, item.storage, NamedValue(*token));
    } else if (IsStyleChoice(item.type)) {
        StoreChoice(at, item.storage, StyleChoice(item, *token));
    } else if (item.type == FormType::kCoded) {
        StoreChoice(at, item.storage, CodedChoice(item, *token));
    } else if (item.type == FormType::kByteList) {
        ReadByteList(at, item.length, *token);
    } else if (IsIntegerStorage(item.storage) || IsFloatStorage(item.storage)) {
        ReadNumber(form, item, at, *token);
    } else {
        return false;
    }
    return true;
}

// Reads key and value pairs up to the closing brace. Values go straight into the record, so those
// read before a failure stay there.
TokResult ReadBody(TokStream& in, const LoadedForm& form, std::byte* record)
{
    if (!TokReadOpen(in))
        return TokResult::Failed;
    int read = 0;
    for (;;) {
        std::optional<std::string> key = TokReadToken(in);
        if (!key)
            return TokResult::Failed;
        if (!in.lastQuoted && *key == "}")
            return read > 0 ? TokResult::Ok : TokResult::Failed;
        key->resize(std::min(key->size(), kNameToken));
        const FormItem* item = FindItem(form, *key);
        if (item == nullptr) {
            // An unknown key is no error: what follows it is skipped and reading goes on with the
            // next key.
            if (!TokSkipBlock(in))
                return TokResult::Failed;
            continue;
        }
        // A bad value is reported and left out of the count, but does not end the block.
        if (ReadValue(in, form, *item, record))
            ++read;
        else
            ErrShowText(MsgFormat(kMsgFormValueFailed, item->name));
    }
}

// The parameter carries the address of a zero-terminated form name, which must stay valid while
// the block is handled. Callers rule out 0 first.
const char* FormNameOf(TokParam a)
{
    return reinterpret_cast<const char*>(a);
}

} // namespace

// The record must have room for the form's record size, which WksFormStateSize reports. The form
// stays cached for the length of the call, or longer under a hold.
TokResult WksReadFormBlock(TokStream& in, void* record, std::string_view formName)
{
    if (record == nullptr)
        return TokResult::Failed;
    const FormUse form(formName);
    if (form.get() == nullptr)
        return TokResult::Failed;
    return ReadBody(in, *form.get(), static_cast<std::byte*>(record));
}

TokResult WksWriteFormBlock(TokStream& out, const void* record, std::string_view formName)
{
    if (record == nullptr)
        return TokResult::Failed;
    const FormUse use(formName);
    const LoadedForm* form = use.get();
    // The form is tested before the opening brace is written, so an unknown form leaves the output
    // untouched.
    if (form == nullptr || !TokWriteText(out, " { \n"))
        return TokResult::Failed;
    const auto* bytes = static_cast<const std::byte*>(record);
    for (const FormItem& item : form->items) {
        // An unnamed item has no key by which a reader could find it again.
        if (item.name.empty())
            continue;
        // A value without a text form would leave its key without a value and spoil the block.
        if (!Writable(item)) {
            ErrShowText(MsgText(kMsgFormUndefinedType));
            continue;
        }
        if (!TokWriteText(out, "   " + item.name + " ") || !WriteValue(out, *form, item, bytes))
            return TokResult::Failed;
    }
    return TokWriteText(out, " }\n") ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_RMNU(TokStream& in, void* data, TokParam a, TokParam, int, void*)
{
    return a == 0 ? TokResult::Failed : WksReadFormBlock(in, data, FormNameOf(a));
}

TokResult TOKBLK_WMNU(TokStream& out, void* data, TokParam a, TokParam, int, void*)
{
    return a == 0 ? TokResult::Failed : WksWriteFormBlock(out, data, FormNameOf(a));
}

// Keeps the form cached from one block to the next, so blocks of the same form load it once. This
// is a flag and not a count: one WksFormRelease ends it, however often it was set.
void WksFormHold()
{
    FormsS().hold = true;
}

void WksFormRelease()
{
    // The flag must be cleared first, because ReleaseForm does nothing while it is set.
    FormsS().hold = false;
    ReleaseForm();
}

// Fills in the block's data size from the form named by its first parameter. On false the entry is
// left unchanged.
bool WksFormStateSize(TokBlockDef& entry)
{
    if (entry.a == 0)
        return false;
    const FormUse form(FormNameOf(entry.a));
    if (form.get() == nullptr)
        return false;
    entry.dataSize = form.get()->recordSize;
    return true;
}

bool WksReadFormFile(const std::string& path, std::uint32_t kinds, const std::string& blockName,
                     const std::string& formName, void* record)
{
    if (record == nullptr)
        return false;
    TokBlkTable table;
    TokBlockSpec spec;
    spec.name = blockName;
    spec.reader = TOKBLK_RMNU;
    spec.writer = TOKBLK_WMNU;
    spec.data = record;
    // Points into formName's own buffer, which lasts for this call, as does the table that holds
    // the specification.
    spec.a = reinterpret_cast<TokParam>(formName.c_str());
    spec.maxInstances = 1;
    spec.mask = kTokAllBlocks;
    spec.flags = static_cast<std::uint16_t>(TokDataKind::Pointer);
    if (TokBlkAdd(table, spec) < 0)
        return false;
    return TokFileRead(path, kinds, table, nullptr, true, kTokAllBlocks);
}
