#pragma once
// The box around one selected mask's path, shown in place of its layer's manipulators: a drag
// inside moves the whole path, "Translate mask bounding box"; eight handles on the corners and
// edge middles scale the path about the box's centre (uniformly with Shift, one axis on an edge)
// or, with Alt, turn it, "Edit Path points". Each edited property keeps its value at the press
// through its own modifier, so one undo puts every point and handle back.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>
#include <viewer/CornerQuad.h>

#include <project/Mask.h>

#include <array>
#include <vector>

namespace oxel::ui::viewer {

// The modifiers of one mask drag: every point's three properties in path order, and "motionPath".
struct MaskPathModifiers {
    std::vector<PropertyModifierPtr> positions;
    std::vector<PropertyModifierPtr> lefts;
    std::vector<PropertyModifierPtr> rights;
    PropertyModifierPtr shapeKey;

    void Begin(const project::MaskPtr& mask, const std::shared_ptr<AbstractViewModel>& viewModel, int time);
};

class MaskBoundingBoxHandleControl;

class MaskBoundingBoxControl : public Control {
public:
    LORVEX_APP_API MaskBoundingBoxControl(const project::MaskPtr& mask, const TimelineObjectPtr& layer,
                                          ControlManager* manager);
    LORVEX_APP_API ~MaskBoundingBoxControl() override;

    const project::MaskPtr& Mask() const { return m_mask; }
    // In path coordinates; moved, scaled and turned live during a drag.
    CornerQuad& Corners() { return m_corners; }
    const CornerQuad& Corners() const { return m_corners; }
    // The axis-aligned box of the path's curve at the current time; four (0, 0) corners under two
    // points.
    LORVEX_APP_API void ComputeCorners();
    const std::array<std::shared_ptr<MaskBoundingBoxHandleControl>, 8>& Handles() const { return m_handles; }

    // The eight handles, made in the order 0, 1, 2, 3, 5, 4, 6, 7.
    void Update() override;
    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    LORVEX_APP_API void DoRefresh() override { ComputeCorners(); }
    LORVEX_APP_API void ObjectInserted() override { ComputeCorners(); }
    LORVEX_APP_API void ObjectRemoved() override { ComputeCorners(); }
    LORVEX_APP_API void DataChanged(int) override { ComputeCorners(); }
    LORVEX_APP_API void ObjectChanged() override { ComputeCorners(); }
    bool IsInside(int x, int y) override;

private:
    project::MaskPtr m_mask;
    MaskPathModifiers m_modifiers;
    CornerQuad m_corners;
    int m_time = 0;
    std::array<std::shared_ptr<MaskBoundingBoxHandleControl>, 8> m_handles;
};

class MaskBoundingBoxHandleControl : public Control {
public:
    // 0-3 the corners of that index; 4 the middle of corners 0 and 1, 5 of 3 and 2, 6 of 0 and 3,
    // 7 of 2 and 1. box outlives the handle: it unregisters its children before it goes.
    MaskBoundingBoxHandleControl(const TimelineObjectPtr& layer, int index, ControlManager* manager,
                                 const project::MaskPtr& mask, MaskBoundingBoxControl* box);
    ~MaskBoundingBoxHandleControl() override;

    int Index() const { return m_index; }
    // Path coordinates of the handle on the box's present corners.
    LORVEX_APP_API kcore::matl::KtPoint2_32f PathPosition() const;
    kcore::matl::KtPoint2_32f WidgetPosition() const;
    // 4 pixels, 6 while hovered or grabbed.
    int Side() const { return IsPressed() || IsHovered() ? 6 : 4; }

    void RenderSelected() override;
    void MousePress(MouseState& state) override;
    void MouseMove(MouseState& state) override;
    void MouseRelease(MouseState& state) override;
    bool IsInside(int x, int y) override;
    bool IsVisible() const override;

private:
    void ScalePath(float sx, float sy);
    void RotatePath(float angle);

    int m_index;
    MaskBoundingBoxControl* m_box;
    project::MaskPtr m_mask;
    kcore::matl::KtPoint2_32f m_pressHit;
    CornerQuad m_pressCorners;
    bool m_pressValid = true;
    int m_time = 0;
    MaskPathModifiers m_modifiers;
};

} // namespace oxel::ui::viewer
