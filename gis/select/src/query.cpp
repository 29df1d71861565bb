// The query builder and the selection runs of select by value and by layer (see query.h).
#include "select/query.h"

#include "bfnew/gfformat.h"
#include "db/expr.h"
#include "db/fields.h"
#include "db/fileslot.h"
#include "db/partner.h"
#include "db/recordset.h"
#include "db/values.h"
#include "db/walk.h"
#include "graf/connect.h"
#include "graf/transform.h"
#include "lyrnew/current.h"
#include "lyrnew/flags.h"
#include "lyrnew/layer.h"
#include "lyrnew/lookup.h"
#include "lyrnew/props.h"
#include "messages/select.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "select/highlight.h"
#include "select/lists.h"
#include "select/undo.h"
#include "selint.h"
#include "shell/pagewindow.h"
#include "sys/events.h"
#include "sys/progress.h"
#include "sys/syserror.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

inline constexpr ErrorCode kErrFieldRow{32889}; // the chosen field cannot be read

/// Layer types a name-index order can be searched on, several layers at once.
inline constexpr std::uint16_t kFirstNameOrder = 1;
// Both ends are included. BuildFieldValue compares them with the low byte of the chosen row's tag,
// and the limit applies as soon as a second layer is marked.
inline constexpr std::uint16_t kLastNameOrder = 3;

/// Iterator flags of the walks: the marked rows, with a wildcard key.
inline constexpr int kWalkMarked = kListSelectedOnly;

std::string_view Trim(std::string_view text)
{
    // Spaces and tabs are stripped, other white space stays. Blank text must leave early, because
    // find_last_not_of would find nothing to measure from.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// Whether a field of the type compares as a number: the number types, layer numbers and
/// coordinates.
bool IsNumberType(std::int32_t type)
{
    // The range test leans on the order of the ValueType enumerators: a type inserted between
    // Int16 and NumericDouble is treated as a number by the literal and range code too.
    const auto t = static_cast<ValueType>(type);
    return (t >= ValueType::Int16 && t <= ValueType::NumericDouble) || t == ValueType::LayerNumber ||
           t == ValueType::Coord;
}

/// The whole text read as a number (no locale); none otherwise.
std::optional<double> ReadNumber(std::string_view text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double x = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    // Demanding that the parse reach the end refuses "12 km" and "1,5", which would otherwise pass
    // as 12 and 1. The isfinite test is needed because from_chars also reads "inf" and "nan".
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(x))
        return std::nullopt;
    return x;
}

std::string NumberText(double x)
{
    // to_chars without a precision writes the shortest text that reads back as the same double,
    // which fits well within 32 characters. A typed "007.50" thus enters the query as 7.5.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, r.ptr);
}

/// Whether the text is one whole literal: a quote, text without that quote, the same quote.
bool IsWholeLiteral(std::string_view text)
{
    // The length test keeps a lone quote from serving as both its own opening and closing quote.
    if (text.size() < 2 || (text.front() != '"' && text.front() != '\''))
        return false;
    // The search inside is what rejects "a" + "b": it begins and ends with a double quote, but it
    // is an expression of two literals.
    return text.back() == text.front() &&
           text.substr(1, text.size() - 2).find(text.front()) == std::string_view::npos;
}

int Refuse(MessageNumber message)
{
    // Records the message as the error's text without showing it; RunValue flushes it once the
    // build has failed. The -1 lets callers refuse and return in one statement.
    ErrSet(kErrValueRefused, MsgText(message), ErrArgKind::Text);
    return -1;
}

/// The field's name and ValueType; false when it cannot be read.
bool FieldFacts(MapDatabase& db, LayerId layer, FieldId field, std::string& name, std::int32_t& type)
{
    // Zero-filled and one byte longer than the name field, so that a name filling the whole field
    // still ends in a zero when it is read as a C string.
    std::array<std::uint8_t, kColumnNameField + 1> buffer{};
    if (DbGetFieldProp(db, layer, field, static_cast<int>(ColumnProperty::Name), buffer) < 0)
        return false;
    name = reinterpret_cast<const char*>(buffer.data());
    type = DbGetFieldType(db, layer, field);
    // A negative type means the lookup failed, so callers that get true can cast the type to
    // ValueType.
    return type >= 0;
}

/// The first marked layer of the list (the one whose fields the dialog shows).
LayerId ChosenLayer(MapDatabase& db, DlgListHandle layers)
{
    std::string reference = SelListReference(layers);
    const std::int32_t layer = FindListItemByKey(db, reference);
    // When no list item matches the reference the result is a default LayerId, which
    // QryBuildExpression tests with Valid() before it looks at any field.
    return layer >= 0 ? LayerId{static_cast<std::int16_t>(layer)} : LayerId{};
}

/// Unmarks the rows of the layers that fail the test after one message box; whether any did.
template <typename Fails>
bool UnmarkFailing(MapDatabase& db, DlgListHandle layers, MessageNumber message, Fails fails)
{
    // The failing rows are collected first and unmarked afterwards: the walk steps over marked
    // rows, so unmarking during it would change the list being walked. It also lets one message
    // cover them all.
    std::vector<int> rows;
    for (int row = LyrListNextItem(db, layers, -1, kListSelectedOnly); row >= 0;
         row = LyrListNextItem(db, layers, row, kListSelectedOnly))
        if (fails(LyrListItemLayer(db, layers, row)))
            rows.push_back(row);
    if (rows.empty())
        return false;
    MsgBox(WindowFrame(), MsgText(message), MsgText(kMsgSelCaption), MsgBoxStyle::IconExclamation);
    for (const int row : rows)
        DlgListRowState(layers, row, DlgRowOp::Deselect);
    // Callers treat true as a reason to stop with -1, so the query is not run on a reduced set of
    // layers until the user asks again.
    return true;
}

// Writes a comparison with one or both limits, each limit included. The field is looked up in the
// chosen layer alone; whether the other marked layers can evaluate the result is tested later in
// QryBuildExpression.
int BuildRange(MapDatabase& db, const SelValueState& s, LayerId layer, std::string& out)
{
    const FieldId column = DbFindField(db, layer, s.rangeField);
    std::string name;
    std::int32_t type = 0;
    // The name put in the expression is the one read back from the database, not the text held in
    // the dialog state.
    if (!column.Valid() || !FieldFacts(db, layer, column, name, type))
        return Refuse(kMsgQryNoValue);
    const std::string_view low = Trim(s.low);
    const std::string_view high = Trim(s.high);
    if (low.empty() && high.empty())
        return Refuse(kMsgQryNoValue);
    // A blank limit means an open end and gets an engaged optional, which leaves nullopt to mean
    // one thing: a limit that does not fit the field's type.
    const auto lowLiteral = low.empty() ? std::optional<std::string>("") : QryValueLiteral(low, type);
    const auto highLiteral = high.empty() ? std::optional<std::string>("") : QryValueLiteral(high, type);
    if (!lowLiteral || !highLiteral)
        return Refuse(kMsgQryNotOfKind);
    if (!low.empty() && !high.empty()) {
        // Both ReadNumber results may be dereferenced here because QryValueLiteral has already
        // accepted the same texts through the same function. Numbers compare by value, so 9 to 10
        // is in order; in a text field "10" sorts before "9" and the same limits are refused.
        const bool reversed = IsNumberType(type) ? *ReadNumber(high) < *ReadNumber(low) : high < low;
        if (reversed)
            return Refuse(kMsgQryBadRange);
        // Limits 10 and 20 on a numeric field POP give ( ( POP >= 10 ) .and. ( POP <= 20 ) ).
        out = "( ( " + name + " >= " + *lowLiteral + " ) .and. ( " + name + " <= " + *highLiteral + " ) )";
    } else if (!low.empty())
        out = "( " + name + " >= " + *lowLiteral + " )";
    else
        out = "( " + name + " <= " + *highLiteral + " )";
    return 0;
}

// Fills `out` in one of two ways: an index order gives a bare search key and the slot to search, a
// plain field gives an equality expression. The row's value tells which, nonzero meaning an order.
int BuildFieldValue(MapDatabase& db, SelValueState& s, LayerId layer, BuiltQuery& out)
{
    // The state remembers the field as text, so its row is found again by that text; a missing
    // list and a text that is not in it both end in the error below.
    const int row = s.fields ? DlgListFind(s.fields, DlgFind::ByText, {0, s.field}) : -1;
    ListRowValue chosen;
    if (row < 0 || ListRowRead(s.fields, row, chosen) != 0) {
        ErrSet(kErrNone);
        ErrSet(kErrFieldRow);
        return -1;
    }
    const std::string_view value = Trim(s.value);
    if (chosen.name.empty() || value.empty())
        return Refuse(kMsgQryNoValue);
    if (chosen.value != 0) { // an index order
        // The tag packs the slot in its low byte and a file number in the next one: 0x0302 is slot
        // 2 of file 3. WalkForOrder takes the file part from out.order.
        const auto slot = static_cast<std::uint16_t>(chosen.tag & 0xFF);
        // The inner call finds the first marked row and the outer one looks for another after it,
        // so a result of 0 or more means that at least two layers are marked.
        if (LyrListNextItem(db, s.layers, LyrListNextItem(db, s.layers, -1, kListSelectedOnly),
                            kListSelectedOnly) >= 0) {
            if (slot < kFirstNameOrder || slot > kLastNameOrder) {
                MsgBox(WindowFrame(), MsgText(kMsgQryOrderOneLayer), MsgText(kMsgSelCaption),
                       MsgBoxStyle::IconExclamation);
                return -1;
            }
            // Layers of these two types are unmarked before a name order is searched. If there
            // were some, the build stops here, and RunValue refills the layer list so that the
            // user sees what is left.
            if (UnmarkFailing(db, s.layers, kMsgQryLayersTakenOut, [&](LayerId l) {
                    const int type = LyrGetType(db, l);
                    return type == static_cast<int>(LayerType::Notype) ||
                           type == static_cast<int>(LayerType::Dpoint);
                }))
                return -1;
        }
        // The key is compared with index entries and not parsed as an expression, so double quotes
        // typed around it are dropped: "Main" becomes Main. Single quotes stay.
        for (const char c : value)
            if (c != '"')
                out.key += c;
        out.indexed = true;
        out.index = slot;
        // The whole 16-bit tag is kept beside the slot, since the slot alone does not tell which
        // file the order belongs to.
        out.order = static_cast<std::uint16_t>(chosen.tag);
        return 0;
    }
    const FieldId field = DbFindField(db, layer, chosen.name);
    std::string name;
    std::int32_t type = 0;
    if (!field.Valid() || !FieldFacts(db, layer, field, name, type)) {
        ErrSet(kErrFieldRow);
        return -1;
    }
    // Text in a numeric field, such as abc, yields no literal and is refused here, before it can
    // reach the expression evaluator.
    const auto literal = QryValueLiteral(value, type);
    if (!literal)
        return Refuse(kMsgQryNotOfKind);
    out.expression = "( " + name + " = " + *literal + " )";
    return 0;
}

/// The layers and the index a key search walks.
struct OrderWalk
{
    // Either the caller's list or the same handle as `twin`. Free through `twin` alone, or the
    // caller's list would go with it.
    DlgListHandle layers;
    IndexId index;
    DlgListHandle
        twin; // the linked table's one-layer list (the caller's to free), when the order is the table's
};

int FileNumberOf(MapDatabase& db, LayerId layer)
{
    // Yields -1 for an invalid layer, a layer without a record and a layer without a file. File
    // numbers unpacked from an order lie between 0 and 255, so -1 matches none of them.
    const LayerRecord* r = layer.Valid() ? LyrPeek(db, layer) : nullptr;
    return r != nullptr && r->file != nullptr ? r->file->number : -1;
}

/// A search through an order of the one marked layer's linked table walks that table; any other
/// order is searched on each marked layer's own file by its slot.
OrderWalk WalkForOrder(MapDatabase& db, DlgListHandle layers, const BuiltQuery& query)
{
    // The fallback used by the early returns: the caller's list, the slot as the index and no twin
    // to free.
    OrderWalk walk{layers, IndexId{static_cast<std::int16_t>(query.index)}, {}};
    const int file = (query.order >> 8) & 0xFF;
    const int first = LyrListNextItem(db, layers, -1, kListSelectedOnly);
    // The linked table is considered just when the order names a file and exactly one layer is
    // marked; with several marked, one table's order could not serve them all.
    if (file == 0 || first < 0 || LyrListNextItem(db, layers, first, kListSelectedOnly) >= 0)
        return walk;
    const LayerId layer = LyrListItemLayer(db, layers, first);
    const LayerId linked = LyrGetLinked(db, layer);
    // An order in the layer's own file needs no detour. The table is walked only if the order's
    // file is the one the linked layer is stored in.
    if (FileNumberOf(db, layer) == file || !linked.Valid() || FileNumberOf(db, linked) != file)
        return walk;
    const DlgListHandle table = LyrListCreate(db, linked, 0);
    if (!table)
        return walk;
    // The walk visits marked rows, so the new list's single row has to be selected or the walk
    // would find nothing to do.
    DlgListRowState(table, 0, DlgRowOp::Select);
    // Here the index is the full order with its file byte, unlike the fallback, which passes the
    // bare slot.
    return {table, IndexId{static_cast<std::int16_t>(query.order)}, table};
}

} // namespace

void SelShowChangedSelection(MapDatabase& db)
{
    const WindowHandle page = AppPageWindow();
    // Connects to the page window only if no device context is held yet and the window exists. A
    // value of 0 records that nothing was begun here, so a context that belongs to a caller is
    // left connected.
    const std::uint16_t connected = !SGrafHasDC() && page ? SGrafBegin(page, DcHandle{}) : 0;
    const bool pushed = SGrafPushElement(kElemMap);
    // The highlight is brought up to date even without a page window. Undoing follows in reverse:
    // the element is popped before the connection ends.
    SelSyncHighlight(db);
    if (pushed)
        SGrafPopElement(false);
    if (connected != 0)
        SGrafEnd(connected);
}

// Quotes a text by choosing a delimiter that does not occur in it. If both kinds occur, the text
// is split into pieces joined with +, each free of its own delimiter.
std::string QryTextLiteral(std::string_view text)
{
    if (text.find('"') == std::string_view::npos)
        return "\"" + std::string(text) + "\"";
    if (text.find('\'') == std::string_view::npos)
        return "'" + std::string(text) + "'";
    // Both quotes: runs without a double quote in double quotes, runs of double quotes in single.
    std::string out;
    // For say "it's" the pieces are "say ", '"', "it's" and '"'. Apostrophes need no split of
    // their own because they stand inside double quotes.
    for (std::size_t at = 0; at < text.size();) {
        const bool quotes = text[at] == '"';
        std::size_t end = at;
        // The character at `at` always matches its own kind, so each run takes at least one
        // character and the outer loop moves forward.
        while (end < text.size() && (text[end] == '"') == quotes)
            ++end;
        if (!out.empty())
            out += " + ";
        const char delimiter = quotes ? '\'' : '"';
        out += delimiter;
        out += text.substr(at, end - at);
        out += delimiter;
        at = end;
    }
    return out;
}

// Turns typed text into a literal for the field's type, or nullopt if it does not fit. Numbers and
// logicals are checked; dates and text are merely quoted, so a badly typed date is not refused
// here.
std::optional<std::string> QryValueLiteral(std::string_view value, std::int32_t type)
{
    if (IsNumberType(type)) {
        const auto x = ReadNumber(value);
        return x ? std::optional<std::string>(NumberText(*x)) : std::nullopt;
    }
    if (type == static_cast<std::int32_t>(ValueType::Logical)) {
        std::string v(Trim(value));
        // Folding to capitals lets y, t and true pass as .T.; the cast to unsigned char is
        // required because toupper is undefined for negative char values.
        for (char& c : v)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (v == "T" || v == "Y" || v == ".T." || v == "TRUE")
            return ".T.";
        if (v == "F" || v == "N" || v == ".F." || v == "FALSE")
            return ".F.";
        return std::nullopt;
    }
    // A value the user has already quoted is kept as typed, otherwise the quotes would become part
    // of the text searched for.
    const std::string literal = IsWholeLiteral(value) ? std::string(value) : QryTextLiteral(value);
    if (type == static_cast<std::int32_t>(ValueType::Date))
        return "CTOD( " + literal + " )";
    return literal;
}

// Turns the dialog state into either an index search or an expression known to be logical on the
// marked layers. It may unmark layers in s.layers on the way, and then returns -1 so that the run
// has to be asked for again. A result of 0 is required before SelByValueRun.
int QryBuildExpression(MapDatabase& db, SelValueState& s, BuiltQuery& out)
{
    out = {};
    const LayerId layer = ChosenLayer(db, s.layers);
    if (!layer.Valid())
        return Refuse(kMsgLocNoLayers);
    switch (static_cast<QueryType>(s.query)) {
    case QueryType::Range:
        if (BuildRange(db, s, layer, out.expression) != 0)
            return -1;
        break;
    case QueryType::Expression: {
        const std::string_view typed = Trim(s.expression);
        if (typed.empty())
            return Refuse(kMsgQryNoValue);
        // The parentheses keep the typed text together as one term, in the same form as the built
        // queries.
        out.expression = "( " + std::string(typed) + " )";
        break;
    }
    // Any query kind other than Range and Expression is handled as a field value.
    default:
        if (BuildFieldValue(db, s, layer, out) != 0)
            return -1;
        // An index search has no expression, so the length and type checks below do not apply to
        // it.
        if (out.indexed)
            return 0;
    }
    // The limit itself is refused too: the longest accepted expression has kRecordSetExprMax - 1
    // characters.
    if (out.expression.size() >= kRecordSetExprMax)
        return Refuse(kMsgQryTooLong);
    // The query must be true or false on every marked layer.
    const auto notLogical = [&](LayerId l) {
        return DbEvalLayerType(db, l, out.expression, kExprQuiet | kExprIntegerForms) != ExprType::Logical;
    };
    // The chosen layer is tested alone first. If the query fails there it is wrong as a whole, and
    // the marks stay; if it holds there, other layers that fail are unmarked.
    if (notLogical(layer)) {
        MsgBox(WindowFrame(), MsgText(kMsgQryNotLogical), MsgText(kMsgSelCaption),
               MsgBoxStyle::IconExclamation);
        return -1;
    }
    if (UnmarkFailing(db, s.layers, kMsgQryLayersTakenOut, notLogical))
        return -1;
    return 0;
}

namespace {

/// Marks with the query's bit the records of the set that the query finds, walking its order when
/// it has one, under a progress box; `matched` counts them. 0, cancelled, or a failure.
int MarkMatches(MapDatabase& db, const SelValueState& s, const BuiltQuery& query, std::uint16_t queryBit,
                RecordSetHandle set, std::int32_t& matched)
{
    // The box is scaled to the records in the list, while the count below rises with the records
    // found, so it need not reach the end.
    ProgSetText(MsgText(kMsgQrySelecting), ListRecordCount(db, s.layers));
    std::int32_t count = 0;
    const WalkKey key = query.indexed ? WalkKey(&query.key) : WalkKey{};
    // A * or ? in the key turns the index search into a pattern search. An expression query has an
    // empty key and so never sets this.
    const bool pattern = query.key.find_first_of("*?") != std::string::npos;
    const int flags = kWalkMarked | (query.indexed && pattern ? kWalkPattern : 0);
    OrderWalk walk{s.layers, IndexId{static_cast<std::int16_t>(query.indexed ? query.index : 0)}, {}};
    if (query.indexed)
        walk = WalkForOrder(db, s.layers, query);
    // Owns the linked table's list, if one was made, and must stay in scope until the walk is
    // over.
    const DlgListGuard twin(walk.twin);
    const std::int32_t walked =
        DbForEachRecord(db, key, walk.index, flags, walk.layers, set, [&](MapDatabase& d, FeatureHandle h) {
            ProgUpdate(++count);
            matched = count;
            // A nonzero return ends the walk and comes back as its result, which is how a cancel
            // reaches SelByValueRun.
            if (ProgCancelled())
                return static_cast<std::int32_t>(kSelStatusCancelled);
            // An order of the linked table finds rows: their features are the ones meant.
            const FeatureHandle target = walk.twin ? DbLinkedRecord(d, h) : h;
            if (!target.Valid())
                return std::int32_t{0};
            return static_cast<std::int32_t>(FlgSetByMode(d, target, queryBit, kFlagSet) < 0 ? -1 : 0);
        });
    // A failure that already has an error recorded is turned into the reported status; any other
    // result, cancelling included, passes through unchanged.
    if (walked == -1 && ErrCode() != 0)
        return kSelStatusReported;
    return walked;
}

} // namespace

// Runs in two stages: matching records get a temporary flag bit, then that bit is combined with
// the selection flag. The selection stays untouched while records are searched, so the search can
// itself test the old selection.
int SelByValueRun(MapDatabase& db, const SelValueState& s, const BuiltQuery& query)
{
    SelUndoHandle undo;
    if (SelBeginUndo(db, s.layers, kListSelectedOnly, undo) == 0)
        return -1;
    int status = 0;
    std::int32_t matched = 0; // the records the query found
    {
        // The bit and the record set live in this inner block, so both are given back before
        // SelEndUndo is called.
        sel::BitGuard bit(db);
        const DbRecordSetGuard set(db);
        if (bit.get() == 0)
            status = -1;
        if (status == 0) {
            // The walk sets the bit and never clears it, so leftovers from earlier use would count
            // as matches.
            FlgChangeAll(db, bit.get(), 0);
            DbRecordSetDeleted(db, set.get(), 0);
            const auto mode = static_cast<QueryMode>(s.mode);
            // Intersecting with or removing from the selection can affect selected records alone,
            // so the others are left out of the search.
            if (mode == QueryMode::Within || mode == QueryMode::Remove)
                DbRecordSetFlagTest(db, set.get(), SelectionFlag, SelectionFlag, kFlagTestEqual);
            // An index query is narrowed by its key during the walk, so the set gets no expression
            // for it.
            if (!query.indexed && DbRecordSetExpr(db, set.get(), query.expression, 0) != 0)
                status = -1;
        }
        if (status == 0)
            status = MarkMatches(db, s, query, bit.get(), set.get(), matched);
        if (status == 0) {
            static constexpr int kOps[] = {kCombineCopy, kCombineAnd, kCombineOr, kCombineAndNot};
            // The mode is the index: 0 replaces the selection, 1 keeps what is in both, 2 adds the
            // matches, 3 takes them away. A remembered value outside 0 to 3 is clamped to keep the
            // lookup within the table.
            const int op = kOps[std::clamp<int>(s.mode, 0, 3)];
            if (FlgCombineLayers(db, s.layers, SelectionFlag, op, bit.get(), kListSelectedOnly) != 0)
                status = -1;
        }
        // Removing records may leave the layers with none selected: that is the change asked
        // for, so removing fails only when nothing matched. The other modes fail when nothing
        // is selected now.
        const bool nothing = static_cast<QueryMode>(s.mode) == QueryMode::Remove
                                 ? matched == 0
                                 : FlgCountRecords(db, s.layers, SelectionFlag, SelectionFlag,
                                                   kCountStopFirst | kListSelectedOnly) <= 0;
        // The user is told here, and the nonzero status then makes SelEndUndo treat the run as
        // failed.
        if (status == 0 && nothing) {
            MsgBox(WindowFrame(), MsgText(kMsgQryNothingSelected), "",
                   MsgBoxStyle::IconInformation | MsgBoxStyle::TaskModal);
            status = kSelStatusReported;
        }
        // Clears the marks while the bit is still held, and after the combine has read them.
        if (bit.get() != 0)
            FlgChangeAll(db, bit.get(), 0);
    }
    // The page is redrawn and listeners are told only after the undo step has been closed
    // successfully.
    if (SelEndUndo(db, status, std::move(undo)) == 1 && status == 0) {
        SelShowChangedSelection(db);
        SelNotifyChange(db, WindowHandle{}, s.layers, LayerId{}, AppEvent::SelectionOfListChanged, -1, -1,
                        kListSelectedOnly);
    }
    return status;
}

int SelByLayerRun(MapDatabase& db, const SelLayerState& s)
{
    const auto action = static_cast<SelLayerAction>(s.action);
    // An unknown action leaves before the undo step is opened, so there is nothing to close.
    if (action != SelLayerAction::SelectAll && action != SelLayerAction::Invert &&
        action != SelLayerAction::Clear)
        return -1;
    SelUndoHandle undo;
    if (SelBeginUndo(db, s.layers, kListSelectedOnly, undo) == 0)
        return -1;
    int status = 0;
    switch (action) {
    case SelLayerAction::SelectAll:
        // The third argument holds the flags to clear and the fourth those to set; Clear below
        // passes the same flag in the other place.
        status = FlgChangeAll(db, s.layers, 0, SelectionFlag, kListSelectedOnly);
        break;
    case SelLayerAction::Invert:
        // The selection flag is both source and target, so each record's flag is negated in place
        // and no temporary bit is needed.
        status = FlgCombineLayers(db, s.layers, SelectionFlag, kCombineNot, SelectionFlag, kListSelectedOnly);
        break;
    case SelLayerAction::Clear:
        status = FlgChangeAll(db, s.layers, SelectionFlag, 0, kListSelectedOnly);
        break;
    }
    if (SelEndUndo(db, status, std::move(undo)) == 0)
        return status; // rolled back: the selection is as it was, and nothing is announced
    SelShowChangedSelection(db);
    // Selecting all or clearing leaves every record of a layer in one known state, sent as 1 or 0.
    // Inverting has no such state, so it is announced as a general change of the list's selection.
    if (status == 0 && action != SelLayerAction::Invert)
        SelNotifyChange(db, WindowHandle{}, s.layers, LayerId{}, AppEvent::SelectionOfLayerChanged,
                        action == SelLayerAction::SelectAll ? 1 : 0, 0, kListSelectedOnly);
    else
        SelNotifyChange(db, WindowHandle{}, s.layers, LayerId{}, AppEvent::SelectionOfListChanged, -1, -1,
                        kListSelectedOnly);
    return 0;
}
