#pragma once
// The media suites' way from a file-system path to the library's wide path text: the library's own
// conversion, so that a test names a file as the program does.

#include "shim/MediaPaths.h"

#include <filesystem>
#include <string>

namespace mediatest {

inline std::wstring Wide(const std::filesystem::path& path) {
    return kstw::media::shim::WidePath(path);
}

} // namespace mediatest
