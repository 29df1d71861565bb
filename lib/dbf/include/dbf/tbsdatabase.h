// Validation of table structures and their exchange with the tables of the map database.
//
// The map database sits above the table layer, so it reaches the layer's structure code through
// the TbsDatabase interface that it implements: columns are read and written as numbered column
// properties, table-level values as numbered file attributes.
#pragma once

#include "dbf/structure.h"

#include <cstdint>
#include <string>

/// Column properties and file attributes that a structure mirrors.
namespace TbsProp {
inline constexpr int kName = 2, kWidth = 4, kDecimals = 5, kValueType = 6, kLongText = 7, kSmall = 8,
                     kFlag9 = 9, kPosition = 10, kFlag11 = 11, kTwoBit = 13, kReadOnly = 14, kNibble17 = 17,
                     kNibble18 = 18, kFirstText = 20, kSecondText = 21, kRelatedName = 27;
} // namespace TbsProp
namespace TbsAttr {
inline constexpr int kCoordSys = 5, kKind = 9, kKeyColumn = 20, kYColumn = 23, kXColumn = 24, kLinkLayer = 30,
                     kLayerName = 31, kFurtherText = 32, kLinkKind = 33;
} // namespace TbsAttr

/// What the structure code needs of the map database.
class TbsDatabase
{
public:
    virtual ~TbsDatabase() = default;
    /// The next column of the layer after `after` (-1: the first); -1 at the end.
    virtual std::int32_t NextField(std::int32_t layer, std::int32_t after, int options) = 0;
    /// A column property; false when it cannot be read.
    virtual bool GetFieldProp(std::int32_t layer, std::int32_t field, int property, TbsValue& out) = 0;
    virtual bool SetFieldProp(std::int32_t layer, std::int32_t field, int property,
                              const TbsValue& value) = 0;
    /// A file attribute; false when it cannot be read.
    virtual bool GetFileProp(std::int32_t file, int attribute, TbsValue& out) = 0;
    virtual void SetFileProp(std::int32_t file, int attribute, const TbsValue& value) = 0;
    virtual bool FileWritable(std::int32_t file) = 0;
    virtual void CommitFile(std::int32_t file) = 0;
    /// The notification hook (kind 256 column properties of a layer changed, 4 a layer operation).
    virtual void Notify(int kind, std::int32_t layer) = 0;
    /// The layer with that full name, -1 when none.
    virtual std::int32_t FindLayer(const std::string& name) = 0;
    /// The layer of an open file, -1 when none; a layer's file, -1 when none; the table part of a
    /// layer pair, -2 when there is none.
    virtual std::int32_t FileLayer(std::int32_t file) = 0;
    virtual std::int32_t LayerFile(std::int32_t layer) = 0;
    virtual std::int32_t TablePart(std::int32_t layer) = 0;
    virtual bool FileIsGeographic(std::int32_t file) = 0;
    /// The coordinate-column check: 0, or the failure code 1 to 5.
    virtual int CheckCoordColumns(int xType, int xWidth, int xDecimals, int yType, int yWidth, int yDecimals,
                                  const std::string& coordSys) = 0;
    /// Rewrites the table of the file with the structure's columns; true when it was rewritten.
    virtual bool RestructureFile(std::int32_t file, TbsHandle structure) = 0;
};

/// Validation flags.
inline constexpr int kTbsCorrect = 1, kTbsLayerMustBeNew = 2, kTbsQuiet = 4, kTbsReportPending = 8;

/// The validation result codes.
enum class TbsInvalid : int
{
    Valid = 0,
    BadName = 1,
    BadType = 2,
    BadWidth = 3,
    BadDecimals = 4,
    BadCode15 = 5,
    BadRelated = 6,
    BadKey = 7,
    BadLinkLayer = 8,
    BadLayerName = 9,
    BadXColumn = 10,
    BadYColumn = 11,
    Duplicate = 14,
    TooWide = 15,
    NoCoordSys = 16,
    NoField = 17,
    AllFlag11 = 18,
    BadCode8 = 19,
    TooMany = 20,
    XNarrow = 21,
    YNarrow = 22,
    SameXY = 23,
    KeyTooWide = 24,
};

/// Load policies.
inline constexpr int kTbsLoadAppend = 1, kTbsLoadSkip = 2, kTbsLoadRename = 4, kTbsLoadRefresh = 8,
                     kTbsLoadGeographic = 0x10, kTbsLoadTable = 0x20, kTbsLoadSort = 0x40,
                     kTbsLoadRefuse = 0x80;

/// 1 for a valid field name: 1 to 10 characters, a capital letter first, then capitals, digits, '_'.
int TbsIsValidFieldName(std::string_view name);

/// Checks the structure, correcting widths, decimals and codes 8 and 15 with kTbsCorrect. A
/// numeric field loaded from a table (code 14 set) may keep its inherited width. A failure is
/// reported by a box, or as error 29203 with kTbsReportPending, or not with kTbsQuiet.
TbsInvalid TbsValidate(TbsDatabase* db, TbsHandle structure, int flags);

/// Adds the layer's columns as fields by the policy: the number added, 0 on failure (nothing
/// stays added).
int TbsLoadFromTable(TbsDatabase& db, TbsHandle structure, std::int32_t layer, int flags);
int TbsLoadFromLayer(TbsDatabase& db, TbsHandle structure, std::int32_t file, int flags);
int TbsLoadTableProps(TbsDatabase& db, std::int32_t layer, TbsHandle structure);

/// Writes the changed fields' values back to their columns (every field after a layout change).
int TbsApplyColumnProps(TbsDatabase& db, TbsHandle structure, std::int32_t layer);
int TbsApplyChangedColumnProps(TbsDatabase& db, TbsHandle structure, std::int32_t layer);

/// Applies a new structure to a file: a rebuild when the layout changed, else column properties
/// and table settings. 1 when something was changed, 0 otherwise (a failed rebuild included).
int TbsApplyToLayer(TbsDatabase& db, TbsHandle structure, std::int32_t file);
int TbsRestructure(TbsDatabase& db, TbsHandle structure, std::int32_t file);
