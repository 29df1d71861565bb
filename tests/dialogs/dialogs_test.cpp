// Every dialog of the program against its schema: one test over all Designer files at once.
// A module that adds dialogs adds its registration call to RegisterAll.
#include "platform/colour.h"
#include "platform/dialog.h"
#include "sys/progress.h"

#include <gtest/gtest.h>
#include <string>

namespace {

void RegisterAll()
{
    ClrRegisterDialogs();
    ProgRegisterDialogs();
}

} // namespace

TEST(Dialogs, EverySchemaAgreesWithItsDesignerFileAndEveryFileHasASchema)
{
    RegisterAll();
    ASSERT_FALSE(DlgAllSchemas().empty());
    std::string problems;
    for (const std::string& problem : DlgVerifyTemplates())
        problems += problem + "\n";
    EXPECT_EQ(problems, "");
}

TEST(Dialogs, EveryDialogOpensWithItsRecord)
{
    RegisterAll();
    for (const DlgSchema* schema : DlgAllSchemas()) {
        std::vector<std::byte> record(schema->stateSize);
        Dialog* dialog = DlgCreate({}, schema->templateId, record.data(), record.size());
        EXPECT_NE(dialog, nullptr) << DlgLastError();
        DlgClose(dialog);
    }
    EXPECT_EQ(DlgCreate({}, 1, nullptr, 0), nullptr);
    EXPECT_EQ(DlgLastError(), "no dialog template 1");
}
