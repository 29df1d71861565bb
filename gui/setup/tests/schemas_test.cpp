// The set-up dialogs' schemas stand on their own and register.
#include "platform/dlgschema.h"
#include "setup/start.h"

#include <gtest/gtest.h>
#include <string>

TEST(SetupSchemas, EveryDialogRegisters)
{
    SetupRegisterDialogs();
    for (const std::uint16_t id : {1171, 6048, 1161, 1151}) {
        const DlgSchema* schema = DlgFindSchema(id);
        ASSERT_NE(schema, nullptr) << id;
        std::string problems;
        for (const std::string& p : DlgVerifySchema(*schema))
            problems += p + "\n";
        EXPECT_EQ(problems, "") << id;
    }
}
