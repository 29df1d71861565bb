// Reading and writing one field of one record, the one way in which the rest of the system reaches
// values: a FeatureHandle, a FieldId (or a generic record property below 54) and the ValueType
// wanted.
//
// A value is read into the map database's own buffer first and reaches the caller's buffer only
// when it fits there whole: a buffer too small for the value fails with -1 and is left as it was.
// Every access sets the status word (values.h) that DbGetValueStatus and DbPutValueStatus report.
// A field of the other part of a linked pair is read on the record's twin (partner.h) and reads
// as blank when the record has none; a key is written on both twins.
#pragma once

#include "db/partner.h"
#include "db/values.h"
#include "sys/ids.h"
#include "sys/syserror.h"

#include <cstdint>
#include <span>

struct MapDatabase;

// The writes record kErrReadOnly when the field or its file is read-only (argument: the field's
// name) and kErrKeyTaken when the key belongs to another record (argument: message 3596), both of
// sys/syserror.h.

/// Error 13022: an index that a search walks through is missing or out of date, so the search
/// could miss records (argument: the file's path).
inline constexpr std::uint16_t kErrIndexMissing = 0x3000 | 734;

/// The longest value a write converts through the database's own buffer.
inline constexpr std::size_t kValueBufferSize = 256;

/// The real field of an id for the current layer: generic ids (below 54) become the columns they
/// stand for; other ids pass through. Invalid for an id the layer has no field for.
FieldId RecMapFieldId(MapDatabase& db, FieldId id);

/// The field's own ValueType, -1 when the field cannot be reached.
std::int32_t DbFieldOwnType(MapDatabase& db, FeatureHandle record, FieldId field);

/// Reads a field: 0 present, -2 blank or partly blank, -1 failed (also for a buffer too small and
/// for a conversion that cannot be made). Type 0 is the field's own form; flag 0x4000 switches the
/// display-unit conversion on for the read.
int DbGetValue(MapDatabase& db, FeatureHandle record, FieldId field, std::span<std::uint8_t> buffer,
               std::int32_t type);
/// The same read; 0 present, -1 failed, -2 blank, -3 partly blank.
int DbGetValueStatus(MapDatabase& db, FeatureHandle record, FieldId field, std::span<std::uint8_t> buffer,
                     std::int32_t type);

/// Writes a field from a value in the given type (0: the field's own): 0, or -1 when nothing was
/// written (a raw type, a value of the wrong size or over 256 bytes, a read-only field, a key that
/// another record holds, a failed write). A value for a field of a twin that is missing, when no
/// row is made for it (the database does not create rows on write, or not for this record), is
/// dropped: 0, and the field goes on reading blank (the status says blank).
int DbPutValue(MapDatabase& db, FeatureHandle record, FieldId field, std::span<const std::uint8_t> value,
               std::int32_t type);
/// The same write; -1, -2 stored as blank, -3 stored as overflow, or 0.
int DbPutValueStatus(MapDatabase& db, FeatureHandle record, FieldId field,
                     std::span<const std::uint8_t> value, std::int32_t type);
