#pragma once
// A thin resize strip of a frameless window. It knows its edge, tells which resize zone a point
// falls in, and shows the matching resize cursor while the mouse is over it; the window that owns
// the strips does the resizing (ResizedGeometry).

#include <settings/LorvexAppApi.h>

#include <QRect>
#include <QWidget>

#include <optional>

namespace oxel::ui::common {

// Resize zones, clockwise from the top.
enum ResizeZone : int {
    ZoneTop = 1000,
    ZoneTopRight = 1001,
    ZoneRight = 1002,
    ZoneBottomRight = 1003,
    ZoneBottom = 1004,
    ZoneBottomLeft = 1005,
    ZoneLeft = 1006,
    ZoneTopLeft = 1007,
    ZoneNone = 1008,
};

class LORVEX_APP_API WindowBorder : public QWidget {
    Q_OBJECT

public:
    // edge: ZoneTop or ZoneBottom (3 pixels high), ZoneRight or ZoneLeft (3 pixels wide); any other
    // value leaves the size free and every point in no zone.
    explicit WindowBorder(int edge, QWidget* parent = nullptr);

    int Edge() const;
    // The zone of a point in the strip's coordinates: the strip's own zone, or a corner within 10
    // pixels of either end of a horizontal strip, 7 of the top and 13 of the bottom of a vertical
    // one.
    int HitZone(const QPoint& position) const;

protected:
    bool event(QEvent* event) override;

private:
    const int m_edge;
};

// The border drag of a window that owns strips: the window passes the mouse events of its strips
// (from its event filter) and the drag moves and resizes it at once.
class BorderResizer {
public:
    LORVEX_APP_API explicit BorderResizer(QWidget* window);
    // A press on strip starts a drag in the zone under the press, a move while dragging applies the
    // new geometry, a release ends the drag; other events change nothing.
    LORVEX_APP_API void HandleStripEvent(const WindowBorder& strip, QEvent* event);
    bool IsResizing() const;

private:
    QWidget* m_window;
    bool m_resizing = false;
    QPoint m_pressGlobal;
    QPoint m_startPosition;
    QSize m_startSize;
    int m_zone = ZoneNone;
};

// Where a window goes when a border drag in zone has moved the pointer by delta since the press,
// given its position and size at the press, its minimum size and its current position. Straight
// edges stop short of the minimum (a move that would reach it changes nothing: no value); corners
// clamp to it, keeping the current position on a clamped side that moves.
LORVEX_APP_API std::optional<QRect> ResizedGeometry(int zone, const QPoint& startPosition,
                                                    const QSize& startSize, const QPoint& delta,
                                                    const QSize& minimum, const QPoint& currentPosition);

} // namespace oxel::ui::common
