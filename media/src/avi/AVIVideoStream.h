#pragma once
// The video stream of an AVI file: uncompressed (24- or 32-bit DIB rows) and DV frames are read
// and decoded here; any other compression is decoded through DShowReader. A frame chunk of zero
// bytes repeats the frame before it, as AVI players do.

#include "core/StreamBase.h"
#include "dv/DVDecoder.h"
#include "dv/DVDemultiplexer.h"

#include <dshow/DShowReader.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kstw::media {

class AVIRiffReader;
class AVIDirectShow;

class AVIVideoStream final : public VideoStreamBase {
public:
    // Reads the stream's format and sets the stream up. directShow is the file's DShowReader
    // session, needed only for compressions decoded through it (may be null otherwise). Throws
    // ReadVideoHeaderException, InvalidFileFormatException, ExtractFrameException or
    // DecodeFrameException when the stream cannot be used.
    AVIVideoStream(std::shared_ptr<AVIRiffReader> riff, std::shared_ptr<AVIDirectShow> directShow);
    ~AVIVideoStream() override;

    int GetFrame(int frame, KtImageChannels channels, std::uint8_t* buffer, int bufferBytes,
                 int* bytesWritten, int alpha) override;

    // For DV: 1 or 2 (type-1 'iavs' or type-2 'vids'); 0 for other compressions.
    KtDVAVIType DVType() const { return dvType_; }
    // For type-1 DV whose frames carry sound: its description, as frame 0 gives it.
    const std::optional<DVAudioDescription>& EmbeddedAudio() const { return embeddedAudio_; }

    // True when the compression is neither uncompressed nor DV, so that DShowReader decodes it.
    static bool NeedsDirectShow(std::uint32_t compression);

private:
    void SetUpUncompressed(const std::vector<std::uint8_t>& format);
    void SetUpDV(const std::vector<std::uint8_t>& format);
    void SetUpDirectShow(const std::vector<std::uint8_t>& format);

    // Where the picture of frame is stored: its own chunk, or the chunk of the nearest earlier frame
    // with data when its chunk is empty. Returns a media result code.
    int SourceFrame(int frame, std::uint64_t& offset, std::uint32_t& bytes);
    int ReadUncompressed(int frame, KtImageChannels channels, std::uint8_t* buffer);
    int ReadDV(int frame, KtImageChannels channels, std::uint8_t* buffer);
    int ReadDirectShow(int frame, KtImageChannels channels, std::uint8_t* buffer);

    std::shared_ptr<AVIRiffReader> riff_;
    std::shared_ptr<AVIDirectShow> directShow_;
    bool topDown_ = false;
    KtDVAVIType dvType_ = DVAVITypeUnknown;
    std::optional<DVAudioDescription> embeddedAudio_;
    std::unique_ptr<DVDecoder> dvDecoder_;
    // DShowReader stream index and the size of its frames; -1 and 0 until chosen.
    int dsStream_ = -1;
    int dsFrameBytes_ = 0;
    std::vector<std::uint8_t> scratch_;
};

} // namespace kstw::media
