// What the shell's tests share: a temporary directory of their own, a catcher of message boxes, and
// a recorder of the internal events that reach a window.
#pragma once

#include "db/fileslot.h" // before Qt, whose keywords it uses as names
#include "platform/event.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "qel/error.h"
#include "qel/message.h"
#include "shell/lifecycle.h"
#include "shell/pagewindow.h"
#include "testsupport/boxes.h"
#include "testsupport/tempdir.h"
#include "testsupport/ui.h"
#include "windows/fileopen.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

/// A directory removed with everything in it when the test ends.
class TempDir : public TestTempDir
{
public:
    TempDir() : TestTempDir("tavor shell") {}
};

/// Opens the system text file and answers every box with OK, keeping their texts.
class BoxCatcher : public TestBoxCatcher
{
public:
    BoxCatcher()
    {
        MsgFileOpen(std::string(TAVOR_SYSTEM_DIR) + "/MERO.LTX");
        ErrReset();
    }
    ~BoxCatcher() { ErrReset(); }
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
};

/// The event codes a window receives (phase Before), in order.
class EventLog
{
public:
    explicit EventLog(WindowHandle window)
    {
        filter_ = EventInstallFilter(window, [this](EventRecord& event) {
            if (event.phase == EventPhase::Before)
                codes.push_back(event.code.value);
            return FilterResult::Continue;
        });
    }
    ~EventLog() { EventRemoveFilter(filter_); }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    /// Only the internal events (numbers from 2000), which is what the tests look at.
    std::vector<std::uint16_t> Internal() const
    {
        std::vector<std::uint16_t> internal;
        for (const std::uint16_t code : codes)
            if (code >= 2000 && code < 4000)
                internal.push_back(code);
        return internal;
    }

    std::vector<std::uint16_t> codes;

private:
    FilterHandle filter_;
};

/// Delivers what is queued and what Qt has pending.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        EventDeliverQueued();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// The whole program started as its host starts it, off-screen, with homes of the test's own and
/// every message box answered with OK; it is ended and reset after the test.
class RunningProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        AppLifeCycleReset();
        start_ = std::filesystem::current_path();
        setenv("MEROSYS", TAVOR_SYSTEM_DIR, 1);
        setenv("XDG_DATA_HOME", home_.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", home_.File("config").c_str(), 1);
        previous_ = MsgBoxSetResponder([](const MsgBoxRequest&) { return MsgBoxAnswer::Ok; });
        char word[] = "tavor";
        char* argv[] = {word, nullptr};
        ASSERT_NE(SDLLINIT(0, 0, 0, 0, 0, 1, argv), nullptr);
        page_ = AppPageWindow();
    }
    void TearDown() override
    {
        SDLLTERM();
        if (WindowFrame())
            WindowDestroy(WindowFrame());
        Settle();
        MsgBoxSetResponder(previous_);
        std::filesystem::current_path(start_);
        TestRestoreHomes();
        AppLifeCycleReset();
        ErrReset();
    }

    /// Opens a copy of a sample's files as the user opens them: the map file, then its table.
    void OpenSample(const std::string& sample)
    {
        const std::filesystem::path maps = home_.File("maps");
        std::filesystem::create_directories(maps);
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TAVOR_SYSTEM_DIR) + "/samples"))
            if (entry.path().stem() == sample)
                std::filesystem::copy_file(entry.path(), maps / entry.path().filename());
        for (const char* extension : {".zgx", ".dbf"}) {
            FdlgOpenRequest request;
            request.path = (maps / (sample + extension)).string();
            // A table asks how it is to be opened: as it stands, linked by its settings.
            TestWhenShown asked(QStringLiteral("OpenTable"),
                                [](QWidget& w) { TestClick(*TestFindChild<QAbstractButton>(w, "OK")); });
            ASSERT_TRUE(FdlgOpenByKind(request)) << request.path;
        }
        Settle();
    }

    TempDir home_;
    std::filesystem::path start_;
    MsgBoxResponder previous_;
    WindowHandle page_;
};
