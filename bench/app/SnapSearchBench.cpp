// The snap search as every mouse move of a timeline drag runs it: FindCompositionSnap over a
// composite shot of 2 and of 200 layers and FindSequenceSnap over a sequence of 8 tracks of 200
// clips each, at a zoom of ten frames per ten pixels, at positions spread over the whole timeline.
// Both sides of the composition pair walk the shot's own layers, as no index of their edges is
// kept: the search reads each layer's start and end, tests it against the window and the excluded
// layers, and keeps the nearest edge and the layers at it, then weighs the ends, the in and out
// points and the playhead; the bare baseline reads the same two frames of each layer through the
// same list, keeps the nearest edge and point and hands back the layer at the edge. The sequence
// baseline walks the same edges and points kept in plain arrays. The ratio is the cost of the
// candidate bookkeeping and the clip look-ups per mouse move.

#include "InterleavedRuns.h"

#include <common/timeline/Snapping.h>

#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/PointLayer.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdlib>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

constexpr double kUnitsPerPixel = 40.0; // a snap distance of 10 frames
constexpr int kTracksOfEachKind = 4;
constexpr int kClipsPerTrack = 200;
constexpr int kClipFrames = 10;
constexpr int kClipStride = 15;
constexpr int kPositions = 257;

struct Span {
    int start;
    int end;
};

// The nearest of the edges and points within the distance, as the searches find it: 0 when there
// is none.
int BareNearest(const std::vector<Span>& spans, const std::vector<int>& points, int position, int distance,
                int& frame) {
    long best = LONG_MAX;
    for (const Span& span : spans) {
        const long ds = std::labs(static_cast<long>(span.start) - position);
        const long de = std::labs(static_cast<long>(span.end) - position);
        const long d = de < ds ? de : ds;
        if (d < distance && d <= best) {
            best = d;
            frame = de < ds ? span.end : span.start;
        }
    }
    for (int point : points) {
        const long d = std::labs(static_cast<long>(point) - position);
        if (d < distance && d <= best) {
            best = d;
            frame = point;
        }
    }
    return best == LONG_MAX ? 0 : 1;
}

std::vector<int> Positions(int length) {
    std::vector<int> positions;
    for (int i = 0; i < kPositions; ++i)
        positions.push_back(static_cast<int>(static_cast<long>(length) * i / kPositions));
    return positions;
}

struct Shot {
    explicit Shot(int layerCount) {
        shot = project::CompositionAsset::Create(L"Bench", project::AudioVideoSettings::Preset_HD720_25,
                                                 layerCount * 7 + 40);
        for (int i = 0; i < layerCount; ++i) {
            project::LayerPtr layer = project::PointLayer::Create(L"P");
            const int start = i * 7;
            layer->SetEndFrame(start + 30 + (i % 11));
            layer->SetStartFrame(start);
            shot->AddLayer(layer);
            spans.push_back({layer->StartFrame(), layer->EndFrame()});
        }
        shot->SetInPoint(100);
        shot->SetOutPoint(layerCount * 7);
        shot->SetCurrentTimeIndicator(1234);
        points = {0, shot->Settings().FrameCount(), shot->InPoint(), shot->OutPoint(),
                  shot->CurrentTimeIndicator()};
        positions = Positions(shot->Settings().FrameCount());
    }
    project::CompositionAssetPtr shot;
    std::vector<Span> spans;
    std::vector<int> points;
    std::vector<int> positions;
};

struct Sequence {
    explicit Sequence(int) {
        const int length = kClipsPerTrack * kClipStride + 20;
        sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, length);
        solid = project::SolidAsset::Create(L"Grey", {0.5f, 0.5f, 0.5f, 1.0f}, 320, 240, project::PAR_Square);
        for (int t = 1; t < kTracksOfEachKind; ++t) {
            sequence->AddVideoTrack(project::VideoTrack::Create(sequence, L"Video"));
            sequence->AddAudioTrack(project::AudioTrack::Create(sequence, L"Audio"));
        }
        int track = 0;
        for (const project::VideoTrackPtr& video : sequence->VideoTracks())
            Fill(*video, track++, [&] { return project::VisualObject::Create(solid, sequence); });
        for (const project::AudioTrackPtr& audio : sequence->AudioTracks())
            Fill(*audio, track++, [&] { return project::AudioObject::Create(solid, sequence); });
        sequence->SetInPoint(40);
        sequence->SetOutPoint(length - 40);
        sequence->SetCurrentTimeIndicator(777);
        points = {0, sequence->Settings().FrameCount(), sequence->InPoint(), sequence->OutPoint(),
                  sequence->CurrentTimeIndicator()};
        positions = Positions(length);
    }
    template <class Track, class Make> void Fill(Track& track, int index, Make make) {
        for (int i = 0; i < kClipsPerTrack; ++i) {
            auto clip = make();
            const int start = i * kClipStride + index;
            clip->SetEndFrame(kClipFrames);
            track.Objects().Insert(clip, start);
            clip->SetParentTrackID(track.ID());
            spans.push_back({clip->StartFrame(), clip->EndFrame()});
        }
    }
    project::EditorSequencePtr sequence;
    project::SolidAssetPtr solid;
    std::vector<Span> spans;
    std::vector<int> points;
    std::vector<int> positions;
};

// Runs search(fixture, position, frame) at the fixture's positions in turn.
// The fixture is made with the benchmark's argument.
template <class Fixture, class Search> void Measure(benchmark::State& state, Search search) {
    const Fixture fixture(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state) {
        int frame = -1;
        benchmark::DoNotOptimize(
            search(fixture, fixture.positions[next++ % fixture.positions.size()], frame));
        benchmark::DoNotOptimize(frame);
    }
}

void CompositionSnap(benchmark::State& state) {
    Measure<Shot>(state, [](const Shot& f, int position, int& frame) {
        QList<project::LayerPtr> layers;
        return FindCompositionSnap(f.shot, kUnitsPerPixel, position, frame, layers, {});
    });
}

void BareCompositionEdges(benchmark::State& state) {
    const int distance = SnapDistance(kUnitsPerPixel);
    Measure<Shot>(state, [distance](const Shot& f, int position, int& frame) {
        long best = LONG_MAX;
        const project::LayerPtr* nearest = nullptr;
        for (const project::LayerPtr& layer : f.shot->Layers()) {
            const int start = layer->StartFrame();
            const int end = layer->EndFrame();
            const long ds = std::labs(static_cast<long>(start) - position);
            const long de = std::labs(static_cast<long>(end) - position);
            const long d = de < ds ? de : ds;
            if (d < distance && d <= best) {
                best = d;
                frame = de < ds ? end : start;
                nearest = &layer;
            }
        }
        // The search hands back the layer at the nearest edge.
        QList<project::LayerPtr> layers;
        if (nearest)
            layers.append(*nearest);
        benchmark::DoNotOptimize(layers.data());
        for (int point : f.points) {
            const long d = std::labs(static_cast<long>(point) - position);
            if (d < distance && d <= best) {
                best = d;
                frame = point;
            }
        }
        return best == LONG_MAX ? 0 : 1;
    });
}

void SequenceSnap(benchmark::State& state) {
    Measure<Sequence>(state, [](const Sequence& f, int position, int& frame) {
        QList<project::SequenceObjectPtr> objects;
        return FindSequenceSnap(f.sequence, kUnitsPerPixel, position, frame, objects);
    });
}

void BareSequenceEdges(benchmark::State& state) {
    const int distance = SnapDistance(kUnitsPerPixel);
    Measure<Sequence>(state, [distance](const Sequence& f, int position, int& frame) {
        return BareNearest(f.spans, f.points, position, distance, frame);
    });
}

BENCHMARK(CompositionSnap)->Arg(2)->Arg(200);
BENCHMARK(BareCompositionEdges)->Arg(2)->Arg(200);
BENCHMARK(SequenceSnap)->Arg(0);
BENCHMARK(BareSequenceEdges)->Arg(0);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
