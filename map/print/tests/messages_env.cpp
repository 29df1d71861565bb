// Opens the system text file that the build compiled, for every test of this program.
#include "qel/message.h"

#include <gtest/gtest.h>

namespace {

class SystemTexts : public testing::Environment
{
public:
    void SetUp() override { ASSERT_EQ(MsgFileOpen(TAVOR_SYSTEM_DIR "/MERO.LTX"), MsgFileResult::Ok); }
    void TearDown() override { MsgFileClose(); }
};

const testing::Environment* const kSystemTexts = testing::AddGlobalTestEnvironment(new SystemTexts);

} // namespace
