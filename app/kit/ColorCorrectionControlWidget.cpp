/*
 * Runs a colour corrector with hue, saturation and lightness for three ranges. In each range a
 * wheel sets hue and saturation together, and two sliders set saturation and lightness. The nine
 * values sit in hashes under numeric indexes, and the caller's string keys are mapped to these. A
 * user's change travels from a child's signal to a slot, which finds the range, stores the value
 * through a Take method, updates the related widgets and emits with the key. SetValue goes the
 * other way, from a key to the widgets.
 */
#include <kit/ColorCorrectionControlWidget.h>

#include <kit/ApplicationConstants.h>
#include <kit/Dial.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/ScopeGuards.h>
#include <kit/Slider.h>
#include <kit/SliderControl.h>

#include <QHBoxLayout>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace oxel::ui::common {
namespace {

// The handle moves within the disc. From there out to the ring radius, half the wheel's width of
// 122, a press turns the hue alone.
constexpr double kDiscRadius = 49.0;
constexpr double kRingRadius = 61.0;

double Distance(const QPointF& a, const QPointF& b) {
    return QLineF(a, b).length();
}

// A point outside the disc is pulled straight back to its rim. With the centre at (61, 61), the
// point (161, 61) becomes (110, 61).
QPointF ClampToWheel(const QPointF& p) {
    const QPointF centre = WheelOverlay::WheelCentre();
    QLineF line(centre, p);
    if (line.length() <= kDiscRadius)
        return p;
    line.setLength(kDiscRadius);
    return line.p2();
}

// Takes the direction from the pointer and the distance from the handle, so the saturation
// survives a turn. A handle 30 from the centre and a pointer at (121, 61) give (91, 61). A pointer
// exactly on the centre has no direction, so the handle stays.
QPointF ProjectAtRadius(const QPointF& handle, const QPointF& p) {
    const QPointF centre = WheelOverlay::WheelCentre();
    QLineF line(centre, p);
    if (line.length() == 0.0)
        return handle;
    line.setLength(Distance(centre, handle));
    return line.p2();
}

} // namespace

// ---- Wheel ---------------------------------------------------------------------------------------

struct WheelOverlay::Private {
    int notifyType = 0;
    int mode = Idle;
    // Starts on the centre, which means a saturation of 0.
    QPointF handle{61.0, 61.0};
    QColor underHandle;
    // A QImage, unlike the pictures that are just painted, because UpdateColors reads single
    // pixels from it.
    QImage square{QStringLiteral(":/Icons/Special/color_wheel_square.png")};
    QPixmap background;
    QPixmap wheel{QStringLiteral(":/Icons/Special/color_wheel.png")};
    QPixmap ring{QStringLiteral(":/Icons/Special/color_wheel_handle.png")};
    QColor hueColor;
    // Derived from the handle's distance by UpdateColors; the handle is the real state.
    double saturation = 0.0;
};

QPointF WheelOverlay::WheelCentre() {
    return QPointF(61.0, 61.0);
}

// The slider base holds the hue as a whole degree from 0 to 359, and the handle holds the
// saturation beside it. One release of the slider commits both, hue first, since the connections
// are served in the order they were made.
WheelOverlay::WheelOverlay(int kind, QWidget* parent)
    : QAbstractSlider(parent), m_d(std::make_unique<Private>()) {
    const char* background = kind == Highlights ? ":/Icons/Special/highlights_bg.png"
                             : kind == Midtones ? ":/Icons/Special/midtones_bg.png"
                                                : ":/Icons/Special/shadows_bg.png";
    m_d->background = QPixmap(QString::fromLatin1(background));
    setFixedSize(122, 122);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    setRange(0, 359);
    setTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::sliderMoved, this, &WheelOverlay::SlotMoved);
    connect(this, &QAbstractSlider::sliderReleased, this, &WheelOverlay::SignalHueAngleCommitted);
    connect(this, &QAbstractSlider::sliderReleased, this, &WheelOverlay::SignalSaturationCommitted);
}

WheelOverlay::~WheelOverlay() = default;

float WheelOverlay::HueAngle() const {
    return static_cast<float>(value());
}

// Cuts the angle to a whole degree, so 39.7 becomes 39. The handle does not move here;
// SetSaturation places it by the current angle. When both are to be set, the hue must therefore
// come first.
void WheelOverlay::SetHueAngle(float angle) {
    const int whole = static_cast<int>(angle);
    setValue(whole);
    UpdateColors(whole);
    update();
}

double WheelOverlay::Saturation() const {
    return m_d->saturation;
}

void WheelOverlay::SetSaturation(double saturation) {
    // The line starts with length 1 because a line of no length has no direction to stretch.
    QLineF line(WheelCentre(), WheelCentre() + QPointF(1.0, 0.0));
    // QLineF counts angles counter-clockwise from the right, while the hue runs clockwise from the
    // top. Hue 90 gives angle 0, so a saturation of 0.5 puts the handle at (85.5, 61).
    line.setAngle(90.0 - sliderPosition());
    line.setLength(saturation * kDiscRadius);
    m_d->handle = line.p2();
    UpdateColors(value());
    update();
}

QColor WheelOverlay::HueColor() const {
    return m_d->hueColor.toRgb();
}

QPointF WheelOverlay::Handle() const {
    return m_d->handle;
}

QColor WheelOverlay::ColorUnderHandle() const {
    return m_d->underHandle;
}

int WheelOverlay::Mode() const {
    return m_d->mode;
}

void WheelOverlay::UpdateColors(int value) {
    // The wheel picture is painted at (11, 11), so the same offset turns a widget position into a
    // picture position: the centre (61, 61) samples pixel (50, 50).
    const QPoint sample(static_cast<int>(m_d->handle.x() - 11.0), static_cast<int>(m_d->handle.y() - 11.0));
    m_d->underHandle = m_d->square.valid(sample) ? m_d->square.pixelColor(sample) : QColor();
    // The pure hue at full saturation and brightness, whatever the handle's distance; the
    // saturation slider uses it as its end colour.
    m_d->hueColor = QColor::fromHsvF(value / 359.0, 1.0, 1.0, 1.0);
    m_d->saturation = Distance(m_d->handle, WheelCentre()) / kDiscRadius;
}

// The handle carries both values, so a move is announced as a hue change and then as a saturation
// change.
void WheelOverlay::SlotMoved(int) {
    emit SignalHueAngleChanged(m_d->notifyType);
    emit SignalSaturationChanged(m_d->notifyType);
}

void WheelOverlay::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // Accepts the left button pressed alone, inside the ring's outer radius. The corners of the
    // square widget do nothing.
    if (minimum() == maximum() || event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton ||
        Distance(p, WheelCentre()) > kRingRadius)
        return;
    m_d->notifyType = 0;
    // The slider is not down yet, so the base sends no sliderMoved for this step. SlotMoved is
    // called by hand further on, once the handle and the colours are up to date.
    setSliderPosition(AngleFromPosition(p, width(), height()));
    setSliderDown(true);
    if (Distance(p, WheelCentre()) <= kDiscRadius) {
        m_d->mode = InnerDrag;
        m_d->handle = ClampToWheel(p);
    } else {
        m_d->mode = RingDrag;
        m_d->handle = ProjectAtRadius(m_d->handle, p);
    }
    UpdateColors(value());
    update();
    SlotMoved(value());
    QWidget::mousePressEvent(event);
    // The base ignores every press; this one is the wheel's own and must not reach the panel.
    event->accept();
}

void WheelOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_d->mode == Idle)
        return;
    const QPointF p = event->position();
    setSliderPosition(AngleFromPosition(p, width(), height()));
    // The mode chosen at the press lasts for the whole drag. A drag begun in the disc keeps
    // following the pointer outside it, with the handle held at the rim.
    if (m_d->mode == InnerDrag)
        m_d->handle = ClampToWheel(p);
    else
        m_d->handle = ProjectAtRadius(m_d->handle, p);
    UpdateColors(value());
    update();
    QWidget::mouseMoveEvent(event);
    event->accept();
}

void WheelOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (m_d->mode == Idle)
        return;
    // Cleared before the slider is let go, so listeners to the commit signals already see the
    // wheel idle.
    m_d->mode = Idle;
    setSliderPosition(AngleFromPosition(event->position(), width(), height()));
    // Makes the base emit sliderReleased, which sends both commit signals.
    setSliderDown(false);
    UpdateColors(value());
    update();
    QWidget::mouseReleaseEvent(event);
    event->accept();
}

void WheelOverlay::wheelEvent(QWheelEvent* event) {
    // Goes past QAbstractSlider, whose own handler would step the hue. QWidget ignores the event,
    // so it passes on to the parent.
    QWidget::wheelEvent(event);
}

void WheelOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(4, 4, m_d->background);
    painter.drawPixmap(11, 11, m_d->wheel);
    painter.save();
    const QPointF centre(m_d->ring.width() / 2.0, m_d->ring.height() / 2.0);
    // Turns the ring picture about its own middle: move the middle to the origin, rotate clockwise
    // by the hue, move back. The saved state keeps the handle below from being turned as well.
    painter.translate(centre);
    painter.rotate(sliderPosition());
    painter.translate(-centre);
    painter.drawPixmap(0, 0, m_d->ring);
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_d->underHandle);
    painter.drawEllipse(m_d->handle, 4.0, 4.0);
}

// ---- The control ---------------------------------------------------------------------------------

namespace {

// Index = 1000 + 3 * range + part, with range 0 for highlights, 1 for midtones and 2 for shadows,
// and part 0 for hue, 1 for saturation and 2 for lightness. The saturation of the midtones is
// 1004.
constexpr int kFirstIndex = 1000;

int HueIndex(int range) {
    return kFirstIndex + 3 * range;
}
int SaturationIndex(int range) {
    return kFirstIndex + 3 * range + 1;
}
int LightnessIndex(int range) {
    return kFirstIndex + 3 * range + 2;
}

} // namespace

struct ColorCorrectionControlWidget::Private {
    // In index order: hue, saturation and lightness of one range, then the next range. An entry
    // may be empty.
    std::array<std::string, 9> keys;
    QHash<int, QVariant> current;
    QHash<int, QVariant> committed;
    std::array<WheelOverlay*, 3> wheels{};
    std::array<SliderControl*, 3> saturation{};
    std::array<SliderControl*, 3> lightness{};
    QPixmap leftBackground{QStringLiteral(":/Icons/Special/slider_ltr_bg.png")};
    QPixmap rightBackground{QStringLiteral(":/Icons/Special/slider_rtl_bg.png")};
    QMap<std::string, int> keyMap;

    // Empty and unknown keys give -1. No value is stored under that index, so a lookup with it
    // yields an invalid QVariant.
    int IndexOf(const std::string& key) const { return key.empty() ? -1 : keyMap.value(key, -1); }
};

ColorCorrectionControlWidget::ColorCorrectionControlWidget(int, const ColorCorrectionControlFactoryData& data,
                                                           QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->keys = data.keys;
    for (int i = 0; i < 9; ++i)
        if (!m_d->keys[i].empty())
            m_d->keyMap.insert(m_d->keys[i], kFirstIndex + i);
    // The lowest wheel starts at 162 and is 122 high, which makes 284. The wheels are 81 apart and
    // so overlap in height by 41, which works because the middle one stands on the other side.
    setFixedHeight(284);
    setMinimumWidth(240);

    const int kinds[] = {WheelOverlay::Highlights, WheelOverlay::Midtones, WheelOverlay::Shadows};
    for (int r = 0; r < 3; ++r) {
        m_d->wheels[r] = new WheelOverlay(kinds[r], this);
        m_d->wheels[r]->setWindowFlags(Qt::CustomizeWindowHint);
    }
    m_d->wheels[1]->move(width() - 122, 81);
    m_d->wheels[2]->move(0, 162);

    // Both kinds of slider start with a black to white gradient. The saturation sliders get new
    // end colours as hue and lightness values arrive.
    const auto makeSlider = [] {
        auto* slider = new SliderControl(LabelScrubber::FloatType, SliderControl::SliderAndScrubber, 0.0, 1.0,
                                         QString(), QString(), {0.0, 0.5, 1.0}, Qt::black, Qt::white);
        slider->Scrubber()->SetDecimals(2);
        return slider;
    };
    for (int r = 0; r < 3; ++r) {
        m_d->saturation[r] = makeSlider();
        m_d->lightness[r] = makeSlider();
    }
    const auto sliderRow = [&](SliderControl* slider, const QString& text, bool alignBottom) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addSpacing(5);
        auto* label = new Label(text, ColorCorrectionFont());
        if (alignBottom)
            row->addWidget(label, 0, Qt::AlignBottom);
        else
            row->addWidget(label);
        row->addSpacing(5);
        row->addWidget(slider, 1);
        return row;
    };
    const auto column = [&](int r, bool padded) {
        auto* box = new QVBoxLayout();
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        if (padded)
            box->addSpacing(41);
        box->addLayout(sliderRow(m_d->saturation[r], tr("S"), r == 0));
        box->addLayout(sliderRow(m_d->lightness[r], tr("L"), r == 0));
        if (padded)
            box->addSpacing(41);
        return box;
    };
    const auto block = [] {
        auto* box = new QHBoxLayout();
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        return box;
    };
    // The spacing of 122 keeps a corner free for the wheel, on the left in the top and bottom
    // blocks and on the right in the middle one.
    auto* top = block();
    top->addSpacing(122);
    top->addLayout(column(0, true));
    auto* middle = block();
    middle->addLayout(column(1, false));
    middle->addSpacing(122);
    auto* bottom = block();
    bottom->addSpacing(122);
    bottom->addLayout(column(2, true));
    // This layout belongs to the widget, so adding the blocks to it also makes the widget the
    // parent of the sliders and labels created above.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(bottom);

    for (int r = 0; r < 3; ++r) {
        WheelOverlay* wheel = m_d->wheels[r];
        wheel->show();
        connect(wheel, &WheelOverlay::SignalSaturationChanged, this,
                &ColorCorrectionControlWidget::SlotWheelSaturationChanged);
        connect(wheel, &WheelOverlay::SignalSaturationCommitted, this,
                &ColorCorrectionControlWidget::SlotWheelSaturationCommitted);
        connect(wheel, &WheelOverlay::SignalHueAngleChanged, this,
                &ColorCorrectionControlWidget::SlotHueAngleChanged);
        connect(wheel, &WheelOverlay::SignalHueAngleCommitted, this,
                &ColorCorrectionControlWidget::SlotHueAngleCommitted);
        connect(m_d->saturation[r], &SliderControl::SignalValueChanged, this,
                &ColorCorrectionControlWidget::SlotSaturationChanged);
        connect(m_d->saturation[r], &SliderControl::SignalEditingFinished, this,
                &ColorCorrectionControlWidget::SlotSaturationCommitted);
        connect(m_d->lightness[r], &SliderControl::SignalValueChanged, this,
                &ColorCorrectionControlWidget::SlotLightnessChanged);
        connect(m_d->lightness[r], &SliderControl::SignalEditingFinished, this,
                &ColorCorrectionControlWidget::SlotLightnessCommitted);
        wheel->installEventFilter(this);
        // The scrubbers too: a gesture on one of them must start from fresh committed values as
        // well, or its commit would be measured against an older gesture.
        for (SliderControl* slider : {m_d->saturation[r], m_d->lightness[r]}) {
            slider->installEventFilter(this);
            slider->SliderWidget()->installEventFilter(this);
            slider->Scrubber()->installEventFilter(this);
        }
    }
    // The wheels lie over the layout's empty corners and take the pointer there.
    for (WheelOverlay* wheel : m_d->wheels)
        wheel->raise();
}

ColorCorrectionControlWidget::~ColorCorrectionControlWidget() = default;

QVariant ColorCorrectionControlWidget::Value(const std::string& field) const {
    return m_d->current.value(m_d->IndexOf(field));
}

// There are nine values and no single one to give, so the forms without a key return an invalid
// QVariant and the matching setter does nothing.
QVariant ColorCorrectionControlWidget::Value() const {
    return QVariant();
}

QVariant ColorCorrectionControlWidget::CommittedValue(const std::string& field) const {
    return m_d->committed.value(m_d->IndexOf(field));
}

QVariant ColorCorrectionControlWidget::CommittedValue() const {
    return QVariant();
}

void ColorCorrectionControlWidget::SetValue(const std::string& field, const QVariant& value) {
    SignalBlocker blocker(this);
    // Index 1004 splits into range 1 and remainder 1, the midtones' saturation. An unknown key
    // leaves at once with nothing changed.
    const int index = m_d->IndexOf(field);
    if (index < kFirstIndex)
        return;
    m_d->current.insert(index, value);
    const int r = (index - kFirstIndex) / 3;
    const float v = value.toFloat();
    switch ((index - kFirstIndex) % 3) {
    case 0:
        m_d->wheels[r]->SetHueAngle(v);
        // The saturation slider ends in the pure hue, so a new hue has to recolour it.
        m_d->saturation[r]->SliderWidget()->SlotSetEndColor(m_d->wheels[r]->HueColor());
        break;
    case 1:
        m_d->saturation[r]->SetValue(QVariant(v));
        m_d->wheels[r]->SetSaturation(v);
        break;
    default: {
        m_d->lightness[r]->SetValue(QVariant(v));
        // The saturation slider begins at the grey of this lightness: 0.5 gives 127 for red, green
        // and blue.
        const int g = static_cast<int>(v * 255.0f);
        m_d->saturation[r]->SliderWidget()->SlotSetStartColor(QColor(g, g, g, 255));
        break;
    }
    }
}

void ColorCorrectionControlWidget::SetValue(const QVariant&) {}

WheelOverlay* ColorCorrectionControlWidget::Wheel(int range) const {
    return range >= 0 && range < 3 ? m_d->wheels[range] : nullptr;
}

SliderControl* ColorCorrectionControlWidget::SaturationSlider(int range) const {
    return range >= 0 && range < 3 ? m_d->saturation[range] : nullptr;
}

SliderControl* ColorCorrectionControlWidget::LightnessSlider(int range) const {
    return range >= 0 && range < 3 ? m_d->lightness[range] : nullptr;
}

// Compares with the wheels and the whole slider controls, not with their inner parts. Anything
// else, a null sender included, gives -1, and the slots then return without emitting.
int ColorCorrectionControlWidget::RangeOf(const QObject* sender) const {
    for (int r = 0; r < 3; ++r)
        if (sender == m_d->wheels[r] || sender == m_d->saturation[r] || sender == m_d->lightness[r])
            return r;
    return -1;
}

// Expects an index from 1000 to 1008 and does not check it. The key can be empty when the caller
// gave none for that value.
const std::string& ColorCorrectionControlWidget::KeyOf(int index) const {
    return m_d->keys[index - kFirstIndex];
}

// The slider leads and the wheel's handle follows. SetSaturation moves the handle without touching
// the slider base, so the wheel sends no signal back.
void ColorCorrectionControlWidget::TakeSaturationFromSlider(int r) {
    const double v = m_d->saturation[r]->Value().toDouble();
    m_d->current.insert(SaturationIndex(r), QVariant(v));
    m_d->wheels[r]->SetSaturation(v);
    m_d->saturation[r]->SliderWidget()->SlotSetEndColor(m_d->wheels[r]->HueColor());
}

void ColorCorrectionControlWidget::TakeLightness(int r) {
    const double v = m_d->lightness[r]->Value().toDouble();
    m_d->current.insert(LightnessIndex(r), QVariant(v));
    const int g = static_cast<int>(static_cast<float>(v) * 255.0f);
    m_d->saturation[r]->SliderWidget()->SlotSetStartColor(QColor(g, g, g, 255));
}

// The wheel leads here and the slider follows, the reverse of TakeSaturationFromSlider.
void ColorCorrectionControlWidget::TakeWheelSaturation(int r) {
    const double s = m_d->wheels[r]->Saturation();
    m_d->current.insert(SaturationIndex(r), QVariant(s));
    m_d->saturation[r]->SetValue(QVariant(s));
}

// The wheel holds whole degrees, so a hue taken from it has no fraction, even if SetValue stored
// one before.
void ColorCorrectionControlWidget::TakeHue(int r) {
    m_d->current.insert(HueIndex(r), QVariant(m_d->wheels[r]->HueAngle()));
    m_d->saturation[r]->SliderWidget()->SlotSetEndColor(m_d->wheels[r]->HueColor());
}

void ColorCorrectionControlWidget::SlotSaturationChanged(int32_t notifyChangedType) {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    // Stored before the signal goes out, so a listener asking for Value(key) gets the new number.
    // The committed value stays at the start of the gesture, which lets the commit be compared
    // with it. The other slots follow the same order.
    TakeSaturationFromSlider(r);
    emit SignalValueChanged(TreeItem::ControlFloat, KeyOf(SaturationIndex(r)), notifyChangedType);
}

void ColorCorrectionControlWidget::SlotSaturationCommitted() {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeSaturationFromSlider(r);
    emit SignalValueCommitted(TreeItem::ControlFloat, KeyOf(SaturationIndex(r)));
}

void ColorCorrectionControlWidget::SlotLightnessChanged(int32_t notifyChangedType) {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeLightness(r);
    emit SignalValueChanged(TreeItem::ControlFloat, KeyOf(LightnessIndex(r)), notifyChangedType);
}

void ColorCorrectionControlWidget::SlotLightnessCommitted() {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeLightness(r);
    emit SignalValueCommitted(TreeItem::ControlFloat, KeyOf(LightnessIndex(r)));
}

void ColorCorrectionControlWidget::SlotHueAngleChanged(int32_t notifyChangedType) {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeHue(r);
    // Hue is reported as an angle, while saturation and lightness go out as plain floats.
    emit SignalValueChanged(TreeItem::ControlAngle, KeyOf(HueIndex(r)), notifyChangedType);
}

void ColorCorrectionControlWidget::SlotHueAngleCommitted() {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeHue(r);
    emit SignalValueCommitted(TreeItem::ControlAngle, KeyOf(HueIndex(r)));
}

// Serves the same key as the saturation slider's slot. One drag on the wheel can therefore report
// under two keys, the hue and the saturation.
void ColorCorrectionControlWidget::SlotWheelSaturationChanged(int32_t notifyChangedType) {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeWheelSaturation(r);
    emit SignalValueChanged(TreeItem::ControlFloat, KeyOf(SaturationIndex(r)), notifyChangedType);
}

void ColorCorrectionControlWidget::SlotWheelSaturationCommitted() {
    const int r = RangeOf(sender());
    if (r < 0)
        return;
    TakeWheelSaturation(r);
    emit SignalValueCommitted(TreeItem::ControlFloat, KeyOf(SaturationIndex(r)));
}

bool ColorCorrectionControlWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::FocusIn)
        m_d->committed = m_d->current;
    return QWidget::eventFilter(watched, event);
}

void ColorCorrectionControlWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Each panel starts 4 pixels under its wheel's edge, at 118 of 122, and 4 below the wheel's
    // top: 4, 85 and 166 for wheels at 0, 81 and 162. The middle panel is measured from the right
    // edge, as its wheel is.
    painter.drawPixmap(QRect(118, 4, 154, 114), m_d->rightBackground);
    painter.drawPixmap(QRect(width() - 272, 85, 154, 114), m_d->leftBackground);
    painter.drawPixmap(QRect(118, 166, 154, 114), m_d->rightBackground);
}

void ColorCorrectionControlWidget::resizeEvent(QResizeEvent* event) {
    // The middle wheel is outside the layout, so it has to be moved to the right edge by hand
    // whenever the width changes.
    m_d->wheels[1]->move(width() - 122, 81);
    QWidget::resizeEvent(event);
}

} // namespace oxel::ui::common
