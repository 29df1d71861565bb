// Validation of table structures; see dbf/tbsdatabase.h.
#include "codes.h"
#include "dbf/tbsdatabase.h"
#include "messages/dbf.h"
#include "platform/msgbox.h"
#include "qel/message.h"
#include "sys/syserror.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kMaxNameLength = 10;
constexpr std::int64_t kMaxTotalWidth = 4000;
constexpr std::int32_t kMaxKeyWidth = 100;
constexpr std::int32_t kMaxSmallNumber = 256;
constexpr std::int32_t kMaxInheritedWidth = 255; // a column's width byte
constexpr int kLinkToLayer = 2;
// ReportMessage adds the numeric value of a TbsInvalid to this, so the messages must stand in the
// order of that enumeration.
constexpr std::uint16_t kFirstInvalidMessage = 24342;

/// The rules of one group of value types.
struct TypeRule
{
    std::int32_t minWidth;
    std::int32_t maxWidth;
    bool numeric;
    std::int32_t smallNumber; // code 8 when corrected
    std::uint16_t allowed15;  // bit n: code 15 may be n
};

constexpr TypeRule kLogical{1, 1, false, 5, 0x03};
// Bit 5 is the one clear bit of 0xDF, so a number may have code 15 from 0 to 7 except 5; the mask
// 0x03 of the other types allows 0 and 1.
constexpr TypeRule kNumber{1, 20, true, 10, 0xDF};
constexpr TypeRule kDate{8, 8, false, 8, 0x03};
constexpr TypeRule kCharacter{1, 255, false, 11, 0x03};
constexpr TypeRule kMemo{1, 10, false, 0, 0x03};

// A null result makes CheckField report BadType, so a new value type has to be added here before a
// field may use it.
const TypeRule* RuleOf(std::int32_t valueType)
{
    switch (valueType) {
    case kTbsLogical:
        return &kLogical;
    case kTbsInt16:
    case kTbsInt32:
    case kTbsSingle:
    case kTbsFloat:
    case kTbsNumber:
    case kTbsCoord:
        return &kNumber;
    case kTbsDate:
        return &kDate;
    case kTbsCharacter:
        return &kCharacter;
    case kTbsMemo:
        return &kMemo;
    default:
        return nullptr;
    }
}

void Put(TbsHandle s, TbsFieldId f, TbsCode code, std::int32_t n)
{
    TbsSetProperty(s, f, code, TbsValue::Number(n));
}

/// The width and decimal rules of one field, corrected in place with the flag.
TbsInvalid CheckWidths(TbsHandle s, TbsFieldId f, const TypeRule& rule, bool correct)
{
    const std::int32_t width = TbsGetNumber(s, f, TbsCode::Width);
    if (!rule.numeric) {
        // Done with or without the correction flag, since these types have no decimals.
        Put(s, f, TbsCode::Decimals, 0);
        if (width >= rule.minWidth && width <= rule.maxWidth)
            return TbsInvalid::Valid;
        if (!correct)
            return TbsInvalid::BadWidth;
        // A character width of 300 becomes 255. A date has equal limits, so its width always
        // becomes 8.
        Put(s, f, TbsCode::Width, std::clamp(width, rule.minWidth, rule.maxWidth));
        return TbsInvalid::Valid;
    }
    // A number loaded from a table keeps the width it has there, however wide other programs made it.
    const bool inherited = TbsGetNumber(s, f, TbsCode::SourceColumn) != 0 && width <= kMaxInheritedWidth;
    // A loaded number of width 30 is accepted as 30, while a new one is held to 20. A loaded width
    // of 300 is beyond the column's width byte, so it does not count as inherited and is also held
    // to 20.
    const std::int32_t maxWidth = inherited ? std::max(rule.maxWidth, width) : rule.maxWidth;
    if (width < 1 || width > maxWidth) {
        if (!correct)
            return TbsInvalid::BadWidth;
        if (width < 1) {
            Put(s, f, TbsCode::Width, 1);
            Put(s, f, TbsCode::Decimals, 0);
        } else {
            Put(s, f, TbsCode::Width, maxWidth);
        }
    }
    // Read again because the width may just have been corrected, and the limit for the decimals
    // depends on it.
    const std::int32_t w = TbsGetNumber(s, f, TbsCode::Width);
    const std::int32_t d = TbsGetNumber(s, f, TbsCode::Decimals);
    // Decimals must leave room for the point and one digit before it. With width 10, 8 decimals
    // pass and 9 are corrected to 8; with width 1 the correction gives 0.
    if (d != 0 && d >= w - 1) {
        if (!correct)
            return TbsInvalid::BadDecimals;
        Put(s, f, TbsCode::Decimals, w < 2 ? 0 : w - 2);
    }
    return TbsInvalid::Valid;
}

// Returns the first rule broken. Name, duplicate, type and related-field failures are returned
// even with the correction flag; the other rules are then repaired in place.
TbsInvalid CheckField(TbsHandle s, TbsFieldId f, int index, bool correct)
{
    const std::string name = TbsGetText(s, f, TbsCode::Name);
    if (!TbsIsValidFieldName(name))
        return TbsInvalid::BadName;
    // Just the earlier fields are compared, so the later of two equal names is the one reported.
    // An exact comparison is enough because valid names have no lower case letters.
    for (int i = 0; i < index; ++i)
        if (TbsGetText(s, TbsFieldAt(s, i), TbsCode::Name) == name)
            return TbsInvalid::Duplicate;
    const TypeRule* rule = RuleOf(TbsGetNumber(s, f, TbsCode::ValueType));
    if (rule == nullptr)
        return TbsInvalid::BadType;
    if (TbsInvalid result = CheckWidths(s, f, *rule, correct); result != TbsInvalid::Valid)
        return result;
    if (TbsGetNumber(s, f, TbsCode::SmallNumber) > kMaxSmallNumber) {
        if (!correct)
            return TbsInvalid::BadCode8;
        // Uses the width after its correction: a character field of width 6 gets 6, one of width
        // 30 gets 11.
        Put(s, f, TbsCode::SmallNumber, std::min(TbsGetNumber(s, f, TbsCode::Width), rule->smallNumber));
    }
    const std::int32_t code15 = TbsGetNumber(s, f, TbsCode::Nibble15);
    // For a number with code 5, 0xDF shifted right by 5 is 6, whose low bit is 0, so the code is
    // refused. The replacement 0 is allowed by every rule.
    if (((rule->allowed15 >> code15) & 1) == 0) {
        if (!correct)
            return TbsInvalid::BadCode15;
        Put(s, f, TbsCode::Nibble15, 0);
    }
    // Read again, since the step above may have reset it to 0. A related field that is not found
    // gives type 0 and fails like one of the wrong type.
    if (rule->numeric && TbsGetNumber(s, f, TbsCode::Nibble15) == 2) {
        const TbsFieldId related = TbsFindField(s, TbsGetText(s, f, TbsCode::RelatedName));
        const std::int32_t type = related ? TbsGetNumber(s, related, TbsCode::ValueType) : 0;
        if (type != 5 && type != 6)
            return TbsInvalid::BadRelated;
    }
    return TbsInvalid::Valid;
}

/// The checks of the structure as a whole, once every field passed.
TbsInvalid CheckTable(TbsDatabase* db, TbsHandle s, int flags, std::string& shown)
{
    std::int64_t total = 0;
    // Starts true, so a structure without fields would fail here; TbsValidate calls this function
    // only when there is at least one.
    bool allFlag11 = true;
    for (int i = 0; i < TbsFieldCount(s); ++i) {
        total += TbsGetNumber(s, TbsFieldAt(s, i), TbsCode::Width);
        allFlag11 = allFlag11 && TbsGetNumber(s, TbsFieldAt(s, i), TbsCode::Flag11) != 0;
    }
    if (total > kMaxTotalWidth)
        return TbsInvalid::TooWide;
    if (allFlag11)
        return TbsInvalid::AllFlag11;
    const std::string keyName = TbsGetText(s, {}, TbsCode::KeyColumn);
    // Set before the check, so that a failure quotes the key's name and not that of the last
    // field, which the caller left in it. The later checks do the same with their own names.
    shown = keyName;
    const TbsFieldId key = keyName.empty() ? TbsFieldId{} : TbsFindField(s, keyName);
    if (!key || TbsGetNumber(s, key, TbsCode::ValueType) != kTbsCharacter)
        return TbsInvalid::BadKey;
    if (TbsGetNumber(s, key, TbsCode::Width) > kMaxKeyWidth)
        return TbsInvalid::KeyTooWide;
    const std::string layerName = TbsGetText(s, {}, TbsCode::LayerName);
    shown = layerName;
    // A name already in use is refused only when the caller asks for a new layer and passes a
    // database to search.
    if (layerName.find_first_not_of(' ') == std::string::npos ||
        ((flags & kTbsLayerMustBeNew) != 0 && db != nullptr && db->FindLayer(layerName) >= 0))
        return TbsInvalid::BadLayerName;
    const std::int32_t link = TbsGetNumber(s, {}, TbsCode::LinkKind);
    if (link == kLinkToLayer) {
        const std::string target = TbsGetText(s, {}, TbsCode::LinkLayer);
        shown = target;
        // Without a database the target cannot be looked up, so a link to a layer then fails.
        if (target.empty() || db == nullptr || db->FindLayer(target) < 0)
            return TbsInvalid::BadLinkLayer;
    }
    if (link != kTbsLinkCoordinates)
        return TbsInvalid::Valid;
    const TbsFieldId y = TbsFindField(s, TbsGetText(s, {}, TbsCode::YColumn));
    const TbsFieldId x = TbsFindField(s, TbsGetText(s, {}, TbsCode::XColumn));
    // The Y column is reported first when both are missing, so its name is shown unless Y was
    // found.
    shown = TbsGetText(s, {}, y ? TbsCode::XColumn : TbsCode::YColumn);
    if (!y)
        return TbsInvalid::BadYColumn;
    if (!x)
        return TbsInvalid::BadXColumn;
    if (x == y)
        return TbsInvalid::SameXY;
    if (db == nullptr)
        return TbsInvalid::Valid;
    const int check =
        db->CheckCoordColumns(TbsGetNumber(s, x, TbsCode::ValueType), TbsGetNumber(s, x, TbsCode::Width),
                              TbsGetNumber(s, x, TbsCode::Decimals), TbsGetNumber(s, y, TbsCode::ValueType),
                              TbsGetNumber(s, y, TbsCode::Width), TbsGetNumber(s, y, TbsCode::Decimals),
                              TbsGetText(s, {}, TbsCode::CoordSys));
    // The result of CheckCoordColumns is the index into this table, so the order of the entries
    // must follow its return values. A result outside 0 to 5 counts as valid.
    constexpr TbsInvalid kCoordCodes[] = {TbsInvalid::Valid,   TbsInvalid::BadXColumn,
                                          TbsInvalid::XNarrow, TbsInvalid::BadYColumn,
                                          TbsInvalid::YNarrow, TbsInvalid::NoCoordSys};
    return check >= 0 && check <= 5 ? kCoordCodes[check] : TbsInvalid::Valid;
}

/// The message of a result; a column left unnamed is asked for rather than quoted as blank.
MessageNumber ReportMessage(TbsInvalid result, const std::string& name)
{
    static constexpr std::pair<TbsInvalid, MessageNumber> kUnnamed[] = {
        {TbsInvalid::BadKey, kMsgTbsNoKey},
        {TbsInvalid::BadXColumn, kMsgTbsNoXColumn},
        {TbsInvalid::BadYColumn, kMsgTbsNoYColumn},
    };
    if (name.find_first_not_of(' ') == std::string::npos)
        for (const auto& [code, message] : kUnnamed)
            if (code == result)
                return message;
    return MessageNumber{static_cast<std::uint16_t>(kFirstInvalidMessage + static_cast<int>(result))};
}

// With the pending flag the text is left as the current error for the caller to deal with;
// otherwise a message box shows it at once.
void Report(TbsInvalid result, const std::string& name, int flags)
{
    const MessageNumber number = ReportMessage(result, name);
    const std::string text = MsgFormat(std::string_view(MsgText(number)), name);
    if ((flags & kTbsReportPending) != 0)
        ErrSet(kErrCommandFailed, text, ErrArgKind::Text);
    else
        MsgBox(WindowHandle{}, text, MsgText(kMsgTbsCaption), MsgBoxStyle::Ok | MsgBoxStyle::IconStop);
}

} // namespace

int TbsIsValidFieldName(std::string_view name)
{
    // The empty test must come first, because name[0] is read after it. X_COORD1 passes; 1ST and
    // Name do not.
    if (name.empty() || name.size() > kMaxNameLength || name[0] < 'A' || name[0] > 'Z')
        return 0;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; })
               ? 1
               : 0;
}

// Checks the field count, then each field in order, then the table as a whole, and stops at the
// first failure. Corrections made to fields before that point stay in the structure.
TbsInvalid TbsValidate(TbsDatabase* db, TbsHandle s, int flags)
{
    const int count = TbsFieldCount(s);
    TbsInvalid result = TbsInvalid::Valid;
    std::string shown;
    if (count == 0)
        result = TbsInvalid::NoField;
    else if (count > kTbsMaxFields)
        result = TbsInvalid::TooMany;
    for (int i = 0; i < count && result == TbsInvalid::Valid; ++i) {
        const TbsFieldId f = TbsFieldAt(s, i);
        result = CheckField(s, f, i, (flags & kTbsCorrect) != 0);
        shown = TbsGetText(s, f, TbsCode::Name);
        // A blank name cannot be quoted in a message, so the third field is shown as #3.
        if (shown.find_first_not_of(' ') == std::string::npos)
            shown = "#" + std::to_string(i + 1);
    }
    if (result == TbsInvalid::Valid && count > 0)
        result = CheckTable(db, s, flags, shown);
    if (result != TbsInvalid::Valid && (flags & kTbsQuiet) == 0)
        Report(result, shown, flags);
    return result;
}
