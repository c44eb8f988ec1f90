#pragma once
// The path a layer's "position" takes around the current time, from the key frame before the
// nearest one to the key frame after it, with a square per key frame of that stretch; dragging a
// square changes its key frame's value, "Edit Motion Path Control Point". The squares are rebuilt
// whenever the model changes, also while another control is dragged, but never under the square
// that is itself being dragged.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

#include <project/KeyFrame.h>

namespace oxel::ui::viewer {

class MotionPathControl : public Control {
public:
    MotionPathControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~MotionPathControl() override;

    // The key frames around the current time: the nearest first, then the one before it and the
    // one after it where they exist; empty for fewer than two key frames.
    std::vector<project::KeyFrame> AroundNow() const;
    // 100 steps through the stretch, in GL pixels.
    LORVEX_APP_API LineBatch PathLines() const;

    void Update() override;
    void RenderSelected() override;
};

class MotionPathPointControl : public Control {
public:
    MotionPathPointControl(const TimelineObjectPtr& layer, ControlManager* manager,
                           const kcore::KtID& keyFrame);
    ~MotionPathPointControl() override;

    const kcore::KtID& KeyFrameID() const { return m_keyFrame; }
    LORVEX_APP_API kcore::matl::KtPoint2_32f WidgetPosition() const;

    void RenderSelected() override;
    void RenderUnselected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    // Selected while its key frame is.
    void DoRefresh() override;
    bool IsInside(int x, int y) override;

private:
    const project::KeyFrame& Key() const;

    kcore::KtID m_keyFrame;
    PropertyModifierPtr m_position;
};

} // namespace oxel::ui::viewer
