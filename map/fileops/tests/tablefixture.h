// What the table tests of the file operations share: tables made through the map database from a
// structure, rows written through the table layer, snapshots of a directory's bytes, and pressing
// Cancel in the running progress dialog.
#pragma once

#include "db/database.h"
#include "db/files.h"
#include "dbf/field.h"
#include "dbf/navigate.h"
#include "dbf/structure.h"
#include "dbfixture.h"
#include "sys/progress.h"
#include "testsupport/tablestruct.h"
#include "testsupport/ui.h"

#include <QPushButton>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

/// A field of a test structure: name, structure type code (9 text, 6 number, 5 double), width and
/// decimals.
class TableFixture : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        ProgRegisterDialogs();
    }
    void TearDown() override
    {
        for (TbsHandle s : structures_)
            TbsDestroy(s);
        DbFixture::TearDown();
    }

    /// A structure with the fields and key column; kind 3 makes a point table over X and Y.
    TbsHandle Structure(std::initializer_list<TestColumn> fields, const char* key, int kind = 1,
                        const char* x = "", const char* y = "")
    {
        const TbsHandle s = TbsCreate();
        structures_.push_back(s);
        for (const TestColumn& f : fields)
            TestAddColumn(s, f);
        TbsSetProperty(s, {}, TbsCode::KeyColumn, TbsValue::Text(key));
        TbsSetProperty(s, {}, TbsCode::LinkKind, TbsValue::Number(kind));
        TbsSetProperty(s, {}, TbsCode::XColumn, TbsValue::Text(x));
        TbsSetProperty(s, {}, TbsCode::YColumn, TbsValue::Text(y));
        return s;
    }

    /// Creates, commits and returns a table.
    FileHandle CreateTable(const std::string& name, TbsHandle structure, const std::string* system = nullptr)
    {
        const FileHandle f = DbCreateFile(*db_, Path(name), nullptr, system, structure);
        EXPECT_TRUE(f.Valid()) << ErrCodeFull().value;
        if (f.Valid()) {
            EXPECT_EQ(DbCommitFile(*db_, f), DbResult::Ok) << ErrCodeFull().value;
        }
        return f;
    }

    TableHandle Table(FileHandle f) { return {static_cast<std::uint16_t>(DbFileSlotGet(*db_, f)->engine)}; }

    /// Appends a row with raw texts in the first columns (an empty text leaves a column blank).
    void AddRow(FileHandle f, std::initializer_list<const char*> texts)
    {
        ASSERT_GE(DbfAppendBlank(Table(f)), 0);
        int column = 0;
        for (const char* text : texts) {
            if (*text != '\0') {
                ASSERT_EQ(DbfPutFieldText(FieldOf(Table(f), column), text), 1);
            }
            ++column;
        }
    }

    /// The raw text of a column of a row, blanks trimmed.
    std::string Cell(FileHandle f, std::int32_t row, int column)
    {
        bool out = false;
        EXPECT_EQ(DbfGoto(Table(f), row, out), row);
        std::string text;
        EXPECT_EQ(DbfGetFieldText(FieldOf(Table(f), column), text), 1);
        const auto first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string()
                                          : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }

    void MarkDeleted(FileHandle f, std::int32_t row)
    {
        bool out = false;
        ASSERT_EQ(DbfGoto(Table(f), row, out), row);
        ASSERT_EQ(DbfSetDeleted(Table(f), true), 1);
    }

    std::int32_t Rows(FileHandle f)
    {
        return static_cast<std::int32_t>(DbfRefreshTableSlot(Table(f))->recordCount);
    }

    /// Every file of the fixture's directory and its bytes.
    std::map<std::string, std::string> Snapshot()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (!entry.is_regular_file())
                continue;
            std::string bytes(entry.file_size(), '\0');
            std::ifstream(entry.path(), std::ios::binary)
                .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            files[entry.path().filename().string()] = bytes;
        }
        return files;
    }

    /// Clicks Cancel in the progress dialog and serves events until the click has arrived and the
    /// dialog's next poll is due.
    static void PressCancel(std::int32_t count)
    {
        QWidget* progress = TestFindWindow(QStringLiteral("Progress"));
        ASSERT_NE(progress, nullptr);
        TestPostClick(*TestFindChild<QPushButton>(*progress, QStringLiteral("Cancel")));
        for (int pump = 0; pump < 1000 && !ProgSetValue(count); ++pump) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    std::vector<TbsHandle> structures_;
};
