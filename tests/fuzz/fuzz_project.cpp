// Fuzz target of the project reader: an input is a project file, opened beside a fresh copy of the
// world sample as File Open opens a project (the current one closed first, the default map opened
// when the open fails). A bad project gives the project's own error, never a crash.
//
// Input: the project, and after kFuzzMemberSeparator an optional palette file that stands in the
// user directory as FUZZ.PAL, so that a project whose palette block names FUZZ loads it. Between
// inputs the colour service goes back to the installation palette.
#include "fuzzprogram.h"
#include "fuzzsupport.h"
#include "graf/palette.h"
#include "project/project.h"
#include "sys/support.h"
#include "workspace/modified.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace {

constexpr const char* kSample = "world/world_countries";
constexpr const char* kInputPalette = "FUZZ";

/// Puts the input's palette file in the user directory, or takes away the last one.
void PlacePalette(std::span<const std::uint8_t> palette)
{
    const std::string path = SupUserPath(std::string(kInputPalette) + kPaletteExt, SupMode::Build).path;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (palette.empty())
        return;
    std::filesystem::copy_file(FuzzWriteFile("fuzz.PAL", palette), path,
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzStartProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto members = FuzzMembers(data, size, 2);
    FuzzCopySample(kSample, {".zgx", ".zgr", ".zgi", ".zgl", ".dbf", ".ndx", ".NDB", ".tat"});
    PlacePalette(members[1]);
    std::string path = FuzzWriteFile("fuzz.zpr", members[0]);
    WksClearModified();
    WksOpenProjectPrompted(path);
    // Nothing of it is saved: the next input's open closes it without the save question.
    WksClearModified();
    SCLRPALETTELOAD();
    FuzzEndInput();
    return 0;
}
