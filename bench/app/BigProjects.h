#pragma once
// What the benchmarks of big projects share: a sequence of one-frame clips of one movie with sound
// (a picture on the video track and its sound on the audio track each, linked), and the peak and
// held resident memory of one step.

#include <TestMedia.h>

#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/VisualObject.h>

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <malloc.h>
#include <string>

namespace bigprojects {

// A movie with sound, a frame long, at path (made there once).
inline std::wstring Reel(const QString& path) {
    if (!QFile::exists(path)) {
        mediatest::MovieFixture movie;
        movie.container = "avi";
        movie.video = mediatest::VideoFixture{};
        movie.audio = mediatest::AudioFixture{};
        mediatest::WriteMovie(path.toStdString(), movie);
    }
    return path.toStdWString();
}

// Adds a sequence of count one-frame clips of the movie at reel to made, one after another.
inline void AddClips(const oxel::project::ProjectPtr& made, const std::wstring& reelPath, int count) {
    namespace project = oxel::project;
    const auto sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, count + 25);
    made->SetSequence(sequence);
    const project::MediaAssetPtr reel = made->Media().CreateMediaAsset(reelPath);
    made->Assets().AddAsset(reel);
    project::VideoTrack& video = *sequence->VideoTracks()[0];
    project::AudioTrack& audio = *sequence->AudioTracks()[0];
    for (int c = 0; c < count; ++c) {
        const auto picture = project::VisualObject::Create(reel, sequence);
        const auto sound = project::AudioObject::Create(reel, sequence);
        for (const project::SequenceObjectPtr& clip :
             {project::SequenceObjectPtr(picture), project::SequenceObjectPtr(sound)}) {
            clip->SetEndFrame(c + 1);
            project::AbstractSequenceTrack& track = clip == picture
                                                        ? static_cast<project::AbstractSequenceTrack&>(video)
                                                        : static_cast<project::AbstractSequenceTrack&>(audio);
            track.Objects().Insert(clip, c);
            clip->SetParentTrackID(track.ID());
            reel->AddInstance(project::AssetInstanceWeakPtr(clip));
        }
        picture->SetLinkedObjectID(sound->ID());
        sound->SetLinkedObjectID(picture->ID());
    }
}

inline std::int64_t StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::int64_t value = 0;
        if (key == field && status >> value)
            return value;
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Resident memory with what the allocator holds free given back first, so that a step's own
// allocations show as growth.
inline std::int64_t TrimmedResidentKilobytes() {
    malloc_trim(0);
    return StatusKilobytes("VmRSS:");
}

// The peak resident memory of a step over what was resident before it, and what the step leaves
// held (the project an open made, while the caller still holds it).
class MemoryWatch {
public:
    MemoryWatch() {
        before_ = TrimmedResidentKilobytes();
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from what is resident
    }
    void Report(benchmark::State& state, int assets) const {
        const double peak = double(StatusKilobytes("VmHWM:")) - double(before_);
        const double held = double(TrimmedResidentKilobytes()) - double(before_);
        state.counters["peak_MB"] = peak / 1024.0;
        state.counters["peak_KB_per_asset"] = peak / assets;
        state.counters["held_MB"] = held / 1024.0;
        state.counters["held_KB_per_asset"] = held / assets;
    }

private:
    std::int64_t before_ = 0;
};

} // namespace bigprojects
