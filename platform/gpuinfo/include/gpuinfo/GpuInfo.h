#pragma once
// How much dedicated memory the graphics adapter that renders for the program has. Each source
// answers in its own unit, or not at all; the sources are tried in a fixed order and the first
// answer counts. Nothing here names an X or GL type, so Qt code may include it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace gpuinfo {

class Backend {
public:
    virtual ~Backend() = default;
    // The renderer of the current GL context through GLX_MESA_query_renderer, in MiB.
    virtual std::optional<std::uint64_t> MesaVideoMemoryMiB() = 0;
    // GL_NVX_gpu_memory_info's dedicated video memory, in KiB.
    virtual std::optional<std::uint64_t> NvxDedicatedMemoryKiB() = 0;
    // GL_ATI_meminfo's free texture memory, in KiB (the extension reports no total).
    virtual std::optional<std::uint64_t> AtiTextureMemoryKiB() = 0;
    // The DRM device's mem_info_vram_total, in bytes.
    virtual std::optional<std::uint64_t> DrmVideoMemoryBytes() = 0;
};

// The sources of this machine: the GL context current on the calling thread (none answers
// without one) and the DRM devices under drmRoot. The DRM figure is given only when the machine has
// exactly one DRM device, which is then the one that renders.
std::unique_ptr<Backend> SystemBackend(std::string drmRoot = "/sys/class/drm");

// The first answer of the sources in the order above, in MiB rounded down; 0 when none answers
// (an answer of 0 counts as none). Figures beyond 32 bits are clamped.
std::uint32_t VideoMemoryMiB(Backend& backend);

// The backend the program asks (the system's until one is installed); tests install a fake and
// get the one it replaces back.
Backend& ProgramBackend();
std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend);

} // namespace gpuinfo
