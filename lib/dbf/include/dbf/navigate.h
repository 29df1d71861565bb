// Moving the current record of an open table and finding records by key.
//
// Every move goes through the table's current order (an index order or the record-number order),
// passes over deleted records when deleted-record stepping is on, and clears the record-changed
// flag first (the engine writes a changed record back itself before it leaves it). A move that
// fails to reach its record still leaves the table on a real record near the end of the order,
// so that field reads go on working; callers learn of the failure from the out flag and the
// kDbfNoRecord / kDbfMoveFailed results.
#pragma once

#include "dbf/table.h"

#include <cstdint>
#include <string>
#include <string_view>

/// A seek key: a number for numeric and date orders, a text for character orders. Each is read
/// only as what it is: a number is never taken for text. In a numeric order the text "*" matches
/// every record (the first record of the order) and a blank text seeks the missing value; any
/// other text seeks its decimal value.
struct DbfSeekKey
{
    bool numeric = false;
    double number = 0;
    std::string text;

    static DbfSeekKey Number(double n) { return {true, n, {}}; }
    static DbfSeekKey Text(std::string_view t) { return {false, 0, std::string(t)}; }
};

/// Goes to a 0-based record. Returns the current record afterwards, kDbfMoveFailed on failure.
/// A record outside the table (kDbfNoRecord included) sets out and records no error; the table
/// then stands on the last record of the order.
std::int32_t DbfGoto(TableHandle table, std::int32_t record, bool& out);

/// Where DbfPosition starts.
enum class DbfStart : std::int16_t
{
    First = 0,
    Current = 1,
    Last = 2,
};

/// Goes to the start and then n records through the order. The record reached; kDbfNoRecord when
/// there is no current record or the order is empty; kDbfMoveFailed on failure and when the skip
/// ran past an end of the order. A start other than the three gives error 33275.
std::int32_t DbfPosition(TableHandle table, std::int32_t n, std::int16_t start);

/// Seeks the first record of the current order whose key equals the key; out when none has it.
/// The current record afterwards (kDbfNoRecord without one, kDbfMoveFailed on failure).
std::int32_t DbfSeek(TableHandle table, const DbfSeekKey& key, bool& out);

/// Finds the lowest-numbered live record whose key in the given order equals the key exactly (a
/// text is compared padded with blanks to the key's length; a numeric order reads a text key as
/// DbfSeek does, but "*" is no wildcard here), and stands the table on it: the record; kDbfNoRecord with out
/// set when no live record holds the key (the table stays where it was); kDbfMoveFailed on failure. Unlike a
/// seek it stays right while the order's upkeep is suspended (DbfSetOrderUpdateMask): the records changed
/// since answer with their keys now. The current order and key padding are untouched.
std::int32_t DbfFindKeyRecord(TableHandle table, OrderHandle order, const DbfSeekKey& key, bool& out);

/// Steps to the next record of the order and tests whether its key still equals the key.
std::int32_t DbfSeekNext(TableHandle table, const DbfSeekKey& key, bool& out);

/// Sets deleted-record stepping / key padding; the previous setting (0 for an unknown table).
int DbfSetFilterStepping(TableHandle table, bool on);
int DbfSetKeyPadding(TableHandle table, bool on);

/// Appends a blank record and makes it current: its number, or -1 (12505 when read-only).
std::int32_t DbfAppendBlank(TableHandle table);

/// Marks the current record deleted or not: on as given, 0 without a current record, -1 on failure.
int DbfSetDeleted(TableHandle table, bool on);

/// 1 when the current record is marked deleted, 0 when not or without one, -1 on failure.
int DbfIsDeleted(TableHandle table);

/// The record length (with the deletion byte), -1 on failure; with a buffer the current record's
/// data bytes (record length - 1) are copied into it.
int DbfGetRecord(TableHandle table, char* buffer);

/// Stores the data bytes of the current record: a shorter buffer is followed by NUL bytes, a
/// longer one is cut. 1 when stored, 0 on failure (12505 when the table is read-only).
int DbfPutRecord(TableHandle table, const char* buffer, int length);

/// The FieldId of the named column; an invalid FieldId (no error recorded) when the table or the
/// column is unknown. Not 0, which is the first column of the table in file slot 0.
FieldId DbfFieldByName(TableHandle table, std::string_view name);
