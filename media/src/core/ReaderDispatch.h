#pragma once
// How KtMediaFileCreate chooses a reader: by the extension of the canonical path.

#include <string_view>

namespace kstw::media {

enum class ReaderGroup {
    None,
    AVI,          // "AVI"
    WAV,          // "WAV"
    MP3,          // "MP3"
    QuickTime,    // "MOV", "DV" (after a probe by the codec-SDK reader), "3GP"
    WindowsMedia, // "WMV", "WMA", "ASF"
    CodecSDK, // "MPG", "MPEG", "MPE", "MPA", "MP4", "M4A", "AAC", "AC3", "M2V", "M2T", "MTS", "M2TS", "MXF"
};

// The group of a path by the text after its last "." (the whole path when it has none), compared
// without regard to ASCII letter case.
ReaderGroup ClassifyPath(std::wstring_view canonicalPath);

// True for the QuickTime-group names that the codec-SDK reader is asked to read first.
bool ProbesCodecSDK(std::wstring_view canonicalPath);

} // namespace kstw::media
