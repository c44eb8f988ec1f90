#pragma once
// Writes the AVI files of the export: one video stream (DV or uncompressed) and one 16-bit PCM audio
// stream, interleaved by time, with OpenDML indexes and extension RIFF chunks beyond 4 GiB. The
// AVI encoders add their streams and write their chunks through the writer's Muxer.

#include <media/KtMediaApi.h>
#include <memory>
#include <string>

namespace kstw::media {

class KtAbstractVideoEncoder;
class KtAbstractAudioEncoder;

class KTMEDIA_API KtMediaFileWriterAVI {
public:
    KtMediaFileWriterAVI();
    // A writer that is initialised and not finished completes the file as far as it was written,
    // under its name only where no file had that name.
    ~KtMediaFileWriterAVI();
    KtMediaFileWriterAVI(const KtMediaFileWriterAVI&) = delete;
    KtMediaFileWriterAVI& operator=(const KtMediaFileWriterAVI&) = delete;

    // Creates the file, under a temporary name beside path until it is stopped: path keeps what it
    // held until then. Bit 0 of flags forbids replacing an existing one. Results: 0; 24 already
    // initialised; 25 already finished (a writer makes one file); 22 the file exists and bit 0 is
    // set; 14 the file cannot be created.
    int Initialize(const std::wstring& path, int flags);
    // Connect the encoders whose streams the file holds. Results: 0; 23 not initialised; 7 no
    // encoder; 30 an encoder made for another writer.
    int SetVideoEncoder(KtAbstractVideoEncoder* encoder);
    int SetAudioEncoder(KtAbstractAudioEncoder* encoder);
    // Finishes the file (the encoders are stopped first) and gives it its name, replacing what had it.
    // Results: 0; 23 not initialised; 25 already finished; 26 no encoder connected; 2 the file
    // could not be completed (disk full, ...): it is removed and path keeps what it held.
    int Stop();
    // Gives the file up: the partial file is removed and path keeps what it held (nothing, or the
    // file that was there). 0, 23 or 25.
    int Abort();

    // The multiplexer the AVI encoders write through.
    void* Muxer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kstw::media
