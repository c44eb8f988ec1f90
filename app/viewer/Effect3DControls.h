#pragma once
// A selected 3D-effect layer: its own gizmo and origin, or, while emitter shapes or colliders of it
// are selected, their unit wireframes (placed entirely by each object's transformation) with a
// gizmo and origin each. The wireframe itself takes no click: the gizmo does the editing.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>

namespace oxel::ui::viewer {

class Effect3DLayerControl : public Control {
public:
    Effect3DLayerControl(const TimelineObjectPtr& layer, ControlManager* manager);
    ~Effect3DLayerControl() override;
    void Update() override;
};

class ParticleShapeControl : public Control {
public:
    // object: an emitter shape, or a collider with its deflector or force as owner.
    ParticleShapeControl(const TimelineObjectPtr& object, ControlManager* manager);
    ~ParticleShapeControl() override;
    // The wireframe in GL pixels with its colour and primitive; empty for a point shape or a global
    // collider.
    LORVEX_APP_API LineBatch Wireframe(LineStyle& style) const;
    void RenderSelected() override;
    void RenderUnselected() override { RenderSelected(); }
};

} // namespace oxel::ui::viewer
