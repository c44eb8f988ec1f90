#include <kit/FloatingWindow.h>

#include <kit/FloatingTitleBar.h>
#include <kit/Styles.h>
#include <kit/WindowBorder.h>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <array>

namespace oxel::ui::common {
namespace {

constexpr int kShadowBand = 10;
constexpr int kStrip = 3;
constexpr int kFadeIn = 250;
constexpr int kFadeOut = 150;

enum Shadow { TopLeft, TopRight, BottomLeft, BottomRight, Left, Top, Right, Bottom };

} // namespace

struct FloatingWindow::Private {
    bool resizable = false;
    bool titleBarShown = true;
    bool fadeEffects = true;
    double opacity = 1.0;
    bool shadow = true;
    double shadowOpacity = 0.6;
    bool backgroundPainting = true;
    std::unique_ptr<BorderResizer> resizer;
    QWidget* content = nullptr;
    FloatingTitleBar* titleBar = nullptr;
    WindowBorder* top = nullptr;
    WindowBorder* right = nullptr;
    WindowBorder* bottom = nullptr;
    WindowBorder* left = nullptr;
    QHBoxLayout* outer = nullptr;
    std::unique_ptr<QStyle> style;
    std::array<QPixmap, 8> shadowPictures;
    QPropertyAnimation* fade = nullptr;
    AfterFade afterFade = AfterFade::Nothing;
    // The window that had the keys when this one showed, else the one it was shown over.
    QPointer<QWidget> keysBefore;
};

FloatingWindow::FloatingWindow(Qt::WindowFlags flags, const QString& title, QWidget* parent, int titleLook,
                               bool resizable, bool dockButton)
    : QDialog(parent, flags), m_d(std::make_unique<Private>()) {
    m_d->resizable = resizable;
    m_d->resizer = std::make_unique<BorderResizer>(this);
    const char* const pictures[] = {"top_left", "top_right", "bottom_left", "bottom_right",
                                    "left",     "top",       "right",       "bottom"};
    for (std::size_t i = 0; i < m_d->shadowPictures.size(); ++i)
        m_d->shadowPictures[i] =
            QPixmap(QStringLiteral(":/Icons/Special/window_shadow_%1.png").arg(QLatin1String(pictures[i])));

    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    m_d->style = CreateWindowStyle();
    setStyle(m_d->style.get());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    setPalette(palette);

    m_d->top = new WindowBorder(ZoneTop, this);
    m_d->right = new WindowBorder(ZoneRight, this);
    m_d->bottom = new WindowBorder(ZoneBottom, this);
    m_d->left = new WindowBorder(ZoneLeft, this);
    for (WindowBorder* strip : Borders()) {
        strip->installEventFilter(this);
        strip->setVisible(resizable);
    }

    m_d->titleBar = new FloatingTitleBar(title, dockButton, this, titleLook, false);
    connect(m_d->titleBar, &FloatingTitleBar::SignalDockWindow, this, &FloatingWindow::SlotDockWindow);
    connect(m_d->titleBar, &FloatingTitleBar::SignalCloseWindow, this, &FloatingWindow::SlotCloseWindow);
    m_d->content = new QWidget(this);

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(m_d->top);
    inner->addWidget(m_d->titleBar);
    inner->addWidget(m_d->content);
    inner->addWidget(m_d->bottom);
    m_d->outer = new QHBoxLayout(this);
    m_d->outer->setContentsMargins(kShadowBand, kShadowBand, kShadowBand, kShadowBand);
    m_d->outer->setSpacing(0);
    m_d->outer->addWidget(m_d->left);
    m_d->outer->addLayout(inner);
    m_d->outer->addWidget(m_d->right);

    m_d->fade = new QPropertyAnimation(this, "windowOpacity", this);
    // The window is the animation's parent: a window deleted during a fade takes its animation with
    // it, and the handler never runs on a dead window.
    connect(m_d->fade, &QAbstractAnimation::finished, this, &FloatingWindow::FadeFinished);
}

FloatingWindow::~FloatingWindow() {
    m_d->fade->stop();
    // A window deleted while shown hides in QDialog's destructor, which lets the children repaint
    // and change their activation with the window's style: hide while that style is still there.
    hide();
    // A child with a style sheet of its own keeps the window's style under its sheet for as long
    // as it lives, and a child that holds the focus when it goes (a closed window that the window
    // system activated again before it was deleted) hands its focus-out to that style: the focus
    // leaves while the style is still there.
    if (QWidget* focus = QApplication::focusWidget();
        focus != nullptr && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
    ResetOwnStyle(*this);
}

QWidget* FloatingWindow::ContentWidget() const {
    return m_d->content;
}

FloatingTitleBar* FloatingWindow::TitleBar() const {
    return m_d->titleBar;
}

QList<WindowBorder*> FloatingWindow::Borders() const {
    return {m_d->top, m_d->right, m_d->bottom, m_d->left};
}

void FloatingWindow::SetTitle(const QString& title) {
    m_d->titleBar->SetTitle(title);
}

void FloatingWindow::SetTitleBarVisible(bool visible) {
    m_d->titleBarShown = visible;
    m_d->titleBar->SetCloseButtonVisible(visible);
    m_d->titleBar->setVisible(visible);
}

void FloatingWindow::SetCloseButtonVisible(bool visible) {
    m_d->titleBar->SetCloseButtonVisible(visible);
}

void FloatingWindow::SetResizable(bool resizable) {
    m_d->resizable = resizable;
    for (WindowBorder* strip : Borders())
        strip->setVisible(resizable);
}

void FloatingWindow::EnableShadow(bool enabled) {
    const int margin = enabled ? kShadowBand : 0;
    m_d->outer->setContentsMargins(margin, margin, margin, margin);
    m_d->shadow = enabled;
    update();
}

void FloatingWindow::SetShadowOpacity(double opacity) {
    m_d->shadowOpacity = opacity;
    update();
}

void FloatingWindow::EnableBackgroundPainting(bool enabled) {
    m_d->backgroundPainting = enabled;
    update();
}

void FloatingWindow::SetWindowOpacity(double opacity) {
    m_d->opacity = opacity;
    setWindowOpacity(opacity);
}

double FloatingWindow::WindowOpacity() const {
    return m_d->opacity;
}

void FloatingWindow::EnableFadeEffects(bool enabled) {
    m_d->fadeEffects = enabled;
}

int FloatingWindow::TopMargin(bool withLayout) const {
    return (withLayout ? m_d->outer->contentsMargins().top() : 0) +
           (m_d->titleBarShown ? m_d->titleBar->height() : 0) + (m_d->resizable ? kStrip : 0);
}

int FloatingWindow::RightMargin(bool withLayout) const {
    return (withLayout ? m_d->outer->contentsMargins().right() : 0) + (m_d->resizable ? kStrip : 0);
}

int FloatingWindow::BottomMargin(bool withLayout) const {
    return (withLayout ? m_d->outer->contentsMargins().bottom() : 0) + (m_d->resizable ? kStrip : 0);
}

int FloatingWindow::LeftMargin(bool withLayout) const {
    return (withLayout ? m_d->outer->contentsMargins().left() : 0) + (m_d->resizable ? kStrip : 0);
}

void FloatingWindow::Flash() {
    m_d->titleBar->Flash();
}

QPropertyAnimation* FloatingWindow::FadeAnimation() const {
    return m_d->fade;
}

void FloatingWindow::SlotHide() {
    setVisible(false);
}

void FloatingWindow::SlotDockWindow() {
    if (m_d->fadeEffects)
        StartFade(m_d->opacity, 0.0, kFadeOut, QEasingCurve::InQuad, AfterFade::Dock);
    else
        emit SignalDockWindow();
}

void FloatingWindow::SlotCloseWindow() {
    if (m_d->fadeEffects)
        StartFade(m_d->opacity, 0.0, kFadeOut, QEasingCurve::InQuad, AfterFade::Close);
    else
        close();
}

void FloatingWindow::StartFade(double from, double to, int milliseconds, int easing, AfterFade after) {
    m_d->fade->stop();
    m_d->afterFade = after;
    m_d->fade->setDuration(milliseconds);
    m_d->fade->setEasingCurve(static_cast<QEasingCurve::Type>(easing));
    m_d->fade->setStartValue(from);
    m_d->fade->setEndValue(to);
    m_d->fade->start();
}

void FloatingWindow::FadeFinished() {
    const AfterFade after = std::exchange(m_d->afterFade, AfterFade::Nothing);
    if (after == AfterFade::Dock)
        emit SignalDockWindow();
    else if (after == AfterFade::Close)
        close();
}

bool FloatingWindow::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        // A window that goes leaves the keys with whichever window the window system picks, or with
        // none (a desktop without a window manager, or a file chooser closed just before), and then
        // no window's shortcuts work until a click: the keys go back where they came from.
        m_d->keysBefore = QApplication::activeWindow();
        if ((m_d->keysBefore == nullptr || m_d->keysBefore == this) && parentWidget() != nullptr)
            m_d->keysBefore = parentWidget()->window();
        if (m_d->fadeEffects)
            StartFade(0.0, m_d->opacity, kFadeIn, QEasingCurve::OutQuad, AfterFade::Nothing);
        else
            setWindowOpacity(m_d->opacity);
    }
    return QDialog::event(event);
}

void FloatingWindow::setVisible(bool visible) {
    // Asked before the window goes. The window system may not have told us yet that this window took
    // the keys when it showed, so the program's own idea of the active window is this one, the one
    // they came from, or none; only one the user took them to since is left with them.
    QWidget* const active = QApplication::activeWindow();
    const bool ours = active == nullptr || active == this || active == m_d->keysBefore;
    const bool going = !visible && isVisible();
    QDialog::setVisible(visible);
    QWidget* back = m_d->keysBefore;
    if (going && ours && back != nullptr && back != this && back->isVisible())
        QTimer::singleShot(0, back, [back] {
            if (back->isVisible() && QApplication::activeWindow() == nullptr)
                back->activateWindow();
        });
}

bool FloatingWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* strip = qobject_cast<WindowBorder*>(watched);
    if (strip != nullptr && Borders().contains(strip))
        m_d->resizer->HandleStripEvent(*strip, event);
    return QDialog::eventFilter(watched, event);
}

void FloatingWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    if (m_d->backgroundPainting) {
        const QRect area =
            m_d->shadow ? rect().adjusted(kShadowBand, kShadowBand, -kShadowBand, -kShadowBand) : rect();
        QLinearGradient gradient(0, m_d->titleBar->height(), 0, h);
        gradient.setColorAt(0.0, QColor(89, 89, 89));
        gradient.setColorAt(1.0, QColor(76, 76, 76));
        painter.setBrush(gradient);
        painter.drawRect(area);
    }
    if (m_d->shadow) {
        const auto& pictures = m_d->shadowPictures;
        painter.setBrush(Qt::NoBrush);
        painter.setOpacity(m_d->shadowOpacity);
        painter.drawPixmap(0, 0, pictures[TopLeft]);
        painter.drawPixmap(w - 20, 0, pictures[TopRight]);
        painter.drawPixmap(0, h - 20, pictures[BottomLeft]);
        painter.drawPixmap(w - 20, h - 20, pictures[BottomRight]);
        painter.drawTiledPixmap(QRect(0, 20, 10, h - 40), pictures[Left]);
        painter.drawTiledPixmap(QRect(20, 0, w - 40, 10), pictures[Top]);
        painter.drawTiledPixmap(QRect(w - 10, 20, 10, h - 40), pictures[Right]);
        painter.drawTiledPixmap(QRect(19, h - 10, w - 39, 10), pictures[Bottom]);
    }
}

} // namespace oxel::ui::common
