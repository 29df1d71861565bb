// The 44 exports of the record, property, query and file calls and their call table.
//
// Each export only packs the addresses it was given and runs KvoCall with its row of the table;
// the row says how every argument is converted and what the export returns. The table is the one
// place that pairs an export with its implementation.
#include "cmd/exports.h"
#include "kvocall.h"
#include "kvoimpl.h"

#include <algorithm>
#include <array>

namespace {

using K = KvoArgKind;
using E = KvoElement;
using R = KvoResultKind;

// The integer behind the address is read during conversion, so a null address fails the call
// before the implementation runs.
constexpr KvoArgDef L{K::Long, E::None};
constexpr KvoArgDef D{K::Real, E::None};
// The implementation gets the host's own pointer, with no copy and no length check. Null passes
// conversion, so it must be tested before the text is read.
constexpr KvoArgDef T{K::Text, E::None};
// The implementation side gets the host's own address. CopyOut does not handle this kind, so the
// table row itself has to hold the write back until success.
constexpr KvoArgDef OutL{K::OutLong, E::None};
// The implementation fills a string, and CopyOut moves it to the host's buffer only if the text
// and its NUL fit: a buffer of size 10 takes at most 9 characters.
constexpr KvoArgDef OutT{K::OutText, E::None};
// One entry here consumes two host arguments, so later entries have a lower index in KvoArgs than
// in the export's parameter list. A count of -8 means the whole array, 0 gives an empty span, and
// a count above the array's element count fails.
constexpr KvoArgDef Layers{K::CountedArray, E::Long}; // a count and an array of layer handles
// Conversion treats Array and SizedArray alike: the implementation gets a span over every element,
// after a check that the element size is that of a double. The span views the host's memory, so
// writes through it reach the host at once.
constexpr KvoArgDef Reals{K::Array, E::Real};         // an array of doubles (its own size)
constexpr KvoArgDef CountedReals{K::CountedArray, E::Real};
constexpr KvoArgDef AllReals{K::SizedArray, E::Real};
constexpr KvoArgDef AllLongs{K::SizedArray, E::Long};
// Element type None makes ArrayOf expect pointer-sized elements. All the array's texts are copied
// before the list is cut to the count, so elements beyond the count must also be null or valid
// strings. A null element becomes an empty text.
constexpr KvoArgDef Names{K::TextArray, E::None};

// Wraps the converted integer and checks nothing, so whether the handle names a feature is left to
// the implementation.
FeatureHandle Feature(const KvoValue& v)
{
    return FeatureHandle{v.number};
}

// KvoValue holds writable spans because some calls fill the host's array. Rows whose export takes
// a const TavorArray go through this view, so that the implementation cannot write to an array the
// host only lends for reading.
std::span<const std::int32_t> ConstLongs(const KvoValue& v)
{
    return v.longs;
}

// Does for doubles what ConstLongs does for integers. Rows that fill a host array, such as
// KVOGETEXTENT, pass a[i].reals directly instead.
std::span<const double> ConstReals(const KvoValue& v)
{
    return v.reals;
}

// The table: name, prefix, arguments, result, implementation.
const std::array<KvoCallDef, 44> kCalls{{
    {"KVOMENUITEMSTATUS",
     "(MenuItemStatus) ",
     {L},
     R::Long,
     [](KvoArgs& a) { return KvoMenuItemStatus(a[0].number, a.resultLong); }},
    {"KVOMENUITEMTEXT",
     "(MenuItemText) ",
     {L, L, OutT},
     R::Status,
     [](KvoArgs& a) { return KvoMenuItemText(a[0].number, a[1].number, a[2].outText); }},
    {"KVOGETINT",
     "(GetInt) ",
     {L, T},
     R::Long,
     [](KvoArgs& a) { return KvoGetInt(Feature(a[0]), a[1].text, a.resultLong); }},
    {"KVOGETREAL",
     "(GetReal) ",
     {L, T},
     R::Real,
     [](KvoArgs& a) { return KvoGetReal(Feature(a[0]), a[1].text, a.resultReal); }},
    {"KVOGETSTRING",
     "(GetString) ",
     {L, T},
     R::Text,
     [](KvoArgs& a) { return KvoGetString(Feature(a[0]), a[1].text, a.resultText); }},
    {"KVOPUTINT",
     "(PutInt) ",
     {L, T, L},
     R::Status,
     [](KvoArgs& a) { return KvoPutInt(Feature(a[0]), a[1].text, a[2].number); }},
    {"KVOPUTREAL",
     "(PutReal) ",
     {L, T, D},
     R::Status,
     [](KvoArgs& a) { return KvoPutReal(Feature(a[0]), a[1].text, a[2].real); }},
    {"KVOPUTSTRING",
     "(PutString) ",
     {L, T, T},
     R::Status,
     [](KvoArgs& a) { return KvoPutString(Feature(a[0]), a[1].text, a[2].text); }},
    {"KVOADDROW",
     "(AddRow) ",
     {L, T, L},
     R::Long,
     [](KvoArgs& a) { return KvoAddRow(a[0].number, a[1].text, a[2].number, a.resultLong); }},
    {"KVODELETEROW",
     "(DeleteRow) ",
     {L, L},
     R::Status,
     [](KvoArgs& a) { return KvoDeleteRow(Feature(a[0]), a[1].number); }},
    {"KVOUNDELETEROW",
     "(UndeleteRow) ",
     {L, L},
     R::Status,
     [](KvoArgs& a) { return KvoUndeleteRow(Feature(a[0]), a[1].number); }},
    {"KVOGETCOORDS",
     "(GetCoords) ",
     {L, AllReals},
     R::Long,
     [](KvoArgs& a) { return KvoGetCoords(Feature(a[0]), a[1].reals, a.resultLong); }},
    {"KVOPUTCOORDS",
     "(PutCoords) ",
     {L, CountedReals},
     R::Status,
     [](KvoArgs& a) { return KvoPutCoords(Feature(a[0]), ConstReals(a[1])); }},
    {"KVOGETEXTENT",
     "(GetExtent) ",
     {L, Reals},
     R::Status,
     [](KvoArgs& a) { return KvoGetExtent(Feature(a[0]), a[1].reals); }},
    {"KVOQUERYLAYERINT",
     "(QueryLayerInt) ",
     {L, L},
     R::Long,
     [](KvoArgs& a) { return KvoQueryLayerInt(a[0].number, a[1].number, a.resultLong); }},
    {"KVOQUERYLAYERSTRING",
     "(QueryLayerString) ",
     {L, L},
     R::Text,
     [](KvoArgs& a) { return KvoQueryLayerString(a[0].number, a[1].number, a.resultText); }},
    {"KVOSETLAYERINT",
     "(SetLayerInt) ",
     {L, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoSetLayerInt(a[0].number, a[1].number, a[2].number); }},
    {"KVOSETLAYERSTRING",
     "(SetLayerString) ",
     {L, L, T},
     R::Status,
     [](KvoArgs& a) { return KvoSetLayerString(a[0].number, a[1].number, a[2].text); }},
    {"KVOQUERYLAYERLIST",
     "(QueryLayerList) ",
     {L, L, OutL},
     R::Status,
     [](KvoArgs& a) {
         // The implementation writes to a local, so the host's integer keeps its old value when
         // the call fails.
         std::int32_t member = 0;
         const std::int32_t r = KvoQueryLayerList(a[0].number, a[1].number, member);
         // outLong needs no null test here, because conversion has already refused a null address
         // and the implementation would not have been reached.
         if (r == kKvoOk)
             *a[2].outLong = member;
         return r;
     }},
    {"KVOSETLAYERLIST",
     "(SetLayerList) ",
     {L, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoSetLayerList(a[0].number, a[1].number, a[2].number); }},
    {"KVOSETCOLUMNINT",
     "(SetColumnInt) ",
     {L, T, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoSetColumnInt(a[0].number, a[1].text, a[2].number, a[3].number); }},
    {"KVOSETCOLUMNSTRING",
     "(SetColumnString) ",
     {L, T, L, T},
     R::Status,
     [](KvoArgs& a) { return KvoSetColumnString(a[0].number, a[1].text, a[2].number, a[3].text); }},
    {"KVOGETQUERYEXTENT",
     "(GetQueryExtent) ",
     {Layers, L, Reals},
     R::Status,
     [](KvoArgs& a) { return KvoGetQueryExtent(ConstLongs(a[0]), a[1].number, a[2].reals); }},
    {"KVOCOUNTQUERY",
     "(CountQuery) ",
     {Layers, L, L},
     R::Long,
     [](KvoArgs& a) { return KvoCountQuery(ConstLongs(a[0]), a[1].number, a[2].number, a.resultLong); }},
    {"KVOINQUERY",
     "(InQuery) ",
     {L, L},
     R::Long,
     [](KvoArgs& a) { return KvoInQuery(Feature(a[0]), a[1].number, a.resultLong); }},
    {"KVOUPDATEQUERY",
     "(UpdateQuery) ",
     {L, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoUpdateQuery(Feature(a[0]), a[1].number, a[2].number); }},
    {"KVOCOMBINEQUERY",
     "(CombineQuery) ",
     {Layers, L, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoCombineQuery(ConstLongs(a[0]), a[1].number, a[2].number, a[3].number); }},
    {"KVOFINDFIRST",
     "(FindFirst) ",
     {L, Layers, L},
     R::Long,
     [](KvoArgs& a) { return KvoFindFirst(a[0].number, ConstLongs(a[1]), a[2].number, a.resultLong); }},
    {"KVOFINDNEXT",
     "(FindNext) ",
     {L},
     R::Long,
     [](KvoArgs& a) { return KvoFindNext(a[0].number, a.resultLong); }},
    {"KVOQUERYBYLOCATION",
     "(QueryByLocation) ",
     {Layers, Reals, L, L, T},
     R::Status,
     [](KvoArgs& a) {
         // Indexes count table entries, not host arguments: a[0] took both the count and the layer
         // array, so a[1] is the third host argument and a[4] the sixth.
         return KvoQueryByLocation(ConstLongs(a[0]), ConstReals(a[1]), a[2].number, a[3].number, a[4].text);
     }},
    {"KVOQUERYBYVALUE",
     "(QuerybyValue) ",
     {Layers, T, T, L, L, T},
     R::Status,
     [](KvoArgs& a) {
         // This row uses all kKvoMaxArgs entries, and its counted array brings the host arguments
         // to seven. One more argument would need a larger kKvoMaxArgs.
         return KvoQueryByValue(ConstLongs(a[0]), a[1].text, a[2].text, a[3].number, a[4].number, a[5].text);
     }},
    {"KVOMERGEGEOFILE",
     "(MergeGeoFile) ",
     {L, Names, L},
     R::Status,
     [](KvoArgs& a) { return KvoMergeGeoFile(a[0].number, a[1].texts, a[2].number); }},
    {"KVOMERGETABLEFILE",
     "(MergeTableFile) ",
     {L, Names, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoMergeTableFile(a[0].number, a[1].texts, a[2].number, a[3].number); }},
    {"KVOOPENFILE",
     "(OpenFile) ",
     {T, L, AllLongs},
     R::Long,
     [](KvoArgs& a) { return KvoOpenFile(a[0].text, a[1].number, a[2].longs, a.resultLong); }},
    {"KVOSAVEFILE",
     "(SaveFile) ",
     {L, T, L, L},
     R::Status,
     [](KvoArgs& a) { return KvoSaveFile(a[0].number, a[1].text, a[2].number, a[3].number); }},
    {"KVOSAVEMAPFILE",
     "(SaveMapFile) ",
     {T, T, L},
     R::Status,
     [](KvoArgs& a) { return KvoSaveMapFile(a[0].text, a[1].text, a[2].number); }},
    {"KVOLOADMAPFILE",
     "(LoadMapFile) ",
     {T, L},
     R::Status,
     [](KvoArgs& a) { return KvoLoadMapFile(a[0].text, a[1].number); }},
    {"KVONEWGEOFILE",
     "(NewGeoFile) ",
     {T, T, T},
     R::Long,
     [](KvoArgs& a) { return KvoNewGeoFile(a[0].text, a[1].text, a[2].text, a.resultLong); }},
    {"KVOCLOSEFILE",
     "(CloseFile) ",
     {L, L},
     R::Status,
     [](KvoArgs& a) { return KvoCloseFile(a[0].number, a[1].number); }},
    {"KVONEWMAPFILE",
     "(NewMapFile) ",
     {T, T},
     R::Status,
     [](KvoArgs& a) { return KvoNewMapFile(a[0].text, a[1].text); }},
    {"KVOLINKTABLE",
     "(LinkTable) ",
     {L, L},
     R::Status,
     [](KvoArgs& a) { return KvoLinkTable(a[0].number, a[1].number); }},
    {"KVOUNLINKTABLE",
     "(UnlinkTable) ",
     {L},
     R::Status,
     [](KvoArgs& a) { return KvoUnlinkTable(a[0].number); }},
    {"KVOMAKEPOINTTABLE",
     "(MakePointTable) ",
     {L, T, T, T},
     R::Status,
     [](KvoArgs& a) { return KvoMakePointTable(a[0].number, a[1].text, a[2].text, a[3].text); }},
    {"KVONEWGEOLAYER",
     "(NewGeoLayer) ",
     {L, L, T, T},
     R::Long,
     [](KvoArgs& a) { return KvoNewGeoLayer(a[0].number, a[1].number, a[2].text, a[3].text, a.resultLong); }},
}};

/// Runs the export of the name with the host's addresses.
template <typename... Args> std::int32_t Call(std::string_view name, Args... host)
{
    // The two extra places leave room for counted arrays, which use two host arguments for one
    // table entry: six entries with two counted arrays among them fill all eight.
    static_assert(sizeof...(Args) <= kKvoMaxArgs + 2);
    KvoHostCall call;
    // The comma fold runs left to right, so the addresses are stored in the order given. Each
    // becomes a const void*, which drops its type: the compiler cannot notice arguments that are
    // swapped or that disagree with the table row. Places left over stay null.
    std::size_t i = 0;
    ((call.args[i++] = static_cast<KvoHostArg>(host)), ...);
    // The lookup is dereferenced without a test, so the name must match a table row exactly. When
    // an export is added or renamed, change its row and the string it passes together.
    return KvoCall(*KvoFindCall(name), call);
}

// Serves exports whose result kind is Text. The result buffer stays out of the argument list
// because the row has no entry for it; Convert checks it after the arguments and reports it as the
// position following them, which is 3 for KVOGETSTRING.
template <typename... Args> std::int32_t CallText(std::string_view name, TavorText* result, Args... host)
{
    KvoHostCall call;
    std::size_t i = 0;
    ((call.args[i++] = static_cast<KvoHostArg>(host)), ...);
    call.resultText = result;
    return KvoCall(*KvoFindCall(name), call);
}

} // namespace

const KvoCallDef* KvoFindCall(std::string_view name)
{
    // A linear, case-sensitive search over the 44 rows, run on every call. The pointer returned
    // refers to the static table, so it stays valid and must not be freed.
    const auto it =
        std::find_if(kCalls.begin(), kCalls.end(), [name](const KvoCallDef& c) { return name == c.name; });
    return it == kCalls.end() ? nullptr : &*it;
}

// The exports, in the order of the table.

TAVOR_API int32_t KVOMENUITEMSTATUS(const int32_t* command)
{
    return Call("KVOMENUITEMSTATUS", command);
}

TAVOR_API int32_t KVOMENUITEMTEXT(const int32_t* command, const int32_t* position, TavorText* text)
{
    return Call("KVOMENUITEMTEXT", command, position, text);
}

TAVOR_API int32_t KVOGETINT(const int32_t* feature, const char* column)
{
    // The return value is the result slot and not a status. A stored 0 therefore looks the same as
    // the slot's initial 0, and the raised host error is what marks a failure.
    return Call("KVOGETINT", feature, column);
}

TAVOR_API double KVOGETREAL(const int32_t* feature, const char* column)
{
    // The call is packed by hand because Call returns only the 32-bit result and has no way to
    // pass the address for a double. The status is dropped here; value starts at 0 and receives
    // the result slot through KvoCall.
    KvoHostCall call;
    call.args[0] = feature;
    call.args[1] = column;
    double value = 0;
    KvoCall(*KvoFindCall("KVOGETREAL"), call, &value);
    return value;
}

TAVOR_API int32_t KVOGETSTRING(const int32_t* feature, const char* column, TavorText* value)
{
    // The buffer is last in the host's parameter list but first for CallText, which must tell it
    // apart from the arguments.
    return CallText("KVOGETSTRING", value, feature, column);
}

TAVOR_API int32_t KVOPUTINT(const int32_t* feature, const char* column, const int32_t* value)
{
    return Call("KVOPUTINT", feature, column, value);
}

TAVOR_API int32_t KVOPUTREAL(const int32_t* feature, const char* column, const double* value)
{
    return Call("KVOPUTREAL", feature, column, value);
}

TAVOR_API int32_t KVOPUTSTRING(const int32_t* feature, const char* column, const char* value)
{
    return Call("KVOPUTSTRING", feature, column, value);
}

TAVOR_API int32_t KVOADDROW(const int32_t* layer, const char* key, const int32_t* link)
{
    return Call("KVOADDROW", layer, key, link);
}

TAVOR_API int32_t KVODELETEROW(const int32_t* feature, const int32_t* link)
{
    return Call("KVODELETEROW", feature, link);
}

TAVOR_API int32_t KVOUNDELETEROW(const int32_t* feature, const int32_t* link)
{
    return Call("KVOUNDELETEROW", feature, link);
}

TAVOR_API int32_t KVOGETCOORDS(const int32_t* feature, TavorArray* coords)
{
    // The array is not const because KvoGetCoords receives a span over its elements and fills it
    // in place. The whole array is offered, with no separate count.
    return Call("KVOGETCOORDS", feature, coords);
}

TAVOR_API int32_t KVOPUTCOORDS(const int32_t* feature, const int32_t* count, const TavorArray* coords)
{
    // The count and the array share one table entry, yet errors number them separately: a missing
    // count is reported as argument 2 and a missing array as argument 3.
    return Call("KVOPUTCOORDS", feature, count, coords);
}

TAVOR_API int32_t KVOGETEXTENT(const int32_t* feature, TavorArray* extent)
{
    return Call("KVOGETEXTENT", feature, extent);
}

TAVOR_API int32_t KVOQUERYLAYERINT(const int32_t* layer, const int32_t* property)
{
    return Call("KVOQUERYLAYERINT", layer, property);
}

TAVOR_API int32_t KVOQUERYLAYERSTRING(const int32_t* layer, const int32_t* property, TavorText* value)
{
    return CallText("KVOQUERYLAYERSTRING", value, layer, property);
}

TAVOR_API int32_t KVOSETLAYERINT(const int32_t* layer, const int32_t* property, const int32_t* value)
{
    return Call("KVOSETLAYERINT", layer, property, value);
}

TAVOR_API int32_t KVOSETLAYERSTRING(const int32_t* layer, const int32_t* property, const char* value)
{
    return Call("KVOSETLAYERSTRING", layer, property, value);
}

TAVOR_API int32_t KVOQUERYLAYERLIST(const int32_t* list, const int32_t* layer, int32_t* member)
{
    // The address of member goes through as it is, and the table row writes to it after success.
    return Call("KVOQUERYLAYERLIST", list, layer, member);
}

TAVOR_API int32_t KVOSETLAYERLIST(const int32_t* list, const int32_t* layer, const int32_t* on)
{
    return Call("KVOSETLAYERLIST", list, layer, on);
}

TAVOR_API int32_t KVOSETCOLUMNINT(const int32_t* layer, const char* column, const int32_t* property,
                                  const int32_t* value)
{
    return Call("KVOSETCOLUMNINT", layer, column, property, value);
}

TAVOR_API int32_t KVOSETCOLUMNSTRING(const int32_t* layer, const char* column, const int32_t* property,
                                     const char* value)
{
    return Call("KVOSETCOLUMNSTRING", layer, column, property, value);
}

TAVOR_API int32_t KVOGETQUERYEXTENT(const int32_t* count, const TavorArray* layers, const int32_t* queryClass,
                                    TavorArray* extent)
{
    // Two arrays with different roles: layers is input, cut to count, while extent is handed over
    // whole for the implementation to fill.
    return Call("KVOGETQUERYEXTENT", count, layers, queryClass, extent);
}

TAVOR_API int32_t KVOCOUNTQUERY(const int32_t* count, const TavorArray* layers, const int32_t* queryClass,
                                const int32_t* options)
{
    // Returns the result slot, so a failure has to be recognised by the host error and not by a
    // negative status.
    return Call("KVOCOUNTQUERY", count, layers, queryClass, options);
}

TAVOR_API int32_t KVOINQUERY(const int32_t* feature, const int32_t* queryClass)
{
    return Call("KVOINQUERY", feature, queryClass);
}

TAVOR_API int32_t KVOUPDATEQUERY(const int32_t* feature, const int32_t* queryClass, const int32_t* value)
{
    return Call("KVOUPDATEQUERY", feature, queryClass, value);
}

TAVOR_API int32_t KVOCOMBINEQUERY(const int32_t* count, const TavorArray* layers, const int32_t* target,
                                  const int32_t* source, const int32_t* op)
{
    // Five host arguments match four table entries: target, source and op reach the implementation
    // as a[1], a[2] and a[3]. All three are plain integers, so a mix-up in their order would still
    // compile and convert.
    return Call("KVOCOMBINEQUERY", count, layers, target, source, op);
}

TAVOR_API int32_t KVOFINDFIRST(const int32_t* slot, const int32_t* count, const TavorArray* layers,
                               const int32_t* queryClass)
{
    // Here the counted pair follows slot, so layers is a[1] and queryClass, the fourth host
    // argument, is a[2].
    return Call("KVOFINDFIRST", slot, count, layers, queryClass);
}

TAVOR_API int32_t KVOFINDNEXT(const int32_t* slot)
{
    return Call("KVOFINDNEXT", slot);
}

TAVOR_API int32_t KVOQUERYBYLOCATION(const int32_t* count, const TavorArray* layers, const TavorArray* rect,
                                     const int32_t* queryClass, const int32_t* op, const char* filter)
{
    return Call("KVOQUERYBYLOCATION", count, layers, rect, queryClass, op, filter);
}

TAVOR_API int32_t KVOQUERYBYVALUE(const int32_t* count, const TavorArray* layers, const char* index,
                                  const char* value, const int32_t* queryClass, const int32_t* op,
                                  const char* filter)
{
    // The longest argument list of the exports, with seven addresses. The texts index, value and
    // filter may arrive at the implementation as null, whereas a null queryClass or op fails
    // during conversion.
    return Call("KVOQUERYBYVALUE", count, layers, index, value, queryClass, op, filter);
}

TAVOR_API int32_t KVOMERGEGEOFILE(const int32_t* file, const int32_t* count, const TavorArray* names,
                                  const int32_t* option)
{
    // The names are copied into strings before the implementation runs, so it works on its own
    // list and not on the host's array.
    return Call("KVOMERGEGEOFILE", file, count, names, option);
}

TAVOR_API int32_t KVOMERGETABLEFILE(const int32_t* file, const int32_t* count, const TavorArray* names,
                                    const int32_t* structure, const int32_t* option)
{
    // structure and option are host arguments 4 and 5 but a[2] and a[3] in the row, because count
    // and names share a[1].
    return Call("KVOMERGETABLEFILE", file, count, names, structure, option);
}

TAVOR_API int32_t KVOOPENFILE(const char* path, const int32_t* flags, TavorArray* layers)
{
    // The layers array must already have elements when the call is made. One without dimensions or
    // with no element fails in conversion, so KvoOpenFile does not run and no file is opened.
    return Call("KVOOPENFILE", path, flags, layers);
}

TAVOR_API int32_t KVOSAVEFILE(const int32_t* file, const char* path, const int32_t* queryClass,
                              const int32_t* options)
{
    // Each integer must have an address, options included: null does not stand for a default and
    // fails the call. Only path can pass conversion as null.
    return Call("KVOSAVEFILE", file, path, queryClass, options);
}

TAVOR_API int32_t KVOSAVEMAPFILE(const char* path, const char* text, const int32_t* mask)
{
    return Call("KVOSAVEMAPFILE", path, text, mask);
}

TAVOR_API int32_t KVOLOADMAPFILE(const char* path, const int32_t* mask)
{
    return Call("KVOLOADMAPFILE", path, mask);
}

TAVOR_API int32_t KVONEWGEOFILE(const char* path, const char* description, const char* coordSys)
{
    // Nothing but texts is passed, so conversion refuses none of them and every null check falls
    // to KvoNewGeoFile. The return value is the result slot, not a status.
    return Call("KVONEWGEOFILE", path, description, coordSys);
}

TAVOR_API int32_t KVOCLOSEFILE(const int32_t* file, const int32_t* option)
{
    // Returns 0, or -1 after a failure, as every export with result kind Status does.
    return Call("KVOCLOSEFILE", file, option);
}

TAVOR_API int32_t KVONEWMAPFILE(const char* name, const char* text)
{
    return Call("KVONEWMAPFILE", name, text);
}

TAVOR_API int32_t KVOLINKTABLE(const int32_t* layer, const int32_t* table)
{
    return Call("KVOLINKTABLE", layer, table);
}

TAVOR_API int32_t KVOUNLINKTABLE(const int32_t* layer)
{
    return Call("KVOUNLINKTABLE", layer);
}

TAVOR_API int32_t KVOMAKEPOINTTABLE(const int32_t* layer, const char* xColumn, const char* yColumn,
                                    const char* coordSys)
{
    // Three texts in a row have the same type, so their order here must be kept in step with a[1],
    // a[2] and a[3] of the table row by hand.
    return Call("KVOMAKEPOINTTABLE", layer, xColumn, yColumn, coordSys);
}

TAVOR_API int32_t KVONEWGEOLAYER(const int32_t* file, const int32_t* type, const char* name,
                                 const char* description)
{
    // Unlike its neighbours above that return a status, this one returns the result slot that
    // KvoNewGeoLayer fills. The two integers are checked for null addresses, the two texts are
    // not.
    return Call("KVONEWGEOLAYER", file, type, name, description);
}
