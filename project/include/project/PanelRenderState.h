#pragma once
// The state of one viewer panel that is saved with the project: how the panel is divided into
// panes, where its splitters stand, which view sits in which pane, and each view's camera, 2D
// navigation and render switches. Written and read as the "ViewerState" element.

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <project/ConstPtrView.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>

namespace oxel::project {

class CompositionAsset;
class EditorSequence;
struct PanelRenderStateTestAccess;

class PROJECT_API PanelRenderState {
public:
    // The arrangements of panes. LayoutNone marks a view that has not been placed in any layout.
    enum LayoutType : std::int32_t {
        LayoutFixed = 0,
        LayoutOne = 1,
        LayoutTwo = 2,
        LayoutThree = 3,
        LayoutFour = 4,
        LayoutNone = 5,
    };

    // SplitterCentral divides the panel into two columns (width of the first column as a fraction);
    // SplitterLeft and SplitterRight divide a column (height of the upper part as a fraction).
    enum SplitterType : std::int32_t {
        SplitterCentral = 0,
        SplitterLeft = 1,
        SplitterRight = 2,
    };

    enum ViewType : std::int32_t {
        View2D = 0,
        ViewActiveCamera = 1,
        ViewPerspective = 2,
        ViewFront = 3,
        ViewBack = 4,
        ViewLeft = 5,
        ViewRight = 6,
        ViewTop = 7,
        ViewBottom = 8,
    };

    // The render switches of one view. The render engine's view holds a copy of this structure,
    // so the field order and widths are shared with it.
    struct RenderOptions {
        std::int32_t alignment = 0; // manipulator axes: 0 local, 1 world, 2 view
        std::int32_t channels = 0;  // 0 RGB, 1 RGB straight, 2 alpha, 3 red, 4 green, 5 blue
        std::int32_t quality = 2;   // 0 quarter, 1 half, 2 full, 3 anti-aliased
        bool lights = true;
        bool shadows = true;
        bool motionBlur = true;
        bool depthOfField = true;
        bool vol = true;
        bool floorPlane = true;
        bool trCb = false;
        bool showTrackingPaths = true; // kept in memory only
        kcore::KtColorRGBA_32f backgroundColor{};

        // Member-wise, so that a field added later takes part in every comparison.
        bool operator==(const RenderOptions&) const = default;
    };

    // One view. The viewer reads and writes these fields directly through ViewState().
    struct State {
        kcore::KtID id = kcore::KtID::Generate();
        bool active = false;
        ViewType type = View2D;
        LayoutType layout = LayoutNone; // the layout the view was last placed in
        double cameraScale = 1.0;
        kcore::KtPoint<3, float> cameraPosition{};
        kcore::KtPoint<3, float> cameraStartPosition{}; // memory only
        kcore::KtPoint<3, float> orbitCentre{};         // memory only
        kcore::KtPoint<3, float> cameraRotation{};      // Euler angles, radians
        std::int32_t orbitState = 1;                    // memory only
        double textureScale = 1.0;
        kcore::KtPoint<2, float> texturePosition{};
        RenderOptions options;
    };

    static PanelRenderState Create();

    PanelRenderState(const PanelRenderState& other);
    PanelRenderState& operator=(PanelRenderState other);
    ~PanelRenderState();

    LayoutType Layout() const;
    void SetLayout(LayoutType layout);

    // Layouts 0 and 1 have no splitters: they report 0.0 and ignore changes. Values outside the
    // layout and splitter ranges read 0.0 and are not stored.
    double LayoutSplitterPosition(LayoutType layout, SplitterType splitter) const;
    void SetLayoutSplitterPosition(LayoutType layout, SplitterType splitter, double value);

    // Every view record, in the order the records were added; a const panel state gives them const.
    const kcore::KtList<State*>& ViewStates();
    ConstPtrView<kcore::KtList<State*>> ViewStates() const;
    bool HasViewState(const kcore::KtID& id) const;
    // The record under id. A missing record is created with id as its own identifier and listed,
    // so that whatever the viewer writes into it is saved.
    State& ViewState(const kcore::KtID& id);
    const State& ViewState(const kcore::KtID& id) const;

    kcore::KtID AddViewState();
    // A record of that type and layout with the type's camera; it is not placed at any position.
    kcore::KtID AddViewState(ViewType type, LayoutType layout);
    // The last listed record of that type and layout that stands at none of the layout's
    // positions, else a new one.
    kcore::KtID GetOrAddViewState(ViewType type, LayoutType layout);
    // Positions that named the record keep the identifier.
    void RemoveViewState(const kcore::KtID& id);

    // Positions outside 0 to count(layout) - 1 hold nothing and cannot be set.
    bool HasViewStateForPosition(LayoutType layout, int position) const;
    kcore::KtID ViewStateForPosition(LayoutType layout, int position) const;
    void SetViewStateForPosition(const kcore::KtID& id, LayoutType layout, int position);

    kcore::KtID ActiveViewInLayout(LayoutType layout) const;
    int ActivePositionInLayout(LayoutType layout) const;
    void SetActiveViewInLayout(LayoutType layout, const kcore::KtID& id);
    void SetActivePositionInLayout(LayoutType layout, int position);

    // Removes the records placed in the layout and its position table, and restores its splitters.
    void ResetLayout(LayoutType layout);
    // Removes every view and position table; the current layout and the splitters stay.
    void Clear();

private:
    friend class CompositionAsset;
    friend class EditorSequence;
    friend struct PanelRenderStateTestAccess;

    PanelRenderState();
    // element: a QDomElement*.
    explicit PanelRenderState(void* element);

    // doc: a QDomDocument*; parent: a QDomNode*. Appends the "ViewerState" element to parent.
    void Serialize(void* doc, void* parent) const;
    // element: a QDomElement* naming a "ViewerState" element. On failure the state is unchanged.
    void Deserialize(void* element);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The viewer's signal signatures spell the view type through this name.
using ViewerState = PanelRenderState;

} // namespace oxel::project
