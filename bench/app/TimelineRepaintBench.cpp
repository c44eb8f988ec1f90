// A repaint of the timeline widgets as every scroll and zoom causes one: a 1920-pixel time bar at
// zoom 1 (a tick and label decision per frame) and at zoom 0.05 (five-second ticks with minor
// ticks), and a 1920 x 600 view of 10 and of 1,000 track objects (with their three edge and body
// handles each, which draw nothing), each rendered through the graphics view into an image. The
// view must fill its background and draw each object that lies in the picture. The bare baselines
// draw the same ticks, labels, background and rectangles into the same image with a plain
// QPainter, from positions worked out before the timing. The ratio is the cost of the scene, the
// items and the ruler's decisions per repaint.

#include "InterleavedRuns.h"

#include <common/document/EarlyInit.h>
#include <common/timeline/AbstractTimebarGpxView.h>
#include <common/timeline/AbstractTimelineGpxView.h>
#include <common/timeline/AbstractTrackObject.h>
#include <common/timeline/TimebarItems.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/Theme.h>

#include <project/AudioVideoSettings.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace oxel::ui::common;

namespace {

constexpr int kWidth = 1920;
constexpr int kRulerHeight = 29;
constexpr double kFrameRate = 30.0;
constexpr int kRows = 20;
constexpr int kRowHeight = 30;
// Each object covers three frames out of every four, so a one-frame gap separates neighbours:
// object 2 runs from frame 8 to frame 11 and object 3 starts at frame 12.
constexpr int kObjectFrames = 3;
constexpr int kObjectStride = 4;
constexpr double kObjectZoom = 0.4;

class BenchTimebar : public AbstractTimebarGpxView {
public:
    BenchTimebar() : AbstractTimebarGpxView(nullptr, kcore::KtID(), nullptr) {}
    // 108,000 frames, one hour at kFrameRate. PlanRuler stops at the right edge of the picture and
    // does not look at this length, so the sequence must stay longer than the visible part for
    // both sides to draw the same ticks.
    int FrameCount() const override { return 30 * 60 * 60; }
    void ApplyPlayheadFrame(int, bool) override {}
    void CommitPlayheadFrame(int) override {}
    void ApplyInOut(int, int, bool) override {}
    void CommitInOut(int, int, int, int) override {}
    void PlayForwardsPause() override {}
    void ViewerTransport(int) override {}
    void SetInOutToContents() override {}
    void SetInOutToView() override {}
};

class BenchObject : public AbstractTrackObject {
public:
    using AbstractTrackObject::AbstractTrackObject;
    // One flat fill in the same colour as BareRectangles uses, so that the pixel work is equal on
    // both sides and the difference lies in the scene around it.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->fillRect(boundingRect(), QColor(90, 120, 160));
    }
    void StartCommitted() override {}
    void EndCommitted() override {}
};

// The rows the objects are laid out on, and how many objects each row holds.
int RowsFor(int objects) {
    // 10 objects give 10 rows of one, 1,000 give 20 rows of 50. The callers divide the count by
    // this result as integers, so a count must be above zero and either at most kRows or a
    // multiple of it; 30 would lay out only 20 objects while the item count still said 30.
    return std::min(kRows, objects);
}

class BenchView : public AbstractTimelineGpxView {
public:
    explicit BenchView(int objects) : AbstractTimelineGpxView(ViewLayerTimeline, Margins) {
        const int rows = RowsFor(objects);
        SetRootItem(nullptr);
        // Without a frame or scroll bars the viewport is as large as the view, so the render fills
        // the whole image. The left and top alignment keeps a scene smaller than the viewport in
        // the corner, where the baseline draws; Qt would centre it by default.
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // 1,000 objects make 50 per row and 200 frames; 10 objects make one per row and 4 frames.
        const int frames = (objects / rows) * kObjectStride;
        SetLength(frames);
        // The cast is unchecked: it relies on the root being a rectangle item once
        // SetRootItem(nullptr) has run, so that call has to come first.
        auto* root = static_cast<QGraphicsRectItem*>(RootItem());
        root->setRect(0, 0, FramesToPixels(frames, kPixelsPerFrame), kRows * kRowHeight);
        for (int row = 0; row < rows; ++row) {
            auto* track =
                new QGraphicsRectItem(0, 0, FramesToPixels(frames, kPixelsPerFrame), kRowHeight, root);
            // A rectangle item has a visible outline by default, which the baseline does not draw.
            // With no pen and the default empty brush a track paints nothing and only carries its
            // objects.
            track->setPen(Qt::NoPen);
            track->setPos(0, row * kRowHeight);
            for (int i = 0; i < objects / rows; ++i) {
                auto* object = new BenchObject(this, 0, track);
                object->CreateHandles();
                object->SetStartFrame(i * kObjectStride);
                object->SetEndFrame(i * kObjectStride + kObjectFrames);
            }
        }
        // Everything above is laid out in unscaled pixels; the zoom comes in only here.
        // BareRectangles has no view to scale for it and multiplies the zoom into its frame width
        // instead.
        SlotSetScale(kObjectZoom);
    }
};

// QImage leaves these pixels uninitialised, so whoever draws a picture into one must cover all of
// it first.
QImage Canvas(int height) {
    return QImage(kWidth, height, QImage::Format_ARGB32_Premultiplied);
}

void RenderTimebar(benchmark::State& state, double zoom) {
    BenchTimebar timebar;
    timebar.SetFrameRate(kFrameRate);
    timebar.SetLength(timebar.FrameCount());
    timebar.resize(kWidth, kRulerHeight);
    timebar.SlotSetScale(zoom);
    timebar.show();
    QImage image = Canvas(kRulerHeight);
    for (auto _ : state) {
        // Rendering the viewport widget sends it a paint event at once, which the graphics view
        // handles as it would a real repaint, with no wait for the event loop.
        timebar.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// What the ruler draws over the visible part: the tick lines and the labels with their screen
// rectangles, at the ruler's own decisions, worked out once.
struct RulerPicture {
    std::vector<QLineF> minor;
    std::vector<QLineF> major;
    std::vector<std::pair<QRectF, QString>> labels;
};

// Works in unscaled ruler pixels and turns them into screen positions last. Nothing here is timed,
// so the baseline pays for drawing alone.
RulerPicture PlanRuler(double zoom) {
    RulerPicture picture;
    const int fps = oxel::project::AudioVideoSettings::IntegerFrameRate(kFrameRate);
    const int level = TimebarRulerItem::LevelFor(TimebarRulerItem::PixelsPerSecond(fps, zoom));
    const int step = TimebarRulerItem::MajorStep(level, fps);
    const double left = 0;
    // The 10 pixels are the margin before frame 0, which screen() adds back: at zoom 1 the visible
    // part ends at 1910, at zoom 0.05 at 38,200, and both land on screen position 1920.
    const double right = (kWidth - 10) / zoom;
    const int first = static_cast<int>(std::floor(left / step));
    // Rounding up takes in the first major tick at or past the right edge, since the left half of
    // its label may still reach into the picture. With a step of 300 at zoom 1, 1910 / 300 gives
    // 7, a tick at 2100.
    const int last = static_cast<int>(std::ceil(right / step));
    QImage probe = Canvas(1);
    QPainter painter(&probe);
    const QFontMetrics metrics(painter.font());
    const auto screen = [zoom](double x) { return 10 + x * zoom; };
    for (int i = first; i <= last; ++i) {
        const int x = i * step;
        // The last major tick lies at or past the edge, so minor ticks after it could not be seen.
        if (TimebarRulerItem::HasMinorTicks(level) && i < last)
            for (int j = 1; j <= 9; ++j) {
                // The position is cut to a whole unscaled pixel before the zoom applies: with a
                // step of 25 the first minor tick falls at 2, not 2.5.
                const double mx = screen(static_cast<int>(x + j * step * 0.1));
                picture.minor.emplace_back(mx, 0, mx, j == 5 ? 12 : 9);
            }
        picture.major.emplace_back(screen(x), 0, screen(x), 17);
        const QString text = TimebarRulerItem::LabelText(PixelsToFrames(x, kPixelsPerFrame), fps, kFrameRate,
                                                         oxel::project::TimeFormat_TimeCode);
        if (text.isEmpty())
            continue;
        const int w = metrics.horizontalAdvance(text);
        QRectF rect(0, 5, w, metrics.height() - 3);
        // Centres the label on its tick: a 60-pixel text at screen position 110 spans 80 to 140.
        // The label of tick 0 may therefore begin left of the picture and be clipped.
        rect.moveRight(screen(x) + w * 0.5);
        picture.labels.emplace_back(rect, text);
    }
    return picture;
}

void BareRuler(benchmark::State& state, double zoom) {
    const RulerPicture plan = PlanRuler(zoom);
    QImage image = Canvas(kRulerHeight);
    const QRectF all(0, 0, kWidth, kRulerHeight);
    const QPen minorPen(QColor(108, 108, 108));
    const QPen majorPen(QColor(156, 156, 156));
    for (auto _ : state) {
        // A new painter per iteration, because each repaint of the view opens one too; its set-up
        // and end() belong to the measured cost.
        QPainter painter(&image);
        painter.fillRect(all, SunkenGradientBrush(all.topLeft(), all.bottomLeft()));
        painter.setPen(minorPen);
        for (const QLineF& line : plan.minor)
            painter.drawLine(line);
        painter.setPen(majorPen);
        for (const QLineF& line : plan.major)
            painter.drawLine(line);
        painter.setFont(SmallBoldFont());
        // Labels come after the ticks because their fill starts at y 5 and has to cover the part
        // of the major tick behind the text.
        for (const auto& [rect, text] : plan.labels) {
            QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
            fill.setColorAt(0.0, QColor(59, 59, 59));
            fill.setColorAt(1.0, QColor(63, 63, 63));
            painter.fillRect(rect, fill);
            painter.drawText(rect, Qt::AlignCenter, text);
        }
        painter.setPen(ShadowTintColor());
        // Drawn last so that the top line lies over the upper ends of the ticks, which start at y
        // 0.
        painter.drawLine(all.topLeft(), all.topRight());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void TimebarZoom1(benchmark::State& state) {
    RenderTimebar(state, 1.0);
}
void TimebarZoom005(benchmark::State& state) {
    RenderTimebar(state, 0.05);
}
void BareRulerZoom1(benchmark::State& state) {
    BareRuler(state, 1.0);
}
void BareRulerZoom005(benchmark::State& state) {
    BareRuler(state, 0.05);
}

void TrackObjects(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    BenchView view(objects);
    view.resize(kWidth, kRows * kRowHeight);
    view.show();
    QImage image = Canvas(kRows * kRowHeight);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

void BareRectangles(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int rows = RowsFor(objects);
    std::vector<QRectF> rects;
    // The width of one frame on the screen. Object i starts at 10 + i * 4 of these and is 3 wide,
    // the place the view's margin, stride and zoom give it.
    const double frameWidth = kPixelsPerFrame * kObjectZoom;
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < objects / rows; ++i)
            rects.emplace_back(10 + i * kObjectStride * frameWidth, row * kRowHeight,
                               kObjectFrames * frameWidth, kRowHeight);
    QImage image = Canvas(kRows * kRowHeight);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), PanelBackgroundBrush());
        for (const QRectF& rect : rects)
            painter.fillRect(rect, QColor(90, 120, 160));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

// Each scene benchmark needs a bare partner with the same zoom or the same counts, otherwise their
// ratio means nothing.
BENCHMARK(TimebarZoom1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRulerZoom1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TimebarZoom005)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRulerZoom005)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrackObjects)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRectangles)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // A platform the user has chosen is kept; an unset or empty variable selects offscreen. It
    // must be set before the QApplication is constructed, which loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EarlyInit();
    // Must exist before any benchmark body runs, since those create widgets and fonts; the
    // registrations above only store functions. It also removes the arguments Qt knows from argv
    // before the benchmark runner reads the rest.
    QApplication application(argc, argv);
    return benchsupport::RunInterleaved(argc, argv);
}
