/*
 * Declares the graphics items that make up the time bar, all built around one
 * AbstractTimebarGpxView. The ruler's static functions form a chain for its scale: PixelsPerSecond
 * folds the zoom into a density, LevelFor turns that into a tick level, and MajorStep and
 * HasMinorTicks take that level. The playhead handle and the in/out range plug into the track
 * object base classes by overriding their hooks, which come as a constraint on a frame, a change
 * with a state and a commit.
 */
#pragma once
// The items of the time bar: the ruler (also the root item), the invisible playhead handle, the
// in/out range and its in, body and out handles.

#include <common/timeline/AbstractTrackObject.h>
#include <settings/LorvexAppApi.h>

#include <project/TimelineFormats.h>

#include <QGraphicsRectItem>

#include <memory>

class QGraphicsSimpleTextItem;

namespace oxel::ui::common {

class AbstractTimebarGpxView;

class TimebarRulerItem : public QGraphicsRectItem {
public:
    // The values rise without gaps from the coarsest division to the finest, so a larger level
    // means closer ticks. The static functions below pass levels as plain int.
    enum Level : int {
        LevelHours = 1000,
        LevelFiveMinutes = 1001,
        LevelMinutes = 1002,
        LevelFifteenSeconds = 1003,
        LevelFiveSeconds = 1004,
        LevelSeconds = 1005,
        LevelFrames = 1006,
    };
    static constexpr int kHeight = 29;

    explicit TimebarRulerItem(AbstractTimebarGpxView* view);

    // Screen pixels per second at the zoom m11, in single precision; halved above 50 frames per
    // second.
    LORVEX_APP_API static float PixelsPerSecond(int fps, double m11);
    // Takes screen pixels, with the zoom already included, whereas MajorStep answers in unscaled
    // pixels. The two units must not be mixed when a new level is added.
    LORVEX_APP_API static int LevelFor(float pixelsPerSecond);
    // Unscaled pixels between major ticks.
    LORVEX_APP_API static int MajorStep(int level, int fps);
    LORVEX_APP_API static bool HasMinorTicks(int level);
    // The label of the major tick at frame; empty when it has none.
    LORVEX_APP_API static QString LabelText(int frame, int fps, double frameRate, project::TimeFormat format);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    AbstractTimebarGpxView* m_view;
};

class TimebarPlayheadHandle : public TrackObjectHandleItem {
public:
    TimebarPlayheadHandle(AbstractTimebarGpxView* view, QGraphicsItem* parent);
    ~TimebarPlayheadHandle() override;
    TimebarPlayheadHandle(const TimebarPlayheadHandle&) = delete;
    TimebarPlayheadHandle& operator=(const TimebarPlayheadHandle&) = delete;

    // The frame comes in by reference, so an override limits it by rewriting it in place.
    void ConstrainFrame(int& frame) override;
    void PositionChanged(int state) override;
    void Committed() override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    AbstractTimebarGpxView* m_timebar;
    bool m_applying = false;
};

class TimebarInOutMarker : public AbstractTrackObject {
public:
    TimebarInOutMarker(AbstractTimebarGpxView* view, QGraphicsItem* parent);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void CreateHandles() override;
    // The start, the end and the whole range each have their own constrain, change and commit
    // hook, so a rule that concerns both edges has to hold in the move hooks too.
    void ConstrainStart(int& frame) override;
    void ConstrainEnd(int& frame) override;
    void ConstrainMove(int& frame) override;
    void StartChanged(int state) override;
    void EndChanged(int state) override;
    void Moved(int state) override;
    void StartCommitted() override;
    void EndCommitted() override;
    void MoveCommitted() override;

private:
    AbstractTimebarGpxView* m_timebar;
    QPixmap m_tile;
};

class TimebarInOutMarkerHandle : public TrackObjectHandleItem {
public:
    TimebarInOutMarkerHandle(AbstractTimebarGpxView* view, int kind, TimebarInOutMarker* owner,
                             QGraphicsItem* parent);
    ~TimebarInOutMarkerHandle() override;
    TimebarInOutMarkerHandle(const TimebarInOutMarkerHandle&) = delete;
    TimebarInOutMarkerHandle& operator=(const TimebarInOutMarkerHandle&) = delete;

    LORVEX_APP_API QGraphicsSimpleTextItem* Label() const;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // Incomplete here, so the destructor has to be defined where Private is complete, or
    // unique_ptr cannot delete it.
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
