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

    // Checks, in order: reader closed 11; the request checks of every reader (7, 8, 12); Dolby
    // audio while AC-3 decoding is switched off 13; a read that yields nothing 17.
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
