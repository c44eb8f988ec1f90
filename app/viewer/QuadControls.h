#pragma once
// The rectangle of a layer or a clip in a pane: the quad outlines it between its four corner
// handles and moves the object, a corner handle scales it (uniformly with Shift) or turns it about
// z (with Alt), and the plain outline only draws it.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

#include <QRectF>

#include <array>

namespace oxel::ui::viewer {

class QuadHandleControl;

class QuadControl : public Control {
public:
    QuadControl(ControlManager* manager, const TimelineObjectPtr& object,
                const PropertyModifierPtr& position);
    ~QuadControl() override;

    // Empty for a handle not made (an unselected quad has none).
    const std::shared_ptr<QuadHandleControl>& Handle(int corner) const {
        return m_handles[std::size_t(corner)];
    }
    // The four edges in GL pixels, each clipped to the camera's near plane; trimmed, they stop at
    // the corner handles' squares.
    LORVEX_APP_API LineBatch EdgeSegments(bool trim);

    void RenderSelected() override;
    void RenderUnselected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    std::array<std::shared_ptr<QuadHandleControl>, 4> m_handles;
};

class QuadHandleControl : public Control {
public:
    // corner 0 (0, 0), 1 (width, 0), 2 (width, height), 3 (0, height) of the object.
    QuadHandleControl(const TimelineObjectPtr& object, int corner, ControlManager* manager);
    ~QuadHandleControl() override;

    int Corner() const { return m_corner; }
    LORVEX_APP_API kcore::matl::KtPoint3_32f LocalCorner() const;
    kcore::matl::KtPoint3_32f WorldCorner() const;
    LORVEX_APP_API kcore::matl::KtPoint2_32f ViewCorner() const;
    // Widget pixels: 4 wide, 6 while hovered or dragged, centred on the floored corner.
    LORVEX_APP_API QRectF HandleRect() const;
    bool IsScaleMode() const { return m_scaleMode; }

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    // The 6-pixel square around the unfloored corner, whatever the hover state.
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    void DragScale(const MouseState& state);
    void DragRotation(const MouseState& state);

    int m_corner;
    kcore::matl::KtPoint2_32f m_pressPoint{0, 0};
    bool m_scaleMode = false;
};

class OutlineControl : public Control {
public:
    LORVEX_APP_API OutlineControl(const TimelineObjectPtr& object, ControlManager* manager);
    ~OutlineControl() override;

    // The object's four corners in GL pixels, for a line loop.
    LORVEX_APP_API LineBatch Outline() const;

    void RenderSelected() override;
    void RenderUnselected() override;
};

// The object's rectangle (0, 0) ... (width, height) at z = 0 in its own pixels.
std::array<kcore::matl::KtPoint3_32f, 4> ObjectCorners(const Control& control);

} // namespace oxel::ui::viewer
