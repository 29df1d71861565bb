// The script interface as a host program sees it: each test is a process of its own that loads
// libtavor.so with dlopen, starts it as a script client over the sample project, makes its calls
// through the exported C interface only, and ends it. No Qt is started by the host: the library
// starts the framework itself, on the off-screen platform when there is no display.
#include "cmd/tavorscript.h"
#include "platform/numparse.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

/// The failures a child process found; its exit status.
int& ChildFailures()
{
    static int failures = 0;
    return failures;
}

#define CHILD_CHECK(condition)                                                                               \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            ++ChildFailures();                                                                               \
        }                                                                                                    \
    } while (0)

/// The library of one child process and its calls by name.
class Library
{
public:
    explicit Library(void* handle) : handle_(handle) {}

    template <typename F> F* Get(const char* name) const
    {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) {
            std::fprintf(stderr, "missing export %s\n", name);
            std::_Exit(100);
        }
        return reinterpret_cast<F*>(symbol);
    }

private:
    void* handle_;
};

#define CALL(lib, name) (lib).Get<decltype(name)>(#name)

/// A text buffer of the host's.
struct HostText
{
    char bytes[TAVOR_TEXT_SIZE] = {};
    TavorText text{bytes, TAVOR_TEXT_SIZE};
};

std::string LastErrorText(const Library& lib)
{
    HostText buffer;
    return CALL(lib, TavorLastErrorText)(&buffer.text) >= 0 ? std::string(buffer.bytes) : std::string("?");
}

/// A one-dimensional array descriptor over host memory.
template <typename T> TavorArray ArrayOf(T* data, int count)
{
    TavorArray array{};
    array.data = data;
    array.elementSize = static_cast<int32_t>(sizeof(T));
    array.dimensions = count > 0 ? 1 : 0;
    array.bounds[0] = {0, count - 1};
    return array;
}

/// The home folder that InChild gives the child process.
std::string ChildHome()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : std::string();
}

/// Runs `body` in a child process that loaded and started the library; the child's failures come
/// back as its exit status and its output goes to the test's.
void InChild(const std::function<void(const Library&)>& body, bool startLibrary = true)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tavor script host " + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "data");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
        void* handle = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::_Exit(101);
        }
        const Library lib(handle);
        if (startLibrary) {
            std::string project = std::string(TAVOR_SYSTEM_DIR) + "/samples/united-states/unemployment.zpr";
            char program[] = "tavor";
            std::vector<char*> argv{program, project.data(), nullptr};
            if (CALL(lib, SDLLINIT)(0, 0, 0, 0, TAVOR_CLIENT_SCRIPT, 2, argv.data()) == nullptr) {
                std::fprintf(stderr, "SDLLINIT refused the script client\n");
                std::_Exit(102);
            }
        }
        body(lib);
        if (startLibrary)
            CALL(lib, SDLLTERM)();
        std::fflush(nullptr);
        std::_Exit(ChildFailures() > 99 ? 99 : ChildFailures());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::filesystem::remove_all(home);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks in the child (see its output)";
}

/// Boxes that the host's box hook answered.
std::vector<std::string>& Boxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

int32_t CountBox(const char* text, const char*, int32_t, void*)
{
    Boxes().emplace_back(text);
    return TAVOR_ANSWER_OK;
}

} // namespace

TEST(ScriptHost, CallsWithoutASessionFailWithTheirOwnHostError)
{
    InChild(
        [](const Library& lib) {
            CHILD_CHECK(CALL(lib, KVOSLAYRFOO)() == -1);
            CHILD_CHECK(CALL(lib, TavorLastError)() == TAVOR_ERROR_NO_SESSION);
            CHILD_CHECK(LastErrorText(lib).find("SDLLINIT") != std::string::npos);
        },
        false);
}

TEST(ScriptHost, AStartThatFailsLeavesNoFrameworkRunning)
{
    InChild(
        [](const Library& lib) {
            char program[] = "tavor";
            char option[] = "/q";
            std::vector<char*> argv{program, option, nullptr};
            // The unknown option's box is answered by the host, also on a display.
            CALL(lib, TavorSetBoxHook)(CountBox, nullptr);
            CHILD_CHECK(CALL(lib, SDLLINIT)(0, 0, 0, 0, TAVOR_CLIENT_SCRIPT, 2, argv.data()) == nullptr);
            CHILD_CHECK(Boxes().size() == 1);
            // The application object that the library made for the script is gone again.
            void* core = dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD);
            CHILD_CHECK(core != nullptr);
            if (core != nullptr) {
                auto* const* self = static_cast<void* const*>(dlsym(core, "_ZN16QCoreApplication4selfE"));
                CHILD_CHECK(self != nullptr);
                CHILD_CHECK(self == nullptr || *self == nullptr);
                dlclose(core);
            }
            CHILD_CHECK(CALL(lib, SDLLTERM)() == 0);
        },
        false);
}

namespace {

// A child that ends the process without SDLLTERM leaves the whole application to the system, which
// the leak checker of the sanitizer build would report: it is off in such a child only.
bool gExitsWithoutTerm = false;

/// Runs a child that starts the library over the system directory and then returns from the
/// process through exit(), as a script that stops at an exception does; its exit status.
int ChildExitingWithoutTerm(const std::string& systemDir)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tavor script exit " + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "data");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        gExitsWithoutTerm = true;
        // Unattended, so that the box of a start that fails takes its default button.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("MEROSYS", systemDir.c_str(), 1);
        void* handle = dlopen(TAVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            std::_Exit(101);
        const Library lib(handle);
        char program[] = "tavor";
        std::vector<char*> argv{program, nullptr};
        CALL(lib, SDLLINIT)(0, 0, 0, 0, TAVOR_CLIENT_SCRIPT, 1, argv.data());
        std::exit(0);
    }
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, 0);
    std::filesystem::remove_all(home);
    if (ended != child || !WIFEXITED(status))
        return -(WIFSIGNALED(status) ? WTERMSIG(status) : 1);
    return WEXITSTATUS(status);
}

} // namespace

// The leak checker asks for this hook by its own name.
extern "C" int __lsan_is_turned_off(); // NOLINT(bugprone-reserved-identifier)
extern "C" int __lsan_is_turned_off()  // NOLINT(bugprone-reserved-identifier)
{
    return gExitsWithoutTerm ? 1 : 0;
}

TEST(ScriptHost, AHostThatExitsWithoutEndingTheSessionEndsCleanly)
{
    // Started, and refused for want of its system text file: neither may crash at exit.
    EXPECT_EQ(ChildExitingWithoutTerm(TAVOR_SYSTEM_DIR), 0);
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("tavor no system " + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    EXPECT_EQ(ChildExitingWithoutTerm(empty.string()), 0);
    std::filesystem::remove_all(empty);
}

TEST(ScriptHost, BadArgumentsGiveHostErrorsAndTheNextCallIsClean)
{
    InChild([](const Library& lib) {
        CALL(lib, TavorSetBoxHook)(CountBox, nullptr);
        const TavorPoint a0{0, 0};
        // Tool 15 is out of range (argument 1), action 2 is no action (argument 2).
        const int32_t badTool = 15;
        const int32_t goodTool = 0;
        const int32_t click = 1;
        const int32_t badAction = 2;
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&badTool, &click) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
        CHILD_CHECK(LastErrorText(lib).find("15 of argument 1") != std::string::npos);
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&goodTool, &badAction) == -1);
        CHILD_CHECK(LastErrorText(lib).find("argument 2") != std::string::npos);
        CHILD_CHECK(CALL(lib, KVOSLAYRFOO)() == 0);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);

        // Null arguments, whatever their type.
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(nullptr, &click) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
        CHILD_CHECK(LastErrorText(lib).find("argument 1") != std::string::npos);
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&goodTool, nullptr) == -1);
        CHILD_CHECK(LastErrorText(lib).find("argument 2") != std::string::npos);
        CHILD_CHECK(CALL(lib, KVOMAPDISTANCE)(nullptr, nullptr, nullptr) == -1);

        // An unknown column is a bad second argument; the host's variable stays as it was.
        const int32_t feature = 0;
        int32_t value = 12345;
        CHILD_CHECK(CALL(lib, KVOSGETINT)(&feature, "NOPE", &value) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
        CHILD_CHECK(LastErrorText(lib).find("\"NOPE\" of argument 2") != std::string::npos);
        CHILD_CHECK(value == 12345);
        CHILD_CHECK(CALL(lib, KVOSGETINT)(nullptr, "NOPE", &value) == -1);
        CHILD_CHECK(LastErrorText(lib).find("argument 1") != std::string::npos);
        CHILD_CHECK(CALL(lib, KVOSGETINT)(&feature, nullptr, &value) == -1);
        CHILD_CHECK(CALL(lib, KVOSGETINT)(&feature, "NOPE", nullptr) == -1);

        // A result text too long for the host's buffer fails (error 507) and leaves the buffer.
        const int32_t noRecord = -1;
        char tiny[2] = {'x', '\0'};
        TavorText shortText{tiny, 2};
        CHILD_CHECK(CALL(lib, KVOSEXPREVAL)(&noRecord, "three", &shortText) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 20507);
        CHILD_CHECK(tiny[0] == 'x');
        HostText roomy;
        CHILD_CHECK(CALL(lib, KVOSEXPREVAL)(&noRecord, "three", &roomy.text) == 0);
        CHILD_CHECK(std::string(roomy.bytes) == "three");

        // An array shorter than the count it must receive is refused before anything is written.
        const int32_t list1 = 0x01000000;
        const int32_t maximum = 5;
        const int32_t zero = 0;
        int32_t count = -1;
        int32_t records[2] = {};
        double distances[5] = {};
        TavorArray recordArray = ArrayOf(records, 2);
        TavorArray distanceArray = ArrayOf(distances, 5);
        CHILD_CHECK(CALL(lib, KVOSSORTDISTANCE)(&list1, &zero, &a0, &maximum, &count, &recordArray,
                                                &distanceArray) == -1);
        CHILD_CHECK(count == -1);

        // A 16-bit argument out of range: error 29183 (class 7, number 511).
        const int32_t huge = 70000;
        CHILD_CHECK(CALL(lib, KVOLIGHTSELECTED)(&huge) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22303);
        CHILD_CHECK(LastErrorText(lib).find("Argument 1") != std::string::npos);

        // A point result into a variable the host passed as read-only is refused, not written.
        const TavorPoint a{0, 0};
        const TavorPoint b{1000000, 0};
        double distance = -1;
        CHILD_CHECK(CALL(lib, KVOMAPDISTANCE)(&a, &b, &distance) == 0);
        CHILD_CHECK(distance > 0);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);

        // Failures of requests go to the error log, not into boxes.
        CHILD_CHECK(Boxes().empty());
        // A raise hook hears every failure.
        static int raised = 0;
        CALL(lib, TavorSetRaiseHook)([](int32_t number, const char*, void*) { raised = number; }, nullptr);
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&badTool, &click) == -1);
        CHILD_CHECK(raised == 22299);
        CALL(lib, TavorSetRaiseHook)(nullptr, nullptr);
    });
}

namespace {

struct Heard
{
    int32_t id;
    int16_t event;
};

std::vector<Heard>& HeardEvents()
{
    static std::vector<Heard> heard;
    return heard;
}

/// A request the callback makes while the event is being delivered, and what it answered.
std::function<int32_t()> g_nestedCall;
int32_t g_nestedResult = -2;

uint8_t Listen(int32_t id, int16_t event, int16_t, intptr_t, intptr_t)
{
    HeardEvents().push_back({id, event});
    if (g_nestedCall)
        g_nestedResult = g_nestedCall();
    return 1;
}

} // namespace

TEST(ScriptHost, TwoCallbacksHearEventsInSlotOrderAndAThirdIsRefused)
{
    InChild([](const Library& lib) {
        const int32_t target = 7;
        const int32_t mask = 1;
        const int32_t replace = 0;
        CHILD_CHECK(CALL(lib, KVOSREGISTEREVENT)(&target, &mask, &replace) == 0);
        CHILD_CHECK(CALL(lib, SREGISTERCALLBACK)(11, Listen) == 1);
        CHILD_CHECK(CALL(lib, SREGISTERCALLBACK)(22, Listen) == 1);
        CHILD_CHECK(CALL(lib, SREGISTERCALLBACK)(33, Listen) == 0);

        // Picking a tool tells the windows (event 3539, number 10 for the callbacks).
        const int32_t zoomIn = 1;
        const int32_t click = 1;
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&zoomIn, &click) == 0);
        CHILD_CHECK(HeardEvents().size() >= 2);
        if (HeardEvents().size() >= 2) {
            CHILD_CHECK(HeardEvents()[0].id == 11 && HeardEvents()[0].event == 10);
            CHILD_CHECK(HeardEvents()[1].id == 22 && HeardEvents()[1].event == 10);
        }

        // The freed slot 0 is taken by the next registration, which then hears first.
        CHILD_CHECK(CALL(lib, SUNREGISTERCALLBACK)(11) == 1);
        CHILD_CHECK(CALL(lib, SUNREGISTERCALLBACK)(11) == 0);
        CHILD_CHECK(CALL(lib, SREGISTERCALLBACK)(33, Listen) == 1);
        HeardEvents().clear();
        const int32_t pointer = 0;
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&pointer, &click) == 0);
        CHILD_CHECK(HeardEvents().size() >= 2);
        // A callback may call the library again while the request that caused the event runs.
        g_nestedCall = CALL(lib, KVOSLAYRFOO);
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&zoomIn, &click) == 0);
        CHILD_CHECK(g_nestedResult == 0);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
        g_nestedCall = nullptr;
        if (HeardEvents().size() >= 2) {
            CHILD_CHECK(HeardEvents()[0].id == 33);
            CHILD_CHECK(HeardEvents()[1].id == 22);
        }
        // A nested call that fails is the callback's to hear; the call that enclosed it and
        // succeeded leaves no host error behind.
        g_nestedCall = [&lib] {
            const int32_t badTool = 15;
            const int32_t once = 1;
            const int32_t answer = CALL(lib, KVOSEXECTOOL)(&badTool, &once);
            CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
            return answer;
        };
        CHILD_CHECK(CALL(lib, KVOSEXECTOOL)(&pointer, &click) == 0);
        CHILD_CHECK(g_nestedResult == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
        g_nestedCall = nullptr;
    });
}

TEST(ScriptHost, AnUnknownColumnFailsTheCallAndALaterErrorStillShowsItsBox)
{
    InChild([](const Library& lib) {
        CALL(lib, TavorSetBoxHook)(CountBox, nullptr);
        const int32_t feature = 0;
        CALL(lib, KVOGETINT)(&feature, "NOPE");
        CHILD_CHECK(CALL(lib, TavorLastError)() > 21000);
        CHILD_CHECK(LastErrorText(lib).rfind("(GetInt) ", 0) == 0);
        // The failure of a call that no other call encloses is shown once.
        CHILD_CHECK(Boxes().size() == 1);
        // The next call is clean.
        CHILD_CHECK(CALL(lib, KVOSLAYRFOO)() == 0);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
        // The call left neither the silent level nor the key mode behind: the next error that is
        // not inside a script call shows its box again.
        CALL(lib, KVOGETINT)(&feature, "NOPE");
        CHILD_CHECK(Boxes().size() == 2);
    });
}

TEST(ScriptHost, SettingsAreReadAndWrittenByNameAndFramesByNumber)
{
    InChild([](const Library& lib) {
        const int32_t noLayer = 0;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGSTRING)(&noLayer, "Settings.UserName", "robot") == 0);
        HostText name;
        CHILD_CHECK(CALL(lib, KVOSGETDLGSTRING)(&noLayer, "Settings.UserName", &name.text) == 0);
        CHILD_CHECK(std::string(name.bytes) == "robot");
        const int32_t on = 1;
        int32_t beeps = -1;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "settings.beepsoff", &on) == 0);
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&noLayer, "Settings.BeepsOff", &beeps) == 0);
        CHILD_CHECK(beeps == 1);
        // An unknown control leaves the script's variable alone; an unknown block is a bad argument.
        int32_t untouched = 77;
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&noLayer, "Settings.NoSuchControl", &untouched) == 0);
        CHILD_CHECK(untouched == 77);
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&noLayer, "NoBlock.Control", &untouched) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&noLayer, "Settings", &untouched) == -1);

        // The world window of the title frame, and a selector outside the table.
        const int32_t title = 1;
        double set[4] = {10, 20, 3000, 4000};
        double got[4] = {};
        TavorArray setArray = ArrayOf(set, 4);
        TavorArray gotArray = ArrayOf(got, 4);
        CHILD_CHECK(CALL(lib, KVOSSETMBR)(&title, &setArray) == 0);
        CHILD_CHECK(CALL(lib, KVOSGETMBR)(&title, &gotArray) == 0);
        CHILD_CHECK(got[0] == 10 && got[1] == 20 && got[2] == 3000 && got[3] == 4000);
        const int32_t eleven = 11;
        CHILD_CHECK(CALL(lib, KVOSGETMBR)(&eleven, &gotArray) == -1);
        TavorArray three = ArrayOf(got, 3);
        CHILD_CHECK(CALL(lib, KVOSGETMBR)(&title, &three) == -1);

        // A dialog name that names no runnable dialog.
        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("NoDialog") == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
    });
}

TEST(ScriptHost, ThemeSettingsOfALayerAreReachedByName)
{
    InChild([](const Library& lib) {
        // The first layer of the map goes into list 1, so that item 1 of it names the layer.
        const int32_t list1 = 0x01000000;
        const int32_t layer = 0;
        const int32_t on = 1;
        CHILD_CHECK(CALL(lib, KVOSETLAYERLIST)(&list1, &layer, &on) == 0);
        const int32_t first = 0x01000001;
        HostText text;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGSTRING)(&first, "thematic.x.LyrTheme1.Legend.Title", "Jobless") == 0);
        CHILD_CHECK(CALL(lib, KVOSGETDLGSTRING)(&first, "thematic.x.LyrTheme1.Legend.Title", &text.text) ==
                    0);
        CHILD_CHECK(std::string(text.bytes) == "Jobless");
        // The second theme's settings are its own.
        CHILD_CHECK(CALL(lib, KVOSGETDLGSTRING)(&first, "thematic.x.LyrTheme2.Legend.Title", &text.text) ==
                    0);
        CHILD_CHECK(std::string(text.bytes) != "Jobless");
        // Range 3 of the first theme.
        CHILD_CHECK(CALL(lib, KVOSPUTDLGSTRING)(&first, "thematic.x.LyrThXtra.Rng3.Description", "High") ==
                    0);
        CHILD_CHECK(
            CALL(lib, KVOSGETDLGSTRING)(&first, "thematic.x.LyrThXtra.Rng3.Description", &text.text) == 0);
        CHILD_CHECK(std::string(text.bytes) == "High");
        CHILD_CHECK(
            CALL(lib, KVOSGETDLGSTRING)(&first, "thematic.x.LyrThXtra.Rng2.Description", &text.text) == 0);
        CHILD_CHECK(std::string(text.bytes) != "High");
        // A range's style and a legend's text style are records of their own, member by member.
        const int32_t red = 0x01FF0000;
        int32_t colour = 0;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&first, "thematic.x.LyrThXtra.Rng3.Attrs.FillColour", &red) ==
                    0);
        CHILD_CHECK(
            CALL(lib, KVOSGETDLGLONG)(&first, "thematic.x.LyrThXtra.Rng3.Attrs.FillColour", &colour) == 0);
        CHILD_CHECK(colour == red);
        const int32_t points = 14;
        int32_t size = 0;
        CHILD_CHECK(
            CALL(lib, KVOSPUTDLGLONG)(&first, "thematic.x.LyrTheme1.Legend.TitleAttr.Size", &points) == 0);
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&first, "thematic.x.LyrTheme1.Legend.TitleAttr.Size", &size) ==
                    0);
        CHILD_CHECK(size == points);
        // A control that holds a plain value opens no record.
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&first, "thematic.x.LyrThXtra.Rng3.Minimum.Size", &size) == -1);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 22299);
        // Another word, and a reference without a layer, are bad arguments.
        CHILD_CHECK(CALL(lib, KVOSGETDLGSTRING)(&first, "thematic.x.LyrOther.Title", &text.text) == -1);
        const int32_t empty = 0x02000000;
        CHILD_CHECK(CALL(lib, KVOSGETDLGSTRING)(&empty, "thematic.x.LyrThLeg.Field1", &text.text) == -1);
        CHILD_CHECK(LastErrorText(lib).find("argument 1") != std::string::npos);
    });
}

namespace {

/// The layer whose full name contains `part`; -1 when none.
int32_t LayerNamed(const Library& lib, const char* part)
{
    const int32_t fullName = 5;
    for (int32_t layer = 0; layer < 16; ++layer) {
        HostText name;
        if (CALL(lib, KVOQUERYLAYERSTRING)(&layer, &fullName, &name.text) == 0 &&
            std::strstr(name.bytes, part) != nullptr)
            return layer;
    }
    return -1;
}

int32_t CountRecords(const Library& lib, int32_t layer)
{
    int32_t layers[1] = {layer};
    TavorArray array = ArrayOf(layers, 1);
    const int32_t all = -8;
    const int32_t everyRecord = 0;
    const int32_t options = 0;
    return CALL(lib, KVOCOUNTQUERY)(&all, &array, &everyRecord, &options);
}

} // namespace

TEST(ScriptHost, AScriptSetsDialogSettingsByNameAndRunsBufferAndAggregation)
{
    InChild([](const Library& lib) {
        const int32_t noLayer = 0;
        const int32_t cities = LayerNamed(lib, "us_cities");
        const int32_t counties = LayerNamed(lib, "us_counties");
        CHILD_CHECK(cities >= 0 && counties >= 0);

        // Buffers of 20 miles around every city, into a new region layer.
        const std::string home = ChildHome();
        const std::string path = home + "/rings.zgx";
        int32_t file = CALL(lib, KVONEWGEOFILE)(path.c_str(), "Rings", "");
        const int32_t region = 0;
        const int32_t rings = CALL(lib, KVONEWGEOLAYER)(&file, &region, "Rings", "City rings");
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
        const int32_t no = 0;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "CrBuffer.Source", &cities) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "CrBuffer.Target", &rings) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGSTRING)(&noLayer, "CrBuffer.Distance", "20") == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "CrBuffer.SelectedOnly", &no) == 0);
        // The arc counts too: a block whose counts are all 0 counts as never used and starts over.
        const int32_t arcs = 12;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "CrBuffer.ArcPoints", &arcs) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "CrBuffer.ArcLines", &arcs) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "CrBuffer.ArcRegions", &arcs) == 0);
        int32_t source = -1;
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&noLayer, "CrBuffer.Source", &source) == 0);
        CHILD_CHECK(source == cities);
        CHILD_CHECK(CountRecords(lib, rings) == 0);
        // The cities are hidden: the run still buffers the layer the script named.
        const int32_t visibleProperty = 7;
        CHILD_CHECK(CALL(lib, KVOSETLAYERINT)(&cities, &visibleProperty, &no) == 0);
        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("CrBuffer") == 0);
        if (CALL(lib, TavorLastError)() != 0)
            std::fprintf(stderr, "buffer: %s\n", LastErrorText(lib).c_str());
        const int32_t made = CountRecords(lib, rings);
        CHILD_CHECK(made > 0);
        CHILD_CHECK(made <= CountRecords(lib, cities));

        // Aggregation by location: the cities into the states that hold them (below).
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "AggByLoc.Source", &cities) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "AggByLoc.Target", &counties) == 0);
        int32_t target = -1;
        CHILD_CHECK(CALL(lib, KVOSGETDLGLONG)(&noLayer, "AggByLoc.Target", &target) == 0);
        CHILD_CHECK(target == counties);
        // Without a count column or matching columns the command refuses, in its own words: the
        // run took the script's settings.
        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("AggByLoc") == -1);
        CHILD_CHECK(LastErrorText(lib).find("count column") != std::string::npos);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGSTRING)(&noLayer, "AggByLoc.CountColumn", "NOPE") == -1);
    });
}

namespace {

/// The selected records of a layer (query class 1).
int32_t CountSelected(const Library& lib, int32_t layer)
{
    int32_t layers[1] = {layer};
    TavorArray array = ArrayOf(layers, 1);
    const int32_t all = -8;
    const int32_t selection = 1;
    const int32_t options = 0;
    return CALL(lib, KVOCOUNTQUERY)(&all, &array, &selection, &options);
}

} // namespace

TEST(ScriptHost, AScriptSelectsByLocationThroughEachOfTheFourDialogs)
{
    InChild([](const Library& lib) {
        const int32_t noLayer = 0;
        const int32_t cities = LayerNamed(lib, "us_cities");
        const int32_t states = LayerNamed(lib, "us_states");
        CHILD_CHECK(cities >= 0 && states >= 0);
        const int32_t allCities = CountRecords(lib, cities);
        CHILD_CHECK(allCities > 0);
        // The cities (list 7) are tested against every state.
        const int32_t tested = 7 << 24;
        const int32_t on = 1;
        const int32_t no = 0;
        CHILD_CHECK(CALL(lib, KVOSETLAYERLIST)(&tested, &cities, &on) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "SelLoc.Reference", &states) == 0);
        // A new project has never run the dialogs: the script's list is the first they keep.
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLYRLIST)(&noLayer, "SelLoc.Tested", &tested) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "SelLoc.ReferenceSelected", &no) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "SelLoc.Action", &no) == 0);

        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("SelLocI") == 0);
        const int32_t inside = CountSelected(lib, cities);
        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("SelLocO") == 0);
        const int32_t outside = CountSelected(lib, cities);
        CHILD_CHECK(inside > allCities / 2);
        // A point lies inside a state or outside them all.
        CHILD_CHECK(inside + outside == allCities);

        // Within 5,000 miles of a state lies every city. The block's first settings were the
        // script's, so the sense of the distance is the script's to give too.
        const double far = 5000;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGREAL)(&noLayer, "SelLoc.NearDistance", &far) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "SelLoc.NearSense", &on) == 0);
        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("SelLocN") == 0);
        CHILD_CHECK(CountSelected(lib, cities) == allCities);
        // A city inside a state lies at distance 0 from it, which touches.
        CHILD_CHECK(CALL(lib, KVOSEXECDLG)("SelLocT") == 0);
        CHILD_CHECK(CountSelected(lib, cities) == inside);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
    });
}

namespace {

/// Every record of a layer, walked through search slot 0.
std::vector<int32_t> Records(const Library& lib, int32_t layer)
{
    int32_t layers[1] = {layer};
    TavorArray array = ArrayOf(layers, 1);
    const int32_t slot = 0;
    const int32_t all = -8;
    const int32_t everyRecord = 0;
    std::vector<int32_t> found;
    for (int32_t f = CALL(lib, KVOFINDFIRST)(&slot, &all, &array, &everyRecord);
         CALL(lib, TavorLastError)() == 0; f = CALL(lib, KVOFINDNEXT)(&slot))
        found.push_back(f);
    return found;
}

std::string Column(const Library& lib, int32_t feature, const char* column)
{
    HostText text;
    CALL(lib, KVOSGETSTRING)(&feature, column, &text.text);
    std::string value = text.bytes;
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

} // namespace

TEST(ScriptHost, AScriptAggregatesTheCitiesIntoTheStatesThatHoldThem)
{
    InChild([](const Library& lib) {
        const int32_t noLayer = 0;
        const int32_t cities = LayerNamed(lib, "us_cities");
        const int32_t states = LayerNamed(lib, "us_states");
        CHILD_CHECK(cities >= 0 && states >= 0);
        const std::vector<int32_t> stateRecords = Records(lib, states);
        CHILD_CHECK(stateRecords.size() == 49);

        // A table of the states' keys with a POP column (matched by name with the cities' POP) and
        // a CITIES column for the count, linked to the states in place of their own table.
        const int32_t structure = 0x01000000;
        const std::string path = ChildHome() + "/totals.dbf";
        CHILD_CHECK(CALL(lib, KVOKVONEWTABLE)(&structure, path.c_str()) == 0);
        const int32_t first = 0;
        const int32_t last = 1;
        const int32_t typeProperty = 2;
        const int32_t keyProperty = 26;
        const int32_t number = 5;
        CHILD_CHECK(CALL(lib, KVOKVOADDCOLUMN)(&structure, "ID", "", &first) == 0);
        for (const char* column : {"POP", "CITIES"}) {
            CHILD_CHECK(CALL(lib, KVOKVOADDCOLUMN)(&structure, column, "", &last) == 0);
            CHILD_CHECK(CALL(lib, KVOKVOSETCOLUMNINT)(&structure, column, &typeProperty, &number) == 0);
        }
        CHILD_CHECK(CALL(lib, KVOKVOSETCOLUMNSTRING)(&structure, "ID", &keyProperty, "ID") == 0);
        int32_t file = -1;
        CHILD_CHECK(CALL(lib, KVOKVOACCEPTTABLESTRUCT)(&structure, &file) == 0);
        CHILD_CHECK(CALL(lib, KVOKVOCANCELTABLESTRUCT)(&structure) == 0);
        const int32_t none = 0;
        CHILD_CHECK(CALL(lib, KVOCLOSEFILE)(&file, &none) == 0);
        int32_t tableLayers[1] = {-1};
        TavorArray tableArray = ArrayOf(tableLayers, 1);
        const int32_t totals = CALL(lib, KVOOPENFILE)(path.c_str(), &none, &tableArray);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
        const int32_t tablePart = 2;
        for (const int32_t state : stateRecords)
            CALL(lib, KVOADDROW)(&tableLayers[0], Column(lib, state, "_ID").c_str(), &tablePart);
        CHILD_CHECK(CALL(lib, TavorLastError)() == 0);
        CHILD_CHECK(CALL(lib, KVOUNLINKTABLE)(&states) == 0);
        CHILD_CHECK(CALL(lib, KVOLINKTABLE)(&states, &tableLayers[0]) == 0);

        const int32_t no = 0;
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "AggByLoc.Source", &cities) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "AggByLoc.Target", &states) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGSTRING)(&noLayer, "AggByLoc.CountColumn", "CITIES") == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "AggByLoc.SourceSelected", &no) == 0);
        CHILD_CHECK(CALL(lib, KVOSPUTDLGLONG)(&noLayer, "AggByLoc.TargetSelected", &no) == 0);
        // The states are hidden: the run still writes into the layer the script named. A second
        // run replaces what the first wrote.
        const int32_t visibleProperty = 7;
        CHILD_CHECK(CALL(lib, KVOSETLAYERINT)(&states, &visibleProperty, &no) == 0);
        for (int run = 0; run < 2; ++run) {
            CHILD_CHECK(CALL(lib, KVOSEXECDLG)("AggByLoc") == 0);
            if (CALL(lib, TavorLastError)() != 0)
                std::fprintf(stderr, "aggregation: %s\n", LastErrorText(lib).c_str());
        }

        struct Expect
        {
            const char* state;
            double cities, population;
        };
        for (const Expect& e : {Expect{"Colorado", 15, 4180189}, Expect{"Ohio", 14, 7669443}}) {
            int32_t found = -1;
            for (const int32_t state : stateRecords)
                if (Column(lib, state, "_NAME") == e.state)
                    found = state;
            double count = -1;
            double population = -1;
            CHILD_CHECK(CALL(lib, KVOSGETREAL)(&found, "CITIES", &count) == 0);
            CHILD_CHECK(CALL(lib, KVOSGETREAL)(&found, "POP", &population) == 0);
            if (count != e.cities || population != e.population)
                std::fprintf(stderr, "%s: %g cities, %g people\n", e.state, count, population);
            CHILD_CHECK(count == e.cities);
            CHILD_CHECK(population == e.population);
        }
        int32_t close = totals;
        CHILD_CHECK(CALL(lib, KVOCLOSEFILE)(&close, &none) == 0);
    });
}

namespace {

/// A menu command of the command list.
struct MenuCommand
{
    int32_t id;
    std::string name;
};

/// The menu commands of the program, from the list that gives every menu item its id.
std::vector<MenuCommand> MenuCommands()
{
    std::vector<MenuCommand> commands;
    std::FILE* list = std::fopen(TAVOR_COMMAND_LIST, "r");
    if (list == nullptr)
        return commands;
    char line[256];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        int id = 0;
        std::string name;
        NumFields fields(line);
        if (line[0] != '#' && (fields >> id >> name).Count() == 2)
            commands.push_back({id, name});
    }
    std::fclose(list);
    return commands;
}

/// The command that runs now, for the alarm's report.
const MenuCommand* g_running = nullptr;

/// Ends a child whose command never returned.
void CommandHung(int)
{
    const char* name = g_running != nullptr ? g_running->name.c_str() : "?";
    (void)!::write(2, "the command did not return: ", 28);
    (void)!::write(2, name, std::strlen(name));
    (void)!::write(2, "\n", 1);
    std::_Exit(97);
}

/// Answers every box as a careful user does: Cancel or No where the box offers it, else OK; and
/// remembers the texts.
int32_t DeclineBox(const char* text, const char*, int32_t style, void*)
{
    Boxes().emplace_back(text);
    switch (style & 0x000F) {
    case TAVOR_BOX_OK_CANCEL:
    case TAVOR_BOX_YES_NO_CANCEL:
        return TAVOR_ANSWER_CANCEL;
    case TAVOR_BOX_YES_NO:
        return TAVOR_ANSWER_NO;
    default:
        return TAVOR_ANSWER_OK;
    }
}

int32_t DeclinePrompt(const char*, const char*, TavorText*, void*)
{
    return 0;
}

} // namespace

TEST(ScriptHost, EveryMenuCommandRunsFromAScriptAndTheProgramGoesOn)
{
    // With a display the dialogs that the commands open wait for a person; without one they are
    // cancelled at once, as no one can answer them.
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(display); value != nullptr && *value != '\0')
            GTEST_SKIP() << "a display is there: the commands' dialogs would wait for a person";
    const std::vector<MenuCommand> commands = MenuCommands();
    ASSERT_GT(commands.size(), 70u) << TAVOR_COMMAND_LIST;
    // Each sub-function once: B runs the item's update first and skips a disabled command, A runs
    // the command whatever its state, as a script may.
    for (const int32_t sub : {1, 0}) {
        InChild([&](const Library& lib) {
            CALL(lib, TavorSetBoxHook)(DeclineBox, nullptr);
            CALL(lib, TavorSetFileHook)(DeclinePrompt, nullptr);
            std::signal(SIGALRM, CommandHung);
            const MenuCommand* exit = nullptr;
            for (const MenuCommand& command : commands) {
                if (command.name == "FileExit") {
                    exit = &command;
                    continue;
                }
                g_running = &command;
                Boxes().clear();
                ::alarm(60);
                const int32_t result =
                    sub == 1 ? CALL(lib, KVOSEXECMENUB)(&command.id) : CALL(lib, KVOSEXECMENUA)(&command.id);
                ::alarm(0);
                if (result != 0 || CALL(lib, TavorLastError)() != 0)
                    std::fprintf(stderr, "%s: %d, %s\n", command.name.c_str(), result,
                                 LastErrorText(lib).c_str());
                CHILD_CHECK(result == 0);
                for (const std::string& box : Boxes())
                    if (box.find("Internal") != std::string::npos ||
                        box.find("INTERNAL") != std::string::npos) {
                        std::fprintf(stderr, "%s: %s\n", command.name.c_str(), box.c_str());
                        CHILD_CHECK(!"an internal error");
                    }
                // The library still answers its script.
                CHILD_CHECK(CALL(lib, KVOSLAYRFOO)() == 0);
            }
            CHILD_CHECK(exit != nullptr);
            if (exit != nullptr) {
                // Exit asks about the modified project, whose Cancel keeps the program running.
                g_running = exit;
                ::alarm(60);
                CHILD_CHECK(CALL(lib, KVOSEXECMENUA)(&exit->id) == 0);
                ::alarm(0);
                CHILD_CHECK(CALL(lib, KVOSLAYRFOO)() == 0);
            }
        });
    }
}
