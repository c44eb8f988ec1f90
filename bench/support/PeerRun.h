#pragma once
// The cost of one job done by a peer program (melt, the ffmpeg command) or by this process: wall
// seconds, CPU seconds of every thread, and peak resident memory, printed as the one line per job
// the export benchmarks give beside each other, with our output's PSNR against the ffmpeg command's,
// and libx264 alone on our pictures.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace benchsupport {

struct JobCost {
    double wall = -1.0; // below 0: not run
    double cpu = 0.0;
    double peakMB = 0.0;
    // What the kernel did for the job: its share of the CPU seconds, the page faults that found no
    // page (minor: no disk read), and the switches away from its threads, asked for (a wait) or not;
    // printed only where kernelMeasured says they were read (KernelShare).
    double systemCpu = 0.0, minorFaults = 0.0, voluntarySwitches = 0.0, involuntarySwitches = 0.0;
    bool kernelMeasured = false;
};

// The kernel's side of a job from two readings of the usage: `after` less `before`.
inline void KernelShare(const rusage& before, const rusage& after, JobCost& cost) {
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    cost.systemCpu = seconds(after.ru_stime) - seconds(before.ru_stime);
    cost.minorFaults = double(after.ru_minflt - before.ru_minflt);
    cost.voluntarySwitches = double(after.ru_nvcsw - before.ru_nvcsw);
    cost.involuntarySwitches = double(after.ru_nivcsw - before.ru_nivcsw);
    cost.kernelMeasured = true;
}

// This process's usage so far, all threads.
inline rusage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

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
// (ffmpeg's filters report their measures there). The peak memory is the child's own high-water
// mark, read while it runs: the kernel's record of it for a child counts in the resident memory of
// the process it was started from.
inline JobCost RunPeer(const std::vector<std::string>& command, std::string* errors = nullptr) {
    JobCost cost;
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (errors && pipe(pipeEnds) != 0)
        return cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (errors)
        close(pipeEnds[1]);
    if (spawned != 0) {
        if (errors)
            close(pipeEnds[0]);
        return cost;
    }
    std::atomic<bool> ended{false};
    double peakKb = -1.0;
    std::thread watch([&] {
        const std::string status = "/proc/" + std::to_string(child) + "/status";
        while (!ended.load()) {
            if (std::FILE* file = std::fopen(status.c_str(), "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, file) != nullptr)
                    if (std::strncmp(line, "VmHWM:", 6) == 0) {
                        peakKb = std::max(peakKb, std::atof(line + 6));
                        break;
                    }
                std::fclose(file);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    if (errors) {
        // Read to the end before waiting: a child that fills the pipe would never exit.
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
    const bool waited = wait4(child, &status, 0, &usage) == child;
    const auto end = std::chrono::steady_clock::now();
    ended = true;
    watch.join();
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    cost.wall = std::chrono::duration<double>(end - start).count();
    cost.cpu = CpuSecondsOf(usage);
    KernelShare(rusage{}, usage, cost);
    cost.peakMB = (peakKb >= 0 ? peakKb : double(usage.ru_maxrss)) / 1024.0;
    return cost;
}

// The PSNR of the video in `ours` against the one in `reference`, frame for frame up to the shorter
// one's end, as the ffmpeg command's psnr filter gives it: the mean over all frames of Y, U and V
// together (`field` "y:", "u:" or "v:" for one plane), in dB (infinite for identical pictures).
// Below 0 when it could not be measured.
inline double VideoPsnr(const char* ffmpeg, const std::string& ours, const std::string& reference,
                        const char* field = "average:") {
    if (!IsExecutable(ffmpeg) || access(ours.c_str(), R_OK) != 0 || access(reference.c_str(), R_OK) != 0)
        return -1.0;
    std::string errors;
    const JobCost run = RunPeer({ffmpeg, "-nostdin", "-hide_banner", "-i", ours, "-i", reference, "-lavfi",
                                 "[0:v][1:v]psnr=shortest=1", "-an", "-f", "null", "-"},
                                &errors);
    // "[Parsed_psnr_0 @ 0x...] PSNR y:48.1 u:51.2 v:50.9 average:49.0 min:46.3 max:52.8"
    const std::size_t line = errors.rfind("PSNR y:");
    const std::size_t at = line == std::string::npos ? line : errors.find(field, line);
    if (run.wall < 0 || at == std::string::npos)
        return -1.0;
    const char* value = errors.c_str() + at + std::strlen(field);
    if (std::strncmp(value, "inf", 3) == 0)
        return std::numeric_limits<double>::infinity();
    // ffmpeg prints in the C locale whatever this process's locale is.
    double db = 0;
    const auto [end, error] = std::from_chars(value, errors.c_str() + errors.size(), db);
    return error == std::errc() && end != value ? db : -1.0;
}

// The settings libx264 wrote into the stream of an H.264 file it coded (its "options:" text, which
// it puts in every stream), as key=value pairs; empty when the file holds none.
inline std::vector<std::pair<std::string, std::string>> X264Options(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> options;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return options;
    // The text sits in the first coded picture, near the file's start or, with the index first,
    // after the index: the first few megabytes hold it.
    std::string bytes(8u << 20, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    const std::size_t at = bytes.find("options: ", bytes.find("x264 - core"));
    if (at == std::string::npos)
        return options;
    const std::size_t end = bytes.find('\0', at);
    const std::string text =
        bytes.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
    for (std::size_t from = 0; from < text.size();) {
        std::size_t space = text.find(' ', from);
        if (space == std::string::npos)
            space = text.size();
        const std::string item = text.substr(from, space - from);
        const std::size_t equals = item.find('=');
        if (equals != std::string::npos)
            options.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        from = space + 1;
    }
    return options;
}

// One line naming every libx264 setting on which the files' streams differ, each file's value in
// the order given ("-" where a file lacks it); "the same settings" when none does.
inline void PrintX264Differences(const char* title,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::vector<std::pair<std::string, std::string>>> options;
    for (const auto& [name, path] : files)
        options.push_back(X264Options(path));
    std::vector<std::string> keys;
    for (const auto& set : options)
        for (const auto& [key, value] : set)
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
    const auto valueOf = [](const std::vector<std::pair<std::string, std::string>>& set,
                            const std::string& key) {
        for (const auto& [k, v] : set)
            if (k == key)
                return v;
        return std::string("-");
    };
    std::string line;
    for (const std::string& key : keys) {
        bool differs = false;
        for (const auto& set : options)
            differs = differs || valueOf(set, key) != valueOf(options.front(), key);
        if (!differs)
            continue;
        line += " " + key + "=";
        for (std::size_t i = 0; i < options.size(); ++i)
            line += (i ? "/" : "") + valueOf(options[i], key);
    }
    std::string names;
    for (const auto& [name, path] : files)
        names += (names.empty() ? "" : "/") + name;
    std::printf("%s, libx264's own settings in each stream (%s):%s\n", title, names.c_str(),
                line.empty() ? " the same settings" : line.c_str());
}

// melt's profile of a progressive frame of square pixels, BT.709, at `rate` a second, written as a
// file in `folder` (melt takes a profile's path); the path, or the 1080p25 profile's name when the
// file cannot be written.
inline std::string WriteMeltProfile(const std::string& folder, int width, int height, int rate) {
    const std::string path = folder + "/melt-profile";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return "atsc_1080p_25";
    std::fprintf(file,
                 "description=%dx%d at %d\nframe_rate_num=%d\nframe_rate_den=1\nwidth=%d\nheight=%d\n"
                 "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=%d\n"
                 "display_aspect_den=%d\ncolorspace=709\n",
                 width, height, rate, rate, width, height, width, height);
    std::fclose(file);
    return path;
}

// The middle value (the mean of the two middle ones for an even count); -1 for none.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The repetitions of one job: each figure's median, the peak memory the highest of them, and the
// kernel's figures only when every repetition measured them.
struct JobCosts {
    std::vector<JobCost> costs;
    void Add(const JobCost& cost) {
        if (cost.wall >= 0)
            costs.push_back(cost);
    }
    JobCost Median() const {
        JobCost m;
        if (costs.empty())
            return m;
        const auto median = [&](double JobCost::*field) {
            std::vector<double> values;
            for (const JobCost& c : costs)
                values.push_back(c.*field);
            return benchsupport::Median(values);
        };
        m.wall = median(&JobCost::wall);
        m.cpu = median(&JobCost::cpu);
        m.kernelMeasured =
            std::all_of(costs.begin(), costs.end(), [](const JobCost& c) { return c.kernelMeasured; });
        if (m.kernelMeasured) {
            m.systemCpu = median(&JobCost::systemCpu);
            m.minorFaults = median(&JobCost::minorFaults);
            m.voluntarySwitches = median(&JobCost::voluntarySwitches);
            m.involuntarySwitches = median(&JobCost::involuntarySwitches);
        }
        for (const JobCost& c : costs)
            m.peakMB = std::max(m.peakMB, c.peakMB);
        return m;
    }
};

// The libx264 settings every job of the export benchmarks codes with (ours through the writer, the
// peers through their own command lines); 5.1 is the level of frames above 1088 lines.
inline std::vector<std::string> X264Settings(const std::string& level = "4.0") {
    return {"-c:v", "libx264", "-preset", "medium",   "-profile:v", "high",     "-level",
            level,  "-b:v",    "10M",     "-maxrate", "12M",        "-bufsize", "12M"};
}

// libx264 alone on our rendered pictures: they are converted once to raw 4:2:0 rows in `raw` as
// our writer converts them (BT.709, video range, the bilinear scaler; not timed), and each Run then
// times the ffmpeg command coding those rows with X264Settings into `target`: the least an export
// of those pictures can cost.
class X264Alone {
public:
    X264Alone(const char* ffmpeg, std::string raw) : ffmpeg_(ffmpeg), raw_(std::move(raw)) {}
    ~X264Alone() { std::remove(raw_.c_str()); }
    X264Alone(const X264Alone&) = delete;
    X264Alone& operator=(const X264Alone&) = delete;

    // input: the ffmpeg command's arguments that name our pictures ("-i", our output file; or the
    // raw format, size and "-i" of the frames as rendered). False when they could not be converted.
    bool Prepare(const std::vector<std::string>& input, int width, int height, int rate) {
        width_ = width;
        height_ = height;
        rate_ = rate;
        level_ = height > 1088 ? "5.1" : "4.0";
        std::vector<std::string> command = {ffmpeg_, "-nostdin", "-y", "-hide_banner"};
        command.insert(command.end(), input.begin(), input.end());
        command.insert(command.end(),
                       {"-an", "-vf",
                        "scale=out_color_matrix=bt709:out_range=tv:flags=bilinear,format=yuv420p", "-f",
                        "rawvideo", raw_});
        prepared_ = IsExecutable(ffmpeg_) && RunPeer(command).wall >= 0;
        return prepared_;
    }
    bool Prepared() const { return prepared_; }
    // `parameters`: libx264's own settings to add (-x264-params), such as those our encoder gives it.
    JobCost Run(const std::string& target, const std::string& parameters = "") const {
        if (!prepared_)
            return {};
        std::vector<std::string> command = {
            ffmpeg_,    "-nostdin",
            "-y",       "-hide_banner",
            "-f",       "rawvideo",
            "-pix_fmt", "yuv420p",
            "-s",       std::to_string(width_) + "x" + std::to_string(height_),
            "-r",       std::to_string(rate_),
            "-i",       raw_,
            "-an"};
        for (const std::string& setting : X264Settings(level_))
            command.push_back(setting);
        if (!parameters.empty())
            command.insert(command.end(), {"-x264-params", parameters});
        command.insert(command.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                       "bt709", "-color_range", "tv", target});
        return RunPeer(command);
    }

private:
    const char* ffmpeg_;
    std::string raw_;
    bool prepared_ = false;
    int width_ = 0, height_ = 0, rate_ = 25;
    std::string level_ = "4.0";
};

// This process's peak resident memory since the last ResetPeakMemory (the kernel's high-water
// mark), so that each job's peak is its own; the peak of the whole run where the kernel keeps none.
inline void ResetPeakMemory() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}
inline double PeakSinceResetMB() {
    double kb = -1.0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                const char* at = line + 6;
                while (*at == ' ' || *at == '\t')
                    ++at;
                const auto [end, error] = std::from_chars(at, line + std::strlen(line), kb);
                if (error != std::errc() || end == at)
                    kb = -1.0;
                break;
            }
        std::fclose(status);
    }
    return kb >= 0 ? kb / 1024.0 : ProcessPeakMB();
}

// A job of this process from `before` (its usage then; the wall seconds given): the CPU seconds of
// every thread, the peak memory since ResetPeakMemory and the kernel's share.
inline JobCost OwnCost(double seconds, const rusage& before) {
    const rusage after = ProcessUsage();
    JobCost cost{seconds, CpuSecondsOf(after) - CpuSecondsOf(before), PeakSinceResetMB()};
    KernelShare(before, after, cost);
    return cost;
}

// What the closing line of an export benchmark gives for one job: ours at each lane count, melt at
// its default and in its parallel mode (real_time=-<threads>), the ffmpeg command, libx264 alone on
// our pictures, the floor of the job (the least work of the same picture: its bare GL, written by the
// same encoder), and our output's PSNR against the ffmpeg command's (VideoPsnr; below 0 when not
// measured). A job not run keeps wall below 0.
struct ExportFigures {
    std::vector<std::pair<int, JobCost>> ours;
    JobCost melt, meltRealTime, ffmpeg, x264Alone, floor;
    int realTimeThreads = 0;
    double psnr = -1.0;

    // Ours at the lane count of the shortest wall time (wall below 0 when none ran).
    std::pair<int, JobCost> OursBest() const {
        std::pair<int, JobCost> best{0, JobCost{}};
        for (const auto& [lanes, cost] : ours)
            if (cost.wall >= 0 && (best.second.wall < 0 || cost.wall < best.second.wall))
                best = {lanes, cost};
        return best;
    }
    JobCost MeltBest() const {
        if (meltRealTime.wall >= 0 && (melt.wall < 0 || meltRealTime.wall < melt.wall))
            return meltRealTime;
        return melt;
    }
};

// "export <job> LP<n>: ours <s> s (K1 <s> s, K2 ...), melt <s> s, melt real_time=-<n> <s> s,
// ffmpeg <s> s, libx264 alone <s> s, floor <s> s, ours over the floor <r> wall, <r> CPU, ratio <our
// best over melt's best>, PSNR vs ffmpeg <dB>", then the wall time, CPU seconds, cores busy, peak memory
// and the kernel's share of each ("not measured" where it was not); "-" for what did not run.
inline void PrintExportFigures(const char* job, const char* threads, const ExportFigures& f,
                               const char* oursPeakNote = "") {
    const auto seconds = [](const JobCost& c) {
        char text[32];
        if (c.wall < 0)
            return std::string("-");
        std::snprintf(text, sizeof text, "%.2f", c.wall);
        return std::string(text);
    };
    const auto [bestLanes, best] = f.OursBest();
    const JobCost meltBest = f.MeltBest();
    std::string sweep;
    for (const auto& [lanes, cost] : f.ours)
        sweep += (sweep.empty() ? "K" : ", K") + std::to_string(lanes) + " " + seconds(cost) + " s";
    char ratio[32] = "-", overFloor[96] = "-";
    if (best.wall > 0 && meltBest.wall > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", best.wall / meltBest.wall);
    // The floor is the least work of the picture: where ours used fewer CPU seconds, it is no floor
    // of the job, and the line says so. The wall times of both wait mostly for the same encoder.
    if (best.wall > 0 && f.floor.wall > 0 && f.floor.cpu > 0)
        std::snprintf(overFloor, sizeof overFloor, "%.2f wall, %.2f CPU%s", best.wall / f.floor.wall,
                      best.cpu / f.floor.cpu, best.cpu < f.floor.cpu ? " (BELOW 1: no floor)" : "");
    char quality[48] = "-";
    if (f.psnr >= 0)
        std::snprintf(quality, sizeof quality, "%.2f dB", f.psnr);
    std::printf(
        "export %s LP%s: ours %s s (%s), melt %s s, melt real_time=-%d %s s, ffmpeg %s s, libx264 alone "
        "%s s, floor %s s, ours over the floor %s, ratio %s, PSNR vs ffmpeg %s\n",
        job, threads ? threads : "?", seconds(best).c_str(), sweep.c_str(), seconds(f.melt).c_str(),
        f.realTimeThreads, seconds(f.meltRealTime).c_str(), seconds(f.ffmpeg).c_str(),
        seconds(f.x264Alone).c_str(), seconds(f.floor).c_str(), overFloor, ratio, quality);
    const auto detail = [](const std::string& name, const JobCost& c, const char* note) {
        if (c.wall < 0) {
            std::printf("  %-16s not run\n", name.c_str());
            return;
        }
        std::printf("  %-16s %.2f s wall, %.1f CPU-s (%.1f cores busy), peak %.0f MB%s; ", name.c_str(),
                    c.wall, c.cpu, c.wall > 0 ? c.cpu / c.wall : 0.0, c.peakMB, note);
        if (c.kernelMeasured)
            std::printf(
                "kernel %.1f CPU-s, %.0f minor faults, %.0f voluntary and %.0f involuntary switches\n",
                c.systemCpu, c.minorFaults, c.voluntarySwitches, c.involuntarySwitches);
        else
            std::printf("kernel: not measured\n");
    };
    for (const auto& [lanes, cost] : f.ours)
        detail("ours K=" + std::to_string(lanes) + (lanes == bestLanes ? "*" : ""), cost, oursPeakNote);
    detail("melt", f.melt, "");
    detail("melt real_time=-" + std::to_string(f.realTimeThreads), f.meltRealTime, "");
    detail("ffmpeg", f.ffmpeg, "");
    detail("libx264 alone", f.x264Alone, "");
    detail("floor", f.floor, oursPeakNote);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::fflush(stdout);
}

} // namespace benchsupport
