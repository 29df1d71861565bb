// A reader run apart from the program: its sheet comes back whole, a reader that crashes makes the
// file damaged without ending the program, and a cancel ends a reader that takes long.
#include "datafile_internal.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(DataIsolated, TheSheetComesBackWithItsEmptyRowsAndColumns)
{
    // The reader fills a sheet of its own in another process, so each type, text, decimals count
    // and blank cell has to be carried over to the caller's sheet.
    const DataIsolatedReader reader = [](DataSheet& sheet) {
        sheet.Put(0, 0, DataCellType::Text, "Name", 0);
        sheet.Put(0, 1, DataCellType::Real, "12.25", 2);
        sheet.Put(1, 1, DataCellType::Integer, "-7", 0);
        // An Empty put still sets the size: 4, 6 makes the sheet 5 by 7 although the last filled
        // cell is at 1, 1.
        sheet.Put(4, 6, DataCellType::Empty, {}, 0); // the dimensions said 5 rows, 7 columns
        return DataFileProblem{};
    };
    DataSheet sheet;
    ASSERT_FALSE(DataReadIsolated("book.xls", reader, {}, sheet));
    EXPECT_EQ(sheet.Rows(), 5);
    EXPECT_EQ(sheet.Columns(), 7);
    EXPECT_EQ(sheet.Cell(0, 0).text, "Name");
    EXPECT_EQ(sheet.Cell(0, 1).type, DataCellType::Real);
    EXPECT_EQ(sheet.Cell(0, 1).decimals, 2);
    EXPECT_EQ(sheet.Cell(1, 1).text, "-7");
    EXPECT_EQ(sheet.Cell(1, 0).type, DataCellType::Empty);
}

TEST(DataIsolated, TheReadersProblemComesBack)
{
    const DataIsolatedReader reader = [](DataSheet&) {
        return DataFileProblem{DataFileError::Encrypted, "book.xls is protected by a password."};
    };
    DataSheet sheet;
    const DataFileProblem problem = DataReadIsolated("book.xls", reader, {}, sheet);
    EXPECT_EQ(problem.code, DataFileError::Encrypted);
    EXPECT_EQ(problem.text, "book.xls is protected by a password.");
}

TEST(DataIsolated, AReaderThatCrashesMakesTheFileDamaged)
{
    const DataIsolatedReader reader = [](DataSheet& sheet) {
        sheet.Put(0, 0, DataCellType::Text, "half", 0);
        // Ends the reader before it can return a problem, so Damaged has to be made on the
        // caller's side, which also names the file.
        std::raise(SIGSEGV);
        return DataFileProblem{};
    };
    DataSheet sheet;
    const DataFileProblem problem = DataReadIsolated("book.xls", reader, {}, sheet);
    EXPECT_EQ(problem.code, DataFileError::Damaged);
    EXPECT_NE(problem.text.find("book.xls"), std::string::npos) << problem.text;
}

TEST(DataIsolated, ACancelEndsALongRead)
{
    const DataIsolatedReader reader = [](DataSheet&) {
        std::this_thread::sleep_for(std::chrono::hours(1)); // ended only by the kill
        return DataFileProblem{};
    };
    DataSheet sheet;
    // Counted in the test's own process, where the question is asked while the reader sleeps; two
    // answers go on, the third stops.
    int calls = 0;
    const DataFileProblem problem = DataReadIsolated(
        "book.xls", reader, [&] { return ++calls < 3; }, sheet);
    EXPECT_EQ(problem.code, DataFileError::Cancelled);
    EXPECT_EQ(calls, 3);
}

TEST(DataIsolated, AReaderThatLoopsIsStoppedByItsProcessorTime)
{
    // A spin, not a sleep, because sleeping uses no processor time and would never reach the
    // limit. The volatile counter keeps the loop from being optimised away.
    const DataIsolatedReader reader = [](DataSheet&) -> DataFileProblem {
        volatile unsigned spin = 0;
        for (;;)
            spin = spin + 1u; // ended only by the processor-time limit
    };
    DataSheet sheet;
    // The last argument is the processor-time limit, kept low so that the test ends soon.
    const DataFileProblem problem = DataReadIsolated("book.wks", reader, {}, sheet, 1);
    EXPECT_EQ(problem.code, DataFileError::Damaged);
    EXPECT_NE(problem.text.find("book.wks"), std::string::npos) << problem.text;
    EXPECT_EQ(sheet.Rows(), 0);
}

} // namespace
