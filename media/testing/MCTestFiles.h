/*
 * Shortens the set-up of reader tests: Video and Audio describe a fixture, OpenMC opens a file by
 * path, and VideoOf and AudioOf pick out its streams.
 */
#pragma once
// Helpers shared by the codec-SDK reader tests: opening a fixture with MCFile and reaching its
// streams with their concrete types.

#include "mc/MCAudioStream.h"
#include "mc/MCFile.h"
#include "mc/MCVideoStream.h"
#include "shim/MediaPaths.h"

#include "TestMedia.h"
#include "WidePath.h"

#include <memory>
#include <string>

namespace mctest {

using mediatest::Wide;

inline std::unique_ptr<kstw::media::MCFile> OpenMC(const std::filesystem::path& path) {
    auto file = std::make_unique<kstw::media::MCFile>(Wide(path));
    file->Open();
    return file;
}

// The result is empty when the file has no video stream or when the stream is of another class, so
// a test checks it before use.
inline std::shared_ptr<kstw::media::MCVideoStream> VideoOf(const kstw::media::KtAbstractMediaFile& file) {
    return std::dynamic_pointer_cast<kstw::media::MCVideoStream>(file.FindStream(kstw::media::StreamVideo));
}

inline std::shared_ptr<kstw::media::MCAudioStream> AudioOf(const kstw::media::KtAbstractMediaFile& file) {
    return std::dynamic_pointer_cast<kstw::media::MCAudioStream>(file.FindStream(kstw::media::StreamAudio));
}

inline mediatest::VideoFixture Video(const std::string& codec, int width = 64, int height = 48,
                                     int frames = 10) {
    mediatest::VideoFixture spec;
    spec.codec = codec;
    spec.width = width;
    spec.height = height;
    spec.frames = frames;
    return spec;
}

// The fixture takes the rate before the channels, the reverse of the parameters here; swapping
// them in the braces would still compile.
inline mediatest::AudioFixture Audio(const std::string& codec, int channels = 2, std::int64_t samples = 19200,
                                     int rate = 48000) {
    return mediatest::AudioFixture{codec, rate, channels, samples};
}

} // namespace mctest
