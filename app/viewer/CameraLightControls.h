#pragma once
// Cameras and lights in a composite shot's panes. A camera shows a wire-frame glyph of constant
// screen size and, while selected, its view frustum; it is moved through its origin icon and its
// arrows. A light builds the handles of its type: a point light its reach circle and handle, a spot
// light its cone and, when it aims at a target, the target's icon, a directional light its icon.
// Every handle's drag writes the selected lights live and its release leaves one undo step.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

#include <project/CameraLayer.h>
#include <project/LightLayer.h>

namespace oxel::ui::viewer {

class CameraLayerControl : public Control {
public:
    LORVEX_APP_API CameraLayerControl(const TimelineObjectPtr& object, ControlManager* manager);
    LORVEX_APP_API ~CameraLayerControl() override;

    // A pane does not draw the camera it looks through.
    LORVEX_APP_API bool IsShown() const;
    // The camera's axes for the glyph's lengths; a singular placement throws.
    kcore::matl::KtVector3_32f Direction() const;
    kcore::matl::KtVector3_32f Up() const;
    kcore::matl::KtVector3_32f Side() const;
    // GL pixels, as line segments; an empty body when any of it lies behind the viewing camera.
    LORVEX_APP_API LineBatch BuildCameraBody() const;
    LORVEX_APP_API LineBatch BuildFrustum() const;

    void Update() override;
    void RenderSelected() override;
    void RenderUnselected() override;
};

class LightLayerControl : public Control {
public:
    LightLayerControl(const TimelineObjectPtr& object, ControlManager* manager);
    ~LightLayerControl() override;

    void Update() override;

private:
    project::LightLayerPtr m_light;
};

class SpotLightControl : public Control {
public:
    LORVEX_APP_API SpotLightControl(const TimelineObjectPtr& object, ControlManager* manager);
    LORVEX_APP_API ~SpotLightControl() override;

    // The light aims at its "target".
    bool HasTarget() const;
    LORVEX_APP_API kcore::matl::KtVector3_32f Direction() const;
    // Radians; the angle is drawn at most 179.9 degrees wide.
    LORVEX_APP_API float HalfAngle() const;
    // GL pixels, as line segments clipped to the viewing camera's near plane.
    LORVEX_APP_API LineBatch BuildConeCircle(const kcore::matl::KtPoint3_32f& centre) const;
    LORVEX_APP_API LineBatch BuildConeLines(const kcore::matl::KtPoint3_32f& centre) const;

    void RenderSelected() override;
    void RenderUnselected() override;

private:
    std::vector<kcore::matl::KtPoint3_32f> ConePoints(const kcore::matl::KtPoint3_32f& centre,
                                                      int count) const;
    void AddClipped(LineBatch& lines, kcore::matl::KtPoint3_32f a, kcore::matl::KtPoint3_32f b) const;

    project::LightLayerPtr m_light;
};

class PointLightReachControl : public Control {
public:
    PointLightReachControl(const TimelineObjectPtr& object, const project::LightLayerPtr& light,
                           ControlManager* manager);
    ~PointLightReachControl() override;

    LORVEX_APP_API float Reach() const;
    // Widget pixels: one reach away from the light, to its right on screen.
    LORVEX_APP_API kcore::matl::KtPoint2_32f HandlePosition() const;

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    project::LightLayerPtr m_light;
    PropertyModifierPtr m_reach;
};

class SpotLightTargetControl : public Control {
public:
    SpotLightTargetControl(const TimelineObjectPtr& object, const project::LightLayerPtr& light,
                           ControlManager* manager);
    ~SpotLightTargetControl() override;

    LORVEX_APP_API kcore::matl::KtPoint3_32f TargetPosition() const;

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    project::LightLayerPtr m_light;
    PropertyModifierPtr m_target;
};

} // namespace oxel::ui::viewer
