#pragma once
// A plain plate under panel headers, footers and columns: a vertical two-colour gradient, an
// outline on the chosen edges (bits 1 left, 2 right, 4 top, 8 bottom) and an optional inner line
// one pixel inside the drawn edges.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QWidget>

namespace oxel::ui::common {

class LORVEX_APP_API Placard : public QWidget {
    Q_OBJECT

public:
    explicit Placard(int borderSides, QWidget* parent = nullptr);
    Placard(const Placard&) = delete;
    Placard& operator=(const Placard&) = delete;

    int BorderSides() const;
    // The colours take effect at the next repaint.
    void SetBorderColor(const QColor& color);
    // Transparent (the default) draws no inner line.
    void SetInnerColor(const QColor& color);
    // Both transparent: no fill.
    void SetGradientColors(const QColor& top, const QColor& bottom);
    QColor BorderColor() const;
    QColor InnerColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_sides;
    QColor m_border;
    QColor m_inner{Qt::transparent};
    QColor m_top{89, 89, 89};
    QColor m_bottom{76, 76, 76};
};

} // namespace oxel::ui::common
