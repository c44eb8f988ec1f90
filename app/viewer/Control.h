#pragma once
// The base of every on-screen manipulator of a viewer pane. A control stands for one project object
// (by KtID and DataType), follows the time and placement of its timeline object through an object
// animation, takes the pane's mouse input and the keys the tool forwards, draws itself over the
// rendered frame and re-reads its geometry when the document changes. A plain Control does nothing
// by itself: it serves as a group of child controls, or briefly for its geometry services.
//
// The dispatchers never let an exception of a control's mouse handling or drawing escape: the
// event then counts as not taken. Key handling is not guarded.

#include <settings/LorvexAppApi.h>
#include <viewer/MouseState.h>
#include <viewer/ObjectAnimation.h>
#include <viewer/PropertyModifier.h>
#include <viewer/TimelineObject.h>

#include <glaro/GlaroCamera.h>
#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <QRect>
#include <QSet>

#include <cstdint>
#include <memory>
#include <vector>

class QKeyEvent;

namespace oxel::ui::viewer {

class AbstractContextMenu;
class AbstractViewModel;
class Control;
class ControlManager;

using ControlPtr = std::shared_ptr<Control>;

// The classes' codes and stacking orders (lower orders are hit first and drawn last).
enum ControlType : int {
    ControlPlain = 0,
    ControlVisualObject = 1,
    ControlLayer = 2,
    ControlRotationHandle = 3,
    ControlQuad = 4,
    ControlQuadHandle = 5,
    ControlArrow = 6,
    ControlEffect2D = 7,
    ControlEffect2DPoint = 8,
    ControlEffect3DLayer = 9,
    ControlParticleShape = 10,
    ControlPointLayer = 11,
    ControlArrowGroup = 12,
    ControlRotationGroup = 13,
    ControlMoveRotateGroup = 14,
    ControlOutline = 15,
    ControlOrigin = 16,
    ControlTextLayer = 18,
    ControlTextEdit = 19,
    ControlTextResize = 20,
    ControlTextOutline = 21,
    ControlMaskedLayer = 22,
    ControlMask = 23,
    ControlMaskBezier = 24,
    ControlMaskPoint = 25,
    ControlMaskHandle = 26,
    ControlMaskOutline = 27,
    ControlMaskBoundingBox = 28,
    ControlMaskBoundingBoxHandle = 29,
    ControlCameraLayer = 30,
    ControlLightLayer = 32,
    ControlSpotLight = 33,
    ControlSpotLightTarget = 34,
    ControlLightGroup = 35,
    ControlPointLightReach = 36,
    ControlMotionPath = 37,
    ControlMotionPathPoint = 38,
    ControlTracking2D = 39,
    ControlTracking2DOutline = 40,
    ControlTrackingFeatureOffset = 41,
    ControlTrackingFeatureArea = 42,
    ControlTrackingSearchArea = 43,
    ControlTrackingFeatureAreaHandle = 44,
    ControlTrackingSearchAreaHandle = 45,
    ControlTrackingPath = 46,
};

// The stacking order of a control class by its code; 6 for the plain groups and unknown codes.
int ControlOrder(int controlType);
// The view types from first to the last one (Bottom): View2D gives all, ViewPerspective the spatial.
QSet<int> ViewTypesFrom(int first);

struct ControlSettings {
    // View types in which a click may select the control's object.
    QSet<int> SelectViews;
    // View types in which the control is drawn while it is not selected.
    QSet<int> RenderViews;
    // DataFields whose data-changed notifications reach DataChanged.
    QSet<int> WatchedFields;
    bool HideWhileSiblingDragged = false;
    bool RubberBandSelectable = false;
    bool TakesKeys = false;
    bool PickByRenderedObject = false;
    bool RefreshDuringDrag = false;
};

class LORVEX_APP_API Control {
public:
    Control(ControlManager* manager, const TimelineObjectPtr& object, int type, int order);
    // For an object other than the one whose animation it follows (a mask or point on its layer).
    Control(ControlManager* manager, const TimelineObjectPtr& object, const kcore::KtID& id, int dataType,
            int type, int order);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual bool IsSelected() const;
    virtual std::shared_ptr<AbstractContextMenu> ContextMenu();
    virtual void Update() {}
    virtual void RenderSelected() {}
    virtual void RenderUnselected() {}
    virtual void MousePress(MouseState&) {}
    virtual void MouseMove(MouseState&) {}
    virtual void MouseRelease(MouseState&) {}
    virtual void MouseDoubleClick(MouseState&) {}
    virtual void KeyPress(QKeyEvent*) {}
    virtual void KeyRelease(QKeyEvent*) {}
    // Re-reads the selected flag, then Update.
    virtual void DoRefresh();
    virtual void ObjectInserted() { Update(); }
    virtual void ObjectRemoved() { Update(); }
    virtual void DataChanged(int) { Update(); }
    virtual void ObjectChanged() { Update(); }
    // Pane pixels, as MouseState has them.
    virtual bool IsInside(int, int) { return false; }
    virtual bool IsClickable(int x, int y) { return IsInside(x, y); }
    virtual bool IsInsideRect(const QRect&) { return false; }
    virtual bool IsVisible() const { return true; }
    virtual void SetSelected(bool selected);

    // Present now, in a view that shows it, and enabled.
    bool IsActive() const;
    // Whether HandleRender draws it now: active, and selected or drawn unselected in this view.
    bool Renders();
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed);
    bool IsPressedInTree() const;
    bool IsHovered() const { return m_hovered; }
    void SetHovered(bool hovered) { m_hovered = hovered; }
    bool Selected() const { return IsSelected(); }
    void Select(bool selected) { SetSelected(selected); }
    bool ClickTest(int x, int y) { return IsClickable(x, y); }
    std::shared_ptr<AbstractContextMenu> GetContextMenu() { return ContextMenu(); }

    ControlManager* Manager() const;
    const std::shared_ptr<AbstractViewModel>& ViewModel() const;
    const TimelineObjectPtr& Object() const;
    const AbstractObjectAnimationPtr& Animation() const;
    const kcore::KtID& ID() const;
    int DataType() const;
    int Type() const;
    int Order() const;
    ControlSettings& Settings();
    const ControlSettings& Settings() const;
    std::vector<PropertyModifierPtr>& PropertyModifiers();
    const std::vector<ControlPtr>& Children() const;
    bool HasChildren() const;

    // Each answers whether the control took the event.
    bool HandleMousePress(MouseState& state);
    bool HandleMouseMove(MouseState& state);
    bool HandleMouseHover(MouseState& state);
    bool HandleMouseRelease(MouseState& state);
    bool HandleMouseDoubleClick(MouseState& state);
    // Children first; not guarded.
    bool HandleKeyPress(QKeyEvent* event);
    bool HandleKeyRelease(QKeyEvent* event);
    void HandleRender();
    bool SafeIsInside(int x, int y);
    bool HitsRect(const QRect& rect);

    void Refresh() { DoRefresh(); }
    void NotifyInserted() { ObjectInserted(); }
    void NotifyRemoved() { ObjectRemoved(); }
    void NotifyChanged() { ObjectChanged(); }
    // Only for a watched field.
    void NotifyDataChanged(int field);

    // A child whose SelectViews lacks the current view is not added to an unselected control.
    void AddChild(const ControlPtr& child);
    void RemoveChild(const ControlPtr& child);
    void RemoveAllChildren();
    // Disables the children marked HideWhileSiblingDragged while a sibling is pressed.
    void SuspendIdleChildren();
    void ResumeChildren();

    // --- geometry: the pane's spaces as the control's object sees them. Widget pixels have y down,
    // GL pixels y up; every call reads the view state and the document afresh.
    int ViewWidth() const;
    int ViewHeight() const;
    // Throws std::runtime_error while the pane has no view.
    int CanvasWidth() const;
    int CanvasHeight() const;
    kcore::matl::KtPoint2_32f TexturePosition() const;
    float TextureScale() const;
    float PixelAspectRatio() const;
    kcore::matl::KtMatrix44_32f ClipEyeMatrix(bool is3D) const;
    kcore::matl::KtMatrix44_32f EyeMatrix(bool is3D) const;
    bool Is3D() const;
    // The camera that looks at a 3D object: the pane's, else in a composite-shot pane the active
    // camera layer's at the current frame; empty for flat objects.
    glaro::GlaroCameraPtr Camera() const;
    kcore::matl::KtMatrix44_32f ParentTransformation() const;
    kcore::matl::KtMatrix44_32f Transformation() const;
    kcore::matl::KtMatrix44_32f WorldTransformation() const;
    // Unit gizmo axes in world space by the view state's alignment (local, world, view); a zero
    // result gives the last good axis.
    kcore::matl::KtVector3_32f AxisX();
    kcore::matl::KtVector3_32f AxisY();
    kcore::matl::KtVector3_32f AxisZ();
    kcore::matl::KtPoint3_32f OriginInParent() const;
    // The object's "position" in world space.
    kcore::matl::KtPoint3_32f WorldPosition() const;
    kcore::matl::KtPoint2_32f PositionToWidget() const;
    kcore::matl::KtPoint2_32f PositionToGL() const;
    kcore::matl::KtPoint3_32f ParentToWorld(const kcore::matl::KtPoint3_32f& p) const;
    kcore::matl::KtPoint3_32f ParentToWorld(const kcore::matl::KtPoint2_32f& p) const;
    kcore::matl::KtPoint2_32f ParentToWidget(const kcore::matl::KtPoint3_32f& p) const;
    kcore::matl::KtPoint2_32f ParentToGL(const kcore::matl::KtPoint3_32f& p) const;
    // depth 0 is the near and 1 the far clipping plane.
    kcore::matl::KtPoint3_32f WidgetToWorld(float x, float y, float depth) const;
    kcore::matl::KtPoint2_32f WorldToWidget(const kcore::matl::KtPoint3_32f& p) const;
    kcore::matl::KtPoint2_32f WorldToGL(const kcore::matl::KtPoint3_32f& p) const;
    kcore::matl::KtPoint2_32f WidgetToCanvas(float x, float y) const;
    kcore::matl::KtPoint2_32f FlipY(const kcore::matl::KtPoint2_32f& p) const;
    // The inversions below throw std::runtime_error when the matrix is singular.
    kcore::matl::KtPoint3_32f WorldToLocal(const kcore::matl::KtPoint3_32f& p) const;
    // The pointer's motion in parent space at the depth of reference (depth 0 for flat objects).
    kcore::matl::KtVector3_32f ViewAlignedLocalPan(const MouseState& state,
                                                   const kcore::matl::KtPoint3_32f& reference) const;
    kcore::matl::KtVector3_32f ViewAlignedLocalPan(float x0, float y0, float x1, float y1,
                                                   const kcore::matl::KtPoint3_32f& reference) const;
    // The same through the flat view whatever the object's dimensionality.
    kcore::matl::KtVector2_32f ViewAlignedLocalPan2D(const MouseState& state) const;
    bool PickOnPlane(int x, int y, const kcore::matl::KtPoint3_32f plane[3],
                     kcore::matl::KtPoint3_32f& out) const;
    void LocalPlanePoints(kcore::matl::KtPoint3_32f& p0, kcore::matl::KtPoint3_32f& p1,
                          kcore::matl::KtPoint3_32f& p2) const;
    // The point of the object's own plane under a widget point, in local coordinates; false (out
    // untouched) when the pick misses the plane.
    bool ViewToTimelineObject(int x, int y, kcore::matl::KtPoint2_32f& out) const;
    // Local coordinates against coordinates from the object's centre (masks and tracking areas).
    kcore::matl::KtPoint2_32f ToCentred(const kcore::matl::KtPoint2_32f& p) const;
    kcore::matl::KtPoint2_32f FromCentred(const kcore::matl::KtPoint2_32f& p) const;
    // Local coordinates against offsets from a tracking point's feature.
    kcore::matl::KtPoint2_32f ToFeatureOffset(const project::TrackingPointPtr& trackingPoint,
                                              const kcore::matl::KtPoint2_32f& p) const;
    kcore::matl::KtPoint2_32f FromFeatureOffset(const project::TrackingPointPtr& trackingPoint,
                                                const kcore::matl::KtPoint2_32f& p) const;
    // A point along direction from origin that looks |pixels| long on screen (against direction
    // for a negative count).
    kcore::matl::KtPoint3_32f ScreenSizedPoint(const kcore::matl::KtPoint3_32f& origin,
                                               const kcore::matl::KtVector3_32f& direction,
                                               float pixels) const;
    // Clips the segment to the camera's near plane in place; false when nothing remains.
    bool ClipToNearPlane(kcore::matl::KtPoint3_32f& a, kcore::matl::KtPoint3_32f& b) const;
    bool IsInFrontOfCamera(const kcore::matl::KtPoint3_32f& p) const;

protected:
    // With an animation of the caller's (a placement the document cannot give, such as a singular
    // one).
    Control(ControlManager* manager, const TimelineObjectPtr& object,
            const AbstractObjectAnimationPtr& animation, int type, int order);

private:
    bool SelectedInPane() const;
    bool AskShown(std::uint64_t stamp) const;
    bool IsActiveNow() const;
    void RegisterTree(const ControlPtr& control);
    void UnregisterTree(const ControlPtr& control);
    kcore::matl::KtVector3_32f GizmoAxis(int axis);

    struct State;
    std::unique_ptr<State> m_state;
    // What every mouse move reads of every control, kept in the object itself.
    ControlManager* m_manager;
    bool m_enabled = true;
    bool m_pressed = false;
    bool m_hovered = false;
    // The manager's answer for the object in the last hover pass, and that pass's stamp.
    mutable bool m_shown = false;
    mutable std::uint64_t m_shownStamp = 0;
    // The manager's key while it puts its controls in tree order.
    friend class ControlManager;
    std::uint64_t m_rank = 0;
};

} // namespace oxel::ui::viewer
