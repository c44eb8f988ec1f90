/*
 * Lets the user edit levels by dragging stops under a histogram and under a gradient bar. Both
 * parts share one bar geometry and one hover and drag state, and turn mouse positions into values
 * from 0 to 1. A part changes its own value first and then signals the code of the stop; the outer
 * widget reads the value back, stores it under an index and passes on the property key. Values set
 * from outside go the other way and raise no signals. A press or focus on a part first copies the
 * current values as the committed ones.
 */
#include <propertytree/HistogramLevelsWidget.h>

#include <kit/ButtonPainting.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace oxel::ui::common {
namespace {

constexpr int kMargin = 4;

// The bar geometry both parts share: W the widget width, H the height of the frame.
struct BarGeometry {
    int W = 0;
    int H = 0;
    int stopWidth = 11;
    int stopHeight = 8;

    // Columns inside the frame: a part 268 wide leaves 268 - 8 - 4 = 256.
    int q() const { return W - 2 * kMargin - 4; }
    int s() const { return H - 1; }
    // Truncates to a column counted from the inside of the frame, which starts at kMargin + 1 in
    // the widget. With 256 columns, 0.5 gives 127 and 1 gives 255.
    int X(double v) const { return static_cast<int>((q() - 1) * v); }
    // A picture 11 wide that starts at x has its middle at x + 5, which is the widget position of
    // column x.
    int PictureX(int x) const { return x + kMargin - 4; }
    // The hit area matches the picture: with the default size, x to x + 10 across and 8 rows down
    // from H - 1.
    bool OnStop(int x, const QPoint& p) const {
        return x + kMargin - 4 <= p.x() && p.x() <= x + kMargin + stopWidth - 5 && H - 1 <= p.y() &&
               p.y() <= H + stopHeight - 2;
    }
    // Reaches from the left edge of a stop at 0 to the right edge of a stop at 1: 0 to 265 in a
    // part 268 wide.
    bool InStrip(const QPoint& p) const {
        return kMargin - 4 <= p.x() && p.x() <= W - kMargin - 10 + stopWidth && H - 1 <= p.y() &&
               p.y() <= H + stopHeight - 2;
    }
    // Inverse of X() for a widget position: with 256 columns, 5 gives 0, 260 gives 255 / 255 = 1,
    // and positions further out stay at the ends.
    double ValueAt(int px) const {
        // A part too narrow for a bar has no positions between its ends.
        if (q() <= 1)
            return 0.0;
        double t = 0.0;
        if (kMargin < px && px < W - kMargin - 3)
            t = static_cast<double>(px - kMargin - 1) / (q() - 1);
        else if (px >= W - kMargin - 3)
            t = 1.0;
        return std::clamp(t, 0.0, 1.0);
    }
};

void DrawFrame(QPainter& painter, const BarGeometry& g, bool enabled) {
    DrawBarFrame(painter, kMargin, g.q(), g.s(), enabled);
}

float BinAt(const QVector<float>& histogram, qsizetype i) {
    return i >= 0 && i < histogram.size() ? histogram.at(i) : 0.0f;
}

// One column per bin, or the mean of the bins that fall on a column; bins the histogram lacks
// count as 0, and a column's value is kept within 0 to 1.
void DrawHistogramBins(QPainter& painter, const QVector<float>& histogram, qsizetype n, int q, int s,
                       const QColor& color) {
    QPen pen(color);
    // Keeps the lines one pixel wide under the horizontal scaling of the last branch.
    pen.setCosmetic(true);
    painter.setPen(pen);
    const auto line = [&](int x, double v) {
        // Clamping lets NaN through, and casting that to int is undefined, so it is replaced
        // first.
        if (!std::isfinite(v))
            v = 0.0;
        v = std::clamp(v, 0.0, 1.0);
        // y grows downwards, so 1 reaches the top and 0 leaves a point on the base line. With s at
        // 109, 0.25 starts at row 81.
        painter.drawLine(QPointF(x, static_cast<int>((1.0 - v) * s)), QPointF(x, s));
    };
    if (n >= q) {
        // 600 bins on 256 columns give a step of 2.34 and so two bins per column: column 3 starts
        // at floor(7.03) and averages bins 7 and 8.
        const double step = static_cast<double>(n) / q;
        const qsizetype count = static_cast<qsizetype>(std::floor(step));
        for (int x = 0; x < q; ++x) {
            const qsizetype first = static_cast<qsizetype>(std::floor(x * step));
            double v = 0.0;
            if (step > 1.0) {
                for (qsizetype i = 0; i < count; ++i)
                    v += BinAt(histogram, first + i);
                v /= static_cast<double>(count);
            } else {
                v = BinAt(histogram, x);
            }
            line(x, v);
        }
    } else {
        painter.save();
        // 64 bins on 256 columns are drawn four apart, bin 10 at x 40. The division needs n above
        // 0, which paintEvent() checks.
        painter.scale(static_cast<double>(q) / n, 1.0);
        for (qsizetype x = 0; x < n; ++x)
            line(static_cast<int>(x), BinAt(histogram, x));
        painter.restore();
    }
}

struct StopPictures {
    QPixmap black{QStringLiteral(":/Icons/Special/stop_black.png")};
    QPixmap blackOver{QStringLiteral(":/Icons/Special/stop_over_black.png")};
    QPixmap white{QStringLiteral(":/Icons/Special/stop_white.png")};
    QPixmap whiteOver{QStringLiteral(":/Icons/Special/stop_over_white.png")};
    QPixmap gamma{QStringLiteral(":/Icons/Special/stop.png")};
    QPixmap gammaOver{QStringLiteral(":/Icons/Special/stop_over.png")};
    QPixmap disabled{QStringLiteral(":/Icons/Special/stop_disabled.png")};

    // 11 and 12 are the black and white codes of both parts; the gamma code 13 falls through to
    // the last line. Being disabled outranks the hover.
    const QPixmap& For(int stop, bool hovered, bool enabled) const {
        if (!enabled)
            return disabled;
        if (stop == 11)
            return hovered ? blackOver : black;
        if (stop == 12)
            return hovered ? whiteOver : white;
        return hovered ? gammaOver : gamma;
    }
};

// StopBar gives both parts the same code for no stop, so their enums have to agree on it.
static_assert(static_cast<int>(InputLevels::NoStop) == static_cast<int>(OutputLevels::NoStop));
constexpr int kNoStop = InputLevels::NoStop;

// What the input and the output parts share: the stop pictures, the bar's geometry and the stop the
// pointer is over or drags.
struct StopBar {
    StopPictures pictures;
    BarGeometry geometry;
    int hover = kNoStop;
    int drag = kNoStop;
    // Set by a left press anywhere in the part; a move changes a value when drag holds a stop as
    // well.
    bool pressed = false;

    explicit StopBar(int frameHeight) {
        geometry.H = frameHeight;
        // The disabled picture gives the size for all stops; if it fails to load, 11 by 8 stays.
        if (!pictures.disabled.isNull()) {
            geometry.stopWidth = pictures.disabled.width();
            geometry.stopHeight = pictures.disabled.height();
        }
    }

    // Reads the width at each call into a copy, so a resize of the part needs no handling of its
    // own.
    BarGeometry For(const QWidget* part) const {
        BarGeometry g = geometry;
        g.W = part->width();
        return g;
    }

    // The first of `stops` whose picture (its left edge given by `pictureX`) is under the point.
    template <typename PictureX>
    int StopAt(const BarGeometry& g, const QPoint& p, std::initializer_list<int> stops,
               PictureX pictureX) const {
        // The order of the stops settles overlaps, as the first match wins. OnStop() takes a
        // column, so the offset that PictureX() added is taken off again.
        for (int stop : stops)
            if (g.OnStop(pictureX(stop) - kMargin + 4, p))
                return stop;
        return kNoStop;
    }

    // Ends a drag; the stop that was dragged, or kNoStop.
    int EndDrag() {
        pressed = false;
        return std::exchange(drag, kNoStop);
    }
};

} // namespace

// ---- Input part ----------------------------------------------------------------------------------

struct InputLevels::Private {
    // Red, green, blue, alpha and composite, the order in which paintEvent() indexes them.
    std::array<QVector<float>, 5> histograms;
    int channel = 1;
    double black = 0.0;
    double white = 1.0;
    // The share of the way from black to white, not the gamma itself.
    double gammaPosition = 0.5;
    StopBar bar{110};
};

InputLevels::InputLevels(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    // Hovering needs moves without a held button too.
    setMouseTracking(true);
    // The stop pictures start at row 109 and are 8 high by default, which makes 117.
    setFixedHeight(117);
}

// Defined where Private is complete, which the unique_ptr needs to delete it.
InputLevels::~InputLevels() = default;

double InputLevels::GammaFromPosition(double position) {
    if (position <= 0.0)
        return 5.0;
    if (position >= 1.0)
        return 0.01;
    // The exponent gives gammas below about 1 half of the bar: at 0.5 the power is 0.203, and
    // 0.203 * 4.99 + 0.01 is 1.02.
    return std::max(0.01, std::pow(1.0 - position, 2.3) * (5.0 - 0.01) + 0.01);
}

double InputLevels::PositionFromGamma(double gamma) {
    // Clamping keeps the base of pow() between 0 and 1. A gamma of 1 gives (0.99 / 4.99) to the
    // power 1 / 2.3, about 0.495, and so a position of 0.505.
    const double g = qBound(0.01, gamma, 5.0);
    return 1.0 - std::pow((g - 0.01) / (5.0 - 0.01), 1.0 / 2.3);
}

double InputLevels::StopValue(int stop) const {
    switch (stop) {
    case BlackStop:
        return m_d->black;
    case WhiteStop:
        return m_d->white;
    case GammaStop:
        return GammaFromPosition(m_d->gammaPosition);
    default:
        return 0.0;
    }
}

void InputLevels::SetStopValue(int stop, double value) {
    // A NaN or an infinity would otherwise reach the integer casts of the geometry.
    if (!std::isfinite(value))
        return;
    if (stop == BlackStop)
        m_d->black = value;
    else if (stop == WhiteStop)
        m_d->white = value;
    else if (stop == GammaStop)
        m_d->gammaPosition = PositionFromGamma(value);
    update();
}

double InputLevels::GammaPosition() const {
    return m_d->gammaPosition;
}

void InputLevels::SetChannel(int channel) {
    m_d->channel = channel;
    update();
}

void InputLevels::SetHistograms(const std::array<QVector<float>, 5>& histograms) {
    m_d->histograms = histograms;
    update();
}

int InputLevels::HoverStop() const {
    return m_d->bar.hover;
}

int InputLevels::DragStop() const {
    return m_d->bar.drag;
}

int InputLevels::StopPictureX(int stop) const {
    const BarGeometry g = m_d->bar.For(this);
    const int xb = g.X(m_d->black);
    const int xw = g.X(m_d->white);
    if (stop == BlackStop)
        return g.PictureX(xb);
    if (stop == WhiteStop)
        return g.PictureX(xw);
    // Gamma lies between the other two and moves along with them. With 256 columns, black 0.2 and
    // white 0.8 are columns 51 and 204, and position 0.5 gives 51 + 76 = 127.
    return g.PictureX(xb + static_cast<int>((xw - xb) * m_d->gammaPosition));
}

void InputLevels::paintEvent(QPaintEvent*) {
    const BarGeometry g = m_d->bar.For(this);
    const bool enabled = isEnabled();
    QPainter painter(this);
    DrawFrame(painter, g, enabled);

    const auto& h = m_d->histograms;
    // The red histogram sets the bin count for every channel; when it is empty, no channel is
    // drawn.
    const qsizetype n = h[0].size();
    if (n > 0 && g.q() > 0) {
        painter.save();
        if (!enabled)
            painter.setOpacity(0.5);
        // Puts column 0 on the first pixel inside the frame. The restore() below undoes this
        // shift, the opacity and the blend mode before the stops are drawn.
        painter.translate(kMargin + 1, 0);
        painter.fillRect(QRect(0, 1, g.q(), g.s() - 1), DarkGreyColor());
        switch (m_d->channel) {
        case 1:
            DrawHistogramBins(painter, h[0], n, g.q(), g.s(), Qt::red);
            // Adding the colours shows overlaps as mixtures, such as yellow for red and green. Red
            // is painted normally first, so that it replaces the grey background.
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            DrawHistogramBins(painter, h[1], n, g.q(), g.s(), Qt::green);
            DrawHistogramBins(painter, h[2], n, g.q(), g.s(), Qt::blue);
            break;
        case 2:
            DrawHistogramBins(painter, h[4], n, g.q(), g.s(), Qt::gray);
            break;
        case 3:
            DrawHistogramBins(painter, h[0], n, g.q(), g.s(), Qt::red);
            break;
        case 4:
            DrawHistogramBins(painter, h[1], n, g.q(), g.s(), Qt::green);
            break;
        case 5:
            DrawHistogramBins(painter, h[2], n, g.q(), g.s(), Qt::blue);
            break;
        case 6:
            DrawHistogramBins(painter, h[3], n, g.q(), g.s(), Qt::white);
            break;
        default:
            break;
        }
        painter.restore();
    }
    // White is painted last and lies on top where pictures overlap.
    for (int stop : {BlackStop, GammaStop, WhiteStop})
        painter.drawPixmap(StopPictureX(stop), g.s(),
                           m_d->bar.pictures.For(stop, m_d->bar.hover == stop, enabled));
}

void InputLevels::mouseMoveEvent(QMouseEvent* event) {
    const BarGeometry g = m_d->bar.For(this);
    const QPoint p = event->position().toPoint();
    const int xb = g.X(m_d->black);
    const int xw = g.X(m_d->white);
    m_d->bar.hover = m_d->bar.StopAt(g, p, {BlackStop, WhiteStop, GammaStop},
                                     [this](int which) { return StopPictureX(which); });
    if (m_d->bar.pressed && m_d->bar.drag != NoStop) {
        const double t = g.ValueAt(p.x());
        if (m_d->bar.drag == BlackStop) {
            // Black and white may not meet or cross in a drag: with white at 0.6, a pointer at 0.7
            // leaves black where it was. The signal below goes out even then.
            if (t < m_d->white)
                m_d->black = t;
        } else if (m_d->bar.drag == WhiteStop) {
            if (t > m_d->black)
                m_d->white = t;
        } else {
            double position = 0.0;
            // The pointer is strictly between the two columns here, so the divisor is above 0.
            // With black at 51 and white at 204, a pointer at 132 gives 76 / 153, about 0.497.
            if (xb < p.x() && p.x() < xw)
                position = static_cast<double>(p.x() - xb - kMargin - 1) / (xw - xb);
            else if (p.x() > xb && p.x() >= xw)
                position = 1.0;
            m_d->gammaPosition = std::clamp(position, 0.0, 1.0);
        }
        // The outer widget answers by reading StopValue(), so the new value has to be stored
        // before this.
        emit SignalInputLevelChanged(static_cast<InputStop>(m_d->bar.drag), 0);
    }
    update();
}

void InputLevels::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Focus comes before any change of value: gaining it can raise a FocusIn, at which the outer
    // widget copies its current values as committed.
    setFocus(Qt::MouseFocusReason);
    m_d->bar.pressed = true;
    const BarGeometry g = m_d->bar.For(this);
    const QPoint p = event->position().toPoint();
    if (const int stop = m_d->bar.StopAt(g, p, {BlackStop, WhiteStop, GammaStop},
                                         [this](int which) { return StopPictureX(which); });
        stop != NoStop) {
        // Grabbing a stop changes no value and signals nothing yet, but its release still commits
        // it.
        m_d->bar.drag = stop;
        update();
        return;
    }
    // Outside the strip drag stays at NoStop, so later moves change nothing.
    if (!g.InStrip(p))
        return;
    const int xb = g.X(m_d->black);
    const int xw = g.X(m_d->white);
    const int xg = xb + static_cast<int>((xw - xb) * m_d->gammaPosition);
    const double t = g.ValueAt(p.x());
    // Going through X() puts the press on the same whole columns as the stops, so that distances
    // can tie exactly.
    const int X = g.X(t);
    const int db = std::abs(X - xb);
    const int dw = std::abs(X - xw);
    const int dg = std::abs(X - xg);
    int chosen = WhiteStop;
    // With white at or left of black there is no room for the gamma stop between them: the press
    // chooses between black and white alone.
    const bool gammaHasRoom = xw > xb;
    // Strictly between black and white, ties go to gamma. With gamma resting on black, a press
    // just right of them takes gamma and one to their left takes black. With stops at 51, 127 and
    // 204, column 100 is 49, 27 and 104 away and takes gamma.
    if (gammaHasRoom && ((dg < dw && dg < db) || (xb < X && X < xw && (dg == dw || dg == db)))) {
        chosen = GammaStop;
        const double position = static_cast<double>(p.x() - xb - kMargin - 1) / (xw - xb);
        m_d->gammaPosition = std::clamp(position, 0.0, 1.0);
    } else if (db < dw && (!gammaHasRoom || db <= dg)) {
        chosen = BlackStop;
        m_d->black = t;
    } else {
        m_d->white = t;
    }
    m_d->bar.drag = chosen;
    // A press that moves a stop passes 1, where the moves of a drag pass 0.
    emit SignalInputLevelChanged(static_cast<InputStop>(chosen), 1);
    update();
}

void InputLevels::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // A press that took no stop commits nothing.
    if (const int stop = m_d->bar.EndDrag(); stop != NoStop)
        emit SignalInputLevelCommitted(static_cast<InputStop>(stop));
    update();
}

// ---- Output part ---------------------------------------------------------------------------------

struct OutputLevels::Private {
    double black = 0.0;
    double white = 1.0;
    StopBar bar{15};
};

OutputLevels::OutputLevels(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    setMouseTracking(true);
}

OutputLevels::~OutputLevels() = default;

double OutputLevels::StopValue(int stop) const {
    if (stop == BlackStop)
        return m_d->black;
    if (stop == WhiteStop)
        return m_d->white;
    return 0.0;
}

void OutputLevels::SetStopValue(int stop, double value) {
    if (!std::isfinite(value))
        return;
    if (stop == BlackStop)
        m_d->black = value;
    else if (stop == WhiteStop)
        m_d->white = value;
    update();
}

int OutputLevels::HoverStop() const {
    return m_d->bar.hover;
}

int OutputLevels::StopPictureX(int stop) const {
    const BarGeometry g = m_d->bar.For(this);
    // Every code but black is taken as white.
    return g.PictureX(g.X(stop == BlackStop ? m_d->black : m_d->white));
}

void OutputLevels::paintEvent(QPaintEvent*) {
    const BarGeometry g = m_d->bar.For(this);
    const bool enabled = isEnabled();
    QPainter painter(this);
    DrawFrame(painter, g, enabled);
    // Confines the half opacity and the missing pen to the gradient; the stops have a disabled
    // picture of their own.
    painter.save();
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(0, 0, g.q() - 1, 0);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::white);
    if (!enabled)
        painter.setOpacity(0.5);
    painter.setBrush(gradient);
    painter.drawRect(QRect(kMargin + 1, 1, g.q(), g.s() - 1));
    painter.restore();
    for (int stop : {BlackStop, WhiteStop})
        painter.drawPixmap(StopPictureX(stop), g.s(),
                           m_d->bar.pictures.For(stop, m_d->bar.hover == stop, enabled));
}

void OutputLevels::mouseMoveEvent(QMouseEvent* event) {
    const BarGeometry g = m_d->bar.For(this);
    const QPoint p = event->position().toPoint();
    m_d->bar.hover =
        m_d->bar.StopAt(g, p, {BlackStop, WhiteStop}, [this](int which) { return StopPictureX(which); });
    if (m_d->bar.pressed && m_d->bar.drag != NoStop) {
        const double t = g.ValueAt(p.x());
        if (m_d->bar.drag == BlackStop)
            m_d->black = t;
        else
            m_d->white = t;
        emit SignalOutputLevelChanged(static_cast<OutputStop>(m_d->bar.drag), 0);
    }
    update();
}

void OutputLevels::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_d->bar.pressed = true;
    const BarGeometry g = m_d->bar.For(this);
    const QPoint p = event->position().toPoint();
    if (const int stop =
            m_d->bar.StopAt(g, p, {BlackStop, WhiteStop}, [this](int which) { return StopPictureX(which); });
        stop != NoStop) {
        m_d->bar.drag = stop;
        update();
        return;
    }
    if (!g.InStrip(p))
        return;
    const double t = g.ValueAt(p.x());
    // Compares values instead of columns, and a tie goes to white: with both stops at 0.4, a press
    // on the strip beside them moves white.
    if (std::abs(t - m_d->black) < std::abs(t - m_d->white)) {
        m_d->bar.drag = BlackStop;
        m_d->black = t;
    } else {
        m_d->bar.drag = WhiteStop;
        m_d->white = t;
    }
    emit SignalOutputLevelChanged(static_cast<OutputStop>(m_d->bar.drag), 0);
    update();
}

void OutputLevels::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (const int stop = m_d->bar.EndDrag(); stop != NoStop)
        emit SignalOutputLevelCommitted(static_cast<OutputStop>(stop));
    update();
}

// ---- The control ---------------------------------------------------------------------------------

struct HistogramLevelsWidget::Private {
    // Five per group, in the order input black, white, gamma, output black, output white. Entry k
    // has the index k + 1.
    std::array<std::string, 25> keys;
    QHash<int, double> current;
    QHash<int, double> committed;
    QMap<std::string, int> keyMap;
    int channel = 1;
    InputLevels* input = nullptr;
    OutputLevels* output = nullptr;

    // 0 means an unknown key. Nothing is stored under it, so Value() then gives 0.0.
    int IndexOf(const std::string& key) const { return key.empty() ? 0 : keyMap.value(key, 0); }
};

HistogramLevelsWidget::HistogramLevelsWidget(int, const HistogramFactoryData& data, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->keys = data.keys;
    // If a key occurs twice, the later index replaces the earlier one in the map.
    for (int k = 0; k < 25; ++k)
        if (!m_d->keys[k].empty())
            m_d->keyMap.insert(m_d->keys[k], k + 1);
    // Created without a parent; addWidget() gives them to this widget, which then deletes them.
    m_d->input = new InputLevels();
    m_d->output = new OutputLevels();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_d->input);
    layout->addWidget(m_d->output);
    // Less the margins of 5, the input part is 268 wide and its bar has 256 columns.
    setFixedSize(278, 155);
    m_d->input->installEventFilter(this);
    m_d->output->installEventFilter(this);
    connect(m_d->input, &InputLevels::SignalInputLevelChanged, this,
            &HistogramLevelsWidget::SlotInputLevelChanged);
    connect(m_d->input, &InputLevels::SignalInputLevelCommitted, this,
            &HistogramLevelsWidget::SlotInputLevelCommitted);
    connect(m_d->output, &OutputLevels::SignalOutputLevelChanged, this,
            &HistogramLevelsWidget::SlotOutputLevelChanged);
    connect(m_d->output, &OutputLevels::SignalOutputLevelCommitted, this,
            &HistogramLevelsWidget::SlotOutputLevelCommitted);
}

HistogramLevelsWidget::~HistogramLevelsWidget() = default;

QVariant HistogramLevelsWidget::Value(const std::string& field) const {
    return QVariant(m_d->current.value(m_d->IndexOf(field), 0.0));
}

QVariant HistogramLevelsWidget::Value() const {
    return QVariant();
}

QVariant HistogramLevelsWidget::CommittedValue(const std::string& field) const {
    // The values as they stood at the last press or focus, which SetValue() does not touch.
    return QVariant(m_d->committed.value(m_d->IndexOf(field), 0.0));
}

QVariant HistogramLevelsWidget::CommittedValue() const {
    return QVariant();
}

void HistogramLevelsWidget::SetValue(const std::string& field, const QVariant& value) {
    SignalBlocker blocker(this);
    const int index = m_d->IndexOf(field);
    if (index < 1 || index > 25)
        return;
    const double v = value.toDouble();
    m_d->current.insert(index, v);
    // A value of a hidden group is kept without moving a stop. Index 13 splits into group 12 / 5 =
    // 2, green, and place 12 % 5 = 2, gamma.
    if ((index - 1) / 5 != GroupIndex())
        return;
    switch ((index - 1) % 5) {
    case 0:
        m_d->input->SetStopValue(InputLevels::BlackStop, v);
        break;
    case 1:
        m_d->input->SetStopValue(InputLevels::WhiteStop, v);
        break;
    case 2:
        m_d->input->SetStopValue(InputLevels::GammaStop, v);
        break;
    case 3:
        m_d->output->SetStopValue(OutputLevels::BlackStop, v);
        break;
    default:
        m_d->output->SetStopValue(OutputLevels::WhiteStop, v);
        break;
    }
}

void HistogramLevelsWidget::SetValue(const QVariant&) {}

void HistogramLevelsWidget::SetChannel(int channel) {
    // Swaps the histogram but moves no stop, so the values of the new group have to be set after
    // the channel.
    m_d->input->SetChannel(channel);
    m_d->channel = channel;
    update();
}

int HistogramLevelsWidget::Channel() const {
    return m_d->channel;
}

void HistogramLevelsWidget::SetHistogram(const QVector<float>& red, const QVector<float>& green,
                                         const QVector<float>& blue, const QVector<float>& alpha,
                                         const QVector<float>& composite, int) {
    m_d->input->SetHistograms({red, green, blue, alpha, composite});
}

void HistogramLevelsWidget::SetHistogram(const PluginHostServices::HistogramData& data) {
    SetHistogram(data.red, data.green, data.blue, data.alpha, data.all, data.count);
}

InputLevels* HistogramLevelsWidget::InputPart() const {
    return m_d->input;
}

OutputLevels* HistogramLevelsWidget::OutputPart() const {
    return m_d->output;
}

int HistogramLevelsWidget::GroupIndex() const {
    // Channels 1 and 2 are two views of the composite and share group 0; 3 to 6 give groups 1 to
    // 4.
    return m_d->channel <= 2 ? 0 : m_d->channel - 2;
}

const std::string& HistogramLevelsWidget::KeyOf(int index) const {
    // Static, so that the returned reference outlives the call.
    static const std::string none;
    return index >= 1 && index <= 25 ? m_d->keys[index - 1] : none;
}

const std::string& HistogramLevelsWidget::KeepStop(int place, double value) {
    // Reverses the split made in SetValue(): green is group 2, so its gamma gives 5 * 2 + 2 + 1 =
    // 13.
    const int index = 5 * GroupIndex() + place + 1;
    m_d->current.insert(index, value);
    return KeyOf(index);
}

void HistogramLevelsWidget::SlotInputLevelChanged(InputLevels::InputStop type, int32_t notifyChangeType) {
    // KeepStop() runs as an argument, before the signal goes out, so a listener that asks Value()
    // for this key gets the new number. Codes 11, 12 and 13 become places 0, 1 and 2.
    emit SignalValueChanged(TreeItem::ControlFloat,
                            KeepStop(type - InputLevels::BlackStop, m_d->input->StopValue(type)),
                            notifyChangeType);
}

void HistogramLevelsWidget::SlotInputLevelCommitted(InputLevels::InputStop type) {
    // The committed map stays as it is, so a listener can still read the number from before the
    // edit.
    emit SignalValueCommitted(TreeItem::ControlFloat,
                              KeepStop(type - InputLevels::BlackStop, m_d->input->StopValue(type)));
}

void HistogramLevelsWidget::SlotOutputLevelChanged(OutputLevels::OutputStop type, int32_t notifyChangeType) {
    // Codes 11 and 12 become places 3 and 4, behind the three input stops.
    emit SignalValueChanged(TreeItem::ControlFloat,
                            KeepStop(type - OutputLevels::BlackStop + 3, m_d->output->StopValue(type)),
                            notifyChangeType);
}

void HistogramLevelsWidget::SlotOutputLevelCommitted(OutputLevels::OutputStop type) {
    emit SignalValueCommitted(TreeItem::ControlFloat,
                              KeepStop(type - OutputLevels::BlackStop + 3, m_d->output->StopValue(type)));
}

bool HistogramLevelsWidget::eventFilter(QObject* watched, QEvent* event) {
    // A filter runs before the part handles the event, so the copy holds the values from before a
    // press moves a stop. The base result is returned to let the event go on to the part.
    const QEvent::Type type = event->type();
    if ((watched == m_d->input || watched == m_d->output) &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::FocusIn))
        m_d->committed = m_d->current;
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
