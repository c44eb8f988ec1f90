/*
 * Runs the ffmpeg program as a child process and uses it to write clips with a fixed key frame
 * spacing. WriteGopClip first asks whether the tool is there; if so it builds an argument list,
 * hands it to RunFfmpegTool and turns a failure into an exception that carries the tool's error
 * text. Without the tool, the same size, frame count and spacing go to WriteMovie as encoder
 * options.
 */
#include "ToolMedia.h"

#include "TestMedia.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mediatest {

namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string folders = path;
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        // The minimum turns "not found" into the text's length, so the last folder is tried too.
        // For "/a:/b" the ends are 2 and 5, and begin goes 0, 3, 6, which stops the loop.
        const std::size_t end = std::min(folders.find(':', begin), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(begin, end - begin)) / program;
        // An empty entry, as between the colons of "/a::/b", is skipped.
        if (end > begin && access(candidate.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

} // namespace

bool FfmpegToolAvailable() {
    // The search runs on the first call only; a later change of PATH goes unnoticed.
    static const bool available = OnPath("ffmpeg");
    return available;
}

bool RunFfmpegTool(const std::vector<std::string>& args, std::string* errors) {
    std::vector<std::string> all = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of all, which must stay unchanged until the child is
    // started.
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Its error output goes to a file of its own, read back for the caller.
    char log[] = "/tmp/ffmpeg-tool-XXXXXX";
    // The name in log is filled in here and needed again for unlink. If no file can be made, the
    // child keeps this process's error output and *errors is left as it was.
    const int logFd = mkstemp(log);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (logFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const bool ran = spawned == 0 && waitpid(child, &status, 0) == child;
    if (logFd >= 0) {
        if (errors != nullptr) {
            errors->clear();
            char buffer[4096];
            // The child wrote through a duplicate of this descriptor, which shares its position,
            // so without going back the read would start at the end.
            lseek(logFd, 0, SEEK_SET);
            for (ssize_t n; (n = read(logFd, buffer, sizeof buffer)) > 0;)
                errors->append(buffer, static_cast<std::size_t>(n));
        }
        close(logFd);
        unlink(log);
    }
    // An end by a signal counts as failure; the exit code means something only after a normal
    // exit.
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteGopClip(const std::filesystem::path& path, const std::string& container, const std::string& codec,
                  int frames, int gop, int width, int height) {
    if (FfmpegToolAvailable()) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        std::vector<std::string> args = {"-f",        "lavfi",
                                         "-i",        "testsrc2=s=" + size + ":r=25",
                                         "-frames:v", std::to_string(frames),
                                         "-c:v",      codec,
                                         "-g",        std::to_string(gop),
                                         "-pix_fmt",  "yuv420p"};
        if (codec == "libx264")
            args.insert(args.end(), {"-x264-params", "keyint=" + std::to_string(gop) + ":min-keyint=" +
                                                         std::to_string(gop) + ":scenecut=0"});
        if (codec == "mpeg4")
            args.insert(args.end(), {"-bf", "2", "-sc_threshold", "1000000000"});
        // The muxer is named outright, so the path's extension does not choose it.
        args.insert(args.end(), {"-f", container, path.string()});
        std::string errors;
        // A tool that is installed but fails does not lead to the fallback below.
        if (!RunFfmpegTool(args, &errors))
            throw std::runtime_error("ffmpeg could not write " + path.string() + ": " + errors);
        return;
    }
    // These pictures are PatternPixel's, not testsrc2's, so callers can rely on the key frames but
    // not on pixel values.
    VideoFixture video;
    video.codec = codec;
    video.width = width;
    video.height = height;
    video.frames = frames;
    video.pixelFormat = "yuv420p";
    // No scene cut may place a key frame of its own (0 switches x264's detection off).
    video.options = "g=" + std::to_string(gop) + ":keyint_min=" + std::to_string(gop) +
                    (codec == "libx264" ? ":sc_threshold=0" : ":sc_threshold=1000000000");
    if (codec == "libx264" || codec == "mpeg4")
        video.options += ":bf=2";
    WriteMovie(path, {container, video, std::nullopt});
}

} // namespace mediatest
