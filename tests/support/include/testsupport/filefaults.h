// Failing one file change on purpose: while a TestFileFaults lives it counts every write, flush,
// truncation, close of a written file and rename that the program makes (platform/fileio.h), and
// fails the one it was told to, with the error it was told to (a write puts half its bytes in
// first). One at a time.
#pragma once

#include "platform/filefault.h"

#include <cerrno>
#include <vector>

class TestFileFaults
{
public:
    /// Fails the `failAt`-th call from 1 (0: none, it only counts) and the `count` - 1 calls after
    /// it with `error`.
    explicit TestFileFaults(int failAt = 0, int error = ENOSPC, int count = 1);
    ~TestFileFaults();
    TestFileFaults(const TestFileFaults&) = delete;
    TestFileFaults& operator=(const TestFileFaults&) = delete;

    /// The calls made so far, and their kinds in order.
    int Calls() const { return calls_; }
    const std::vector<FileIoCall>& Log() const { return log_; }
    /// True once the chosen call was failed.
    bool Fired() const { return fired_; }
    /// The kind of the failed call.
    FileIoCall FiredCall() const { return firedCall_; }

private:
    static int Decide(FileIoCall call, void* context);

    int failAt_;
    int error_;
    int count_;
    int calls_ = 0;
    std::vector<FileIoCall> log_;
    bool fired_ = false;
    FileIoCall firedCall_ = FileIoCall::Write;
    FileFaultHook previous_;
};

/// The name of a kind of call, for messages.
const char* TestFileCallName(FileIoCall call);
