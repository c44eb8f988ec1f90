// One drag-move step of ten clips dragged in from the media panel over the editor sequence's paired
// clip areas, which hold 500 clips on two video and two audio tracks with snapping on: the move
// event through the views' drop handling, which lays out ten bars in each view at the snapped frame
// on the track under the pointer and on its mirror track. The bare baseline moves 20 rectangle
// items in two plain scenes of as many rectangles by the same offsets. The ratio is the cost of the
// placement rules (lengths, snapping, mirror tracks, the three-hour cut) per step.

#include "InterleavedRuns.h"
#include "SequenceTimelineFixture.h"

#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>

#include <common/DragMimeType.h>
#include <common/EarlyInit.h>
#include <common/TimelineConversions.h>

#include <project/EditorSequence.h>
#include <project/MediaAsset.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMimeData>

#include <benchmark/benchmark.h>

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

// The sequence, with the ten assets' drag entered over the video view.
struct Timeline {
    Timeline() {
        QString xml = QStringLiteral("<MediaData>");
        for (const project::MediaAssetPtr& asset : base.assets)
            xml += QStringLiteral("<Asset ID=\"%1\"/>").arg(QString::fromStdString(asset->ID().ToStdString()));
        xml += QStringLiteral("</MediaData>");
        mime.setData(common::DragMimeType(common::DragKind::MediaTree), xml.toUtf8());
        for (auto* view : {video, audio})
            view->SlotSetScale(0.1);
        QApplication::processEvents();
        QDragEnterEvent enter(Point(0), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(video->viewport(), &enter);
    }
    ~Timeline() {
        QDragLeaveEvent leave;
        QApplication::sendEvent(video->viewport(), &leave);
    }
    // Over the second video track, at the i-th position.
    QPoint Point(int i) const {
        double y = 0;
        for (QGraphicsItem* item : video->RootItem()->childItems())
            if (auto* row = dynamic_cast<sequence::VideoTrackGpxItem*>(item);
                row && row->Data() == base.sequence->VideoTracks()[1])
                y = row->sceneBoundingRect().center().y();
        const double x =
            video->RootItem()->mapToScene(QPointF((200 + 3 * i) * common::kPixelsPerFrame, 0)).x();
        return video->mapFromScene(QPointF(x, y));
    }

    // Before the views, which may hold it until they go.
    QMimeData mime;
    benchsupport::SequenceTimeline base{{.clips = kClips,
                                         .clipFrames = kClipFrames,
                                         .movieFrames = kClipFrames,
                                         .assets = kDragged,
                                         .width = kWidth,
                                         .halfHeight = kHalfHeight}};
    sequence::TimelineGpxView* video = base.video;
    sequence::TimelineGpxView* audio = base.audio;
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
