/*
 * Turns mouse gestures into edits of a map of stops and paints the result. The map can hold
 * several stops at one location, and moving or deleting works on the newest of them, so a stop can
 * be dragged across another without losing it. A press sets the action and the selected location,
 * each drag step re-inserts the stop where the pointer is, and the release reports the outcome
 * according to that action. Painting also renders the gradient into a one-row image, and a release
 * on the bar reads its colour from there, so picking a colour relies on an earlier paint.
 */
#include <kit/ColorGradient.h>

#include <kit/ApplicationConstants.h>
#include <kit/ButtonPainting.h>
#include <kit/Theme.h>
#include <model/UserPrompts.h>

#include <kit/UiTheme.h>

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace oxel::ui::common {

namespace {

// The most recently entered stop at a location, or end.
ColorGradientValue::iterator Newest(ColorGradientValue& value, int location) {
    return value.find(location);
}

// Removes the newest stop at a location and returns its colour; older stops there stay. Without a
// stop it returns an invalid colour and changes nothing.
QColor TakeNewest(ColorGradientValue& value, int location) {
    const auto it = Newest(value, location);
    if (it == value.end())
        return QColor();
    const QColor color = it.value();
    value.erase(it);
    return color;
}

// The colour of the second most recently entered stop at a location; invalid when there is none.
QColor SecondNewest(const ColorGradientValue& value, int location) {
    auto it = value.constFind(location);
    if (it == value.cend())
        return QColor();
    ++it;
    return it != value.cend() && it.key() == location ? it.value() : QColor();
}

} // namespace

struct ColorGradient::Private {
    int action = NoAction;
    int mode = ColorMode;
    ColorGradientValue current;
    ColorGradientValue previous;
    int barHeight = 15;
    int margin = 4;
    // For the selected, hovered and start locations, -1 means none, since 0 is a valid location.
    int selected = -1;
    int hovered = -1;
    // Where the pressed stop stood before the drag. It stays -1 for a stop inserted by the press,
    // and goes back to -1 when a drag ends.
    int startLocation = -1;
    bool pressed = false;
    bool draggedAway = false;
    // Also the colour the next inserted stop gets, so a new stop copies the one selected last
    // until the selection is cleared.
    QColor selectedColor = DefaultGradientStopColor();
    QImage gradientImage;
    QColor startColor;
    QColor endColor;
    QCursor pipetteCursor{QPixmap(QStringLiteral(":/Cursors/pipette_cursor.png")), 7, 24};
    QCursor fingerCursor{QPixmap(QStringLiteral(":/Cursors/finger_cursor.png")), 12, 2};
    QPixmap handle{QStringLiteral(":/Icons/Special/gradient_stop.png")};
    QPixmap handleOver{QStringLiteral(":/Icons/Special/gradient_stop_over.png")};
    QPixmap handleSelected{QStringLiteral(":/Icons/Special/gradient_stop_selected.png")};
    QPixmap handleDisabled{QStringLiteral(":/Icons/Special/gradient_stop_disabled.png")};

    // The row of the bar's lower frame line and the top row of the handles.
    int H() const { return barHeight - 1; }
};

ColorGradient::ColorGradient(int mode, const QColor& startColor, const QColor& endColor, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->mode = mode;
    m_d->startColor = startColor;
    m_d->endColor = endColor;
    // Without tracking, Qt sends moves only while a button is held, and the hovered handle and the
    // cursors would not follow the pointer.
    setMouseTracking(true);
    m_d->current.insert(0, startColor);
    m_d->current.insert(100, endColor);
}

ColorGradient::~ColorGradient() = default;

int ColorGradient::GradientWidth() const {
    return width() - 2 * m_d->margin - 4;
}

// The first column past the gradient: at width 113 the gradient covers columns 5 to 105 and this
// gives 106, which is why callers compare with a strict less-than.
int ColorGradient::BarRight() const {
    return width() - m_d->margin - 3;
}

// Spreads 0 to 100 over the first to the last gradient column, hence the width less one. At width
// 113 the span is 100, so location 50 lands on column 5 + 50 = 55.
int ColorGradient::StopColumn(int location) const {
    return m_d->margin + 1 + static_cast<int>(std::trunc(location / 100.0 * (GradientWidth() - 1)));
}

// The inverse of StopColumn, in whole numbers: at width 113 column 55 gives 50 * 100 / 100 = 50.
// Columns outside the bar can give values below 0 or above 100, which callers must rule out. A
// widget too narrow for a span gives 0 instead of dividing by zero.
int ColorGradient::LocationAt(int x) const {
    const int span = GradientWidth() - 1;
    return span > 0 ? (x - m_d->margin - 1) * 100 / span : 0;
}

// Eleven columns centred on the stop's column and fifteen rows from the bar's lower frame line
// down. QRect built from two points includes both corners.
QRect ColorGradient::HandleRect(int location) const {
    const int offset = StopColumn(location) - m_d->margin - 1;
    return QRect(QPoint(offset + m_d->margin - 4, m_d->H()), QPoint(offset + m_d->margin + 6, m_d->H() + 14));
}

bool ColorGradient::InBar(const QPoint& point) const {
    return point.x() > m_d->margin && point.x() < BarRight() && point.y() > 0 && point.y() < m_d->H();
}

const ColorGradientValue& ColorGradient::CurrentValue() const {
    return m_d->current;
}

// The selection is kept, so it may name a location the new gradient lacks; SlotSetSelectedLocation
// checks for that.
void ColorGradient::SetCurrentValue(const ColorGradientValue& value) {
    m_d->current = value;
    update();
}

const ColorGradientValue& ColorGradient::PreviousValue() const {
    return m_d->previous;
}

int ColorGradient::SelectedLocation() const {
    return m_d->selected;
}

QColor ColorGradient::SelectedColor() const {
    return m_d->selectedColor;
}

int ColorGradient::HoveredLocation() const {
    return m_d->hovered;
}

int ColorGradient::CurrentAction() const {
    return m_d->action;
}

bool ColorGradient::IsDraggedAway() const {
    return m_d->draggedAway;
}

// Callers set the selected location and colour first, because the signals carry the stored values.
void ColorGradient::EmitSelection() {
    emit SignalSelectedStopChanged(true);
    emit SignalSelectedColorChanged(m_d->selectedColor);
    emit SignalSelectedLocationChanged(m_d->selected);
}

void ColorGradient::SelectStop(int location) {
    m_d->selected = location;
    m_d->selectedColor = m_d->current.value(location);
    EmitSelection();
    update();
}

void ColorGradient::ClearSelection() {
    m_d->selected = -1;
    m_d->selectedColor = DefaultGradientStopColor();
    emit SignalSelectedStopChanged(false);
    update();
}

void ColorGradient::ApplySelectedColor(const QColor& color, int notify) {
    if (m_d->selected == -1)
        return;
    SavePreviousValue();
    m_d->selectedColor = color;
    // Replaces the newest stop at the location, the same one that a move or a delete takes.
    m_d->current.replace(m_d->selected, color);
    if (notify == 1)
        emit SignalColorEditingFinished(color, m_d->selected);
    update();
}

void ColorGradient::SavePreviousValue() {
    m_d->previous = m_d->current;
}

void ColorGradient::DeleteSelectedStop() {
    if (m_d->current.size() < 2)
        return;
    SavePreviousValue();
    // A stop inserted by this same press was never announced, so its removal is not either.
    if (m_d->action == NoAction || m_d->action == Moving)
        emit SignalDeleteStopFinished(m_d->startLocation != -1 ? m_d->startLocation : m_d->selected);
    TakeNewest(m_d->current, m_d->selected);
    ClearSelection();
}

void ColorGradient::SlotSetSelectedColor(const QColor& color) {
    ApplySelectedColor(color, 1);
}

void ColorGradient::SlotSetSelectedLocation(int32_t location) {
    if (m_d->selected == -1)
        return;
    if (Newest(m_d->current, m_d->selected) == m_d->current.end()) {
        ClearSelection();
        return;
    }
    // Runs for each step of a drag, so the previous value is the gradient before the last step,
    // not before the whole drag.
    SavePreviousValue();
    // Taking only the newest stop and inserting it again keeps it the newest at its new place.
    // With stops at 40 and 50, dragging the first over 50 puts it on top of the other, and the
    // next step to 51 takes it away and leaves the stop at 50 intact.
    const QColor color = TakeNewest(m_d->current, m_d->selected);
    m_d->selected = location;
    m_d->current.insert(location, color);
    emit SignalSelectedLocationChanged(location);
    update();
}

void ColorGradient::paintEvent(QPaintEvent*) {
    const int m = m_d->margin;
    const int W = GradientWidth();
    const int H = m_d->H();
    const bool enabled = isEnabled();
    QPainter painter(this);

    DrawBarFrame(painter, m, W, H, enabled);

    // Starts at 0 because it serves the one-row image, whose column 0 is location 0; the bar uses
    // a copy shifted to widget columns.
    QLinearGradient gradient(0, 0, W - 1, 0);
    for (auto it = m_d->current.cbegin(); it != m_d->current.cend(); ++it) {
        const int k = it.key();
        QColor color;
        // A stop dragged off the widget is still in the map until the release, so it is painted as
        // if already gone: an older stop at the same location shows through, or nothing does.
        const bool liftedOff = m_d->draggedAway && k == m_d->selected;
        if (liftedOff)
            color = SecondNewest(m_d->current, k);
        else
            color = m_d->current.value(k);
        if (liftedOff && !color.isValid())
            continue;
        gradient.setColorAt(k / 100.0, color);

        const QPoint corner = HandleRect(k).topLeft();
        const QPixmap* picture = &m_d->handle;
        if (!enabled)
            picture = &m_d->handleDisabled;
        else if (k == m_d->selected)
            picture = liftedOff ? &m_d->handle : &m_d->handleSelected;
        else if (k == m_d->hovered)
            picture = &m_d->handleOver;
        painter.drawPixmap(corner, *picture);

        painter.setOpacity(enabled ? 1.0 : 0.5);
        painter.fillRect(QRect(corner.x() + 2, H + 6, 7, 7), color);
        painter.setOpacity(1.0);
    }

    // The bar shows the gradient from its first inside column, where the stop of location 0 sits,
    // so that the colour under the pointer is the one a click picks.
    QLinearGradient bar = gradient;
    bar.setStart(m + 1, 0);
    bar.setFinalStop(m + W, 0);
    painter.setOpacity(enabled ? 1.0 : 0.5);
    // With no pen the rectangle fills exactly W columns and rows 1 to H - 1, the same area that
    // InBar accepts.
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    painter.drawRect(QRect(m + 1, 1, W, H - 1));
    painter.setOpacity(1.0);

    // Painted at full opacity, unlike the bar of a disabled widget, so it holds the true colours.
    // The width is at least 1 because a QImage of width 0 is null and cannot be painted on.
    m_d->gradientImage = QImage(std::max(W, 1), 1, QImage::Format_RGB32);
    QPainter imagePainter(&m_d->gradientImage);
    imagePainter.fillRect(m_d->gradientImage.rect(), gradient);
}

void ColorGradient::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    m_d->action = NoAction;
    m_d->startLocation = -1;
    m_d->pressed = true;

    bool hit = false;
    // The loop does not stop at the first hit, so where handles overlap the stop with the highest
    // location ends up selected.
    for (auto it = m_d->current.cbegin(); it != m_d->current.cend(); ++it) {
        if (!HandleRect(it.key()).contains(point))
            continue;
        hit = true;
        SavePreviousValue();
        m_d->action = Moving;
        m_d->selected = it.key();
        m_d->startLocation = it.key();
        m_d->selectedColor = m_d->current.value(it.key());
        EmitSelection();
    }
    if (hit) {
        update();
        return;
    }
    // A press on the bar itself leaves the action at NoAction, and the colour is picked on
    // release.
    if (point.y() < m_d->H())
        return;
    const int location = LocationAt(point.x());
    if (location < 0 || location > 100)
        return;
    SavePreviousValue();
    m_d->action = Inserting;
    // Selecting a location without a stop leaves an invalid colour, which must not go into the
    // gradient.
    if (!m_d->selectedColor.isValid())
        m_d->selectedColor = DefaultGradientStopColor();
    m_d->current.insert(location, m_d->selectedColor);
    m_d->selected = location;
    EmitSelection();
    SetOverrideCursorShape(Qt::ArrowCursor);
    update();
}

void ColorGradient::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int m = m_d->margin;
    const int H = m_d->H();
    if (InBar(point)) {
        if (m_d->selected != -1)
            SetOverrideCursor(m_d->pipetteCursor);
        else
            RestoreOverrideCursor();
        // Returning here skips the drag step, so a stop dragged across the bar keeps its last
        // location until the pointer leaves the bar.
        return;
    }
    if (point.x() > m && point.x() <= GradientWidth() && point.y() >= H && point.y() < height())
        SetOverrideCursor(m_d->fingerCursor);
    else
        RestoreOverrideCursor();

    m_d->hovered = -1;
    for (auto it = m_d->current.cbegin(); it != m_d->current.cend(); ++it) {
        if (HandleRect(it.key()).contains(point)) {
            RestoreOverrideCursor();
            m_d->hovered = it.key();
        }
    }

    if (m_d->pressed && m_d->selected != -1 && (m_d->action == Inserting || m_d->action == Moving)) {
        // Beyond either end the location is clamped to 0 or 100, since the slot takes its argument
        // as it comes.
        if (point.x() > m && point.x() < BarRight())
            SlotSetSelectedLocation(LocationAt(point.x()));
        else if (point.x() <= m)
            SlotSetSelectedLocation(0);
        else
            SlotSetSelectedLocation(100);
        // Only leaving above or below counts, and never for the last remaining stop. Coming back
        // into the strip of handles clears the flag and the stop is shown again.
        m_d->draggedAway = (point.y() < 0 || point.y() > height()) && m_d->current.size() > 1;
    }
    update();
}

void ColorGradient::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    m_d->pressed = false;
    if (m_d->action == Inserting && !m_d->draggedAway) {
        emit SignalInsertStopFinished(m_d->selected, m_d->selectedColor);
    } else if (m_d->action == Moving && !m_d->draggedAway) {
        emit SignalMoveStopFinished(m_d->startLocation, m_d->selected);
    } else if (InBar(point)) {
        const int column = point.x() - m_d->margin - 1;
        // The image has the width of the last paint, which can differ from the present one, so the
        // column is checked against it. InBar already keeps it from being negative.
        if (!m_d->gradientImage.isNull() && column < m_d->gradientImage.width())
            ApplySelectedColor(m_d->gradientImage.pixelColor(column, 0), 1);
        return;
    }
    if (m_d->draggedAway) {
        m_d->draggedAway = false;
        // Must run before the action and start location are reset, because it reads both to decide
        // whether and under which location to report the removal.
        DeleteSelectedStop();
        update();
    }
    m_d->action = NoAction;
    m_d->startLocation = -1;
}

void ColorGradient::mouseDoubleClickEvent(QMouseEvent*) {
    if (m_d->mode == GreyMode || m_d->selected == -1)
        return;
    const QColor chosen = UserPrompts::Current().ChooseColor(this, m_d->selectedColor, QString(), {});
    // An invalid colour means none was chosen, and the stop and the previous value stay as they
    // are.
    if (!chosen.isValid())
        return;
    ApplySelectedColor(chosen, 1);
    emit SignalEditingFinished();
}

void ColorGradient::keyPressEvent(QKeyEvent* event) {
    // Accepting the event keeps Qt from passing the key on to the parent widget.
    event->accept();
}

void ColorGradient::leaveEvent(QEvent* event) {
    // No more moves arrive once the pointer has left, so the pipette or finger cursor has to be
    // taken back here.
    RestoreOverrideCursor();
    QWidget::leaveEvent(event);
}

} // namespace oxel::ui::common
