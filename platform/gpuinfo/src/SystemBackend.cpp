// The sources of this machine: GL extensions of the current context and the DRM devices in sysfs.

#include <gpuinfo/GpuInfo.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

namespace gpuinfo {
namespace {

#ifndef GLX_RENDERER_VIDEO_MEMORY_MESA
#define GLX_RENDERER_VIDEO_MEMORY_MESA 0x8187
#endif
constexpr GLenum kGpuMemoryInfoDedicatedVidmemNvx = 0x9047;
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;
constexpr GLenum kNumExtensions = 0x821D;

bool HasContext() {
    return glXGetCurrentContext() != nullptr;
}

// The extension list of the current context; glGetStringi where the context has it, since core
// contexts give no single extension string.
bool HasGlExtension(const char* name) {
    using GetStringi = const GLubyte* (*)(GLenum, GLuint);
    // A non-null pointer does not prove that the current context supports the function, so the
    // count queried below decides which path is taken.
    const auto getStringi =
        reinterpret_cast<GetStringi>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetStringi")));
    // Stays 0 when the query fails, because a failing glGet leaves its output untouched; the
    // single extension string is then searched instead.
    GLint count = 0;
    if (getStringi != nullptr)
        glGetIntegerv(kNumExtensions, &count);
    if (count > 0) {
        for (GLint i = 0; i < count; ++i) {
            const auto* extension = reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, GLuint(i)));
            if (extension != nullptr && std::strcmp(extension, name) == 0)
                return true;
        }
        return false;
    }
    glGetError(); // the count query is an error on contexts older than 3.0
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all == nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    // Accepts whole names only: a hit must start the string or follow a space, and end at a space
    // or the terminator. A longer name that merely contains this one is passed over and the search
    // resumes one character on.
    for (const char* at = std::strstr(all, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

std::optional<std::uint64_t> GlInteger(GLenum name) {
    // Fetching the error resets it, so that one left by an earlier call is not blamed on the query
    // below.
    glGetError();
    // Four values because the GL_ATI_meminfo query writes four integers, of which the first is the
    // total free memory. A single variable would be overrun.
    GLint values[4] = {0, 0, 0, 0};
    glGetIntegerv(name, values);
    // Refusing zero and negative values also keeps the cast to unsigned from turning a negative
    // one into a huge size.
    if (glGetError() != GL_NO_ERROR || values[0] <= 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(values[0]);
}

std::optional<std::uint64_t> ReadNumber(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    // A file that cannot be opened and text that does not start with a number both fail here, so
    // the caller sees one kind of silence.
    if (!(in >> value))
        return std::nullopt;
    return value;
}

// Each GL source checks for a context, then for its extension, and only then asks. Any failure
// becomes nullopt, which sends VideoMemoryMiB on to the next source.
class SystemSources final : public Backend {
public:
    explicit SystemSources(std::string drmRoot) : m_drmRoot(std::move(drmRoot)) {}

    std::optional<std::uint64_t> MesaVideoMemoryMiB() override {
        Display* display = glXGetCurrentDisplay();
        if (!HasContext() || display == nullptr)
            return std::nullopt;
        const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
        if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_query_renderer") == nullptr)
            return std::nullopt;
        using Query = Bool (*)(int, unsigned int*);
        // Looked up at run time, so the program links without it. It takes no display or screen
        // because it answers for the current context.
        const auto query = reinterpret_cast<Query>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
        unsigned int megabytes = 0;
        if (query == nullptr || !query(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes))
            return std::nullopt;
        // A reported 0 is passed on as an answer here; VideoMemoryMiB is what treats it as none.
        return megabytes;
    }

    std::optional<std::uint64_t> NvxDedicatedMemoryKiB() override {
        if (!HasContext() || !HasGlExtension("GL_NVX_gpu_memory_info"))
            return std::nullopt;
        return GlInteger(kGpuMemoryInfoDedicatedVidmemNvx);
    }

    std::optional<std::uint64_t> AtiTextureMemoryKiB() override {
        if (!HasContext() || !HasGlExtension("GL_ATI_meminfo"))
            return std::nullopt;
        return GlInteger(kTextureFreeMemoryAti);
    }

    // Only a machine with one DRM device says for sure which adapter renders; with several, the
    // figure could be another adapter's.
    std::optional<std::uint64_t> DrmVideoMemoryBytes() override {
        // regex_match has to cover the whole name: card0 and card12 count as devices,
        // card0-HDMI-A-1 and renderD128 do not.
        static const std::regex cardName("card[0-9]+");
        std::vector<std::filesystem::path> cards;
        std::error_code error;
        // With the error code overload, a folder that cannot be opened gives an empty range and
        // sets error instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(m_drmRoot, error))
            if (std::regex_match(entry.path().filename().string(), cardName))
                cards.push_back(entry.path());
        if (error || cards.size() != 1)
            return std::nullopt;
        return ReadNumber(cards.front() / "device" / "mem_info_vram_total");
    }

private:
    std::string m_drmRoot;
};

} // namespace

std::unique_ptr<Backend> SystemBackend(std::string drmRoot) {
    return std::make_unique<SystemSources>(std::move(drmRoot));
}

} // namespace gpuinfo
