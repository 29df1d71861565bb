// Select by layer and by value.
//
// Select by layer selects, inverts or clears the selection of whole layers. Select by value builds
// a query of the expression language from a field and a value, from a range of a column or from a
// typed expression, or searches an index order for a key, on one or more layers, and combines the
// records found with the selection (new, within, add, remove). Each run is one undoable selection
// change, announced to the windows.
//
// The query builder is the one place that writes query text for the expression language. Values
// are never spliced in as they were typed: a text becomes a literal of the language (which has no
// escapes: the delimiter that the value does not hold is used, and a value holding both is joined
// from pieces), a number is written from the number it reads as, and a value that is not a number
// of a numeric column is refused. A value the user quoted is kept when it is one whole literal.
#pragma once

#include "platform/dlglist.h"
#include "sys/ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct MapDatabase;
class Dialog;

inline constexpr std::uint16_t kSelLayerDialog = 1291;
inline constexpr std::uint16_t kSelValueDialog = 1301;

/// Control items of the select-by-layer dialog.
inline constexpr std::uint16_t kSelLayerItemAction = 101;
inline constexpr std::uint16_t kSelLayerItemLayers = 103;

enum class SelLayerAction : std::int16_t
{
    SelectAll = 0,
    Invert = 1,
    Clear = 2,
};

/// The select-by-layer dialog's record.
struct SelLayerState
{
    std::int16_t action = 0; // SelLayerAction
    DlgListHandle layers;    // visible layers of all types; the marked rows are changed
};

/// Control items of the select-by-value dialog.
inline constexpr std::uint16_t kSelValueItemQuery = 100;
inline constexpr std::uint16_t kSelValueItemMode = 101;
inline constexpr std::uint16_t kSelValueItemLayers = 107;
inline constexpr std::uint16_t kSelValueItemField = 111;
inline constexpr std::uint16_t kSelValueItemValue = 112;
inline constexpr std::uint16_t kSelValueItemExpression = 114;
inline constexpr std::uint16_t kSelValueItemRangeField = 116;
inline constexpr std::uint16_t kSelValueItemHigh = 117;
inline constexpr std::uint16_t kSelValueItemLow = 118;

enum class QueryType : std::int16_t
{
    FieldValue = 0,
    Range = 1,
    Expression = 2,
};

enum class QueryMode : std::int16_t
{
    New = 0,
    Within = 1,
    Add = 2,
    Remove = 3,
};

/// The longest text of a value, a bound or an expression field.
inline constexpr std::size_t kQueryTextMax = 100;

/// The select-by-value dialog's record, remembered with the project.
struct SelValueState
{
    DlgListHandle layers;                    // visible layers of all types, several may be marked
    std::int16_t query = 0;                  // QueryType
    std::int16_t mode = 0;                   // QueryMode
    char field[kQueryTextMax + 1] = {};      // the field or order last used (its row's text)
    char value[kQueryTextMax + 1] = {};      // the value of a field-and-value query
    char expression[kQueryTextMax + 1] = {}; // a typed expression
    char low[kQueryTextMax + 1] = {};        // the range's low bound
    char high[kQueryTextMax + 1] = {};       // the range's high bound
    char rangeField[kQueryTextMax + 1] = {}; // the column of a range query
    DlgListHandle fields;                    // the chosen layer's fields and orders (not saved)
    DlgListHandle columns;                   // the chosen layer's fields (not saved)
};

/// What the query builder makes of the record: an expression, or a key and an order to search.
struct BuiltQuery
{
    std::string expression; // the filter; empty for an order search
    bool indexed = false;
    std::string key;         // the order search's key
    std::uint16_t index = 0; // the order's slot
    std::uint16_t order = 0; // the order's full id: its file and slot
};

/// Registers the schemas of the two dialogs.
void QryRegisterDialogs();

/// A literal of the expression language that reads as the text. Never cut.
std::string QryTextLiteral(std::string_view text);

/// The literal of a value for a column of the ValueType: a text literal for text columns (a value
/// that is one whole quoted literal already is kept), the number for numeric columns, CTOD() of
/// the text for dates, .T. or .F. for logicals. None when the value is not of the column's kind.
std::optional<std::string> QryValueLiteral(std::string_view value, std::int32_t valueType);

/// Makes the record's layer list anew from the visible layers (keeping the layers it marked, or
/// the first) and the chosen layer's field lists, as the dialog does when it opens. False when
/// the list cannot be made. The caller frees the lists it replaced.
bool QryPrepareState(MapDatabase& db, SelValueState& state);

/// Builds the query of the record on its marked layers. 0, or -1 with the error pending (and, for
/// layers that cannot run it, after a message box and with those rows unmarked).
int QryBuildExpression(MapDatabase& db, SelValueState& state, BuiltQuery& out);

/// Runs a built query as one undoable change on the marked layers and announces it. 0, or the
/// status the change ended with (the selection then restored, kSelStatusReported when nothing
/// matched).
int SelByValueRun(MapDatabase& db, const SelValueState& state, const BuiltQuery& query);

/// Brings the page window's highlight in line with the selection after a change.
void SelShowChangedSelection(MapDatabase& db);

/// Changes the selection of the marked layers by the action as one undoable change and announces
/// it. 0 or a failure status.
int SelByLayerRun(MapDatabase& db, const SelLayerState& state);

/// Menu command Select > By Layer: with no visible layer error 12804, else the dialog. 1.
int SelByLayerCommand(MapDatabase& db);
/// Menu command Select > By Value: the dialog on its remembered settings (a script runs them
/// without it). 0, or -1 when the settings cannot be locked.
int SelByValueCommand(MapDatabase& db);
