/*
 * Tests the program's start sequence: parsing the command line, choosing the directories, opening
 * the start project, the texts of fatal errors and the limit on open files. Parsed options pass
 * from AppParseOptions into StartupOptions, and AppFindDirectories then completes the project path
 * and moves the process into the user directory. AppOpenStartProject comes after that, because a
 * bare name is looked up in the directories found there. Much of this state belongs to the whole
 * process (current directory, environment, debug level, typed-ahead keys, units), so the fixture
 * resets it around the tests.
 */
#include "fixture.h"
#include "platform/dlgdirs.h"
#include "qel/key.h"
#include "shell/lifecycle.h"
#include "shell/startup.h"
#include "sys/support.h"
#include "sys/units.h"
#include "testsupport/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// One command line and what it must leave behind. The debug level is compared with the
// program-wide AppDebugLevel, the project, frames and page size with StartupOptions, and badOption
// with the parser's result.
struct OptionCase
{
    std::vector<std::string> words;
    bool ok;
    std::string project;
    int debugLevel;
    std::uint32_t frames;
    std::uint32_t pageSize;
    std::string badOption;
};

/// The keys typed ahead, read back through the key input.
std::string PendingKeys()
{
    std::string keys;
    // Reading consumes the keys, so a second call would not see them again. The loop stops at a
    // code of 0 or less, or at 256 and above, which does not fit a char.
    for (KeyCode key = KeyGet(); key > 0 && key < 256; key = KeyGet())
        keys.push_back(static_cast<char>(key));
    return keys;
}

class StartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppLifeCycleReset();
        KeyReset();
        // AppFindDirectories changes the current directory, so the one to return to is noted
        // before the test body runs.
        start_ = fs::current_path();
    }
    void TearDown() override
    {
        fs::current_path(start_);
        // Left set, this variable would override the user directory of a later test that expects
        // the one from the INI file.
        unsetenv("MEROUSER");
        TestRestoreHomes();
        AppLifeCycleReset();
        KeyReset();
        UnitReset();
    }

    fs::path start_;
};

} // namespace

TEST_F(StartupTest, CommandLineOptionsAndTheProjectName)
{
    const std::uint32_t frames = kDefaultVmFrames, page = kDefaultVmPageSize;
    // A value may follow its letter directly or be the next word: -m512 gives 512 frames and /z
    // 4096 a page size of 4096. In "-m", "-d" the second word is not taken as the frame count, so
    // -d still toggles the level from 0 to 1. Of two project names the last one wins.
    const std::vector<OptionCase> cases{
        {{}, true, "", 0, frames, page, ""},
        {{"-d"}, true, "", 1, frames, page, ""},
        {{"/D", "-d"}, true, "", 0, frames, page, ""}, // alone it toggles
        {{"-d3"}, true, "", 3, frames, page, ""},
        {{"-d", "3"}, true, "", 3, frames, page, ""}, // the next word is the value, not the project
        {{"/d"}, true, "", 1, frames, page, ""},      // a slash and a letter is still an option
        {{"-m512", "/z", "4096"}, true, "", 0, 512, 4096, ""},
        {{"-m"}, true, "", 0, frames, page, ""}, // a value that is missing skips the option
        {{"-m", "-d"}, true, "", 1, frames, page, ""},
        {{"a.prj", "b.prj"}, true, "b.prj", 0, frames, page, ""},
        {{"/home/ada/maps/us.prj"}, true, "/home/ada/maps/us.prj", 0, frames, page, ""},
        {{"/tmp"}, true, "/tmp", 0, frames, page, ""}, // an existing entry is a path
        {{"-p", "us"}, true, "us", 0, frames, page, ""},
        {{"-x7", "us.prj"}, false, "", 0, frames, page, "-x7"},
        {{"/q"}, false, "", 0, frames, page, "/q"},
    };
    for (const OptionCase& c : cases) {
        // The level outlives a pass and a lone -d toggles it, so without this reset the second
        // case's 1 would turn the third case's result from 0 into 1.
        AppSetDebugLevel(0);
        StartupOptions options;
        const ParsedCommandLine parsed = AppParseOptions(c.words, options);
        const std::string what = c.words.empty() ? "(none)" : c.words.front();
        EXPECT_EQ(parsed.ok, c.ok) << what;
        EXPECT_EQ(parsed.badOption, c.badOption) << what;
        EXPECT_EQ(options.project, c.project) << what;
        EXPECT_EQ(AppDebugLevel(), c.debugLevel) << what;
        EXPECT_EQ(options.vmFrames, c.frames) << what;
        EXPECT_EQ(options.vmPageSize, c.pageSize) << what;
    }
}

TEST_F(StartupTest, OptionsWithEffectsElsewhere)
{
    StartupOptions options;
    const std::vector<std::string> words{"-k\"ab\"c", "-l", "7", "-u", "-r"};
    const ParsedCommandLine parsed = AppParseOptions(words, options);
    EXPECT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.resetSettings);
    EXPECT_EQ(options.fillSizePref, 7);
    EXPECT_EQ(PendingKeys(), "ab"); // only the text between the quotes
    EXPECT_EQ(UnitConvState(), -1);
    UnitConvEnable(1);
    EXPECT_EQ(UnitConvState(), -1); // off for good
}

TEST_F(StartupTest, DirectoriesKeepARelativeProjectAndWriteNothingIntoTheCurrentDirectory)
{
    TempDir dir;
    fs::create_directories(dir.File("work/maps"));
    // The relative project has to be resolved against this directory before the process moves to
    // the user directory. Resolved afterwards, maps/us.prj would point below data/tavor. The
    // project file itself is never created, so completing the path does not depend on its
    // existence.
    fs::current_path(dir.File("work"));
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);

    StartupOptions options;
    options.project = "maps/us.prj";
    AppDirectories dirs;
    ASSERT_TRUE(AppFindDirectories(options, dirs));
    EXPECT_EQ(dirs.start, dir.File("work") + "/");
    EXPECT_EQ(dirs.user, dir.File("data/tavor") + "/");
    EXPECT_EQ(options.project, dir.File("work/maps/us.prj"));
    EXPECT_EQ(dirs.dialogs, dir.File("work/maps") + "/");
    EXPECT_EQ(DlgDefaultDir(), dirs.dialogs);
    EXPECT_EQ(SupUserDir(), dirs.user);
    EXPECT_EQ(fs::current_path().string() + "/", dirs.user);
    EXPECT_TRUE(fs::is_empty(dir.File("work/maps")));
    // The single entry is the maps directory created above.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("work")), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(dir.File("config"))); // the shared INI file is only read here
}

TEST_F(StartupTest, TheUserDirectoryFromTheSharedIniFileAndTheEnvironment)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    fs::create_directories(dir.File("config/tavor"));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before AppFindDirectories reads it.
    std::ofstream(dir.File("config/tavor/kvo.ini")) << "[Mero]\nUserDir=" << dir.File("from ini") << "\n";
    StartupOptions options;
    AppDirectories dirs;
    ASSERT_TRUE(AppFindDirectories(options, dirs));
    EXPECT_EQ(dirs.user, dir.File("from ini") + "/");
    EXPECT_TRUE(fs::is_directory(dir.File("from ini")));
    EXPECT_EQ(dirs.dialogs, dirs.user);

    // The INI file still names its own directory, so this shows that the environment takes
    // precedence.
    setenv("MEROUSER", dir.File("from env").c_str(), 1);
    ASSERT_TRUE(AppFindDirectories(options, dirs));
    EXPECT_EQ(dirs.user, dir.File("from env") + "/");
}

TEST_F(StartupTest, TheStartProjectMustBeAProjectFile)
{
    TempDir dir;
    std::ofstream(dir.File("US.zpr")) << "";
    std::ofstream(dir.File("world.ZPR")) << "";
    StartupOptions options;
    // The directory of this project becomes the one the file dialogs open in, which the look-up of
    // the bare name "US" further down relies on.
    options.project = dir.File("US.zpr");
    AppDirectories dirs;
    setenv("MEROUSER", dir.File("user").c_str(), 1);
    ASSERT_TRUE(AppFindDirectories(options, dirs));

    BoxCatcher boxes;
    std::string name = dir.File("US");
    EXPECT_TRUE(AppOpenStartProject(name));
    EXPECT_EQ(name, dir.File("US.zpr"));
    name = dir.File("world.ZPR");
    EXPECT_TRUE(AppOpenStartProject(name));
    name = "US"; // no directory: looked up where the file dialogs open
    EXPECT_TRUE(AppOpenStartProject(name));
    EXPECT_EQ(name, dir.File("US.zpr"));
    EXPECT_TRUE(boxes.boxes.empty());

    // No such file exists either, yet the first box complains about the type: the extension is
    // judged before the file is looked for.
    name = dir.File("US.MAP");
    EXPECT_FALSE(AppOpenStartProject(name));
    name = dir.File("gone");
    EXPECT_FALSE(AppOpenStartProject(name));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_NE(boxes.boxes[0].find("Only a project (.zpr) file can be opened"), std::string::npos)
        << boxes.boxes[0];
    // rfind from position 0 that returns 0 means "starts with". The slash at the end of the text
    // requires the message to show an absolute path.
    EXPECT_EQ(boxes.boxes[1].rfind("Project file not found: /", 0), 0u) << boxes.boxes[1];
}

TEST_F(StartupTest, ABareProjectNameIsFoundInTheUserDirectoryOrWhereTheProgramStarted)
{
    TempDir dir;
    fs::create_directories(dir.File("user"));
    std::ofstream(dir.File("started.zpr")) << "";
    std::ofstream(dir.File("user/mine.zpr")) << "";
    setenv("MEROUSER", dir.File("user").c_str(), 1);
    const fs::path before = fs::current_path();
    for (const char* word : {"started", "mine"}) {
        // The previous pass left the process in the user directory. Without going back, "started"
        // would no longer lie where the program starts.
        fs::current_path(dir.Dir());
        StartupOptions options;
        options.project = word;
        AppDirectories dirs;
        ASSERT_TRUE(AppFindDirectories(options, dirs));
        EXPECT_EQ(options.project, word) << "kept bare for the look-up";
        const BoxCatcher boxes;
        std::string name = options.project;
        EXPECT_TRUE(AppOpenStartProject(name)) << word;
        EXPECT_TRUE(fs::path(name).is_absolute()) << name;
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_TRUE(boxes.boxes.empty());
    }
    // Leaves the temporary directory while dir still exists; TearDown runs only after dir has been
    // destroyed.
    fs::current_path(before);
}

TEST_F(StartupTest, FatalTexts)
{
    std::vector<std::string> seen;
    // The responder holds a reference to the local vector, so the previous one must be put back
    // before this test returns. Answering here also lets the three calls below run on without a
    // user.
    const MsgBoxResponder previous = MsgBoxSetResponder([&seen](const MsgBoxRequest& request) {
        seen.push_back(request.text);
        return MsgBoxAnswer::Ok;
    });
    AppFatalError(FatalError::NoSystemText);
    // A number without a text of its own gives the general message with the number in it.
    AppFatalError(13);
    AppFatalFileError("/opt/tavor/mero.cfg");
    MsgBoxSetResponder(previous);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Fatal Error: Bad or missing system text file (MERO.LTX).");
    EXPECT_EQ(seen[1], "Fatal System Error 13.");
    EXPECT_EQ(seen[2], "Fatal Error in File '/opt/tavor/mero.cfg'.\n");
}

TEST_F(StartupTest, TheOpenFileLimitIsRaisedAsFarAsAllowed)
{
    EXPECT_GE(AppSetHandleCount(), kMinFileHandles);
}
