// The real program as a user starts it, each run on an X server of its own: a normal start with
// its guard and its window, the start-up stops (no display, no usable OpenGL, a small screen, no
// guard), a crash on the GUI thread followed through the guard's dump, and what killed runs left
// (unfinished exports, thumbnail folders) removed at the next start.

#include "ChildTestRun.h"
#include "MinidumpReader.h"
#include "ProcessHarness.h"
#include "ProgramUnderTest.h"

#include <common/application/ProjectFile.h>
#include <media/MediaActiveObject.h>

#include <fileio/OutputFile.h>

#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <project/EditorSequence.h>
#include <project/Project.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using apptest::ChildProgram;
using apptest::PrivateXServer;
using apptest::XDisplayConnection;
using Environment = std::map<std::string, std::optional<std::string>>;

namespace {

// The type of a message box; the splash screen, also named after the program, has its own.
const std::string kDialog = "_NET_WM_WINDOW_TYPE_DIALOG";

// A private home for the program's settings and data, on the given display, with the GL and
// platform switches left to the program itself.
Environment ProgramEnvironment(const guardtest::ScratchFolder& folder, const std::string& display) {
    return {
        {"DISPLAY", display},
        {"XDG_CONFIG_HOME", folder.File("config")},
        {"XDG_CONFIG_DIRS", folder.File("system")},
        {"XDG_DATA_HOME", folder.File("data")},
        {"SDL_AUDIODRIVER", "dummy"},
        {"QT_QPA_PLATFORM", std::nullopt},
        {"QT_XCB_GL_INTEGRATION", std::nullopt},
        {"SDL_NO_SIGNAL_HANDLERS", std::nullopt},
    };
}

std::string Program(const char* name) {
    return guardtest::ProgramFolder() + "/" + name;
}

std::string Comm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Waits for a process that is not necessarily our child to be gone (reaping it when it is ours).
bool GoneWithin(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        waitpid(pid, nullptr, WNOHANG);
        if (kill(pid, 0) != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A folder holding a copy of a program under its own name, beside what the test puts there.
std::string CopyInto(const std::string& folder, const std::string& from, const std::string& as) {
    std::filesystem::create_directories(folder);
    const std::string to = folder + "/" + as;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

class StartupProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guardtest::BecomeSubreaper(); }
    guardtest::ScratchFolder folder;
};

// A run of the program in the middle of an export (LORVEX_EXPORT_TARGET) with its media tree's
// thumbnail folder: it says where both lie and waits for the test to kill it (or for the test to go).
TEST(KilledRunChild, DISABLED_ExportsAndWaits) {
    fileio::OutputFile file;
    ASSERT_EQ(file.Create(qEnvironmentVariable("LORVEX_EXPORT_TARGET").toStdString(), false),
              fileio::OutputFile::Created::Ok);
    ASSERT_TRUE(file.WriteAt(0, "half a movie", 12));
    oxel::ui::media::MediaActiveObject thumbnails(nullptr, 1);
    std::printf("temporary %s\nfolder %s\n", file.TemporaryPath().c_str(),
                qPrintable(thumbnails.CachePath()));
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    for (int i = 0; i < 1200 && ::getppid() == parent; ++i)
        QThread::msleep(100);
}

struct KilledRunLeftovers {
    std::unique_ptr<ChildProgram> run;
    std::string temporary;
    std::string folder;
};

std::string LineAfter(const std::string& text, const std::string& head) {
    const std::size_t at = text.find(head);
    const std::size_t end = at == std::string::npos ? at : text.find('\n', at + head.size());
    return end == std::string::npos ? std::string() : text.substr(at + head.size(), end - at - head.size());
}

KilledRunLeftovers StartExportingRun(const guardtest::ScratchFolder& folder, const std::string& target,
                                     const std::string& output) {
    std::filesystem::create_directories(output);
    KilledRunLeftovers run;
    run.run = apptest::StartChildTest("KilledRunChild.DISABLED_ExportsAndWaits",
                                      {{"TMPDIR", folder.File("temp")},
                                       {"XDG_STATE_HOME", folder.File("state")},
                                       {"LORVEX_EXPORT_TARGET", target}},
                                      output);
    // What the child printed is read below whether or not it came in time; a missing line fails there.
    (void)QTest::qWaitFor([&] { return run.run->Output().find("\nfolder ") != std::string::npos; }, 30000);
    run.temporary = LineAfter(run.run->Output(), "temporary ");
    run.folder = LineAfter(run.run->Output(), "\nfolder ");
    return run;
}

} // namespace

// An export and a media tree of a run that was killed leave a temporary file beside the export's
// target and a thumbnail folder; the program's next start removes both, and keeps those of a run
// that still goes on.
TEST_F(StartupProcessTest, AtItsStartItRemovesWhatKilledRunsLeftAndKeepsWhatRunningOnesUse) {
    namespace fs = std::filesystem;
    fs::create_directories(folder.File("temp"));
    fs::create_directories(folder.File("exports"));
    KilledRunLeftovers killed =
        StartExportingRun(folder, folder.File("exports/killed.mp4"), folder.File("killed"));
    KilledRunLeftovers running =
        StartExportingRun(folder, folder.File("exports/running.mp4"), folder.File("running"));
    ASSERT_FALSE(killed.folder.empty() || killed.temporary.empty())
        << killed.run->Output() << killed.run->Errors();
    ASSERT_FALSE(running.folder.empty() || running.temporary.empty()) << running.run->Errors();
    ::kill(killed.run->Pid(), SIGKILL);
    ASSERT_TRUE(killed.run->Wait(10000).has_value());
    ASSERT_TRUE(fs::exists(killed.temporary) && fs::exists(killed.folder));

    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    Environment environment = ProgramEnvironment(folder, server.Display());
    environment["TMPDIR"] = folder.File("temp");
    environment["XDG_STATE_HOME"] = folder.File("state");
    ChildProgram program(Program("LorvexApp"), {}, environment, folder.Path());
    const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(window) << program.Errors();
    EXPECT_FALSE(fs::exists(killed.temporary));
    EXPECT_FALSE(fs::exists(killed.folder));
    EXPECT_TRUE(fs::exists(running.temporary));
    EXPECT_TRUE(fs::exists(running.folder));
    x.Close(window->id);
    EXPECT_EQ(program.Wait(30000), 0) << program.Errors();
    ::kill(running.run->Pid(), SIGKILL);
    ASSERT_TRUE(running.run->Wait(10000).has_value());
}

// A damaged audio preview cache (random bytes where its database was) no longer stops the start
// with a message: the main window comes with no box before it, the damaged file lies beside a new
// database under another name, and the next start finds that one sound and moves nothing.
TEST_F(StartupProcessTest, ADamagedMediaCacheIsStartedAnewAndTheProgramRuns) {
    namespace fs = std::filesystem;
    const fs::path media = folder.File("data/Kestrow/Lorvex/Media");
    fs::create_directories(media);
    {
        std::ofstream damaged(media / "cache.db", std::ios::binary);
        damaged << std::string(4096, 'Z');
    }
    const auto aside = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(media))
            if (entry.path().filename().string().rfind("cache.db.damaged-", 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ChildProgram program(Program("LorvexApp"), {}, ProgramEnvironment(folder, server.Display()),
                             folder.Path());
        const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
        ASSERT_TRUE(window) << "ended with " << program.Wait(0).value_or(-1000) << "\n" << program.Errors();
        EXPECT_FALSE(x.WaitForWindow("Lorvex", 1, 1, 1000, kDialog)) << "no box stands in the way";
        ASSERT_EQ(aside().size(), 1u);
        std::ifstream kept(aside().front(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), std::string(4096, 'Z'));
        std::ifstream fresh(media / "cache.db", std::ios::binary);
        std::string header(15, '\0');
        fresh.read(header.data(), 15);
        EXPECT_EQ(header, "SQLite format 3");
        x.Close(window->id);
        EXPECT_EQ(program.Wait(30000), 0) << program.Errors();
    }
}

// A save killed between making its temporary file and recording it leaves a hidden file beside the
// project that no record names. The next start removes such a file from the folders of the recent
// projects once nobody has written it for a minute; a recent one there, and one in a folder the
// program never saved to, stay.
TEST_F(StartupProcessTest, AtItsStartItRemovesUnrecordedTemporariesBesideTheRecentProjects) {
    namespace fs = std::filesystem;
    const fs::path projects = folder.File("projects"), elsewhere = folder.File("elsewhere");
    fs::create_directories(projects);
    fs::create_directories(elsewhere);
    const auto place = [](const fs::path& path, bool aged) {
        std::ofstream(path, std::ios::binary) << "";
        if (aged)
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(3));
        return path;
    };
    place(projects / "film.lvjp", true);
    const fs::path abandoned = place(projects / ".film.lvjp.0123456789ab", true);
    const fs::path recent = place(projects / ".film.lvjp.aaaaaaaaaaaa", false);
    const fs::path unknown = place(elsewhere / ".film.lvjp.0123456789ab", true);
    fs::create_directories(folder.File("config/Kestrow"));
    QSettings(QString::fromStdString(folder.File("config/Kestrow/Lorvex.ini")), QSettings::IniFormat)
        .setValue("MRU/Project", QStringList{QString::fromStdString((projects / "film.lvjp").string())});

    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    Environment environment = ProgramEnvironment(folder, server.Display());
    environment["XDG_STATE_HOME"] = folder.File("state");
    ChildProgram program(Program("LorvexApp"), {}, environment, folder.Path());
    const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(window) << program.Errors();
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(unknown));
    EXPECT_TRUE(fs::exists(projects / "film.lvjp"));
    x.Close(window->id);
    EXPECT_EQ(program.Wait(30000), 0) << program.Errors();
}

TEST_F(StartupProcessTest, TheProgramStartsWithItsGuardAndEndsWithZeroWhenItsWindowIsClosed) {
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    ChildProgram program(Program("LorvexApp"), {"console"}, ProgramEnvironment(folder, server.Display()),
                         folder.Path());
    const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(window) << program.Errors();

    pid_t guard = 0;
    for (pid_t child : program.Children())
        if (Comm(child) == "Halden_Guard")
            guard = child;
    ASSERT_GT(guard, 0);

    x.Close(window->id);
    EXPECT_EQ(program.Wait(30000), 0) << program.Errors();
    EXPECT_TRUE(GoneWithin(guard, 5000));
    const std::string output = program.Output();
    EXPECT_NE(output.find("OpenGL version: 4.5\nOpenGLSL version: 4.50\nBits per pixel: 32\n"),
              std::string::npos)
        << output;
    // Every module loaded: the log of errors after the heading is empty.
    const std::size_t log = output.find("Plugin log:\n");
    ASSERT_NE(log, std::string::npos) << output;
    EXPECT_EQ(output.substr(log), "Plugin log:\n");
}

// A sound driver that will not load is no reason to stop: the main window comes, no message box.
TEST_F(StartupProcessTest, WithASoundDriverThatWillNotLoadTheProgramStartsAllTheSame) {
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    Environment environment = ProgramEnvironment(folder, server.Display());
    environment["SDL_AUDIODRIVER"] = "lorvex-no-such-driver";
    ChildProgram program(Program("LorvexApp"), {}, environment, folder.Path());
    const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(window) << program.Errors();
    EXPECT_FALSE(x.WaitForWindow("Lorvex", 1, 1, 1000, kDialog)) << "no box stands in the way";
    x.Close(window->id);
    EXPECT_EQ(program.Wait(30000), 0) << program.Errors();
}

// Started by hand as root, without the web engine's sandbox switch that scripts/run sets: the
// program sets it itself before its first web pane, says so, and runs.
TEST_F(StartupProcessTest, StartedAsRootWithoutTheSandboxSwitchItTurnsTheSandboxOffSaysSoAndRuns) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the web engine's sandbox refuses only root";
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    Environment environment = ProgramEnvironment(folder, server.Display());
    environment["QTWEBENGINE_DISABLE_SANDBOX"] = std::nullopt;
    ChildProgram program(Program("LorvexApp"), {}, environment, folder.Path());
    const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
    ASSERT_TRUE(window) << "ended with " << program.Wait(0).value_or(-1000) << "\n" << program.Errors();
    // The home screen's web pane is up: the program outlives it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_FALSE(program.Wait(0).has_value()) << program.Errors();
    x.Close(window->id);
    EXPECT_EQ(program.Wait(30000), 0) << program.Errors();
    EXPECT_NE(program.Errors().find("Lorvex: running as root, so the web engine's sandbox is off "
                                    "(QTWEBENGINE_DISABLE_SANDBOX=1)\n"),
              std::string::npos)
        << program.Errors();
}

TEST_F(StartupProcessTest, AScreenBelow1024By768StopsTheStart) {
    PrivateXServer server(1023, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    ChildProgram program(Program("LorvexApp"), {}, ProgramEnvironment(folder, server.Display()),
                         folder.Path());
    const auto box = x.WaitForWindow("Lorvex", 1, 1, 60000, kDialog);
    ASSERT_TRUE(box) << program.Errors();
    x.Close(box->id);
    EXPECT_EQ(program.Wait(30000), 2);
    EXPECT_NE(
        program.Errors().find("Lorvex: Your screen resolution is smaller than the minimum requirements for "
                              "this application.\n\nScreen resolution must be 1024 x 768 or higher."),
        std::string::npos)
        << program.Errors();
}

TEST_F(StartupProcessTest, WithoutADisplayItSaysSoAndEndsWith2) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "\"unset\""},
        {":987", "\":987\""},
    };
    for (const auto& [display, named] : cases) {
        Environment environment = ProgramEnvironment(folder, "");
        environment["DISPLAY"] = display;
        const auto start = std::chrono::steady_clock::now();
        ChildProgram program(Program("LorvexApp"), {}, environment, folder.Path());
        EXPECT_EQ(program.Wait(5000), 2);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(program.Errors(),
                  "Lorvex needs a graphical display: cannot open the X display " + named +
                      ". Start it in a desktop session, or under Xvfb (xvfb-run -a scripts/run).\n");
    }
}

TEST_F(StartupProcessTest, WithoutUsableOpenGLItShowsTheVideoCardMessageAndEndsWith2) {
    const std::pair<const char*, const char*> cases[] = {
        {"MESA_GL_VERSION_OVERRIDE", "1.5"},
        {"QT_XCB_GL_INTEGRATION", "none"},
    };
    PrivateXServer server(1280, 1024);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        Environment environment = ProgramEnvironment(folder, server.Display());
        environment[name] = value;
        ChildProgram program(Program("LorvexApp"), {}, environment, folder.Path());
        const auto box = x.WaitForWindow("Lorvex", 1, 1, 60000, kDialog);
        ASSERT_TRUE(box) << program.Errors();
        x.Close(box->id);
        EXPECT_EQ(program.Wait(30000), 2);
        EXPECT_NE(program.Errors().find(
                      "Lorvex: Your video card does not support the minimum requirements for this "
                      "application.\n\nOpenGL version must be 2.0 or higher.\nOpenGLSL version "
                      "must be 1.3 or higher.\nThe monitor must be running in True Color (32-bit)."),
                  std::string::npos)
            << program.Errors();
    }
}

TEST_F(StartupProcessTest, WithoutAGuardThatBecomesReadyItEndsWithError1005) {
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    // No guard beside the program, then one that never signals that it is ready.
    for (const bool standIn : {false, true}) {
        SCOPED_TRACE(standIn ? "silent guard" : "no guard");
        const std::string bin = folder.File(standIn ? "silent/bin" : "alone/bin");
        const std::string program = CopyInto(bin, Program("LorvexApp"), "LorvexApp");
        if (standIn) {
            std::ofstream(bin + "/Halden_Guard") << "#!/bin/sh\nexec sleep 60\n";
            chmod((bin + "/Halden_Guard").c_str(), 0755);
        }
        ChildProgram run(program, {}, ProgramEnvironment(folder, server.Display()), folder.Path());
        EXPECT_EQ(run.Wait(15000), 1);
        EXPECT_EQ(run.Errors(), "Lorvex: Error 1005. Could not start guard process.\n");
    }
}

TEST_F(StartupProcessTest, ACrashOnTheGuiThreadEndsWith1AfterTheGuardsDump) {
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    // The program with the guard's test build beside it, which writes the dump and releases it.
    const std::string bin = folder.File("bin");
    const std::string probe = CopyInto(bin, Program("lorvex_crash_probe"), "lorvex_crash_probe");
    CopyInto(bin, Program("Halden_GuardTest"), "Halden_Guard");
    std::filesystem::create_directories(folder.File("plugins"));
    const std::string dump = folder.File("gui.dmp");
    Environment environment = ProgramEnvironment(folder, server.Display());
    environment["LORVEX_GUARD_TEST_REPORT"] = "1:" + dump;
    // A project named on the command line is open when the fault comes, so the report has its depth.
    const std::string projectFile = folder.File("start.lvjp");
    const oxel::project::ProjectPtr start = oxel::project::Project::Create(nullptr);
    start->SetSequence(
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_PAL, 25));
    ASSERT_EQ(oxel::ui::common::WriteProjectFile(QString::fromStdString(projectFile), start, QString(),
                                                 QString(), QString(), QStringLiteral("1")),
              oxel::ui::common::ProjectFileOk);

    ChildProgram program(probe, {projectFile}, environment, folder.Path());
    const pid_t pid = program.Pid();
    EXPECT_EQ(program.Wait(60000), 1) << program.Errors();
    std::string error;
    const auto minidump = dumptest::MinidumpFile::Read(dump, &error);
    ASSERT_TRUE(minidump) << error << "\n" << program.Errors();
    ASSERT_TRUE(minidump->exception);
    // The GUI thread is the process's first thread: its id is the process id.
    EXPECT_EQ(minidump->exception->threadId, std::uint32_t(pid));
    EXPECT_EQ(minidump->exception->code, std::uint32_t(SIGSEGV));
    // What the program wrote into the shared block during its start reached the report.
    const std::string info = minidump->rawStreams.at(0x10002);
    EXPECT_EQ(info.rfind("Lorvex 0.1.0.0, Qt ", 0), 0u) << info;
    EXPECT_NE(info.find(", FFmpeg "), std::string::npos) << info;
    EXPECT_NE(info.find(", Mesa "), std::string::npos) << info;
    EXPECT_NE(minidump->rawStreams.at(0x10000).find("llvmpipe"), std::string::npos);
    EXPECT_EQ(minidump->rawStreams.at(0x10001).rfind("8-bit project render bit depth", 0), 0u);
    // The movie server is not beside this copy: the program said so and went on to its window.
    EXPECT_NE(program.Errors().find("Lorvex: There was a problem starting the QuickTime helper process."),
              std::string::npos)
        << program.Errors();
}

// On an X server the guard shows its report dialog after a crash, whether the platform was named
// or the program chose it: Alt+S reveals Save, which writes the dump, and the dialog's end ends
// the program.
TEST_F(StartupProcessTest, ACrashOnAnX11DesktopShowsTheReportDialogWhoseSaveWritesTheDump) {
    constexpr std::uint32_t kKeyS = 0x73, kKeyTab = 0xff09, kKeySpace = 0x20;
    PrivateXServer server(1024, 768);
    ASSERT_FALSE(server.Display().empty());
    XDisplayConnection x(server.Display());
    // The guard's test build answers the save-file dialog; everything else is the shipped path.
    const std::string bin = folder.File("bin");
    const std::string probe = CopyInto(bin, Program("lorvex_crash_probe"), "lorvex_crash_probe");
    CopyInto(bin, Program("Halden_GuardTest"), "Halden_Guard");
    std::filesystem::create_directories(folder.File("plugins"));
    const std::optional<std::string> platforms[] = {"xcb", std::nullopt};
    for (const std::optional<std::string>& platform : platforms) {
        SCOPED_TRACE(platform.value_or("(unset)"));
        const std::string dump = folder.File("saved-" + platform.value_or("unset") + ".dmp");
        Environment environment = ProgramEnvironment(folder, server.Display());
        environment["QT_QPA_PLATFORM"] = platform;
        // Stacks and what they point to: a full dump of the whole program is hundreds of megabytes.
        environment["LORVEX_GUARD_TEST_SAVE"] = "1:" + dump;
        ChildProgram program(probe, {}, environment, folder.Path());
        const pid_t pid = program.Pid();

        std::optional<apptest::XWindow> dialog;
        std::optional<int> ended;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!dialog && !ended && std::chrono::steady_clock::now() < deadline) {
            dialog = x.WaitForWindow("Lorvex", 1, 1, 100, kDialog);
            if (!dialog)
                ended = program.Wait(0);
        }
        ASSERT_TRUE(dialog) << "no report dialog; the program ended with " << ended.value_or(-1000) << "\n"
                            << program.Errors();
        EXPECT_FALSE(std::filesystem::exists(dump));

        // Save is hidden until Alt+S; it stands before Send, which has the focus.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(x.PressKey(dialog->id, kKeyS, XCB_MOD_MASK_1));
        ASSERT_TRUE(x.PressKey(dialog->id, kKeyTab, XCB_MOD_MASK_SHIFT));
        ASSERT_TRUE(x.PressKey(dialog->id, kKeySpace));
        std::optional<dumptest::MinidumpFile> minidump;
        std::string error;
        for (int i = 0; i < 300 && !minidump; ++i) {
            if (std::filesystem::exists(dump))
                minidump = dumptest::MinidumpFile::Read(dump, &error);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(minidump) << error << "\n" << program.Errors();
        ASSERT_TRUE(minidump->exception);
        EXPECT_EQ(minidump->exception->threadId, std::uint32_t(pid));
        EXPECT_EQ(minidump->exception->code, std::uint32_t(SIGSEGV));
        EXPECT_FALSE(minidump->threads.empty());
        EXPECT_FALSE(minidump->modules.empty());

        // The box that says where the dump went, then the program's end with the dialog's.
        std::optional<apptest::XWindow> box;
        for (int i = 0; i < 300 && !box; ++i) {
            for (const apptest::XWindow& window : x.TopLevelWindows())
                if (window.viewable && window.id != dialog->id && window.name == "Lorvex" &&
                    std::find(window.types.begin(), window.types.end(), kDialog) != window.types.end())
                    box = window;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(box) << program.Errors();
        x.Close(box->id);
        EXPECT_EQ(program.Wait(30000), 1) << program.Errors();
    }
}
