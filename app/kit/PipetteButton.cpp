#include <kit/PipetteButton.h>

#include <kit/Theme.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace oxel::ui::common {
namespace {

QIcon PipetteIcon() {
    QIcon icon(QStringLiteral(":/Icons/16/pipette.png"));
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/16/pipette_disabled.png")), QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace

struct PipetteButton::Private {
    bool picking = false;
    QCursor cursor{QPixmap(QStringLiteral(":/Cursors/pipette_cursor.png")), 7, 24};
    QColor sampled;
};

PipetteButton::PipetteButton(QWidget* parent)
    : ToolButton(PipetteIcon(), 0, parent), m_d(std::make_unique<Private>()) {}

PipetteButton::~PipetteButton() {
    if (m_d->picking)
        RestoreOverrideCursor();
}

bool PipetteButton::IsPicking() const {
    return m_d->picking;
}

QColor PipetteButton::SampledColor() const {
    return m_d->sampled;
}

QColor PipetteButton::SampleScreen(const QPoint& globalPosition) {
    QScreen* screen = QGuiApplication::screenAt(globalPosition);
    if (screen == nullptr)
        return QColor();
    // Screen positions are device-independent; the grab reads native pixels of the screen.
    const QPoint local = globalPosition - screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    const QPixmap pixel = screen->grabWindow(0, static_cast<int>(std::floor(local.x() * ratio)),
                                             static_cast<int>(std::floor(local.y() * ratio)), 1, 1);
    if (pixel.isNull())
        return QColor();
    const QColor color = pixel.toImage().pixelColor(0, 0);
    return QColor(color.red(), color.green(), color.blue(), 255);
}

void PipetteButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        SetOverrideCursor(m_d->cursor);
        m_d->picking = true;
        // Each press picks afresh: a colour from an earlier drag is never committed again.
        m_d->sampled = QColor();
    }
    ToolButton::mousePressEvent(event);
}

void PipetteButton::mouseMoveEvent(QMouseEvent* event) {
    if (!m_d->picking)
        return;
    const QColor color = SampleScreen(event->globalPosition().toPoint());
    if (!color.isValid())
        return;
    m_d->sampled = color;
    emit SignalCurrentColor(m_d->sampled);
}

void PipetteButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPicking = m_d->picking;
    if (wasPicking)
        RestoreOverrideCursor();
    m_d->picking = false;
    if (wasPicking && m_d->sampled.isValid())
        emit SignalCommitColor(m_d->sampled);
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace oxel::ui::common
