#include "wav/WAVAudioStream.h"

#include "core/CodecInfo.h"
#include "core/MediaExceptions.h"
#include "wav/RiffChunkReader.h"

#include <wintypes/MediaRecords.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace kstw::media {

namespace {

using wintypes::FourCC;
using wintypes::ReadLE16;
using wintypes::ReadLE32;

// The PCM part of the format: tag, channels, rate, bytes per second, block align, bits.
constexpr std::size_t kPCMFormatBytes = 16;
// The extensible format's tail after the PCM part: extra size, valid bits, channel mask, sub-format.
constexpr std::size_t kExtensibleTailBytes = 24;
// The sub-format GUID of PCM samples: the tag 0x0001 in front of the fixed media-subtype suffix.
constexpr std::uint8_t kPCMSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Whether an extensible format's tail describes integer PCM that fills its containers (or fewer
// valid bits, still stored in whole containers): samples read exactly as plain PCM's are.
bool ExtensibleTailIsPCM(const std::uint8_t* tail, std::uint16_t containerBits) {
    const std::uint16_t extraBytes = ReadLE16(tail);
    const std::uint16_t validBits = ReadLE16(tail + 2);
    return extraBytes >= kExtensibleTailBytes - 2 && validBits <= containerBits &&
           std::equal(std::begin(kPCMSubFormat), std::end(kPCMSubFormat), tail + 8);
}

} // namespace

WAVAudioStream::WAVAudioStream(std::shared_ptr<RiffChunkReader> file) : file_(std::move(file)) {
    if (!file_ || !file_->IsOpen())
        throw ReadAudioHeaderException();
    RiffChunkReader& reader = *file_;

    RiffChunk riff;
    if (!reader.Seek(0) || !reader.Descend(riff) || riff.id != FourCC("RIFF") ||
        riff.formType != FourCC("WAVE"))
        throw ReadAudioHeaderException();
    // A 'RIFF' chunk may claim more than the file holds: a recording cut short keeps the header it
    // was started with. The chunk search is bounded by the file's end, and a read of the missing
    // samples fails on its own.
    const std::uint64_t afterWave = reader.Position();

    RiffChunk fmt;
    if (!reader.FindChunk(FourCC("fmt "), fmt, riff) || fmt.size < kPCMFormatBytes || fmt.End() > riff.End())
        throw ReadAudioHeaderException();
    std::uint8_t format[kPCMFormatBytes];
    if (!reader.ReadExactly(format, sizeof format))
        throw ReadAudioHeaderException();
    const std::uint16_t tag = ReadLE16(format);
    const std::uint16_t channels = ReadLE16(format + 2);
    const std::uint32_t rate = ReadLE32(format + 4);
    const std::uint16_t blockAlign = ReadLE16(format + 12);
    const std::uint16_t bits = ReadLE16(format + 14);
    // A header that describes no sound is broken; a well-formed one of a kind not read here (any
    // encoding but integer PCM, plain or in the extensible form) is refused as unsupported.
    if (channels == 0 || rate == 0 || bits == 0)
        throw ReadAudioHeaderException();
    if (tag == wintypes::WAVE_FORMAT_EXTENSIBLE) {
        std::uint8_t tail[kExtensibleTailBytes];
        if (fmt.size < kPCMFormatBytes + kExtensibleTailBytes || !reader.ReadExactly(tail, sizeof tail))
            throw ReadAudioHeaderException();
        if (!ExtensibleTailIsPCM(tail, bits))
            throw InvalidFileFormatException();
    } else if (tag != wintypes::WAVE_FORMAT_PCM) {
        throw InvalidFileFormatException();
    }
    // Whole bytes only: a 12- or 20-bit sample cut to bits / 8 bytes would misread every frame. The
    // stream reports channels and bits in 8 bits each, so larger values cannot be described.
    const bool representable = channels <= std::numeric_limits<std::uint8_t>::max() &&
                               bits <= std::numeric_limits<std::uint8_t>::max();
    if (bits % 8 != 0 || !representable)
        throw InvalidFileFormatException();
    if (blockAlign != channels * (bits / 8))
        throw ReadAudioHeaderException();

    sampleRate_ = rate;
    channelCount_ = static_cast<std::uint8_t>(channels);
    bitsPerSample_ = static_cast<std::uint8_t>(bits);
    codec_ = AudioPCM;
    codecInfo_ = std::make_shared<UncompressedCodecInfo>("Uncompressed PCM");

    // 'data' may come before 'fmt ': both are searched from just after 'WAVE'.
    RiffChunk data;
    if (!reader.Ascend(fmt) || !reader.Seek(afterWave) || !reader.FindChunk(FourCC("data"), data, riff))
        throw ReadAudioHeaderException();
    dataOffset_ = data.dataOffset;
    dataEnd_ = std::min(data.End(), riff.End());
    // A size that is no multiple of the frame size leaves a partial frame that is never read.
    sampleCount_ = data.size / static_cast<std::uint64_t>(SampleFrameBytes());
}

int WAVAudioStream::GetSamples(std::int64_t start, int count, std::uint8_t* buffer, int bufferBytes,
                               int* samplesRead) {
    if (!file_->IsOpen())
        return kMediaNotOpen;
    if (const int refused = CheckSampleRequest(start, count, buffer, bufferBytes); refused != kMediaOk)
        return refused;
    // start + count <= SampleCount, so these stay below the 32-bit chunk size.
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(SampleFrameBytes());
    const std::uint64_t offset = dataOffset_ + static_cast<std::uint64_t>(start) * frameBytes;
    const std::uint64_t needed = static_cast<std::uint64_t>(count) * frameBytes;
    if (offset > dataEnd_ || dataEnd_ - offset < needed)
        return kMediaAudioUnreadable;
    if (!file_->Seek(offset) || !file_->ReadExactly(buffer, static_cast<std::size_t>(needed)))
        return kMediaAudioUnreadable;
    if (samplesRead != nullptr)
        *samplesRead = count;
    return kMediaOk;
}

} // namespace kstw::media
