// The evaluation context of map mode and the loading of fields through the installed interfaces.
#include "adl/context.h"

#include "adl/error.h"
#include "adl/pool.h"
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the process-wide evaluation state: the installed host, the current record with its mode
// flags, and the EvalState that may point to a work area. AdlSetHost and AdlSetRecord have to come
// before map fields are loaded, since loading reads what they stored. A value of kind Name is
// overwritten in place by the field it names, taken from the work area or the map. Flags, street
// names, page elements and scales are asked of the same host.
struct Context
{
    FeatureHandle record;
    std::uint16_t mode = 0;
    std::uint16_t extended = 0;
};

Context& TheContext()
{
    static Context context;
    return context;
}

std::uint64_t NextWorkAreaSerial()
{
    // Counting starts at 1, so the serial 0 in a map entry of the field cache matches no work
    // area, and a new work area at a destroyed one's address still gets a new number.
    static std::uint64_t serial = 0;
    return ++serial;
}

/// The value kind a field of the descriptor's kind loads as.
ValueKind LoadKind(std::uint8_t fieldKind)
{
    // Tested first because the next test takes in a whole range of kinds. The kinds below that
    // range are cast, so their numbers must agree with ValueKind.
    if (fieldKind == kAdlBinaryTextKind)
        return ValueKind::Text;
    if (fieldKind >= kAdlBinaryNumberKind)
        return ValueKind::Number;
    return static_cast<ValueKind>(fieldKind);
}

AdlFieldInfo FindMapField(const AdlValue& name, FieldCacheEntry* cache)
{
    AdlMapAccess* map = TheHost().map;
    if (map == nullptr)
        AdlRaiseCode(kAdlErrNoField);
    const std::int32_t layer = map->LayerOf(TheContext().record);
    const std::uint32_t stamp = map->FieldStamp();
    // A hit needs an entry made by the map, the same layer and an unchanged field stamp. The name
    // is not compared, so a cache entry must stay with one name.
    if (cache != nullptr && cache->valid && !cache->engine && cache->layer == layer && cache->stamp == stamp)
        return cache->info;
    const std::optional<AdlFieldInfo> info = map->FindField(layer, name.Chars());
    if (!info)
        AdlRaiseCode(kAdlErrNoField);
    if (cache != nullptr)
        *cache = FieldCacheEntry{true, false, layer, stamp, 0, -1, *info};
    return *info;
}

/// A text of exactly the width: the characters cut or padded with blanks.
AdlValue WidthText(std::string_view chars, std::size_t width)
{
    char* p = AdlPoolAlloc(width + 1);
    const std::size_t n = std::min(chars.size(), width);
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes. With
    // width 4, "AB" gains two blanks; with width 1 only "A" is kept.
    if (n > 0)
        std::memcpy(p, chars.data(), n);
    std::memset(p + n, ' ', width - n);
    p[width] = '\0';
    return AdlValue::Text({p, width});
}

// Text has no marker of its own: a missing text is blanks in the field's width. A kind outside the
// four gives the name back, so the value stays unresolved.
AdlValue MissingOf(ValueKind kind, std::size_t width, const AdlValue& name)
{
    switch (kind) {
    case ValueKind::Number:
        return AdlValue::Number(kMissingNumber);
    case ValueKind::Date:
        return AdlValue::Date(kMissingDay);
    case ValueKind::Logical:
        return AdlValue::Logical(kMissingLogical);
    case ValueKind::Text:
        return WidthText({}, width);
    default:
        return name;
    }
}

void LoadMapField(AdlValue& value, FieldCacheEntry* cache)
{
    const Context& context = TheContext();
    const AdlFieldInfo info = FindMapField(value, cache);
    if (info.kind == static_cast<std::uint8_t>(ValueKind::Memo))
        AdlRaiseCode(kAdlErrType);
    const bool builtIn = (info.flags & kAdlFieldBuiltInMask) != 0;
    if ((builtIn && (context.mode & kAdlModeRefuseBuiltIn)) ||
        (!builtIn && (context.mode & kAdlModeRefuseTable)))
        AdlRaiseCode(kAdlErrNoField);
    const ValueKind kind = LoadKind(info.kind);
    // Check-only mode yields a missing value of the field's kind and width, so an expression's
    // types can be checked without reading the record. Memo and refused fields have already raised
    // above.
    if (context.mode & kAdlModeCheckOnly) {
        value = MissingOf(kind, info.width, value);
        return;
    }
    AdlFieldRead read;
    if (!TheHost().map->ReadField(context.record, info, kind, read))
        AdlRaiseCode(kAdlErrNoField);
    // A text is missing only when it is blank: the stored characters show it, whatever else the
    // read reported about them (a '*' in a text is no overflow).
    const bool present = kind == ValueKind::Text ? read.status == AdlReadStatus::Present ||
                                                       read.status == AdlReadStatus::PartlyBlank
                                                 : read.status == AdlReadStatus::Present;
    if (!present) {
        value = MissingOf(kind, info.width, value);
        return;
    }
    switch (kind) {
    case ValueKind::Number:
        value = AdlValue::Number(read.number);
        break;
    case ValueKind::Date:
        value = AdlValue::Date(read.day);
        break;
    case ValueKind::Logical:
        value = AdlValue::Logical(read.logical);
        break;
    case ValueKind::Text:
        value = WidthText(read.text, info.width);
        break;
    default:
        break; // a kind the language does not know stays a name
    }
}

void LoadEngineField(AdlValue& value, AdlWorkArea& workArea, FieldCacheEntry* cache)
{
    int column = -1;
    // The serial ties the cached column to the work area it was looked up in; another serial
    // forces a new FindColumn. An unknown name raises before the cache is written.
    if (cache != nullptr && cache->valid && cache->engine && cache->serial == workArea.Serial()) {
        column = cache->column;
    } else {
        column = workArea.FindColumn(value.Chars());
        if (column < 0)
            AdlRaiseCode(kAdlErrNoField);
        if (cache != nullptr)
            *cache = FieldCacheEntry{true, true, -1, 0, workArea.Serial(), column, {}};
    }
    const AdlValue field = workArea.GetField(column);
    value = field.kind == ValueKind::Text ? PoolText(field.Chars()) : field;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

AdlWorkArea::AdlWorkArea() : serial_(NextWorkAreaSerial()) {}

EvalState& TheEvalState()
{
    static EvalState state;
    return state;
}

AdlHost& TheHost()
{
    static AdlHost host;
    return host;
}

AdlHost AdlSetHost(AdlHost host)
{
    return std::exchange(TheHost(), std::move(host));
}

void AdlSetRecord(FeatureHandle record, std::uint16_t modeFlags)
{
    Context& context = TheContext();
    context.record = record;
    context.mode = modeFlags;
    // Kept apart from mode, so AdlClearExtendedMode can drop it while AdlModeFlags goes on
    // reporting the flags as they were set.
    context.extended = (modeFlags & kAdlModeExtended) ? 1 : 0;
}

FeatureHandle AdlCurrentRecord()
{
    return TheContext().record;
}

std::uint16_t AdlModeFlags()
{
    return TheContext().mode;
}

void AdlClearExtendedMode()
{
    TheContext().extended = 0;
}

AdlValue PoolText(std::string_view chars)
{
    AdlValue value;
    AdlMakeText(value, chars);
    return value;
}

void AdlResolveName(AdlValue& value, FieldCacheEntry* cache)
{
    // A value that is no longer a name passes through untouched, so a second call on a loaded
    // field changes nothing.
    if (value.kind != ValueKind::Name)
        return;
    AdlWorkArea* workArea = TheEvalState().workArea;
    if (workArea == nullptr)
        LoadMapField(value, cache);
    else
        LoadEngineField(value, *workArea, cache);
}

// Goes to the map even while a work area is set, and passes no cache, so the field is looked up on
// each call.
void AdlLoadField(AdlValue& value)
{
    if (value.kind == ValueKind::Name)
        LoadMapField(value, nullptr);
}

bool AdlRecordFlagSet(AdlRecordFlag flag)
{
    AdlMapAccess* map = TheHost().map;
    return map != nullptr && map->TestFlag(TheContext().record, flag);
}

std::string AdlStreetName(bool second)
{
    AdlMapAccess* map = TheHost().map;
    if (map == nullptr)
        AdlRaiseCode(kAdlErrUnavailable);
    AdlStreetParts parts;
    switch (map->ReadStreetParts(TheContext().record, second, parts)) {
    case AdlStreetRead::NoGeographicLayer:
        AdlRaiseCode(kAdlErrUnavailable);
    case AdlStreetRead::Failed:
        return {};
    case AdlStreetRead::Ok:
        break;
    }
    std::string out;
    // The third part goes before the second, and blank parts add no separator: first "N", name
    // "Main", third "St" and an empty second give "N Main St".
    for (const std::string* part : {&parts.first, &parts.name, &parts.third, &parts.second}) {
        const std::string_view trimmed = TrimBlanks(*part);
        if (trimmed.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += trimmed;
    }
    return out;
}

std::int32_t AdlRecordNumber()
{
    AdlMapAccess* map = TheHost().map;
    return map != nullptr ? map->RecordNumber(TheContext().record) : -1;
}

int AdlMapInset()
{
    AdlDisplayAccess* display = TheHost().display;
    if (display == nullptr)
        return 0;
    switch (display->CurrentElement()) {
    case kPageElementMap:
        return 1;
    case kPageElementInset1:
        return 2;
    case kPageElementInset2:
        return 3;
    default:
        return 0;
    }
}

double AdlMapScale(int n)
{
    static constexpr std::int32_t kElements[] = {kPageElementMap, kPageElementInset1, kPageElementInset2};
    if (n == 0)
        return 1.0;
    // Takes the numbers AdlMapInset returns: n = 2 reads kElements[1], the first inset. The range
    // is tested before the display, so a bad n raises even when no display is installed.
    if (n < 0 || n > 3)
        AdlRaiseCode(kAdlErrPattern);
    AdlDisplayAccess* display = TheHost().display;
    return display != nullptr ? display->ElementScale(kElements[n - 1]) : kMissingNumber;
}

std::uint16_t AdlDateFormatPreference()
{
    const AdlHost& host = TheHost();
    return host.dateFormat ? host.dateFormat() : 0;
}
