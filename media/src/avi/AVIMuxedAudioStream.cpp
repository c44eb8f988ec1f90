#include "avi/AVIMuxedAudioStream.h"

#include "avi/AVIRiffReader.h"
#include "avi/AVIVideoStream.h"
#include "core/CodecInfo.h"
#include "core/MediaExceptions.h"
#include "dv/DVDecoder.h"
#include "dv/DVDemultiplexer.h"

#include <media/KtMediaResult.h>

#include <stdexcept>
#include <vector>

namespace kstw::media {

AVIMuxedAudioStream::AVIMuxedAudioStream(AVIRiffReader& riff, int frameCount,
                                         const DVAudioDescription& format, const std::wstring& tempFolder) {
    if (format.channels == 0 || format.sampleRate == 0 || format.bitsPerSample != 16)
        throw ExtractFrameException();
    sampleRate_ = format.sampleRate;
    channelCount_ = format.channels;
    bitsPerSample_ = format.bitsPerSample;
    codec_ = AudioPCM;
    codecInfo_ = std::make_shared<UncompressedCodecInfo>("Uncompressed PCM");

    file_ = std::make_unique<shim::TempFile>(tempFolder);
    std::vector<std::uint8_t> frame;
    std::vector<std::int16_t> samples;
    std::size_t previousSamples = 0;
    // Frames are read one at a time, so a huge claimed frame count fails at the first frame that is
    // not there instead of reserving room for all of them.
    for (int f = 0; f < frameCount; ++f) {
        AVIChunkLocation location;
        if (wintypes::Failed(riff.LocateVideoFrame(f, location)))
            throw ExtractFrameException();
        samples.clear();
        if (location.bytes == 0) {
            // An empty chunk repeats the previous picture; its sound is silence of the same length,
            // so that the audio keeps in step with the pictures.
            samples.assign(previousSamples, 0);
        } else {
            if (location.bytes < DVDecoder::kMinFrameBytes)
                throw ExtractFrameException();
            const std::size_t bytes = std::min<std::size_t>(location.bytes, DVDecoder::kMaxFrameBytes);
            frame.resize(bytes);
            if (!riff.ReadAt(location.offset, frame.data(), bytes))
                throw ExtractFrameException();
            DVAudioDescription audio;
            if (!DVDemultiplexer::ExtractAudio(frame.data(), bytes, audio, samples) ||
                audio.channels != format.channels)
                throw ExtractFrameException();
            previousSamples = samples.size();
        }
        if (!samples.empty() && !file_->Append(samples.data(), samples.size() * sizeof(std::int16_t)))
            throw std::runtime_error("Cannot write the temporary audio file");
    }
    sampleCount_ = file_->Size() / static_cast<std::uint64_t>(SampleFrameBytes());
}

AVIMuxedAudioStream::~AVIMuxedAudioStream() = default;

int AVIMuxedAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                                    int* samplesRead) {
    // The samples are in the temporary file, which outlives the reader: no "not open" answer here.
    if (const int check = CheckSampleRequest(start, count, buffer, bufferBytes); check != kMediaOk)
        return check;
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(SampleFrameBytes());
    if (!file_->ReadAt(static_cast<std::uint64_t>(start) * frameBytes, buffer,
                       static_cast<std::size_t>(count) * static_cast<std::size_t>(frameBytes)))
        return kMediaAudioUnreadable;
    if (samplesRead != nullptr)
        *samplesRead = count;
    return kMediaOk;
}

} // namespace kstw::media
