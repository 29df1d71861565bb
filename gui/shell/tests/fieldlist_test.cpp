// The field lists that dialogs' field controls show: which layer a dialog's text names, which
// fields the request bits let in, no memo fields, and the order of the names.
#include "db/fieldlists.h"
#include "db/files.h"
#include "dbf/structure.h"
#include "lyrnew/lookup.h"
#include "platform/dlglist.h"
#include "select/lists.h"
#include "shell/dlgservice.h"
#include "testsupport/mapdb.h"
#include "testsupport/tablestruct.h"

#include <vector>

namespace {

class FieldListTest : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        const FileHandle file =
            DbOpenFile(*db_, CopySample("world_countries", {".dbf"}, "countries", ".dbf"), 1);
        ASSERT_TRUE(file.Valid());
        countries = LyrFileLayer(*db_, file.value);
        ASSERT_TRUE(countries.Valid());
    }

    /// The names of a list's rows, and the list freed.
    static std::vector<std::string> Names(DlgListHandle list)
    {
        std::vector<std::string> names;
        const auto counts = DlgListCounts(list);
        for (int row = 0; counts && row < counts->rows; ++row)
            names.push_back(DlgListGetText(list, row, 0).value_or("?"));
        DlgListFree(list);
        return names;
    }

    LayerId countries;
};

TEST_F(FieldListTest, TheDialogsTextNamesTheLayerAndTheBitsTheFields)
{
    const std::string id = std::to_string(countries.value);
    using Names_ = std::vector<std::string>;
    const Names_ all{"CONTINENT", "GDP_MUSD", "ISO", "NAME", "POP"};
    EXPECT_EQ(Names(DlgFieldList(id, kExprClassText | kExprClassNumber)), all);
    EXPECT_EQ(Names(DlgFieldList(" " + id + " ", 0x0F)), all);
    EXPECT_EQ(Names(DlgFieldList(id, kExprClassNumber)), (Names_{"GDP_MUSD", "POP"}));
    EXPECT_EQ(Names(DlgFieldList(id, kExprClassText)), (Names_{"CONTINENT", "ISO", "NAME"}));
    EXPECT_TRUE(Names(DlgFieldList(id, kExprClassDate)).empty());

    // Bits that meet none of the groups that take a layer, a text that is no layer id, and a layer
    // that is not there: a list of no layer's fields.
    EXPECT_TRUE(Names(DlgFieldList(id, 0)).empty());
    EXPECT_TRUE(Names(DlgFieldList(id, 0x4000)).empty());
    EXPECT_TRUE(Names(DlgFieldList(id + "x", 0x0F)).empty());
    EXPECT_TRUE(Names(DlgFieldList("", 0x0F)).empty());
    EXPECT_TRUE(Names(DlgFieldList("77", 0x0F)).empty());

    // A layer list's reference names the list's selected layer.
    const DlgListHandle layers = LyrListCreate(*db_, LayerId{}, 0x07FF);
    ASSERT_TRUE(layers);
    ASSERT_EQ(DlgListRowState(layers, 0, DlgRowOp::Select), 1);
    EXPECT_EQ(Names(DlgFieldList(SelListReference(layers, "Layer"), kExprClassNumber)),
              (Names_{"GDP_MUSD", "POP"}));
    DlgListFree(layers);
}

TEST_F(FieldListTest, MemoFieldsAreLeftOut)
{
    TestTableStructure columns({{"NOTES", kTbsMemo, 10},
                                {"ZONE", kTbsCharacter, 4},
                                {"AREA", kTbsNumber, 10, 2},
                                {"BORN", kTbsDate, 8},
                                {"MEMO", kTbsMemo, 10}});
    const FileHandle file = DbCreateFile(*db_, Path("mixed.dbf"), nullptr, nullptr, columns);
    ASSERT_TRUE(file.Valid()) << PendingText();
    const LayerId layer = LyrFileLayer(*db_, file.value);
    const std::vector<std::string> names = Names(DlgFieldList(std::to_string(layer.value), 0x0F));
    EXPECT_EQ(names, (std::vector<std::string>{"AREA", "BORN", "ZONE"}));
    EXPECT_EQ(Names(DlgFieldList(std::to_string(layer.value), kExprClassDate)),
              (std::vector<std::string>{"BORN"}));
}

} // namespace
