// Plays a movie server that fails its start, as the environment variable QTSERVER_FAKE says:
// "unavailable" ends as a server without movie support does, "exit" ends with another start-up
// code, "crash" aborts, "hang" never becomes ready. With QTSERVER_FAKE_PID set, it first writes its
// process number into that file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main() {
    if (const char* pidFile = std::getenv("QTSERVER_FAKE_PID")) {
        if (FILE* out = std::fopen(pidFile, "w")) {
            std::fprintf(out, "%d\n", static_cast<int>(getpid()));
            std::fclose(out);
        }
    }
    const char* mode = std::getenv("QTSERVER_FAKE");
    if (mode == nullptr)
        return 2;
    if (std::strcmp(mode, "unavailable") == 0)
        std::exit(1004);
    if (std::strcmp(mode, "exit") == 0)
        std::exit(1001);
    if (std::strcmp(mode, "crash") == 0)
        std::abort();
    if (std::strcmp(mode, "hang") == 0) {
        std::signal(SIGTERM, SIG_IGN);
        for (;;)
            pause();
    }
    return 3;
}
