/*
 * Asks a backend's sources in turn, converts the first non-zero answer to MiB, and keeps the one
 * backend the program shares.
 */
#include <gpuinfo/GpuInfo.h>

#include <algorithm>
#include <limits>

namespace gpuinfo {
namespace {

std::unique_ptr<Backend>& Installed() {
    static std::unique_ptr<Backend> backend = SystemBackend();
    return backend;
}

} // namespace

std::uint32_t VideoMemoryMiB(Backend& backend) {
    struct Source {
        std::optional<std::uint64_t> (Backend::*query)();
        int shift; // to MiB
    };
    static constexpr Source sources[] = {
        {&Backend::MesaVideoMemoryMiB, 0},
        {&Backend::NvxDedicatedMemoryKiB, 10},
        {&Backend::AtiTextureMemoryKiB, 10},
        {&Backend::DrmVideoMemoryBytes, 20},
    };
    for (const Source& source : sources) {
        const std::optional<std::uint64_t> answer = (backend.*source.query)();
        // The clamp comes before the narrowing cast: 1 << 40 MiB gives 0xFFFFFFFF, where the cast
        // alone would give 0.
        if (answer && *answer != 0)
            return static_cast<std::uint32_t>(
                std::min<std::uint64_t>(*answer >> source.shift, std::numeric_limits<std::uint32_t>::max()));
    }
    return 0;
}

Backend& ProgramBackend() {
    return *Installed();
}

std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend) {
    std::unique_ptr<Backend> previous = std::move(Installed());
    // A null argument brings the system sources back, so ProgramBackend has an object to
    // dereference. References taken from it earlier still mean the previous backend.
    Installed() = backend ? std::move(backend) : SystemBackend();
    return previous;
}

} // namespace gpuinfo
