#pragma once
// The spine of the program: the entry point's body, which connects the crash guard before
// anything else, the start-up that tests the machine and builds the application, the engines and
// the main window in a fixed order before it runs the event loop, and the order of the shutdown.
//
// Exit codes: the event loop's result after a normal end; 2 when a start-up test stops the
// program (no display, no usable OpenGL, a screen too small, an engine that cannot start); 1 when
// the guard cannot be started and after a crash on any thread.

#include <settings/LorvexAppApi.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace guardipc {
class GuardClient;
}
namespace oxel::vimra {
class Vimra;
}

namespace oxel::ui::common {

class OxelDocument;
struct WebControlMaker;

inline constexpr int kExitStartupStopped = 2;
inline constexpr int kExitGuardFailed = 1;

// Places where test programs replace a step that cannot be made to fail for real, or act once the
// program runs. Empty members keep the program's own behaviour.
struct StartupHooks {
    std::function<std::shared_ptr<vimra::Vimra>(const std::wstring& database, const std::wstring& folder,
                                                std::string* error)>
        createVimra;
    std::function<std::int32_t(vimra::Vimra& vimra, void* window)> initializePlayback;
    // Called once the main window is shown, before the event loop starts.
    std::function<void(QWidget& mainWindow)> afterShown;
};

// The program's web control, for the application object: made with no parent, as the one that
// steers every web pane (its wrapper named "ControlWrapper").
LORVEX_APP_API WebControlMaker ProgramWebControl();

// The body of main: the display check, the crash guard, then RunGuarded.
LORVEX_APP_API int LorvexMain(int argc, char** argv, const StartupHooks& hooks = {});

// RunApplication, then the media library's shutdown and the guard's normal end.
int RunGuarded(int argc, char** argv, guardipc::GuardClient& guard, const StartupHooks& hooks);

// Start-up, event loop and shutdown. guard may be null (no crash guard).
int RunApplication(int argc, char** argv, guardipc::GuardClient* guard, const StartupHooks& hooks);

// Whether the command line asks for the log console: "console", exactly, as the first argument.
LORVEX_APP_API bool IsConsoleSwitch(int argc, char** argv);

// FFmpeg's libraries and their encoders report what they meet (damaged input, the options of an
// encoder) on standard error: on the console only, quiet otherwise. Process-wide.
LORVEX_APP_API void SetMediaLibraryMessages(bool console);

// Creates the playback engine from the media cache settings, stores it in the document and
// initialises its playback on the main window. On failure hides splash (so that the message is
// not behind it), tells the user and returns kExitStartupStopped; 0 when the engine runs.
LORVEX_APP_API int StartPlaybackEngine(OxelDocument& document, QWidget* mainWindow, const StartupHooks& hooks,
                                       QWidget* splash = nullptr);

// What the status bar says once at start when the playback engine has no sound device (pictures
// then play on the clock, in silence); empty when sound can be heard or there is no engine.
LORVEX_APP_API QString NoSoundOutputNotice(const OxelDocument& document);
// What the status bar says once at start when the audio preview cache's database was damaged and
// the engine moved it aside to start an empty one, naming where the damaged file now lies; empty
// otherwise.
LORVEX_APP_API QString DamagedMediaCacheNotice(const OxelDocument& document);

// The start-up texts that several steps and tests share.
QString VideoCardMessage();
QString ScreenTooSmallMessage();

} // namespace oxel::ui::common
