// The scanner: one operator-precedence pass over the text with an operator stack of 15 entries
// and a value stack of 29 slots, emitting the operand loads and reductions it performs.
//
// The scan itself never depends on field values: which tokens follow, how they reduce, and how
// many values are on the stack at every point follow from the text alone. Only the values do,
// and the emitted program computes them. Where the scan fails it emits a Raise and stops.
#include "adl/error.h"
#include "adl/eval.h"
#include "program.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

// Compiles an expression text into a Program, a list of instructions with its constants. Parse
// reads the text token by token: ScanOperand loads operands into value slots, and Operator keeps
// operators in entries_ until one that binds no tighter, a closing bracket or the end of the text
// makes Reduce emit their instruction. depth_ and opDepth_ follow the stack depths the
// instructions are emitted for, starting at the bases given by the caller. A name is loaded
// unresolved and isName_ remembers its slot, so that calls and subscripts can tell a name from a
// value. Fail emits a Raise and throws Stop, which Run catches, so a faulty text still yields a
// program.
enum Token : std::uint8_t
{
    // The values 0 to 26 are positions in kTokens, because FindToken returns the index it found.
    // Reordering the table means renumbering here.
    kTokNotEqualHash = 0,
    kTokContains = 1,
    kTokLParen = 2,
    kTokRParen = 3,
    kTokPowerStars = 4,
    kTokMultiply = 5,
    kTokPlus = 6,
    kTokComma = 7,
    kTokAlias = 8,
    kTokMinus = 9,
    kTokAnd = 10,
    kTokNot = 11,
    kTokOr = 12,
    kTokLBracket = 13,
    kTokRBracket = 14,
    kTokDivide = 15,
    kTokLessEqual = 16,
    kTokNotEqualAngle = 17,
    kTokLess = 18,
    kTokEqualDouble = 19,
    kTokEqual = 20,
    kTokGreaterEqual = 21,
    kTokGreater = 22,
    kTokPowerCaret = 23,
    kTokNotEqualBangDouble = 24,
    kTokNotEqualBang = 25,
    kTokBang = 26,
    // Has no entry in kTokens; StartCall pushes it in place of '(' when a name comes before the
    // parenthesis.
    kTokCall = 27,
    // The lowest entry of an expression. Its level 0 is below that of each token, so the reducing
    // loops stop at it.
    kTokBottom = 0xFF,
    kTokNone = 0xFE,
};

// Precedence bytes: bits 0-5 the level, bit 6 allowed between operands, bit 7 before one.
constexpr std::uint8_t kLevelMask = 0x3F;
// For example '+' is 0xE3: both position bits and level 35. ".NOT." is 0x99: allowed before an
// operand, not between two, at level 25, so it takes in a comparison (30) but not an ".AND." (20).
constexpr std::uint8_t kBetween = 0x40;
constexpr std::uint8_t kBefore = 0x80;
// Raises a prefix sign from level 35 to 55, above the 45 of '^', so "-2^2" negates first and then
// squares.
constexpr std::uint8_t kPrefixSignBoost = 20;
// The level shared by round and square brackets. Operators and the comma are above it, so reducing
// while the level is higher stops at the nearest open bracket.
constexpr std::uint8_t kBracketLevel = 5;

// The text is in upper case, since FindToken folds the input and not the table. A longer token has
// to come before its own prefix, such as "**" before "*" and "!==" before "!=".
struct TokenDef
{
    const char* text;
    std::uint8_t length;
    std::uint8_t precedence;
};

// Searched in this order; the first that is a prefix of the text wins.
constexpr std::array<TokenDef, 27> kTokens{{
    {"#", 1, 0x5E},     {"$", 1, 0x5E},     {"(", 1, 0xC5},    {")", 1, 0x45},  {"**", 2, 0x6D},
    {"*", 1, 0x68},     {"+", 1, 0xE3},     {",", 1, 0x4A},    {"->", 2, 0x77}, {"-", 1, 0xE3},
    {".AND.", 5, 0x54}, {".NOT.", 5, 0x99}, {".OR.", 4, 0x4F}, {"[", 1, 0x45},  {"]", 1, 0x45},
    {"/", 1, 0x68},     {"<=", 2, 0x5E},    {"<>", 2, 0x5E},   {"<", 1, 0x5E},  {"==", 2, 0x5E},
    {"=", 1, 0x5E},     {">=", 2, 0x5E},    {">", 1, 0x5E},    {"^", 1, 0x6D},  {"!==", 3, 0x5E},
    {"!=", 2, 0x5E},    {"!", 1, 0x99},
}};

// Outcome masks of the comparisons: less 1, equal 2, greater 4.
constexpr std::uint16_t kLess = 1, kEqual = 2, kGreater = 4;

struct Entry
{
    std::uint8_t code;
    std::uint8_t precedence;
    int count;    // values on the stack that belong to the entry so far
    int function; // the innermost enclosing call's function, -1 outside calls
};

int Level(std::uint8_t precedence)
{
    return precedence & kLevelMask;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Thrown inside the compiler once a Raise has been emitted: the rest of the text is never read.
struct Stop
{
};

class Compiler
{
public:
    Compiler(std::string_view text, bool partial, int opBase, int valueBase)
        : text_(text), partial_(partial), opDepth_(opBase), depth_(valueBase)
    {
    }

    // Also ends normally after a Stop: the instructions up to the Raise, Subscript or Alias are
    // kept, and their text constants still need their pointers.
    std::unique_ptr<Program> Run()
    {
        try {
            Parse();
        } catch (const Stop&) {
        }
        FixTextPointers();
        // The Program stays at its heap address when the unique_ptr moves, so the pointers just
        // set into its chars remain valid.
        return std::move(program_);
    }

private:
    std::string_view text_;
    bool partial_;
    std::size_t pos_ = 0;
    int opDepth_;
    int depth_;
    bool seen_ = false; // a complete operand has just been read
    std::vector<Entry> entries_;
    std::vector<bool> isName_; // per slot above the base: holds a name not yet resolved
    std::unique_ptr<Program> program_ = std::make_unique<Program>();

    Entry& Top() { return entries_.back(); }

    // Records the depths as they are at the time of the call, so Load, Call and Handler emit
    // before they change depth_.
    void Emit(Op op, int a, int b = 0, std::uint16_t arg = 0)
    {
        Instr instr;
        instr.op = op;
        instr.a = static_cast<std::uint8_t>(a);
        instr.b = static_cast<std::uint8_t>(b);
        instr.top = static_cast<std::uint8_t>(depth_);
        instr.ops = static_cast<std::uint8_t>(opDepth_);
        instr.arg = arg;
        program_->code.push_back(instr);
    }

    [[noreturn]] void Fail(AdlCode code)
    {
        Emit(Op::Raise, 0, 0, code);
        throw Stop{};
    }

    // Slots are numbered from the bottom of the whole value stack, not from valueBase; the vector
    // grows to reach them, and the gap is filled with false.
    void SetName(int slot, bool name)
    {
        if (static_cast<std::size_t>(slot) >= isName_.size())
            isName_.resize(static_cast<std::size_t>(slot) + 1, false);
        isName_[static_cast<std::size_t>(slot)] = name;
    }

    bool IsName(int slot) const
    {
        return slot >= 0 && static_cast<std::size_t>(slot) < isName_.size() &&
               isName_[static_cast<std::size_t>(slot)];
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }

    std::uint8_t FindToken() const
    {
        for (std::size_t t = 0; t < kTokens.size(); ++t) {
            const TokenDef& def = kTokens[t];
            // Keeps the comparison below from reading past the end of the text.
            if (text_.size() - pos_ < def.length)
                continue;
            bool match = true;
            for (std::size_t i = 0; i < def.length && match; ++i)
                match = Upper(text_[pos_ + i]) == def.text[i];
            if (match)
                return static_cast<std::uint8_t>(t);
        }
        return kTokNone;
    }

    void PushEntry(std::uint8_t code, std::uint8_t precedence, int count, int function)
    {
        entries_.push_back({code, precedence, count, function});
        ++opDepth_;
    }

    void PopEntry()
    {
        entries_.pop_back();
        --opDepth_;
    }

    // For "1+2*3" the '*' (40) binds tighter than the '+' (35) and is pushed on top of it. At the
    // end of the text Multiply is emitted for slots 1 and 2 and then Add for 0 and 1, which leaves
    // the result in slot 0 when valueBase is 0.
    void Parse()
    {
        if (opDepth_ >= kAdlOperatorStackSize)
            Fail(kAdlErrStackFull);
        PushEntry(kTokBottom, 0, 0, -1);
        const int base = depth_;
        for (;;) {
            SkipBlanks();
            if (pos_ >= text_.size())
                break;
            const std::uint8_t token = FindToken();
            // A comma is a separator only inside a call. Elsewhere it goes to ScanOperand, which
            // ends a partial scan there and fails a full one.
            if (token == kTokNone || (token == kTokComma && Top().function < 0)) {
                if (!ScanOperand())
                    break;
                continue;
            }
            if (token == kTokRParen)
                CloseParen();
            else if (token == kTokRBracket)
                CloseBracket();
            else
                Operator(token);
        }
        // Catches a text that ends after an operator, such as "1+". An empty text has just the
        // bottom entry and passes, to finish without a value.
        if (!seen_ && Top().code != kTokBottom)
            Fail(kAdlErrMissingOperand);
        while (Top().code != kTokBottom) {
            if (Top().code == kTokLParen || Top().code == kTokCall)
                Fail(kAdlErrUnclosedParen);
            if (Top().code == kTokLBracket)
                Fail(kAdlErrUnclosedSubscript);
            Reduce();
        }
        const bool hasValue = seen_ && depth_ > base;
        if (hasValue) {
            // A lone name as the whole expression has not been read by any operator, so it is
            // resolved here.
            Emit(Op::Resolve, depth_ - 1);
            SetName(depth_ - 1, false);
        }
        // In a partial scan this is where the caller's remaining text begins.
        program_->end = pos_;
        Emit(Op::Done, hasValue ? depth_ - 1 : 0, hasValue ? 1 : 0);
    }

    void CloseParen()
    {
        // A call may be closed without an operand, as in "F()"; an empty "()" may not.
        if (!seen_ && Top().code != kTokCall)
            Fail(kAdlErrMissingOperand);
        while (Level(Top().precedence) > kBracketLevel)
            Reduce();
        if (Top().code == kTokBottom)
            Fail(kAdlErrUnopenedBracket);
        if (Top().code == kTokCall) {
            Reduce();
        } else if (Top().code != kTokLParen) {
            Fail(kAdlErrBracketMismatch);
        } else {
            // The values inside the parentheses pass to the entry around them. In "F((1,2))" the
            // inner pair holds two values, and the call receives both as arguments.
            const int count = Top().count;
            PopEntry();
            Top().count += count;
        }
        ++pos_;
    }

    void CloseBracket()
    {
        if (!seen_)
            Fail(kAdlErrMissingOperand);
        while (Level(Top().precedence) > kBracketLevel)
            Reduce();
        if (Top().code == kTokBottom)
            Fail(kAdlErrUnopenedBracket);
        if (Top().code != kTokLBracket)
            Fail(kAdlErrBracketMismatch);
        // Reduce emits the Subscript and throws Stop, so the scan ends with the subscript.
        Reduce();
        ++pos_;
    }

    void Operator(std::uint8_t token)
    {
        const TokenDef& def = kTokens[token];
        pos_ += def.length;
        // Tested before any reduction could free an entry, and for a comma too, although it pushes
        // nothing. The bottom entry takes one place, so 14 open parentheses fit in an unused stack
        // of 15.
        if (opDepth_ >= kAdlOperatorStackSize)
            Fail(kAdlErrStackFull);
        // The same sign or parenthesis means different things by position: without a complete
        // operand before it, '-' negates and '(' groups; after one, '-' subtracts and '(' starts a
        // call.
        if (!seen_) {
            if (!(def.precedence & kBefore))
                Fail(kAdlErrOperatorForOperand);
            std::uint8_t precedence = def.precedence & static_cast<std::uint8_t>(~kBetween);
            if (token == kTokPlus || token == kTokMinus)
                precedence = static_cast<std::uint8_t>(precedence + kPrefixSignBoost);
            PushEntry(token, precedence, 0, Top().function);
            return;
        }
        if (token == kTokLParen) {
            StartCall();
        } else if (token == kTokLBracket) {
            // The value before the bracket was counted for the entry below; it now belongs to the
            // subscript.
            Top().count -= 1;
            PushEntry(kTokLBracket, def.precedence, 1, Top().function);
        } else {
            if (!(def.precedence & kBetween))
                Fail(kAdlErrNotAfterOperand);
            // Reducing on equal levels makes operators group from the left, '^' included: "2^3^2"
            // is (2^3)^2. A prefix operator returned above without reducing, since its operand is
            // still to come.
            while (Level(def.precedence) <= Level(Top().precedence))
                Reduce();
            // A comma is not pushed. Having reduced the argument before it, it leaves that value
            // counted in the enclosing entry, and the next argument adds to the count.
            if (token != kTokComma) {
                Top().count -= 1;
                PushEntry(token, def.precedence, 1, Top().function);
            }
        }
        seen_ = false;
    }

    // The function name has already been loaded like an operand. It is taken off the value stack
    // again, so the first argument, or the result of a call without arguments, goes into the same
    // slot.
    void StartCall()
    {
        Top().count -= 1;
        --depth_;
        if (!IsName(depth_))
            Fail(kAdlErrCallNotName);
        const std::string_view name(program_->chars.data() + program_->offsets[LastNameConstant(depth_)]);
        const int function = LookupFunction(name);
        if (function < 0)
            Fail(kAdlErrUnknownFunction);
        PushEntry(kTokCall, kTokens[kTokLParen].precedence, 0, function);
    }

    /// The constant index of the name that the slot holds (the last load into it).
    std::size_t LastNameConstant(int slot) const
    {
        // Searches backwards because earlier operands may have used the same slot; the latest Load
        // is the one that counts.
        for (std::size_t i = program_->code.size(); i > 0; --i) {
            const Instr& instr = program_->code[i - 1];
            if (instr.op == Op::Load && instr.a == slot)
                return instr.arg;
        }
        return 0; // unreachable: a name slot was loaded
    }

    void ResolveRange(int from, int to)
    {
        for (int slot = from; slot < to; ++slot) {
            if (IsName(slot)) {
                Emit(Op::Resolve, slot);
                SetName(slot, false);
            }
        }
    }

    void Reduce()
    {
        const Entry entry = Top();
        if (entry.code == kTokCall) {
            Call(entry);
        } else if (entry.code == kTokLBracket) {
            if (depth_ < 2)
                ADL_RAISE_INTERNAL();
            // Tells the instruction whether the subscripted slot still holds an unresolved name.
            Emit(Op::Subscript, depth_ - 2, IsName(depth_ - 2) ? 1 : 0);
            throw Stop{};
        } else {
            Handler(entry);
        }
        PopEntry();
        // Whatever the entry consumed, its one result now counts as a value of the entry below.
        Top().count += 1;
    }

    void Handler(const Entry& entry)
    {
        if (entry.code == kTokAlias) {
            Emit(Op::Alias, 0);
            throw Stop{};
        }
        // A prefix sign is pushed with count 0 and has 1 after its operand; a sign between
        // operands starts with 1 and reaches 2.
        const bool unary = entry.code == kTokNot || entry.code == kTokBang ||
                           ((entry.code == kTokMinus || entry.code == kTokPlus) && entry.count == 1);
        const int arity = unary ? 1 : 2;
        if (depth_ - arity < 0 || entry.count < 0)
            ADL_RAISE_INTERNAL();
        // Names among the entry's operands below those the operator reads are resolved first.
        ResolveRange(depth_ - entry.count, depth_ - arity);
        const int a = depth_ - arity;
        if (unary) {
            if (entry.code == kTokMinus)
                Emit(Op::Negate, a);
            else if (entry.code == kTokPlus)
                Emit(Op::Resolve, a);
            else
                Emit(Op::Not, a);
            SetName(a, false);
            return;
        }
        // The two operands may still be names here, as no Resolve is emitted for them. The mask is
        // filled in for each binary operator, though it describes a comparison.
        Emit(BinaryOp(entry.code), a, 0, CompareMask(entry.code));
        SetName(a, false);
        SetName(a + 1, false);
        --depth_;
    }

    static Op BinaryOp(std::uint8_t code)
    {
        switch (code) {
        case kTokContains:
            return Op::Contains;
        case kTokPowerStars:
        case kTokPowerCaret:
            return Op::Power;
        case kTokMultiply:
            return Op::Multiply;
        case kTokDivide:
            return Op::Divide;
        case kTokPlus:
            return Op::Add;
        case kTokMinus:
            return Op::Subtract;
        case kTokAnd:
            return Op::And;
        case kTokOr:
            return Op::Or;
        case kTokNot:
        case kTokBang:
            return Op::Not;
        default:
            return Op::Compare;
        }
    }

    // The outcomes are combined as bits: "<=" gives 1 | 2 = 3, and not equal gives 1 | 4 = 5.
    static std::uint16_t CompareMask(std::uint8_t code)
    {
        switch (code) {
        case kTokLess:
            return kLess;
        case kTokLessEqual:
            return kLess | kEqual;
        case kTokEqual:
        case kTokEqualDouble:
            return kEqual;
        case kTokGreaterEqual:
            return kGreater | kEqual;
        case kTokGreater:
            return kGreater;
        default: // the four spellings of not equal
            return kLess | kGreater;
        }
    }

    void Call(const Entry& entry)
    {
        const int count = entry.count;
        const FunctionSignature arity = FunctionArity(entry.function);
        if (count < arity.required || count > arity.required + arity.optional)
            Fail(kAdlErrArgumentCount);
        const int first = depth_ - count;
        if (first < 0)
            ADL_RAISE_INTERNAL();
        // With arguments the result replaces the first of them. Without, it needs a new slot,
        // which must still be free.
        if (count == 0 && depth_ >= kAdlValueStackSize)
            Fail(kAdlErrStackFull);
        Emit(Op::Call, first, count, static_cast<std::uint16_t>(entry.function));
        // Only the marks are cleared: no Resolve is emitted, so the Call receives names among its
        // arguments as names.
        for (int slot = first; slot < depth_; ++slot)
            SetName(slot, false);
        depth_ = first + 1;
        SetName(first, false);
        seen_ = true;
    }

    // constants, offsets and fields grow together and share one index. The characters are kept by
    // offset, because appending to chars may move them in memory; FixTextPointers turns the
    // offsets into pointers at the end.
    std::uint16_t AddConstant(const AdlValue& value, std::string_view chars)
    {
        program_->constants.push_back(value);
        program_->offsets.push_back(program_->chars.size());
        program_->chars.append(chars);
        program_->chars.push_back('\0');
        program_->fields.emplace_back();
        return static_cast<std::uint16_t>(program_->constants.size() - 1);
    }

    /// The constant of a name already loaded, so that each name has one field cache entry.
    std::optional<std::uint16_t> KnownName(std::string_view chars) const
    {
        const Program& p = *program_;
        for (std::size_t i = 0; i < p.constants.size(); ++i)
            if (p.constants[i].kind == ValueKind::Name &&
                std::string_view(p.chars.data() + p.offsets[i]) == chars)
                return static_cast<std::uint16_t>(i);
        return std::nullopt;
    }

    void Load(const AdlValue& value, std::string_view chars, bool name)
    {
        const std::optional<std::uint16_t> known = name ? KnownName(chars) : std::nullopt;
        const std::uint16_t index = known ? *known : AddConstant(value, chars);
        // The name carries its own constant index, which is also the index of its entry in fields.
        if (name)
            program_->constants[index].text.nameSlot = index;
        Emit(Op::Load, depth_, 0, index);
        SetName(depth_, name);
        ++depth_;
    }

    bool ScanOperand()
    {
        // Two operands in a row end a partial scan with pos_ still at the second one.
        if (seen_) {
            if (partial_)
                return false;
            Fail(kAdlErrTwoOperands);
        }
        if (depth_ >= kAdlValueStackSize)
            Fail(kAdlErrStackFull);
        const char c = text_[pos_];
        // Tested before numbers, because both can begin with a '.'.
        if (IsLogical()) {
            Load(AdlValue::Logical(Upper(text_[pos_ + 1]) == 'T' ? 1 : 0), {}, false);
            pos_ += 3;
        } else if (IsDigit(c) || c == '.' || c == '+' || c == '-') {
            std::size_t end = 0;
            const double x = AdlScanNumber(text_.substr(pos_), end);
            pos_ += end;
            // In "1.AND.2" the number scan may take the '.' that opens ".AND."; stepping back
            // returns it, so that FindToken sees the whole operator. ".OR." is handled the same
            // way.
            if (pos_ < text_.size() && std::strchr("AaOo", text_[pos_]) != nullptr && text_[pos_ - 1] == '.')
                --pos_;
            Load(AdlValue::Number(x), {}, false);
        } else if (IsLetter(c) || c == '_') {
            std::size_t cursor = pos_;
            const std::optional<std::string> name = AdlScanName(text_, cursor);
            pos_ = cursor;
            Load(AdlValue::Name({}), *name, true);
        } else if (c == '"' || c == '\'') {
            // A text runs to the next quote of the same kind, with no escape, so a text in single
            // quotes may contain double quotes and the other way round.
            const std::size_t close = text_.find(c, pos_ + 1);
            if (close == std::string_view::npos)
                Fail(kAdlErrUnterminatedText);
            const std::string_view chars = text_.substr(pos_ + 1, close - pos_ - 1);
            if (chars.size() > kAdlTextMax)
                Fail(kAdlErrTextTooLong);
            Load(AdlValue::Text({}), chars, false);
            pos_ = close + 1;
        } else {
            if (partial_)
                return false;
            Fail(kAdlErrBadCharacter);
        }
        Top().count += 1;
        seen_ = true;
        return true;
    }

    // Needs the exact three characters ".T." or ".F.", in either case; ".TRUE." does not match.
    bool IsLogical() const
    {
        if (text_.size() - pos_ < 3 || text_[pos_] != '.' || text_[pos_ + 2] != '.')
            return false;
        const char letter = Upper(text_[pos_ + 1]);
        return letter == 'T' || letter == 'F';
    }

    // Must run after the last AddConstant, when chars no longer moves. The length comes from
    // strlen, so a text that contains a NUL ends there.
    void FixTextPointers()
    {
        Program& p = *program_;
        for (std::size_t i = 0; i < p.constants.size(); ++i) {
            AdlValue& value = p.constants[i];
            if (value.kind == ValueKind::Text || value.kind == ValueKind::Name) {
                const char* chars = p.chars.data() + p.offsets[i];
                value.text.chars = chars;
                value.text.length = static_cast<std::uint16_t>(std::strlen(chars));
            }
        }
    }
};

} // namespace

// opBase and valueBase are the stack entries already in use. They count towards both limits, and
// the first operand goes into slot valueBase. With partial set, the scan may stop at text that
// doesn't continue the expression, and the program's end tells where.
std::unique_ptr<Program> Compile(std::string_view text, bool partial, int opBase, int valueBase)
{
    return Compiler(text, partial, opBase, valueBase).Run();
}
