#pragma once
// Everything that occupies a frame range on a timeline (a clip, a layer bar, the in/out range) is
// a track object, and every edge or body the user drags is a handle. The drag protocol lives here
// once: whole-frame positions, clamping against the other edge, the owner's snap and constraint
// hooks, live or deferred updates, the commit at the release, the size cursor and the tooltip with
// the new duration. Derived classes answer the hooks. Ranges are half-open, [start, end).

#include <common/timeline/TimelineConversions.h>
#include <settings/LorvexAppApi.h>

#include <QGraphicsItem>
#include <QPixmap>

#include <memory>

namespace oxel::ui::common {

class AbstractTimelineGpxView;
class TrackObjectHandleItem;

class LORVEX_APP_API AbstractTrackObject : public QGraphicsItem {
public:
    enum Flag : int {
        LiveUpdates = 1, // handle moves are applied to the object while the drag lasts
    };

    AbstractTrackObject(AbstractTimelineGpxView* view, int flags, QGraphicsItem* parent);
    // Deletes the handles it still owns.
    ~AbstractTrackObject() override;
    AbstractTrackObject(const AbstractTrackObject&) = delete;
    AbstractTrackObject& operator=(const AbstractTrackObject&) = delete;

    AbstractTimelineGpxView* View() const;
    int StartFrame() const;
    void SetStartFrame(int frame);
    int EndFrame() const;
    void SetEndFrame(int frame);
    int Length() const;
    // Keeps the length.
    void MoveTo(int frame);
    int DragStartFrame() const;
    int DragEndFrame() const;
    void BeginHandleDrag(int kind);

    TrackObjectHandleItem* StartHandle() const;
    void SetStartHandle(TrackObjectHandleItem* handle);
    TrackObjectHandleItem* BodyHandle() const;
    void SetBodyHandle(TrackObjectHandleItem* handle);
    TrackObjectHandleItem* EndHandle() const;
    void SetEndHandle(TrackObjectHandleItem* handle);
    QPoint Offset() const;
    void SetOffset(const QPoint& offset);
    int Flags() const;
    bool IsAnyHandleDragging() const;
    bool IsSelectedInModel() const;
    void SetSelectedInModel(bool selected);

    // Device pixels: the object ignores transformations and takes its width from the zoom.
    QRectF boundingRect() const override;

    virtual void CreateHandles();
    virtual void UpdateGeometry();
    virtual void ConstrainStart(int& frame);
    virtual void ConstrainEnd(int& frame);
    virtual void ConstrainMove(int& frame);
    virtual bool SnapStart(int frame, int& snapped);
    virtual bool SnapEnd(int frame, int& snapped);
    virtual bool SnapMove(int frame, int& snapped);
    virtual void HandleDragStarted(int kind);
    virtual void HandleDragFinished(int kind);
    virtual void StartChanged(int state);
    virtual void StartCommitted() = 0;
    virtual void EndChanged(int state);
    virtual void EndCommitted() = 0;
    virtual void Moved(int state);
    virtual void MoveCommitted();
    virtual void SelectedInModelChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class TrackObjectHandleItem;
    void ReplaceHandle(TrackObjectHandleItem*& slot, TrackObjectHandleItem* handle);
    void ForgetHandle(const TrackObjectHandleItem* handle);
    void DeleteHandles();

    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API TrackObjectHandleItem : public QGraphicsItem {
public:
    enum { Type = QGraphicsItem::UserType + kTrackObjectHandleKind };
    enum Kind : int {
        KindStart = 1000,
        KindPosition = 1001,
        KindBody = 1002,
        KindEnd = 1003,
    };
    enum Anchor : int {
        AnchorLeft = 1000,
        AnchorCentre = 1001,
        AnchorRight = 1002,
    };
    enum Flag : int {
        FollowZoom = 1,        // width = max(size width x zoom, 10)
        OutsideWhenNarrow = 2, // edges of a narrow owner lie outside it
        SizeCursor = 4,
        DragTooltip = 8,
    };

    TrackObjectHandleItem(AbstractTimelineGpxView* view, int kind, AbstractTrackObject* owner,
                          QGraphicsItem* parent);
    // Its owner forgets it.
    ~TrackObjectHandleItem() override;
    TrackObjectHandleItem(const TrackObjectHandleItem&) = delete;
    TrackObjectHandleItem& operator=(const TrackObjectHandleItem&) = delete;

    int type() const override { return Type; }

    AbstractTimelineGpxView* View() const;
    int Kind() const;
    AbstractTrackObject* Owner() const;
    void SetOwner(AbstractTrackObject* owner);
    int Flags() const;
    void SetFlags(int flags);
    int Anchor() const;
    void SetAnchor(int anchor);
    QSizeF Size() const;
    void SetSize(const QSizeF& size);
    QPoint Offset() const;
    void SetOffset(const QPoint& offset);
    QPixmap Pixmap() const;
    // An empty size takes the pixmap's.
    void SetPixmap(const QPixmap& pixmap);
    QPixmap InactivePixmap() const;
    void SetInactivePixmap(const QPixmap& pixmap);
    int PressFrame() const;
    // 0 during a drag, 1 otherwise.
    int State() const;
    bool IsDragging() const;
    void SetDragging(bool dragging);
    bool IsSelectedInModel() const;
    void SetSelectedInModel(bool selected);

    void SetFrame(int frame);
    void BeginDrag();
    void Release();
    void EndDrag();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    virtual void DragStarted();
    virtual void DragFinished();
    // Used when there is no owner.
    virtual void ConstrainFrame(int& frame);
    virtual void PositionChanged(int state);
    virtual void Committed();
    virtual void SelectedInModelChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // Paints only its pixmaps: without either it is left out of the painting.
    void RefreshContents();
    double HandleWidth() const;
    int ProposedFrame(int frame);
    void ShowDragTooltip(int frame);
    QString FormatFrames(int frames) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
