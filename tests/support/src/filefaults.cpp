// The counting and failing hook of the file changes; see testsupport/filefaults.h.
#include "testsupport/filefaults.h"

TestFileFaults::TestFileFaults(int failAt, int error, int count)
    : failAt_(failAt), error_(error), count_(count)
{
    // The hook gets this object as its context, so the object must stay at one address until the
    // destructor.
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
    ++self.calls_;
    // Calls count from 1: failAt 3 with count 2 fails calls 3 and 4, and call 5 passes again. With
    // failAt 0 calls are only logged.
    if (self.failAt_ == 0 || self.calls_ < self.failAt_ || self.calls_ >= self.failAt_ + self.count_)
        return 0;
    // Keeps the first failed call; later failures leave it alone.
    if (!self.fired_)
        self.firedCall_ = call;
    self.fired_ = true;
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
