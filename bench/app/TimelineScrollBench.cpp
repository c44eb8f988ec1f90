// One horizontal scroll step of the editor sequence's paired clip areas: 500 clips of a movie with
// sound on two video and two audio tracks, Full previews with every film strip and waveform
// already delivered, both views rendered into one 1600 x 600 image after the step. The bare
// baseline scrolls and renders two plain graphics views of the same size whose scenes hold as many
// rectangle items, each with a pixmap item of the same image, at the same places. The ratio is the
// cost of the clip items' painting rules (title bars, borders, preview placement) per step.

#include "InterleavedRuns.h"

#include <TestMedia.h>

#include <sequence/SequenceModel.h>
#include <sequence/TimelineGpxView.h>

#include <common/EarlyInit.h>
#include <common/OxelDocument.h>
#include <common/TimelineConversions.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/VisualObject.h>

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kClips = 500;
constexpr int kClipFrames = 20;
constexpr int kWidth = 1600;
constexpr int kHalfHeight = 300;
constexpr int kRowHeight = 48;
constexpr int kStep = 40;

QImage Strip(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(120, 60, 30));
    return image;
}

struct Timeline {
    Timeline() {
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        // Longer than every clip, so that no clip runs past its media.
        mediatest::VideoFixture pictures;
        pictures.frames = kClipFrames + 5;
        fixture.video = pictures;
        fixture.audio = mediatest::AudioFixture{};
        const QString path = folder.filePath(QStringLiteral("reel.avi"));
        mediatest::WriteMovie(path.toStdString(), fixture);
        sequence->VideoTracks().Append(project::VideoTrack::Create(sequence, L"Video 2"));
        sequence->AudioTracks().Append(project::AudioTrack::Create(sequence, L"Audio 2"));
        project->SetSequence(sequence);
        document->SetProject(project);
        reel = project->Media().CreateMediaAsset(path.toStdWString());
        project->Assets().All().Append(reel);
        sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Medium);
        sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_Continuous);
        for (int i = 0; i < kClips; ++i) {
            const int start = (i / 4) * kClipFrames;
            project::AbstractSequenceTrack& track =
                i % 4 < 2 ? static_cast<project::AbstractSequenceTrack&>(*sequence->VideoTracks()[i % 2])
                          : static_cast<project::AbstractSequenceTrack&>(*sequence->AudioTracks()[i % 2]);
            project::SequenceObjectPtr clip;
            if (i % 4 < 2)
                clip = project::VisualObject::Create(reel, sequence);
            else
                clip = project::AudioObject::Create(reel, sequence);
            clip->SetEndFrame(kClipFrames);
            track.Objects().Insert(clip, start);
            clip->SetParentTrackID(track.ID());
            reel->Instances().Append(project::AssetInstanceWeakPtr(clip));
            clips.push_back(clip);
        }
        model = std::make_shared<sequence::SequenceModel>(document);
        video = new sequence::TimelineGpxView(sequence::TimelineGpxView::VideoView, document, &window);
        audio = new sequence::TimelineGpxView(sequence::TimelineGpxView::AudioView, document, &window);
        video->setGeometry(0, 0, kWidth, kHalfHeight);
        audio->setGeometry(0, kHalfHeight, kWidth, kHalfHeight);
        video->SetPartnerView(audio);
        audio->SetPartnerView(video);
        video->SetModel(model, {common::DataTypeSequence, common::DataTypeVideoTrack, common::DataTypeVisualObject,
                                common::DataTypeVisualEffect, common::DataTypeTransition});
        audio->SetModel(model, {common::DataTypeSequence, common::DataTypeAudioTrack, common::DataTypeAudioObject,
                                common::DataTypeAudioEffect, common::DataTypeTransition});
        window.resize(kWidth, 2 * kHalfHeight);
        window.show();
        model->Refresh();
        for (const project::SequenceObjectPtr& clip : clips) {
            const int width = common::FramesToPixels(clip->Length(), common::kPixelsPerFrame);
            if (clip->Type() == project::ObjectType_Visual)
                video->SetThumbnail(clip->ID(), 2, strip);
            else
                audio->SetWaveForm(clip->ID(), Strip(width, 24));
        }
        QApplication::processEvents();
    }
    ~Timeline() {
        video->SetModel(nullptr);
        audio->SetModel(nullptr);
    }

    QTemporaryDir folder;
    std::shared_ptr<common::OxelDocument> document = std::make_shared<common::OxelDocument>(nullptr);
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, 4000);
    project::MediaAssetPtr reel;
    std::vector<project::SequenceObjectPtr> clips;
    sequence::SequenceModelPtr model;
    QWidget window;
    sequence::TimelineGpxView* video = nullptr;
    sequence::TimelineGpxView* audio = nullptr;
    QImage strip = Strip(common::FramesToPixels(kClipFrames, common::kPixelsPerFrame), 24);
};

// Scrolls both views one step (back to the start at the end) and renders them into the image.
template <typename View> void ScrollAndRender(View* top, View* bottom, QImage& image) {
    for (View* view : {top, bottom}) {
        QScrollBar* bar = view->horizontalScrollBar();
        bar->setValue(bar->value() + kStep >= bar->maximum() ? 0 : bar->value() + kStep);
    }
    QPainter painter(&image);
    top->render(&painter, QRectF(0, 0, kWidth, kHalfHeight));
    bottom->render(&painter, QRectF(0, kHalfHeight, kWidth, kHalfHeight));
}

void TimelineScrollStep(benchmark::State& state) {
    Timeline timeline;
    QImage image(kWidth, 2 * kHalfHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ScrollAndRender(timeline.video, timeline.audio, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BareSceneScrollStep(benchmark::State& state) {
    const QImage strip = Strip(common::FramesToPixels(kClipFrames, common::kPixelsPerFrame), 24);
    const QPixmap pixmap = QPixmap::fromImage(strip);
    QWidget window;
    QGraphicsScene scenes[2];
    QGraphicsView* views[2];
    for (int half = 0; half < 2; ++half) {
        views[half] = new QGraphicsView(&scenes[half], &window);
        views[half]->setGeometry(0, half * kHalfHeight, kWidth, kHalfHeight);
        views[half]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        views[half]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scenes[half].setSceneRect(0, 0, 4000 * common::kPixelsPerFrame, 2 * kRowHeight);
    }
    for (int i = 0; i < kClips; ++i) {
        const int half = i % 4 < 2 ? 0 : 1;
        const double x = (i / 4) * kClipFrames * common::kPixelsPerFrame;
        const double y = (i % 2) * kRowHeight;
        auto* rect = scenes[half].addRect(QRectF(0, 0, pixmap.width(), kRowHeight), QPen(Qt::black),
                                          QBrush(QColor(81, 100, 82)));
        rect->setPos(x, y);
        auto* picture = scenes[half].addPixmap(pixmap);
        picture->setPos(x, y + 24);
    }
    window.resize(kWidth, 2 * kHalfHeight);
    window.show();
    QApplication::processEvents();
    QImage image(kWidth, 2 * kHalfHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ScrollAndRender(views[0], views[1], image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TimelineScrollStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSceneScrollStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    common::EarlyInit();
    QApplication application(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
