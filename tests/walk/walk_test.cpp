// A seeded random walk through the running program on copies of the sample projects and files:
// it ends with no crash (the sanitizer build reports any memory fault or undefined behaviour), no
// internal error and no dialog that cannot be ended; the project then saves and opens again, and
// every table and geographic file in the walk's directory still opens. The system directory is
// never written.
//
// TAVOR_WALK_SEEDS ("1,2,3") and TAVOR_WALK_STEPS choose the walks; every step is logged with its
// seed, so that a failure is replayed from its seed (scripts/walk.sh SEED STEPS).
#include "db/files.h"
#include "fixture.h"
#include "platform/menu.h"
#include "project/project.h"
#include "urlcatcher.h"
#include "walker.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <resources/commands.h>
#include <sstream>
#include <thread>

namespace {

/// The walks of a plain run of the program: a few hundred steps from each of these seeds (CTest
/// runs each seed in a program of its own).
constexpr std::uint32_t kDefaultSeeds[] = {1, 2, 3};
constexpr std::uint32_t kDefaultSteps = 300;

std::vector<std::uint32_t> WalkSeeds()
{
    const char* text = std::getenv("TAVOR_WALK_SEEDS");
    if (text == nullptr || *text == '\0')
        return {std::begin(kDefaultSeeds), std::end(kDefaultSeeds)};
    std::vector<std::uint32_t> seeds;
    std::stringstream list(text);
    for (std::string seed; std::getline(list, seed, ',');)
        if (!seed.empty())
            seeds.push_back(static_cast<std::uint32_t>(std::stoul(seed)));
    return seeds;
}

std::uint32_t WalkSteps()
{
    const char* text = std::getenv("TAVOR_WALK_STEPS");
    return text != nullptr && *text != '\0' ? static_cast<std::uint32_t>(std::stoul(text)) : kDefaultSteps;
}

/// Sizes and times of every file below a directory: what "nothing was written there" compares.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>
FileStamps(const std::filesystem::path& dir)
{
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamps;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            stamps[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return stamps;
}

/// The files of these extensions below a directory, sorted.
std::vector<std::filesystem::path> FilesOfKinds(const std::filesystem::path& dir,
                                                std::initializer_list<const char*> extensions)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            for (const char* extension : extensions)
                if (entry.path().extension() == extension)
                    files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
}

/// Ends the test program when a step has not ended in this long: a step that waits for ever is a
/// fault of its own, and the log's last line names it.
constexpr auto kStepLimit = std::chrono::minutes(3);

class Watchdog
{
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              for (;;) {
                  const std::uint32_t seen = beats_;
                  if (wake_.wait_for(lock, kStepLimit, [&] { return done_ || beats_ != seen; })) {
                      if (done_)
                          return;
                      continue;
                  }
                  std::cout << "walk: a step has not ended in " << kStepLimit.count() << " minutes"
                            << std::endl;
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Beat()
    {
        {
            std::lock_guard lock(mutex_);
            ++beats_;
        }
        wake_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint32_t beats_ = 0;
    bool done_ = false;
    std::thread thread_;
};

class RandomWalk : public RunningProgram, public testing::WithParamInterface<std::uint32_t>
{
protected:
    void SetUp() override
    {
        systemBefore_ = FileStamps(TAVOR_SYSTEM_DIR);
        // No printer of the machine: printing goes to the PDF printer, into a file of the walk.
        setenv("CUPS_SERVER", "/nonexistent", 1);
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        CopySamples();
        std::filesystem::current_path(walkDir_);
        FdlgOpenRequest request;
        request.path = (walkDir_ / "united-states" / "unemployment.zpr").string();
        ASSERT_TRUE(FdlgOpenByKind(request)) << request.path;
        Settle();
    }

    void TearDown() override
    {
        RunningProgram::TearDown();
        const auto after = FileStamps(TAVOR_SYSTEM_DIR);
        std::vector<std::string> changed;
        for (const auto& [path, stamp] : after)
            if (const auto before = systemBefore_.find(path);
                before == systemBefore_.end() || before->second != stamp)
                changed.push_back(path);
        for (const auto& [path, stamp] : systemBefore_)
            if (!after.contains(path))
                changed.push_back(path + " (removed)");
        EXPECT_TRUE(changed.empty()) << "the walk wrote into the system directory: "
                                     << testing::PrintToString(changed);
    }

    /// The sample projects with their files, the point tables and one loose file set.
    void CopySamples()
    {
        const std::filesystem::path samples = std::filesystem::path(TAVOR_SYSTEM_DIR) / "samples";
        std::filesystem::create_directories(walkDir_);
        for (const char* project : {"united-states", "world"})
            std::filesystem::copy(samples / project, walkDir_ / project,
                                  std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::directory_iterator(samples))
            if (entry.is_regular_file() &&
                (entry.path().extension() == ".csv" || entry.path().stem() == "us_rivers"))
                std::filesystem::copy_file(entry.path(), walkDir_ / entry.path().filename());
    }

    /// Saves the project under a new name through File > Save As, opens it again, and checks that
    /// every table and geographic file of the walk opens.
    void CheckFilesOpen(Walker& walker)
    {
        walker.SetCalm(true);
        walker.Drain();
        const std::string saved = (walkDir_ / "after the walk.zpr").string();
        walker.SetFileAnswer(saved);
        const MenuHandle bar = WindowGetMenu(WindowFrame());
        ASSERT_TRUE(MenuChoose(bar, static_cast<std::uint16_t>(CommandId::FileSaveAs)));
        walker.Drain();
        ASSERT_TRUE(std::filesystem::exists(saved)) << "the project was not saved";
        EXPECT_EQ(WksGetProjectName(), saved);

        FdlgOpenRequest request;
        request.path = saved;
        ASSERT_TRUE(FdlgOpenByKind(request)) << "the saved project does not open again";
        walker.Drain();
        EXPECT_EQ(WksGetProjectName(), saved);
        EXPECT_TRUE(walker.Fault().empty()) << walker.Fault();

        MapDatabase& db = *AppDatabase();
        DbCloseFiles(db);
        ErrReset();
        for (const std::filesystem::path& file : FilesOfKinds(walkDir_, {".dbf", ".zgx"})) {
            const FileHandle handle = DbOpenFile(db, file.string(), 0, kOpenNoLayer);
            EXPECT_TRUE(handle.Valid())
                << file << " does not open: " << ErrGetInfo().mainText << " " << ErrGetInfo().detailText;
            if (handle.Valid())
                DbCloseFile(db, handle);
            ErrReset();
        }
    }

    std::filesystem::path walkDir_ = home_.Dir() / "walk";
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> systemBefore_;
};

TEST_P(RandomWalk, EndsWithoutAFaultAndLeavesFilesThatOpen)
{
    const std::uint32_t seed = GetParam();
    const std::uint32_t steps = WalkSteps();
    std::ostream& log = std::cout;
    WalkUrlCatcher urls(log);
    Walker walker(walkDir_, seed, log);
    Watchdog watchdog;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t step = 0; step < steps; ++step, watchdog.Beat())
        ASSERT_TRUE(walker.Step(step)) << "seed " << seed << " step " << step << ": " << walker.Fault();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    log << "walk " << seed << ": " << steps << " steps in " << seconds << " s\n";
    CheckFilesOpen(walker);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomWalk, testing::ValuesIn(WalkSeeds()),
                         [](const testing::TestParamInfo<std::uint32_t>& param) {
                             return "Seed" + std::to_string(param.param);
                         });

} // namespace
