/*
 * Follows a project on disk through opening, saving, converting and closing, mainly to see what
 * remains when a step fails or is cancelled. The tests write tiny project files, queue replies in
 * answers_ in the order the questions will come, and then check the project name, the files and
 * the pending messages. Paths handed to an open are variables, because a conversion changes them
 * to the new name.
 */
#include "db/fileattr.h"
#include "db/files.h"
#include "fixture.h"

#include <csignal>
#include <messages/project.h>
#include <sys/resource.h>

namespace {

using Project = ProjectFixture;

constexpr const char* kZoomedProject = "TokVfy { 2 1 }\nZoomMap { 1, 2, 3, 4 }\n";

TEST_F(Project, AnUntitledProjectIsSavedThroughSaveAs)
{
    Write(SystemPath("DEFAULT.MAP"), kZoomedProject);
    ASSERT_TRUE(WksOpenDefaultMap());
    EXPECT_TRUE(WksIsUntitledName(WksGetProjectName()));
    EXPECT_TRUE(WksIsUnmodified());
    EXPECT_TRUE(std::filesystem::exists(UserPath("DEFAULT.MAP"))); // the user's own copy

    int prompts = 0;
    WksSetFilePrompts({[&] {
                           ++prompts;
                           return true;
                       },
                       {}});
    // An untitled project has no file of its own to save to, so the save goes through the first
    // prompt, once. The second prompt, which asks about replacing a file, is left empty.
    EXPECT_TRUE(WksSaveProject());
    EXPECT_EQ(prompts, 1);
}

TEST_F(Project, AMissingDefaultMapSaysWhereItWasLookedFor)
{
    EXPECT_FALSE(WksOpenDefaultMap());
    EXPECT_NE(PendingText().find("DEFAULT.MAP"), std::string::npos) << PendingText();
    EXPECT_FALSE(WksProjectFile().Valid());
}

/// Lets files grow to a few bytes only while it lives, so that every longer write fails as on a
/// full disk (also for the superuser).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises this signal, which by default ends the process. Once it is
        // ignored, the write returns an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    // A copy would lift the limit at its own end, while the other object still counts on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

TEST_F(Project, AFailedSaveKeepsTheOldFileAndTheModifiedFlagAndSaysWhy)
{
    std::string path = Path("plan.zpr");
    Write(path, kZoomedProject);
    ASSERT_TRUE(WksOpenProject(path));
    WksZoom().map[0] = 99;
    WksSetModified();
    bool saved = true;
    {
        // 64 bytes hold the old project's 38 but not a full save. The inner scope lifts the limit
        // again before the results are read and reported.
        const FileSizeLimit full(64);
        saved = WksSaveProject();
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(WksIsUnmodified());
    EXPECT_EQ(Read(path), kZoomedProject);
    EXPECT_NE(PendingText().find(MsgText(kMsgMapWriteFailed)), std::string::npos) << PendingText();
    EXPECT_NE(PendingText().find(path), std::string::npos);
    std::size_t leftovers = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_))
        ++leftovers;
    EXPECT_EQ(leftovers, 1u) << "only the project: no half-written file stays";
}

TEST_F(Project, DamagedProjectsSayWhatWentWrongAndLeaveNoProjectOpen)
{
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"a truncated block", "TokVfy { 2 1 }\nZoomMap { 1, 2,"},
        {"a garbled header", "TokVfx 2 1 }\nZoomMap { 1, 2, 3, 4 }\n"},
        {"no header at all", "\x01\x02\x03 binary"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        // Each case starts with no error, since a code left by the case before would satisfy the
        // last check.
        ErrReset();
        ErrSetSilent(ErrSilence::Silent);
        std::string path = Path("damaged.zpr");
        Write(path, c.text);
        EXPECT_FALSE(WksOpenProject(path)) << c.what;
        EXPECT_FALSE(WksProjectFile().Valid()) << c.what;
        EXPECT_NE(ErrCode(), 0) << c.what;
    }
}

TEST_F(Project, CancelledQuestionsChangeNothing)
{
    std::string current = Path("current.zpr");
    Write(current, kZoomedProject);
    ASSERT_TRUE(WksOpenProject(current));
    WksSetModified();

    // The save question cancelled.
    std::string other = Path("other.zpr");
    Write(other, kZoomedProject);
    answers_ = {MsgBoxAnswer::Cancel};
    EXPECT_FALSE(WksOpenProjectPrompted(other));
    EXPECT_EQ(WksGetProjectName(), current);

    // The conversion question cancelled: the project stays open.
    std::string older = Path("older.zpo");
    Write(older, kZoomedProject);
    // Two questions come in this order: No declines to save the current project, then Cancel turns
    // down the conversion.
    answers_ = {MsgBoxAnswer::No, MsgBoxAnswer::Cancel};
    EXPECT_FALSE(WksOpenProjectPrompted(older));
    EXPECT_EQ(WksGetProjectName(), current);
    EXPECT_FALSE(std::filesystem::exists(Path("older.zpr")));

    // A close whose save question is cancelled.
    answers_ = {MsgBoxAnswer::Cancel};
    EXPECT_FALSE(WksCloseProject());
    EXPECT_EQ(WksGetProjectName(), current);
    EXPECT_FALSE(WksConfirmExit());
}

TEST_F(Project, AnUnmodifiedProjectAsksNothing)
{
    EXPECT_TRUE(WksConfirmSave(kMsgCloseQuestion));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Project, AnOlderProjectIsConvertedAndTheOldFileStays)
{
    std::string older = Path("older.zpo");
    Write(older, kZoomedProject);
    answers_ = {MsgBoxAnswer::Ok};
    ASSERT_TRUE(WksOpenProject(older));
    // The open has changed the caller's path to the converted name, which is why the second half
    // starts from a fresh string.
    EXPECT_EQ(older, Path("older.zpr"));
    EXPECT_EQ(WksGetProjectName(), Path("older.zpr"));
    EXPECT_TRUE(std::filesystem::exists(Path("older.zpr")));
    EXPECT_EQ(Read(Path("older.zpo")), kZoomedProject);
    EXPECT_EQ(WksZoom().map[3], 4);

    // When the converted name exists, the user is asked; refusing opens nothing.
    std::string again = Path("older.zpo");
    // The first conversion left older.zpr on disk, so its name is taken and this prompt, which
    // refuses, gets asked.
    WksSetFilePrompts({{}, [](const std::string&) { return false; }});
    answers_ = {MsgBoxAnswer::Ok};
    DbCloseFiles(*db_);
    EXPECT_FALSE(WksOpenProject(again));
    EXPECT_FALSE(WksProjectFile().Valid());
}

TEST_F(Project, AFailedPromptedOpenEndsWithTheDefaultMap)
{
    Write(SystemPath("DEFAULT.MAP"), kZoomedProject);
    std::string missing = Path("missing.zpr");
    EXPECT_FALSE(WksOpenProjectPrompted(missing));
    // WksOpenProject leaves no project open after a failure; the prompted open falls back to the
    // untitled default map, which is why DEFAULT.MAP is supplied above.
    EXPECT_TRUE(WksIsUntitledName(WksGetProjectName()));
}

TEST_F(Project, ALongPathWithBlanksIsTheProjectsName)
{
    const std::string folder = Path(std::string(150, 'f') + " with blanks");
    std::filesystem::create_directories(folder);
    std::string path = folder + "/a project name.zpr";
    // The names built here give 181 characters; the fixture's folder has to bring the rest.
    ASSERT_GE(path.size(), 200u);
    Write(path, kZoomedProject);
    ASSERT_TRUE(WksOpenProject(path)) << ErrCodeFull().value << PendingText();
    EXPECT_EQ(WksGetProjectName(), path);
    WksZoom().map[1] = 1234;
    ASSERT_TRUE(WksSaveProject());
    EXPECT_NE(Read(path).find("1234"), std::string::npos);
}

} // namespace
