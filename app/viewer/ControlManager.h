#pragma once
// The on-screen controls of one viewer pane under one tool: which objects get a control (the tool
// fills the DataType-to-ControlType registry), the two orders in which controls are hit-tested
// (lowest order first) and drawn (highest first), the routing of input, notifications, refreshes
// and drawing, and the icon textures controls draw. While an input dispatch runs or a control is
// being dragged, only controls that ask for it are refreshed. GUI thread only.

#include <settings/LorvexAppApi.h>
#include <viewer/Control.h>

#include <kcore/KtID.h>

#include <QList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QKeyEvent;

namespace kcore::gl {
class KtTexture;
}

namespace oxel::ui::viewer {

class AbstractViewModel;

enum ControlAsset : int {
    LightOmni = 0,
    LightSpot = 1,
    LightParallel = 2,
    CrossHair = 3,
    CrossHairHover = 4
};

class ControlManager {
public:
    // Makes the render context current for the icon textures; a GL failure throws.
    LORVEX_APP_API explicit ControlManager(const std::shared_ptr<AbstractViewModel>& viewModel);
    // A manager that only answers geometry questions for controls made on it in passing (the mask
    // tools' probes); it holds no icon textures and needs no GL.
    struct GeometryOnly {};
    LORVEX_APP_API ControlManager(const std::shared_ptr<AbstractViewModel>& viewModel, GeometryOnly);
    LORVEX_APP_API ~ControlManager();
    LORVEX_APP_API ControlManager(const ControlManager&) = delete;
    ControlManager& operator=(const ControlManager&) = delete;

    const std::shared_ptr<AbstractViewModel>& ViewModel() const;
    // DataType -> ControlType, written by the tool before it populates.
    LORVEX_APP_API std::map<int, int>& ControlTypes();
    // Empty for a key other than the five.
    LORVEX_APP_API std::shared_ptr<kcore::gl::KtTexture> Asset(int key) const;

    // Controls for every object of the shown document that the registry names.
    LORVEX_APP_API void Populate();
    // Empty when the object has a control already or none is made; throws the view model's
    // "item id not cached" for an object the model does not know.
    LORVEX_APP_API ControlPtr CreateControl(const kcore::KtID& id);
    LORVEX_APP_API void RemoveControl(const kcore::KtID& id);
    LORVEX_APP_API ControlPtr Find(const kcore::KtID& id);
    LORVEX_APP_API std::vector<ControlPtr> FindControls(const kcore::KtID& id, int controlType);
    LORVEX_APP_API void Clear();
    LORVEX_APP_API void Register(const ControlPtr& control);
    LORVEX_APP_API void Unregister(const ControlPtr& control);

    LORVEX_APP_API std::vector<ControlPtr> Controls();
    LORVEX_APP_API std::vector<ControlPtr>& TopLevelControls();
    // Whether Render would draw any control now.
    bool AnyRenders();
    LORVEX_APP_API std::vector<ControlPtr> ControlsOfType(int controlType);
    std::vector<ControlPtr> SelectedControlsOfType(int controlType);
    LORVEX_APP_API std::vector<ControlPtr> RubberBandControls();
    LORVEX_APP_API ControlPtr ControlAt(int x, int y);
    ControlPtr SelectedControlAt(int x, int y);
    LORVEX_APP_API std::vector<ControlPtr> ControlsOfTypeAt(int x, int y, int controlType);
    // One modifier per object, the first found in tree order among the selected controls.
    LORVEX_APP_API std::vector<PropertyModifierPtr> PropertyModifiers(const char* name);
    LORVEX_APP_API std::vector<PropertyModifierPtr> FlatPropertyModifiers(const char* name);
    LORVEX_APP_API std::vector<PropertyModifierPtr> PropertyModifiers3D(const char* name);
    LORVEX_APP_API bool IsAnyControlPressed() const;
    // Whether the animation's object is at the playhead and of the kind the pane shows controls
    // for (flat objects in a flat view, placed ones under an active camera). During a hover test
    // the answer is worked out once for all the controls whose animations share one source.
    bool IsAnimationShown(const AbstractObjectAnimation& animation);

    LORVEX_APP_API bool MousePress(MouseState* state, const kcore::KtID& preferred);
    LORVEX_APP_API bool MouseMove(MouseState* state);
    LORVEX_APP_API bool MouseRelease(MouseState* state);
    LORVEX_APP_API bool MouseDoubleClick(MouseState* state);
    // Not guarded: a control's exception reaches the caller.
    LORVEX_APP_API bool KeyPress(QKeyEvent* event);
    LORVEX_APP_API bool KeyRelease(QKeyEvent* event);
    // Every top-level control whose tree holds the pressed control hides the children that give
    // way to a dragged sibling.
    void SuspendIdleChildren();
    // false when an interaction begins, true when it ends.
    void SetIdle(bool idle);
    LORVEX_APP_API bool IsIdle() const;

    void NotifyInserted(const kcore::KtID& id, int dataType);
    void NotifyRemoved(const kcore::KtID& id, int dataType);
    LORVEX_APP_API void NotifyChanged(const kcore::KtID& id, int dataType);
    // Fields that concern every control (the current time, display switches, asset reloads) reach
    // every eligible control; others only those of the object.
    LORVEX_APP_API void NotifyDataChanged(const kcore::KtID& id, int dataType, int field);
    static bool IsBroadcastField(int field);
    // Nothing while an input dispatch or a drag runs.
    LORVEX_APP_API void Refresh();
    // With the pane's GL context current.
    LORVEX_APP_API void Render();

private:
    struct Impl;
    class DispatchGuard;

    class HoverPass;

    // The scan order in tree order, and the click and render orders and the look-ups by id after it.
    void PutInTreeOrder();
    static void RankTree(Control& control, std::uint64_t& next);
    std::vector<ControlPtr> ClickSorted();
    const std::vector<ControlPtr>& ClickOrder();
    std::vector<ControlPtr> RenderSorted();
    QList<kcore::KtID> TimelineObjects() const;
    bool IsEligible(const Control& control) const;
    template <typename Notify> void NotifyMatching(const kcore::KtID& id, Notify notify);
    std::vector<PropertyModifierPtr> GatherModifiers(const char* name, int dimensions);

    std::unique_ptr<Impl> m_impl;
    // Non-zero while a hover pass runs: the stamp under which a control may reuse the answer it
    // was given for its object in an earlier pass.
    friend class Control;
    std::uint64_t m_hoverStamp = 0;
    // Set whenever a control of this manager is pressed, cleared once a move finds none pressed.
    bool m_mayBePressed = false;
};

} // namespace oxel::ui::viewer
