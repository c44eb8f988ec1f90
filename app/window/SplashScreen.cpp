/*
 * Draws the splash picture and the version text itself, because the base class is given an empty
 * pixmap.
 */
#include <window/SplashScreen.h>

#include <settings/ApplicationSettings.h>

#include <QPainter>
#include <QScreen>

namespace oxel::ui {

SplashScreen::SplashScreen()
    : QSplashScreen(QPixmap()), m_picture(QStringLiteral(":/Icons/Special/lorvex_app_splash.png")) {
    // The size must be set before the move, which reads it back through frameGeometry().
    setFixedSize(m_picture.size());
    const QRect available = screen()->availableGeometry();
    move(available.width() / 2 - frameGeometry().width() / 2,
         available.height() / 2 - frameGeometry().height() / 2);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture);
    painter.setPen(QColor(108, 108, 108, 255));
    painter.setFont(font());
    // The point is the left end of the text's baseline, so the letters stand above y = 280.
    painter.drawText(QPoint(30, 280), common::GetApplicationVersion(true));
}

} // namespace oxel::ui
