#pragma once
// What a panel shows while a docking drag hovers over it: four arrow icons around its centre, the
// one under the pointer lit, with a green strip along the side of the panel it would dock to.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>

namespace oxel::ui {

class PanelOverlay : public QWidget {
    Q_OBJECT

public:
    explicit PanelOverlay(QWidget* panel);
    ~PanelOverlay() override;

    std::int32_t Zone() const { return m_zone; }
    void SetZone(std::int32_t zone) { m_zone = zone; }
    // Paints only while active.
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // Null rectangles for any zone outside 0 to 3, and before the first resize.
    LORVEX_APP_API QRect IconRect(int zone) const;
    LORVEX_APP_API QRect EdgeRect(int zone) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Places the icons around the centre of the current rectangle. A hidden overlay gets its resize
    // event only when shown, so the look-ups lay out a stale table themselves.
    void LayOut() const;

    struct ZoneEntry {
        QPixmap icon;
        QRect iconRect;
        QRect edgeRect;
    };
    std::int32_t m_zone = 5;
    bool m_active = false;
    QPixmap m_arrows;
    mutable std::array<ZoneEntry, 4> m_zones;
    mutable QSize m_laidOutFor{-1, -1};
};

} // namespace oxel::ui
