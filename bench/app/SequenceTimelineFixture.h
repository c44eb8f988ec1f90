/*
 * Builds a complete timeline in one constructor: it writes a movie into a temporary folder, makes
 * assets from it, fills the tracks with clips, then connects one model to a video view and an
 * audio view inside a shown window. The document holds the project and the project holds the
 * sequence, so the model reaches the clips through the document. Teardown detaches the views from
 * the model first and then relies on the reverse order of the members.
 */
#pragma once
// The editor sequence the timeline benchmarks work on: clips of one short movie with sound laid end
// to end on two video and two audio tracks, four clips to a slot, and the paired clip areas over
// it in a shown window, refreshed from the sequence's model.

#include <TestMedia.h>

#include <sequence/SequenceModel.h>
#include <sequence/TimelineGpxView.h>

#include <common/document/OxelDocument.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/VisualObject.h>

#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

namespace benchsupport {

struct SequenceTimeline {
    struct Options {
        int clips = 500;
        int clipFrames = 20;
        // Length of the written movie, set apart from the length each clip takes on the track.
        int movieFrames = 20;
        // Assets made of the one movie; the clips are of the first.
        int assets = 1;
        // Medium film strips and waveforms along the whole clip.
        bool continuousPreviews = false;
        // The window is as wide as this and twice halfHeight tall, so the defaults give 1600 by
        // 600, with the audio view starting at y = 300.
        int width = 1600;
        int halfHeight = 300;
    };

    explicit SequenceTimeline(const Options& options) {
        using namespace oxel;
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        mediatest::VideoFixture pictures;
        pictures.frames = options.movieFrames;
        fixture.video = pictures;
        fixture.audio = mediatest::AudioFixture{};
        const QString path = folder.filePath(QStringLiteral("reel.avi"));
        mediatest::WriteMovie(path.toStdString(), fixture);
        // The clip loop indexes tracks 0 and 1 of both kinds, so the second ones must exist before
        // it runs.
        sequence->AddVideoTrack(project::VideoTrack::Create(sequence, L"Video 2"));
        sequence->AddAudioTrack(project::AudioTrack::Create(sequence, L"Audio 2"));
        project->SetSequence(sequence);
        document->SetProject(project);
        for (int i = 0; i < options.assets; ++i) {
            // Every pass uses the same path, so a larger count adds assets to the project without
            // writing more files.
            const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
            project->Assets().AddAsset(asset);
            assets.push_back(asset);
        }
        if (options.continuousPreviews) {
            sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Medium);
            sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_Continuous);
        }
        // Needs at least one asset, so options.assets must be 1 or more.
        const project::MediaAssetPtr& reel = assets.front();
        for (int i = 0; i < options.clips; ++i) {
            // Integer division gives four successive clips the same start. Clip 6 starts at 1 * 20
            // = 20, and since 6 % 4 = 2 it is a sound clip on audio track 0; clip 5 has the same
            // start on video track 1. The default 500 clips fill 125 slots and end at frame 2500.
            const int start = (i / 4) * options.clipFrames;
            const bool visual = i % 4 < 2;
            // The casts give both branches the common base type, which the conditional needs to
            // yield one reference.
            project::AbstractSequenceTrack& track =
                visual ? static_cast<project::AbstractSequenceTrack&>(*sequence->VideoTracks()[i % 2])
                       : static_cast<project::AbstractSequenceTrack&>(*sequence->AudioTracks()[i % 2]);
            project::SequenceObjectPtr clip;
            if (visual)
                clip = project::VisualObject::Create(reel, sequence);
            else
                clip = project::AudioObject::Create(reel, sequence);
            // Inserting moves only the start: the end is set where the clip must end.
            clip->SetEndFrame(start + options.clipFrames);
            track.Objects().Insert(clip, start);
            clip->SetParentTrackID(track.ID());
            reel->AddInstance(project::AssetInstanceWeakPtr(clip));
            clips.push_back(clip);
        }
        model = std::make_shared<ui::sequence::SequenceModel>(document);
        video =
            new ui::sequence::TimelineGpxView(ui::sequence::TimelineGpxView::VideoView, document, &window);
        audio =
            new ui::sequence::TimelineGpxView(ui::sequence::TimelineGpxView::AudioView, document, &window);
        video->setGeometry(0, 0, options.width, options.halfHeight);
        audio->setGeometry(0, options.halfHeight, options.width, options.halfHeight);
        video->SetPartnerView(audio);
        audio->SetPartnerView(video);
        namespace c = ui::common;
        video->SetModel(model, {c::DataTypeSequence, c::DataTypeVideoTrack, c::DataTypeVisualObject,
                                c::DataTypeVisualEffect, c::DataTypeTransition});
        audio->SetModel(model, {c::DataTypeSequence, c::DataTypeAudioTrack, c::DataTypeAudioObject,
                                c::DataTypeAudioEffect, c::DataTypeTransition});
        window.resize(options.width, 2 * options.halfHeight);
        window.show();
        // Comes last, once the tracks are filled and both views have their partner, their model
        // and their size.
        model->Refresh();
    }
    // Runs before any member is destroyed, so the views and the model both still exist when they
    // are parted.
    ~SequenceTimeline() {
        video->SetModel(nullptr);
        audio->SetModel(nullptr);
    }
    SequenceTimeline(const SequenceTimeline&) = delete;
    SequenceTimeline& operator=(const SequenceTimeline&) = delete;

    // Declared first and so destroyed last: the movie file stays on disk until the window, model
    // and assets are gone.
    QTemporaryDir folder;
    std::shared_ptr<oxel::ui::common::OxelDocument> document =
        std::make_shared<oxel::ui::common::OxelDocument>(nullptr);
    oxel::project::ProjectPtr project = oxel::project::Project::Create(nullptr);
    oxel::project::EditorSequencePtr sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_HD720_25, 4000);
    std::vector<oxel::project::MediaAssetPtr> assets;
    std::vector<oxel::project::SequenceObjectPtr> clips;
    oxel::ui::sequence::SequenceModelPtr model;
    // Parent of both views, which it deletes with itself; the raw pointers below own nothing.
    QWidget window;
    oxel::ui::sequence::TimelineGpxView* video = nullptr;
    oxel::ui::sequence::TimelineGpxView* audio = nullptr;
};

} // namespace benchsupport
