// The evaluation context: the current record and mode flags of map mode, and the interfaces
// through which the language reaches the record's fields and the map.
//
// Map mode (no work area) reads fields of the current record through the AdlMapAccess that the map
// database installs; engine mode reads the columns of a table-engine work area, an AdlWorkArea.
// The display installs an AdlDisplayAccess for MAPINSET and MAPSCALE, and the shell the date-format
// preference. With nothing installed the language behaves as for a program without a map: no
// field exists, no record is selected or visible, no page element is being drawn.
#pragma once

#include "adl/value.h"
#include "sys/ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Mode flags given with the current record; the other bits belong to the caller.
enum AdlModeBits : std::uint16_t
{
    kAdlModeExtended = 0x08,      // asks for an extended mode that nothing uses
    kAdlModeRefuseBuiltIn = 0x40, // refuse the built-in columns of geographic files
    kAdlModeRefuseTable = 0x80,   // refuse the columns of attribute tables
    kAdlModeCheckOnly = 0x200,    // read no field: every field is missing
};

/// Field flags: bits set for the built-in columns of a geographic file set.
inline constexpr std::uint8_t kAdlFieldBuiltInMask = 0x30;

/// The binary field kinds: the first reads as text, the rest as numbers.
inline constexpr std::uint8_t kAdlBinaryTextKind = 251;
inline constexpr std::uint8_t kAdlBinaryNumberKind = 252;

/// What the language needs to know of a field of a layer.
struct AdlFieldInfo
{
    std::int32_t id = -1;
    std::uint8_t width = 0;
    std::uint8_t kind = 0; // 1, 4, 8, 16, 32 (ValueKind) or a binary kind from kAdlBinaryTextKind
    std::uint8_t flags = 0;
};

/// The state of a field read: what the map database learnt of the stored value.
enum class AdlReadStatus : std::uint8_t
{
    Error = 0,
    Blank = 1,
    PartlyBlank = 2,
    Present = 3,
};

/// A field value read in the kind the language asked for. The text stays valid until the next
/// read; it holds at most 255 characters.
struct AdlFieldRead
{
    AdlReadStatus status = AdlReadStatus::Error;
    double number = 0.0;
    std::int32_t day = 0;
    std::uint8_t logical = 0;
    std::string_view text;
};

/// The name columns of a street: the name and its three parts (first, second, third).
struct AdlStreetParts
{
    std::string name, first, second, third;
};

enum class AdlStreetRead
{
    Ok,
    NoGeographicLayer, // the record's layer has no geographic part
    Failed,            // a column could not be read
};

enum class AdlRecordFlag
{
    Selected = 0,
    Visible = 1,
};

/// The map database as the language sees it (map mode).
class AdlMapAccess
{
public:
    virtual ~AdlMapAccess() = default;
    /// The layer of a record; -1 for a negative handle.
    virtual std::int32_t LayerOf(FeatureHandle record) = 0;
    /// A number that changes whenever a field of some layer may have changed its id, kind or
    /// width (a file opened, closed or restructured); the language keeps field lookups while it
    /// stays the same.
    virtual std::uint32_t FieldStamp() = 0;
    /// The field of the layer with that name (in capitals); none when there is no such field.
    virtual std::optional<AdlFieldInfo> FindField(std::int32_t layer, std::string_view name) = 0;
    /// Reads the field of the record converted to the kind (1, 4, 8 or 16). False when it could
    /// not be read or converted. A text counts as blank only when it holds nothing but blanks.
    virtual bool ReadField(FeatureHandle record, const AdlFieldInfo& field, ValueKind kind,
                           AdlFieldRead& out) = 0;
    /// The record's number within its file; -1 for a negative handle.
    virtual std::int32_t RecordNumber(FeatureHandle record) = 0;
    /// True when the record's selection or visibility bit is set.
    virtual bool TestFlag(FeatureHandle record, AdlRecordFlag flag) = 0;
    /// The street-name columns of the record (the second set when second is true).
    virtual AdlStreetRead ReadStreetParts(FeatureHandle record, bool second, AdlStreetParts& out) = 0;
};

/// Page elements that MAPINSET and MAPSCALE know: the map and its two insets.
inline constexpr std::int32_t kPageElementMap = 3;
inline constexpr std::int32_t kPageElementInset1 = 14;
inline constexpr std::int32_t kPageElementInset2 = 15;

/// The display as the language sees it.
class AdlDisplayAccess
{
public:
    virtual ~AdlDisplayAccess() = default;
    /// The page element being drawn now, 0 when none.
    virtual std::int32_t CurrentElement() = 0;
    /// The scale of a page element (3, 14 or 15) at the centre of its world window.
    virtual double ElementScale(std::int32_t element) = 0;
};

/// A table-engine work area (engine mode). Each object gets a serial number of its own, so that a
/// column looked up by name is kept while that object is the work area.
class AdlWorkArea
{
public:
    AdlWorkArea();
    virtual ~AdlWorkArea() = default;
    AdlWorkArea(const AdlWorkArea&) = delete;
    AdlWorkArea& operator=(const AdlWorkArea&) = delete;

    /// The index of the column with that name (in capitals), -1 when there is none.
    virtual int FindColumn(std::string_view name) = 0;
    /// The column of the current record as a value; a text's characters stay valid until the
    /// next call. May raise the engine's errors.
    virtual AdlValue GetField(int column) = 0;

    std::uint64_t Serial() const { return serial_; }

private:
    std::uint64_t serial_;
};

/// The date-format preference code that writes dates day first.
inline constexpr std::uint16_t kAdlDateFormatDayFirst = 4;

/// What start-up installs; an empty member means "no map", "no display", date format 0.
struct AdlHost
{
    AdlMapAccess* map = nullptr;
    AdlDisplayAccess* display = nullptr;
    std::function<std::uint16_t()> dateFormat;
};

/// Installs the host's interfaces and returns the previous set.
AdlHost AdlSetHost(AdlHost host);

/// Makes the record current for map mode and keeps the mode flags.
void AdlSetRecord(FeatureHandle record, std::uint16_t modeFlags);
FeatureHandle AdlCurrentRecord();
std::uint16_t AdlModeFlags();

void AdlClearExtendedMode();

/// Replaces the name held in the value by the field of the current record (map mode). Raises
/// 0x12C2 for a name that is not a readable field and 0x4002 for a memo field; a field of a kind
/// the language does not know leaves the value a name.
void AdlLoadField(AdlValue& value);

/// True when the current record's selection or visibility bit is set.
bool AdlRecordFlagSet(AdlRecordFlag flag);

/// The street name of the current record: first part, name, third part and second part, trimmed
/// and joined by single blanks. Raises 0x4010 when the record's layer has no geographic part;
/// empty when a column cannot be read.
std::string AdlStreetName(bool second);

/// The current record's number within its file; -1 without a map.
std::int32_t AdlRecordNumber();

/// 1, 2 or 3 while the map or its first or second inset is drawn, else 0.
int AdlMapInset();

/// 1.0 for 0; for 1, 2 and 3 the scale of the map, the first and the second inset (the missing
/// number without a display). Raises 0x1005 for any other n.
double AdlMapScale(int n);

/// The installed date-format preference (0 without a shell).
std::uint16_t AdlDateFormatPreference();
