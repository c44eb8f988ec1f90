// A stand-in for the crash guard, started by GuardClient in the tests. Its display-name argument
// says how it behaves: "exit" ends at once without becoming ready, "silent" maps the block but
// never becomes ready, "ready" becomes ready and ends when the main program tells it to.

#include <guardipc/GuardEvents.h>
#include <guardipc/GuardSharedBlock.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
    if (argc < 3)
        return 1;
    const std::string mode = argv[2];
    if (mode == "exit")
        return 3;
    const int fd = shm_open(("/" + std::string(argv[1])).c_str(), O_RDWR, 0);
    if (fd < 0)
        return 1;
    void* view = mmap(nullptr, guardipc::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return 1;
    auto* block = static_cast<guardipc::GuardSharedBlock*>(view);
    if (mode == "silent") {
        for (;;)
            pause();
    }
    guardipc::SetEvent(block->readyEvent);
    while (guardipc::WaitEvent(block->wakeEvent, -1) == guardipc::WaitResult::Signalled)
        if (guardipc::TestEvent(block->exitEvent))
            return 0;
    return 2;
}
