// make-settings SYSTEM_DIRECTORY: writes the pristine settings file SETTINGS.ORG into the system
// directory through the program's own settings writer, so that the file a first start copies is
// exactly what the program itself would save.
//
// The shipped record holds the built-in preferences and no trace of the machine that built it: the
// working directory, the swap list, the user name and the default map are left empty, and the
// program fills them from the running system when it reads the file. Exit code 0, or 1 with the
// reason on standard error.
#include "forms/config.h"
#include "forms/formfile.h"
#include "forms/formstate.h"
#include "graf/startup.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shell/prefs.h"
#include "sys/support.h"
#include "sys/units.h"
#include "sys/vmpage.h"
#include "workspace/start.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kPristineName = "SETTINGS.ORG";
constexpr std::uint32_t kVmPageSize = 2048;
constexpr std::uint32_t kVmFrames = 64;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-settings SYSTEM_DIRECTORY\n");
        return 1;
    }
    const std::string dir = std::string(argv[1]) + "/";
    if (MsgFileOpen(dir + "MERO.LTX") != MsgFileResult::Ok) {
        std::fprintf(stderr, "make-settings: %sMERO.LTX cannot be read\n", dir.c_str());
        return 1;
    }
    ErrSetSilent(ErrSilence::Silent);
    // The writer puts the settings file into the user directory: a scratch one beside the output.
    const std::filesystem::path scratch = dir + "settings.tmp.d";
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    std::filesystem::create_directories(scratch, error);
    SupSetDirectories(scratch.string() + "/", dir);
    // The units in effect come from the unit catalogue of mero.cfg, as in the program.
    FormsStart();
    const bool started = vminit(kVmPageSize, kVmFrames) &&
                         FormFileOpenPath(dir + "MERO.MNU") == FormFileResult::Ok &&
                         vmswapinit(scratch.string(), "settings");
    GrafStart();
    UnitReset();
    if (!started || !WksReadConfigFile(dir + "mero.cfg")) {
        std::fprintf(stderr, "make-settings: the support files of %s do not read\n", dir.c_str());
        return 1;
    }
    WksStart();
    IniRegisterDialogs();
    PrefsRecord record{};
    IniDefaultSettings(record);
    record.workingDir[0] = '\0';
    record.swapList[0] = '\0';
    record.userName[0] = '\0';
    record.defaultMap[0] = '\0';
    bool written = IniWriteSettings(record);
    if (written) {
        std::filesystem::rename(scratch / IniSettingsFileName(), dir + kPristineName, error);
        written = !error;
    }
    if (!written)
        std::fprintf(stderr, "make-settings: %s%s cannot be written\n", dir.c_str(), kPristineName);
    GrafStop();
    FormsStop();
    vmswapclose();
    std::filesystem::remove_all(scratch, error);
    return written ? 0 : 1;
}
