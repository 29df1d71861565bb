// The table both table benchmarks measure: 1,000,000 rows of 10 columns (about 100 MB), written
// once as a .DBF file by the table engine and as an SQLite table holding the same values.
#pragma once

#include "adl/workarea.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000000;

// A record takes 105 bytes: one flag byte plus widths adding up to 104. WriteTable formats records
// itself, so the order and widths here must match its format string.
const FieldDescriptor kColumns[] = {
    {"NAME", 'C', 20, 0, 0}, {"CITY", 'C', 15, 0, 0},   {"POP", 'N', 10, 2, 0},  {"CODE", 'N', 8, 0, 0},
    {"BORN", 'D', 8, 0, 0},  {"STREET", 'C', 16, 0, 0}, {"AREA", 'N', 12, 3, 0}, {"OPEN", 'L', 1, 0, 0},
    {"TAG", 'C', 8, 0, 0},   {"RANK", 'N', 6, 0, 0},
};

// BORN and OPEN have no member because both writers give every row the same date and a true value.
struct Row
{
    std::string name, city, street, tag;
    double pop, area;
    int code, rank;
};

std::string Letters(std::mt19937& random, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += static_cast<char>('A' + random() % 26);
    return text;
}

std::vector<Row> MakeRows()
{
    // The fixed seed gives the same rows on every run.
    std::mt19937 random(12345);
    std::vector<Row> rows(kRows);
    // The braces evaluate from left to right, so the draws come in a fixed order. They follow the
    // members of Row, not the table's columns, and fit the column widths: pop is at most 99999.99,
    // eight characters of ten.
    for (Row& row : rows)
        row = {Letters(random, 20),
               Letters(random, 10),
               Letters(random, 12),
               Letters(random, 6),
               static_cast<double>(random() % 10000000) / 100,
               static_cast<double>(random() % 100000000) / 1000,
               static_cast<int>(random() % 10000000),
               static_cast<int>(random() % 100000)};
    return rows;
}

/// Writes the table's records straight after the header that the engine made.
void WriteTable(const std::string& path, const std::vector<Row>& rows)
{
    WaCreateTable(path, kColumns);
    // Mode r+b keeps the header just written, where wb would empty the file.
    FILE* file = std::fopen(path.c_str(), "r+b");
    std::fseek(file, 0, SEEK_END);
    char record[200];
    for (const Row& row : rows) {
        // The leading blank marks the record as not deleted. The numbers in the format are minimum
        // widths, so a longer value would shift all that follows it.
        const int n = std::snprintf(record, sizeof record, " %-20s%-15s%10.2f%8d%8s%-16s%12.3f%c%-8s%6d",
                                    row.name.c_str(), row.city.c_str(), row.pop, row.code, "19931222",
                                    row.street.c_str(), row.area, 'T', row.tag.c_str(), row.rank);
        std::fwrite(record, 1, static_cast<std::size_t>(n), file);
    }
    // The header keeps the record count at offset 4, low byte first: 1,000,000 is 0x000F4240,
    // written as 40 42 0F 00. It is taken from kRows, so rows must hold exactly that many.
    const std::uint32_t count = kRows;
    std::fseek(file, 4, SEEK_SET);
    const unsigned char bytes[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                                    static_cast<unsigned char>(count >> 16),
                                    static_cast<unsigned char>(count >> 24)};
    std::fwrite(bytes, 1, 4, file);
    std::fclose(file);
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        std::exit(1);
    }
}

sqlite3* MakeDatabase(const std::string& path, const std::vector<Row>& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    Exec(db,
         "CREATE TABLE t(name TEXT, city TEXT, pop REAL, code INTEGER, born TEXT, street TEXT, area REAL, "
         "open INTEGER, tag TEXT, rank INTEGER)");
    // One transaction spans the inserts; without it each would commit on its own.
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (const Row& row : rows) {
        // With SQLITE_STATIC the text is not copied, so rows must stay unchanged until the step
        // has run.
        sqlite3_bind_text(insert, 1, row.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, row.city.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, row.pop);
        sqlite3_bind_int(insert, 4, row.code);
        sqlite3_bind_text(insert, 5, "19931222", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, row.street.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 7, row.area);
        sqlite3_bind_int(insert, 8, 1);
        sqlite3_bind_text(insert, 9, row.tag.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 10, row.rank);
        sqlite3_step(insert);
        // A stepped statement must be reset before it takes new values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    return db;
}

} // namespace
