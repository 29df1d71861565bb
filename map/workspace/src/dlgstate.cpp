// Dialog-state blocks: writing and reading a state record control by control. See dlgstate.h.
#include "workspace/dlgstate.h"

#include "platform/colour.h"
#include "platform/dlgschema.h"
#include "qel/error.h"
#include "qel/message.h"
#include "sys/stylelib.h"
#include "tok/file.h"
#include "tok/scanner.h"
#include "tok/values.h"
#include "workspace/grafattr.h"
#include "workspace/listvalue.h"

#include <charconv>
#include <cstring>
#include <messages/workspace.h>
#include <vector>

namespace {

constexpr ErrorCode kErrControlHoldsNoValue{16894};

/// The first message of the sixteen names of coded choices.
constexpr std::uint32_t kCodedChoiceNames = 0x0A00;

// One set of hooks shared by all readers and writers of the process, created on first use. Its
// users test a hook for null before calling it, so blocks can be handled before any naming is
// installed; layer and field references then resolve to nothing.
WksLayerNaming& Naming()
{
    static WksLayerNaming naming;
    return naming;
}

bool Write(TokStream& out, std::string_view text)
{
    return TokWriteText(out, text);
}

// Writes the value as a list of one string, the form that ReadValueText takes apart again.
bool WriteOneText(TokStream& out, const std::string& text)
{
    return TokWriteStrings(out, {text}, 1);
}

/// A value read: ok false when none could be read; present false for "{ }".
struct ValueText
{
    bool ok = false;
    bool present = false;
    std::string text;
};

/// Reads one value token: a token that is quoted or not "{" is the value; "{" opens a braced
/// value whose one token must be followed by "}"; "{" directly followed by "}" is no value.
ValueText ReadValueText(TokStream& in)
{
    // For a width, the tokens 2 and { 2 } both give the text "2", and { } gives ok without a
    // value. End of input, or a second token inside the braces, gives ok false.
    std::optional<std::string> token = TokReadToken(in);
    if (!token)
        return {};
    // lastQuoted describes the token read last, so it has to be tested before the next read. It
    // tells a quoted "{", which is a text, from the brace that opens a value.
    if (in.lastQuoted || *token != "{") {
        token->resize(std::min(token->size(), kWksValueTextMax));
        return {true, true, *token};
    }
    std::optional<std::string> inner = TokReadToken(in);
    if (!inner)
        return {};
    // A quoted "}" is a text here too; only a bare one closes the empty value.
    if (!in.lastQuoted && *inner == "}")
        return {true, false, {}};
    if (!TokReadClose(in))
        return {};
    inner->resize(std::min(inner->size(), kWksValueTextMax));
    return {true, true, *inner};
}

LayerId FindLayer(std::string_view fullName)
{
    return Naming().findLayer != nullptr ? Naming().findLayer(fullName) : LayerId{};
}

std::string LayerName(LayerId layer)
{
    return layer.Valid() && Naming().layerName != nullptr ? Naming().layerName(layer) : std::string();
}

/// A field reference "FILE:LAYER:COLUMN": the layer is looked up by its full name first, so that
/// the reference stays with its own file; only then by the name behind the prefix.
FieldId FindFieldReference(std::string_view text)
{
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos)
        return {};
    const std::size_t second = text.find(':', first + 1);
    const std::string_view prefix = text.substr(0, first);
    const std::string_view name = text.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    // A reference of two parts has no column; the field lookup then gets an empty column name.
    const std::string_view column =
        second == std::string_view::npos ? std::string_view() : text.substr(second + 1);
    LayerId layer = FindLayer(std::string(prefix) + ":" + std::string(name));
    if (!layer.Valid() && Naming().findLayerByName != nullptr)
        layer = Naming().findLayerByName(name);
    if (!layer.Valid() || Naming().findField == nullptr)
        return {};
    return Naming().findField(layer, column);
}

// The counterpart of FindFieldReference: the layer's name as the hook gives it, a colon and the
// column. A field the hook can't describe is written as an empty text.
std::string FieldReference(FieldId field)
{
    if (Naming().describeField == nullptr)
        return {};
    const std::optional<WksFieldRef> ref = Naming().describeField(field);
    return ref ? ref->layer + ":" + ref->column : std::string();
}

std::string CodedChoiceName(std::int32_t code)
{
    // Only the low four bits of the code count, so 0x13 uses entry 3. The entry's bits above its
    // low four are the distance from the first name message: an entry of 0x50 would lead to
    // message 0x0A05.
    const std::uint32_t index = kNameCode16Table[static_cast<std::size_t>(code & 0x0F)] >> 4;
    return MsgText(MessageNumber{static_cast<std::uint16_t>(kCodedChoiceNames + index)});
}

// The whole text has to be one number. An empty text, "12a", " 12", "+5" and a number beyond 32
// bits all give the fallback, since from_chars skips no spaces and takes no plus sign.
std::int32_t ParseDecimal(std::string_view text, std::int32_t fallback)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Types that are no part fall through to the text part, so callers test IsPart first.
std::uint16_t PartOfType(DlgControlType type)
{
    switch (type) {
    case DlgControlType::LinePart:
        return kPartLine;
    case DlgControlType::FillPart:
        return kPartFill;
    case DlgControlType::ShadowPart:
        return kPartShadow;
    case DlgControlType::RectPart:
        return kPartRect;
    case DlgControlType::SymbolPart:
        return kPartSymbol;
    default:
        return kPartText;
    }
}

/// The bytes of a part control hold the part's own type (a TextAttrRecord for the text part).
std::size_t PartSize(std::uint16_t part)
{
    // Callers compare a control's bytes with this size before a part is moved, because the copy
    // itself checks nothing.
    switch (part) {
    case kPartLine:
        return sizeof(LineAttr);
    case kPartFill:
        return sizeof(FillAttr);
    case kPartShadow:
        return sizeof(ShadowAttr);
    case kPartRect:
        return sizeof(RectAttr);
    case kPartSymbol:
        return sizeof(SymbolAttr);
    default:
        return sizeof(TextAttrRecord);
    }
}

// Copies through memcpy since a control's bytes need not be aligned for T. The span must hold at
// least the size of the part.
template <typename T> void CopyPart(std::span<std::byte> bytes, T& part, bool toBytes)
{
    if (toBytes)
        std::memcpy(bytes.data(), &part, sizeof part);
    else
        std::memcpy(&part, bytes.data(), sizeof part);
}

/// Moves a part between a control's bytes and a graphic attribute.
void MovePart(std::span<std::byte> bytes, GraphicAttr& attr, std::uint16_t part, bool toBytes)
{
    switch (part) {
    case kPartLine:
        return CopyPart(bytes, attr.line, toBytes);
    case kPartFill:
        return CopyPart(bytes, attr.fill, toBytes);
    case kPartShadow:
        return CopyPart(bytes, attr.shadow, toBytes);
    case kPartRect:
        return CopyPart(bytes, attr.rect, toBytes);
    case kPartSymbol:
        return CopyPart(bytes, attr.symbol, toBytes);
    default: {
        // The attribute keeps its text in another form than the control's bytes, so the copy goes
        // through a record. Towards the attribute, the bytes replace the whole record before it is
        // converted back; towards the bytes, the record carries the attribute's present text.
        TextAttrRecord record = WksTextAttrRecord(attr.text);
        CopyPart(bytes, record, toBytes);
        attr.text = WksTextAttrFromRecord(record);
    }
    }
}

bool IsPart(DlgControlType type)
{
    // Relies on the part types standing together in the enumeration, from LinePart to TextPart. A
    // new part type belongs between them and needs its own case in PartOfType and PartSize.
    return type >= DlgControlType::LinePart && type <= DlgControlType::TextPart;
}

// Sets the error without showing it. The writer then goes on with the next control, whereas the
// reader gives up.
void ReportNoValue()
{
    ErrSet(kErrControlHoldsNoValue, MsgText(kMsgWksControlWithoutValue), ErrArgKind::Text);
}

// Writes a record by walking its schema. Value picks the written form by control type, and a
// nested control leads back into Body with its own template and one more level of depth.
class DialogStateWriter
{
public:
    explicit DialogStateWriter(TokStream& out) : out_(out) {}

    // Depth is 1 for the outermost record and sets the indentation: at depth 2, names stand behind
    // six spaces and the closing line begins with three. An unknown template returns false before
    // anything is written.
    bool Body(std::uint16_t dialogId, void* record, int depth)
    {
        DlgAttrRecord attrs(dialogId, record);
        if (!attrs)
            return false;
        Write(out_, " { \n");
        for (int i = attrs.Next(-1); i >= 0; i = attrs.Next(i)) {
            const DlgControl& control = attrs.Control(i);
            if (control.name.empty() || DlgHasFlag(control.flags, DlgControlFlags::NotSaved))
                continue;
            // Has to be decided before the name goes out, since a name without a value would make
            // the reader take the next name as its value.
            if (!CanWrite(attrs, i)) {
                ReportNoValue(); // left out whole, so that the block still reads
                continue;
            }
            Write(out_, std::string(3 * depth, ' ') + control.name + " ");
            Value(attrs, i, depth);
        }
        return Write(out_, std::string(3 * (depth - 1), ' ') + " }\n");
    }

private:
    /// False for a control whose value has no written form: one that holds no plain value, and
    /// one whose bytes do not have the size of what its type holds.
    static bool CanWrite(const DlgAttrRecord& attrs, int i)
    {
        const DlgControl& control = attrs.Control(i);
        switch (control.type) {
        case DlgControlType::List:
        case DlgControlType::LayerList:
        case DlgControlType::Layer:
        case DlgControlType::Field:
            return true;
        case DlgControlType::Nested:
        case DlgControlType::NestedPanel: {
            // Opened without a record just to learn the size of the nested state. The parent may
            // reserve more bytes than that, but not fewer.
            const DlgAttrRecord nested(static_cast<std::uint16_t>(control.extra), nullptr);
            return nested && nested.StateSize() <= attrs.Data(i).size();
        }
        case DlgControlType::GraphicAttr:
            // The record is copied whole, so the size has to match exactly.
            return attrs.Data(i).size() == sizeof(GraphicAttrRecord);
        default:
            break;
        }
        if (IsPart(control.type))
            return attrs.Data(i).size() == PartSize(PartOfType(control.type));
        return control.ValueKind() != DlgValueKind::None;
    }

    void Value(const DlgAttrRecord& attrs, int i, int depth)
    {
        const DlgControl& control = attrs.Control(i);
        // A control without a number counts as 0 here; types that hold texts, reals or whole
        // records fetch their value again below.
        const std::int32_t number = attrs.GetValue(i).value_or(0);
        switch (control.type) {
        case DlgControlType::List:
        case DlgControlType::LayerList:
            WksWriteListValue(out_, DlgListHandle{static_cast<std::uint32_t>(number)});
            return;
        case DlgControlType::Layer: {
            // A layer control bound to a text field keeps the layer's number as decimal digits.
            // Text that is no number becomes -1. The file gets the layer's name, not its number.
            const LayerId layer{static_cast<std::int16_t>(
                control.ValueKind() == DlgValueKind::Text ? ParseDecimal(attrs.GetText(i).value_or(""), -1)
                                                          : number)};
            WriteOneText(out_, LayerName(layer));
            return;
        }
        case DlgControlType::Colour:
            // Colours go through a real because they are unsigned 32-bit values: 0xFFFFFFFF
            // doesn't fit the signed number of GetValue, while a double holds it exactly.
            WriteOneText(out_,
                         ClrName(ColourValue{static_cast<std::uint32_t>(attrs.GetReal(i).value_or(0))}));
            return;
        case DlgControlType::FillStyle:
            WriteOneText(out_, StyleFillName(number));
            return;
        case DlgControlType::LineStyle:
            WriteOneText(out_, StyleLineName(number));
            return;
        case DlgControlType::Symbol:
            WriteOneText(out_, StyleFormatSymbolRef(number));
            return;
        case DlgControlType::CodedChoice:
            WriteOneText(out_, control.ValueKind() == DlgValueKind::Text ? attrs.GetText(i).value_or("")
                                                                         : CodedChoiceName(number));
            return;
        case DlgControlType::Field:
            WriteOneText(out_, FieldReference(FieldId{number}));
            return;
        case DlgControlType::Nested:
        case DlgControlType::NestedPanel:
            Nested(attrs, i, depth);
            return;
        case DlgControlType::GraphicAttr:
            Graphic(attrs, i);
            return;
        default:
            break;
        }
        if (IsPart(control.type)) {
            Part(attrs, i);
            return;
        }
        WriteOneText(out_, attrs.GetText(i).value_or(""));
    }

    // Works directly on the bytes inside the parent's record; CanWrite has already checked that
    // they can hold the nested state.
    void Nested(const DlgAttrRecord& attrs, int i, int depth)
    {
        Body(static_cast<std::uint16_t>(attrs.Control(i).extra), attrs.Data(i).data(), depth + 1);
    }

    void Graphic(const DlgAttrRecord& attrs, int i)
    {
        const std::span<std::byte> bytes = attrs.Data(i);
        GraphicAttrRecord record;
        // Copied into a proper record first, since the control's bytes need not be aligned for it.
        // The control's extra value goes to the graphic attribute code both here and in reading,
        // so both sides work with the same setting.
        std::memcpy(&record, bytes.data(), sizeof record);
        WksWriteGraphicAttr(out_, WksGraphicAttrFromRecord(record),
                            static_cast<std::uint16_t>(attrs.Control(i).extra));
    }

    void Part(const DlgAttrRecord& attrs, int i)
    {
        const std::uint16_t part = PartOfType(attrs.Control(i).type);
        // The attribute is merely a carrier: the one part is moved into it, because WksWritePart
        // takes its part from a whole attribute.
        GraphicAttr attr;
        MovePart(attrs.Data(i), attr, part, false);
        WksWritePart(out_, attr, part);
    }

    TokStream& out_;
};

// Reads a block into an existing record. Names lead to controls, so their order in the file
// doesn't matter, and controls the block doesn't name keep their values.
class DialogStateReader
{
public:
    explicit DialogStateReader(TokStream& in) : in_(in) {}

    // True needs the closing brace and at least one control read: an empty block, or one of
    // unknown names alone, gives false. Values stored before a failure stay in the record.
    bool Body(std::uint16_t dialogId, void* record)
    {
        DlgAttrRecord attrs(dialogId, record);
        // The template is tested first, so an unknown one takes nothing from the stream.
        if (!attrs || !TokReadOpen(in_))
            return false;
        bool readSome = false;
        for (;;) {
            std::optional<std::string> name = TokReadToken(in_);
            if (!name)
                return false;
            if (!in_.lastQuoted && *name == "}")
                return readSome;
            // Cut to the longest control name before the lookup, so an overlong name is compared
            // by its beginning.
            name->resize(std::min(name->size(), kWksControlNameMax));
            const int index = attrs.Find(*name);
            if (index < 0) {
                // A name the schema doesn't have is passed over with its value. This lets blocks
                // with additional controls still be read.
                if (!TokSkipBlock(in_))
                    return false;
                continue;
            }
            // A value that doesn't read ends the whole block, because it's no longer certain where
            // the next name begins.
            if (!Value(attrs, index))
                return false;
            readSome = true;
        }
    }

private:
    bool Value(DlgAttrRecord& attrs, int i)
    {
        const DlgControl& control = attrs.Control(i);
        // These types, and the parts below, read their own braces and so must branch off before
        // ReadValueText takes a token.
        switch (control.type) {
        case DlgControlType::List:
        case DlgControlType::LayerList:
            return List(attrs, i);
        case DlgControlType::Nested:
        case DlgControlType::NestedPanel:
            return Nested(attrs, i);
        case DlgControlType::GraphicAttr:
            return Graphic(attrs, i);
        default:
            break;
        }
        if (IsPart(control.type))
            return Part(attrs, i);
        // Types whose text Store translates itself are let through; the rest need a field that can
        // hold a plain value. The check comes before the value is read.
        if (control.type != DlgControlType::Layer && control.type != DlgControlType::Field &&
            !IsSpecial(control.type) && control.ValueKind() == DlgValueKind::None) {
            ReportNoValue();
            return false;
        }
        const ValueText value = ReadValueText(in_);
        if (!value.ok)
            return false;
        // An empty value means "no layer" or "no field" for these two types and overwrites what
        // the control held. For the others it is a failure.
        if (!value.present) {
            if (control.type == DlgControlType::Layer)
                return SetLayer(attrs, i, LayerId{});
            if (control.type == DlgControlType::Field)
                return attrs.SetValue(i, FieldId{}.value);
            return false;
        }
        return Store(attrs, i, value.text);
    }

    // The types whose text is a name to be looked up, rather than the value itself.
    static bool IsSpecial(DlgControlType type)
    {
        switch (type) {
        case DlgControlType::Colour:
        case DlgControlType::FillStyle:
        case DlgControlType::LineStyle:
        case DlgControlType::Symbol:
        case DlgControlType::CodedChoice:
            return true;
        default:
            return false;
        }
    }

    // Mirrors the writer: a control bound to text gets the layer number as decimal digits, any
    // other gets the number.
    static bool SetLayer(DlgAttrRecord& attrs, int i, LayerId layer)
    {
        if (attrs.Control(i).ValueKind() == DlgValueKind::Text)
            return attrs.SetText(i, std::to_string(layer.value));
        return attrs.SetValue(i, layer.value);
    }

    // A name that isn't found does not fail the read: a colour, fill style or line style becomes
    // 0, and a layer becomes the invalid one. The result tells whether the control took the value.
    static bool Store(DlgAttrRecord& attrs, int i, const std::string& text)
    {
        switch (attrs.Control(i).type) {
        case DlgControlType::Layer:
            return SetLayer(attrs, i, FindLayer(text));
        case DlgControlType::Colour:
            return attrs.SetReal(i, ClrFromName(text).value_or(ColourValue{0}).value);
        case DlgControlType::FillStyle:
            return attrs.SetValue(i, StyleFindFill(text).value_or(0));
        case DlgControlType::LineStyle:
            return attrs.SetValue(i, StyleFindLine(text).value_or(0));
        case DlgControlType::Symbol:
            // A colon marks a symbol reference as the writer formats it; a text without one is
            // looked up as a plain symbol name.
            return attrs.SetValue(i, text.find(':') != std::string::npos ? StyleParseSymbolRef(text)
                                                                         : StyleSymbolByName(text));
        case DlgControlType::CodedChoice:
            if (attrs.Control(i).ValueKind() == DlgValueKind::Text)
                return attrs.SetText(i, text);
            return attrs.SetValue(i, MsgNameCode16(text));
        case DlgControlType::Field:
            return attrs.SetValue(i, FindFieldReference(text).value);
        default:
            return attrs.SetText(i, text);
        }
    }

    /// A list read replaces the control's list, which is released; a control that holds no list
    /// handle keeps nothing of what was read.
    bool List(DlgAttrRecord& attrs, int i)
    {
        const WksListRead read = WksReadListValue(in_);
        if (!read.ok)
            return false;
        // The old handle has to be fetched before SetValue overwrites it, or the list it names
        // could no longer be released.
        const std::optional<std::int32_t> old = attrs.GetValue(i);
        if (!old || !attrs.SetValue(i, static_cast<std::int32_t>(read.list.value))) {
            // Nobody else holds the new list at this point, so it is released here. The block was
            // read properly, so reading goes on with the next control.
            DlgListFree(read.list);
            return true;
        }
        const DlgListHandle previous{static_cast<std::uint32_t>(*old)};
        // Released after the new handle is in place, so the control does not point to a freed
        // list. Zero means there was no list, and an equal handle is the one just stored.
        if (previous && previous != read.list)
            DlgListFree(previous);
        return true;
    }

    bool Nested(DlgAttrRecord& attrs, int i)
    {
        const std::span<std::byte> bytes = attrs.Data(i);
        const auto nestedId = static_cast<std::uint16_t>(attrs.Control(i).extra);
        const DlgAttrRecord nested(nestedId, nullptr);
        // The same size rule as in writing, checked again because the bytes are about to be
        // written through the nested schema.
        if (!nested || nested.StateSize() > bytes.size())
            return false;
        return Body(nestedId, bytes.data());
    }

    bool Graphic(DlgAttrRecord& attrs, int i)
    {
        const std::span<std::byte> bytes = attrs.Data(i);
        if (bytes.size() != sizeof(GraphicAttrRecord))
            return false;
        GraphicAttrRecord record;
        std::memcpy(&record, bytes.data(), sizeof record);
        // Reading starts from the control's present attribute, not from an empty one, so the
        // reader works on top of what the record already holds.
        GraphicAttr attr = WksGraphicAttrFromRecord(record);
        if (!WksReadGraphicAttr(in_, attr, static_cast<std::uint16_t>(attrs.Control(i).extra)))
            return false;
        record = WksGraphicAttrRecord(attr);
        // Stored back after a successful read; a failed one leaves the control's bytes as they
        // were.
        std::memcpy(bytes.data(), &record, sizeof record);
        return true;
    }

    bool Part(DlgAttrRecord& attrs, int i)
    {
        const std::uint16_t part = PartOfType(attrs.Control(i).type);
        const std::span<std::byte> bytes = attrs.Data(i);
        if (bytes.size() != PartSize(part))
            return false;
        GraphicAttr attr;
        // The part's present value is loaded first and goes back into the bytes once WksReadPart
        // has succeeded, as for a whole attribute.
        MovePart(bytes, attr, part, false);
        if (!WksReadPart(in_, attr, part))
            return false;
        MovePart(bytes, attr, part, true);
        return true;
    }

    TokStream& in_;
};

std::uint16_t DialogIdOf(TokParam b)
{
    // The template number is the low 16 bits of the block's parameter: 0x000106A8 gives 1704.
    return static_cast<std::uint16_t>(b & 0xFFFF);
}

/// A table of one dialog block over the caller's record.
TokBlkTable OneDialogTable(std::string_view blockName, std::uint16_t dialogId, void* record)
{
    TokBlkTable table;
    // The table keeps the caller's pointer and not a copy, so the record must outlive the file
    // call that uses the table. The template number travels in b, where the handlers find it
    // through DialogIdOf.
    TokBlkAdd(table, {.name = std::string(blockName),
                      .reader = TOKBLK_RDLG,
                      .writer = TOKBLK_WDLG,
                      .data = record,
                      .b = dialogId,
                      .maxInstances = 1,
                      .mask = kTokAllBlocks,
                      .flags = static_cast<std::uint16_t>(TokBlockFlag::kDialog |
                                                          static_cast<std::uint16_t>(TokDataKind::Pointer))});
    return table;
}

} // namespace

// Replaces all hooks at once and returns the earlier set, which lets a caller put it back
// afterwards.
WksLayerNaming WksSetLayerNaming(const WksLayerNaming& naming)
{
    const WksLayerNaming before = Naming();
    Naming() = naming;
    return before;
}

bool WksWriteDialogState(TokStream& out, std::uint16_t dialogId, void* record)
{
    return DialogStateWriter(out).Body(dialogId, record, 1);
}

bool WksReadDialogState(TokStream& in, std::uint16_t dialogId, void* record)
{
    return DialogStateReader(in).Body(dialogId, record);
}

TokResult TOKBLK_RDLG(TokStream& in, void* data, TokParam, TokParam b, int, void*)
{
    // Without data the handler fails before it touches the stream, and the block's contents remain
    // unread.
    return data != nullptr && WksReadDialogState(in, DialogIdOf(b), data) ? TokResult::Ok : TokResult::Failed;
}

TokResult TOKBLK_WDLG(TokStream& out, void* data, TokParam, TokParam b, int, void*)
{
    return data != nullptr && WksWriteDialogState(out, DialogIdOf(b), data) ? TokResult::Ok
                                                                            : TokResult::Failed;
}

bool WksDialogStateSize(TokBlockDef& entry)
{
    const DlgAttrRecord attrs(DialogIdOf(entry.b), nullptr);
    // The entry's size field has 16 bits: a state of 65535 bytes still fits, while a larger one is
    // refused rather than cut. On failure the entry is left unchanged.
    if (!attrs || attrs.StateSize() > 0xFFFF)
        return false;
    entry.dataSize = static_cast<std::uint16_t>(attrs.StateSize());
    return true;
}

TokWorkspaceServices WksInstallDialogServices()
{
    // Starts from the services in force and replaces just the three for dialogs, so the form
    // services carry on. The result is the earlier set, for restoring.
    TokWorkspaceServices services = TokGetWorkspaceServices();
    const TokWorkspaceServices before = services;
    services.dialogReader = TOKBLK_RDLG;
    services.dialogWriter = TOKBLK_WDLG;
    services.dialogStateSize = WksDialogStateSize;
    TokSetWorkspaceServices(services);
    return before;
}

bool WksReadDialogFile(const std::string& path, std::uint32_t kinds, std::string_view blockName,
                       std::uint16_t dialogId, void* record)
{
    // Tested before the table is built, so that a missing record fails without the file being
    // touched.
    if (record == nullptr)
        return false;
    TokBlkTable table = OneDialogTable(blockName, dialogId, record);
    return TokFileRead(path, kinds, table, nullptr, true, kTokAllBlocks);
}

bool WksWriteDialogFile(const std::string& path, std::uint32_t kinds, std::string_view blockName,
                        std::uint16_t dialogId, void* record, WksWriteMode mode)
{
    if (record == nullptr)
        return false;
    TokBlkTable table = OneDialogTable(blockName, dialogId, record);
    // The three modes share one table and differ in the file call alone; any mode other than
    // Append and Update writes through TokFileWrite.
    switch (mode) {
    case WksWriteMode::Append:
        return TokFileAppend(path, kinds, table, nullptr, kTokAllBlocks);
    case WksWriteMode::Update:
        return TokFileUpdate(path, kinds, table, nullptr, kTokAllBlocks);
    default:
        return TokFileWrite(path, kinds, table, nullptr, kTokAllBlocks);
    }
}
