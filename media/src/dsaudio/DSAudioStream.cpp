/*
 * Turns one compressed audio stream into a flat PCM file and answers requests by reading at
 * computed offsets. The constructor does all the work with the handle: it picks the stream, then
 * pulls its blocks in order into the temporary file. The sample count comes from the bytes
 * actually written, not from any duration the source declares. After that, requests need only the
 * file and the format fields.
 */
#include "dsaudio/DSAudioStream.h"

#include "core/CodecInfo.h"
#include "core/MediaExceptions.h"
#include "shim/MediaPaths.h"

#include <wintypes/HResult.h>

#include <vector>

namespace kstw::media {

namespace {

// Blocks are taken into a buffer of this size, grown for any larger block so that none is cut.
constexpr std::int32_t kBlockBufferBytes = 65536;

} // namespace

DSAudioStream::DSAudioStream(DSHandle handle, const std::wstring& tempFolder, bool mp3)
    : tempFolder_(tempFolder.empty() ? shim::SystemTempFolder() : tempFolder), mp3_(mp3) {
    // Must run before Decode, which needs the stream index and the sample frame size set here.
    ChooseStream(handle);
    codec_ = mp3_ ? AudioMPEGLayer3 : AudioDecodedOther;
    // The mp3 flag affects only these labels; decoding is the same either way.
    codecInfo_ =
        std::make_shared<UnknownCodecInfo>(mp3_ ? "MPEG Audio Layer-3 (MP3)" : "DirectShow Audio Decoder");
    if (Decode(handle) != kMediaOk)
        throw InvalidFileFormatException();
}

DSAudioStream::~DSAudioStream() = default;

void DSAudioStream::ChooseStream(DSHandle handle) {
    const int count = DS_GetStreamCount(handle);
    for (int i = 0; i < count; ++i) {
        DSMediaType type{};
        if (wintypes::Failed(DS_GetStreamType(handle, i, &type)))
            throw ReadAudioHeaderException();
        if (type.majortype != DS_MEDIATYPE_Audio)
            continue;
        // The first audio stream is final: if it cannot be enabled or has an unusable format, the
        // open fails and later audio streams are not tried.
        if (wintypes::Failed(DS_EnableStream(handle, i, 1)) || type.formattype != DS_FORMAT_WaveFormatEx)
            throw ReadAudioHeaderException();
        const wintypes::WAVEFORMATEX& wave = type.waveFormat;
        // Sample frames are counted and addressed in whole bytes, and durations divide by the rate.
        if (wave.nSamplesPerSec == 0 || wave.nChannels == 0 || wave.nChannels > 0xFF ||
            wave.wBitsPerSample == 0 || wave.wBitsPerSample > 0xFF || wave.wBitsPerSample % 8 != 0)
            throw ReadAudioHeaderException();
        streamIndex_ = i;
        sampleRate_ = wave.nSamplesPerSec;
        bitsPerSample_ = static_cast<std::uint8_t>(wave.wBitsPerSample);
        channelCount_ = static_cast<std::uint8_t>(wave.nChannels);
        return;
    }
    throw InvalidFileFormatException();
}

int DSAudioStream::Decode(DSHandle handle) {
    if (wintypes::Failed(DS_SetPosition(handle, streamIndex_, 0, -1)))
        return kMediaAudioUnreadable;
    // Made only once positioning has worked, so a refused stream leaves no file behind.
    decoded_ = std::make_unique<shim::TempFile>(tempFolder_);

    std::vector<std::uint8_t> block(kBlockBufferBytes);
    for (;;) {
        std::int32_t size = 0;
        std::int64_t time = 0;
        // The stream ends at the first failing call: its end, or a decoding error that the
        // library has logged. What arrived until then is kept.
        if (wintypes::Failed(DS_GetNextFrame(handle, streamIndex_, nullptr, 0, &size, &time)))
            break;
        // The buffer only grows, so one large block serves all smaller ones after it.
        if (size > static_cast<std::int32_t>(block.size()))
            block.resize(static_cast<std::size_t>(size));
        if (wintypes::Failed(DS_GetNextFrame(handle, streamIndex_, block.data(),
                                             static_cast<std::int32_t>(block.size()), &size, &time)))
            break;
        // A full disk must not pass for a short file.
        if (size > 0 && !decoded_->Append(block.data(), static_cast<std::size_t>(size)))
            throw InvalidFileFormatException();
    }
    // Whole sample frames only: with 16-bit stereo a frame is 4 bytes, so 10 bytes give 2 samples
    // and the last 2 bytes are not counted. ChooseStream has ruled out a zero divisor. A stream
    // that yields no data still opens, with 0 samples.
    sampleCount_ = decoded_->Size() / static_cast<std::uint64_t>(SampleFrameBytes());
    return kMediaOk;
}

int DSAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                              int* samplesRead) {
    if (const int refused = CheckSampleRequest(start, count, buffer, bufferBytes); refused != kMediaOk)
        return refused;
    // On failure samplesRead is left untouched; on success it equals count, as partial reads are
    // not reported.
    if (const int failed = ReadDecodedSamples(*decoded_, start, count, SampleFrameBytes(), buffer);
        failed != kMediaOk)
        return failed;
    if (samplesRead != nullptr)
        *samplesRead = count;
    return kMediaOk;
}

int ReadDecodedSamples(const shim::TempFile& file, std::int64_t start, int count, int frameBytes,
                       std::uint8_t* buffer) {
    // Negative values must be refused before the casts below, which would turn them into huge
    // unsigned numbers.
    if (start < 0 || count < 0 || frameBytes <= 0)
        return kMediaAudioUnreadable;
    // Widened before multiplying: start 600,000,000 at 4 bytes gives offset 2,400,000,000, too
    // large for a 32-bit int.
    const auto offset = static_cast<std::uint64_t>(start) * static_cast<std::uint64_t>(frameBytes);
    const auto bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(frameBytes);
    return file.ReadAt(offset, buffer, bytes) ? kMediaOk : kMediaAudioUnreadable;
}

} // namespace kstw::media
