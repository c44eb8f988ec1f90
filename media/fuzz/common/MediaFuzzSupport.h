#pragma once
// What the media fuzz targets share: a folder of the process's own, the input written to a file in it
// under a name with the extension the reader dispatches on, and FFmpeg kept quiet.

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#include <fcntl.h>
#include <stdlib.h>

namespace mediafuzz {

inline void Require(bool condition) {
    if (!condition)
        std::abort();
}

inline void Quiet() {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

// A folder of the process's own.
inline const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/media-fuzz-XXXXXX";
        Require(mkdtemp(pattern) != nullptr);
        return std::string(pattern);
    }();
    return folder;
}

inline std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Replaces the content of "input<extension>" in the folder with the bytes; its path. The file is
// kept open, so that rewriting it costs no more than the bytes.
inline std::wstring WriteInput(const std::string& extension, const std::uint8_t* data, std::size_t size) {
    static std::map<std::string, int> files;
    const std::string path = Folder() + "/input" + extension;
    int& fd = files[extension];
    if (fd == 0) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        Require(fd >= 0);
    }
    Require(::ftruncate(fd, 0) == 0);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        Require(n > 0);
        written += static_cast<std::size_t>(n);
    }
    return Wide(path);
}

} // namespace mediafuzz
