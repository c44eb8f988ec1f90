// The program's start-up time: from starting it to its main window shown, on an X server of its
// own, five runs (or as many as the first argument says); prints each run and the median.

#include "ProcessHarness.h"
#include "ProgramUnderTest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    guardtest::BecomeSubreaper();
    apptest::PrivateXServer server(1920, 1080);
    if (server.Display().empty()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    apptest::XDisplayConnection x(server.Display());
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        guardtest::ScratchFolder folder;
        const std::map<std::string, std::optional<std::string>> environment = {
            {"DISPLAY", server.Display()},
            {"XDG_CONFIG_HOME", folder.File("config")},
            {"XDG_DATA_HOME", folder.File("data")},
            {"SDL_AUDIODRIVER", "dummy"},
        };
        const auto start = std::chrono::steady_clock::now();
        apptest::ChildProgram program(guardtest::ProgramFolder() + "/LorvexApp", {}, environment,
                                      folder.Path());
        const auto window = x.WaitForWindow("Lorvex", 1024, 768, 60000, "_NET_WM_WINDOW_TYPE_NORMAL");
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!window) {
            std::fprintf(stderr, "run %d: no main window\n%s", i + 1, program.Errors().c_str());
            return 1;
        }
        std::printf("run %d: %.3f s\n", i + 1, elapsed);
        seconds.push_back(elapsed);
        x.Close(window->id);
        program.Wait(30000);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median of %d runs: %.3f s\n", runs, seconds[seconds.size() / 2]);
    return 0;
}
