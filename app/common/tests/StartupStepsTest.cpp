// Start-up steps that run in-process: the console switch, and the playback engine's start with
// failures the machine cannot produce (a fake engine factory), told through the message seam.

#include "SettingsSandbox.h"

#include <common/ApplicationMessage.h>
#include <common/OxelApplication.h>
#include <common/OxelDocument.h>
#include <common/Startup.h>

#include <vimra/Vimra.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oxel::ui::common;

TEST(Startup, OnlyAnExactFirstConsoleArgumentOpensTheConsole) {
    struct Case {
        std::vector<const char*> args;
        bool console;
    } cases[] = {
        {{"LorvexApp", "console"}, true},   {{"LorvexApp", "console", "project.lvjp"}, true},
        {{"LorvexApp", "Console"}, false},  {{"LorvexApp", "project.lvjp", "console"}, false},
        {{"LorvexApp", "console "}, false}, {{"LorvexApp"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        EXPECT_EQ(IsConsoleSwitch(int(c.args.size()), argv.data()), c.console) << c.args.back();
    }
}

TEST(Startup, APlaybackEngineThatCannotStartStopsTheProgramWithItsMessage) {
    apptest::SettingsSandbox sandbox;
    std::vector<std::string> messages;
    SetApplicationMessageHandler(
        [&](QMessageBox::Icon, QWidget*, const QString& text) { messages.push_back(text.toStdString()); });
    struct Case {
        bool created;
        std::int32_t code;
        int result;
        const char* message;
    } cases[] = {
        {false, 0, kExitStartupStopped,
         "The audio mixing and playback engine could not be initialized.\n\ndb locked"},
        {true, 1, kExitStartupStopped,
         "There is no Audio Output device available so the application cannot start.\n\nPlease check that "
         "you "
         "have an audio device and that its driver is correctly installed."},
        {true, 7, kExitStartupStopped,
         "The audio playback engine could not be initialized.\n\nError Code: 7\n\nPlease check that your "
         "audio "
         "output is working."},
        {true, 0, 0, nullptr},
    };
    QWidget mainWindow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        messages.clear();
        OxelDocument document(nullptr);
        void* windowSeen = nullptr;
        StartupHooks hooks;
        hooks.createVimra = [&](const std::wstring& database, const std::wstring& folder,
                                std::string* error) {
            if (!c.created) {
                *error = "db locked";
                return std::shared_ptr<oxel::vimra::Vimra>();
            }
            return oxel::vimra::Vimra::Create(database, folder, error);
        };
        hooks.initializePlayback = [&](oxel::vimra::Vimra&, void* window) {
            windowSeen = window;
            return c.code;
        };
        EXPECT_EQ(StartPlaybackEngine(document, &mainWindow, hooks), c.result);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_NE(document.GetVimra(), nullptr);
        }
        if (c.created) {
            EXPECT_EQ(windowSeen, reinterpret_cast<void*>(mainWindow.winId()));
        }
    }
    SetApplicationMessageHandler({});
}

TEST(Startup, TheRealPlaybackEngineStartsOnTheMediaCacheSettings) {
    apptest::SettingsSandbox sandbox;
    OxelDocument document(nullptr);
    QWidget mainWindow;
    EXPECT_EQ(StartPlaybackEngine(document, &mainWindow, {}), 0);
    ASSERT_NE(document.GetVimra(), nullptr);
    document.GetVimra()->ShutdownCache();
}
