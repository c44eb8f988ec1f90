#include <guard/CrashDump.h>
#include <guard/CrashSettings.h>

#include "minidump/MinidumpFormat.h"
#include "minidump/MinidumpWriter.h"

#include <guardipc/GuardEvents.h>
#include <wintypes/WideText.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

extern char** environ;

namespace oxel::ui::crash {
namespace {

constexpr char kTempFolderPrefix[] = "lorvex-dump-";
// The report is one stream of a dump that must stay under the upload limit.
constexpr qint64 kMaxReportSize = 1024 * 1024;

std::string RandomCharacters(int count) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += alphabet[pick(device)];
    return text;
}

std::string TextField(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size - 1));
}

// A new 0600 file beside `path`, never opened through a link, renamed over `path` once complete.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& path) : m_path(path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
            m_temp = folder + "/." + name + "." + RandomCharacters(8);
            m_fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd >= 0)
            fchmod(m_fd, 0600);
    }
    ~ReplacingFile() {
        if (m_fd >= 0) {
            close(m_fd);
            unlink(m_temp.c_str());
        }
    }
    int Fd() const { return m_fd; }
    bool Commit() {
        const bool closed = close(m_fd) == 0;
        m_fd = -1;
        if (closed && rename(m_temp.c_str(), m_path.c_str()) == 0)
            return true;
        unlink(m_temp.c_str());
        return false;
    }

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
};

// True when the child ended within `limit`; it is not reaped.
bool WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const int pidFd = guardipc::OpenPidFd(pid);
    if (pidFd >= 0) {
        pollfd p{pidFd, POLLIN, 0};
        int n;
        do {
            n = poll(&p, 1, int(limit.count()));
        } while (n < 0 && errno == EINTR);
        close(pidFd);
        return n > 0;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    siginfo_t info{};
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        usleep(10000);
    }
    return true;
}

} // namespace

bool WriteCrashDump(const guardipc::GuardSharedBlock* sharedBlock, const std::wstring& path, int mode) {
    if (!sharedBlock)
        return false;
    const std::optional<std::string> target = wintypes::Utf8FromWide(path);
    if (!target || target->empty())
        return false;
    guardipc::GuardSharedBlock block;
    std::memcpy(&block, sharedBlock, sizeof block);
    if (block.mainProcess <= 0)
        return false;

    minidump::DumpRequest request;
    request.pid = block.mainProcess;
    request.crashThreadId = block.crashThreadId;
    request.crashRecordAddress = guardipc::CrashRecordAddress(block);
    request.mode = mode;
    request.callback = mode == kDumpModeUpload ? DumpCallback : nullptr;

    // The report runs before the threads are stopped, so that they stop only as long as the
    // writer needs them.
    char depth[50];
    std::snprintf(depth, sizeof depth, "%d-bit project render bit depth", block.renderBitDepth);
    const auto withZero = [](std::string text) {
        text.push_back('\0');
        return text;
    };
    request.userStreams = {
        {minidump::kUserStreamGlInfo, withZero(TextField(block.glInfo, sizeof block.glInfo))},
        {minidump::kUserStreamRenderBitDepth, withZero(depth)},
        {minidump::kUserStreamInfoText, withZero(TextField(block.infoText, sizeof block.infoText))},
        {minidump::kUserStreamSystemReport, CollectSystemReport()},
    };

    ReplacingFile file(*target);
    if (file.Fd() < 0)
        return false;
    if (!minidump::WriteMinidump(file.Fd(), request))
        return false;
    return file.Commit();
}

std::string CollectSystemReport() {
    return CollectSystemReport(CrashReportSettings::Read().reportHelper, std::chrono::seconds(60));
}

std::string CollectSystemReport(const QString& helper, std::chrono::milliseconds limit) {
    // Held open while the helper writes into it by name.
    QTemporaryFile file;
    if (!file.open())
        return "Error: Cannot create temp file";
    const QFileInfo info(file.fileName());
    const QByteArray folder = QFile::encodeName(QDir::toNativeSeparators(info.absolutePath()));
    const QByteArray program = QFile::encodeName(helper);
    const QByteArray name = QFile::encodeName(info.fileName());
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("-t"),
                    const_cast<char*>(name.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3); // the helper inherits no descriptor of ours
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return "Error: Cannot create process";

    if (!WaitForExit(pid, limit))
        kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }

    file.seek(0);
    QByteArray report = file.read(kMaxReportSize);
    report.replace("\r\n", "\n");
    const qsizetype zero = report.indexOf('\0');
    if (zero >= 0)
        report.truncate(zero);
    if (report.isEmpty())
        return "Error: Temp file is empty";
    return report.toStdString();
}

bool DumpCallback(void*, const DumpCallbackInput* input, DumpCallbackOutput* output) {
    if (!input || !output)
        return false;
    switch (input->callbackType) {
    case DumpCallbackType::Module:
        if (!(output->moduleWriteFlags & kModuleReferencedByMemory))
            output->moduleWriteFlags &= ~kModuleWriteDataSeg;
        return true;
    case DumpCallbackType::Thread:
    case DumpCallbackType::ThreadEx:
    case DumpCallbackType::IncludeThread:
    case DumpCallbackType::IncludeModule:
        return true;
    default:
        return false;
    }
}

QString MakeTempDumpPath(const QString& suffix) {
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') +
                                          QLatin1String(kTempFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!mkdtemp(folder.data()))
        return {};
    return QFile::decodeName(folder) + QStringLiteral("/lorvex") +
           QString::fromStdString(RandomCharacters(8)) + suffix;
}

void RemoveTempDump(const QString& path) {
    if (path.isEmpty())
        return;
    QFile::remove(path);
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.fileName().startsWith(QLatin1String(kTempFolderPrefix)) &&
        folder.absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath())
        rmdir(QFile::encodeName(folder.absoluteFilePath()).constData());
}

} // namespace oxel::ui::crash
