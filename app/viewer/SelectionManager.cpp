/*
 * Turns clicks and rubber bands in a pane into a selection, kept as lists of IDs by data type and
 * handed to the view model. A press asks the controls first and uses the engine's pick of drawn
 * objects to decide between overlapping ones. A release or a rubber band asks by rectangle,
 * joining the engine's result with the controls that support rubber banding. Select and
 * ClearSelection change the local record and then push it to the view model, so the two stay in
 * step.
 */
#include <viewer/SelectionManager.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/Tracking2DOutlineControl.h>
#include <viewer/ViewportMapping.h>

#include <common/document/OxelDocument.h>

#include <glaro/Glaro.h>
#include <project/CompositionAsset.h>
#include <project/VisualObject.h>

#include <QApplication>

#include <cstdlib>

namespace oxel::ui::viewer {

using kcore::KtID;

namespace {

// A function-local static is built on first use, and one source serves every selection manager in
// the process.
std::function<Qt::KeyboardModifiers()>& ModifiersSource() {
    static std::function<Qt::KeyboardModifiers()> source;
    return source;
}

} // namespace

QRect PickRect(int x, int y) {
    return QRect(x - 5, y - 5, 10, 10);
}

// Passing an empty function goes back to the real keyboard state.
void SetKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source) {
    ModifiersSource() = std::move(source);
}

bool IsAddToSelectionModifier() {
    const Qt::KeyboardModifiers held =
        ModifiersSource() ? ModifiersSource()() : QApplication::keyboardModifiers();
    return held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::ShiftModifier);
}

// Order counts: the same IDs in another sequence are a different list.
bool SameIDs(const std::vector<KtID>& a, const std::vector<KtID>& b) {
    return a == b;
}

// The range test relies on the layer types being contiguous in the enum; a value added between its
// two ends counts as a timeline object too.
bool IsTimelineObjectType(int dataType) {
    return dataType == common::DataTypeVisualObject ||
           (dataType >= common::DataTypeAssetLayer && dataType <= common::DataTypeTextLayer);
}

// Starts from the view model's present selection, so the first additive click extends it instead
// of replacing it.
SelectionManager::SelectionManager(const std::shared_ptr<AbstractViewModel>& viewModel, int toolModeId)
    : m_viewModel(viewModel), m_selection(viewModel->Selection().IDs()), m_controls(viewModel),
      m_toolModeId(toolModeId) {
    m_controls.Populate();
}

SelectionManager::~SelectionManager() = default;

// The ID must be one the view model can find. With the text tool anything but a text layer is
// ignored, and this is checked before clearing, so such a click leaves the selection alone.
void SelectionManager::Select(const KtID& id, bool add) {
    const common::DataType type = m_viewModel->FindItem(id)->ObjectType();
    if (m_toolModeId == ToolText && type != common::DataTypeTextLayer)
        return;
    if (!add)
        ClearSelection();
    // The index operator creates the list for a type seen for the first time, and the containment
    // test keeps an ID from being listed twice.
    QList<KtID>& ids = m_selection[type];
    if (!ids.contains(id))
        ids.append(id);
    m_viewModel->SetSelection(m_selection);
}

void SelectionManager::ClearSelection() {
    m_selection.clear();
    m_viewModel->SetSelection(m_selection);
}

// Replaces only the local record; unlike Select, it sends nothing to the view model.
void SelectionManager::SetSelection(const Record& selection) {
    m_selection = selection;
}

bool SelectionManager::MousePress(MouseState* state, KtID& out) {
    const int x = state->X();
    const int y = state->Y();
    std::vector<ControlPtr> candidates;
    for (const ControlPtr& control : m_controls.Controls()) {
        const bool inView = control->Settings().SelectViews.contains(int(m_viewModel->ViewState().type));
        // The break ends the search but keeps candidates found before the shield, so a control
        // earlier in the order can still be chosen.
        if (control->Selected() && !inView) {
            // A selected control that does not select here shields what lies beneath it.
            if (control->ClickTest(x, y) && control->IsActive())
                break;
            continue;
        }
        if (!inView || !control->ClickTest(x, y))
            continue;
        // A path point wins at once over candidates already collected. It is selected on the
        // control itself, so the record of selected objects does not change.
        if (control->DataType() == common::DataTypePathPoint) {
            control->Select(true);
            out = control->ID();
            return true;
        }
        if (control->IsActive())
            candidates.push_back(control);
    }
    if (candidates.empty())
        return false;
    // The first hit in control order is the default. The engine's pick overrides it only for a
    // candidate that allows this and whose ID is the first one picked.
    ControlPtr chosen = candidates.front();
    const kcore::KtList<KtID> picked = GetSelectedLayers(PickRect(x, y), m_viewModel);
    if (picked.Count() != 0)
        for (const ControlPtr& candidate : candidates)
            if (candidate->Settings().PickByRenderedObject && candidate->ID() == picked[0])
                chosen = candidate;
    if (chosen->Type() == ControlTracking2DOutline) {
        // The outline stands for its tracking point, which is selected alone.
        Select(static_cast<const Tracking2DOutlineControl&>(*chosen).TrackingPoint()->ID(), false);
        return true;
    }
    Select(chosen->ID(), IsAddToSelectionModifier());
    out = chosen->ID();
    return true;
}

// The first object found is selected, with drawn objects ahead of rubber-band controls. A release
// over nothing clears the selection, whatever modifiers are held.
bool SelectionManager::MouseRelease(MouseState* state) {
    const std::vector<KtID> ids = ObjectsInRect(PickRect(state->X(), state->Y()));
    if (!ids.empty()) {
        Select(ids.front(), IsAddToSelectionModifier());
        return true;
    }
    ClearSelection();
    return false;
}

// Acts only when the covered set differs from the last call, so moves inside the same set push
// nothing. Growing from A to A and B clears, selects both and returns true; shrinking to nothing
// clears but returns false.
bool SelectionManager::RubberBand(const QRect& rect) {
    const std::vector<KtID> ids = ObjectsInRect(rect);
    const bool changed = !SameIDs(ids, m_lastRubberBand);
    if (changed) {
        ClearSelection();
        for (const KtID& id : ids)
            Select(id, true);
    }
    m_lastRubberBand = ids;
    return changed && !ids.empty();
}

// An object reported by both the engine and a control appears twice here; Select drops the repeat.
std::vector<KtID> SelectionManager::ObjectsInRect(const QRect& rect) {
    std::vector<KtID> ids;
    for (const KtID& id : GetSelectedLayers(rect, m_viewModel))
        ids.push_back(id);
    for (const ControlPtr& control : m_controls.RubberBandControls())
        if (control->HitsRect(rect))
            ids.push_back(control->Object()->ID());
    return ids;
}

kcore::KtList<KtID> SelectionManager::GetSelectedLayers(const QRect& rect,
                                                        const std::shared_ptr<AbstractViewModel>& viewModel) {
    kcore::KtList<KtID> result;
    const glaro::GlaroViewPtr& view = viewModel->View();
    const std::shared_ptr<glaro::Glaro> engine = viewModel->Document()->GetGlaro();
    if (!view || !engine)
        return result;
    const QPoint centre = rect.center();
    // A rubber band dragged left or up can have a negative width or height; the absolute value
    // keeps the half extents usable either way.
    const int hw = std::abs(int(rect.width() * 0.5));
    const int hh = std::abs(int(rect.height() * 0.5));
    const int* viewport = viewModel->ViewportSize();
    const int canvasWidth = int(view->Canvas()->AssetWidth());
    const int canvasHeight = int(view->Canvas()->AssetHeight());
    const project::PanelRenderState::State& state = viewModel->ViewState();
    const auto toCanvas = [&](int x, int y) {
        // The canvas is drawn stretched by the pixel aspect; picking undoes the same placement.
        return MapPoint(KtPoint2_32f(float(x), float(y)), viewport[0], viewport[1], canvasWidth, canvasHeight,
                        state.texturePosition, float(state.textureScale), viewModel->PixelAspectRatio());
    };
    const KtPoint2_32f a = toCanvas(centre.x() - hw, centre.y() - hh);
    const KtPoint2_32f b = toCanvas(centre.x() + hw, centre.y() + hh);
    // Listed round the rectangle, so consecutive corners share an edge.
    const KtPoint2_32f corners[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
    kcore::KtList<KtID> drawn;
    engine->Select(view, corners, drawn);

    if (viewModel->Type() != ViewModelType::Sequence) {
        const project::CompositionAssetPtr shot = viewModel->Composition();
        // Keeps only drawn objects that are layers of this composition, in the engine's order,
        // which matters because MousePress takes the first entry.
        for (const KtID& id : drawn)
            if (shot->FindLayerByID(id))
                result.Append(id);
        return result;
    }
    // A sequence has clips instead of layers, so the drawn IDs are matched against the view
    // model's visual objects.
    QList<std::shared_ptr<project::VisualObject>> clips;
    viewModel->VisualObjects(clips);
    for (const KtID& id : drawn)
        for (const auto& clip : clips)
            if (clip->ID() == id)
                result.Append(id);
    return result;
}

} // namespace oxel::ui::viewer
