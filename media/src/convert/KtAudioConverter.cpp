#include <media/KtAudioConverter.h>

#include <media/KtMediaResult.h>

#include "convert/AudioConverterSettings.h"
#include "convert/AudioResampler.h"
#include "convert/BufferedFileWriter.h"
#include "mc/MCAudioStream.h"
#include "shim/MediaPaths.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kstw::media {

namespace {

constexpr int kChunkFrames = 100;

// Spreads n mono samples of whole bytes at the front of buffer over n stereo frames with equal
// channels, from the last sample back so that nothing is overwritten before it is read.
bool DoubleMono(std::vector<std::uint8_t>& buffer, int n, int bits) {
    if (bits <= 0 || bits % 8 != 0 || bits > 32)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(bits / 8);
    for (int i = n - 1; i >= 0; --i) {
        const std::size_t from = static_cast<std::size_t>(i) * bytes;
        const std::size_t to = 2 * from;
        // The right copy first: for i > 0 it lies past the sample, the left one may overlap it.
        std::memmove(buffer.data() + to + bytes, buffer.data() + from, bytes);
        std::memmove(buffer.data() + to, buffer.data() + from, bytes);
    }
    return true;
}

// Reads the stream chunk by chunk into the converter. Returns a media result code.
int Feed(KtAbstractAudioStream& stream, AudioResampler& converter, const AudioConverterSettings& settings,
         bool mono, int chunk) {
    const int bits = stream.BitsPerSample();
    const std::size_t frameBytes = static_cast<std::size_t>(bits / 8) * settings.inputChannels;
    std::vector<std::uint8_t> buffer(frameBytes * static_cast<std::size_t>(chunk));
    std::int64_t position = 0;
    std::uint64_t remaining = stream.SampleCount();
    while (remaining > 0) {
        const int n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(chunk), remaining));
        int read = 0;
        const int result =
            stream.GetSamples(position, n, buffer.data(), static_cast<int>(buffer.size()), &read);
        if (result != kMediaOk)
            return result;
        if (read != n)
            return kMediaConversionFailed;
        if (mono && !DoubleMono(buffer, n, bits))
            return kMediaUnsupportedSampleLayout;
        if (!converter.Push(buffer.data(), frameBytes * static_cast<std::size_t>(n)))
            throw std::runtime_error("Cannot finish audio conversion");
        position += n;
        remaining -= static_cast<std::uint64_t>(n);
    }
    if (!converter.Flush())
        throw std::runtime_error("Cannot finish audio conversion");
    return kMediaOk;
}

} // namespace

int KtAudioConverter::Convert(const std::shared_ptr<KtAbstractAudioStream>& stream, const std::wstring& path,
                              std::uint32_t sampleRate) {
    if (!stream)
        return kMediaInvalidArgument;
    try {
        const int channels = stream->ChannelCount();
        const bool mono = channels == 1;
        AudioConverterSettings settings;
        settings.inputChannels = static_cast<std::uint8_t>(mono ? 2 : channels);
        settings.inputBits = stream->BitsPerSample();
        settings.inputChannelMask = ChannelMaskFor(settings.inputChannels);
        settings.inputRate = stream->SampleRate();
        settings.outputRate = sampleRate;
        if (!CheckSettings(settings))
            return kMediaConverterSettingsRefused;

        AudioResampler converter;
        BufferedFileWriter output;
        try {
            if (!converter.Create(settings))
                throw std::runtime_error("Cannot create audio converter");
            const auto fsPath = shim::FsPath(path);
            if (!fsPath || !output.Open(*fsPath))
                throw std::runtime_error("Cannot open output file buffer");
            if (!converter.Init(output))
                throw std::runtime_error("Cannot initialise converter");
        } catch (const std::runtime_error&) {
            return kMediaConverterCreateFailed;
        }

        // AMR is read one codec frame at a time.
        int chunk = kChunkFrames;
        if (stream->Codec() == AudioAMR) {
            if (const auto* mc = dynamic_cast<const MCAudioStream*>(stream.get());
                mc && mc->DecodedFrameLength() > 0)
                chunk = mc->DecodedFrameLength();
        }

        int result = kMediaOk;
        try {
            result = Feed(*stream, converter, settings, mono, chunk);
        } catch (const std::runtime_error&) {
            result = kMediaConversionFailed;
        }
        // The file keeps what was converted; a file that could not be completed is a failure even
        // when every block was accepted.
        if (!output.Done() && result == kMediaOk)
            result = kMediaConversionFailed;
        return result;
    } catch (const std::exception&) {
        return kMediaUnexpected;
    }
}

} // namespace kstw::media
