// The fixture of the language tests: the system text file for error texts, the test map installed
// as the map database, and record 0 current.
#pragma once

#include "adl/context.h"
#include "adl/eval.h"
#include "adl/pool.h"
#include "platform/sysdir.h"
#include "qel/message.h"
#include "testmap.h"

#include <gtest/gtest.h>
#include <string>

class AdlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MsgFileOpen(PlatformSystemDir() + "/MERO.LTX"), MsgFileResult::Ok);
        TestRecord first;
        first.values["NAME"] = PresentText("AB");
        first.values["POP"] = Present(1500);
        first.values["BORN"] = PresentDay(728358);
        first.values["OK"] = PresentLogical(1);
        first.values["CODE"] = Present(42);
        first.values["_X"] = Present(3.5);
        first.values["ODD"] = Present(1);
        first.selected = true;
        first.street = {" MAIN ", "N", "", "ST "};
        TestRecord second; // every field blank
        map.records = {first, second};
        previous = AdlSetHost(AdlHost{&map, nullptr, [this] { return dateFormat; }});
        AdlSetRecord(TestMap::Handle(0), 0);
        AdlCacheClear();
    }

    void TearDown() override
    {
        AdlSetHost(previous);
        AdlSetRecord(FeatureHandle{}, 0);
        AdlCacheClear();
    }

    TestMap map;
    AdlHost previous;
    std::uint16_t dateFormat = 0;
};
