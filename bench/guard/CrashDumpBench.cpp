// WriteCrashDump in upload mode on a process with 200 threads, beside a bare baseline that does
// the same reading: stop every thread with ptrace, read its registers, copy its stack (with the
// same caps) with process_vm_readv into a file, and let the threads go.
//
// Run: build/bin/crash_dump_bench
// "bytes" is the dump's size, which must stay under the 10 MiB upload limit. The dump is timed
// with the real system report helper and with a helper that writes nothing, so that the writer's
// own share shows.

#include <guard/CrashDump.h>

#include "Forms.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSettings>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

constexpr int kThreads = 200;

std::vector<pid_t> Tasks(pid_t pid) {
    std::vector<pid_t> tids;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                tids.push_back(pid_t(std::atoi(e->d_name)));
        closedir(dir);
    }
    return tids;
}

void* Idle(void*) {
    // Some stack in use, as a working thread would have.
    volatile char frame[4096];
    std::memset(const_cast<char*>(frame), 1, sizeof frame);
    for (;;)
        pause();
}

// A child with 200 idle threads besides its main one.
struct Target {
    pid_t pid = -1;
    Target() {
        pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kThreads; ++i) {
                pthread_t thread;
                pthread_create(&thread, nullptr, Idle, nullptr);
            }
            for (;;)
                pause();
        }
        while (Tasks(pid).size() < kThreads + 1)
            usleep(1000);
    }
    ~Target() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

const Target& TheTarget() {
    static const Target target;
    return target;
}

std::string ScratchFile(const char* name) {
    return std::filesystem::temp_directory_path().string() + "/" + name + "-" + std::to_string(getpid());
}

void BM_WriteCrashDump(benchmark::State& state, bool realReport) {
    const Target& target = TheTarget();
    QSettings settings;
    const std::string quiet = ScratchFile("quiet-report.sh");
    std::ofstream(quiet) << "#!/bin/sh\nexit 0\n";
    chmod(quiet.c_str(), 0700);
    if (realReport)
        settings.remove(QStringLiteral("CrashReport/ReportHelper"));
    else
        settings.setValue(QStringLiteral("CrashReport/ReportHelper"), QString::fromStdString(quiet));
    guardipc::GuardSharedBlock block{};
    block.mainProcess = target.pid;
    block.crashThreadId = target.pid;
    const std::string path = ScratchFile("bench.dmp");
    for (auto _ : state) {
        if (!oxel::ui::crash::WriteCrashDump(&block, std::wstring(path.begin(), path.end()),
                                             oxel::ui::crash::kDumpModeUpload))
            state.SkipWithError("the dump failed");
    }
    struct stat st {};
    stat(path.c_str(), &st);
    state.counters["bytes"] = double(st.st_size);
    unlink(path.c_str());
    unlink(quiet.c_str());
}

// The same stops, registers and stack copies, written as raw bytes.
void BM_Baseline(benchmark::State& state) {
    const Target& target = TheTarget();
    const std::string path = ScratchFile("bench.raw");
    std::vector<char> buffer(1024 * 1024);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<pid_t> stopped;
        for (pid_t tid : Tasks(target.pid)) {
            if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0)
                continue;
            ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
            waitpid(tid, nullptr, __WALL);
            stopped.push_back(tid);
        }
        std::string maps;
        {
            std::ifstream in("/proc/" + std::to_string(target.pid) + "/maps");
            maps.assign(std::istreambuf_iterator<char>(in), {});
        }
        for (pid_t tid : stopped) {
            user_regs_struct regs{};
            user_fpregs_struct fpregs{};
            ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
            ptrace(PTRACE_GETFPREGS, tid, nullptr, &fpregs);
            write(fd, &regs, sizeof regs);
            write(fd, &fpregs, sizeof fpregs);
            // The stack from RSP - 128 to the end of its mapping, capped as the dump caps it.
            unsigned long long start = 0, end = 0;
            for (std::size_t at = 0; at < maps.size();) {
                const std::size_t eol = maps.find('\n', at);
                std::sscanf(maps.c_str() + at, "%llx-%llx", &start, &end);
                if (regs.rsp >= start && regs.rsp < end)
                    break;
                start = end = 0;
                at = eol == std::string::npos ? maps.size() : eol + 1;
            }
            const unsigned long long low = std::max<unsigned long long>(start, regs.rsp - 128);
            const std::size_t cap = tid == target.pid ? 1024 * 1024 : 256 * 1024;
            const std::size_t size = std::size_t(std::min<unsigned long long>(end - low, cap));
            iovec local{buffer.data(), size};
            iovec remote{reinterpret_cast<void*>(low), size};
            const ssize_t n = process_vm_readv(target.pid, &local, 1, &remote, 1, 0);
            if (n > 0)
                write(fd, buffer.data(), std::size_t(n));
        }
        for (pid_t tid : stopped)
            ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
        close(fd);
    }
    struct stat st {};
    stat(path.c_str(), &st);
    state.counters["bytes"] = double(st.st_size);
    unlink(path.c_str());
}

BENCHMARK_CAPTURE(BM_WriteCrashDump, with_report_helper, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WriteCrashDump, with_empty_report, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Settings of a private folder: the benchmark chooses the report helper.
    char folder[] = "/tmp/crash-dump-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    QCoreApplication::setOrganizationName(QStringLiteral("Oxel"));
    QCoreApplication::setApplicationName(QStringLiteral("Lorvex Bench"));
    if (!benchsupport::Initialize(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
