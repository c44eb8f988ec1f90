/*
 * Carries the program from its entry point to the event loop and back. LorvexMain sets the
 * process-wide environment, connects the guard and calls RunGuarded, which wraps RunApplication.
 * There each stage leans on earlier ones: processor and libraries, the application with its OpenGL
 * context, splash screen and machine checks, plugins, main window, playback engine, event loop.
 * The document taken from the application object passes the guard, plugin manager and engine on to
 * later steps. A stage the program cannot do without shows a message and returns
 * kExitStartupStopped, and the local objects built so far are destroyed in reverse order.
 */
#include <window/Startup.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <common/gl/OpenGLChecks.h>
#include <common/gl/OxelRenderContext.h>
#include <common/gl/XDisplay.h>
#include <fileio/OutputFile.h>
#include <model/ApplicationMessage.h>
#include <model/ProgramRandom.h>
#include <settings/ApplicationSettings.h>
#include <web/OxelWebControl.h>
#include <window/EventFilter.h>
#include <window/MainAppWindow.h>
#include <window/SplashScreen.h>
#include <window/StatusBar.h>

#include <guardipc/GuardClient.h>
#include <guardipc/ProgramNames.h>
#include <identity/ProgramIdentity.h>
#include <kcore/matl/MatrixLibrary.h>
#include <media/KtMedia.h>
#include <media/MediaActiveObject.h>
#include <tovik/PluginManager.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

extern "C" {
#include <libavutil/avutil.h>
}

#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QImageReader>
#include <QScreen>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace oxel::ui::common {
namespace {

// The texts here are looked up under the one context "RunApplication"; a translation filed under
// another context is not found, and the English text comes back instead.
QString Tr(const char* text) {
    return QCoreApplication::translate("RunApplication", text);
}

// Boxes shown while the splash screen is up would open behind it.
void ShowBesideSplash(SplashScreen* splash, QMessageBox::Icon icon, const QString& text, bool goOn) {
    // With goOn the splash screen returns after the message; callers that are about to stop the
    // start-up pass false and leave it hidden.
    if (splash != nullptr)
        splash->hide();
    ShowApplicationMessage(icon, nullptr, text);
    if (splash != nullptr && goOn)
        splash->show();
}

std::int64_t VersionDigits() {
    // toLongLong() takes only a plain whole number, so the text must be bare digits: "12" gives
    // 12, while "1.2" gives 0.
    return GetApplicationVersion(false).toLongLong();
}

// The block's free text: what a crash report needs to know of the program and its libraries.
std::string ProgramInfoText() {
    // Needs a current OpenGL context. The driver may return null, which a std::string cannot be
    // built from, so the next line turns it into an empty text.
    const char* glVersion = reinterpret_cast<const char*>(CurrentGlApi().GetString(0x1F02)); // GL_VERSION
    const std::string driver = glVersion ? glVersion : "";
    // Where the driver names Mesa, the text from there on is kept: "2.0 Mesa x" becomes "Mesa x".
    // Without that name, "2.0" becomes "OpenGL 2.0".
    const std::size_t mesa = driver.find("Mesa ");
    const std::string graphics = mesa != std::string::npos ? driver.substr(mesa) : "OpenGL " + driver;
    return std::string(identity::kDisplayName) + " " + GetApplicationVersion(true).toStdString() + ", Qt " +
           qVersion() + ", FFmpeg " + av_version_info() + ", " + graphics;
}

// Cuts the text to fit and ends it with a zero. A field of 8 bytes takes 7 characters of a longer
// text and the zero in byte 7. The size must be at least 1, since size - 1 would wrap round at 0.
void CopyText(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

void WriteUtf8Line(const std::wstring& text) {
    // Going through QString gives UTF-8 whatever the locale, which std::wcout would depend on.
    std::cout << QString::fromStdWString(text).toStdString() << std::endl;
}

// The folders of the recent projects: the program saved there, and a save killed between making
// its temporary file and recording it left one there that no record names.
std::vector<std::filesystem::path> RecentProjectFolders() {
    std::vector<std::filesystem::path> folders;
    for (const QString& project : SettingsStringList(QStringLiteral("MRU"), QStringLiteral("Project"))) {
        const QFileInfo file(project);
        // A relative path would be resolved against the current directory of this run and could
        // name an unrelated folder, so it is left out. Projects that share a folder yield it once
        // each.
        if (file.isAbsolute())
            folders.emplace_back(QFile::encodeName(file.absolutePath()).toStdString());
    }
    return folders;
}

} // namespace

QString VideoCardMessage() {
    return Tr("Your video card does not support the minimum requirements for this application.\n\n"
              "OpenGL version must be 2.0 or higher.\nOpenGLSL version must be 1.3 or higher.\n"
              "The monitor must be running in True Color (32-bit).");
}

QString ScreenTooSmallMessage() {
    // The same minimum that RunApplication() tests against, so the message and the check agree.
    const QSize minimum = GetMinimumWindowSize();
    return Tr("Your screen resolution is smaller than the minimum requirements for this application.\n\n"
              "Screen resolution must be %1 x %2 or higher.")
        .arg(minimum.width())
        .arg(minimum.height());
}

WebControlMaker ProgramWebControl() {
    return {[] { return std::make_shared<OxelWebControl>(QStringLiteral("ControlWrapper"), nullptr); },
            [](OxelWebControl& control, QWidget* mainWindow) { control.SetMainWindow(mainWindow); }};
}

bool IsConsoleSwitch(int argc, char** argv) {
    return argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "console") == 0;
}

int StartPlaybackEngine(OxelDocument& document, QWidget* mainWindow, const StartupHooks& hooks,
                        QWidget* splash) {
    // The common end of each failure below: it hides the splash screen for good, shows the text
    // over the main window and supplies the exit code to return.
    const auto stop = [&](const QString& text) {
        if (splash != nullptr)
            splash->hide();
        ShowApplicationMessage(QMessageBox::Critical, mainWindow, text);
        return kExitStartupStopped;
    };
    const std::wstring database = GetMediaCacheDB().toStdWString();
    const std::wstring folder = GetMediaCacheFiles().toStdWString();
    std::string error;
    std::shared_ptr<vimra::Vimra> vimra = hooks.createVimra ? hooks.createVimra(database, folder, &error)
                                                            : vimra::Vimra::Create(database, folder, &error);
    // Stored before the test, so after a failed creation the document holds null, which the two
    // notice functions below accept.
    document.SetVimra(vimra);
    if (!vimra)
        return stop(Tr("The audio mixing and playback engine could not be initialized.\n\n%1")
                        .arg(QString::fromStdString(error)));
    // winId() makes Qt create the native window if there is none yet; the main window has not been
    // shown when this runs at start-up.
    void* window = mainWindow ? reinterpret_cast<void*>(mainWindow->winId()) : nullptr;
    const std::int32_t code = hooks.initializePlayback ? hooks.initializePlayback(*vimra, window)
                                                       : vimra->InitializePlaybackEngine(window);
    // Code 1 has its own text about a missing audio device. Other nonzero codes share the text
    // below with the number in it: 3 shows as "Error Code: 3".
    if (code == 1)
        return stop(
            Tr("There is no Audio Output device available so the application cannot start.\n\n"
               "Please check that you have an audio device and that its driver is correctly installed."));
    if (code != 0)
        return stop(Tr("The audio playback engine could not be initialized.\n\nError Code: %1\n\n"
                       "Please check that your audio output is working.")
                        .arg(code));
    return 0;
}

QString NoSoundOutputNotice(const OxelDocument& document) {
    const std::shared_ptr<vimra::Vimra> vimra = document.GetVimra();
    // Either link may be missing, the library or its playback engine; both cases end in an empty
    // notice.
    const vimra::PlaybackEnginePtr engine = vimra ? vimra->Playback() : nullptr;
    if (!engine || engine->HasSoundOutput())
        return {};
    return Tr("There is no sound output: pictures play without sound.");
}

QString DamagedMediaCacheNotice(const OxelDocument& document) {
    const std::shared_ptr<vimra::Vimra> vimra = document.GetVimra();
    if (!vimra || vimra->DamagedDatabaseKeptAs().empty())
        return {};
    return Tr("The audio preview cache could not be read and was started anew; the damaged file was "
              "kept as \"%1\".")
        .arg(QString::fromStdWString(vimra->DamagedDatabaseKeptAs()));
}

void SetMediaLibraryMessages(bool console) {
    av_log_set_level(console ? AV_LOG_INFO : AV_LOG_QUIET);
}

int RunApplication(int argc, char** argv, guardipc::GuardClient* guard, const StartupHooks& hooks) {
    // Fills in the processor data that __builtin_cpu_supports() reads.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2")) {
        ShowApplicationMessage(
            QMessageBox::Critical, nullptr,
            Tr("This application requires a CPU with the SSE2 instruction set, which your CPU "
               "does not have."));
        return kExitStartupStopped;
    }
    if (const int status = kcore::matl::Initialize(); status != 0) {
        ShowApplicationMessage(
            QMessageBox::Critical, nullptr,
            Tr("A required library could not be initialized.\n\nError code: %1").arg(status));
        return kExitStartupStopped;
    }
    const bool console = IsConsoleSwitch(argc, argv);
    if (console)
        OpenLogConsole();
    // Set before the media library starts, so that the level already holds for whatever the steps
    // below report through FFmpeg.
    SetMediaLibraryMessages(console);

    kstw::media::KtMediaStartupOptions mediaOptions;
    const int mediaStart = kstw::media::KtMediaStartup(&mediaOptions);
    // Dolby Digital sound (camcorder files) is decoded like every other codec.
    kstw::media::KtMediaSetAC3Enabled(true);
    // Neither failure ends the program, since only the import of QuickTime movies is lost. An
    // unavailable server gets a plain notice, other nonzero codes a warning with the number.
    if (mediaStart == kstw::media::kStartServerUnavailable) {
        ShowApplicationMessage(QMessageBox::Information, nullptr,
                               Tr("QuickTime movie files cannot be imported on this system because the movie "
                                  "reader could not start."));
    } else if (mediaStart != 0) {
        ShowApplicationMessage(
            QMessageBox::Warning, nullptr,
            Tr("There was a problem starting the QuickTime helper process.\n\nError code: "
               "%1\n\nAs a result you will not be able to import QuickTime movie files.\n\n"
               "Please re-install the application to fix this problem.")
                .arg(mediaStart));
    }

    // Declared in the order they are built; they go in reverse order at the end.
    OxelApplication::PrepareEnvironment();
    // Declared outside the try block so that the application outlives it; if the constructor
    // throws, the pointer stays null.
    std::unique_ptr<OxelApplication> app;
    try {
        app = std::make_unique<OxelApplication>(argc, argv, ProgramWebControl());
    } catch (const OpenGLUnavailable& e) {
        std::cerr << identity::kDisplayName << ": " << e.what() << std::endl;
        // The application object is gone with its context: a plain one shows the message.
        QApplication boxHost(argc, argv);
        ShowApplicationMessage(QMessageBox::Critical, nullptr, VideoCardMessage());
        return kExitStartupStopped;
    }
    // Qt then also looks for its own plugins beside the executable.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    // What earlier runs that were killed left: unfinished exports and saves beside their targets,
    // and the media panel's thumbnail folders. Another running instance keeps its own.
    fileio::RemoveAbandonedTemporaries(RecentProjectFolders());
    oxel::ui::media::MediaActiveObject::RemoveAbandonedCacheFolders();
    const std::shared_ptr<OxelDocument> document = app->GetDocument();
    // Without a guard the block is null, and the step that fills in the crash texts further down
    // is skipped.
    document->SetGuardBlock(guard != nullptr ? guard->Block() : nullptr);
    document->SetGuardClient(guard);
    // The capability check and the driver texts below call OpenGL directly and need this context
    // current. Errors left over from earlier calls are cleared, so that they are not taken for
    // errors of the checks.
    document->GetRenderContext()->MakeCurrent();
    ClearGlErrors();

    auto splash = std::make_unique<SplashScreen>();
    splash->show();
    // The event loop does not run yet, so the splash screen gets its chance to be painted here.
    QCoreApplication::processEvents();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize minimum = GetMinimumWindowSize();
    // The whole screen is measured, not the area left free by panels. Both sides must reach the
    // minimum, a side exactly equal to it passes, and having no screen counts as too small.
    if (screen == nullptr || screen->geometry().width() < minimum.width() ||
        screen->geometry().height() < minimum.height()) {
        ShowBesideSplash(splash.get(), QMessageBox::Critical, ScreenTooSmallMessage(), false);
        return kExitStartupStopped;
    }
    // The report goes to the console; without one, only a failed check leaves it on standard error.
    std::ostringstream report;
    const bool capable = CheckOpenGLCapabilities(CurrentGlApi(), report);
    if (console)
        std::cout << report.str() << std::flush;
    else if (!capable)
        std::cerr << report.str() << std::flush;
    if (!capable) {
        ShowBesideSplash(splash.get(), QMessageBox::Critical, VideoCardMessage(), false);
        return kExitStartupStopped;
    }
    if (guardipc::GuardSharedBlock* block = document->GetGuardBlock()) {
        // sizeof gives the room for the text only as long as these fields are arrays inside the
        // block; with a pointer it would give the pointer's size.
        CopyText(block->glInfo, sizeof block->glInfo, GetGLDriverText());
        CopyText(block->infoText, sizeof block->infoText, ProgramInfoText());
    }

    const QString pluginFolder = GetContentPath(ContentPlugins);
    // A missing folder does not stop the start: after the warning the plugin manager is created
    // with the empty path, and the later steps run as usual.
    if (pluginFolder.isEmpty())
        ShowBesideSplash(
            splash.get(), QMessageBox::Warning,
            Tr("No plugins were loaded because the plugin path was not found in the settings.\n\n"
               "Please re-install the application to repair the installation."),
            true);
    const std::shared_ptr<project::AbstractPluginManager> plugins = tovik::PluginManager::Create(
        document->GetRenderContext(), pluginFolder.toStdWString(),
        QString::fromLatin1(identity::kDisplayName).toStdWString(), PluginHostServices::CallbackTable(),
        tovik::PluginManager::LogErrors, console);
    document->SetPluginManager(plugins);
    if (console) {
        std::cout << "Plugin log:" << std::endl;
        // The log belongs to the concrete manager and not to the abstract type held here; if the
        // cast gives null, no log is written.
        if (auto* manager = dynamic_cast<tovik::PluginManager*>(plugins.get());
            manager && !manager->Log().empty())
            WriteUtf8Line(manager->Log());
    }

    // msec() is the part within the current second, 0 to 999, so a start picks one of at most 1000
    // seeds. Seeding comes before the main window is built.
    SeedProgramRandom(std::uint32_t(QTime::currentTime().msec()));
    auto mainWindow = std::make_unique<MainAppWindow>();
    app->SetMainWindow(mainWindow.get());
    // Comes after the main window because playback is initialised on its native handle. If it
    // fails, the function returns before the window was ever shown.
    if (const int stopped = StartPlaybackEngine(*document, mainWindow.get(), hooks, splash.get());
        stopped != 0)
        return stopped;
    QStringList notices;
    // Both notices are gathered into one text, because a second ShowStatus() call would replace
    // the first.
    for (const QString& notice : {NoSoundOutputNotice(*document), DamagedMediaCacheNotice(*document)})
        if (!notice.isEmpty())
            notices.append(notice);
    if (!notices.isEmpty())
        mainWindow->GetStatusBar()->ShowStatus(StatusBar::StatusInfo, notices.join(QLatin1Char(' ')));

    // Installed on the application, the filter sees the events of the GUI thread's objects before
    // they do. It is declared last and so destroyed first; Qt drops a destroyed filter from the
    // object by itself.
    auto eventFilter = std::make_unique<EventFilter>();
    app->installEventFilter(eventFilter.get());
    mainWindow->ConnectFileMenu();
    // Runs before show(), so a project named on the command line is dealt with before the window
    // appears.
    mainWindow->OpenCommandLineProject();
    mainWindow->show();
    splash->finish(mainWindow.get());
    if (hooks.afterShown)
        hooks.afterShown(*mainWindow);

    int result = 0;
    // Only the event loop is covered. When memory runs out in it, the run ends with result 1 and
    // the objects above are still taken down in order.
    try {
        // Waiting for the window to show runs events: a close taken then has already asked to quit,
        // which an event loop started afterwards would never hear.
        if (mainWindow->isVisible())
            result = app->exec();
    } catch (const std::bad_alloc&) {
        ShowApplicationMessage(
            QMessageBox::Critical, nullptr,
            Tr("There is not enough memory available for the application to continue running."
               "\n\nPlease close some other applications and try again."));
        result = 1;
    }
    // On return the event filter goes first, then the main window, the local hold on the plugin
    // manager, the splash screen, the local hold on the document, and last the application object.
    return result;
}

int RunGuarded(int argc, char** argv, guardipc::GuardClient& guard, const StartupHooks& hooks) {
    // RunApplication()'s local objects are gone when it returns, so the media library is shut down
    // after them. This also happens when start-up stopped early. The guard hears of the normal end
    // last, so the shutdown still runs under its watch.
    const int result = RunApplication(argc, argv, &guard, hooks);
    kstw::media::KtMediaShutdown();
    guard.NotifyExit();
    return result;
}

// Qt reads its platform variables when the application object is made, so they must be set before
// RunGuarded(). The display test also comes before the guard starts, and a missing display
// therefore ends the program with no guard to stop.
int LorvexMain(int argc, char** argv, const StartupHooks& hooks) {
    // Saved XML must be byte-stable from run to run.
    QHashSeed::setDeterministicGlobalSeed();
    EarlyInit();
    // 8K frames and 16384-pixel textures are read whole.
    QImageReader::setAllocationLimit(1024);
    // This and the settings below apply only where the variable is absent, so a value given in the
    // user's environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // GLEW is built for GLX: it cannot initialise on Qt's EGL integration.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    // The audio output's library would otherwise take SIGINT and SIGTERM for itself, and the
    // program could then not be ended by them.
    if (!qEnvironmentVariableIsSet("SDL_NO_SIGNAL_HANDLERS"))
        qputenv("SDL_NO_SIGNAL_HANDLERS", "1");
    // The web engine refuses to start inside its sandbox as root (a container, a fresh virtual
    // machine) and would end the program at its first web pane; it reads the switch when it starts.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::cerr << identity::kDisplayName
                  << ": running as root, so the web engine's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)"
                  << std::endl;
    }
    // The variable is read back because the user may have chosen another platform: "offscreen"
    // skips the X display test, while "xcb" with options after it still takes it. The message goes
    // to standard error, since no box can open without a display.
    if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb") && !CanOpenXDisplay()) {
        std::cerr << NoDisplayMessage() << std::endl;
        return kExitStartupStopped;
    }

    // Owned here, so the guard client outlives RunGuarded(), which only borrows it. It is used
    // only after a start code of 0.
    std::unique_ptr<guardipc::GuardClient> guard;
    const int started = guardipc::GuardClient::Start(guardipc::kGuardProgramName, identity::kProductId,
                                                     VersionDigits(), identity::kDisplayName, &guard);
    if (started != 0) {
        ShowApplicationMessage(QMessageBox::NoIcon, nullptr,
                               QString::fromStdString(guardipc::GuardClient::StartErrorText(started)));
        return kExitGuardFailed;
    }
    // Installed before RunGuarded(), so that crashes during start-up are caught as well as those
    // in the event loop.
    guard->InstallCrashHandlers();
    return RunGuarded(argc, argv, *guard, hooks);
}

} // namespace oxel::ui::common
