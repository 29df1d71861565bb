// Argument cells: the frame of each request, the typed readers and writers, and the reports of bad
// arguments.
#include "cmd/args.h"

#include "qel/error.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <cstring>
#include <messages/cmd.h>

namespace {

// Set by ScmdArgShort, together with a text that names the argument's position.
inline constexpr ErrorCode kErrNot16Bit{29183};
// Set without a text when a string does not fit its size: by ScmdArgText when reading and by
// ScmdPutText when writing.
inline constexpr ErrorCode kErrTextTooLong{507};

/// The longest text argument.
inline constexpr std::size_t kArgTextMax = 255;
/// The longest text of ScmdArgError.
inline constexpr std::size_t kArgErrorTextMax = 81;

// Returns a reference to the pointer itself, so ArgFrameScope can both read and replace it. There
// is one slot for the whole process, not one per thread, and it is null while no request runs.
ArgFrame*& CurrentFrame()
{
    static ArgFrame* frame = nullptr;
    return frame;
}

// The address is kept as a const pointer whatever the overload. Only the writable flag records
// that the caller passed a non-const one, and the ScmdPut functions rely on that flag before they
// cast const away.
ScriptArg Cell(ArgType type, bool writable, const void* p)
{
    return ScriptArg{type, writable, p};
}

/// The cell n when it has the type and an address (and may be written when asked); else null.
const ScriptArg* Typed(int n, ArgType type, bool write)
{
    // ScmdArg gives an empty cell for an index outside the frame, so n needs no range check here.
    // The type must match exactly; nothing is converted between Long and Real.
    const ScriptArg& cell = ScmdArg(n);
    if (cell.type != type || cell.address == nullptr || (write && !cell.writable))
        return nullptr;
    return &cell;
}

/// The element count of a checked array descriptor; -1 when it is not sound.
std::int64_t ArrayCount(const TavorArray& a, std::size_t elementSize)
{
    if (a.dimensions < 0 || a.dimensions > TAVOR_MAX_DIMENSIONS)
        return -1;
    // An array without dimensions counts as empty before its data pointer is looked at, so a count
    // of 0 may come with null data.
    if (a.dimensions == 0)
        return 0;
    if (a.data == nullptr || a.elementSize < 0 || static_cast<std::size_t>(a.elementSize) != elementSize)
        return -1;
    std::int64_t count = 1;
    for (int d = 0; d < a.dimensions; ++d) {
        // Both bounds are inclusive and are widened before the subtraction, so far-apart bounds
        // cannot overflow. Bounds 1 to 3 give 3, 5 to 4 give 0, and 5 to 3 give -1, which is
        // refused.
        const std::int64_t length =
            static_cast<std::int64_t>(a.bounds[d].upper) - static_cast<std::int64_t>(a.bounds[d].lower) + 1;
        if (length < 0)
            return -1;
        count *= length;
        // Testing after every factor keeps the product small enough for the next multiplication.
        // Dimensions of 3 and 5 elements give 15.
        if (count > TAVOR_MAX_ELEMENTS)
            return -1;
    }
    return count;
}

/// The array of cell n with at least `needed` elements of the size; null (after a bad-argument
/// report) otherwise.
const TavorArray* ArrayOf(int n, std::size_t elementSize, std::size_t needed, bool write)
{
    const ScriptArg* cell = Typed(n, ArgType::Array, write);
    if (cell == nullptr)
        return nullptr;
    const auto* a = static_cast<const TavorArray*>(cell->address);
    const std::int64_t count = ArrayCount(*a, elementSize);
    // The negative count is tested first, because -1 cast to unsigned would pass as a huge array.
    // A longer array than needed is accepted. Null is returned without a report; the callers make
    // it through ScmdBadArg.
    if (count < 0 || static_cast<std::uint64_t>(count) < needed)
        return nullptr;
    return a;
}

/// A text argument's characters, read no further than kArgTextMax + 1 bytes.
std::string_view BoundedText(const char* p)
{
    // The extra byte lets a caller tell a full text from one that is too long: 255 characters give
    // 255, anything longer gives 256.
    return std::string_view(p, ::strnlen(p, kArgTextMax + 1));
}

} // namespace

ScriptArg ArgCell(const std::int32_t* p)
{
    return Cell(ArgType::Long, false, p);
}
ScriptArg ArgCell(std::int32_t* p)
{
    return Cell(ArgType::Long, true, p);
}
ScriptArg ArgCell(const double* p)
{
    return Cell(ArgType::Real, false, p);
}
ScriptArg ArgCell(double* p)
{
    return Cell(ArgType::Real, true, p);
}
ScriptArg ArgCell(const char* p)
{
    return Cell(ArgType::Text, false, p);
}
ScriptArg ArgCell(TavorText* p)
{
    return Cell(ArgType::TextOut, true, p);
}
ScriptArg ArgCell(const TavorPoint* p)
{
    return Cell(ArgType::Point, false, p);
}
ScriptArg ArgCell(TavorPoint* p)
{
    return Cell(ArgType::Point, true, p);
}
ScriptArg ArgCell(const TavorArray* p)
{
    return Cell(ArgType::Array, false, p);
}
ScriptArg ArgCell(TavorArray* p)
{
    return Cell(ArgType::Array, true, p);
}
// The only overload that makes an Address cell, the type ScmdPutAddress asks for.
ScriptArg ArgCell(intptr_t* p)
{
    return Cell(ArgType::Address, true, p);
}
// Pointers without an overload of their own, such as float*, convert to this one. No typed reader
// or writer here accepts an Unused cell, but ScmdArgInfo still reports its type.
ScriptArg ArgCell(const void* p)
{
    return Cell(ArgType::Unused, false, p);
}

// Scopes nest: a request made while another runs sees its own cells, and the outer ones return
// when it ends. Only the address is kept, so the frame must outlive the scope.
ArgFrameScope::ArgFrameScope(ArgFrame& frame) : previous_(CurrentFrame())
{
    CurrentFrame() = &frame;
}

ArgFrameScope::~ArgFrameScope()
{
    CurrentFrame() = previous_;
}

// Never fails: without a frame, or with n outside it, the result is a shared empty cell. A
// reference to a real cell is good only as long as its frame.
const ScriptArg& ScmdArg(int n)
{
    static const ScriptArg none{};
    const ArgFrame* frame = CurrentFrame();
    if (frame == nullptr || n < 0 || n >= frame->count)
        return none;
    return frame->cells[static_cast<std::size_t>(n)];
}

int ScmdArgLong(int n, std::int32_t& out)
{
    const ScriptArg* cell = Typed(n, ArgType::Long, false);
    if (cell == nullptr)
        return ScmdBadArg(n);
    // A byte copy puts no alignment demand on the host's address.
    std::memcpy(&out, cell->address, sizeof out);
    return 0;
}

int ScmdArgReal(int n, double& out)
{
    const ScriptArg* cell = Typed(n, ArgType::Real, false);
    if (cell == nullptr)
        return ScmdBadArg(n);
    std::memcpy(&out, cell->address, sizeof out);
    return 0;
}

int ScmdArgShort(int n, std::int16_t& out)
{
    std::int32_t value = 0;
    if (ScmdArgLong(n, value) != 0)
        return -1;
    // Signed and unsigned 16-bit values both pass, as does everything from -65535 to 65535. The
    // low 16 bits are kept, so 40000 becomes -25536 and -65535 becomes 1.
    if (value <= -65536 || value >= 65536) {
        out = 0;
        ErrSet(kErrNot16Bit, MsgFormat(MessageNumber{kMsgScriptArgNot16Bit}, n + 1), ErrArgKind::Text);
        return -1;
    }
    out = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    return 0;
}

int ScmdArgPoint(int n, TavorPoint& out)
{
    const ScriptArg* cell = Typed(n, ArgType::Point, false);
    if (cell == nullptr)
        return ScmdBadArg(n);
    std::memcpy(&out, cell->address, sizeof out);
    return 0;
}

int ScmdArgLongs(int n, std::span<std::int32_t> out)
{
    const TavorArray* a = ArrayOf(n, sizeof(std::int32_t), out.size(), false);
    if (a == nullptr)
        return ScmdBadArg(n);
    // An empty request can match an array whose data is null, which must not reach memcpy.
    // Otherwise the first elements are copied in storage order, whatever the dimensions.
    if (!out.empty())
        std::memcpy(out.data(), a->data, out.size_bytes());
    return 0;
}

int ScmdArgReals(int n, std::span<double> out)
{
    const TavorArray* a = ArrayOf(n, sizeof(double), out.size(), false);
    if (a == nullptr)
        return ScmdBadArg(n);
    if (!out.empty())
        std::memcpy(out.data(), a->data, out.size_bytes());
    return 0;
}

int ScmdArgArrayCount(int n, std::size_t elementSize, std::int32_t& count)
{
    const ScriptArg* cell = Typed(n, ArgType::Array, false);
    const std::int64_t c =
        cell != nullptr ? ArrayCount(*static_cast<const TavorArray*>(cell->address), elementSize) : -1;
    if (c < 0)
        return ScmdBadArg(n);
    // Reached only with a checked count of at most TAVOR_MAX_ELEMENTS; on failure the caller's
    // count stays unchanged.
    count = static_cast<std::int32_t>(c);
    return 0;
}

int ScmdArgRange(int n, std::int32_t& out, std::int32_t minimum, std::int32_t maximum)
{
    std::int32_t value = 0;
    if (ScmdArgLong(n, value) != 0)
        return -1;
    // Both limits are allowed values. The local copy keeps out untouched when the number is
    // refused.
    if (value < minimum || value > maximum)
        return ScmdBadArg(n);
    out = value;
    return 0;
}

// Success returns the index of the matching choice, so callers must test for -1, not for nonzero.
// With choices 2, 4 and 8, the value 4 returns 1. The comparison sees the value after ScmdArgShort
// has reduced it to 16 bits.
int ScmdArgChoice(int n, std::int16_t& out, std::span<const std::int16_t> choices)
{
    std::int16_t value = 0;
    if (ScmdArgShort(n, value) != 0)
        return -1;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == value) {
            out = value;
            return static_cast<int>(i);
        }
    return ScmdBadArg(n);
}

int ScmdArgTextRef(int n, std::string& out)
{
    const ScriptArg* cell = Typed(n, ArgType::Text, false);
    if (cell == nullptr)
        return ScmdBadArg(n);
    const std::string_view text = BoundedText(static_cast<const char*>(cell->address));
    // Unlike ScmdArgText, this reports an overlong text as a bad argument and keeps trailing
    // spaces.
    if (text.size() > kArgTextMax)
        return ScmdBadArg(n);
    out.assign(text);
    return 0;
}

int ScmdArgText(int n, std::size_t size, std::string& out)
{
    const ScriptArg* cell = Typed(n, ArgType::Text, false);
    if (cell == nullptr)
        return ScmdBadArg(n);
    const auto* p = static_cast<const char*>(cell->address);
    const std::size_t length = ::strnlen(p, size);
    // The size counts the terminating NUL: size 80 takes at most 79 characters. Trailing spaces
    // count too, since they are removed only afterwards.
    if (length >= size) {
        ErrSet(kErrTextTooLong);
        return -1;
    }
    std::string_view text(p, length);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    out.assign(text);
    return 0;
}

int ScmdArgLayerRef(int n, std::uint32_t checks, LayerRef* reference, ScriptLayerList* list)
{
    std::int32_t value = 0;
    if (ScmdArgLong(n, value) != 0)
        return -1;
    const LayerRef ref{static_cast<std::uint32_t>(value)};
    // The parts of the reference are checked before it is resolved, so ScmdLayerRefResolve sees
    // only list and item numbers within the limits.
    if (ref.List() < 1 || ref.List() > kScriptListCount || ref.Middle() != 0 || ref.Item() > kScriptListMax)
        return ScmdBadArg(n);
    if (ScmdLayerRefResolve(ref, checks, list) != 0)
        return ScmdBadArg(n);
    // The reference is optional and is written only after every check has passed.
    if (reference != nullptr)
        *reference = ref;
    return 0;
}

// Returns the number of cells, not a status. An n outside the frame gives the type of the empty
// cell.
int ScmdArgInfo(int n, ArgType& type)
{
    const ArgFrame* frame = CurrentFrame();
    type = ScmdArg(n).type;
    return frame != nullptr ? frame->count : 0;
}

int ScmdPutLong(int n, std::int32_t value)
{
    const ScriptArg* cell = Typed(n, ArgType::Long, true);
    if (cell == nullptr)
        return ScmdBadArg(n);
    // Casting const away is sound because Typed demanded a writable cell, which ArgCell makes only
    // from a non-const pointer.
    std::memcpy(const_cast<void*>(cell->address), &value, sizeof value);
    return 0;
}

int ScmdPutReal(int n, double value)
{
    const ScriptArg* cell = Typed(n, ArgType::Real, true);
    if (cell == nullptr)
        return ScmdBadArg(n);
    std::memcpy(const_cast<void*>(cell->address), &value, sizeof value);
    return 0;
}

int ScmdPutPoint(int n, TavorPoint value)
{
    const ScriptArg* cell = Typed(n, ArgType::Point, true);
    if (cell == nullptr)
        return ScmdBadArg(n);
    std::memcpy(const_cast<void*>(cell->address), &value, sizeof value);
    return 0;
}

int ScmdPutAddress(int n, std::intptr_t value)
{
    const ScriptArg* cell = Typed(n, ArgType::Address, true);
    if (cell == nullptr)
        return ScmdBadArg(n);
    std::memcpy(const_cast<void*>(cell->address), &value, sizeof value);
    return 0;
}

int ScmdPutLongs(int n, std::span<const std::int32_t> values)
{
    const TavorArray* a = ArrayOf(n, sizeof(std::int32_t), values.size(), true);
    if (a == nullptr)
        return ScmdBadArg(n);
    // Writes only as many elements as were given; the rest of a longer array keeps its values.
    if (!values.empty())
        std::memcpy(a->data, values.data(), values.size_bytes());
    return 0;
}

int ScmdPutReals(int n, std::span<const double> values)
{
    const TavorArray* a = ArrayOf(n, sizeof(double), values.size(), true);
    if (a == nullptr)
        return ScmdBadArg(n);
    if (!values.empty())
        std::memcpy(a->data, values.data(), values.size_bytes());
    return 0;
}

int ScmdPutText(int n, std::string_view text)
{
    const ScriptArg* cell = Typed(n, ArgType::TextOut, true);
    if (cell == nullptr)
        return ScmdBadArg(n);
    const auto* buffer = static_cast<const TavorText*>(cell->address);
    // A negative size must be refused before the cast below, where it would become a huge one.
    if (buffer->data == nullptr || buffer->size <= 0)
        return ScmdBadArg(n);
    // Room for the NUL is required: 10 characters need a size of 11. A text that does not fit is
    // not cut, and the buffer stays as it was.
    if (text.size() >= static_cast<std::size_t>(buffer->size)) {
        ErrSet(kErrTextTooLong);
        return -1;
    }
    std::memcpy(buffer->data, text.data(), text.size());
    buffer->data[text.size()] = '\0';
    return 0;
}

// Always returns -1, so callers can return its result directly. It reads the cell through ScmdArg
// and therefore also works for a missing argument or one of the wrong type.
int ScmdBadArg(int n)
{
    const ScriptArg& cell = ScmdArg(n);
    // Messages count arguments from 1, the code from 0.
    const int position = n + 1;
    std::string text;
    if (cell.type == ArgType::Long && cell.address != nullptr) {
        std::int32_t value = 0;
        std::memcpy(&value, cell.address, sizeof value);
        text = MsgFormat(MessageNumber{kMsgScriptBadNumber}, value, position);
    } else {
        // Stays empty for a null address and for types other than Text and Real, so the message
        // then shows no value.
        std::string shown;
        if (cell.address != nullptr) {
            if (cell.type == ArgType::Text) {
                shown.assign(BoundedText(static_cast<const char*>(cell.address)).substr(0, kArgTextMax));
            } else if (cell.type == ArgType::Real) {
                double value = 0;
                std::memcpy(&value, cell.address, sizeof value);
                shown = MsgFormat("%g", value);
            }
        }
        text = MsgFormat(MessageNumber{kMsgScriptBadText}, shown, position);
    }
    ErrSet(kErrValueRefused, text, ErrArgKind::Text);
    return -1;
}

int ScmdArgError(int n, std::uint16_t error, std::uint8_t item)
{
    // The item fills the low byte of the message number: item 0x12 selects message 0x5312.
    std::string text = MsgFormat(MessageNumber{static_cast<std::uint16_t>(0x5300 | item)}, n + 1);
    if (text.size() > kArgErrorTextMax)
        text.resize(kArgErrorTextMax);
    // The top four bits are forced to 7 and the low twelve are kept: 0x1234 becomes 0x7234.
    ErrSet(ErrorCode{static_cast<std::uint16_t>(0x7000 | (error & 0x0FFF))}, text, ErrArgKind::Text);
    return -1;
}
