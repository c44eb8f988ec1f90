#pragma once
// The picture shown while the program starts, with the program's version on it.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QSplashScreen>

namespace oxel::ui {

class SplashScreen : public QSplashScreen {
    Q_OBJECT

public:
    // 640 x 320, centred on the available area of its screen measured from the desktop origin.
    LORVEX_APP_API SplashScreen();
    LORVEX_APP_API ~SplashScreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace oxel::ui
