#pragma once
// A fixed-size picture, centred, with an optional frame on chosen sides (bits 1 left, 2 right,
// 4 top, 8 bottom) so that it can join the frames of its neighbours.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API Icon : public QWidget {
    Q_OBJECT

public:
    Icon(const QPixmap& picture, const QSize& size, int borderSides, QWidget* parent = nullptr);
    ~Icon() override;

    QPixmap Picture() const;
    int BorderSides() const;
    // These take effect at the next repaint.
    void SetBorderSides(int sides);
    void SetFillColor(const QColor& color);
    void SetPictureOffset(const QPoint& offset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
