// Catches every message box while it lives: keeps each text and answers from a queue, then with a
// fixed answer. For tests that care what was said more than in which order (TestMsgBoxScript, in
// testsupport/ui.h, checks the order strictly).
#pragma once

#include "platform/msgbox.h"

#include <deque>
#include <string>
#include <vector>

class TestBoxCatcher
{
public:
    /// Boxes are answered from `answers` in order; once it is empty, with `otherwise`.
    explicit TestBoxCatcher(MsgBoxAnswer otherwise = MsgBoxAnswer::Ok);
    ~TestBoxCatcher();
    TestBoxCatcher(const TestBoxCatcher&) = delete;
    TestBoxCatcher& operator=(const TestBoxCatcher&) = delete;

    /// True when some box so far contained this text.
    bool Said(const std::string& text) const;

    std::deque<MsgBoxAnswer> answers;
    std::vector<std::string> boxes;

private:
    MsgBoxAnswer otherwise_;
    MsgBoxResponder previous_;
};
