/*
 * Turns one audio stream into a flat PCM file during construction and afterwards answers requests
 * by offset arithmetic on that file. The constructor asks the reader for decoded samples, picks a
 * 16-bit output, names the codec and only then decodes, because decoding relies on the chosen
 * output and the channel count. A failed step throws, so an object that exists has a finished
 * sample file. Requests no longer touch the reader; they depend on the sample count and the file
 * that decoding left.
 */
#include "wm/WindowsMediaAudioStream.h"

#include "core/CodecInfo.h"
#include <windowsmedia/WMSyncReader.h>

#include <wintypes/MediaRecords.h>

#include <stdexcept>
#include <vector>

namespace kstw::media {

using namespace windowsmedia;

namespace {

// Format tags reported as AudioWMA. A tag that is neither one of these nor plain PCM makes the
// constructor throw.
constexpr std::uint16_t kWMAudioV2 = 0x0161;
constexpr std::uint16_t kWMAudioPro = 0x0162;
constexpr std::uint16_t kWMAudioLossless = 0x0163;

} // namespace

WindowsMediaAudioStream::WindowsMediaAudioStream(WMSyncReader& reader, std::uint16_t streamNumber,
                                                 const WMMediaType& type, std::uint32_t bitrate,
                                                 const std::wstring& tempFolder) {
    if (type.formatType != WMFormatType::WaveFormatEx)
        throw std::runtime_error("Invalid formatttype");
    // False asks for decoded samples. Protected content is tested before the general failure so
    // that it gets a message of its own.
    const HRESULT decoded = reader.SetReadStreamSamples(streamNumber, false);
    if (decoded == NS_E_PROTECTED_CONTENT)
        throw std::runtime_error("Stream is protected with DRM");
    if (wintypes::Failed(decoded))
        throw std::runtime_error("Cannot select uncompressed samples");

    // Only the low byte counts; streams the output cannot carry were refused when choosing it.
    channelCount_ = static_cast<std::uint8_t>(type.wave.nChannels & 0xFF);
    sampleRate_ = type.wave.nSamplesPerSec;
    // The full 16-bit count goes in here, not the low byte: 258 channels reduce to 2, yet an
    // output has to offer 258 to be accepted.
    SelectOutput(reader, streamNumber, type.wave.nChannels);
    bitsPerSample_ = 16;

    // An unknown tag throws here, before a temporary file is made.
    switch (type.wave.wFormatTag) {
    case kWMAudioV2:
    case kWMAudioPro:
    case kWMAudioLossless:
        codec_ = AudioWMA;
        codecInfo_ = std::make_shared<GenericCodecInfo>("Windows Media Audio", static_cast<double>(bitrate));
        break;
    case wintypes::WAVE_FORMAT_PCM:
        codec_ = AudioPCM;
        codecInfo_ = std::make_shared<UncompressedCodecInfo>("Uncompressed PCM");
        break;
    default:
        throw std::runtime_error("Codec not supported");
    }

    Decode(reader, streamNumber, tempFolder);
}

void WindowsMediaAudioStream::SelectOutput(WMSyncReader& reader, std::uint16_t streamNumber, int channels) {
    std::uint32_t output = 0;
    if (wintypes::Failed(reader.GetOutputNumberForStream(streamNumber, &output)))
        throw std::runtime_error("Cannot get output number");
    if (channels > 2) {
        // Otherwise the decoder folds the channels down to stereo.
        reader.SetOutputSetting(output, "EnableDiscreteOutput", 1);
        reader.SetOutputSetting(output, "SpeakerConfig", 6);
    }
    std::uint32_t count = 0;
    if (wintypes::Failed(reader.GetOutputFormatCount(output, &count)))
        throw std::runtime_error("Cannot get output format count");
    for (std::uint32_t i = 0; i < count; ++i) {
        WMMediaType format;
        if (wintypes::Failed(reader.GetOutputFormat(output, i, &format)))
            throw std::runtime_error("Cannot get output props");
        if (format.formatType != WMFormatType::WaveFormatEx)
            continue;
        const wintypes::WAVEFORMATEX& wave = format.wave;
        // PCM may be announced directly or as the sub-format of the extensible form; both count.
        const bool pcm = wave.wFormatTag == wintypes::WAVE_FORMAT_PCM ||
                         (wave.wFormatTag == wintypes::WAVE_FORMAT_EXTENSIBLE &&
                          format.waveSubFormat == wintypes::WAVE_FORMAT_PCM);
        // Equal channel counts and 16 bits are what let Decode take a frame as channels times 2
        // bytes.
        if (pcm && wave.nChannels == channels && wave.wBitsPerSample == 16) {
            if (wintypes::Failed(reader.SetOutputProps(output, format)))
                throw std::runtime_error("Cannot select uncompressed 16-bit PCM output format");
            return;
        }
    }
    throw std::runtime_error("Cannot select uncompressed 16-bit PCM output format");
}

void WindowsMediaAudioStream::Decode(WMSyncReader& reader, std::uint16_t streamNumber,
                                     const std::wstring& tempFolder) {
    // A count of 256 has a low byte of 0, which would make the division at the end of this method
    // divide by zero.
    if (channelCount_ == 0 || sampleRate_ == 0)
        throw std::runtime_error("Cannot select uncompressed 16-bit PCM output format");
    decoded_ = std::make_unique<shim::TempFile>(tempFolder);
    if (wintypes::Failed(reader.SetRange(0, 0)))
        throw std::runtime_error("Cannot set range on reader");
    std::vector<std::uint8_t> sample;
    // Everything up to the first sample the reader cannot give: the end of the stream, or damage
    // that stops its decoder, after which the stream holds what came before.
    while (wintypes::Succeeded(reader.GetNextSample(streamNumber, sample, nullptr))) {
        if (!decoded_->Append(sample.data(), sample.size()))
            throw std::runtime_error("Cannot write decoded audio");
    }
    // Rounds down, so a partial last frame is not counted: 4002 stereo bytes give 1000 frames and
    // leave 2 bytes out of reach.
    sampleCount_ = decoded_->Size() / (static_cast<std::uint64_t>(channelCount_) * 2);
}

// Delivers all of count or an error; samplesRead is written only on success.
int WindowsMediaAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                                        int* samplesRead) {
    const int checked = CheckSampleRequest(start, count, buffer, bufferBytes);
    if (checked != kMediaOk)
        return checked;
    const auto frameBytes = static_cast<std::uint64_t>(SampleFrameBytes());
    // The file has no header, so frame 0 starts at byte 0; with 4-byte frames, start 100 reads
    // from byte 400.
    const std::uint64_t offset = static_cast<std::uint64_t>(start) * frameBytes;
    if (!decoded_->ReadAt(offset, buffer, static_cast<std::size_t>(count) * frameBytes))
        return kMediaAudioUnreadable;
    if (samplesRead != nullptr)
        *samplesRead = count;
    return kMediaOk;
}

} // namespace kstw::media
