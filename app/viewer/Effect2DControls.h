#pragma once
// The cross-hairs of a selected 2D effect: one per parameter that the effect's property rows show
// as a 2D point, in the rows' depth-first order. Dragging a cross-hair sets its parameter to the
// point under the mouse, one undo step "Edit 2D point" per drag.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>

#include <model/TreeItem.h>
#include <project/EffectInstance.h>

#include <string>

namespace oxel::ui::viewer {

class Effect2DControl : public Control {
public:
    LORVEX_APP_API Effect2DControl(const TimelineObjectPtr& owner, ControlManager* manager,
                                   const project::EffectInstancePtr& effect);
    LORVEX_APP_API ~Effect2DControl() override;
    void Update() override;
    const project::EffectInstancePtr& Effect() const { return m_effect; }

private:
    void AddPointControls(const common::TreeItemPtr& item);

    project::EffectInstancePtr m_effect;
};

class Effect2DPointControl : public Control {
public:
    Effect2DPointControl(const TimelineObjectPtr& owner, ControlManager* manager,
                         const project::EffectInstancePtr& effect, const common::TreeItemPtr& row);
    ~Effect2DPointControl() override;

    const std::string& PropertyKey() const { return m_key; }
    // Grade and text layers keep their points in the shot's space, not in their own picture.
    bool InShotSpace() const { return m_shotSpace; }
    kcore::matl::KtPoint3_32f WorldPoint() const;
    LORVEX_APP_API kcore::matl::KtPoint2_32f WidgetPoint() const;

    void RenderSelected() override;
    void RenderUnselected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    kcore::matl::KtPoint3_32f WorldPointOf(const kcore::matl::KtPoint2_32f& value) const;
    void Draw();

    // Its own copy: the row may go while a drag runs.
    std::string m_key;
    PropertyModifierPtr m_modifier;
    bool m_shotSpace;
};

} // namespace oxel::ui::viewer
