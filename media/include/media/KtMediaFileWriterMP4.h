#pragma once
// Writes the MP4 files of the export from the streams of a KtEncoderH264 and a KtEncoderAAC, with the
// movie header in front of the media data.

#include <cstdint>
#include <media/KtMediaApi.h>
#include <memory>
#include <string>

namespace kstw::media {

class KtAbstractVideoEncoder;
class KtAbstractAudioEncoder;

class KTMEDIA_API KtMediaFileWriterMP4 {
public:
    // The export always passes 0; every value gives the same file.
    enum StreamCompatibility : std::int32_t {
        CompatibilityDefault = 0,
    };

    KtMediaFileWriterMP4();
    // A writer that is initialised and not finished is aborted.
    ~KtMediaFileWriterMP4();
    KtMediaFileWriterMP4(const KtMediaFileWriterMP4&) = delete;
    KtMediaFileWriterMP4& operator=(const KtMediaFileWriterMP4&) = delete;

    // Creates the file, under a temporary name beside path until it is stopped (path keeps what it
    // held until then), and its multiplexer; bit 0 of flags forbids replacing an existing file.
    // Results: 0; 24 already initialised; 25 already finished; 22 the file exists and bit 0 is set;
    // 28 the file or the multiplexer cannot be made; 31 the multiplexer refuses its settings.
    int Initialize(const std::wstring& path, StreamCompatibility compatibility, int flags);
    // Connect initialised encoders. Results: 0; 23 not initialised; 7 no encoder; 30 an encoder made
    // for another writer, or a stream the multiplexer refuses.
    int SetVideoEncoder(KtAbstractVideoEncoder* encoder);
    int SetAudioEncoder(KtAbstractAudioEncoder* encoder);
    // Finishes the file once the encoders are stopped and gives it its name, replacing what had it.
    // Results: 0; 23 not initialised; 25 already finished; 26 no encoder connected; 2 the file
    // could not be completed (disk full, ...): it is removed and path keeps what it held.
    int Stop();
    // Gives the file up: the partial file is removed and path keeps what it held (nothing, or the
    // file that was there). 0, 23, 25 or 2.
    int Abort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media
