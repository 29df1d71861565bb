// Running compiled expressions: the value stack, the operators and their type rules, the cache of
// compiled texts and the evaluation entry.
//
// Every evaluation runs on one value stack of 29 slots; a nested one (EVAL, TYPE, or an
// evaluation started while a field is read) continues above the values of the one it is nested
// in, as its program was compiled for. Map mode (no work area) honours missing values; engine mode
// treats them as ordinary values.
#include "adl/eval.h"
#include "adl/pool.h"
#include "program.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <memory>
#include <new>

namespace {

/// Outermost and nested evaluations share at most this many result slots (each nesting takes
/// an operator entry, so no more can be active).
constexpr int kMaxNesting = kAdlOperatorStackSize + 1;

/// Numbers further apart than this times the larger magnitude compare in plain order.
constexpr double kPlainOrderMargin = 4e-14;

std::array<AdlValue, kAdlValueStackSize + 1>& Values()
{
    static std::array<AdlValue, kAdlValueStackSize + 1> values;
    return values;
}

std::array<AdlValue, kMaxNesting>& Results()
{
    static std::array<AdlValue, kMaxNesting> results;
    return results;
}

// ---- The cache of compiled texts ----

struct CacheEntry
{
    std::string text;
    std::size_t hash = 0;
    bool partial = false;
    int opBase = 0;
    int valueBase = 0;
    std::uint64_t lastUse = 0;
    std::shared_ptr<Program> program;
};

struct Cache
{
    std::vector<CacheEntry> entries;
    std::size_t lastHit = 0;
    std::uint64_t clock = 0;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

bool Matches(const CacheEntry& entry, std::string_view text, bool partial, int opBase, int valueBase)
{
    return entry.partial == partial && entry.opBase == opBase && entry.valueBase == valueBase &&
           entry.text.size() == text.size() && std::memcmp(entry.text.data(), text.data(), text.size()) == 0;
}

std::shared_ptr<Program> CompiledProgram(std::string_view text, bool partial, int opBase, int valueBase)
{
    Cache& cache = TheCache();
    ++cache.clock;
    if (cache.lastHit < cache.entries.size()) {
        CacheEntry& entry = cache.entries[cache.lastHit];
        if (Matches(entry, text, partial, opBase, valueBase)) {
            entry.lastUse = cache.clock;
            return entry.program;
        }
    }
    const std::size_t hash = std::hash<std::string_view>{}(text);
    for (std::size_t i = 0; i < cache.entries.size(); ++i) {
        CacheEntry& entry = cache.entries[i];
        if (entry.hash == hash && Matches(entry, text, partial, opBase, valueBase)) {
            entry.lastUse = cache.clock;
            cache.lastHit = i;
            return entry.program;
        }
    }
    std::shared_ptr<Program> program = Compile(text, partial, opBase, valueBase);
    CacheEntry fresh{std::string(text), hash, partial, opBase, valueBase, cache.clock, program};
    std::size_t slot = cache.entries.size();
    if (slot >= kAdlCacheSize) {
        slot = 0;
        for (std::size_t i = 1; i < cache.entries.size(); ++i)
            if (cache.entries[i].lastUse < cache.entries[slot].lastUse)
                slot = i;
        cache.entries[slot] = std::move(fresh);
    } else {
        cache.entries.push_back(std::move(fresh));
    }
    cache.lastHit = slot;
    return program;
}

// ---- Operators ----

bool Is(const AdlValue& v, ValueKind kind)
{
    return v.kind == kind;
}

bool Both(const AdlValue& a, const AdlValue& b, ValueKind kind)
{
    return a.kind == kind && b.kind == kind;
}

[[noreturn]] void TypeError()
{
    AdlRaiseCode(kAdlErrType);
}

bool MissingNumber(const AdlValue& v, bool map)
{
    return map && AdlIsMissingNumber(v.number);
}

bool MissingDate(const AdlValue& v, bool map)
{
    return map && v.day == kMissingDay;
}

bool MissingLogical(std::uint8_t b, bool map)
{
    return map && b == kMissingLogical;
}

/// A day number moved by a number of days, truncated toward zero and kept within 32 bits.
std::int32_t AddDays(std::int32_t day, double days)
{
    const double moved = static_cast<double>(day) + std::trunc(days);
    if (!(moved >= INT32_MIN))
        return INT32_MIN;
    if (moved > INT32_MAX)
        return INT32_MAX;
    return static_cast<std::int32_t>(moved);
}

std::size_t TrailingBlanks(std::string_view s)
{
    std::size_t n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == ' ')
        ++n;
    return n;
}

AdlValue Concatenate(const AdlValue& left, const AdlValue& right, bool moveBlanks)
{
    const std::string_view l = left.Chars(), r = right.Chars();
    const std::size_t length = l.size() + r.size();
    if (length > kAdlTextMax)
        AdlRaiseCode(kAdlErrTextTooLong);
    const std::size_t blanks = moveBlanks ? TrailingBlanks(l) : 0;
    char* p = AdlPoolAlloc(length + 1);
    // An empty text may have no characters at all: memcpy is never given its null.
    if (l.size() > blanks)
        std::memcpy(p, l.data(), l.size() - blanks);
    if (!r.empty())
        std::memcpy(p + l.size() - blanks, r.data(), r.size());
    std::memset(p + length - blanks, ' ', blanks);
    p[length] = '\0';
    return AdlValue::Text({p, length});
}

void Add(AdlValue& a, const AdlValue& b, bool map)
{
    if (Both(a, b, ValueKind::Text)) {
        a = Concatenate(a, b, false);
    } else if (Both(a, b, ValueKind::Number)) {
        a.number = MissingNumber(a, map) || MissingNumber(b, map) ? kMissingNumber : a.number + b.number;
    } else if (Is(a, ValueKind::Date) && Is(b, ValueKind::Number)) {
        a.day = MissingDate(a, map) || MissingNumber(b, map) ? kMissingDay : AddDays(a.day, b.number);
    } else if (Is(a, ValueKind::Number) && Is(b, ValueKind::Date)) {
        const bool missing = MissingNumber(a, map) || MissingDate(b, map);
        a = AdlValue::Date(missing ? kMissingDay : AddDays(b.day, a.number));
    } else if (Both(a, b, ValueKind::Date)) {
        AdlRaiseCode(kAdlErrDateArithmetic);
    } else {
        TypeError();
    }
}

void Subtract(AdlValue& a, const AdlValue& b, bool map)
{
    if (Both(a, b, ValueKind::Text)) {
        a = Concatenate(a, b, true);
    } else if (Both(a, b, ValueKind::Number)) {
        a.number = MissingNumber(a, map) || MissingNumber(b, map) ? kMissingNumber : a.number - b.number;
    } else if (Is(a, ValueKind::Date) && Is(b, ValueKind::Number)) {
        a.day = MissingDate(a, map) || MissingNumber(b, map) ? kMissingDay : AddDays(a.day, -b.number);
    } else if (Both(a, b, ValueKind::Date)) {
        const bool missing = MissingDate(a, map) || MissingDate(b, map);
        a = AdlValue::Number(missing ? kMissingNumber : static_cast<double>(std::int64_t{a.day} - b.day));
    } else if (Is(a, ValueKind::Number) && Is(b, ValueKind::Date)) {
        AdlRaiseCode(kAdlErrDateArithmetic);
    } else {
        TypeError();
    }
}

void Arithmetic(Op op, AdlValue& a, const AdlValue& b, bool map)
{
    if (!Both(a, b, ValueKind::Number))
        TypeError();
    if (MissingNumber(a, map) || MissingNumber(b, map)) {
        a.number = kMissingNumber;
        return;
    }
    switch (op) {
    case Op::Multiply:
        a.number *= b.number;
        break;
    case Op::Divide:
        if (b.number == 0.0) {
            if (!map)
                AdlRaiseCode(kAdlErrDivideByZero);
            a.number = kMissingNumber;
        } else {
            a.number /= b.number;
        }
        break;
    default: // power
        a.number = b.number == 0.0 ? 1.0 : std::pow(a.number, b.number);
        break;
    }
}

void Contains(AdlValue& a, const AdlValue& b)
{
    if (!Both(a, b, ValueKind::Text))
        TypeError();
    a = AdlValue::Logical(b.Chars().find(a.Chars()) != std::string_view::npos ? 1 : 0);
}

/// True for a logical that is set: non-zero and, in map mode, not missing.
bool IsTrue(std::uint8_t b, bool map)
{
    return b != 0 && !MissingLogical(b, map);
}

void Logic(Op op, AdlValue& a, const AdlValue& b, bool map)
{
    if (!Both(a, b, ValueKind::Logical))
        TypeError();
    const std::uint8_t l = a.logical, r = b.logical;
    if (MissingLogical(l, map) || MissingLogical(r, map)) {
        // One true side decides an .OR. and one false side an .AND.; otherwise the result is
        // unknown. Any set byte counts as true, so ISDIGIT('1') .OR. MISSINGL() is true.
        if (op == Op::Or)
            a.logical = IsTrue(l, map) || IsTrue(r, map) ? 1 : kMissingLogical;
        else
            a.logical = (l == 0 || r == 0) ? 0 : kMissingLogical;
        return;
    }
    a.logical = op == Op::Or ? ((l != 0 || r != 0) ? 1 : 0) : ((l != 0 && r != 0) ? 1 : 0);
}

/// The outcome of comparing two numbers when it needs no look at their binary exponents, 0 when it
/// does. Two numbers compare by the difference of their mantissas when their exponents are equal
/// (equal within 1e-14) and by plain order otherwise. Equal numbers are equal; when they differ by
/// more than 2e-14 times the larger magnitude, the mantissas of equal exponents differ by more
/// than 1e-14 (a mantissa is the number over 2^e with 2^e at most twice its magnitude) and the
/// difference has the sign of the plain order, so plain order is the outcome either way. The
/// bound here is twice that, for the rounding of the product; anything nearer, and infinities
/// and NaNs that the bound cannot judge, go the exponent way.
int PlainOrder(double left, double right)
{
    if (left == right && std::isfinite(left))
        return 2;
    const double difference = left - right;
    if (std::fabs(difference) > kPlainOrderMargin * std::max(std::fabs(left), std::fabs(right)))
        return difference > 0 ? 4 : 1;
    return 0;
}

void Compare(AdlValue& a, const AdlValue& b, std::uint16_t mask, bool map)
{
    const bool numbers = Both(a, b, ValueKind::Number);
    if (!numbers && !Both(a, b, ValueKind::Date) && !Both(a, b, ValueKind::Text))
        TypeError();
    // Engine mode has no missing numbers, so most number pairs are settled in plain order here.
    int outcome = numbers && !map ? PlainOrder(a.number, b.number) : 0;
    if (outcome == 0)
        outcome = AdlCompareValues(a, b);
    a = AdlValue::Logical(outcome < 0 ? kMissingLogical : ((outcome & mask) != 0 ? 1 : 0));
}

void Negate(AdlValue& a, bool map)
{
    if (!Is(a, ValueKind::Number))
        TypeError();
    if (!MissingNumber(a, map))
        a.number = -a.number;
}

void Not(AdlValue& a, bool map)
{
    if (!Is(a, ValueKind::Logical))
        TypeError();
    if (!MissingLogical(a.logical, map))
        a.logical = a.logical == 0 ? 1 : 0;
}

void Subscript(const AdlValue& index, bool subscriptedIsName)
{
    if (!Is(index, ValueKind::Number) || !subscriptedIsName)
        TypeError();
    AdlRaiseCode(kAdlErrSubscript);
}

/// Publishes where the stacks stand, for an evaluation nested inside a field read or a function.
void MarkStacks(const Instr& instr)
{
    EvalState& state = TheEvalState();
    state.valueTop = instr.top;
    state.opDepth = instr.ops;
}

void CallFunction(const Instr& instr, Program& program)
{
    AdlValue* values = Values().data();
    const int f = instr.arg;
    MarkStacks(instr);
    for (int i = instr.b - 1; i >= 0; --i) {
        AdlValue& arg = values[instr.a + i];
        if (arg.kind == ValueKind::Name)
            AdlResolveName(arg, arg.text.nameSlot < program.fields.size() ? &program.fields[arg.text.nameSlot]
                                                                          : nullptr);
        AdlCheckType(arg, FunctionArgumentKinds(f, i));
    }
    AdlBuiltin(f, values + instr.a, instr.b, CallSite{instr.ops, instr.a});
}

/// Runs an instruction of two operands, both resolved; the result replaces the first.
void RunBinary(const Instr& instr, AdlValue& a, AdlValue& b, bool map)
{
    switch (instr.op) {
    case Op::Compare:
        Compare(a, b, instr.arg, map);
        break;
    case Op::Contains:
        Contains(a, b);
        break;
    case Op::Add:
        Add(a, b, map);
        break;
    case Op::Subtract:
        Subtract(a, b, map);
        break;
    case Op::And:
    case Op::Or:
        Logic(instr.op, a, b, map);
        break;
    default: // Multiply, Divide, Power
        Arithmetic(instr.op, a, b, map);
        break;
    }
}

/// Runs a program; returns the result, or a value of kind None.
AdlValue Run(Program& program)
{
    AdlValue* values = Values().data();
    const bool map = MapModeNow();
    auto resolve = [&](AdlValue& v, const Instr& instr) {
        if (v.kind == ValueKind::Name) {
            MarkStacks(instr);
            AdlResolveName(v, v.text.nameSlot < program.fields.size() ? &program.fields[v.text.nameSlot]
                                                                      : nullptr);
        }
    };
    for (const Instr& instr : program.code) {
        AdlValue& a = values[instr.a];
        AdlValue& b = values[instr.a + 1];
        switch (instr.op) {
        case Op::Load:
            a = program.constants[instr.arg];
            break;
        case Op::Resolve:
            resolve(a, instr);
            break;
        case Op::Negate:
            resolve(a, instr);
            Negate(a, map);
            break;
        case Op::Not:
            resolve(a, instr);
            Not(a, map);
            break;
        case Op::Compare:
        case Op::Contains:
        case Op::Multiply:
        case Op::Divide:
        case Op::Power:
        case Op::Add:
        case Op::Subtract:
        case Op::And:
        case Op::Or:
            resolve(a, instr);
            resolve(b, instr);
            RunBinary(instr, a, b, map);
            break;
        case Op::Call:
            CallFunction(instr, program);
            break;
        case Op::Subscript:
            Subscript(b, instr.b != 0);
            break;
        case Op::Alias:
            AdlRaiseCode(kAdlErrAlias);
        case Op::Raise:
            AdlRaiseCode(instr.arg);
        case Op::Done:
            return instr.b ? a : AdlValue{};
        }
    }
    return AdlValue{};
}

/// A result that outlives its program: names and texts that point into the program are copied
/// into the pool.
AdlValue Detach(AdlValue value, const Program& program)
{
    if (value.kind != ValueKind::Text && value.kind != ValueKind::Name)
        return value;
    const char* begin = program.chars.data();
    const char* chars = value.text.chars;
    if (chars >= begin && chars <= begin + program.chars.size()) {
        const AdlValue copy = PoolText(value.Chars());
        value.text.chars = copy.text.chars;
        value.text.nameSlot = kNoNameSlot;
    }
    return value;
}

/// Restores the work area and the published stack position when an evaluation ends.
class StateGuard
{
public:
    explicit StateGuard(AdlWorkArea* workArea) : state_(TheEvalState()), saved_(state_)
    {
        state_.workArea = workArea;
    }
    ~StateGuard()
    {
        state_.workArea = saved_.workArea;
        state_.valueTop = saved_.valueTop;
        state_.opDepth = saved_.opDepth;
    }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    EvalState& state_;
    EvalState saved_;
};

/// Counts an evaluation's nesting for its lifetime.
class DepthGuard
{
public:
    explicit DepthGuard(EvalState& state) : state_(state) { ++state_.depth; }
    ~DepthGuard() { --state_.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    EvalState& state_;
};

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

const AdlValue* AdlEvaluate(std::string_view text, std::size_t* end, AdlWorkArea* workArea, AdlCode& error,
                            std::string* message)
{
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    EvalState& state = TheEvalState();
    const bool outermost = state.depth == 0;
    const int opBase = outermost ? 0 : state.opDepth;
    const int valueBase = outermost ? 0 : state.valueTop + 1;
    const int depth = state.depth;
    AdlValue& result = Results()[static_cast<std::size_t>(std::min(depth, kMaxNesting - 1))];
    result = AdlValue{};
    error = 0;
    DepthGuard nesting(state);
    AdlTrapFrame frame;
    try {
        if (outermost)
            AdlPoolReset();
        StateGuard guard(workArea);
        if (depth >= kMaxNesting - 1 || valueBase > kAdlValueStackSize)
            AdlRaiseCode(kAdlErrStackFull);
        const std::shared_ptr<Program> program = CompiledProgram(text, end != nullptr, opBase, valueBase);
        result = Detach(Run(*program), *program);
        if (end != nullptr)
            *end = program->end;
    } catch (const AdlError& raised) {
        if (!frame.Owns(raised))
            throw;
        error = raised.Code();
        if (message != nullptr)
            *message = raised.Message();
    } catch (const std::bad_alloc&) {
        error = kAdlErrNoMemory;
    }
    return &result;
}

bool AdlEvaluating()
{
    return TheEvalState().depth > 0;
}

AdlCompiledExpression::AdlCompiledExpression(std::string_view text)
    : text_(text.substr(0, std::min(text.size(), text.find('\0'))))
{
}

AdlCompiledExpression::~AdlCompiledExpression() = default;

const AdlValue& AdlCompiledExpression::Evaluate(AdlWorkArea* workArea)
{
    EvalState& state = TheEvalState();
    if (state.depth != 0) {
        // Nested, the values start above the outer evaluation's: the general path compiles for that.
        AdlCode error = 0;
        std::string message;
        const AdlValue* value = AdlEvaluate(text_, nullptr, workArea, error, &message);
        if (error != 0)
            AdlRaise(error, message);
        return *value;
    }
    AdlValue& result = Results()[0];
    result = AdlValue{};
    DepthGuard nesting(state);
    try {
        AdlPoolReset();
        StateGuard guard(workArea);
        if (!program_)
            program_ = Compile(text_, false, 0, 0);
        result = Detach(Run(*program_), *program_);
    } catch (const std::bad_alloc&) {
        AdlRaiseCode(kAdlErrNoMemory);
    }
    return result;
}

AdlValue EvaluateNested(std::string_view text, const CallSite& site)
{
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    StateGuard guard(TheEvalState().workArea);
    const std::shared_ptr<Program> program = CompiledProgram(text, false, site.opDepth, site.valueSlot);
    return Detach(Run(*program), *program);
}

int AdlCompareValues(const AdlValue& left, const AdlValue& right)
{
    const bool map = MapModeNow();
    switch (left.kind) {
    case ValueKind::Number: {
        if (MissingNumber(left, map) || MissingNumber(right, map))
            return -1;
        if (const int plain = PlainOrder(left.number, right.number))
            return plain;
        int le = 0, re = 0;
        const double lm = std::frexp(left.number, &le), rm = std::frexp(right.number, &re);
        if (le == re) {
            const double d = lm - rm;
            return std::fabs(d) < 1e-14 ? 2 : (d > 0 ? 4 : 1);
        }
        return right.number < left.number ? 4 : 1;
    }
    case ValueKind::Date:
        if (MissingDate(left, map) || MissingDate(right, map))
            return -1;
        if (left.day != kEmptyDay && right.day != kEmptyDay)
            return left.day == right.day ? 2 : (left.day > right.day ? 4 : 1);
        return (left.day == kEmptyDay && right.day == kEmptyDay) ? 7 : 0;
    default: {
        std::string_view l = left.Chars(), r = right.Chars();
        l.remove_suffix(TrailingBlanks(l));
        r.remove_suffix(TrailingBlanks(r));
        const std::size_t n = std::min(l.size(), r.size());
        int c = CollateCompareN(l, r, n);
        if (c == 0)
            c = l.size() < r.size() ? -1 : (l.size() > r.size() ? 1 : 0);
        return c < 0 ? 1 : (c == 0 ? 2 : 4);
    }
    }
}

int AdlFindFunction(std::string_view name)
{
    const int f = LookupFunction(name);
    if (f < 0)
        AdlRaiseCode(kAdlErrUnknownFunction);
    return f;
}

const AdlValue& AdlCheckType(const AdlValue& value, KindMask mask)
{
    if ((static_cast<KindMask>(value.kind) & mask & kKindsAny) == 0)
        TypeError();
    return value;
}

double AdlScanNumber(std::string_view text, std::size_t& end)
{
    static constexpr std::string_view kNumberChars = "+-.0123456789Ee";
    std::size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    std::size_t stop = start;
    while (stop < text.size() && kNumberChars.find(text[stop]) != std::string_view::npos)
        ++stop;
    // The run holds no letters but E, so the conversion can read neither hexadecimal numbers nor
    // infinities; it is made in the C locale, so '.' is the decimal point everywhere.
    char run[320];
    const std::size_t length = std::min(stop - start, sizeof run - 1);
    std::memcpy(run, text.data() + start, length);
    run[length] = '\0';
    char* converted = run;
    const double x = strtod_l(run, &converted, CLocale());
    end = converted == run ? 0 : start + static_cast<std::size_t>(converted - run);
    return x;
}

std::optional<std::string> AdlScanName(std::string_view text, std::size_t& cursor)
{
    auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    std::size_t stop = cursor;
    while (stop < text.size() && isNameChar(text[stop]))
        ++stop;
    if (stop == cursor)
        return std::nullopt;
    std::string name(text.substr(cursor, stop - cursor));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    cursor = stop;
    return name;
}

void AdlCacheClear()
{
    TheCache() = Cache{};
}
