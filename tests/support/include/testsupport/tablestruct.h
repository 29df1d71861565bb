// A table structure made from a list of columns, for tests and benchmarks that create tables: one
// line a column instead of four property calls each. The structure is destroyed with the object.
// Only modules at or above the table layer include it.
//
//     TestTableStructure s({{"ID", kTbsCharacter, 8}, {"LON", kTbsFloat, 14, 6}, {"LAT", kTbsFloat, 14, 6}});
//     s.Key("ID").Points("LON", "LAT");
//     DbCreateFile(db, path, nullptr, &coordSys, s);
#pragma once

#include "dbf/structure.h"

#include <initializer_list>

/// One column: its name, value type (kTbsCharacter, kTbsFloat, ...), width and decimals.
struct TestColumn
{
    const char* name;
    int type;
    int width;
    int decimals = 0;
};

/// Appends a column to a structure.
inline void TestAddColumn(TbsHandle structure, const TestColumn& c)
{
    const TbsFieldId id = TbsAppendField(structure);
    TbsSetProperty(structure, id, TbsCode::Name, TbsValue::Text(c.name));
    TbsSetProperty(structure, id, TbsCode::ValueType, TbsValue::Number(c.type));
    TbsSetProperty(structure, id, TbsCode::Width, TbsValue::Number(c.width));
    TbsSetProperty(structure, id, TbsCode::Decimals, TbsValue::Number(c.decimals));
}

class TestTableStructure
{
public:
    explicit TestTableStructure(std::initializer_list<TestColumn> columns) : handle_(TbsCreate())
    {
        for (const TestColumn& c : columns)
            Add(c);
    }
    ~TestTableStructure() { TbsDestroy(handle_); }
    TestTableStructure(const TestTableStructure&) = delete;
    TestTableStructure& operator=(const TestTableStructure&) = delete;

    /// Appends a column after the others.
    TestTableStructure& Add(const TestColumn& c)
    {
        TestAddColumn(handle_, c);
        return *this;
    }
    /// Names the key column.
    TestTableStructure& Key(const char* column)
    {
        TbsSetProperty(handle_, {}, TbsCode::KeyColumn, TbsValue::Text(column));
        return *this;
    }
    /// Makes the rows points at the X and Y columns.
    TestTableStructure& Points(const char* x, const char* y)
    {
        TbsSetProperty(handle_, {}, TbsCode::LinkKind, TbsValue::Number(kTbsLinkCoordinates));
        TbsSetProperty(handle_, {}, TbsCode::XColumn, TbsValue::Text(x));
        TbsSetProperty(handle_, {}, TbsCode::YColumn, TbsValue::Text(y));
        return *this;
    }

    TbsHandle Handle() const { return handle_; }
    operator TbsHandle() const { return handle_; }

private:
    TbsHandle handle_;
};
