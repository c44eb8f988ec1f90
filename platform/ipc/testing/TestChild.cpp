// The child of the process tests. "exit N" exits with N; "signal N" raises N; "sleep" waits to be
// killed; "fds W" writes the numbers of its open descriptors (3 and above) to descriptor W, one per
// line, and exits 0.
#include <dirent.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2)
        return 100;
    const std::string mode = argv[1];
    if (mode == "exit" && argc == 3)
        std::exit(std::atoi(argv[2]));
    if (mode == "signal" && argc == 3) {
        std::raise(std::atoi(argv[2]));
        return 101;
    }
    if (mode == "sleep") {
        for (;;)
            pause();
    }
    if (mode == "fds" && argc == 3) {
        const int out = std::atoi(argv[2]);
        std::string list;
        DIR* dir = opendir("/proc/self/fd");
        if (!dir)
            return 102;
        while (dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (fd >= 3 && fd != dirfd(dir) && std::strcmp(entry->d_name, ".") != 0 &&
                std::strcmp(entry->d_name, "..") != 0)
                list += std::to_string(fd) + "\n";
        }
        closedir(dir);
        return write(out, list.data(), list.size()) == static_cast<ssize_t>(list.size()) ? 0 : 103;
    }
    return 104;
}
