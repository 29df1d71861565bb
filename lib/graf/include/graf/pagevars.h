// Page variables: "@" codes in page texts (titles, legends, scale bars, drawing objects, messages)
// that are replaced by a value when the text is drawn: date and time, file and project names,
// scale and unit wording, a record count, separators, program texts.
//
// A code is "@", optional modifiers ("<" lower case, ">" upper case, "-" absorb following
// characters up to the width, a decimal width) and two letters matched without regard to case.
// Unknown codes stay in the text; "@@" gives "@". Expansion repeats while a pass expanded
// something, so values holding codes are expanded in turn; the number of passes is bounded.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Where the values of the codes come from; start-up installs the ones the upper layers own.
struct PvSources
{
    /// The clock; the system's local time when not installed.
    std::function<std::tm()> now;
    /// Base names (without directory and extension) of the first open geographic file, table,
    /// point table and the project file; none when none is open.
    std::function<std::optional<std::string>(int which)> fileName;
    /// The two theme-variable texts.
    std::function<std::string(int which)> themeVariable;
    /// The name of the map's coordinate system.
    std::function<std::string()> projectionName;
    /// The map's projection kind: 0 projected, 1 latitude / longitude, 2 plain units.
    std::function<int()> projectionKind;
    /// Item k of the unit-wording list.
    std::function<std::string(int item)> unitItem;
    /// The time-template and date-template settings.
    std::function<int()> timeTemplate;
    std::function<int()> dateTemplate;
};
inline constexpr int kPvFileGeographic = 0;
inline constexpr int kPvFileTable = 1;
inline constexpr int kPvFilePointTable = 2;
inline constexpr int kPvFileProject = 3;

void PvInstallSources(PvSources sources);
/// Restores the page name, the record count and the sources to their start values.
void PvReset();

/// Expands source into at most size - 1 characters; false when the output filled up first.
bool PvExpand(std::string_view source, std::string& output, std::size_t size);
/// PvExpand at 256; a full output records error 33176 "Expand String".
std::string PvExpandString(std::string_view source);

void PvSetPageName(std::optional<std::string_view> name);
void PvSetRecordCount(std::int32_t count);
std::string PvScaleText(bool flag);
/// The maximum number of passes of one expansion.
inline constexpr int kPvMaxPasses = 16;
