// Compiling key expressions; see keyeval.h.
#include "adl/keyeval.h"

#include "adl/error.h"
#include "adl/workarea.h"

#include <cctype>

namespace {

// The slot is built on first use, so a compiler can be installed even during another file's static
// initialization.
KeyCompiler& Compiler()
{
    static KeyCompiler compiler;
    return compiler;
}

/// A key that is one column of the table, read straight from the record's text.
class ColumnKey : public KeyExpression
{
public:
    explicit ColumnKey(int column) : column_(column) {}

    void Evaluate(WorkArea& area, KeyValue& out) override
    {
        const AdlValue value = WaGetField(area, column_);
        // Only the member that matches the kind is refreshed; the other keeps what an earlier
        // record left, so read the kind first.
        out.kind = value.kind;
        switch (value.kind) {
        case ValueKind::Text:
            out.text.assign(value.Chars());
            break;
        case ValueKind::Number:
            out.number = value.number;
            break;
        case ValueKind::Date:
            // A date shares the number member, as its day number.
            out.number = value.day;
            break;
        default:
            break; // logicals and memos are refused by the caller
        }
    }

private:
    int column_;
};

std::string_view Trimmed(std::string_view text)
{
    // The cast matters: std::isspace is undefined for a negative char.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

/// The column that a bare name means, or -1.
int ColumnOf(const WorkArea& area, std::string_view text)
{
    // Only the ends are trimmed: " city " finds CITY, while "city + name" matches no column and
    // goes on to the installed compiler.
    const std::string_view name = Trimmed(text);
    const auto fields = WaFieldDescriptors(area);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i].name;
        // Equal lengths rule out prefixes and keep field[k] in range below.
        if (field.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(field[k])) ==
                   std::toupper(static_cast<unsigned char>(name[k]));
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void EngSetKeyCompiler(KeyCompiler compiler)
{
    Compiler() = std::move(compiler);
}

std::unique_ptr<KeyExpression> EngCompileKey(WorkArea& area, std::string_view text)
{
    // Columns are tried first, so a bare name works with no compiler installed. Column 0 is valid,
    // hence the test against zero.
    if (const int column = ColumnOf(area, text); column >= 0)
        return std::make_unique<ColumnKey>(column);
    if (!Compiler())
        AdlRaise(kAdlErrInternal, text);
    return Compiler()(area, text);
}
