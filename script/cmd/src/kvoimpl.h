// The implementations of the record, property, query and file calls: plain functions over the
// program's map database that the call marshaller (kvocall.h) runs with the host's arguments
// already converted.
//
// Contract shared by all of them: the result is kKvoOk, or kKvoFailed with exactly one pending
// error recorded (ErrSet), which the marshaller turns into the host error 21000 + its number. A
// failing call changes nothing it did not say it changes. Outputs go through the references and
// spans given; a span is never read or written beyond its size.
#pragma once

#include "db/fileslot.h"
#include "qel/error.h"
#include "sys/ids.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct MapDatabase;

inline constexpr std::int32_t kKvoOk = 0;
inline constexpr std::int32_t kKvoFailed = -1;

/// The errors these calls record (class and number as ErrorCode values).
namespace KvoError {
inline constexpr ErrorCode kNoMemory{49557};          // out of memory
inline constexpr ErrorCode kBadValue{49659};          // a number, class, operator, option or array
inline constexpr ErrorCode kNoRecord{49256};          // the record does not exist
inline constexpr ErrorCode kBadSearchSlot{49559};     // search slot outside 0 to 2
inline constexpr ErrorCode kBadText{49255};           // a path, name or description of a wrong length
inline constexpr ErrorCode kBadLength{49558};         // a description or short text; layers not fitting
inline constexpr ErrorCode kNotOpen{49356};           // the file is not open
inline constexpr ErrorCode kNotWritable{49369};       // the file cannot be written
inline constexpr ErrorCode kWrongKind{49679};         // wrong file kind
inline constexpr ErrorCode kTableRefused{49761};      // a table whose roles were never defined
inline constexpr ErrorCode kLayerUnusable{49676};     // a layer that cannot be used here
inline constexpr ErrorCode kPointColumnName{49660};   // a point-table column name of a wrong length
inline constexpr ErrorCode kCoordSysName{49263};      // a coordinate-system name of a wrong length
inline constexpr ErrorCode kNoColumn{49257};          // a column that does not exist
inline constexpr ErrorCode kBadRecordOrColumn{49758}; // a bad feature handle or unknown column
inline constexpr ErrorCode kReadOnlyColumn{49353};    // a put on a read-only column
inline constexpr ErrorCode kAddRowFailed{49853};      // the record could not be added
inline constexpr ErrorCode kStoredCoords{49253};      // the stored coordinate list is not well formed
inline constexpr ErrorCode kLayerArrayLong{49553};    // more layers than a list holds
inline constexpr ErrorCode kFailed{49153};            // the map database refused without a reason
} // namespace KvoError

/// Records one of the errors above and answers kKvoFailed.
std::int32_t KvoFail(ErrorCode code, const ErrArg& arg = {}, ErrArgKind kind = ErrArgKind::None);
/// kKvoFailed, recording kFailed only when the operation that failed left no error pending.
std::int32_t KvoFailQuiet();

/// The program's map database; null (with kFailed recorded) before start-up made it.
MapDatabase* KvoDatabase();

/// Text limits of the file calls (characters; the texts arrive NUL-terminated).
inline constexpr std::size_t kKvoPathMax = 79;
inline constexpr std::size_t kKvoDescriptionMax = 80;
inline constexpr std::size_t kKvoShortTextMax = 9;
inline constexpr std::size_t kKvoColumnNameMax = 10;
inline constexpr std::size_t kKvoLayerNameMax = 31;
inline constexpr std::size_t kKvoLayerDescriptionMax = 64;
inline constexpr std::size_t kKvoTextMax = 255;

/// True when the text is not null and its length lies within minimum and maximum.
bool KvoTextFits(const char* text, std::size_t minimum, std::size_t maximum);

// Layer handles (the property, list and record calls).

/// A layer handle of the property, list and record calls as one LayerId: a handle whose top byte
/// is 0 is the LayerId itself (it must name a present layer); any other is a layer reference of
/// the session that must name exactly one layer. False, with nothing recorded, when it does not.
bool KvoLayerHandle(std::int32_t handle, LayerId& out);

// Menu items.

/// The state bits of a menu command (1 enabled, 2 checked, 4 a text of its own, 8 present).
std::int32_t KvoMenuItemStatus(std::int32_t command, std::int32_t& out);
/// The command's menu text with its mnemonic in front of the character at the position.
std::int32_t KvoMenuItemText(std::int32_t command, std::int32_t position, std::string& out);

// Record and coordinate calls.

std::int32_t KvoGetInt(FeatureHandle record, const char* column, std::int32_t& out);
std::int32_t KvoGetReal(FeatureHandle record, const char* column, double& out);
std::int32_t KvoGetString(FeatureHandle record, const char* column, std::string& out);
std::int32_t KvoPutInt(FeatureHandle record, const char* column, std::int32_t value);
std::int32_t KvoPutReal(FeatureHandle record, const char* column, double value);
std::int32_t KvoPutString(FeatureHandle record, const char* column, const char* value);
std::int32_t KvoAddRow(std::int32_t layer, const char* key, std::int32_t linkOption, std::int32_t& out);
std::int32_t KvoDeleteRow(FeatureHandle record, std::int32_t linkOption);
std::int32_t KvoUndeleteRow(FeatureHandle record, std::int32_t linkOption);
/// The number of doubles the feature's coordinates take in script form goes to `out`; the array is
/// filled only when it holds them all.
std::int32_t KvoGetCoords(FeatureHandle record, std::span<double> array, std::int32_t& out);
std::int32_t KvoPutCoords(FeatureHandle record, std::span<const double> array);
std::int32_t KvoGetExtent(FeatureHandle record, std::span<double> array);

// Layer and column properties.

std::int32_t KvoQueryLayerInt(std::int32_t layer, std::int32_t property, std::int32_t& out);
std::int32_t KvoQueryLayerString(std::int32_t layer, std::int32_t property, std::string& out);
std::int32_t KvoSetLayerInt(std::int32_t layer, std::int32_t property, std::int32_t value);
std::int32_t KvoSetLayerString(std::int32_t layer, std::int32_t property, const char* value);
std::int32_t KvoQueryLayerList(std::int32_t list, std::int32_t layer, std::int32_t& out);
std::int32_t KvoSetLayerList(std::int32_t list, std::int32_t layer, std::int32_t on);
std::int32_t KvoSetColumnInt(std::int32_t layer, const char* column, std::int32_t property,
                             std::int32_t value);
std::int32_t KvoSetColumnString(std::int32_t layer, const char* column, std::int32_t property,
                                const char* value);

// Query calls. Layer arrays are the script's 32-bit layer handles (LayerIds).

std::int32_t KvoGetQueryExtent(std::span<const std::int32_t> layers, std::int32_t queryClass,
                               std::span<double> out);
std::int32_t KvoCountQuery(std::span<const std::int32_t> layers, std::int32_t queryClass,
                           std::int32_t options, std::int32_t& out);
std::int32_t KvoInQuery(FeatureHandle record, std::int32_t queryClass, std::int32_t& out);
std::int32_t KvoUpdateQuery(FeatureHandle record, std::int32_t queryClass, std::int32_t value);
std::int32_t KvoCombineQuery(std::span<const std::int32_t> layers, std::int32_t target, std::int32_t source,
                             std::int32_t op);
std::int32_t KvoFindFirst(std::int32_t slot, std::span<const std::int32_t> layers, std::int32_t queryClass,
                          std::int32_t& out);
std::int32_t KvoFindNext(std::int32_t slot, std::int32_t& out);
std::int32_t KvoQueryByLocation(std::span<const std::int32_t> layers, std::span<const double> rect,
                                std::int32_t queryClass, std::int32_t op, const char* filter);
std::int32_t KvoQueryByValue(std::span<const std::int32_t> layers, const char* index, const char* value,
                             std::int32_t queryClass, std::int32_t op, const char* filter);

// File and map-file calls.

std::int32_t KvoOpenFile(const char* path, std::int32_t flags, std::span<std::int32_t> layers,
                         std::int32_t& out);
std::int32_t KvoCloseFile(std::int32_t file, std::int32_t option);
std::int32_t KvoSaveFile(std::int32_t file, const char* path, std::int32_t queryClass, std::int32_t options);
std::int32_t KvoMergeGeoFile(std::int32_t file, const std::vector<std::string>& names, std::int32_t option);
std::int32_t KvoMergeTableFile(std::int32_t file, const std::vector<std::string>& names,
                               std::int32_t structure, std::int32_t option);
std::int32_t KvoLinkTable(std::int32_t layer, std::int32_t table);
std::int32_t KvoUnlinkTable(std::int32_t layer);
std::int32_t KvoMakePointTable(std::int32_t layer, const char* xColumn, const char* yColumn,
                               const char* coordSys);
std::int32_t KvoNewGeoFile(const char* path, const char* description, const char* coordSys,
                           std::int32_t& out);
std::int32_t KvoNewGeoLayer(std::int32_t file, std::int32_t type, const char* name, const char* description,
                            std::int32_t& out);
std::int32_t KvoNewMapFile(const char* name, const char* text);
std::int32_t KvoSaveMapFile(const char* path, const char* text, std::int32_t mask);
std::int32_t KvoLoadMapFile(const char* path, std::int32_t mask);
