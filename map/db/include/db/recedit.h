// Adding records, making free keys for them, and the deleted mark.
//
// A record of a linked pair exists in the geographic file and in the table under the same key; a
// request names which parts an operation touches. Keys are texts of the key column: a blank key is
// replaced by a free one made from the user name and a counter; with key checks on (database
// option 2) a given key that a live record holds adds nothing. Geographic parts are served here;
// table parts follow the table layer.
#pragma once

#include "db/fileslot.h"
#include "db/keys.h"
#include "sys/ids.h"

#include <cstdint>
#include <string>
#include <string_view>

struct MapDatabase;
struct LayerRecord;

/// Request bits: the layer's own file, its linked layer's file, the geographic part, the table part.
inline constexpr std::uint16_t kPartOwn = 0x1;
inline constexpr std::uint16_t kPartLinked = 0x2;
inline constexpr std::uint16_t kPartGeo = 0x4;
inline constexpr std::uint16_t kPartTable = 0x8;
/// Result bits of DbResolveParts.
inline constexpr std::uint16_t kPartsGeo = 0x1;
inline constexpr std::uint16_t kPartsTable = 0x2;

/// The width of a geographic file's key, its built-in ID column.
inline constexpr int kGeoKeyWidth = 16;
/// The key as parts of that key width hold it: cut to the width, without surrounding blanks. Free
/// tests and writes of keys both use it, so that a key longer than the narrower twin's column is
/// never found free whole and then written cut into one twin only.
std::string RecHeldKey(std::string_view key, int width);
/// The user name's part of a generated key, at most this long.
inline constexpr std::size_t kKeyBaseMax = 8;

/// Sets the base of generated keys (the first user name; cut to kKeyBaseMax). Until set, the login
/// name of the process serves.
void DbSetKeyBase(std::string_view userName);
/// The base of generated keys: the name set last, else the login name.
std::string DbKeyBase();

/// The parts of a layer that a request names: 0, or -1 for an unknown layer type.
int DbResolveParts(MapDatabase& db, LayerId layer, std::uint16_t request, std::uint16_t& parts);

/// Adds a record with the key (blank: a generated one) to the parts of the request. The new
/// record's handle, or -1 when nothing was added (a read-only layer, a key a live record holds with
/// key checks on, a failed append).
FeatureHandle DbAddRecord(MapDatabase& db, LayerId layer, std::string_view key, std::uint16_t request);

/// Gives a feature that has no attribute row one: a row of the table part holding the feature's
/// key, which becomes the part's current row (a deleted row with the key is recalled and blanked,
/// else a blank row is appended). Nothing is added, and false answered, when a live row already
/// holds the key, when the key is wider than the table's key column (cut, it would name another
/// feature's row; error 16994), or when a step fails.
bool RecAddPartnerRow(MapDatabase& db, LayerRecord& table, const std::string& key);
/// Takes back the row that RecAddPartnerRow made (the table part's current row) when the write it
/// was made for failed: the row is marked deleted, so that no live row stays behind, and the next
/// row made for the key recalls it.
void RecDropPartnerRow(MapDatabase& db, LayerRecord& table);

/// Whether a live feature of the geographic part other than `except` holds the key (its own key read
/// without blanks around it): 1 yes, 0 no, -1 the search failed. The name index answers while it is
/// kept; otherwise the part's features are walked.
int RecGeoKeyHeld(MapDatabase& db, LayerRecord& geo, std::string_view key, FeatureHandle except = {});

/// Makes the key free for the layer and copies it into `key`, cut to `size` - 1 characters: 1 free
/// as given, 0 a numeric suffix was made, 2 generated for a blank key, 3 the key does not fit the
/// caller's size, -1 failure.
int DbMakeUniqueKey(MapDatabase& db, LayerId layer, std::string& key, std::size_t size);

/// DbMakeUniqueKey for a caller that makes free keys from the same taken key again and again while
/// the keys in use only grow (a record gives up a key only when another still holds it): the suffix
/// search of a key resumes past the key made last for it (KeyResume, one for each taken key), so
/// each key costs a few probes rather than one for every key made before it. The keys made are
/// those of DbMakeUniqueKey.
int DbMakeUniqueKeyResumed(MapDatabase& db, LayerId layer, std::string& key, std::size_t size,
                           KeyResume& resume);

/// Sets or clears the deleted mark in the parts of the request: 0, or -1 (error 12505 with message
/// 3594 for a read-only layer).
int DbMarkRecordDeleted(MapDatabase& db, FeatureHandle record, std::uint16_t request, bool on);
int DbDeleteRecord(MapDatabase& db, FeatureHandle record, std::uint16_t request);
int DbUndeleteRecord(MapDatabase& db, FeatureHandle record, std::uint16_t request);

/// The records of an open file, deleted ones included; -1 while busy or for a file that is not
/// open.
std::int32_t DbFileRecordCount(MapDatabase& db, FileHandle file);
