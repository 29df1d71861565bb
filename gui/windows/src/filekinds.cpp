// File kinds and type lists. See filekinds.h.
#include "windows/filekinds.h"

#include "sys/charcase.h"
#include "sys/path.h"

#include <messages/bfnew.h>
#include <messages/db.h>
#include <string>

namespace {

// Sorts file names into kinds by extension and turns message texts into type lists for file
// dialogs. The kind lookup walks a fixed table, whose extensions come from messages or literals,
// and the first matching row decides. The type lists don't use that table: they come from
// consecutive message numbers.
struct KindRow
{
    MessageNumber extension; // 0: the literal below
    std::string_view literal;
    FdlgKind kind;
};

// Rows match as prefixes, ignoring case: .xl also takes .XLSX. A longer extension must therefore
// stand before a shorter one that begins it.
constexpr KindRow kKinds[] = {
    {kMsgExtProject, {}, FdlgKind::Project}, {kMsgExtProjectOld, {}, FdlgKind::Project},
    {kMsgExtMap, {}, FdlgKind::Project},     {kMsgExtMain, {}, FdlgKind::Geographic},
    {kMsgExtTable, {}, FdlgKind::Table},     {{}, ".xl", FdlgKind::Spreadsheet},
    {{}, ".wk", FdlgKind::SpreadsheetOther}, {{}, ".wr", FdlgKind::SpreadsheetOther},
    {{}, ".txt", FdlgKind::DelimitedText},   {{}, ".csv", FdlgKind::CommaText},
    {{}, ".prn", FdlgKind::CommaText},
};

} // namespace

FdlgKind FdlgFileKind(std::string_view name)
{
    const std::string ext = PathSplit(name).ext;
    if (ext.empty())
        return FdlgKind::None;
    for (const KindRow& row : kKinds) {
        const std::string known =
            row.extension.value != 0 ? MsgText(row.extension) : std::string(row.literal);
        // An empty known text would match every extension, as a prefix of length zero.
        if (!known.empty() && ext.size() >= known.size() &&
            StrCaseCmp(std::string_view(ext).substr(0, known.size()), known) == 0)
            return row.kind;
    }
    return FdlgKind::None;
}

bool FdlgIsDatabaseKind(FdlgKind kind)
{
    return kind == FdlgKind::Geographic || kind == FdlgKind::Table || kind == FdlgKind::Project;
}

std::vector<FileDlgType> FdlgBuildTypeList(MessageNumber first, int count)
{
    std::vector<FileDlgType> types;
    for (int i = 0; i < count; ++i) {
        const std::string text = MsgText(MessageNumber{static_cast<std::uint16_t>(first.value + i)});
        const std::size_t feed = text.find('\n');
        FileDlgType type;
        type.description = text.substr(0, feed);
        // Here at stands on the separator before a pattern: "Maps\n*.a\t*.b" yields *.a, then *.b.
        // Without a line feed the loop is skipped, and the whole text is the description.
        for (std::size_t at = feed; at != std::string::npos && at < text.size();) {
            const std::size_t next = text.find('\t', at + 1);
            const std::string pattern = text.substr(at + 1, next == std::string::npos ? next : next - at - 1);
            if (!pattern.empty())
                type.patterns.push_back(pattern);
            at = next;
        }
        types.push_back(std::move(type));
    }
    return types;
}
