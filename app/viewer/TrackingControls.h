#pragma once
// The layer viewer's editing of one tracking point: its feature area (the patch the tracker
// follows) and search area as rectangles that a drag moves, four corner handles each that resize
// the rectangle about its centre, the feature offset's cross-hair, and the path through the
// tracked positions. Every edit is corrected by the tracking rules as it goes; a press on a point
// the rules find at fault resets its areas instead, one undo step "Reset Tracking Point".
// Coordinates are layer pixels from the layer's centre.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>
#include <viewer/CornerQuad.h>

#include <project/TrackingPoint.h>

#include <array>
#include <vector>

namespace oxel::ui::viewer {

class TrackingAreaHandleControl;

// The container of the selected tracking point: the offset, the feature area and the search area.
class Tracking2DControl : public Control {
public:
    Tracking2DControl(const TimelineObjectPtr& layer, ControlManager* manager,
                      const project::TrackingPointPtr& trackingPoint);
    ~Tracking2DControl() override;
    void Update() override;

private:
    project::TrackingPointPtr m_trackingPoint;
};

// What the feature and the search area share; the feature area edits "featurePosition", the
// search area "searchPosition" (relative to the feature).
class LORVEX_APP_API TrackingAreaControl : public Control {
public:
    ~TrackingAreaControl() override;

    bool IsFeature() const { return Type() == ControlTrackingFeatureArea; }
    const project::TrackingPointPtr& TrackingPoint() const { return m_trackingPoint; }
    const CornerQuad& Outline() const { return m_outline; }
    void RebuildOutline();
    // True when the point was at fault and has been reset.
    bool ResetIfInvalid();

    // The four handles, corners 0 to 3.
    void Update() override;
    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    void DoRefresh() override { RebuildOutline(); }
    void ObjectInserted() override { RebuildOutline(); }
    void ObjectRemoved() override { RebuildOutline(); }
    void DataChanged(int) override { RebuildOutline(); }
    void ObjectChanged() override { RebuildOutline(); }
    bool IsInside(int x, int y) override;

protected:
    TrackingAreaControl(const TimelineObjectPtr& layer, ControlManager* manager,
                        const project::TrackingPointPtr& trackingPoint, int type);

private:
    project::TrackingPointPtr m_trackingPoint;
    PropertyModifierPtr m_position;
    CornerQuad m_outline;
    std::array<std::shared_ptr<TrackingAreaHandleControl>, 4> m_handles;
    bool m_dragging = true;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_time = 0;
};

class TrackingFeatureAreaControl : public TrackingAreaControl {
public:
    LORVEX_APP_API TrackingFeatureAreaControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                              const project::TrackingPointPtr& trackingPoint);
};

class TrackingSearchAreaControl : public TrackingAreaControl {
public:
    TrackingSearchAreaControl(const TimelineObjectPtr& layer, ControlManager* manager,
                              const project::TrackingPointPtr& trackingPoint);
};

// A corner of an area; the drag sizes the area symmetrically, a feature handle growing the search
// area so that it keeps containing the feature.
class TrackingAreaHandleControl : public Control {
public:
    ~TrackingAreaHandleControl() override;

    int Corner() const { return m_corner; }
    LORVEX_APP_API kcore::matl::KtPoint2_32f WidgetPosition() const;
    // 4 pixels, 6 while hovered or grabbed.
    int Side() const { return IsPressed() || IsHovered() ? 6 : 4; }

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;

protected:
    // area outlives the handle: it unregisters its children before it goes.
    TrackingAreaHandleControl(const TimelineObjectPtr& layer, int corner, ControlManager* manager,
                              const project::TrackingPointPtr& trackingPoint, TrackingAreaControl* area,
                              int type);

private:
    bool IsFeature() const { return Type() == ControlTrackingFeatureAreaHandle; }

    int m_corner;
    TrackingAreaControl* m_area;
    project::TrackingPointPtr m_trackingPoint;
    kcore::matl::KtPoint2_32f m_pressPoint;
    CornerQuad m_pressOutline;
    bool m_dragging = true;
    int m_time = 0;
    PropertyModifierPtr m_featureDimensions;
    PropertyModifierPtr m_searchDimensions;
};

class TrackingFeatureAreaHandleControl : public TrackingAreaHandleControl {
public:
    TrackingFeatureAreaHandleControl(const TimelineObjectPtr& layer, int corner, ControlManager* manager,
                                     const project::TrackingPointPtr& trackingPoint,
                                     TrackingAreaControl* area);
};

class TrackingSearchAreaHandleControl : public TrackingAreaHandleControl {
public:
    TrackingSearchAreaHandleControl(const TimelineObjectPtr& layer, int corner, ControlManager* manager,
                                    const project::TrackingPointPtr& trackingPoint,
                                    TrackingAreaControl* area);
};

// The cross-hair of "featureOffset"; no rule limits it.
class TrackingFeatureOffsetControl : public Control {
public:
    LORVEX_APP_API TrackingFeatureOffsetControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                                const project::TrackingPointPtr& trackingPoint);
    LORVEX_APP_API ~TrackingFeatureOffsetControl() override;
    LORVEX_APP_API kcore::matl::KtPoint2_32f WidgetPosition() const;

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;

private:
    project::TrackingPointPtr m_trackingPoint;
    PropertyModifierPtr m_offset;
};

// The tracked positions ("featurePosition" key frames) joined in time order, a small cross on each,
// drawn with the layer's present placement.
class TrackingPathControl : public Control {
public:
    LORVEX_APP_API TrackingPathControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                       const project::TrackingPointPtr& trackingPoint);
    LORVEX_APP_API ~TrackingPathControl() override;
    LORVEX_APP_API LineBatch PathLines() const;
    LORVEX_APP_API std::vector<LineBatch> Crosses() const;

    void RenderSelected() override;
    void RenderUnselected() override { RenderSelected(); }

private:
    project::TrackingPointPtr m_trackingPoint;
};

} // namespace oxel::ui::viewer
