/*
 * Keeps a playhead widget lined up with timeline views that scroll and zoom underneath it. The
 * frame is stored in the playhead, the scroll and the scale in the overlay. When either of the
 * latter changes, the overlay stores it first and then sets the playhead's own frame again, which
 * recomputes the position from all three. Snapping and hover changes only repaint.
 */
#include <common/timeline/PlayheadOverlayWidget.h>

#include <common/timeline/TimelineConversions.h>

#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

namespace oxel::ui::common {

namespace {

// The timeline views keep this margin left of frame 0.
constexpr int kLeftMargin = 10;
constexpr int kHeadTop = 23;

} // namespace

struct PlayheadWidget::Private {
    // Not owned: this is the parent widget, read for scale and scroll at each SetFrame.
    PlayheadOverlayWidget* overlay = nullptr;
    QPixmap pixmap{QStringLiteral(":/Icons/Special/special_timeline_playhead.png")};
    QPixmap snappingPixmap{QStringLiteral(":/Icons/Special/special_timeline_playhead_snapping.png")};
    QPixmap hoverPixmap{QStringLiteral(":/Icons/Special/special_timeline_playhead_over.png")};
    int frame = 0;
    bool snapping = false;
    bool hover = false;
};

PlayheadWidget::PlayheadWidget(PlayheadOverlayWidget* overlay)
    : QWidget(overlay), m_d(std::make_unique<Private>()) {
    m_d->overlay = overlay;
}

PlayheadWidget::~PlayheadWidget() = default;

int PlayheadWidget::Frame() const {
    return m_d->frame;
}

void PlayheadWidget::SetFrame(int frame) {
    m_d->frame = frame;
    // Scale applies to the frame's distance only, not to the margin or the scroll. Frame 10 at
    // scale 0.5, scrolled by 50, gives 400 * 0.5 + 10 - 50 = 160.
    const double x = FramesToPixels(frame, kPixelsPerFrame) * m_d->overlay->Scale() + kLeftMargin -
                     m_d->overlay->ScrollX();
    move(static_cast<int>(x - m_d->pixmap.width() * 0.5 + 2), 0);
}

bool PlayheadWidget::IsSnapping() const {
    return m_d->snapping;
}

void PlayheadWidget::SetSnapping(bool snapping) {
    m_d->snapping = snapping;
    update();
}

bool PlayheadWidget::IsHover() const {
    return m_d->hover;
}

void PlayheadWidget::SetHover(bool hover) {
    m_d->hover = hover;
    update();
}

void PlayheadWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Snapping takes precedence over hover, since both can be set during a drag.
    const QPixmap& head = m_d->snapping ? m_d->snappingPixmap : m_d->hover ? m_d->hoverPixmap : m_d->pixmap;
    painter.drawPixmap(0, kHeadTop, head);
    // Measured on the normal picture whichever one is drawn, so the line does not jump when the
    // state changes.
    const int pw = m_d->pixmap.width();
    const int ph = m_d->pixmap.height();
    painter.setPen(Qt::white);
    const int x = static_cast<int>(pw * 0.5);
    painter.drawLine(x, ph + kHeadTop, x, height() - 1);
}

struct PlayheadOverlayWidget::Private {
    PlayheadWidget* playhead = nullptr;
    int scrollX = 0;
    double scale = 1.0;
};

PlayheadOverlayWidget::PlayheadOverlayWidget(QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    // The overlay is the Qt parent and deletes the playhead, so the raw pointer needs no delete.
    m_d->playhead = new PlayheadWidget(this);
    setAutoFillBackground(true);
    QPalette transparent(Qt::transparent);
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setPalette(transparent);
}

PlayheadOverlayWidget::~PlayheadOverlayWidget() = default;

PlayheadWidget* PlayheadOverlayWidget::Playhead() const {
    return m_d->playhead;
}

int PlayheadOverlayWidget::ScrollX() const {
    return m_d->scrollX;
}

double PlayheadOverlayWidget::Scale() const {
    return m_d->scale;
}

void PlayheadOverlayWidget::SetPlayheadFrame(int frame) {
    m_d->playhead->SetFrame(frame);
}

void PlayheadOverlayWidget::SlotScrollX(int x) {
    m_d->scrollX = x;
    m_d->playhead->SetFrame(m_d->playhead->Frame());
}

void PlayheadOverlayWidget::SlotSetScale(double s) {
    m_d->scale = s;
    m_d->playhead->SetFrame(m_d->playhead->Frame());
}

void PlayheadOverlayWidget::SlotSetPlayheadTime(project::FrameNumber t) {
    m_d->playhead->SetFrame(t);
}

void PlayheadOverlayWidget::resizeEvent(QResizeEvent* event) {
    // Only the height follows the overlay. The x stays as SetFrame left it, because resizing
    // changes neither frame, scale nor scroll.
    m_d->playhead->setGeometry(m_d->playhead->x(), 0, 10, height());
    QWidget::resizeEvent(event);
}

} // namespace oxel::ui::common
