#pragma once
// The graphics view under every timeline: it selects objects by click or rubber band, scrolls by
// itself while the pointer is held near or beyond its edges, carries handle drags on its scroll
// item so that a dragged handle stays under the pointer while the view scrolls, and paints the
// margins on either side of its content. Derived views say which items they select and apply the
// selection to their model.

#include <common/timeline/TimelineConversions.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QGraphicsItem>
#include <QGraphicsView>

#include <memory>

class QRubberBand;

namespace oxel::ui::common {

class AbstractTrackObject;
class AutoScrollingGpxView;
class TrackObjectHandleItem;

// Carries the drag of a handle: the view moves this item under the pointer and the item hands
// each position to the handle, which clamps and snaps it, then follows where the handle went.
class AutoScrollItem : public QGraphicsItem {
public:
    enum { Type = QGraphicsItem::UserType + kAutoScrollItemKind };

    AutoScrollItem(AutoScrollingGpxView* view, QGraphicsItem* parent);
    ~AutoScrollItem() override;
    AutoScrollItem(const AutoScrollItem&) = delete;
    AutoScrollItem& operator=(const AutoScrollItem&) = delete;

    int type() const override { return Type; }
    LORVEX_APP_API TrackObjectHandleItem* Target() const;
    // Attaches the handle (a drag begins) or, with none, releases the current one (the drag is
    // committed when the handle moved and finished).
    void SetTarget(TrackObjectHandleItem* handle);
    // Lets go of the handle without finishing its drag, before the handle's owner is deleted (an
    // undo while the button is held): the owner is also this item's parent during a drag.
    LORVEX_APP_API void Abandon();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class AutoScrollingGpxView : public QGraphicsView {
    Q_OBJECT

public:
    enum Flag : int {
        Margins = 1,             // 10 pixels of margin on each side of the root item
        RubberBandSelection = 2, // a press on empty space starts a rubber band
        GradientMargins = 4,     // the margins are painted with a gradient over the whole height
    };
    enum ScrollMode : int {
        ScrollModeNone = 1000,
        ScrollModeHandle = 1001,
        ScrollModeRubberBand = 1002,
        ScrollModeScrollOnly = 1003,
    };
    // The situation a selection is applied in; SelectionPress is always set.
    enum SelectionFlag : int {
        SelectionPress = 1,
        SelectionRubberBand = 2,
        SelectionRelease = 4,
        SelectionHandle = 8,
    };

    explicit AutoScrollingGpxView(int flags, QWidget* parent = nullptr);
    ~AutoScrollingGpxView() override;

    LORVEX_APP_API int Flags() const;
    LORVEX_APP_API void SetFlags(int flags);

    // One-time set-up of the root item; with none, an empty rectangle item becomes the root. A
    // second call does nothing.
    LORVEX_APP_API void SetRootItem(QGraphicsItem* item);
    LORVEX_APP_API QGraphicsItem* RootItem() const;
    LORVEX_APP_API QRubberBand* RubberBand() const;
    LORVEX_APP_API AutoScrollItem* ScrollItem() const;
    LORVEX_APP_API void UpdateSceneRect();

    LORVEX_APP_API bool IsInLeftMargin(const QPointF& scenePoint) const;
    LORVEX_APP_API bool IsInRightMargin(const QPointF& scenePoint) const;

    // A running auto-scroll keeps its mode and zone.
    LORVEX_APP_API void StartAutoScroll(int mode, int zone);
    LORVEX_APP_API void StopAutoScroll();
    LORVEX_APP_API int AutoScrollMode() const;
    LORVEX_APP_API bool IsAutoScrolling() const;

    LORVEX_APP_API void ClearModelSelection();
    void AddSelectedTrackObject(AbstractTrackObject* object);
    void AddSelectedHandle(TrackObjectHandleItem* handle);
    LORVEX_APP_API bool RemoveSelectedTrackObject(AbstractTrackObject* object);
    bool RemoveSelectedHandle(TrackObjectHandleItem* handle);

    LORVEX_APP_API virtual bool IsSelectableObject(QGraphicsItem* item) const;
    LORVEX_APP_API virtual void ApplySelection(const QList<kcore::KtID>& ids, int selectionFlags);

public slots:
    // One step of the auto-scroll towards the pointer.
    LORVEX_APP_API void SlotOnAutoScrollPeriod();
    // The root item is scaled horizontally; item coordinates never change.
    LORVEX_APP_API virtual void SlotSetScale(double scale);

protected:
    LORVEX_APP_API void mousePressEvent(QMouseEvent* event) override;
    LORVEX_APP_API void mouseMoveEvent(QMouseEvent* event) override;
    LORVEX_APP_API void mouseReleaseEvent(QMouseEvent* event) override;
    LORVEX_APP_API void drawBackground(QPainter* painter, const QRectF& rect) override;

    void UpdateRubberBand(const QPoint& point);
    void ScrollTowards(const QPoint& point);
    void SelectInRect(const QRectF& sceneRect);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
