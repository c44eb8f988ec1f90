// One horizontal scroll step of the editor sequence's paired clip areas: 10 or 1,000 clips of a
// movie with sound on two video and two audio tracks, Full previews with every film strip and
// waveform already delivered, both views in a shown 1600 x 600 window. A step moves both scroll
// bars and lets the event loop deliver the repaint, as a person's scroll does: the clip areas shade
// the in and out range and lie under the editor panel's overlays, so each step repaints the whole
// viewport, and the view asks only the clips that lie in it to paint (a view's render() would ask
// every clip below the root item, which the program never does). The step paints the ground with
// its margins, the clips as the clip items do (the preview ground and the film strip or waveform,
// the title bar's gradient, the border and separator lines, the clip's icon and its elided title),
// the shade and the border line. The bare baseline scrolls and repaints the same way two plain
// graphics views of the same size whose scenes hold as many plain items at the same places, each
// painting just those parts with the same pixmaps, brushes and font (its title elided as it
// paints), under the same ground, margins, shade and line. The ratio is the cost of the clip items'
// rules and the views' bookkeeping per step.

#include "InterleavedRuns.h"
#include "SequenceTimelineFixture.h"

#include <sequence/TimelineGpxView.h>

#include <common/document/EarlyInit.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/Theme.h>
#include <model/SequenceMetaTypes.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWindow>

#include <benchmark/benchmark.h>

using namespace oxel;
using namespace oxel::ui;

namespace {

constexpr int kClipFrames = 20;
constexpr int kWidth = 1600;
constexpr int kHalfHeight = 300;
constexpr int kRowHeight = 48;
constexpr int kStep = 40;
// The clip areas' margins before and after the sequence.
constexpr int kMargin = 10;

QImage Strip(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(120, 60, 30));
    return image;
}

// The sequence with every film strip and waveform already delivered.
struct Timeline {
    explicit Timeline(int clips)
        : base{{.clips = clips,
                .clipFrames = kClipFrames,
                .movieFrames = kClipFrames + 5,
                .continuousPreviews = true,
                .width = kWidth,
                .halfHeight = kHalfHeight}} {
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
    benchsupport::SequenceTimeline base;
    sequence::TimelineGpxView* video = base.video;
    sequence::TimelineGpxView* audio = base.audio;
    QImage strip = Strip(common::FramesToPixels(kClipFrames, common::kPixelsPerFrame), 24);
};

// Waits until the window shows on the screen, so that the views' repaints reach it.
void WaitUntilShown(QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
}

// Scrolls both views one step (back to the start at the end) as a scroll bar or the wheel does, and
// lets the event loop deliver the repaint the scroll asks for, as it does for a person's scroll.
template <typename View> void ScrollAndPaint(View* top, View* bottom) {
    for (View* view : {top, bottom}) {
        QScrollBar* bar = view->horizontalScrollBar();
        bar->setValue(bar->value() + kStep >= bar->maximum() ? 0 : bar->value() + kStep);
    }
    QApplication::processEvents();
}

void TimelineScrollStep(benchmark::State& state) {
    Timeline timeline(static_cast<int>(state.range(0)));
    WaitUntilShown(timeline.base.window);
    for (auto _ : state)
        ScrollAndPaint(timeline.video, timeline.audio);
    state.SetItemsProcessed(state.iterations());
}

// The clip items' title font.
QFont TitleFont() {
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// A clip as the bare baseline paints it: the parts the clip items draw, nothing worked out.
class BareClip : public QGraphicsItem {
public:
    BareClip(const QPixmap& preview, const QPixmap& icon, double width, int height, const QString& title)
        : m_preview(preview), m_icon(icon), m_width(width), m_height(height), m_title(title) {}
    QRectF boundingRect() const override { return QRectF(0, 0, m_width, m_height); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        const double w = m_width;
        const double h = m_height;
        painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(40, 40, 40));
        painter->drawRect(QRectF(2, 25, w - 2, h - 25));
        painter->drawPixmap(2, 25, m_preview);
        QLinearGradient gradient(QPointF(1, 1), QPointF(w, 24));
        gradient.setColorAt(0, QColor(81, 100, 82));
        gradient.setColorAt(1, QColor(77, 95, 78));
        painter->setBrush(gradient);
        painter->drawRect(QRectF(1, 1, w - 2, 23));
        painter->setBrush(QColor(99, 116, 100));
        painter->drawRect(QRectF(1, 1, 1, h - 1));
        painter->drawRect(QRectF(2, 1, w - 3, 1));
        painter->drawRect(QRectF(2, 23, w - 3, 1));
        painter->drawRect(QRectF(w - 2, 1, 1, 23));
        painter->setBrush(QColor(58, 58, 58));
        painter->drawRect(QRectF(0, 0, w, 1));
        painter->drawRect(QRectF(2, 24, w - 2, 1));
        painter->drawRect(QRectF(0, 0, 1, h));
        painter->drawRect(QRectF(w - 1, 0, 1, h));
        painter->drawPixmap(QRect(10, 5, 16, 16), m_icon);
        painter->setPen(QColor(255, 255, 255));
        painter->setFont(m_font);
        const QRect text(30, 1, int(w - 35), 23);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(m_title, Qt::ElideRight, text.width()));
    }

private:
    QPixmap m_preview;
    QPixmap m_icon;
    double m_width;
    int m_height;
    QString m_title;
    QFont m_font = TitleFont();
};

// A clip area as the bare baseline paints it: the ground with the margin strips at the scene's ends,
// the items, the shade over the frames outside the in and out points (both at frame 0 here, as in
// the sequence), and the border line along the left edge, the whole viewport on every step.
class BareView : public QGraphicsView {
public:
    BareView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override {
        QGraphicsView::drawBackground(painter, rect);
        const QRectF scene = sceneRect();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(70, 70, 70));
        painter->drawRect(
            QRectF(QPointF(scene.left(), rect.top()), QPointF(scene.left() + kMargin, rect.bottom())));
        painter->drawRect(
            QRectF(QPointF(scene.right() - kMargin, rect.top()), QPointF(scene.right(), rect.bottom())));
    }
    void paintEvent(QPaintEvent* event) override {
        QGraphicsView::paintEvent(event);
        QPainter painter(viewport());
        painter.setPen(Qt::NoPen);
        painter.setBrush(common::FaintShadeBrush());
        const int x = mapFromScene(QPointF(kMargin, 0)).x();
        const int w = viewport()->width();
        const int h = viewport()->height();
        painter.drawRect(QRect(0, 0, x, h - 1));
        painter.drawRect(QRect(x, 0, w - x, h - 1));
        painter.setPen(common::BorderGreyPen());
        painter.drawLine(0, 0, 0, height());
    }
};

void BareSceneScrollStep(benchmark::State& state) {
    const int clips = static_cast<int>(state.range(0));
    const QImage strip = Strip(common::FramesToPixels(kClipFrames, common::kPixelsPerFrame), 24);
    const QPixmap pixmap = QPixmap::fromImage(strip);
    QPixmap icon(16, 16);
    icon.fill(QColor(200, 200, 200));
    QWidget window;
    QGraphicsScene scenes[2];
    BareView* views[2];
    for (int half = 0; half < 2; ++half) {
        views[half] = new BareView(&scenes[half], &window);
        views[half]->setGeometry(0, half * kHalfHeight, kWidth, kHalfHeight);
        views[half]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        views[half]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scenes[half].setSceneRect(0, 0, 4000 * common::kPixelsPerFrame + 2 * kMargin, 2 * kRowHeight);
        scenes[half].setBackgroundBrush(QColor(77, 77, 77));
    }
    for (int i = 0; i < clips; ++i) {
        const int half = i % 4 < 2 ? 0 : 1;
        const double x = kMargin + (i / 4) * kClipFrames * common::kPixelsPerFrame;
        const double y = (i % 2) * kRowHeight;
        auto* clip = new BareClip(pixmap, icon, pixmap.width(), kRowHeight, QStringLiteral("reel.avi"));
        scenes[half].addItem(clip);
        clip->setPos(x, y);
    }
    window.resize(kWidth, 2 * kHalfHeight);
    window.show();
    WaitUntilShown(window);
    for (auto _ : state)
        ScrollAndPaint(views[0], views[1]);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TimelineScrollStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSceneScrollStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    common::EarlyInit();
    QApplication application(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
