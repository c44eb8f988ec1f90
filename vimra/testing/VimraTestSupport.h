#pragma once
// Fixtures of the Vimra suite: WAV files with samples the test chooses, projects with a sequence at
// a chosen rate, and media assets read from those files by the media library.

#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vimratest {

// Sample value of channel at frame: 16-bit signed, or 8-bit unsigned (0..255).
using SampleFunction = std::function<int(std::int64_t frame, int channel)>;

inline void WriteWav(const std::filesystem::path& path, int rate, int channels, int bits, std::int64_t frames,
                     const SampleFunction& sample) {
    const int bytesPerSample = bits / 8;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * bytesPerSample);
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * bytesPerSample), 4);
    put(static_cast<std::uint32_t>(channels * bytesPerSample), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    tag("data");
    put(dataBytes, 4);
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            put(static_cast<std::uint32_t>(sample(f, c)), bytesPerSample);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

inline SampleFunction Constant(int left, int right) {
    return [left, right](std::int64_t, int channel) { return channel == 0 ? left : right; };
}

// A project whose sequence runs at fps with sampleRate, frames long.
inline oxel::project::ProjectPtr MakeProject(oxel::project::AudioSamplingRate sampleRate, double fps = 30.0,
                                             int frames = 300) {
    auto project = oxel::project::Project::Create(nullptr);
    auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, frames);
    sequence->Settings().SetAudioSampleRate(sampleRate);
    sequence->Settings().SetFrameRate(fps);
    project->SetSequence(sequence);
    return project;
}

// A media asset of the file, listed in the project.
inline oxel::project::MediaAssetPtr AddMedia(const oxel::project::ProjectPtr& project,
                                             const std::filesystem::path& path) {
    auto asset = project->Media().CreateMediaAsset(path.wstring());
    project->Assets().AddAsset(asset);
    return asset;
}

} // namespace vimratest
