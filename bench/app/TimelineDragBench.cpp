// One drag-move step of ten clips dragged in from the media panel over the editor sequence's paired
// clip areas, which hold 10 or 1,000 clips on two video and two audio tracks with snapping on: the
// move event through the views' drop handling. Each view finds the track row under the pointer (or
// its mirror row), adds up the dragged lengths, searches the clip edges of all four tracks and the
// sequence's points within the snap distance of the pointer's frame for the start edge and, where
// that finds nothing, for the end of the dragged span, and lays out ten bars at the snapped frame on
// that row. The bare baseline does the same with plain data: for each of the two views it finds the
// row under the pointer among the four row rectangles, searches the sorted starts and ends of the
// four tracks (kept in plain arrays) and the sequence's five points within the same distance for the
// nearest edge, the start first and then the span's end, works out where the overlay draws the two
// markers (the snapped edge's frame, or frame 0 for a hidden one, mapped to the screen once a view)
// and moves ten rectangle items of a plain scene of as many rectangles to the snapped frame. The ratio is the
// cost of the placement rules (lengths, mirror tracks, the three-hour cut), the snap signals and the document
// walk per step.

#include "InterleavedRuns.h"
#include "SequenceTimelineFixture.h"

#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>

#include <common/document/EarlyInit.h>
#include <common/timeline/Snapping.h>
#include <common/timeline/TimelineConversions.h>
#include <model/DragMimeType.h>

#include <project/EditorSequence.h>
#include <project/MediaAsset.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kClipFrames = 20;
constexpr int kDragged = 10;
// The frames the dragged clips cover end to end.
constexpr int kSpan = kDragged * kClipFrames;
constexpr int kWidth = 1600;
constexpr int kHalfHeight = 300;
constexpr int kRowHeight = 24;
// The pointer walks over this many positions, three frames apart.
constexpr int kPositions = 50;

// The sequence, with the ten assets' drag entered over the video view.
struct Timeline {
    explicit Timeline(int clips)
        : base{{.clips = clips,
                .clipFrames = kClipFrames,
                .movieFrames = kClipFrames,
                .assets = kDragged,
                .width = kWidth,
                .halfHeight = kHalfHeight}} {
        QString xml = QStringLiteral("<MediaData>");
        for (const project::MediaAssetPtr& asset : base.assets)
            xml +=
                QStringLiteral("<Asset ID=\"%1\"/>").arg(QString::fromStdString(asset->ID().ToStdString()));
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
    benchsupport::SequenceTimeline base;
    sequence::TimelineGpxView* video = base.video;
    sequence::TimelineGpxView* audio = base.audio;
};

void TimelineDragMoveStep(benchmark::State& state) {
    Timeline timeline(static_cast<int>(state.range(0)));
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

// The nearest of the edges within distance of position on one track's sorted starts and ends, as
// the snap search finds it; best is kept across tracks.
void NearestEdge(const std::vector<int>& starts, const std::vector<int>& ends, int position, int distance,
                 long& best, int& frame) {
    auto it = std::lower_bound(starts.begin(), starts.end(), position - distance);
    if (it != starts.begin())
        --it;
    for (; it != starts.end() && *it <= position + distance; ++it) {
        const std::size_t k = std::size_t(it - starts.begin());
        for (const int edge : {starts[k], ends[k]}) {
            const long d = std::labs(long(edge) - position);
            if (d < distance && d <= best) {
                best = d;
                frame = edge;
            }
        }
    }
}

void BareRectanglesMoveStep(benchmark::State& state) {
    const int clips = static_cast<int>(state.range(0));
    const double frameWidth = common::kPixelsPerFrame * 0.1;
    QGraphicsScene scenes[2];
    // Shown as the timeline's views are, for the markers' screen points.
    QWidget window;
    window.resize(kWidth, 2 * kHalfHeight);
    QGraphicsView* views[2] = {new QGraphicsView(&scenes[0], &window),
                               new QGraphicsView(&scenes[1], &window)};
    views[1]->move(0, kHalfHeight);
    window.show();
    QApplication::processEvents();
    std::vector<int> starts[4], ends[4];
    for (int i = 0; i < clips; ++i) {
        const int half = i % 4 < 2 ? 0 : 1;
        const int start = (i / 4) * kClipFrames;
        auto* rect = scenes[half].addRect(QRectF(0, 0, kClipFrames * frameWidth, kRowHeight));
        rect->setPos(start * frameWidth, (i % 2) * kRowHeight);
        starts[i % 4].push_back(start);
        ends[i % 4].push_back(start + kClipFrames);
    }
    const QRectF rows[4] = {QRectF(0, 0, kWidth, kRowHeight), QRectF(0, kRowHeight, kWidth, kRowHeight),
                            QRectF(0, 0, kWidth, kRowHeight), QRectF(0, kRowHeight, kWidth, kRowHeight)};
    const int distance = common::SnapDistance(10.0);
    std::vector<QGraphicsRectItem*> bars;
    for (int i = 0; i < 2 * kDragged; ++i)
        bars.push_back(scenes[i / kDragged].addRect(QRectF(0, 0, kClipFrames * frameWidth, kRowHeight)));
    // The sequence's own points: its start and end, the in and out points and the playhead.
    const int points[] = {0, 4000, 0, 0, 0};
    const auto Snap = [&](int position, int& frame) {
        long best = LONG_MAX;
        for (int track = 0; track < 4; ++track)
            NearestEdge(starts[track], ends[track], position, distance, best, frame);
        for (const int point : points)
            if (const long d = std::labs(long(point) - position); d < distance && d <= best) {
                best = d;
                frame = point;
            }
        return best != LONG_MAX;
    };
    int i = 0;
    for (auto _ : state) {
        const int position = 200 + 3 * i;
        const QPointF pointer(position * frameWidth, kRowHeight * 1.5);
        for (int view = 0; view < 2; ++view) {
            int row = 0;
            while (row < 2 && !rows[2 * view + row].contains(pointer))
                ++row;
            // The start edge snaps first; failing that the end edge of the whole dragged span.
            int frame = position;
            int startMarker = 0;
            int endMarker = 0;
            if (Snap(position, frame)) {
                startMarker = frame;
            } else {
                int end = position + kSpan;
                if (Snap(position + kSpan, end)) {
                    frame = end - kSpan;
                    endMarker = end;
                }
            }
            const QPoint origin = views[view]->viewport()->mapToGlobal(QPoint());
            for (const int marker : {startMarker, endMarker})
                benchmark::DoNotOptimize(origin + views[view]->mapFromScene(QPointF(marker * frameWidth, 0)));
            for (int k = 0; k < kDragged; ++k)
                bars[std::size_t(view * kDragged + k)]->setPos((frame + k * kClipFrames) * frameWidth,
                                                               row * kRowHeight);
        }
        benchmark::DoNotOptimize(bars.front()->pos());
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TimelineDragMoveStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRectanglesMoveStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    common::EarlyInit();
    QApplication application(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
