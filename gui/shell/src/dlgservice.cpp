// The dialog services.
#include "shell/dlgservice.h"

#include "db/database.h"
#include "db/expr.h"
#include "db/fieldlists.h"
#include "db/fields.h"
#include "db/fileattr.h"
#include "db/fileslot.h"
#include "db/values.h"
#include "dbf/expr.h"
#include "forms/config.h"
#include "graf/pagevars.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "qel/message.h"
#include "select/lists.h"
#include "shell/coordsyslist.h"
#include "shell/prefs.h"
#include "sys/numtext.h"
#include "sys/path.h"
#include "sys/units.h"

#include <array>
#include <cctype>
#include <charconv>
#include <messages/shell.h>

namespace {

// Distance-unit codes by dialog unit number 1 to 10.
constexpr std::array<std::uint16_t, kDialogUnitCount> kDialogUnitCodes{0, 1, 3, 4, 5, 6, 8, 16, 16, 0};
constexpr double kDecimalDegreeFactor = 1000000.0;
constexpr int kMaxProjectedDecimals = 8;
constexpr std::uint32_t kScaleListFlags = 0x01020000;
constexpr int kScaleColumns = 4;
constexpr int kDegreeScaleRows = 3;
constexpr std::uint32_t kFileListFlags = 0x01FFFE00;
constexpr std::uint16_t kFileMaskBits = 0x01FF;
constexpr int kExprEvalFlags = 0x24;
constexpr std::uint16_t kTypeBits = 0x1F;

// The function held here is empty until DlgSetProjectionUnitFactor sets it. ProjectionUnitFactor
// answers 1.0 until then.
std::function<double()>& ProjectionFactor()
{
    static std::function<double()> factor;
    return factor;
}

bool Projected()
{
    return UnitForMode(kUnitDistance) == kUnitProjectedDistance;
}

double ProjectionUnitFactor()
{
    return ProjectionFactor() ? ProjectionFactor()() : 1.0;
}

/// Both bits of a pair when neither is given.
std::uint16_t Pair(std::uint32_t bits, std::uint32_t first, std::uint32_t second, std::uint16_t maskFirst,
                   std::uint16_t maskSecond)
{
    const bool a = (bits & first) != 0, b = (bits & second) != 0;
    if (!a && !b)
        return static_cast<std::uint16_t>(maskFirst | maskSecond);
    return static_cast<std::uint16_t>((a ? maskFirst : 0) | (b ? maskSecond : 0));
}

/// The layer that a field-list request's text names: a layer list's reference, or the id in
/// decimal; none for any other text.
LayerId FieldListLayer(MapDatabase& db, std::string_view layerText)
{
    std::string text(layerText);
    // A '~' marks a reference into a layer list. Any other text must be a plain decimal number.
    if (text.find('~') != std::string::npos)
        return LayerId{static_cast<std::int16_t>(FindListItemByKey(db, text))};
    // Spaces are cut off here because from_chars does not skip them. " 12 " gives 12, and a text
    // of spaces alone gives the default id.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    int id = -1;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, id);
    // The whole text must be used up, so "12a" is refused. The range is tested before the
    // narrowing: 40000 would otherwise wrap to -25536.
    if (error != std::errc{} || stop != end || id < 0 || id > INT16_MAX)
        return {};
    return LayerId{static_cast<std::int16_t>(id)};
}

/// A group of request bits given whole when none of it is.
std::uint32_t Filled(std::uint32_t bits, std::uint32_t group)
{
    // With the group 0x0300, bits of 0 become 0x0300, while 0x0100 stays as it is because the
    // caller has already chosen.
    return (bits & group) == 0 ? bits | group : bits;
}

// Cuts the text at its first space, which removes the padding that "%-15.15g" adds on the right. A
// text without a space comes back whole.
std::string Trimmed(const std::string& text)
{
    const auto end = text.find(' ');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

std::uint16_t DlgUnitCode(std::uint16_t dialogUnit)
{
    // Also catches 0, for which the index below would wrap around.
    if (dialogUnit < 1 || dialogUnit > kDialogUnitCount)
        return UnitForMode(0);
    const std::uint16_t code = kDialogUnitCodes[dialogUnit - 1U];
    // kUnitDegrees passes through unchanged because the callers branch on it. The other codes are
    // handed to UnitForMode, which picks the unit in use.
    return code == kUnitDegrees ? code : UnitForMode(code);
}

double DlgUnitFactor(std::uint16_t dialogUnit)
{
    const std::uint16_t code = DlgUnitCode(dialogUnit);
    if (code != kUnitDegrees)
        return UnitFactor(code);
    // Projection takes precedence over the coordinate format of the preferences, here and in
    // DlgUnitFormat, so that the factor and the format belong together.
    if (Projected())
        return ProjectionUnitFactor();
    return IniCurrent().coordFormat == kCoordFormatDegrees ? kDecimalDegreeFactor : 1.0;
}

std::string DlgUnitFormat(std::uint16_t dialogUnit)
{
    const std::uint16_t code = DlgUnitCode(dialogUnit);
    // The texts of one code lie next to each other in the catalogue. The product is the index of
    // the first, and adding 2 reaches the third, which is the number format.
    if (code != kUnitDegrees)
        return UnitCatalogueText(code * kUnitTextsPerCode + 2);
    if (Projected()) {
        int decimals = kMaxProjectedDecimals;
        const double factor = ProjectionUnitFactor();
        // Drops one decimal for each power of ten below the factor. A factor of 0.005 exceeds 1e-8
        // up to 1e-3, six steps, which leaves 2 decimals and the format "%10.2f". A factor of 1 or
        // more leaves none, and one of 1e-8 or less keeps all 8.
        for (double x = 1e-8; decimals > 0 && factor > x; x *= 10)
            --decimals;
        // The doubled percent sign stays in the result as a single one, since the result is itself
        // a format.
        return MsgFormat("%%10.%df", decimals);
    }
    switch (IniCurrent().coordFormat) {
    case kCoordFormatDms:
        return "DMSD";
    case kCoordFormatDegrees:
        return "%11.6f";
    default:
        return "%10.0f";
    }
}

void DlgSetProjectionUnitFactor(std::function<double()> factor)
{
    ProjectionFactor() = std::move(factor);
}

std::uint16_t DlgLayerRequestMask(std::uint32_t bits)
{
    // Without a layer type the mask is 0. This must come before the Pair calls, which would
    // otherwise fill in state bits.
    if ((bits & kTypeBits) == 0)
        return 0;
    std::uint16_t mask = static_cast<std::uint16_t>(bits & kTypeBits);
    // A side is restricted only if the request names it. For example, 0x0141 keeps type bit 0x01
    // and adds kReadOnly and kVisible. It names neither link bit, so both kLinked and kNotLinked
    // are set.
    mask |= Pair(bits, 0x40, 0x80, LayerMask::kReadOnly, LayerMask::kWritable);
    mask |= Pair(bits, 0x100, 0x200, LayerMask::kVisible, LayerMask::kHidden);
    mask |= Pair(bits, 0x400, 0x800, LayerMask::kLinked, LayerMask::kNotLinked);
    return mask;
}

DlgListHandle DlgUnitScales(std::uint16_t dialogUnit)
{
    if (dialogUnit == kDialogUnitCoordSys) {
        const DlgListHandle kept = DlgCoordSysList();
        // The caller gets a copy, so that its changes do not reach the kept list. If no list is
        // kept, the handle is empty.
        return kept ? DlgListCopy(kept) : DlgListHandle{};
    }
    const DlgListHandle list = DlgListCreate(0, kScaleColumns, kScaleListFlags);
    if (DlgUnitCode(dialogUnit) == kUnitDegrees) {
        for (int i = 0; i < kDegreeScaleRows; ++i) {
            const int row = DlgListAppendRow(list);
            // The message numbers of each column must be consecutive: row 2 takes its title from
            // kMsgDegreeScale0 + 2.
            const auto number = [i](int base) { return MessageNumber{static_cast<std::uint16_t>(base + i)}; };
            DlgListSetCell(list, row, 0, MsgText(number(kMsgDegreeScale0.value)), 0);
            DlgListSetCell(list, row, 1, Trimmed(MsgFormat("%-15.15g", static_cast<double>(i))), 0);
            DlgListSetCell(list, row, 2, MsgText(number(kMsgDegreeScaleName0.value)), 0);
            DlgListSetCell(list, row, 3, MsgText(number(kMsgDegreeScaleFormat0.value)), 0);
        }
        return list;
    }
    // The scales are the last kind in the unit catalogue. The columns are the same as for degrees:
    // title, number, name and format.
    for (const UnitCatalogueEntry& scale : UnitCatalogueKind(kUnitKindCount - 1)) {
        const int row = DlgListAppendRow(list);
        DlgListSetCell(list, row, 0, scale.title, 0);
        DlgListSetCell(list, row, 1, Trimmed(MsgFormat("%-15.15g", scale.factor)), 0);
        DlgListSetCell(list, row, 2, scale.name, 0);
        DlgListSetCell(list, row, 3, scale.picture, 0);
    }
    return list;
}

DlgListHandle DlgFieldList(std::string_view layerText, std::uint32_t bits)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return {};
    LayerId layer;
    // Without kFieldRequestTakesLayer the text is ignored, and layer keeps its default value for
    // the validity test below.
    if (!layerText.empty() && (bits & kFieldRequestTakesLayer) != 0)
        layer = FieldListLayer(*db, layerText);
    // An unusable layer still gives a list, created for no layer. Only a missing database gives an
    // empty handle.
    if (!LyrIsValid(*db, layer))
        return DbFieldListCreate(*db, LayerId{}, FieldId{}, 0, 0);
    // Each group is filled separately, so that a choice in one does not limit another. For
    // example, 0x0101 already has a bit in 0x000F and in 0x0300, and filling the other three
    // groups makes it 0xFD01.
    for (const std::uint32_t group : {0xC000U, 0x000FU, 0x0C00U, 0x0300U, 0x3000U})
        bits = Filled(bits, group);
    // The classes of the request and those of the field properties are numbered differently.
    constexpr struct
    {
        std::uint32_t request;
        std::uint16_t mask;
    } kClasses[] = {
        {kExprClassText, 0x02}, {kExprClassNumber, 0x08}, {kExprClassDate, 0x04}, {kExprClassLogical, 0x01}};
    // Bits 0x3F00 mean the same on both sides and are copied, while the classes go through the
    // table. A filled request of 0xFD01 starts the mask at 0xBD00.
    auto mask = static_cast<std::uint16_t>((bits & 0x3F00) | 0x8000);
    for (const auto& c : kClasses)
        if ((bits & c.request) != 0)
            mask |= c.mask;
    // The group 0xC000 was filled above, so at least one of the two bits is set and look is 4, 8
    // or 12.
    const std::uint32_t look = ((bits & 0x8000) != 0 ? 4U : 0U) | ((bits & 0x4000) != 0 ? 8U : 0U);
    const DlgListHandle list = DbFieldListCreate(*db, layer, FieldId{}, mask, look);
    const auto counts = DlgListCounts(list);
    if (!counts)
        return list;
    // Memo fields are taken out again. The loop runs from the last row up, because a deletion
    // moves the rows behind it and a forward loop would skip some.
    for (int row = counts->rows - 1; row >= 0; --row)
        if (DbGetFieldType(*db, layer, DbFieldListTag(list, row)) ==
            static_cast<std::int32_t>(ValueType::Memo))
            DlgListDeleteRow(list, row);
    DlgListSort(list, 0, 0, false, [](const DlgListRow& a, const DlgListRow& b, std::uint32_t) {
        return DlgCompareFieldNames(DlgListGetText(a.list, a.row, 0).value_or(std::string()),
                                    DlgListGetText(b.list, b.row, 0).value_or(std::string()));
    });
    return list;
}

// Returns true if the expression evaluates to one of the requested classes. Only a failure writes
// to error, so a caller must not read it after success.
bool DlgCheckExpression(LayerId layer, std::uint16_t classes, std::string_view expression, std::string& error)
{
    // Stays Error for a blank text, a missing database or an invalid layer. Error is not in
    // kAccepted, so these cases reach the messages at the end.
    ExprType type = ExprType::Error;
    MapDatabase* db = DbCurrentDatabase();
    const bool blank = expression.find_first_not_of(' ') == std::string_view::npos;
    if (!blank && db != nullptr && LyrIsValid(*db, layer))
        type = DbEvalLayerType(*db, layer, expression, kExprEvalFlags);
    const struct
    {
        ExprType type;
        std::uint16_t cls;
    } kAccepted[] = {{ExprType::Number, kExprClassNumber},
                     {ExprType::Date, kExprClassDate},
                     {ExprType::Logical, kExprClassLogical},
                     {ExprType::Character, kExprClassText}};
    for (const auto& accepted : kAccepted) {
        if (accepted.type != type)
            continue;
        // An expression that evaluates but has the wrong class gets its own message, since there
        // is no parser error to show.
        if ((classes & accepted.cls) != 0)
            return true;
        error = MsgText(kMsgExprCheckWrongClass);
        return false;
    }
    std::string text, message;
    // A blank text was not evaluated, so no parser error belongs to it and it gets the general
    // message.
    if (!blank && DbfLastExprError(&text, &message) != 0)
        error = MsgFormat("%s\n%s\n%s", MsgText(kMsgExprCheckError), text, message);
    else
        error = MsgText(kMsgExprCheckInvalid);
    return false;
}

DlgListHandle DlgFillFileList(std::uint32_t selection)
{
    MapDatabase* db = DbCurrentDatabase();
    if (db == nullptr)
        return DlgListCreate(0, 1, kFileListFlags);
    const FileMask mask{static_cast<std::uint16_t>(selection & kFileMaskBits)};
    const DlgListHandle list = DlgListCreate(0, 1, kFileListFlags);
    // The search starts at handle 0 and goes on from the file found last. The step is in the loop
    // header, so a continue moves on too.
    for (FileHandle file = DbNextFileByMask(*db, FileHandle{0}, mask); file.Valid();
         file = DbNextFileByMask(*db, file, mask)) {
        FileProp name, description;
        // A file whose path cannot be read is left out. A missing description only leaves out the
        // part after the tab.
        if (DbGetFileProp(*db, file, FileAttribute::Path, name, kPrefsPathSize) < 0)
            continue;
        std::string text = name.text;
        if ((selection & kFileListFullPath) == 0) {
            const PathParts parts = PathSplit(text);
            text = parts.name + parts.ext;
        }
        if ((selection & kFileListDescription) != 0 &&
            DbGetFileProp(*db, file, FileAttribute::Description, description, kPrefsPathSize) >= 0)
            text += "\t" + description.text;
        // The handle's value is passed along with the text, because two files in different folders
        // can show the same name.
        DlgListSetCell(list, DlgListAppendRow(list), 0, text, static_cast<std::uint32_t>(file.value));
    }
    return list;
}

bool DlgExpandText(std::string& text)
{
    std::string expanded;
    // Returns true only when the text has really changed. In the other cases text is untouched, as
    // the expansion goes to a separate string first.
    if (!PvExpand(text, expanded, 256) || expanded == text)
        return false;
    text = std::move(expanded);
    return true;
}

char DlgSeparator(int which)
{
    if (which == kDlgDecimalSeparator)
        return StrDecimalChar();
    if (which == kDlgThousandsSeparator)
        return StrThousandsChar();
    return 0;
}

namespace {

/// Where a name's first character puts it: a lower-case letter last, "_" before it, any other
/// character first.
int FirstCharacterRank(std::string_view name)
{
    // An empty name counts as rank 0, so it sorts before every other name.
    const char c = name.empty() ? '\0' : name.front();
    if (c == '_')
        return 1;
    // The cast is needed because islower is undefined for negative values, which a plain char can
    // hold for letters outside ASCII.
    return std::islower(static_cast<unsigned char>(c)) != 0 ? 2 : 0;
}

} // namespace

int DlgCompareFieldNames(std::string_view a, std::string_view b)
{
    // By rank first: ordering "_" between the cases by its code alone, as against case-blind
    // names, would make "area" < "NAME" < "_ID" < "area", and no sort can follow that.
    if (const int rank = FirstCharacterRank(a) - FirstCharacterRank(b); rank != 0)
        return rank;
    // Within one rank, case no longer counts: "Name" and "NAME" compare equal, while "NAME" and
    // "name" were already separated by rank.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d =
            std::tolower(static_cast<unsigned char>(a[i])) - std::tolower(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return d;
    }
    // One name is the start of the other, or both are equal, so the shorter comes first: "ID"
    // against "IDX" gives -1.
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}
