// The program with one difference: once its main window is shown, the GUI thread faults. The
// start-up tests run it to follow a crash through the guard to the end of the process.

#include <window/Startup.h>

#include <QTimer>

#include <csignal>

int main(int argc, char** argv) {
    oxel::ui::common::StartupHooks hooks;
    hooks.afterShown = [](QWidget&) { QTimer::singleShot(0, [] { std::raise(SIGSEGV); }); };
    return oxel::ui::common::LorvexMain(argc, argv, hooks);
}
