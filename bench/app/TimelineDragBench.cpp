// One drag-move step of ten clips dragged in from the media panel over the editor sequence's paired
// clip areas, which hold 500 clips on two video and two audio tracks with snapping on: the move
// event through the views' drop handling, which lays out ten bars in each view at the snapped frame
// on the track under the pointer and on its mirror track. The bare baseline moves 20 rectangle
// items in two plain scenes of as many rectangles by the same offsets. The ratio is the cost of the
// placement rules (lengths, snapping, mirror tracks, the three-hour cut) per step.

#include "InterleavedRuns.h"

#include <TestMedia.h>

#include <sequence/SequenceModel.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>

#include <common/DragMimeType.h>
#include <common/EarlyInit.h>
#include <common/OxelDocument.h>
#include <common/TimelineConversions.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/VisualObject.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMimeData>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kClips = 500;
constexpr int kClipFrames = 20;
constexpr int kDragged = 10;
constexpr int kWidth = 1600;
constexpr int kHalfHeight = 300;
constexpr int kRowHeight = 24;
// The pointer walks over this many positions, three frames apart.
constexpr int kPositions = 50;

struct Timeline {
    Timeline() {
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        mediatest::VideoFixture pictures;
        pictures.frames = kClipFrames;
        fixture.video = pictures;
        fixture.audio = mediatest::AudioFixture{};
        const QString path = folder.filePath(QStringLiteral("reel.avi"));
        mediatest::WriteMovie(path.toStdString(), fixture);
        sequence->VideoTracks().Append(project::VideoTrack::Create(sequence, L"Video 2"));
        sequence->AudioTracks().Append(project::AudioTrack::Create(sequence, L"Audio 2"));
        project->SetSequence(sequence);
        document->SetProject(project);
        QString xml = QStringLiteral("<MediaData>");
        for (int i = 0; i < kDragged; ++i) {
            const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
            project->Assets().All().Append(asset);
            assets.push_back(asset);
            xml +=
                QStringLiteral("<Asset ID=\"%1\"/>").arg(QString::fromStdString(asset->ID().ToStdString()));
        }
        xml += QStringLiteral("</MediaData>");
        mime.setData(common::DragMimeType(common::DragKind::MediaTree), xml.toUtf8());
        const project::MediaAssetPtr& reel = assets.front();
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
        }
        model = std::make_shared<sequence::SequenceModel>(document);
        video = new sequence::TimelineGpxView(sequence::TimelineGpxView::VideoView, document, &window);
        audio = new sequence::TimelineGpxView(sequence::TimelineGpxView::AudioView, document, &window);
        video->setGeometry(0, 0, kWidth, kHalfHeight);
        audio->setGeometry(0, kHalfHeight, kWidth, kHalfHeight);
        video->SetPartnerView(audio);
        audio->SetPartnerView(video);
        video->SetModel(model,
                        {common::DataTypeSequence, common::DataTypeVideoTrack, common::DataTypeVisualObject,
                         common::DataTypeVisualEffect, common::DataTypeTransition});
        audio->SetModel(model,
                        {common::DataTypeSequence, common::DataTypeAudioTrack, common::DataTypeAudioObject,
                         common::DataTypeAudioEffect, common::DataTypeTransition});
        window.resize(kWidth, 2 * kHalfHeight);
        window.show();
        model->Refresh();
        for (auto* view : {video, audio})
            view->SlotSetScale(0.1);
        QApplication::processEvents();
        QDragEnterEvent enter(Point(0), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(video->viewport(), &enter);
    }
    ~Timeline() {
        QDragLeaveEvent leave;
        QApplication::sendEvent(video->viewport(), &leave);
        video->SetModel(nullptr);
        audio->SetModel(nullptr);
    }
    // Over the second video track, at the i-th position.
    QPoint Point(int i) const {
        double y = 0;
        for (QGraphicsItem* item : video->RootItem()->childItems())
            if (auto* row = dynamic_cast<sequence::VideoTrackGpxItem*>(item);
                row && row->Data() == sequence->VideoTracks()[1])
                y = row->sceneBoundingRect().center().y();
        const double x =
            video->RootItem()->mapToScene(QPointF((200 + 3 * i) * common::kPixelsPerFrame, 0)).x();
        return video->mapFromScene(QPointF(x, y));
    }

    QTemporaryDir folder;
    std::shared_ptr<common::OxelDocument> document = std::make_shared<common::OxelDocument>(nullptr);
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, 4000);
    std::vector<project::MediaAssetPtr> assets;
    QMimeData mime;
    sequence::SequenceModelPtr model;
    QWidget window;
    sequence::TimelineGpxView* video = nullptr;
    sequence::TimelineGpxView* audio = nullptr;
};

void TimelineDragMoveStep(benchmark::State& state) {
    Timeline timeline;
    std::vector<QPoint> points;
    for (int i = 0; i < kPositions; ++i)
        points.push_back(timeline.Point(i));
    int i = 0;
    for (auto _ : state) {
        QDragMoveEvent move(points[std::size_t(i)], Qt::MoveAction | Qt::CopyAction, &timeline.mime,
                            Qt::LeftButton, {});
        QApplication::sendEvent(timeline.video->viewport(), &move);
        benchmark::DoNotOptimize(move.isAccepted());
        i = (i + 1) % kPositions;
    }
    if (timeline.video->DragState() != 11)
        state.SkipWithError("the drag was not placed");
    state.SetItemsProcessed(state.iterations());
}

void BareRectanglesMoveStep(benchmark::State& state) {
    QGraphicsScene scenes[2];
    for (int i = 0; i < kClips; ++i) {
        const int half = i % 4 < 2 ? 0 : 1;
        const double x = (i / 4) * kClipFrames * common::kPixelsPerFrame * 0.1;
        auto* rect =
            scenes[half].addRect(QRectF(0, 0, kClipFrames * common::kPixelsPerFrame * 0.1, kRowHeight));
        rect->setPos(x, (i % 2) * kRowHeight);
    }
    std::vector<QGraphicsRectItem*> bars;
    for (int i = 0; i < 2 * kDragged; ++i)
        bars.push_back(scenes[i / kDragged].addRect(
            QRectF(0, 0, kClipFrames * common::kPixelsPerFrame * 0.1, kRowHeight)));
    int i = 0;
    for (auto _ : state) {
        const double x = (200 + 3 * i) * common::kPixelsPerFrame * 0.1;
        for (int k = 0; k < 2 * kDragged; ++k)
            bars[std::size_t(k)]->setPos(x + (k % kDragged) * kClipFrames * common::kPixelsPerFrame * 0.1,
                                         kRowHeight);
        benchmark::DoNotOptimize(bars.front()->pos());
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TimelineDragMoveStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRectanglesMoveStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    common::EarlyInit();
    QApplication application(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
