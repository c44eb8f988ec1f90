// An intermediate (mode 0) property change of one clip delivered through the sequence model to five
// observers (the change observer takes it up on the way), in a sequence of 10 clips and in one of
// 1,000, against the bare baseline of what such a change must do: read whether the property is now
// modified (key-framed or off its default) from the clip's properties, find the one row entry of
// that (object, key) in a plain hash of every property of the sequence and set it when it
// differs, keep the change and the time it came as the change observer does, and call the same
// five observers directly with the same record. Every look-up on both sides is a hash look-up, so
// the 1,000-clip figure should stay close to the 10-clip one.

#include "InterleavedRuns.h"
#include "NotifyBenchBaseline.h"

#include <sequence/SequenceModel.h>

#include <common/document/OxelDocument.h>
#include <model/AssetMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>

#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using namespace notifybench;

namespace {

struct Timeline {
    explicit Timeline(int clips) {
        project->SetSequence(sequence);
        project->Assets().AddAsset(plane);
        project::VideoTrack& track = *sequence->VideoTracks()[0];
        for (int i = 0; i < clips; ++i) {
            const auto clip = project::VisualObject::Create(plane, sequence);
            clip->SetEndFrame(10 * i + 10);
            track.Objects().Insert(clip, 10 * i);
            clip->SetParentTrackID(track.ID());
            plane->AddInstance(project::AssetInstanceWeakPtr(clip));
        }
        document->SetProject(project);
        model = std::make_shared<ui::sequence::SequenceModel>(document);
        model->Refresh();
        for (auto& observer : observers) {
            observer = std::make_unique<CountingObserver>();
            observer->SetModel(model);
        }
    }
    ~Timeline() {
        for (auto& observer : observers)
            observer->SetModel(nullptr);
    }
    // The clip in the middle of the track.
    project::SequenceObjectPtr Target() const {
        project::SequenceObjectList& list = sequence->VideoTracks()[0]->Objects();
        return list[list.Count() / 2];
    }

    std::shared_ptr<common::OxelDocument> document = std::make_shared<common::OxelDocument>(nullptr);
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, 25000);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {0.5f, 0.5f, 0.5f, 1.0f}, 64, 48, project::PAR_Square);
    ui::sequence::SequenceModelPtr model;
    std::unique_ptr<CountingObserver> observers[kObservers];
};

void ModelPropertyChange(benchmark::State& state) {
    Timeline timeline(int(state.range(0)));
    const project::SequenceObjectPtr clip = timeline.Target();
    for (auto _ : state)
        timeline.model->NotifyPropertyChanged(common::DataTypeVisualObject, clip->ID(), "opacity",
                                              kcore::KtID(), common::DataFieldNone, 0);
    state.SetItemsProcessed(state.iterations());
}

void BareObserverCalls(benchmark::State& state) {
    Timeline timeline(int(state.range(0)));
    const project::SequenceObjectPtr clip = timeline.Target();
    std::vector<common::CommonModel::Observer*> targets;
    for (auto& observer : timeline.observers)
        targets.push_back(observer.get());
    benchmark::DoNotOptimize(targets.data());
    BareHooks hooks;
    project::SequenceObjectList& list = timeline.sequence->VideoTracks()[0]->Objects();
    for (qsizetype i = 0; i < list.Count(); ++i)
        hooks.Add(list[i]->ID(), list[i]->Properties());
    project::PropertyManager& properties = clip->Properties();
    for (auto _ : state) {
        const Notification n{common::DataTypeVisualObject,
                             clip->ID(),
                             QVariant(),
                             common::DataFieldNone,
                             "opacity",
                             kcore::KtID(),
                             0};
        hooks.Take(n, properties);
        for (common::CommonModel::Observer* target : targets)
            target->OnPropertyChanged(n);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ModelPropertyChange)->Arg(10)->Arg(1000);
BENCHMARK(BareObserverCalls)->Arg(10)->Arg(1000);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
