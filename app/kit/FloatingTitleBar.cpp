/*
 * Paints a draggable title strip and turns clicks on its three buttons into signals, leaving the
 * action to whoever is connected. Two pieces of state in Private drive the rest: the drag flag
 * with its offset, set on a press and used by the moves, and the flash counter, which the timer
 * advances and paintEvent reads to choose the colours. A change of the counter is followed by
 * update() so that the new colours appear.
 */
#include <kit/FloatingTitleBar.h>

#include <kit/Label.h>
#include <kit/UiTheme.h>
#include <kit/WindowStateButton.h>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace oxel::ui::common {
namespace {

constexpr int kFlashInterval = 80;

} // namespace

struct FloatingTitleBar::Private {
    Label* title = nullptr;
    WindowStateButton* maximize = nullptr;
    WindowStateButton* dock = nullptr;
    WindowStateButton* close = nullptr;
    bool dragging = false;
    // The pointer's position relative to the window's top-left corner at the press; it has a
    // meaning only while dragging is true.
    QPoint dragOffset;
    QTimer* flashTimer = nullptr;
    // 0 at rest and 1 to 3 during a flash; an odd value means swapped colours.
    int flashCount = 0;
    int look = BlueLook;
};

FloatingTitleBar::FloatingTitleBar(const QString& title, bool showDockButton, QWidget* parent, int look,
                                   bool showMaximizeButton)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->look = look;
    setFixedHeight(30);
    m_d->title = new Label(title.toUpper(), HeadingFont(14), this);
    m_d->title->SetColor(QColor(255, 255, 255), false);
    m_d->maximize = new WindowStateButton(QPixmap(QStringLiteral(":/Icons/16/maximize.png")), this);
    m_d->maximize->setToolTip(tr("Maximize"));
    m_d->maximize->setVisible(showMaximizeButton);
    m_d->dock = new WindowStateButton(QPixmap(QStringLiteral(":/Icons/16/dock_button.png")), this);
    m_d->dock->setToolTip(tr("Dock"));
    m_d->dock->setVisible(showDockButton);
    m_d->close = new WindowStateButton(QPixmap(QStringLiteral(":/Icons/16/close.png")), this);
    m_d->close->setToolTip(tr("Close"));
    m_d->flashTimer = new QTimer(this);
    m_d->flashTimer->setInterval(kFlashInterval);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 0, 5, 0);
    layout->setSpacing(0);
    layout->addWidget(m_d->title);
    layout->addStretch();
    layout->addWidget(m_d->dock);
    layout->addWidget(m_d->maximize);
    layout->addWidget(m_d->close);

    // The filter sees a button's events before the button does, which is what lets eventFilter
    // hold back a double click.
    for (WindowStateButton* button : {m_d->maximize, m_d->dock, m_d->close})
        button->installEventFilter(this);
    connect(m_d->maximize, &QAbstractButton::clicked, this, &FloatingTitleBar::SignalMaximizeWindow);
    connect(m_d->dock, &QAbstractButton::clicked, this, &FloatingTitleBar::SignalDockWindow);
    connect(m_d->close, &QAbstractButton::clicked, this, &FloatingTitleBar::SignalCloseWindow);
    connect(m_d->flashTimer, &QTimer::timeout, this, &FloatingTitleBar::SlotFlashTimeout);
}

// Defaulted here, where Private is complete, because unique_ptr needs the full type to delete it.
FloatingTitleBar::~FloatingTitleBar() = default;

void FloatingTitleBar::SetTitle(const QString& title) {
    m_d->title->setText(title.toUpper());
}

void FloatingTitleBar::SetDockButtonVisible(bool visible) {
    m_d->dock->setVisible(visible);
}

void FloatingTitleBar::SetCloseButtonVisible(bool visible) {
    m_d->close->setVisible(visible);
}

void FloatingTitleBar::Flash() {
    // A request during a flash is dropped instead of restarting it, so repeated calls cannot
    // prolong the flash.
    if (!isVisible() || m_d->flashTimer->isActive())
        return;
    m_d->flashTimer->start();
    m_d->flashCount = 1;
    update();
}

bool FloatingTitleBar::IsFlashing() const {
    return m_d->flashTimer->isActive();
}

int FloatingTitleBar::FlashCount() const {
    return m_d->flashCount;
}

Label* FloatingTitleBar::TitleLabel() const {
    return m_d->title;
}
WindowStateButton* FloatingTitleBar::MaximizeButton() const {
    return m_d->maximize;
}
WindowStateButton* FloatingTitleBar::DockButton() const {
    return m_d->dock;
}
WindowStateButton* FloatingTitleBar::CloseButton() const {
    return m_d->close;
}

void FloatingTitleBar::SlotFlashTimeout() {
    // With 80 ms between ticks the count is 1 from the start, 2 at 80 ms and 3 at 160 ms; at 240
    // ms it reaches 4, which stops the timer and puts it back to 0. The swapped colours show
    // during 1 and 3.
    ++m_d->flashCount;
    if (m_d->flashCount > 3) {
        m_d->flashTimer->stop();
        m_d->flashCount = 0;
    }
    update();
}

bool FloatingTitleBar::eventFilter(QObject* watched, QEvent* event) {
    // A double click on a button would act twice. The toolkit delivers the second press before the
    // double-click event: the double click is swallowed and the press it followed is cancelled, so
    // that its release clicks nothing.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == m_d->maximize || watched == m_d->dock || watched == m_d->close)) {
        static_cast<QAbstractButton*>(watched)->setDown(false);
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_d->dragging = true;
        // The offset keeps the grabbed point under the pointer. With the window at 100, 200 and a
        // press at 150, 210 it is 50, 10; a pointer at 180, 260 then moves the window to 130, 250.
        m_d->dragOffset = event->globalPosition().toPoint() - window()->pos();
    }
    QWidget::mousePressEvent(event);
}

void FloatingTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    // The release of any button ends the drag, though only the left one starts it.
    m_d->dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void FloatingTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_d->dragging) {
        window()->move(event->globalPosition().toPoint() - m_d->dragOffset);
        // The base handler would ignore the event and so pass it on to the parent; a move used for
        // dragging ends here.
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void FloatingTitleBar::paintEvent(QPaintEvent*) {
    QLinearGradient dark(0, 0, 0, height());
    dark.setColorAt(0.0, QColor(26, 26, 26));
    dark.setColorAt(1.0, QColor(38, 38, 38));
    const QBrush blue(QColor(64, 128, 255));
    const bool flashColours = (m_d->flashCount % 2) == 1;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // A flash gives each look the other's fill. A look value other than DarkLook is painted as
    // blue.
    if (m_d->look == DarkLook) {
        painter.setBrush(flashColours ? blue : QBrush(dark));
        painter.drawRect(rect());
        // The dark look keeps this one-pixel line along the top during a flash too, where it lies
        // on the blue.
        painter.setBrush(QColor(38, 38, 38));
        painter.drawRect(QRect(0, 0, width(), 1));
    } else {
        painter.setBrush(flashColours ? QBrush(dark) : blue);
        painter.drawRect(rect());
    }
}

} // namespace oxel::ui::common
