// Start-up steps that run in-process: the console switch, and the playback engine's start with
// failures the machine cannot produce (a fake engine factory), told through the message seam.

#include "SettingsSandbox.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/ApplicationMessage.h>
#include <settings/ApplicationSettings.h>
#include <window/Startup.h>

#include <media/KtAbstractMediaFile.h>
#include <media/KtMedia.h>
#include <vimra/Vimra.h>

#include <TestMedia.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace oxel::ui::common;

// The switch counts only as the argument right after the program name and only in this exact
// spelling: a capital, a trailing space or a project name in front of it leaves the console
// closed, while further arguments behind it do not matter.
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
        // The list ends in a null pointer as main's own does, but the count passed on leaves it
        // out: for "LorvexApp console" the count is 2 and argv[2] is null.
        argv.push_back(nullptr);
        EXPECT_EQ(IsConsoleSwitch(int(c.args.size()), argv.data()), c.console) << c.args.back();
    }
}

// What reading a damaged movie makes FFmpeg write to the error stream.
std::string ErrorStreamWhileReading(const std::string& movie) {
    // Text still buffered must go out before descriptor 2 is turned to the file, or it would be
    // taken for the movie's output.
    std::fflush(stderr);
    // The duplicate keeps the real error stream open so that it can be put back. Swapping the
    // descriptor, not a C++ stream, also catches what C libraries write.
    const int saved = ::dup(2);
    const std::string capture = movie + ".stderr";
    // Truncating matters because a second reading of the same movie uses the same file name and
    // must not see the first one's text.
    const int into = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(into, 2);
    ::close(into);
    kstw::media::KtAbstractMediaFile* file = nullptr;
    kstw::media::KtMediaFileCreate(QString::fromStdString(movie).toStdWString().c_str(), &file);
    // A failed creation leaves the pointer null and there is nothing to open or release. The
    // result of Open is ignored, since only the text written on the way counts.
    if (file != nullptr) {
        file->Open();
        kstw::media::KtMediaFileRelease(file);
    }
    // Flushed while descriptor 2 is still the file, so the last message lands in the capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(capture);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same damaged movie is read with the messages off and then on. The second reading shows that
// the damage does produce text, so the silence of the first is owed to the switch.
TEST(Startup, TheMediaLibrariesSpeakOnTheConsoleOnly) {
    QTemporaryDir folder;
    const std::string movie = folder.filePath(QStringLiteral("damaged.mp4")).toStdString();
    mediatest::WriteH264AacMp4(movie, 10);
    std::filesystem::resize_file(movie, 2000);
    SetMediaLibraryMessages(false);
    EXPECT_EQ(ErrorStreamWhileReading(movie), "");
    SetMediaLibraryMessages(true);
    // FFmpeg names the part that speaks: "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x...] moov atom not found".
    const std::string spoken = ErrorStreamWhileReading(movie);
    // The address after the sign changes from run to run, so only the fixed part is looked for.
    EXPECT_NE(spoken.find(" @ 0x"), std::string::npos) << spoken;
    SetMediaLibraryMessages(false);
}

TEST(Startup, APlaybackEngineThatCannotStartStopsTheProgramWithItsMessage) {
    apptest::SettingsSandbox sandbox;
    std::vector<std::string> messages;
    SetApplicationMessageHandler(
        [&](QMessageBox::Icon, QWidget*, const QString& text) { messages.push_back(text.toStdString()); });
    struct Case {
        bool created;
        // What the faked playback start returns; 0 is success, and 1 has a message of its own
        // while 7 gets the general one with the number in it.
        std::int32_t code;
        int result;
        // Null where the start succeeds and no message may appear.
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
        // A new document for each case, so an engine left by one cannot satisfy the check of
        // another.
        OxelDocument document(nullptr);
        void* windowSeen = nullptr;
        StartupHooks hooks;
        // Either fails with a null engine and a reason, which has to reappear at the end of the
        // message, or creates a real engine so that only the playback start is faked.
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
            // Stops the test here unless there is exactly one message, because the next line reads
            // the first element.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_NE(document.GetVimra(), nullptr);
        }
        // Without an engine there is nothing to start playback on, so the window handle is checked
        // in the other three cases only.
        if (c.created) {
            EXPECT_EQ(windowSeen, reinterpret_cast<void*>(mainWindow.winId()));
        }
    }
    // The handler refers to the local list of messages, so it is removed before that list goes
    // away.
    SetApplicationMessageHandler({});
}

TEST(Startup, TheRealPlaybackEngineStartsOnTheMediaCacheSettings) {
    apptest::SettingsSandbox sandbox;
    OxelDocument document(nullptr);
    QWidget mainWindow;
    // Hooks left empty select the real engine creation and the real playback start.
    EXPECT_EQ(StartPlaybackEngine(document, &mainWindow, {}), 0);
    ASSERT_NE(document.GetVimra(), nullptr);
    document.GetVimra()->ShutdownCache();
}

// A machine without sound, or with a sound driver that will not load: the program starts all the
// same and says once that pictures play in silence; with a device it says nothing.
TEST(Startup, WithoutSoundTheEngineStartsAndTheNoticeSaysSo) {
    apptest::SettingsSandbox sandbox;
    struct Case {
        const char* driver;
        const char* device; // AUDIODEV, or null
        bool notice;
    } cases[] = {
        {"dummy", nullptr, false},
        {"lorvex-no-such-driver", nullptr, true},
        {"alsa", "lorvex-no-such-device", true},
    };
    std::vector<std::string> messages;
    SetApplicationMessageHandler(
        [&](QMessageBox::Icon, QWidget*, const QString& text) { messages.push_back(text.toStdString()); });
    QWidget mainWindow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // Set before the start, since SDL takes its audio driver from the environment when its
        // audio is initialized.
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device)
            setenv("AUDIODEV", c.device, 1);
        OxelDocument document(nullptr);
        const int result = StartPlaybackEngine(document, &mainWindow, {});
        // Put back before the first check, so that a failing assertion cannot leave the broken
        // driver or device to later tests.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("AUDIODEV");
        EXPECT_EQ(result, 0);
        // The text after the check is evaluated only when it fails, and then the list has a first
        // element.
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_NE(document.GetVimra(), nullptr);
        ASSERT_NE(document.GetVimra()->Playback(), nullptr);
        EXPECT_EQ(NoSoundOutputNotice(document).toStdString(),
                  c.notice ? "There is no sound output: pictures play without sound." : "");
        document.GetVimra()->ShutdownCache();
    }
    SetApplicationMessageHandler({});
}

// A damaged audio preview cache does not stop the start: the engine comes up on an empty one, the
// damaged file lies beside it under another name, and the notice names it at that start only.
TEST(Startup, ADamagedMediaCacheIsStartedAnewAndTheNoticeSaysSoOnce) {
    apptest::SettingsSandbox sandbox;
    const QString database = GetMediaCacheDB();
    {
        // The block closes the file at its end, so the damaged bytes are on disk before the engine
        // opens that path.
        QFile damaged(database);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, '\x5a'));
    }
    std::vector<std::string> messages;
    SetApplicationMessageHandler(
        [&](QMessageBox::Icon, QWidget*, const QString& text) { messages.push_back(text.toStdString()); });
    QWidget mainWindow;
    std::vector<QString> notices;
    // The first start meets the damaged file, the second the cache the first one left behind.
    for (int start = 0; start < 2; ++start) {
        OxelDocument document(nullptr);
        EXPECT_EQ(StartPlaybackEngine(document, &mainWindow, {}), 0);
        ASSERT_NE(document.GetVimra(), nullptr);
        notices.push_back(DamagedMediaCacheNotice(document));
        // Shut down in each round, before the next start opens the same cache.
        document.GetVimra()->ShutdownCache();
    }
    SetApplicationMessageHandler({});
    EXPECT_TRUE(messages.empty()) << messages.front();
    // One match after two starts shows that the second set nothing aside. The name's ending is not
    // fixed, so the expected notice is built from the name found.
    const QStringList aside = QDir(QFileInfo(database).path()).entryList({"cache.db.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    const QString kept = QFileInfo(database).dir().filePath(aside.front());
    EXPECT_EQ(notices[0].toStdString(), "The audio preview cache could not be read and was started anew; the "
                                        "damaged file was kept as \"" +
                                            kept.toStdString() + "\".");
    EXPECT_EQ(notices[1], QString()) << "the second start finds a sound cache";
}
