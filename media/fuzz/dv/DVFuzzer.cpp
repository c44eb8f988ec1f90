// The DV demultiplexer and decoder on arbitrary bytes handed over as one frame, as the AVI reader
// hands over its chunks: they must never read past the bytes given, and what they describe must
// agree with what they extract.
#include "dv/DVDecoder.h"
#include "dv/DVDemultiplexer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace kstw::media;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    // A copy of exactly the input, so that a read past it is a read past the allocation.
    const std::vector<std::uint8_t> frame(data, data + size);

    DVAudioDescription audio;
    if (DVDemultiplexer::DescribeAudio(frame.data(), frame.size(), audio)) {
        Require(audio.sampleRate > 0 && audio.channels > 0 && audio.bitsPerSample == 16 && audio.samples > 0);
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(audio.samples) * audio.channels);
        int samples = -1;
        Require(
            DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), pcm.data(), audio.samples, samples));
        Require(samples == audio.samples);
        DVAudioDescription again;
        std::vector<std::int16_t> whole;
        Require(DVDemultiplexer::ExtractAudio(frame.data(), frame.size(), again, whole));
        Require(again.samples == audio.samples && whole == pcm);
    }

    static DVDecoder decoder;
    DVFrameDescription picture;
    if (decoder.Describe(frame.data(), frame.size(), picture)) {
        Require(picture.width > 0 && picture.height > 0 &&
                static_cast<std::size_t>(picture.difFrameSize) <= size);
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(picture.width) * picture.height * 4);
        decoder.Decode(frame.data(), frame.size(), bgra.data(), picture.width, picture.height, FourChannels);
    }
    return 0;
}
