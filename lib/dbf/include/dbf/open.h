// Opening, creating and closing tables and their index orders.
//
// A table is open from DbfOpenTable (or DbfCreateTable) to DbfCloseTable, with the record-number
// order 9 and up to eight index orders. A table open for writing holds the engine's exclusive
// lock, so a second writer is refused. Closing a table that was written renews the file times of
// the table and of every index that was kept current, so that the stale test of the next open
// does not flag them; an index that was stale when opened, or that was not kept up to date, keeps
// its old time.
#pragma once

#include "dbf/table.h"

#include <cstdint>
#include <span>
#include <string>

/// Opens the table at path (".DBF" is added when the name has no extension) for the file id.
/// The TableHandle (file id << 8), 0 on failure with the error pending. The table stands on its
/// first record in record-number order.
TableHandle DbfOpenTable(std::uint8_t fileId, const std::string& path, bool writable,
                         std::uint16_t& columnCount);

/// Creates a table with the descriptors' columns and opens it for writing; with apply the
/// descriptors' side values are stored too. 0 on failure (a created file is removed again).
TableHandle DbfCreateTable(std::uint8_t fileId, const std::string& path,
                           std::span<const ExtFieldDesc> columns, bool apply);

/// Closes a table with its orders: 0, or -1 when the handle is unknown or anything failed to be
/// written back.
int DbfCloseTable(TableHandle table);
int DbfCloseAllTables();

/// Before the orders of a table are closed: when the table changed since it was opened, makes
/// every open order stale and writes the table's records and header, so that the orders, written
/// and made current after it, never name a row that the table lacks, and a run cut short before
/// they are current again leaves them to be made again. False, with the error pending, when the
/// table could not be written: its orders must then stay stale.
bool DbfWriteBeforeOrders(TableHandle table);

/// Opens an index (".NDX" added when the name has none) as the table's next order. stale when
/// the index file is older than the table by more than 5 seconds. 0 on failure; a ninth order is
/// refused with error 41061.
OrderHandle DbfOpenOrder(TableHandle table, const std::string& name, bool& stale);

/// Builds a new index on the key expression and opens it as the next order; the table stays on
/// its current record. Runs as a progress worker. 0 on failure.
OrderHandle DbfCreateOrderWorker(const std::string& path, const std::string& expression, TableHandle table);

/// Rebuilds every order that is kept up to date. Runs as a progress worker. 1, or 0 on failure.
int DbfReindexWorker(TableHandle table);

/// Closes one order / every order of the table. Failures are shown at once; false when closing
/// the order failed (its last writes may be lost).
bool DbfCloseOrder(TableHandle table, OrderHandle order);
void DbfCloseAllOrders(TableHandle table);

/// Keeps only the orders whose bit is set (bit n = order n) up to date. 1, or 0 for an unknown table.
int DbfSetOrderUpdateMask(TableHandle table, std::uint16_t mask);

/// Sets the engine's shared page cache to pages × 512 bytes. 1, or 0 when the engine refused.
int DbfSetCacheSize(std::uint16_t pages);
