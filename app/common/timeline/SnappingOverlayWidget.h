#pragma once
// The transparent layer over a timeline's viewport that shows where a drag snaps: one vertical line
// for the snapped start of the dragged item and one for its end, each with small pictures beside the
// items snapped to. The timeline keeps it covering its visible area and drives it on every move of a
// drag; clicks pass through it.

#include <common/timeline/Snapping.h>
#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

// One picture beside a snapped item: type 0 the upper picture, 1 the lower one, anything else none;
// position is its top-left corner in the overlay.
struct SnapIndicator {
    std::int32_t type = 0;
    QPoint position;
};

class SnappingOverlayWidget : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API explicit SnappingOverlayWidget(QWidget* parent);
    ~SnappingOverlayWidget() override;
    LORVEX_APP_API SnappingOverlayWidget(const SnappingOverlayWidget&) = delete;
    SnappingOverlayWidget& operator=(const SnappingOverlayWidget&) = delete;

    // Only the x of the point is drawn; the line runs over the parent's height.
    LORVEX_APP_API void ShowStartSnap(const QPoint& point, const QColor& color);
    // Parks the line out of sight; the indicators stay for the next show.
    LORVEX_APP_API void HideStartSnap();
    LORVEX_APP_API void ShowEndSnap(const QPoint& point, const QColor& color);
    LORVEX_APP_API void HideEndSnap();
    // Hide that half without repainting: the caller shows or hides it next.
    LORVEX_APP_API void SetStartSnapIndicators(const QList<SnapIndicator>& indicators);
    LORVEX_APP_API void SetEndSnapIndicators(const QList<SnapIndicator>& indicators);

    // Kept for the caller; the overlay does not read them.
    LORVEX_APP_API void SetStartSnapFlags(SnapFlags flags);
    LORVEX_APP_API void SetEndSnapFlags(SnapFlags flags);
    LORVEX_APP_API SnapFlags StartSnapFlags() const;
    LORVEX_APP_API SnapFlags EndSnapFlags() const;

    // The size of the indicator pictures, to place them beside snapped items.
    LORVEX_APP_API QSize IndicatorSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
