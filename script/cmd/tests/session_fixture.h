// The fixture of the script tests that run inside the test program: a real map database (the
// MapDbTest fixture) with a script session over it, made before each test and ended after it.
#pragma once

#include "cmd/session.h"
#include "cmd/tavorscript.h"
#include "shell/lifecycle.h"
#include "testsupport/mapdb.h"

#include <cstdint>
#include <vector>

class ScriptSessionFixture : public MapDbTest
{
protected:
    void SetUp() override
    {
        MapDbTest::SetUp();
        session_ = ScmdSessionCreate(*db_, context_);
        ASSERT_NE(session_, nullptr);
    }
    void TearDown() override
    {
        ScmdSessionDestroy(session_);
        MapDbTest::TearDown();
    }

    AppContext context_;
    ScriptSession* session_ = nullptr;
};

/// A host array over a vector: one dimension, from index 0.
template <typename T> TavorArray ArrayOf(std::vector<T>& v)
{
    TavorArray a{};
    a.data = v.data();
    a.elementSize = static_cast<std::int32_t>(sizeof(T));
    a.dimensions = 1;
    a.bounds[0] = {0, static_cast<std::int32_t>(v.size()) - 1};
    return a;
}
