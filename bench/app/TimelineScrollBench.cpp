// One horizontal scroll step of the editor sequence's paired clip areas: 500 clips of a movie with
// sound on two video and two audio tracks, Full previews with every film strip and waveform
// already delivered, both views rendered into one 1600 x 600 image after the step. The bare
// baseline scrolls and renders two plain graphics views of the same size whose scenes hold as many
// rectangle items, each with a pixmap item of the same image, at the same places. The ratio is the
// cost of the clip items' painting rules (title bars, borders, preview placement) per step.

#include "InterleavedRuns.h"
#include "SequenceTimelineFixture.h"

#include <sequence/TimelineGpxView.h>

#include <common/EarlyInit.h>
#include <common/TimelineConversions.h>


#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>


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

// The sequence with every film strip and waveform already delivered.
struct Timeline {
    Timeline() {
        for (const project::SequenceObjectPtr& clip : base.clips) {
            const int width = common::FramesToPixels(clip->Length(), common::kPixelsPerFrame);
            if (clip->Type() == project::ObjectType_Visual)
                video->SetThumbnail(clip->ID(), 2, strip);
            else
                audio->SetWaveForm(clip->ID(), Strip(width, 24));
        }
        QApplication::processEvents();
    }

    // The movie is longer than every clip, so that no clip runs past its media.
    benchsupport::SequenceTimeline base{{.clips = kClips,
                                         .clipFrames = kClipFrames,
                                         .movieFrames = kClipFrames + 5,
                                         .continuousPreviews = true,
                                         .width = kWidth,
                                         .halfHeight = kHalfHeight}};
    sequence::TimelineGpxView* video = base.video;
    sequence::TimelineGpxView* audio = base.audio;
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
