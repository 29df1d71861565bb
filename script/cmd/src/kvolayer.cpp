// Layer and column properties for scripts: one table of the 35 layer properties a script reads and
// changes by number, and the 13 column properties it may set.
//
// A property is an integer or a text. Each entry names how it is read and how it is written; an
// entry without a writer is read-only. Zoom ranges reach scripts as the reciprocal of the stored
// scale (a range of 0 stands for "no limit" both ways); label settings are read whole, changed in
// one member and written back in that member's part.
#include "cmd/layerref.h"
#include "cmd/session.h"
#include "db/fields.h"
#include "kvoimpl.h"
#include "lyrnew/current.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/order.h"
#include "lyrnew/props.h"
#include "shell/lifecycle.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr double kInt32Limit = kInt32Max; // reals at or above it do not become a 32-bit integer

enum class PropKind : std::uint8_t
{
    Integer = 1,
    Text = 2,
};

/// What a reader or writer works on.
struct PropContext
{
    MapDatabase& db;
    LayerId layer;
};

using IntReader = std::function<bool(PropContext&, std::int32_t&)>;
using IntWriter = std::function<bool(PropContext&, std::int32_t)>;
using TextReader = std::function<bool(PropContext&, std::string&)>;
using TextWriter = std::function<bool(PropContext&, std::string_view)>;

struct LayerPropDef
{
    PropKind kind;
    IntReader readInt;
    IntWriter writeInt;
    TextReader readText;
    TextWriter writeText;
};

// Style members. Each style part is one member selected by its mask bit.

template <typename Attr, typename Member>
LayerPropDef StyleProp(int (*get)(MapDatabase&, LayerId, std::uint16_t, Attr&),
                       int (*set)(MapDatabase&, LayerId, std::uint16_t, const Attr&), std::uint16_t part,
                       Member Attr::*member)
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [=](PropContext& c, std::int32_t& out) {
        Attr attr{};
        if (get(c.db, c.layer, part, attr) != 0)
            return false;
        if constexpr (std::is_same_v<Member, ColourValue>)
            out = static_cast<std::int32_t>((attr.*member).value);
        else
            out = static_cast<std::int32_t>(attr.*member);
        return true;
    };
    def.writeInt = [=](PropContext& c, std::int32_t value) {
        Attr attr{};
        if constexpr (std::is_same_v<Member, ColourValue>)
            (attr.*member).value = static_cast<std::uint32_t>(value);
        else
            attr.*member = static_cast<Member>(value);
        return set(c.db, c.layer, part, attr) == 0;
    };
    return def;
}

// Label members: read the whole block, change one member, write that member's part back.

template <typename Read, typename Write> LayerPropDef LabelInt(std::uint16_t part, Read read, Write write)
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [=](PropContext& c, std::int32_t& out) {
        LabelSettings labels;
        if (LyrGetLabelAttr(c.db, c.layer, LabelMask::kAll, labels) != 0)
            return false;
        out = read(labels);
        return true;
    };
    def.writeInt = [=](PropContext& c, std::int32_t value) {
        LabelSettings labels;
        if (LyrGetLabelAttr(c.db, c.layer, LabelMask::kAll, labels) != 0 || !write(labels, value))
            return false;
        return LyrSetLabelAttr(c.db, c.layer, part, labels) == 0;
    };
    return def;
}

LayerPropDef LabelText(std::uint16_t part, std::string LabelSettings::*member, std::size_t limit)
{
    LayerPropDef def{PropKind::Text, {}, {}, {}, {}};
    def.readText = [=](PropContext& c, std::string& out) {
        LabelSettings labels;
        if (LyrGetLabelAttr(c.db, c.layer, LabelMask::kAll, labels) != 0)
            return false;
        out = labels.*member;
        return true;
    };
    def.writeText = [=](PropContext& c, std::string_view value) {
        if (value.size() > limit)
            return false;
        LabelSettings labels;
        if (LyrGetLabelAttr(c.db, c.layer, LabelMask::kAll, labels) != 0)
            return false;
        labels.*member = std::string(value);
        return LyrSetLabelAttr(c.db, c.layer, part, labels) == 0;
    };
    return def;
}

/// A flag bit of the label text's two style bytes.
LayerPropDef LabelFlag(std::uint8_t TextAttr::*byte, std::uint8_t bit)
{
    return LabelInt(
        LabelMask::kText, [=](const LabelSettings& l) { return (l.attr.text.*byte & bit) != 0 ? 1 : 0; },
        [=](LabelSettings& l, std::int32_t v) {
            l.attr.text.*byte =
                static_cast<std::uint8_t>(v != 0 ? (l.attr.text.*byte | bit) : (l.attr.text.*byte & ~bit));
            return true;
        });
}

/// A layer state bit read as 0 or 1 and switched by any non-zero value.
LayerPropDef StateBit(std::uint16_t bit)
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [=](PropContext& c, std::int32_t& out) {
        out = LyrGetState(c.db, c.layer, bit) != 0 ? 1 : 0;
        return true;
    };
    def.writeInt = [=](PropContext& c, std::int32_t value) {
        return LyrSetState(c.db, c.layer, value != 0 ? 0 : bit, value != 0 ? bit : 0,
                           PartRequest::kOwn | PartRequest::kLinked) == 0;
    };
    return def;
}

/// One end of a zoom range as the reciprocal of the stored scale: `upper` picks the second value.
/// A stored 0 (no limit) reads as 0 and a written 0 stores 0.
LayerPropDef ZoomEnd(int range, bool upper)
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [=](PropContext& c, std::int32_t& out) {
        double ends[2] = {0, 0};
        if (LyrGetZoomRange(c.db, c.layer, range, ends[0], ends[1]) != 0)
            return false;
        const double stored = ends[upper ? 1 : 0];
        const double reciprocal = stored > 0 ? 1.0 / stored : 0.0;
        out = reciprocal < kInt32Limit ? static_cast<std::int32_t>(reciprocal) : kInt32Max;
        return true;
    };
    def.writeInt = [=](PropContext& c, std::int32_t value) {
        if (value < 0)
            return false;
        double ends[2] = {0, 0};
        if (LyrGetZoomRange(c.db, c.layer, range, ends[0], ends[1]) != 0)
            return false;
        ends[upper ? 1 : 0] = value == 0 ? 0.0 : 1.0 / value;
        return LyrSetZoomRange(c.db, c.layer, range, ends[0], ends[1]) == 0;
    };
    return def;
}

LayerPropDef Property0RecordCount()
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [](PropContext& c, std::int32_t& out) {
        std::int32_t total = 0;
        std::int32_t deleted = 0;
        if (LyrCountRecords(c.db, c.layer, total, &deleted) != 0)
            return false;
        out = total - deleted;
        return true;
    };
    return def;
}

LayerPropDef NameProp(int kind, int flags)
{
    LayerPropDef def{PropKind::Text, {}, {}, {}, {}};
    def.readText = [=](PropContext& c, std::string& out) {
        const auto text = LyrGetNameText(c.db, c.layer, kind, flags);
        if (!text)
            return false;
        out = *text;
        return true;
    };
    return def;
}

LayerPropDef DrawPosition()
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [](PropContext& c, std::int32_t& out) {
        out = LyrGetDrawPos(c.db, c.layer);
        return true;
    };
    def.writeInt = [](PropContext& c, std::int32_t value) {
        return LyrMoveInOrder(c.db, c.layer, static_cast<int>(OrderMove::Down), value) == 0;
    };
    return def;
}

LayerPropDef TypeProp()
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [](PropContext& c, std::int32_t& out) {
        out = LyrGetType(c.db, c.layer);
        return out >= 0;
    };
    def.writeInt = [](PropContext& c, std::int32_t value) {
        if (value < static_cast<int>(LayerType::Region) || value > static_cast<int>(LayerType::Notype))
            return false;
        return LyrSetType(c.db, c.layer, static_cast<LayerType>(value)) == 0;
    };
    return def;
}

LayerPropDef Unused()
{
    LayerPropDef def{PropKind::Integer, {}, {}, {}, {}};
    def.readInt = [](PropContext&, std::int32_t& out) {
        out = 0;
        return true;
    };
    def.writeInt = [](PropContext&, std::int32_t) { return true; };
    return def;
}

/// Label height (part 0x10) as ten-thousandths.
constexpr double kLabelHeightScale = 10000.0;

LayerPropDef LabelColour()
{
    return LabelInt(
        LabelMask::kText,
        [](const LabelSettings& l) { return static_cast<std::int32_t>(l.attr.text.colour); },
        [](LabelSettings& l, std::int32_t v) {
            l.attr.text.colour = static_cast<std::uint32_t>(v);
            return true;
        });
}

/// The labels' typeface name, at most TextAttr::kMaxFace characters.
LayerPropDef LabelFace()
{
    LayerPropDef def{PropKind::Text, {}, {}, {}, {}};
    def.readText = [](PropContext& c, std::string& out) {
        LabelSettings labels;
        if (LyrGetLabelAttr(c.db, c.layer, LabelMask::kAll, labels) != 0)
            return false;
        out = labels.attr.text.face;
        return true;
    };
    def.writeText = [](PropContext& c, std::string_view value) {
        LabelSettings labels;
        if (value.size() > TextAttr::kMaxFace || LyrGetLabelAttr(c.db, c.layer, LabelMask::kAll, labels) != 0)
            return false;
        labels.attr.text.face = std::string(value);
        return LyrSetLabelAttr(c.db, c.layer, LabelMask::kText, labels) == 0;
    };
    return def;
}

/// The label height in ten-thousandths; a height out of the 32-bit range reads as 0.
LayerPropDef LabelHeight()
{
    return LabelInt(
        LabelMask::kHeight,
        [](const LabelSettings& l) {
            const double v = l.height * kLabelHeightScale;
            return std::isfinite(v) && std::fabs(v) < kInt32Limit ? static_cast<std::int32_t>(v) : 0;
        },
        [](LabelSettings& l, std::int32_t v) {
            l.height = v / kLabelHeightScale;
            return true;
        });
}

// The style bits of the label text's two style bytes.
constexpr std::uint8_t kStyleBitA = 0x01;
constexpr std::uint8_t kStyleBitB = 0x02;

/// The properties by number.
std::vector<LayerPropDef> MakeLayerProps()
{
    using S = LabelSettings;
    return {
        Property0RecordCount(),                                                              // 0
        StateBit(LayerState::kSelectedOnly),                                                 // 1 display mode
        ZoomEnd(kZoomDraw, true),                                                            // 2
        ZoomEnd(kZoomDraw, false),                                                           // 3
        NameProp(kNameDescription, 0),                                                       // 4
        NameProp(kNameFull, kNameWithFile),                                                  // 5
        DrawPosition(),                                                                      // 6
        StateBit(LayerState::kVisible),                                                      // 7
        TypeProp(),                                                                          // 8
        StyleProp(LyrGetFillAttr, LyrSetFillAttr, kStyleMember2, &FillAttr::background),     // 9
        StyleProp(LyrGetFillAttr, LyrSetFillAttr, kStyleMember4, &FillAttr::density),        // 10
        StyleProp(LyrGetFillAttr, LyrSetFillAttr, kStyleMember1, &FillAttr::foreground),     // 11
        StyleProp(LyrGetFillAttr, LyrSetFillAttr, kStyleMember3, &FillAttr::pattern),        // 12
        StyleProp(LyrGetLineAttr, LyrSetLineAttr, kStyleMember1, &LineAttr::colour),         // 13
        StyleProp(LyrGetLineAttr, LyrSetLineAttr, kStyleMember2, &LineAttr::style),          // 14
        StyleProp(LyrGetLineAttr, LyrSetLineAttr, kStyleMember3, &LineAttr::width),          // 15
        StyleProp(LyrGetSymbolAttr, LyrSetSymbolAttr, kStyleMember1, &SymbolAttr::colour),   // 16
        StyleProp(LyrGetSymbolAttr, LyrSetSymbolAttr, kStyleMember4, &SymbolAttr::size),     // 17
        StyleProp(LyrGetSymbolAttr, LyrSetSymbolAttr, kStyleMember2, &SymbolAttr::rotation), // 18
        StyleProp(LyrGetSymbolAttr, LyrSetSymbolAttr, kStyleMember3, &SymbolAttr::number),   // 19
        Unused(),                                                                            // 20
        LabelText(LabelMask::kExpression1, &S::expression1, kLabelExprMax),                  // 21
        LabelText(LabelMask::kExpression2, &S::expression2, kLabelExprMax),                  // 22
        LabelColour(),                                                                       // 23
        LabelFace(),                                                                         // 24
        LabelFlag(&TextAttr::style1, kStyleBitA),                                            // 25
        LabelFlag(&TextAttr::style1, kStyleBitB),                                            // 26
        LabelFlag(&TextAttr::style2, kStyleBitA),                                            // 27
        LabelText(LabelMask::kPicture1, &S::picture1, kLabelPictureMax),                     // 28
        LabelText(LabelMask::kPicture2, &S::picture2, kLabelPictureMax),                     // 29
        LabelHeight(),                                                                       // 30
        StateBit(LayerState::kLabelsOn),                                                     // 31
        LabelFlag(&TextAttr::style2, kStyleBitB),                                            // 32
        ZoomEnd(kZoomLabels, true),                                                          // 33
        ZoomEnd(kZoomLabels, false),                                                         // 34
    };
}

const std::vector<LayerPropDef>& LayerProps()
{
    static const std::vector<LayerPropDef> table = MakeLayerProps();
    return table;
}

/// Requests of the property check: read or write, integer or text.
constexpr int kRequestInt = 1;
constexpr int kRequestText = 2;
constexpr int kRequestRead = 4;
constexpr int kRequestWrite = 8;

/// The property's entry when it exists, is of the kind asked and has the reader or writer asked;
/// else kBadValue with the property number.
const LayerPropDef* ScmdLayerPropCheck(std::int32_t property, int request)
{
    const auto& table = LayerProps();
    if (property < 0 || static_cast<std::size_t>(property) >= table.size()) {
        KvoFail(KvoError::kBadValue, property, ErrArgKind::Long);
        return nullptr;
    }
    const LayerPropDef& def = table[static_cast<std::size_t>(property)];
    const bool kindOk = (static_cast<int>(def.kind) & request) != 0;
    const bool read = (request & kRequestRead) != 0;
    const bool present = def.kind == PropKind::Integer ? (read ? bool(def.readInt) : bool(def.writeInt))
                                                       : (read ? bool(def.readText) : bool(def.writeText));
    if (!kindOk || !present) {
        KvoFail(KvoError::kBadValue, property, ErrArgKind::Long);
        return nullptr;
    }
    return &def;
}

/// The database and the one layer of a handle; kLayerUnusable with the handle when it names none.
MapDatabase* ScmdLayerHandle(std::int32_t handle, LayerId& layer)
{
    MapDatabase* db = KvoDatabase();
    if (db == nullptr)
        return nullptr;
    if (!KvoLayerHandle(handle, layer)) {
        KvoFail(KvoError::kLayerUnusable, handle, ErrArgKind::Long);
        return nullptr;
    }
    return db;
}

/// Column properties a script may set, by script number (row 0 is refused): the ColumnProperty
/// code and whether it is an integer (written, in the width the column descriptor keeps) or a text
/// (accepted and not written: neither call writes a text property).
struct ColumnPropRow
{
    int code;
    PropKind kind;
};
constexpr std::array<std::optional<ColumnPropRow>, 13> kColumnProps{
    std::nullopt,
    ColumnPropRow{static_cast<int>(ColumnProperty::TypeLetter), PropKind::Text},
    ColumnPropRow{static_cast<int>(ColumnProperty::Width), PropKind::Text},
    ColumnPropRow{static_cast<int>(ColumnProperty::Property8), PropKind::Integer},
    ColumnPropRow{static_cast<int>(ColumnProperty::Shown), PropKind::Integer},
    ColumnPropRow{static_cast<int>(ColumnProperty::ReadOnly), PropKind::Integer},
    ColumnPropRow{static_cast<int>(ColumnProperty::Property13), PropKind::Integer},
    ColumnPropRow{static_cast<int>(ColumnProperty::Property17), PropKind::Integer},
    ColumnPropRow{static_cast<int>(ColumnProperty::Property18), PropKind::Integer},
    ColumnPropRow{static_cast<int>(ColumnProperty::Name), PropKind::Text},
    ColumnPropRow{static_cast<int>(ColumnProperty::DisplayByte), PropKind::Text},
    // Scripts write these two as numbers; here both are texts, which a number does not write.
    ColumnPropRow{static_cast<int>(ColumnProperty::FirstText), PropKind::Text},
    ColumnPropRow{static_cast<int>(ColumnProperty::RelatedName), PropKind::Text},
};

const ColumnPropRow* ScmdColumnPropLookup(std::int32_t number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= kColumnProps.size() ||
        !kColumnProps[static_cast<std::size_t>(number)]) {
        KvoFail(KvoError::kBadValue, number, ErrArgKind::Long);
        return nullptr;
    }
    return &*kColumnProps[static_cast<std::size_t>(number)];
}

/// The size in bytes of each integer column property as the column descriptors store it.
std::size_t ColumnIntSize(int code)
{
    switch (static_cast<ColumnProperty>(code)) {
    case ColumnProperty::Property17:
    case ColumnProperty::Property18:
        return 2;
    default:
        return 1;
    }
}

} // namespace

std::int32_t KvoQueryLayerInt(std::int32_t handle, std::int32_t property, std::int32_t& out)
{
    LayerId layer;
    MapDatabase* db = ScmdLayerHandle(handle, layer);
    const LayerPropDef* def = db ? ScmdLayerPropCheck(property, kRequestRead | kRequestInt) : nullptr;
    if (def == nullptr)
        return kKvoFailed;
    PropContext c{*db, layer};
    return def->readInt(c, out) ? kKvoOk : KvoFailQuiet();
}

std::int32_t KvoQueryLayerString(std::int32_t handle, std::int32_t property, std::string& out)
{
    LayerId layer;
    MapDatabase* db = ScmdLayerHandle(handle, layer);
    const LayerPropDef* def = db ? ScmdLayerPropCheck(property, kRequestRead | kRequestText) : nullptr;
    if (def == nullptr)
        return kKvoFailed;
    PropContext c{*db, layer};
    if (!def->readText(c, out))
        return KvoFailQuiet();
    if (out.size() > kKvoTextMax)
        out.resize(kKvoTextMax);
    return kKvoOk;
}

std::int32_t KvoSetLayerInt(std::int32_t handle, std::int32_t property, std::int32_t value)
{
    LayerId layer;
    MapDatabase* db = ScmdLayerHandle(handle, layer);
    const LayerPropDef* def = db ? ScmdLayerPropCheck(property, kRequestWrite | kRequestInt) : nullptr;
    if (def == nullptr)
        return kKvoFailed;
    PropContext c{*db, layer};
    return def->writeInt(c, value) ? kKvoOk : KvoFail(KvoError::kBadValue, value, ErrArgKind::Long);
}

std::int32_t KvoSetLayerString(std::int32_t handle, std::int32_t property, const char* value)
{
    LayerId layer;
    MapDatabase* db = ScmdLayerHandle(handle, layer);
    const LayerPropDef* def = db ? ScmdLayerPropCheck(property, kRequestWrite | kRequestText) : nullptr;
    if (def == nullptr)
        return kKvoFailed;
    if (!KvoTextFits(value, 0, kKvoTextMax))
        return KvoFail(KvoError::kBadText, std::string(value ? value : ""), ErrArgKind::Text);
    PropContext c{*db, layer};
    return def->writeText(c, value) ? kKvoOk
                                    : KvoFail(KvoError::kBadText, std::string(value), ErrArgKind::Text);
}

namespace {

/// The column whose display property a script sets, with the property's row.
struct ColumnTarget
{
    MapDatabase* db = nullptr;
    LayerId layer;
    FieldId field;
    const ColumnPropRow* row = nullptr;
};

/// Resolves the property number, the layer handle and the column name, in that order; nothing (an
/// error pending) when one of them names nothing.
std::optional<ColumnTarget> ColumnOf(std::int32_t handle, const char* column, std::int32_t property)
{
    ColumnTarget target;
    target.row = ScmdColumnPropLookup(property);
    if (target.row == nullptr)
        return std::nullopt;
    target.db = ScmdLayerHandle(handle, target.layer);
    if (target.db == nullptr)
        return std::nullopt;
    target.field = column ? DbFindField(*target.db, target.layer, column) : FieldId{};
    if (!target.field.Valid()) {
        KvoFail(KvoError::kNoColumn, std::string(column ? column : ""), ErrArgKind::Text);
        return std::nullopt;
    }
    return target;
}

} // namespace

std::int32_t KvoSetColumnInt(std::int32_t handle, const char* column, std::int32_t property,
                             std::int32_t value)
{
    const std::optional<ColumnTarget> target = ColumnOf(handle, column, property);
    if (!target)
        return kKvoFailed;
    const ColumnPropRow* row = target->row;
    if (row->kind == PropKind::Text)
        return kKvoOk;
    const std::size_t size = ColumnIntSize(row->code);
    if (size == 1 ? (value < 0 || value > 0xFF) : (value < 0 || value > 0xFFFF))
        return KvoFail(KvoError::kBadValue, value, ErrArgKind::Long);
    std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(value & 0xFF),
                                      static_cast<std::uint8_t>((value >> 8) & 0xFF)};
    if (DbSetFieldProp(*target->db, target->layer, target->field, row->code, std::span(bytes.data(), size)) !=
        0)
        return KvoFailQuiet();
    return kKvoOk;
}

std::int32_t KvoSetColumnString(std::int32_t handle, const char* column, std::int32_t property,
                                const char* value)
{
    if (!ColumnOf(handle, column, property))
        return kKvoFailed;
    if (!KvoTextFits(value, 0, kKvoTextMax))
        return KvoFail(KvoError::kBadText, std::string(value ? value : ""), ErrArgKind::Text);
    // Neither a text property nor an integer one is written from a text.
    return kKvoOk;
}

namespace {

/// The index of the first item of the list equal to the layer, or -1.
int ScmdListFind(const ScriptLayerList& list, LayerId layer)
{
    for (int i = 0; i < list.count; ++i)
        if (list.layers[static_cast<std::size_t>(i)] == layer)
            return i;
    return -1;
}

} // namespace

std::int32_t KvoQueryLayerList(std::int32_t listReference, std::int32_t handle, std::int32_t& out)
{
    ScriptLayerList list;
    if (ScmdLayerRefResolve(LayerRef{static_cast<std::uint32_t>(listReference)}, LayerRefCheck::kAsIs,
                            &list) != 0)
        return KvoFail(KvoError::kBadValue, listReference, ErrArgKind::Long);
    LayerId layer;
    if (!KvoLayerHandle(handle, layer))
        return KvoFail(KvoError::kLayerUnusable, handle, ErrArgKind::Long);
    out = ScmdListFind(list, layer) >= 0 ? 1 : 0;
    return kKvoOk;
}

std::int32_t KvoSetLayerList(std::int32_t listReference, std::int32_t handle, std::int32_t on)
{
    // The change goes to the whole list the reference names; a reference to one item of it, or
    // to no session list, cannot be changed.
    const LayerRef reference{static_cast<std::uint32_t>(listReference)};
    ScriptLayerList list;
    if (reference.List() < 1 || reference.List() > kScriptListCount || reference.Item() != 0 ||
        ScmdLayerRefResolve(reference, LayerRefCheck::kAsIs, &list) != 0)
        return KvoFail(KvoError::kBadValue, listReference, ErrArgKind::Long);
    LayerId layer;
    if (!KvoLayerHandle(handle, layer))
        return KvoFail(KvoError::kLayerUnusable, handle, ErrArgKind::Long);
    const int at = ScmdListFind(list, layer);
    if ((at >= 0) == (on != 0))
        return kKvoFailed; // already as asked: nothing changes, nothing is recorded
    if (on != 0) {
        if (!list.Append(layer))
            return KvoFail(KvoError::kLayerArrayLong);
    } else {
        list.layers[static_cast<std::size_t>(at)] = list.layers[static_cast<std::size_t>(list.count - 1)];
        list.layers[static_cast<std::size_t>(list.count - 1)] = LayerId{};
        --list.count;
    }
    return ScmdListStore(list, reference) == 0 ? kKvoOk : KvoFailQuiet();
}
