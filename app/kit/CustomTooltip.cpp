/*
 * Shows a tool button's note in a window that sizes itself once, when made, and places itself on
 * each show. While it is open, a filter on the whole application watches for user activity and
 * leads to CloseTooltip. The close event then removes the filter and reports the end once, and Qt
 * deletes the object afterwards.
 */
#include <kit/CustomTooltip.h>

#include <kit/ApplicationConstants.h>
#include <kit/ToolButton.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace oxel::ui::common {
namespace {

constexpr int kWrapWidth = 300;
constexpr int kMargin = 10;

} // namespace

// The button is held by a QPointer because it may be deleted while the tooltip is open; the
// pointer then reads as null. `closing` guards the request to close, `closedSignalled` the signal.
struct CustomTooltip::Private {
    QString text;
    QPointer<ToolButton> button;
    QPixmap picture;
    QTimer* timer = nullptr;
    QRect textRect;
    bool closing = false;
    bool closedSignalled = false;
};

CustomTooltip::CustomTooltip(const QString& text, ToolButton* button, const QPixmap& picture, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->text = text;
    m_d->button = button;
    m_d->picture = picture;
    m_d->timer = new QTimer(this);
    const QFont font = CustomTooltipFont();
    // The height of 0 sets no limit, as the result grows with the wrapped lines; only the width
    // makes the text break.
    m_d->textRect =
        QFontMetrics(font).boundingRect(QRect(0, 0, kWrapWidth, 0), Qt::AlignLeft | Qt::TextWordWrap, text);
    setWindowFlags(Qt::ToolTip);
    // However it is closed, it goes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(font);
    setMouseTracking(true);
    // A text of 120 x 32 gives a window of 140 x 52. A picture of 64 x 64 widens it to 214 and
    // raises it to 84.
    int width = m_d->textRect.width() + 2 * kMargin;
    int height = m_d->textRect.height() + 2 * kMargin;
    if (!picture.isNull()) {
        width += picture.width() + kMargin;
        height = std::max(height, picture.height() + 2 * kMargin);
    }
    setFixedSize(width, height);
    qApp->installEventFilter(this);
    connect(m_d->timer, &QTimer::timeout, this, &CustomTooltip::SlotTimeout);
}

CustomTooltip::~CustomTooltip() {
    // Covers a tooltip destroyed without being closed; removing a filter that is already gone does
    // nothing.
    qApp->removeEventFilter(this);
}

QRect CustomTooltip::TextRect() const {
    return m_d->textRect;
}

void CustomTooltip::SlotTimeout() {
    m_d->timer->stop();
    CloseTooltip();
}

void CustomTooltip::CloseTooltip() {
    // Closing can itself cause focus and activation events, which come back through the filter.
    // The flag stops them from calling close() again.
    if (m_d->closing)
        return;
    m_d->closing = true;
    close();
}

void CustomTooltip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(NoteBorderPen());
    painter.setBrush(NoteFillColor());
    // The outline is drawn one pixel beyond the given width and height, so both are reduced to
    // keep it inside the window.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    // Only the size of the measured rectangle is used; its position is replaced by the margin.
    QRect textBox(QPoint(kMargin, kMargin), m_d->textRect.size());
    if (!m_d->picture.isNull()) {
        painter.drawPixmap(kMargin, kMargin, m_d->picture);
        textBox.translate(m_d->picture.width() + kMargin, 0);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(NoteTextColor());
    painter.drawText(textBox, Qt::AlignLeft | Qt::TextWordWrap, m_d->text);
}

void CustomTooltip::showEvent(QShowEvent* event) {
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    const QRect screenArea = screen != nullptr ? screen->geometry() : QRect();
    const int buttonWidth = m_d->button.isNull() ? 0 : m_d->button->width();
    const int up = static_cast<int>(-height() * 0.5);
    // Half the button's width plus 20 right of the pointer, centred on its height. For a pointer
    // at (500, 300), a button 32 wide and a window of 140 x 52, the corner is (536, 274). If that
    // does not fit the screen, the left place is used, at x = 500 - 16 - 20 - 140 = 324.
    const QRect right = rect().translated(pointer + QPoint(static_cast<int>(buttonWidth * 0.5 + 20), up));
    if (screenArea.contains(right))
        move(right.topLeft());
    else
        move(pointer + QPoint(static_cast<int>(-buttonWidth * 0.5 - 20 - width()), up));
    QWidget::showEvent(event);
}

void CustomTooltip::closeEvent(QCloseEvent* event) {
    // The application-wide filter ends with the window, not only with the object.
    qApp->removeEventFilter(this);
    QWidget::closeEvent(event);
    // A window can receive more than one close event, but listeners hear of the end once.
    if (m_d->closedSignalled)
        return;
    m_d->closedSignalled = true;
    emit SignalClosed();
}

bool CustomTooltip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Wheel:
    case QEvent::Leave:
        CloseTooltip();
        break;
    case QEvent::MouseMove:
        if (watched == m_d->button && !rect().isNull() &&
            !rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            CloseTooltip();
        break;
    default:
        break;
    }
    // The event is observed, not consumed: the click that closes the tooltip still reaches its
    // target.
    return false;
}

} // namespace oxel::ui::common
