#pragma once
// What an export's render throws when a clip's frame cannot be read from its file: the file is gone
// (moved, renamed or deleted since the project was opened), or it is there and the frame is not
// (its data ends early, or it cannot be decoded), or the file read again is now shorter than a clip
// over it. An export stops on it and names the file; a picture without the clip would pass for the
// movie. Outside an export the clip shows the offline card, or nothing past the file's end.

#include <glaro/GlaroApi.h>

#include <stdexcept>
#include <string>

namespace oxel::glaro {

class GLARO_API SourceReadFailure : public std::runtime_error {
public:
    SourceReadFailure(std::wstring path, bool missing, bool shorterThanClip = false);
    ~SourceReadFailure() override;

    // The file the clip reads; empty when the source names none.
    const std::wstring& Path() const noexcept { return path_; }
    // True when nothing is at the path any more.
    bool Missing() const noexcept { return missing_; }
    // True when the file reads, but its frames end before the clip's own range does.
    bool ShorterThanClip() const noexcept { return shorterThanClip_; }

private:
    std::wstring path_;
    bool missing_;
    bool shorterThanClip_;
};

} // namespace oxel::glaro
