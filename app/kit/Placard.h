#pragma once
// A plain plate under panel headers, footers and columns: a vertical two-colour gradient, an
// outline on the chosen edges (bits 1 left, 2 right, 4 top, 8 bottom) and an optional inner line
// one pixel inside the drawn edges.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QWidget>

namespace oxel::ui::common {

class Placard : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API explicit Placard(int borderSides, QWidget* parent = nullptr);
    LORVEX_APP_API Placard(const Placard&) = delete;
    Placard& operator=(const Placard&) = delete;

    LORVEX_APP_API int BorderSides() const;
    // The colours take effect at the next repaint.
    LORVEX_APP_API void SetBorderColor(const QColor& color);
    // Transparent (the default) draws no inner line.
    LORVEX_APP_API void SetInnerColor(const QColor& color);
    // Both transparent: no fill.
    LORVEX_APP_API void SetGradientColors(const QColor& top, const QColor& bottom);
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
