#pragma once
// How KtMediaFileCreate chooses a reader: by the extension of the canonical path, and, when the
// file's bytes name another reader and the extension's reader cannot open them, by its content.

#include <string>
#include <string_view>

namespace kstw::media {

enum class ReaderGroup {
    None,
    AVI,          // "AVI"
    WAV,          // "WAV"
    MP3,          // "MP3"
    QuickTime,    // "MOV", "DV" (after a probe by the codec-SDK reader), "3GP"
    WindowsMedia, // "WMV", "WMA", "ASF"
    CodecSDK, // "MPG", "MPEG", "MPE", "MPA", "MP4", "M4A", "AAC", "AC3", "M2V", "M2T", "MTS", "M2TS", "TS",
              // "MXF"
};

// The group of a path by the text after its last "." (the whole path when it has none), compared
// without regard to ASCII letter case.
ReaderGroup ClassifyPath(std::wstring_view canonicalPath);

// The group whose reader reads what libavformat's probe finds in the file (through the local-only
// opener); None when the probe finds nothing or a format none of the groups without a probe of
// their own reads. QuickTime is never the answer.
ReaderGroup ClassifyContent(const std::wstring& canonicalPath);

// True for the QuickTime-group names that the codec-SDK reader is asked to read first.
bool ProbesCodecSDK(std::wstring_view canonicalPath);

} // namespace kstw::media
