// Starts the movie server as KtMedia does, writes the server's process number to the descriptor
// named by its argument, and waits to be killed.
#include "quicktime/QuickTimeServer.h"

#include <media/KtMedia.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    if (kstw::media::KtMediaStartup(nullptr) != 0)
        return 3;
    const std::string pid = std::to_string(kstw::media::QuickTimeServerProcessId()) + "\n";
    const int out = std::atoi(argv[1]);
    if (write(out, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()))
        return 4;
    close(out);
    for (;;)
        pause();
}
