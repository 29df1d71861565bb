/*
 * Catches message boxes while the object lives: the responder logs each text, then takes the front
 * answer or, with none left, `otherwise_`. The destructor hands the previous responder back.
 */
#include "testsupport/boxes.h"

TestBoxCatcher::TestBoxCatcher(MsgBoxAnswer otherwise) : otherwise_(otherwise)
{
    previous_ = MsgBoxSetResponder([this](const MsgBoxRequest& request) {
        boxes.push_back(request.text);
        if (answers.empty())
            return otherwise_;
        const MsgBoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

TestBoxCatcher::~TestBoxCatcher()
{
    MsgBoxSetResponder(std::move(previous_));
}

bool TestBoxCatcher::Said(const std::string& text) const
{
    for (const std::string& box : boxes)
        if (box.find(text) != std::string::npos)
            return true;
    return false;
}
