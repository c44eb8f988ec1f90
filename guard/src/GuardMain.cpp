#include <guard/CrashGuard.h>
#include <guard/GuardMain.h>

#include <guardipc/GuardEvents.h>

#include <kcore/KtID.h>

#include <QApplication>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace oxel::ui::crash {
namespace {

constexpr int kWakeTimeoutMs = 30000;

// Maps the block that the main program made; refuses a name that is no identifier text and an
// object too small to be the block.
guardipc::GuardSharedBlock* MapBlock(const char* mappingName) {
    try {
        kcore::KtID check{std::string(mappingName)};
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    const int fd = shm_open(("/" + std::string(mappingName)).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat st;
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size >= off_t(guardipc::kBlockSize))
        view = mmap(nullptr, guardipc::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return view == MAP_FAILED ? nullptr : static_cast<guardipc::GuardSharedBlock*>(view);
}

// The block names our parent and five events we inherited from it; anything else is no block
// of a main program that started us.
bool BlockFitsThisGuard(const guardipc::GuardSharedBlock& block) {
    if (block.mainProcess <= 0 || block.mainProcess != getppid())
        return false;
    for (int fd : {block.readyEvent, block.wakeEvent, block.exitEvent, block.crashEvent, block.dumpDoneEvent})
        if (!guardipc::IsEventFd(fd))
            return false;
    return true;
}

bool MainProgramAlive(int pidFd, pid_t pid) {
    if (pidFd >= 0)
        return guardipc::PeerAlive(pidFd);
    return kill(pid, 0) == 0 && getppid() == pid;
}

void ShowCrashDialog(char* programName, const QString& displayName, const guardipc::GuardSharedBlock& block,
                     guardipc::GuardSharedBlock* sharedBlock) {
    // Only the program name reaches Qt: the mapping name and display name are no Qt options.
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    const QString productId = QString::fromLatin1(block.productId, int(strnlen(block.productId, 19)));
    CrashGuard dialog(displayName, productId, block.versionDigits, sharedBlock);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    application.exec();
}

} // namespace

void ReleaseMainProgram(guardipc::GuardSharedBlock* block) {
    if (block)
        guardipc::SetEvent(block->dumpDoneEvent);
}

bool HasDisplayForDialog() {
    const QByteArray platforms = qgetenv("QT_QPA_PLATFORM").toLower();
    const bool x11 = !qgetenv("DISPLAY").isEmpty();
    const bool wayland = !qgetenv("WAYLAND_DISPLAY").isEmpty();
    if (platforms.isEmpty())
        return x11 || wayland;
    for (const QByteArray& entry : platforms.split(';')) {
        // Options follow the platform name after a colon, which plain "xcb" does not have.
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        if (name == "offscreen" || name == "minimal" || name.isEmpty())
            continue;
        if (name.startsWith("xcb")) {
            if (x11)
                return true;
            continue;
        }
        if (name.startsWith("wayland")) {
            if (wayland)
                return true;
            continue;
        }
        return true;
    }
    return false;
}

int RunGuard(int argc, char** argv, const GuardHooks& hooks) {
    if (argc < 3)
        return 1;
    guardipc::GuardSharedBlock* block = MapBlock(argv[1]);
    if (!block)
        return 1;
    if (!BlockFitsThisGuard(*block)) {
        munmap(block, guardipc::kBlockSize);
        return 1;
    }
    // The events stay ours: nothing the guard starts inherits them.
    for (int fd :
         {block->readyEvent, block->wakeEvent, block->exitEvent, block->crashEvent, block->dumpDoneEvent})
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    const pid_t mainPid = block->mainProcess;
    const int mainPidFd = guardipc::OpenPidFd(mainPid);

    guardipc::SetEvent(block->readyEvent);

    bool crashed = false;
    for (;;) {
        const guardipc::WaitResult woken = guardipc::WaitEvent(block->wakeEvent, kWakeTimeoutMs, mainPidFd);
        if (woken == guardipc::WaitResult::Signalled) {
            const bool exited = guardipc::TestEvent(block->exitEvent);
            // A crash seen at the same wake as the exit wins.
            if (guardipc::TestEvent(block->crashEvent)) {
                crashed = true;
                break;
            }
            if (exited)
                break;
            continue;
        }
        if (woken == guardipc::WaitResult::PeerGone || woken == guardipc::WaitResult::Failed)
            break;
        if (!MainProgramAlive(mainPidFd, mainPid))
            break;
    }

    if (crashed) {
        // The texts and numbers are stable now: the crashed program waits for us.
        guardipc::GuardSharedBlock snapshot;
        std::memcpy(&snapshot, block, sizeof snapshot);
        if (hooks.onCrash)
            hooks.onCrash(block);
        else if (!HasDisplayForDialog())
            ReleaseMainProgram(block);
        else
            ShowCrashDialog(argv[0], QString::fromLocal8Bit(argv[2]), snapshot, block);
    }
    if (mainPidFd >= 0)
        close(mainPidFd);
    munmap(block, guardipc::kBlockSize);
    return 0;
}

} // namespace oxel::ui::crash
