#pragma once
// A thumbnail picture that shows a busy animation (twelve pulsing dots) until its picture is ready,
// and reports a left click made inside it. Media rows and work-in-progress headers show one.

#include <settings/LorvexAppApi.h>

#include <QLabel>

class QTimer;

namespace oxel::ui::common {

class LORVEX_APP_API AnimatedThumbnail : public QLabel {
    Q_OBJECT

public:
    AnimatedThumbnail(const QSize& size, QWidget* parent = nullptr);
    ~AnimatedThumbnail() override;

    // Stops the animation for good and shows the picture.
    void SetStaticPixmap(const QPixmap& pixmap);
    bool IsAnimating() const;

signals:
    void SignalClicked();

public slots:
    void SlotUpdateAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer* m_timer;
    double m_phase = 0.0;
    bool m_pressed = false;
};

} // namespace oxel::ui::common
