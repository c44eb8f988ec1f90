#pragma once
// The reader of RIFF 'WAVE' files with plain PCM (Type 11). It offers exactly one audio stream;
// other encodings (any format tag other than 1, the extensible format too) are refused with Status
// kMediaUnsupported, files that cannot be opened or are no WAV with kMediaCannotOpen.

#include "core/MediaFileBase.h"

#include <memory>
#include <string>

namespace kstw::media {

class RiffChunkReader;

class WAVFile final : public MediaFileBase {
public:
    // Records the path; opens nothing.
    explicit WAVFile(const std::wstring& path);
    ~WAVFile() override;

    int Type() const override { return FileTypeWAV; }
    void Open() override;
    void Close() override;

private:
    // The open file, shared with the stream so that a stream kept past Close answers kMediaNotOpen instead of
    // touching a released handle. Null while closed.
    std::shared_ptr<RiffChunkReader> file_;
};

} // namespace kstw::media
