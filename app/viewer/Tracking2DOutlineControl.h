#pragma once
// The outlines of one tracking point of a layer in the 2D view: the feature area (the pattern the
// tracker follows) and the search area around it. A click on either picks the tracking point; the
// outline itself moves nothing. The layer's control adds one per visible tracking point.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

#include <project/TrackingPoint.h>

namespace oxel::ui::viewer {

class Tracking2DOutlineControl : public Control {
public:
    LORVEX_APP_API Tracking2DOutlineControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                            const project::TrackingPointPtr& trackingPoint);
    ~Tracking2DOutlineControl() override;

    const project::TrackingPointPtr& TrackingPoint() const { return m_trackingPoint; }
    // The four corners of each area in GL pixels of the pane.
    LORVEX_APP_API LineBatch SearchOutline() const;
    LORVEX_APP_API LineBatch FeatureOutline() const;

    void RenderSelected() override;
    // Inside either area.
    bool IsInside(int x, int y) override;

private:
    project::TrackingPointPtr m_trackingPoint;
};

} // namespace oxel::ui::viewer
