/*
 * Implements the behaviour shared by the on-screen controls of a pane: whether a control is
 * active, how it takes mouse and key events, when it draws, and how it owns its children. The
 * Handle methods check activity and keep the pressed, hovered and idle state, then call the
 * control's own hooks such as MousePress or RenderSelected. The mouse and render paths run inside
 * Guarded, so a standard exception in one control counts as "not taken" and does not reach the
 * caller. Children belong to their parent but are also registered with the manager, so both lists
 * must change together through AddChild and the Remove methods.
 */
#include <viewer/Control.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>

#include <project/PanelRenderState.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Types not listed fall to 6. The mask controls show the grading: a handle gives 2, a point 3, the
// bezier 4 and the mask itself 5.
int ControlOrder(int controlType) {
    switch (controlType) {
    case ControlRotationHandle:
    case ControlArrow:
    case ControlEffect2DPoint:
    case ControlSpotLightTarget:
    case ControlPointLightReach:
    case ControlTrackingFeatureOffset:
        return 1;
    case ControlOrigin:
    case ControlMaskHandle:
    case ControlMotionPathPoint:
        return 2;
    case ControlQuadHandle:
    case ControlEffect3DLayer:
    case ControlMaskPoint:
    case ControlMaskBoundingBoxHandle:
    case ControlTrackingFeatureAreaHandle:
    case ControlTrackingSearchAreaHandle:
        return 3;
    case ControlTextResize:
    case ControlMaskBezier:
    case ControlMaskBoundingBox:
    case ControlTrackingFeatureArea:
        return 4;
    case ControlQuad:
    case ControlMask:
    case ControlTracking2D:
    case ControlTrackingSearchArea:
        return 5;
    default:
        return 6;
    }
}

// ViewBottom is included; a first beyond it gives an empty set.
QSet<int> ViewTypesFrom(int first) {
    QSet<int> views;
    for (int view = first; view <= project::PanelRenderState::ViewBottom; ++view)
        views.insert(view);
    return views;
}

// Holds what the hover test can do without. The pressed, enabled and shown flags sit in the
// control itself, so that asking every control on a mouse move need not follow this pointer.
struct Control::State {
    TimelineObjectPtr object;
    AbstractObjectAnimationPtr animation;
    kcore::KtID id;
    int dataType;
    int type;
    int order;
    // A stored answer, taken at construction and again in DoRefresh; a selection change in the
    // pane is not seen here until one of the setters runs.
    bool selected = false;
    // Shared ownership, so a child taken out of this list during an event lives on while a copy of
    // its pointer exists.
    std::vector<ControlPtr> children;
    // The last good gizmo axes.
    KtVector3_32f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Decides which views the control draws in, whether it takes keys, and which data fields it
    // watches.
    ControlSettings settings;
    std::vector<PropertyModifierPtr> propertyModifiers;
};

namespace {

// Runs work; an exception of the control's own becomes onFailure, a line on standard output
// naming what was dropped, and "not taken".
template <typename Work, typename Failure> bool Guarded(const char* what, Work work, Failure onFailure) {
    // Only exceptions derived from std::exception are caught; others pass through. onFailure runs
    // before the message, so the control's state is already restored when the line is printed.
    try {
        return work();
    } catch (const std::exception&) {
        onFailure();
        std::printf("A exception occurred in a Control %s\n", what);
        std::fflush(stdout);
        return false;
    }
}

} // namespace

Control::Control(ControlManager* manager, const TimelineObjectPtr& object, int type, int order)
    : Control(manager, object, object->ID(), object->DataType(), type, order) {}

// The order matters: SelectedInPane reads the id and data type from the state and the view model
// through the manager, so it comes last.
Control::Control(ControlManager* manager, const TimelineObjectPtr& object, const kcore::KtID& id,
                 int dataType, int type, int order)
    : m_state(std::make_unique<State>()), m_manager(manager) {
    m_state->object = object;
    m_state->id = id;
    m_state->dataType = dataType;
    m_state->type = type;
    m_state->order = order;
    m_state->animation = CreateObjectAnimation(object, manager->ViewModel());
    m_state->selected = SelectedInPane();
}

Control::Control(ControlManager* manager, const TimelineObjectPtr& object,
                 const AbstractObjectAnimationPtr& animation, int type, int order)
    : Control(manager, object, type, order) {
    // The delegated constructor has already created an animation for the object; the one passed in
    // replaces it, even when null.
    m_state->animation = animation;
}

// Unregistering the children goes through the manager, so a control with children must be
// destroyed while its manager is still alive.
Control::~Control() {
    RemoveAllChildren();
}

bool Control::SelectedInPane() const {
    const std::shared_ptr<AbstractViewModel>& model = ViewModel();
    return model->Selection().ContainsAncestor(m_state->id, common::DataType(m_state->dataType), model);
}

bool Control::IsSelected() const {
    return m_state->selected;
}

std::shared_ptr<AbstractContextMenu> Control::ContextMenu() {
    return nullptr;
}

void Control::DoRefresh() {
    // Selection is brought up to date first, so that Update works with the current value.
    SetSelected(SelectedInPane());
    Update();
}

void Control::SetSelected(bool selected) {
    m_state->selected = selected;
}

// A control without an animation counts as shown. The answer is stored with its stamp for
// IsActiveNow; stamp 0 means that nothing may be reused, so nothing is stored.
bool Control::AskShown(std::uint64_t stamp) const {
    const AbstractObjectAnimationPtr& animation = m_state->animation;
    const bool shown = !animation || m_manager->IsAnimationShown(*animation);
    if (stamp != 0) {
        m_shown = shown;
        m_shownStamp = stamp;
    }
    return shown;
}

// IsActive for the hover test of every control: no call of its own, and nothing read beyond the
// control and its manager while the answer of an earlier pass still holds.
inline bool Control::IsActiveNow() const {
    const std::uint64_t stamp = m_manager->m_hoverStamp;
    // Example: with stamp 7, the first call asks the manager and stores 7, and further calls reuse
    // the answer until the stamp changes. Visibility and the enabled flag are not part of the
    // stored answer and are read afresh.
    const bool shown = stamp != 0 && stamp == m_shownStamp ? m_shown : AskShown(stamp);
    return shown && IsVisible() && m_enabled;
}

bool Control::IsActive() const {
    return IsActiveNow();
}

void Control::SetEnabled(bool enabled) {
    // The overlay has to be redrawn because an enabled or disabled control changes what is shown.
    ViewModel()->RenderFlags().overlayDirty = true;
    m_enabled = enabled;
    // The whole subtree takes the new value, whatever each child had before.
    for (const ControlPtr& child : m_state->children)
        child->SetEnabled(enabled);
}

void Control::SetPressed(bool pressed) {
    m_pressed = pressed;
    // The manager's flag is only raised here. Letting go of one control does not clear it, since
    // another may still be pressed, so it means "maybe" and not "yes".
    if (pressed)
        m_manager->m_mayBePressed = true;
}

bool Control::IsPressedInTree() const {
    return std::any_of(m_state->children.begin(), m_state->children.end(),
                       [](const ControlPtr& child) { return child->IsPressedInTree(); }) ||
           m_pressed;
}

ControlManager* Control::Manager() const {
    return m_manager;
}
const std::shared_ptr<AbstractViewModel>& Control::ViewModel() const {
    return m_manager->ViewModel();
}
const TimelineObjectPtr& Control::Object() const {
    return m_state->object;
}
const AbstractObjectAnimationPtr& Control::Animation() const {
    return m_state->animation;
}
const kcore::KtID& Control::ID() const {
    return m_state->id;
}
int Control::DataType() const {
    return m_state->dataType;
}
int Control::Type() const {
    return m_state->type;
}
int Control::Order() const {
    return m_state->order;
}
ControlSettings& Control::Settings() {
    return m_state->settings;
}
const ControlSettings& Control::Settings() const {
    return m_state->settings;
}
std::vector<PropertyModifierPtr>& Control::PropertyModifiers() {
    return m_state->propertyModifiers;
}
const std::vector<ControlPtr>& Control::Children() const {
    return m_state->children;
}
bool Control::HasChildren() const {
    return !m_state->children.empty();
}
KtVector3_32f Control::AxisX() {
    return GizmoAxis(0);
}
KtVector3_32f Control::AxisY() {
    return GizmoAxis(1);
}
KtVector3_32f Control::AxisZ() {
    return GizmoAxis(2);
}

bool Control::HandleMousePress(MouseState& state) {
    return Guarded(
        "Mouse Press Event, so the event was ignored.",
        [&] {
            if (!IsActive())
                return false;
            // The result of the hit test becomes the pressed state, so a press elsewhere also
            // clears a state left over from before.
            SetPressed(IsClickable(state.X(), state.Y()));
            if (!m_pressed)
                return false;
            // Idle is switched off before the hook runs and comes back on in HandleMouseRelease,
            // or in the failure handler if the hook throws.
            Manager()->SetIdle(false);
            MousePress(state);
            return true;
        },
        [&] {
            m_pressed = false;
            Manager()->SetIdle(true);
        });
}

bool Control::HandleMouseMove(MouseState& state) {
    return Guarded(
        "Mouse Move Event, so the event was ignored.",
        [&] {
            // The cheap test first: every move asks every control.
            if (!m_pressed || !IsActive())
                return false;
            MouseMove(state);
            return true;
        },
        [] {});
}

bool Control::HandleMouseHover(MouseState& state) {
    return Guarded(
        "Mouse Hover Event, so the event was ignored.",
        [&] {
            if (!IsActiveNow())
                return false;
            m_hovered = false;
            // A pressed control stays hovered even when a fast drag has carried the pointer
            // outside it. The flag is cleared first, so leaving the control ends the hover.
            if (m_pressed || IsInside(state.X(), state.Y())) {
                m_hovered = true;
                return true;
            }
            return false;
        },
        [&] { m_hovered = false; });
}

bool Control::HandleMouseRelease(MouseState& state) {
    return Guarded(
        "Mouse Release Event, so the event was ignored.",
        [&] {
            if (!IsActive()) {
                // A control that went inactive under the pointer must not stay grabbed.
                if (m_pressed) {
                    m_pressed = false;
                    Manager()->SetIdle(true);
                }
                return false;
            }
            // Remembered because the flag is cleared below, while MouseRelease still runs with the
            // control pressed.
            const bool taken = m_pressed;
            if (taken) {
                MouseRelease(state);
                Manager()->SetIdle(true);
            }
            m_pressed = false;
            return taken;
        },
        [&] {
            Manager()->SetIdle(true);
            m_pressed = false;
        });
}

bool Control::HandleMouseDoubleClick(MouseState& state) {
    return Guarded(
        "Mouse Double Click Event, so the event was ignored.",
        [&] {
            if (!IsActive())
                return false;
            // Pressed only for the length of the double click: the flag is cleared below whether
            // or not the click hit, so no release is needed to let go.
            SetPressed(IsClickable(state.X(), state.Y()));
            const bool taken = m_pressed;
            if (taken)
                MouseDoubleClick(state);
            m_pressed = false;
            return taken;
        },
        [&] { m_pressed = false; });
}

bool Control::HandleKeyPress(QKeyEvent* event) {
    if (!IsActive())
        return false;
    // A copy, because a child's key handler may add or remove children, which would invalidate
    // iterators into the live list. The copied pointers also keep the children alive during the
    // loop.
    const std::vector<ControlPtr> children = m_state->children;
    for (const ControlPtr& child : children)
        if (child->HandleKeyPress(event))
            return true;
    if (!m_state->settings.TakesKeys)
        return false;
    // Idle stays off while the key is down; HandleKeyRelease turns it on again.
    Manager()->SetIdle(false);
    KeyPress(event);
    return true;
}

bool Control::HandleKeyRelease(QKeyEvent* event) {
    if (!IsActive())
        return false;
    // Children come first, as for the press, so the deepest control that takes keys gets the
    // release and its ancestors do not.
    const std::vector<ControlPtr> children = m_state->children;
    for (const ControlPtr& child : children)
        if (child->HandleKeyRelease(event))
            return true;
    if (!m_state->settings.TakesKeys)
        return false;
    KeyRelease(event);
    Manager()->SetIdle(true);
    return true;
}

// Applies the same test as HandleRender without drawing, so the two conditions must change
// together. A selected control draws in every view type, an unselected one only in those listed in
// RenderViews.
bool Control::Renders() {
    return Guarded(
        "Rendering, so the rendering was ignored.",
        [&] {
            return IsActive() && (IsSelected() ||
                                  m_state->settings.RenderViews.contains(int(ViewModel()->ViewState().type)));
        },
        [] {});
}

void Control::HandleRender() {
    Guarded(
        "Rendering, so the rendering was ignored.",
        [&] {
            if (!IsActive())
                return false;
            if (IsSelected())
                RenderSelected();
            else if (m_state->settings.RenderViews.contains(int(ViewModel()->ViewState().type)))
                RenderUnselected();
            return true;
        },
        [] {});
}

// A hit test that throws counts as a miss. Activity is not checked here, unlike in HitsRect.
bool Control::SafeIsInside(int x, int y) {
    return Guarded(
        "IsInside function, so the event was ignored.", [&] { return IsInside(x, y); }, [] {});
}

bool Control::HitsRect(const QRect& rect) {
    return IsActive() && IsInsideRect(rect);
}

// Fields outside WatchedFields are dropped, so a control has to list a field there for DataChanged
// to hear of it.
void Control::NotifyDataChanged(int field) {
    if (m_state->settings.WatchedFields.contains(field))
        DataChanged(field);
}

void Control::AddChild(const ControlPtr& child) {
    if (!child)
        return;
    // Under an unselected parent, a child is dropped without notice unless the current view type
    // is among its SelectViews; it is then neither owned nor registered.
    if (!IsSelected() && !child->Settings().SelectViews.contains(int(ViewModel()->ViewState().type)))
        return;
    // The child's subtree takes over the parent's present activity before the manager gets to know
    // it.
    child->SetEnabled(IsActive());
    m_state->children.push_back(child);
    RegisterTree(child);
}

void Control::RemoveChild(const ControlPtr& child) {
    auto& children = m_state->children;
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    // The argument may refer to the very element being erased, so a copy keeps the child alive and
    // reachable until it is unregistered.
    const ControlPtr kept = *it;
    children.erase(it);
    UnregisterTree(kept);
}

void Control::RemoveAllChildren() {
    std::vector<ControlPtr> children;
    // The list is emptied before anything is unregistered, so code called from there already finds
    // this control childless; the local vector keeps the children alive meanwhile.
    children.swap(m_state->children);
    for (const ControlPtr& child : children)
        UnregisterTree(child);
}

void Control::SuspendIdleChildren() {
    if (!IsActive())
        return;
    const auto& children = m_state->children;
    // Worked out once before the loop, so that disabling one child cannot alter the answer for the
    // next.
    const bool anyPressed = std::any_of(children.begin(), children.end(),
                                        [](const ControlPtr& c) { return c->IsPressedInTree(); });
    for (const ControlPtr& child : children) {
        // Example: of three children with the setting, the one being dragged, or holding a pressed
        // descendant, stays enabled and the other two are disabled. With nothing pressed, none is.
        if (child->Settings().HideWhileSiblingDragged && !child->IsPressedInTree() && anyPressed)
            child->SetEnabled(false);
        child->SuspendIdleChildren();
    }
}

void Control::ResumeChildren() {
    if (!IsActive())
        return;
    for (const ControlPtr& child : m_state->children) {
        // Enabled before the recursion, because ResumeChildren returns at once on an inactive
        // control.
        child->SetEnabled(true);
        child->ResumeChildren();
    }
}

// Descendants before the control itself: a control A with children B and C, where C has a child D,
// registers B, D, C, A. UnregisterTree goes in the same order.
void Control::RegisterTree(const ControlPtr& control) {
    for (const ControlPtr& child : control->Children())
        RegisterTree(child);
    Manager()->Register(control);
}

void Control::UnregisterTree(const ControlPtr& control) {
    for (const ControlPtr& child : control->Children())
        UnregisterTree(child);
    Manager()->Unregister(control);
}

KtVector3_32f Control::GizmoAxis(int axis) {
    KtVector3_32f unit;
    unit[std::size_t(axis)] = 1.0f;
    KtVector3_32f result = unit;
    switch (ViewModel()->ViewState().options.alignment) {
    case 0: {
        const kcore::matl::KtMatrix44_32f world = WorldTransformation();
        // The Z axis is the normal of the transformed XY plane, taken from three of its points, so
        // it stays perpendicular to the plane under uneven scaling. With an identity transform the
        // edges are (-200, 0, 0) and (-200, -200, 0); their cross product (0, 0, 40000) normalises
        // to (0, 0, 1).
        if (axis == 2) {
            const KtPoint3_32f p0 = kcore::matl::TransformPoint3(world, KtPoint3_32f(-100, -100, 0));
            const KtPoint3_32f p1 = kcore::matl::TransformPoint3(world, KtPoint3_32f(100, -100, 0));
            const KtPoint3_32f p2 = kcore::matl::TransformPoint3(world, KtPoint3_32f(100, 100, 0));
            const KtVector3_32f a(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
            const KtVector3_32f b(p0.x - p2.x, p0.y - p2.y, p0.z - p2.z);
            result = a.Cross(b);
        } else {
            kcore::matl::RotateDirection(world, result);
        }
        break;
    }
    case 2:
        // This alignment turns the axis with the view's eye matrix; other values than 0 and 2 keep
        // the plain unit axis.
        kcore::matl::RotateDirection(EyeMatrix(Is3D()), result);
        break;
    default:
        break;
    }
    KtVector3_32f& cached = m_state->axes[axis];
    // A collapsed transform, such as a scale of zero, leaves no direction to normalise, so the
    // last usable axis is returned, or the unit axis if there has been none yet.
    if (result.IsTiny())
        return cached;
    result.Normalise();
    cached = result;
    return cached;
}

} // namespace oxel::ui::viewer
