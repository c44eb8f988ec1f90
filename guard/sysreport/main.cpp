// Halden_SysReport: the system report of a crash dump, started by the guard as
// [Halden_SysReport, "-t", file] in the folder of that file. It writes what the machine is, never
// the environment and never a file name of the user's.

#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// A file that is missing or cannot be read gives an empty string, which Report turns into its own
// fallback text.
std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string OsRelease() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // The prefix is 12 characters long. Surrounding double quotes are removed only as a
            // pair, so PRETTY_NAME="Some Linux 1" gives Some Linux 1 and an unquoted value passes
            // unchanged.
            std::string value = line.substr(12);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
    return "unknown";
}

// The kernel repeats the block of lines for each logical processor. The "processor" lines are
// counted, while model and flags are taken from the first block that has them.
void Cpu(std::ostream& out) {
    std::ifstream in("/proc/cpuinfo");
    std::string line, model, flags;
    int count = 0;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // Keys are padded with tabs before the colon. In "model name", tab, ": X" the colon is at
        // 11, the key is cut back to 10 characters and the value starts at 13, past the colon and
        // one blank.
        key.erase(key.find_last_not_of(" \t") + 1);
        // A line that ends right at its colon has no value; the length test keeps substr from
        // throwing there.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (key == "processor")
            ++count;
        if (key == "model name" && model.empty())
            model = value;
        if (key == "flags" && flags.empty())
            flags = value;
    }
    out << "CPU: " << (model.empty() ? "unknown" : model) << "\n";
    out << "Logical processors: " << count << "\n";
    out << "CPU flags: " << flags << "\n";
}

void Memory(std::ostream& out) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    const std::set<std::string> wanted = {"MemTotal", "MemAvailable", "SwapTotal", "SwapFree"};
    while (std::getline(in, line)) {
        // Matching lines are copied whole, so the unit the kernel prints stays with the number.
        const std::string key = line.substr(0, line.find(':'));
        if (wanted.count(key))
            out << line << "\n";
    }
}

std::string FreeSpace(const char* folder) {
    struct statvfs st;
    // Report passes getenv("HOME") straight in, so a null folder is an expected input and gives
    // "unknown".
    if (!folder || statvfs(folder, &st) != 0)
        return "unknown";
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening first
    // keeps the product in 64 bits: 1000000 blocks of 4096 bytes are 4096000000 bytes, reported as
    // 3906 MiB because the division rounds down.
    const std::uint64_t bytes = std::uint64_t(st.f_bavail) * st.f_frsize;
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// The version string of the Mesa OpenGL driver, from a surfaceless EGL context: no display needed.
std::string MesaVersion() {
    // EGL is loaded at run time, so a machine without it still gets a report, with "unavailable"
    // on this line.
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!egl)
        return "unavailable";
    std::string version = "unavailable";
    auto getProc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl, "eglGetProcAddress"));
    if (getProc) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
        auto initialize =
            reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>(getProc("eglInitialize"));
        auto bindApi = reinterpret_cast<EGLBoolean (*)(EGLenum)>(getProc("eglBindAPI"));
        auto createContext =
            reinterpret_cast<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>(
                getProc("eglCreateContext"));
        auto makeCurrent = reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>(
            getProc("eglMakeCurrent"));
        auto destroyContext =
            reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLContext)>(getProc("eglDestroyContext"));
        auto terminate = reinterpret_cast<EGLBoolean (*)(EGLDisplay)>(getProc("eglTerminate"));
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(getProc("glGetString"));
        if (getPlatformDisplay && initialize && bindApi && createContext && makeCurrent && getString) {
            // The surfaceless platform has no native display, so the default one is passed. Every
            // step from here needs the one before it, and a failure leaves version at
            // "unavailable".
            EGLDisplay display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && initialize(display, nullptr, nullptr) &&
                bindApi(EGL_OPENGL_API)) {
                // No config is chosen because nothing is drawn: the context is made current
                // without surfaces, just so that glGetString has a context to answer for.
                EGLContext context = createContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
                if (context != EGL_NO_CONTEXT &&
                    makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                    constexpr unsigned kGlVersion = 0x1F02;
                    // The text belongs to the driver, so it is copied into version before the
                    // context is released.
                    if (const unsigned char* text = getString(kGlVersion))
                        version = reinterpret_cast<const char*>(text);
                    // A context that is still current is only marked for deletion, so it is
                    // released before it is destroyed.
                    makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
                    destroyContext(display, context);
                }
                terminate(display);
            }
        }
    }
    // libEGL stays loaded until this short process ends: unloading it unloads Mesa's EGL library,
    // whose blocks kept for the life of the process would then be lost while still allocated.
    return version;
}

// Gathers the whole text in memory. A source that fails costs its own line or shows a fallback,
// and the rest of the report still follows.
std::string Report() {
    std::ostringstream out;
    out << "System report\n\n";
    out << "Operating system: " << OsRelease() << "\n";
    utsname names{};
    if (uname(&names) == 0)
        out << "Kernel: " << names.sysname << " " << names.release << " " << names.version << " "
            << names.machine << "\n";
    Cpu(out);
    Memory(out);
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // The session type is printed as it stands, with an empty value treated like an unset one. For
    // the two display variables only their presence is told, not their value.
    out << "Display server: " << (session && *session ? session : "unknown") << " (X11 display "
        << (std::getenv("DISPLAY") ? "set" : "not set") << ", Wayland display "
        << (std::getenv("WAYLAND_DISPLAY") ? "set" : "not set") << ")\n";
    std::string cards = ReadFile("/proc/asound/cards");
    out << "Sound cards:\n" << (cards.empty() ? " none found\n" : cards);
    const char* temp = std::getenv("TMPDIR");
    out << "Free space, temporary folder: " << FreeSpace(temp && *temp ? temp : "/tmp") << "\n";
    // Only the amount of free space is written; the path of the home folder, which often holds the
    // user's name, stays out.
    out << "Free space, home folder: " << FreeSpace(std::getenv("HOME")) << "\n";
    out << "Qt: " << qVersion() << "\n";
    // These calls ask the libraries loaded at run time, not the headers. Each version is packed
    // into one integer with the major number above bit 16 and the minor in the next 8 bits:
    // 0x3B2764 reads as 59.39.
    out << "FFmpeg: " << av_version_info() << " (libavutil " << AV_VERSION_MAJOR(avutil_version()) << "."
        << AV_VERSION_MINOR(avutil_version()) << ", libavcodec " << AV_VERSION_MAJOR(avcodec_version()) << "."
        << AV_VERSION_MINOR(avcodec_version()) << ", libavformat " << AV_VERSION_MAJOR(avformat_version())
        << "." << AV_VERSION_MINOR(avformat_version()) << ")\n";
    out << "OpenGL (Mesa): " << MesaVersion() << "\n";
    return out.str();
}

} // namespace

// Exit codes: 0 when the whole report was written, 1 when the file could not be opened or written
// in full, 2 for wrong arguments. Without O_CREAT the open below works only on a file that already
// exists.
int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "-t") {
        std::fprintf(stderr, "usage: Halden_SysReport -t <file>\n");
        return 2;
    }
    // The guard made the file; never write through a link planted in its place.
    const int fd = open(argv[2], O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 1;
    // Built in full before the first write, so if a probe such as the OpenGL one ends the process,
    // the file is left empty and not half written.
    const std::string report = Report();
    std::size_t done = 0;
    while (done < report.size()) {
        // write may take fewer bytes than asked, so each round goes on from where the last one
        // stopped.
        const ssize_t n = write(fd, report.data() + done, report.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    close(fd);
    return done == report.size() ? 0 : 1;
}
