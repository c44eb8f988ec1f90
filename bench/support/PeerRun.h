#pragma once
// The cost of one job done by a peer program (melt, the ffmpeg command) or by this process: wall
// seconds, CPU seconds of every thread, and peak resident memory, printed as the one line per job
// the export benchmarks give beside each other, with our output's PSNR against the ffmpeg command's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace benchsupport {

struct JobCost {
    double wall = -1.0; // below 0: not run
    double cpu = 0.0;
    double peakMB = 0.0;
};

inline double CpuSecondsOf(const rusage& usage) {
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 +
           double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds this process has used so far, all threads.
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSecondsOf(usage);
}

// The peak resident memory of this process so far.
inline double ProcessPeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

inline bool IsExecutable(const char* path) {
    return access(path, X_OK) == 0;
}

// Runs the program with the arguments and waits for it; wall below 0 when it could not be started or
// did not exit with 0. Its output is thrown away, but for its error stream when `errors` is given
// (ffmpeg's filters report their measures there).
inline JobCost RunPeer(const std::vector<std::string>& command, std::string* errors = nullptr) {
    JobCost cost;
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (errors && pipe(pipeEnds) != 0)
        return cost;
    // The child would write out what this process's streams still hold.
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        if (errors) {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
        return cost;
    }
    if (child == 0) {
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout))
            (void)quiet;
        if (errors) {
            dup2(pipeEnds[1], STDERR_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        } else if (std::FILE* quiet = std::freopen("/dev/null", "w", stderr)) {
            (void)quiet;
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (errors) {
        // Read to the end before waiting: a child that fills the pipe would never exit.
        close(pipeEnds[1]);
        char chunk[4096];
        for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            errors->append(chunk, std::size_t(n));
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpu = CpuSecondsOf(usage);
    cost.peakMB = double(usage.ru_maxrss) / 1024.0;
    return cost;
}

// The PSNR of the video in `ours` against the one in `reference`, frame for frame up to the shorter
// one's end, as the ffmpeg command's psnr filter gives it: the mean over all frames of Y, U and V
// together, in dB (infinite for identical pictures). Below 0 when it could not be measured.
inline double VideoPsnr(const char* ffmpeg, const std::string& ours, const std::string& reference) {
    if (!IsExecutable(ffmpeg) || access(ours.c_str(), R_OK) != 0 || access(reference.c_str(), R_OK) != 0)
        return -1.0;
    std::string errors;
    const JobCost run = RunPeer({ffmpeg, "-nostdin", "-hide_banner", "-i", ours, "-i", reference, "-lavfi",
                                 "[0:v][1:v]psnr=shortest=1", "-an", "-f", "null", "-"},
                                &errors);
    // "[Parsed_psnr_0 @ 0x...] PSNR y:48.1 u:51.2 v:50.9 average:49.0 min:46.3 max:52.8"
    const std::size_t line = errors.rfind("PSNR y:");
    const std::size_t at = line == std::string::npos ? line : errors.find("average:", line);
    if (run.wall < 0 || at == std::string::npos)
        return -1.0;
    const char* value = errors.c_str() + at + 8;
    if (std::strncmp(value, "inf", 3) == 0)
        return std::numeric_limits<double>::infinity();
    // ffmpeg prints in the C locale whatever this process's locale is.
    double db = 0;
    const auto [end, error] = std::from_chars(value, errors.c_str() + errors.size(), db);
    return error == std::errc() && end != value ? db : -1.0;
}

// The middle value (the mean of the two middle ones for an even count); -1 for none.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// "export <job> LP<n>: ours <s> s, melt <s> s, ffmpeg <s> s, bare <s> s, ratio <ours/melt>", then
// the CPU seconds and peak memory of each; a job not run shows "-".
// `psnr`: our output's against the ffmpeg command's output of the same job (VideoPsnr); below 0 when
// not measured.
inline void PrintExportLine(const char* job, const char* threads, const JobCost& ours, const JobCost& melt,
                            const JobCost& ffmpeg, const JobCost& bare, const char* oursPeakNote,
                            double psnr = -1.0) {
    const auto seconds = [](const JobCost& c) {
        char text[32];
        if (c.wall < 0)
            return std::string("-");
        std::snprintf(text, sizeof text, "%.2f", c.wall);
        return std::string(text);
    };
    char ratio[32] = "-";
    if (ours.wall > 0 && melt.wall > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", ours.wall / melt.wall);
    char quality[48] = "-";
    if (psnr >= 0)
        std::snprintf(quality, sizeof quality, "%.2f dB", psnr);
    std::printf("export %s LP%s: ours %s s, melt %s s, ffmpeg %s s, bare %s s, ratio %s, PSNR vs ffmpeg %s\n",
                job, threads ? threads : "?", seconds(ours).c_str(), seconds(melt).c_str(),
                seconds(ffmpeg).c_str(), seconds(bare).c_str(), ratio, quality);
    const auto detail = [](const char* name, const JobCost& c, const char* note) {
        if (c.wall < 0)
            std::printf("  %-6s not run\n", name);
        else
            std::printf("  %-6s %.2f s wall, %.1f CPU-s, peak %.0f MB%s\n", name, c.wall, c.cpu, c.peakMB,
                        note);
    };
    detail("ours", ours, oursPeakNote);
    detail("melt", melt, "");
    detail("ffmpeg", ffmpeg, "");
    detail("bare", bare, oursPeakNote);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::fflush(stdout);
}

} // namespace benchsupport
