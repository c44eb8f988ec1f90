#pragma once
// The audio stream of MCFile: PCM read through the shared importer under the shared lock.

#include "core/StreamBase.h"
#include <codecsdk/MCImporter.h>

#include <kcore/thread/KtCriticalSection.h>

#include <memory>

namespace kstw::media {

using codecsdk::MCImporter;

class MCAudioStream final : public AudioStreamBase {
public:
    MCAudioStream(std::shared_ptr<MCImporter> importer,
                  std::shared_ptr<kcore::thread::KtCriticalSection> lock);

    // Checks, in order: reader closed kMediaNotOpen; the request checks of every reader
    // (kMediaInvalidArgument, kMediaOutOfRange, kMediaBufferTooSmall); Dolby audio while AC-3
    // decoding is switched off kMediaUnsupportedSampleLayout; sound that cannot be read or decoded
    // (also sound a truncated file no longer holds) kMediaAudioUnreadable.
    int GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                   int* samplesRead) override;

    // Sample frames of one decoded AMR frame (the audio converter reads in such blocks); 0 for
    // every other codec.
    int DecodedFrameLength() const { return decodedFrameLength_; }

private:
    std::shared_ptr<MCImporter> importer_;
    std::shared_ptr<kcore::thread::KtCriticalSection> lock_;
    int decodedFrameLength_ = 0;
};

} // namespace kstw::media
