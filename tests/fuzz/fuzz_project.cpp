// Fuzz target of the project reader: an input is a project file, opened beside a fresh copy of the
// world sample as File Open opens a project (the current one closed first, the default map opened
// when the open fails). A bad project gives the project's own error, never a crash.
#include "fuzzprogram.h"
#include "fuzzsupport.h"
#include "project/project.h"
#include "workspace/modified.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

constexpr const char* kSample = "world/world_countries";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzCopySample(kSample, {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".NDB", ".tat"});
    std::string path = FuzzWriteFile("fuzz.zpr", std::span(data, size));
    WksClearModified();
    WksOpenProjectPrompted(path);
    // Nothing of it is saved: the next input's open closes it without the save question.
    WksClearModified();
    FuzzEndInput();
    return 0;
}
