// The readers behind DataFileRead, one per family of formats. Each fills the sheet or returns a
// problem; the caller clears the sheet when one is returned.
#pragma once

#include "platform/datafile.h"

#include <functional>
#include <string>

DataFileProblem DataReadText(const std::string& path, char separator, bool detectTab, char decimal,
                             const DataFileProgress& progress, DataSheet& sheet);
DataFileProblem DataReadXls(const std::string& path, const DataFileProgress& progress, DataSheet& sheet);
DataFileProblem DataReadXlsx(const std::string& path, const DataFileProgress& progress, DataSheet& sheet);
DataFileProblem DataReadLotus(const std::string& path, const DataFileProgress& progress, DataSheet& sheet);

/// A reader that fills the sheet it is given, run by DataReadIsolated.
using DataIsolatedReader = std::function<DataFileProblem(DataSheet& sheet)>;
/// The processor time a reader's child may take. The largest workbook of the binary formats
/// (65,536 rows of 256 cells) reads in a few seconds; a reader still busy after this is looping.
inline constexpr int kDataReaderCpuSeconds = 120;
/// Runs the reader in a child process and gives its sheet and problem; a child that crashes, ends
/// early or uses more than `cpuSeconds` of processor time makes the file damaged. The progress
/// function is called while the child reads; when it asks to stop, the child is killed.
DataFileProblem DataReadIsolated(const std::string& path, const DataIsolatedReader& reader,
                                 const DataFileProgress& progress, DataSheet& sheet,
                                 int cpuSeconds = kDataReaderCpuSeconds);

/// A problem with its text.
DataFileProblem DataProblem(DataFileError code, std::string text);
/// Puts a number cell.
void DataPutNumber(DataSheet& sheet, std::int32_t row, std::int32_t column, double value);
/// Puts a text cell from UTF-8 (stored as data bytes).
void DataPutUtf8(DataSheet& sheet, std::int32_t row, std::int32_t column, std::string_view utf8);
/// The cell name ("B7") of a cell counted from 0, for problems that say where.
std::string DataCellName(std::int32_t row, std::int32_t column);
