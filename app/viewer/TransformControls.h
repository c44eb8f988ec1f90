#pragma once
// The handles with which an object is moved and turned in a pane: an arrow per axis of the
// manipulator frame, a rotation handle per axis on a ring around the object, and the icon at the
// object's position that moves it in the plane of the view. Their sizes are screen pixels turned
// into world lengths at the object's depth, so they look the same at any zoom or distance. A drag
// writes the selected objects live and its release leaves one undo step.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

#include <kcore/KtColor.h>
#include <kcore/matl/KtMatrix.h>

#include <array>

namespace oxel::ui::viewer {

class LORVEX_APP_API ArrowControl : public Control {
public:
    // axis 0 x, 1 y, anything else z.
    ArrowControl(const TimelineObjectPtr& object, int axis, ControlManager* manager);
    ~ArrowControl() override;

    int Axis() const { return m_axis; }
    kcore::matl::KtVector3_32f AxisDirection();
    // The object's position moved along the axis by the world length of (pixels, pixels) on screen.
    kcore::matl::KtPoint3_32f ArrowPoint(float pixels);
    kcore::KtColorRGBA_32f Colour() const;

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    // Strictly within 10 pixels of the middle of the head.
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    int m_axis;
};

class RotationHandleControl : public Control {
public:
    // axis 0 x, 1 y, anything else z.
    RotationHandleControl(const TimelineObjectPtr& object, int axis, ControlManager* manager);
    ~RotationHandleControl() override;

    int Axis() const { return m_axis; }
    LORVEX_APP_API kcore::matl::KtPoint3_32f HandlePosition();
    // Widget pixels, in the ring's plane.
    LORVEX_APP_API std::array<kcore::matl::KtPoint2_32f, 4> HandleCorners();
    // The band shown while the handle is hovered or dragged, as a triangle strip in GL pixels;
    // empty when the ring's frame is degenerate.
    LORVEX_APP_API LineBatch RingBand();
    float SweptAngle() const { return m_swept; }

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    kcore::matl::KtVector3_32f FrameAxis();
    // The world length that a diagonal step of (pixels, pixels) spans at p.
    float ScreenLength(const kcore::matl::KtPoint3_32f& p, float pixels) const;

    int m_axis;
    float m_swept = 0.0f;
    kcore::matl::KtVector3_32f m_pressAxis{0, 0, 1};
    kcore::matl::KtMatrix44_32f m_pressMatrix;
};

class LORVEX_APP_API OriginControl : public Control {
public:
    // icon: one of the manager's ControlAsset keys.
    OriginControl(const TimelineObjectPtr& object, ControlManager* manager, int icon);
    ~OriginControl() override;

    int Icon() const { return m_icon; }
    // The texture drawn now: the cross-hair turns into its hover look while hovered or dragged.
    int DrawnIcon() const;

    void RenderSelected() override;
    void RenderUnselected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsInsideRect(const QRect& rect) override;
    bool IsVisible() const override;

private:
    int m_icon;
};

// The 20 x 20 icon of the manager's texture key centred on a GL point; nothing for a missing key.
void DrawIcon(const Control& control, int icon, const kcore::matl::KtPoint2_32f& centreGL);
// The 20 x 20 pixel square around a widget point, its corner truncated toward zero.
QRect IconRect(const kcore::matl::KtPoint2_32f& centre);

} // namespace oxel::ui::viewer
