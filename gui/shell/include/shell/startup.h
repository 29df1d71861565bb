// The start-up sequence: the machine check, the command line, the directories, and the three
// stages that bring the system up after the framework's services: the main stage (services,
// options, directories, virtual memory, the system text and form files, the configuration file,
// the map database), the windows stage (page and text windows, default layers, key macros, the
// latitude / longitude system) and the display stage (the frame on screen, the first project).
//
// Each stage returns true or false; the first false ends the start-up, and the life cycle shuts
// down what was started. Problems after which the program cannot go on are shown with one of
// twelve fatal texts, which live in the program itself: the first of them may come before the
// system text file is open, or be about that file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The fatal problems of the start-up.
enum class FatalError : std::uint16_t
{
    NoMemory = 1,
    NoSwapFile = 2,
    Unexpected = 3,
    NoDisplay = 4,
    DriverError = 5,
    NoSystemText = 6,
    NoFormFile = 7,
    NoStartMap = 8,
    NoLayerDefaults = 9,
    WrongProcessor = 10,
    NoResources = 11,
    NoDiskSpace = 12,
};

/// Shows "Fatal Error: <text>" for fatal problems 1-12, "Fatal System Error <n>." for any other
/// number; returns the box's answer.
int AppFatalError(std::uint16_t number);
inline int AppFatalError(FatalError error)
{
    return AppFatalError(static_cast<std::uint16_t>(error));
}

/// Shows "Fatal Error in File '<path>'." for a support file that cannot be read.
int AppFatalFileError(const std::string& path);

/// The start-up options and their defaults. Virtual memory gets large pages and many frames,
/// which cost nothing until they are used.
inline constexpr std::uint32_t kDefaultVmPageSize = 16384;
inline constexpr std::uint32_t kDefaultVmFrames = 16250;
struct StartupOptions
{
    std::uint32_t vmPageSize = kDefaultVmPageSize;
    std::uint32_t vmFrames = kDefaultVmFrames;
    std::optional<int> fillSizePref; // option l
    std::string project;             // the last plain word
};

/// What the command line asked for besides the options record: effects that other modules own
/// and that the parse applies at once (debug level, typed-ahead keys, unit conversion, the
/// settings reset).
struct ParsedCommandLine
{
    bool ok = true;
    std::string badOption; // the whole word of an unknown option
    bool resetSettings = false;
};

/// The value of the option word at `at`: the characters after its letter, else the next word when
/// that is no option (it is consumed: `at` moves on to it); none otherwise.
std::optional<std::string> AppOptionValue(std::span<const std::string> words, std::size_t& at);

/// Reads the command line (the words after the program's name). A word is an option when it
/// begins with '-', or with '/' followed by a letter and nothing that makes it a path (another
/// '/', or a file system entry of that name): so "/d" and "/m512" are options and "/home/ada/us.prj"
/// is a project. The letter, compared without case, names it: d debug level (alone it toggles 0
/// and 1), k keys typed ahead (a value in double quotes is taken between the quotes), l fill-size
/// level, m page frames, p ignored, r reset the settings file, u unit conversion off, z page size.
/// A value follows the letter or is the next word when that is no option; an option without its
/// value is skipped. Any other letter stops the parse (ok false, badOption the word). A plain word
/// names the project (a later one replaces an earlier one).
ParsedCommandLine AppParseOptions(std::span<const std::string> words, StartupOptions& options);

/// True when a word of the command line is an option (see AppParseOptions).
bool AppIsOptionWord(const std::string& word);

/// The directories of the run, each ending in '/'.
struct AppDirectories
{
    std::string start;   // the current directory when the program started
    std::string system;  // the installation's support files
    std::string user;    // the user's own files: settings, logs, copies
    std::string dialogs; // where the file dialogs open
    bool projectNamed = false;
};

/// Finds the directories: the system directory (PlatformSystemDir); the user directory, which is
/// the user's data directory of the program unless the shared INI file's "UserDir" key of section
/// "Mero" or the environment variable MEROUSER names another (MEROUSER wins); the file dialogs'
/// directory, the user directory or the named project's own. A relative project name is made
/// absolute against the start directory first, since the user directory then becomes the current
/// one. Creates the user directory when missing; sets the support-file directories, the file
/// dialogs' default and the coordinate-system kit's directory. False when the user directory
/// cannot be made or entered.
bool AppFindDirectories(StartupOptions& options, AppDirectories& dirs);

/// The machine check: enough free memory (fatal 1 otherwise) and the debug level from the
/// environment variable DEBUG.
bool AppCheckSystem();

/// Raises the open-file limit to what the program asks for, when the system allows; the limit in
/// effect afterwards.
inline constexpr int kWantedFileHandles = 255;
inline constexpr int kMinFileHandles = 15;
int AppSetHandleCount();

/// Completes a project name named at start-up: refuses a name whose extension is not the project
/// extension of the system text file (any case), appends it when the name has none, and looks a name without
/// a directory up in the file dialogs' directory. True when the file exists (name then holds its path); false
/// after a message.
bool AppOpenStartProject(std::string& name);

/// The framework's services (the dialogs' schemas, the system colours, the key source), with the
/// frame window and the splash between them.
bool AppStartFrameworkModules(std::uint16_t frameMode, std::uint32_t creationArgument);

/// The frame window and the splash window.
bool AppLoadResources(std::uint16_t frameMode, std::uint32_t creationArgument);

/// The three stages.
bool AppStartMain(int argc, char** argv);
bool AppStartWindows(std::uint16_t frameMode);
bool AppStartDisplay();

/// True once the windows stage has completed: the page window paints only then.
bool AppWindowsLive();

/// Forgets the options, directories and flags (tests only).
void AppStartupReset();
