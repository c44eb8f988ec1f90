#pragma once
// Conforms a whole audio stream to a file of headerless, interleaved, signed 16-bit stereo PCM at
// the sample rate the caller chooses. The playback library's audio cache calls it on its worker
// thread; one conversion runs entirely on the calling thread.

#include <media/KtAbstractAudioStream.h>
#include <media/KtMediaApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kstw::media {

class KTMEDIA_API KtAudioConverter {
public:
    // Creates or truncates the file at path and writes the converted stream into it. Returns a
    // media result code: kMediaOk when the whole stream was written; kMediaConverterCreateFailed,
    // kMediaConverterSettingsRefused, kMediaConversionFailed, kMediaUnsupportedSampleLayout, or the
    // stream's own read code. After a failure the partly written file stays; the caller deletes it.
    static int Convert(const std::shared_ptr<KtAbstractAudioStream>& stream, const std::wstring& path,
                       std::uint32_t sampleRate);

    // The class has no state and no instances.
    KtAudioConverter& operator=(const KtAudioConverter&) { return *this; }

private:
    KtAudioConverter() = default;
};

} // namespace kstw::media
