// The counting and failing hook of the file changes; see testsupport/filefaults.h.
#include "testsupport/filefaults.h"

TestFileFaults::TestFileFaults(int failAt, int error) : failAt_(failAt), error_(error)
{
    previous_ = FileFaultSetHook(&TestFileFaults::Decide, this);
}

TestFileFaults::~TestFileFaults()
{
    FileFaultSetHook(previous_, nullptr);
}

int TestFileFaults::Decide(FileIoCall call, void* context)
{
    auto& self = *static_cast<TestFileFaults*>(context);
    self.log_.push_back(call);
    if (++self.calls_ != self.failAt_)
        return 0;
    self.fired_ = true;
    self.firedCall_ = call;
    return self.error_;
}

const char* TestFileCallName(FileIoCall call)
{
    switch (call) {
    case FileIoCall::Write:
        return "write";
    case FileIoCall::Sync:
        return "flush";
    case FileIoCall::Truncate:
        return "truncation";
    case FileIoCall::Close:
        return "close";
    case FileIoCall::Rename:
        return "rename";
    }
    return "?";
}
