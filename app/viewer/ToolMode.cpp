/*
 * Turns the pointer, key and shortcut input of one viewer pane into selection changes, camera
 * moves, new text layers and mask paths. The base class fills the registry of its selection
 * manager's controls, from which the pane's controls are built, and the tools then offer input to
 * those controls or act on it themselves. A gesture runs press, move, release, and what an earlier
 * step stored, such as the orbit pivot, the mask being drawn or the freehand drag state, decides
 * what the later ones do. Finished layers and shape masks go through the command processor. The
 * views are told to repaint through RefreshView.
 */
#include <viewer/ToolMode.h>

#include <viewer/AbstractContextMenu.h>
#include <viewer/CameraController.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/MaskPathEditing.h>
#include <viewer/ViewModelCommands.h>
#include <viewer/ViewerData.h>
#include <viewer/ViewportMapping.h>

#include <common/dialogs/TextSettingsDialog.h>
#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/LayerMakers.h>
#include <model/MaskMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/ValueMetaTypes.h>

#include <composition/CompositionModel.h>
#include <composition/LayerCommands.h>

#include <glaro/Glaro.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <project/CompositionAsset.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

#include <cmath>
#include <cstdlib>

#include <QAction>
#include <QSignalMapper>
#include <QWidget>

namespace oxel::ui::viewer {

namespace {

using Pairs = std::initializer_list<std::pair<int, int>>;

// The controls every object kind gets from the selection, hand and orbit tools.
constexpr Pairs kObjectControls = {{1203, 1},  {1506, 18}, {1500, 2},  {1504, 2},
                                   {1502, 30}, {1503, 32}, {1505, 11}, {1501, 9}};

} // namespace

// The selection manager is built from the parameter, not from m_viewModel: m_selection is declared
// first in the class and so is initialised while m_viewModel is still empty.
ToolMode::ToolMode(const AbstractViewModelPtr& viewModel, int type, const QCursor& idle,
                   const QCursor& pressed)
    : m_type(type), m_selection(std::make_unique<SelectionManager>(viewModel, type)), m_viewModel(viewModel),
      m_idleCursor(idle), m_pressedCursor(pressed) {}

ToolMode::~ToolMode() = default;

void ToolMode::KeyPress(QKeyEvent* event) {
    m_selection->Controls().KeyPress(event);
}

void ToolMode::KeyRelease(QKeyEvent* event) {
    m_selection->Controls().KeyRelease(event);
}

void ToolMode::Refresh() {
    m_selection->Controls().Refresh();
    emit RefreshView();
}

// The selection's press fills picked and the controls' press reads it, so the two calls cannot be
// swapped. Only the controls' answer is returned; a press that merely changes the selection is not
// reported as taken.
bool ToolMode::PressSelectionThenControls(MouseState& state) {
    kcore::KtID picked;
    m_selection->MousePress(&state, picked);
    return m_selection->Controls().MousePress(&state, picked);
}

void ToolMode::ShowContextMenuAt(MouseState& state) {
    const ControlPtr control = m_selection->Controls().ControlAt(state.X(), state.Y());
    if (!control)
        return;
    // Held across Show: the menu's entries may rebuild the controls.
    const std::shared_ptr<AbstractContextMenu> menu = control->GetContextMenu();
    if (menu)
        menu->Show(state);
}

// White at full opacity for the outline and at 64 of 255, about a quarter, for the fill, so the
// scene stays visible under the band.
void ToolMode::RubberBandColours(QColor& outline, QColor& fill) {
    outline = QColor(255, 255, 255, 255);
    fill = QColor(255, 255, 255, 64);
}

// Without panel data or a shortcuts controller this does nothing, and the shortcuts stay as they
// were.
void ToolMode::EnableViewerShortcuts(bool enable) {
    const ViewerData* data = m_viewModel->PanelData();
    const std::shared_ptr<common::ShortcutsController> controller =
        m_viewModel->Document()->GetShortcutsController();
    if (data && controller)
        controller->EnableShortcuts(data->shortcutActions, enable, data->panelId);
}

// Writes into the control manager's own map: a data type already there gets the new control type,
// and entries the list does not name are kept.
void ToolMode::RegisterControls(std::initializer_list<std::pair<int, int>> pairs) {
    std::map<int, int>& registry = m_selection->Controls().ControlTypes();
    for (const auto& [dataType, controlType] : pairs)
        registry[dataType] = controlType;
    // Must follow the loop, because the controls are built from the registry as it stands at this
    // call.
    m_selection->Controls().Populate();
}

SelectionToolMode::SelectionToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolSelection, Qt::ArrowCursor, Qt::ArrowCursor) {
    if (InLayerPane())
        RegisterControls({{1500, 2}});
    else
        RegisterControls(kObjectControls);
}

void SelectionToolMode::MousePress(MouseState& state) {
    if (PressSelectionThenControls(state))
        emit RefreshView();
}

// The controls have first claim on the drag. Only when they decline it, and the pane is not a
// layer pane, does the band select, and it does so on each move rather than once at the release.
void SelectionToolMode::MouseMove(MouseState& state) {
    const bool moved = Selection().Controls().MouseMove(&state);
    if (moved)
        emit RefreshView();
    if (moved || InLayerPane())
        return;
    if (state.IsRubberBandActive())
        Selection().RubberBand(state.RubberBandRect());
}

void SelectionToolMode::MouseRelease(MouseState& state) {
    const bool released = Selection().Controls().MouseRelease(&state);
    if (released)
        emit RefreshView();
    if (released || InLayerPane())
        return;
    // After a band the selection was already made during the moves; a click selection here would
    // replace it with whatever lies under the pointer.
    if (!state.WasRubberBand())
        Selection().MouseRelease(&state);
}

// --- hand and orbit ------------------------------------------------------------------------------

namespace {

bool IsPanButton(int button) {
    return button == Qt::LeftButton || button == Qt::MiddleButton;
}

} // namespace

HandToolMode::HandToolMode(GraphicsScene* scene, const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolHand, Qt::OpenHandCursor, Qt::ClosedHandCursor), m_scene(scene) {
    if (InLayerPane())
        RegisterControls({{1500, 2}});
    else
        RegisterControls(kObjectControls);
}

void HandToolMode::MousePress(MouseState& state) {
    if (state.IsButtonDown(Qt::LeftButton) || state.IsButtonDown(Qt::MiddleButton))
        m_scene->CameraController()->BeginNavigation(state.PressedButton(), 0, 0, NavigationHand);
}

// Left is tested before middle and the loop stops at the first button held, so with both down the
// movement is applied once, as a left drag.
void HandToolMode::MouseMove(MouseState& state) {
    for (const int button : {int(Qt::LeftButton), int(Qt::MiddleButton)})
        if (state.IsButtonDown(button)) {
            m_scene->CameraController()->Navigate(button, NavigationHand, state.DeltaX(), state.DeltaY());
            return;
        }
}

// Asks for the released button, since at this point that button no longer counts as held.
void HandToolMode::MouseRelease(MouseState& state) {
    if (IsPanButton(state.ReleasedButton()))
        m_scene->CameraController()->EndNavigation(state.ReleasedButton(), NavigationHand, 0, 0);
}

OrbitToolMode::OrbitToolMode(GraphicsScene* scene, const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolOrbit, Qt::ArrowCursor, Qt::ArrowCursor), m_scene(scene) {
    RegisterControls(kObjectControls);
}

// The pane point is first mapped to the pixels of the view's canvas, taking in the pan, zoom and
// pixel aspect ratio, because the hit test works on the rendered image and not on the widget. No
// view and no hit both give the origin.
KtPoint3_32f OrbitToolMode::PickPivot(int x, int y) const {
    const AbstractViewModelPtr& model = ViewModel();
    const glaro::GlaroViewPtr& view = model->View();
    if (!view)
        return KtPoint3_32f(0, 0, 0);
    const int* viewport = model->ViewportSize();
    const project::PanelRenderState::State& viewState = model->ViewState();
    const KtPoint2_32f p =
        MapPoint(KtPoint2_32f(float(x), float(y)), viewport[0], viewport[1],
                 int(view->Canvas()->AssetWidth()), int(view->Canvas()->AssetHeight()),
                 viewState.texturePosition, float(viewState.textureScale), model->PixelAspectRatio());
    KtPoint3_32f hit;
    if (model->Document()->GetGlaro()->ClickIntersect(view, int(p.x), int(p.y), hit))
        return hit;
    return KtPoint3_32f(0, 0, 0);
}

// The pivot is picked once per gesture. Move and release reuse m_pivot; picking again while the
// camera turns would make the centre of rotation jump from one surface to another.
void OrbitToolMode::MousePress(MouseState& state) {
    if (!state.IsButtonDown(Qt::LeftButton))
        return;
    m_pivot = PickPivot(state.X(), state.Y());
    // The zero deltas only open the gesture; the turning comes from the moves, and the release
    // closes it with zero deltas too.
    m_scene->CameraController()->Orbit(0, 0, m_pivot, ChangePress);
}

void OrbitToolMode::MouseMove(MouseState& state) {
    if (state.IsButtonDown(Qt::LeftButton))
        m_scene->CameraController()->Orbit(state.DeltaX(), state.DeltaY(), m_pivot, ChangeMove);
}

void OrbitToolMode::MouseRelease(MouseState& state) {
    if (state.ReleasedButton() == Qt::LeftButton)
        m_scene->CameraController()->Orbit(0, 0, m_pivot, ChangeRelease);
}

// --- text ----------------------------------------------------------------------------------------

TextToolMode::TextToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolText, Qt::IBeamCursor, Qt::IBeamCursor) {
    RegisterControls({{1506, 19}});
    // Paired with the end signal in the destructor, so text editing counts as active for the whole
    // life of the tool and not just while a layer is being typed in.
    common::SignalSlotController::EmitTextEditingBegin(
        viewModel->Document()->GetSignalSlotController().get());
}

// Destructors are noexcept by default, so an exception leaving this one would end the program;
// standard exceptions are therefore swallowed. The view model can still be used here because the
// base class's members are destroyed later.
TextToolMode::~TextToolMode() {
    try {
        common::SignalSlotController::EmitTextEditingEnd(
            ViewModel()->Document()->GetSignalSlotController().get());
    } catch (const std::exception&) {
    }
}

void TextToolMode::MousePress(MouseState& state) {
    if (PressSelectionThenControls(state))
        emit RefreshView();
}

void TextToolMode::MouseMove(MouseState& state) {
    if (Selection().Controls().MouseMove(&state))
        emit RefreshView();
}

void TextToolMode::MouseDoubleClick(MouseState& state) {
    if (Selection().Controls().MouseDoubleClick(&state))
        emit RefreshView();
}

// A left release the controls decline has three outcomes: where no band may be shown it clears the
// selection, after a band it makes a layer of that size, and after a plain click it opens the
// dialog. A left release they take goes no further than the repaint.
void TextToolMode::MouseRelease(MouseState& state) {
    const bool taken = Selection().Controls().MouseRelease(&state);
    if (taken)
        emit RefreshView();
    if (!taken && state.ReleasedButton() == Qt::LeftButton) {
        if (!ShowsRubberBand() || IsEditingText())
            Selection().ClearSelection();
        else if (state.WasRubberBand())
            CreateTextLayerInRect(state);
        else
            OpenTextSettingsDialog(state);
    } else if (state.ReleasedButton() == Qt::RightButton) {
        // The click selection comes before the menu lookup, so the menu is looked up among the
        // controls as they are after the click. The menu is tried even when a control took the
        // release.
        if (!taken && !state.WasRubberBand())
            Selection().MouseRelease(&state);
        ShowContextMenuAt(state);
    }
}

bool TextToolMode::ShowsRubberBand() {
    const project::PanelRenderState::ViewType view = ViewModel()->ViewState().type;
    if (view != project::PanelRenderState::View2D && view != project::PanelRenderState::ViewActiveCamera)
        return false;
    return !IsEditingText();
}

// The fill has alpha 0, so the band shows as a blue frame only.
void TextToolMode::RubberBandColours(QColor& outline, QColor& fill) {
    outline = QColor(0, 127, 255, 255);
    fill = QColor(255, 255, 255, 0);
}

// Text editing is a state of the layer, not of the tool, so it is looked up through the text
// controls each time. An object whose layer is not a text layer gives a null cast and is passed
// over.
bool TextToolMode::IsEditingText() {
    for (const ControlPtr& control : Selection().Controls().Controls()) {
        if (control->Type() != ControlTextEdit)
            continue;
        const auto text = std::dynamic_pointer_cast<project::TextLayer>(control->Object()->AsLayer());
        if (text && text->IsEditingMode())
            return true;
    }
    return false;
}

void TextToolMode::OpenTextSettingsDialog(MouseState& state) {
    const ViewerData* data = ViewModel()->PanelData();
    auto* dialog = new common::TextSettingsDialog(ViewModel()->Document()->GetProject(), nullptr,
                                                  data ? data->panel : nullptr, state.X(), state.Y());
    // With this as the receiver, Qt drops the connection when the tool is destroyed, so a dialog
    // that finishes after a tool change inserts nothing.
    connect(dialog, &common::TextSettingsDialog::SignalFinished, this, &TextToolMode::SlotInsertTextLayer);
    // open() returns at once; the layer is made later, in SlotInsertTextLayer, when the dialog
    // reports its result.
    dialog->open();
}

namespace {

// The pane point on the flat z = 0 plane of the composite shot.
KtPoint3_32f FlatWorldPoint(const AbstractViewModel& model, float x, float y) {
    // The cast serves ViewportSize alone; the other values are read through the const reference.
    AbstractViewModel& pane = const_cast<AbstractViewModel&>(model);
    const int* viewport = pane.ViewportSize();
    const project::PanelRenderState::State& state = model.ViewState();
    return MapWidgetToWorld(KtPoint3_32f(x, y, 0.0f), viewport[0], viewport[1], model.Width(), model.Height(),
                            state.texturePosition, float(state.textureScale), model.PixelAspectRatio(),
                            model.ClipEyeMatrix(true));
}

} // namespace

// Only the corner is mapped from the pane. Width and height are added in world units, so the
// layer's size does not depend on the zoom. World y grows upwards, hence the minus: a corner at
// (100, 50) with a size of 400 by 200 gives the opposite corner (500, -150) and the centre (300,
// -50).
void TextToolMode::SlotInsertTextLayer(const common::TextLayerInfo& textInfo) {
    const KtPoint3_32f corner = FlatWorldPoint(*ViewModel(), float(textInfo.x), float(textInfo.y));
    const KtPoint3_32f opposite(corner.x + textInfo.width, corner.y - textInfo.height, corner.z);
    InsertTextLayer(KtPoint3_32f((corner.x + opposite.x) * 0.5f, (corner.y + opposite.y) * 0.5f,
                                 (corner.z + opposite.z) * 0.5f),
                    textInfo.width, textInfo.height);
}

// Both corners are mapped, so here the size does follow the zoom. The absolute values are needed
// because the y axis turns over between pane and world, which makes second.y - first.y negative in
// an unrotated view.
void TextToolMode::CreateTextLayerInRect(MouseState& state) {
    // Converted before the edges are read: QRect::right() is left + width - 1, while
    // QRectF::right() is left + width. A band at 10 that is 100 wide ends at 109 in the first and
    // at 110 in the second.
    const QRectF band = QRectF(state.RubberBandRect());
    const KtPoint3_32f first = FlatWorldPoint(*ViewModel(), float(band.left()), float(band.top()));
    const KtPoint3_32f second = FlatWorldPoint(*ViewModel(), float(band.right()), float(band.bottom()));
    InsertTextLayer(
        KtPoint3_32f((first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f, (first.z + second.z) * 0.5f),
        std::fabs(second.x - first.x), std::fabs(second.y - first.y));
}

// Takes the centre of the box, not a corner. Only a composition pane can receive the layer; in any
// other the call has no effect.
void TextToolMode::InsertTextLayer(const KtPoint3_32f& position, float width, float height) {
    const auto shot = std::dynamic_pointer_cast<CompositionViewModel>(ViewModel());
    if (!shot)
        return;
    const composition::CompositionModelPtr& model = shot->Model();
    const project::TextLayerPtr layer =
        common::CreateTextLayer(QStringLiteral("New Text"), model->TextJustification(), 400, 400);
    layer->Animation().SetStaticValue(project::keys::kPosition, position);
    // The bounds lie evenly about the layer's own origin, which the position puts at the centre of
    // the box: a width of 300 runs from -150 to 150.
    layer->SetMinX(-width * 0.5f);
    layer->SetMinY(-height * 0.5f);
    layer->SetMaxX(width * 0.5f);
    layer->SetMaxY(height * 0.5f);
    layer->SetEndFrame(model->Composition()->Settings().FrameCount());
    // The layer is fully set up before the push, so position, bounds and end frame belong to the
    // one insert step. Selecting by ID comes afterwards, as the layer joins the composition
    // through this command.
    common::CommandProcessor::Instance().Push(new composition::InsertLayerCmd(model, layer, 0));
    Selection().Select(layer->ID(), false);
}

// --- mask shapes ---------------------------------------------------------------------------------

MaskShapeToolMode::MaskShapeToolMode(const AbstractViewModelPtr& viewModel, int id)
    : ToolMode(viewModel, id, Qt::ArrowCursor, Qt::ArrowCursor) {
    if (InLayerPane())
        RegisterControls({{1500, 27}});
    else
        RegisterControls({{1500, 27}, {1506, 27}, {1504, 27}});
}

// m_drawnMask is set only between the move that creates the mask and the release that hands it to
// the command, so a finished mask is left alone here.
MaskShapeToolMode::~MaskShapeToolMode() {
    if (!m_drawnMask || !m_targetLayer)
        return;
    // The mask was never put into the undo history: it must not stay behind unrecorded.
    try {
        m_drawnMask->ClearParentLayerID();
        common::DataUtilities::RemoveLayerMask(m_targetLayer, m_drawnMask);
        ViewModel()->NotifyRemoved(common::DataTypeMask, m_drawnMask->ID());
    } catch (const std::exception&) {
    }
}

// No mask is made yet, so a click without a drag leaves the document unchanged.
void MaskShapeToolMode::MousePress(MouseState&) {
    m_started = false;
}

// Shift gives the width the height's value, so the height decides the size. It must come before
// Alt, which moves the corner back by the final size and then doubles it. A 60 by 40 band at (100,
// 100) gives (100, 100)-(160, 140) plain, (100, 100)-(140, 140) with Shift, (40, 60)-(160, 140)
// with Alt and (60, 60)-(140, 140) with both.
void MaskShapeToolMode::ShapeCorners(const MouseState& state, KtPoint2_32f& first,
                                     KtPoint2_32f& second) const {
    const QRect band = state.RubberBandRect();
    float w = float(band.width());
    float h = float(band.height());
    if (state.Modifiers() & Qt::ShiftModifier)
        w = h;
    first = KtPoint2_32f(float(band.left()), float(band.top()));
    if (state.Modifiers() & Qt::AltModifier) {
        first = KtPoint2_32f(first.x - w, first.y - h);
        w *= 2.0f;
        h *= 2.0f;
    }
    second = KtPoint2_32f(first.x + w, first.y + h);
}

// The points are listed in order round the outline; any other order would make the closed path
// cross itself. They carry no path ID yet, which MouseMove sets once it has the path.
project::PathPointList MaskShapeToolMode::CreateShapePoints(const KtPoint2_32f& p,
                                                            const KtPoint2_32f& q) const {
    project::PathPointList points;
    const kcore::KtID noPath;
    if (Type() == ToolRectangleMask) {
        for (const KtPoint2_32f& corner : {p, KtPoint2_32f(p.x, q.y), q, KtPoint2_32f(q.x, p.y)})
            points.Append(project::PathPoint::Create(corner.x, corner.y, noPath));
        return points;
    }
    const float cx = (p.x + q.x) * 0.5f;
    const float cy = (p.y + q.y) * 0.5f;
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float root2 = std::sqrt(2.0f);
    // A quarter ellipse is approximated by a cubic curve whose handles are 4/3 * (sqrt(2) - 1),
    // about 0.552, of the radius long. dx and dy are signed diameters: p = (0, 0) and q = (200,
    // 100) give kx = -55.2 and ky = -27.6. The sign makes the handles turn with the corners if p
    // and q lie the other way round.
    const float kx = (root2 - 1.0f) * (dx * 4.0f * 0.5f) / 3.0f;
    const float ky = (root2 - 1.0f) * (dy * 4.0f * 0.5f) / 3.0f;
    // Handles are offsets from their point: left leads back to the previous row's point, right on
    // to the next. In the example above the first row is (0, 50) with its right handle at (0,
    // 27.6), towards the second point (100, 100).
    const struct {
        KtPoint2_32f position;
        kcore::matl::KtVector2_32f left, right;
    } table[4] = {{{p.x, cy}, {0, ky}, {0, -ky}},
                  {{cx, q.y}, {kx, 0}, {-kx, 0}},
                  {{q.x, cy}, {0, -ky}, {0, ky}},
                  {{cx, p.y}, {-kx, 0}, {kx, 0}}};
    for (const auto& row : table) {
        const project::PathPointPtr point =
            project::PathPoint::Create(row.position.x, row.position.y, noPath);
        point->SetLinear(false);
        point->Animation().SetStaticValue(project::keys::kLeftHandle, row.left);
        point->Animation().SetStaticValue(project::keys::kRightHandle, row.right);
        points.Append(point);
    }
    return points;
}

// The first move past the threshold creates the mask; later ones only replace its path. The mask
// is really in the layer during the drag, outside the undo history, until MouseRelease records it.
void MaskShapeToolMode::MouseMove(MouseState& state) {
    const AbstractViewModelPtr& model = ViewModel();
    if (!state.IsButtonDown(Qt::LeftButton) || IsMaskEditingBlocked(model))
        return;
    if (!m_started) {
        const float w = float(state.RubberBandRect().width());
        const float h = float(state.RubberBandRect().height());
        // Compares squares, so the band's diagonal must exceed 5 pixels: 3 by 4 gives exactly 25
        // and does not start, 4 by 4 gives 32 and does. Once started, the drag goes on even if the
        // band shrinks again.
        m_started = w * w + h * h > 25.0f;
    }
    if (!m_started)
        return;
    KtPoint2_32f c1;
    KtPoint2_32f c2;
    ShapeCorners(state, c1, c2);
    // front() needs at least one selected layer, and the IsMaskEditingBlocked test above is the
    // only check made before it.
    m_targetLayer = model->Selection().Layers(model).front();
    // A temporary control used purely to convert pane points to layer coordinates. It keeps a
    // pointer to probes, so probes must be declared first and thereby destroyed last.
    ControlManager probes(model, ControlManager::GeometryOnly{});
    const Control probe(&probes, TimelineObject::Create(m_targetLayer), ControlPlain, 6);
    KtPoint2_32f l1;
    KtPoint2_32f l2;
    // Both corners have to map onto the layer. If either fails, the path keeps the shape of the
    // last move that worked.
    if (probe.ViewToTimelineObject(int(std::floor(c1.x)), int(std::floor(c1.y)), l1) &&
        probe.ViewToTimelineObject(int(std::floor(c2.x)), int(std::floor(c2.y)), l2)) {
        const project::PathPointList points = CreateShapePoints(probe.ToCentred(l1), probe.ToCentred(l2));
        if (!m_drawnMask) {
            m_drawnMask = project::Mask::Create(L"Mask");
            common::DataUtilities::InsertLayerMask(
                m_targetLayer, common::DataUtilities::GetLayerMasks(m_targetLayer).Count(), m_drawnMask);
            m_drawnMask->SetParentLayerID(m_targetLayer->ID());
            model->NotifyInserted(common::DataTypeMask, m_drawnMask->ID(), QVariant::fromValue(m_drawnMask));
            model->SetSelection({{common::DataTypeMask, {m_drawnMask->ID()}}});
        }
        // The whole point list is replaced on each move instead of adjusting points. Each new
        // point takes the ID of the path it goes into, because it was created without one.
        m_drawnMask->EditPath([&](project::MotionPath& path) {
            for (const project::PathPointPtr& point : points)
                point->SetParentPathID(path.ID());
            path.Points() = points;
            path.SetClosed(true);
        });
        model->NotifyPropertyChanged(common::DataTypeMask, m_drawnMask->ID(), project::keys::kPosition,
                                     kcore::KtID(), common::DataFieldNone, 0);
    }
    // Set before the signal, so that the repaint it leads to finds the overlay marked for
    // redrawing.
    model->RenderFlags().overlayDirty = true;
    emit RefreshView();
}

// Without a drawn mask, as after a click or a drag under the threshold, there is nothing to
// record.
void MaskShapeToolMode::MouseRelease(MouseState& state) {
    const AbstractViewModelPtr& model = ViewModel();
    if (state.ReleasedButton() != Qt::LeftButton || IsMaskEditingBlocked(model) || !m_drawnMask)
        return;
    // Out of the layer and back in through the command, so that the whole shape is one step.
    m_drawnMask->ClearParentLayerID();
    common::DataUtilities::RemoveLayerMask(m_targetLayer, m_drawnMask);
    // Counted after the removal, so the mask returns to the end of the list: with two masks
    // already there it was drawn at index 2, removing it leaves two, and it goes back in at 2.
    const int index = int(common::DataUtilities::GetLayerMasks(m_targetLayer).Count());
    model->NotifyRemoved(common::DataTypeMask, m_drawnMask->ID());
    common::CommandProcessor::Instance().Push(new InsertMaskCmd(model, m_targetLayer, m_drawnMask, index));
    model->SetSelection({{common::DataTypeMask, {m_drawnMask->ID()}}});
    // Letting go of both pointers keeps the destructor from removing the recorded mask and makes
    // the next drag create a new one.
    m_drawnMask.reset();
    m_targetLayer.reset();
}

// --- freehand mask -------------------------------------------------------------------------------

MaskToolMode::MaskToolMode(const AbstractViewModelPtr& viewModel)
    : ToolMode(viewModel, ToolFreehandMask, Qt::ArrowCursor, Qt::ArrowCursor) {
    if (InLayerPane())
        RegisterControls({{1500, 22}});
    else
        RegisterControls({{1500, 22}, {1506, 22}, {1504, 22}});
}

// The selected points are kept in the view model, which this tool does not own, so they would
// outlast it if they were not cleared.
MaskToolMode::~MaskToolMode() {
    try {
        ViewModel()->SelectedPathPoints().clear();
    } catch (const std::exception&) {
    }
}

// A left press mostly just notes what it may become; the path is changed by the move or the
// release. The first point is tested before the segments because it is also the end of one, and a
// segment match would split the path instead of closing it. Only a press that nothing else claims
// may add a point.
void MaskToolMode::MousePress(MouseState& state) {
    const AbstractViewModelPtr& model = ViewModel();
    ControlManager& controls = Selection().Controls();
    if (state.PressedButton() == Qt::LeftButton) {
        if (IsMaskEditingBlocked(model))
            return;
        if (IsOnFirstPathPoint(state, model, controls)) {
            m_dragState = PendingClose;
            return;
        }
        // The index is dropped here; the move or the release looks the segment up again.
        int index = 0;
        if (FindPathSegmentAt(state, model, controls, index)) {
            m_dragState = PendingSegment;
            return;
        }
        if (PressSelectionThenControls(state))
            emit RefreshView();
        else
            m_dragState = PendingPoint;
    } else if (state.PressedButton() == Qt::RightButton) {
        if (PressSelectionThenControls(state))
            emit RefreshView();
    }
}

void MaskToolMode::MouseMove(MouseState& state) {
    const AbstractViewModelPtr& model = ViewModel();
    if (IsMaskEditingBlocked(model))
        return;
    ControlManager& controls = Selection().Controls();
    // Movement is ignored, so the release closes the path even if the pointer has left the first
    // point.
    if (m_dragState == PendingClose)
        return;
    if (m_dragState == PendingSegment) {
        int index = 0;
        // There is no distance threshold here: the first move already inserts a curved point. If
        // no segment is found any more, the gesture goes idle and later moves go to the controls.
        if (FindPathSegmentAt(state, model, controls, index)) {
            InsertCurvedPointOnSegment(state, model, controls, index);
            m_dragState = Dragging;
        } else {
            m_dragState = Idle;
        }
        return;
    }
    // Sum of the horizontal and vertical distances from the press: (50, 50) to (56, 54) is 10 and
    // makes a curved point, (55, 54) is 9 and does not. Below that the release still adds a corner
    // point.
    const int manhattan = std::abs(state.PressX() - state.X()) + std::abs(state.PressY() - state.Y());
    if (m_dragState == PendingPoint && manhattan >= 10) {
        AddCurvedPathPoint(state, model, controls);
        // From here on the moves reach the controls, and the release no longer adds a point.
        m_dragState = Dragging;
        return;
    }
    if (controls.MouseMove(&state))
        emit RefreshView();
}

// A state still pending at the left release means that no drag took it over: PendingSegment splits
// the segment and PendingPoint adds a corner. Closing and splitting end there, while the other
// cases also pass the release on to the controls and, if they decline it, to the selection.
void MaskToolMode::MouseRelease(MouseState& state) {
    const AbstractViewModelPtr& model = ViewModel();
    ControlManager& controls = Selection().Controls();
    if (state.ReleasedButton() == Qt::LeftButton) {
        if (IsMaskEditingBlocked(model))
            return;
        if (m_dragState == PendingClose) {
            CloseSelectedMaskPath(model);
        } else if (m_dragState == PendingSegment) {
            SplitPathSegment(state, model, controls);
        } else {
            if (m_dragState == PendingPoint)
                AddLinearPathPoint(state, model, controls);
            const bool taken = controls.MouseRelease(&state);
            if (taken)
                emit RefreshView();
            if (!taken && !state.WasRubberBand())
                Selection().MouseRelease(&state);
        }
    } else if (state.ReleasedButton() == Qt::RightButton) {
        const bool taken = controls.MouseRelease(&state);
        if (taken)
            emit RefreshView();
        if (!taken && !state.WasRubberBand())
            Selection().MouseRelease(&state);
        ShowContextMenuAt(state);
    }
    // Clears the pending state so that the next gesture does not inherit it.
    m_dragState = Idle;
}

// The first argument chooses corner points (true) or curved ones (false); other shortcut ids are
// ignored.
void MaskToolMode::ShortcutTriggered(int id) {
    if (id == common::ShortcutMaskPointsLinear)
        SetPathPointType(true, true, ViewModel());
    else if (id == common::ShortcutMaskPointsCurved)
        SetPathPointType(false, true, ViewModel());
}

// The mapper and the actions are children of target, so Qt deletes them with it and the returned
// pointers are valid no longer than that. An id listed twice gets two actions.
QList<QAction*> RegisterShortcutActions(const kcore::KtID& owner, const QList<int>& ids,
                                        common::ShortcutsController* controller, QWidget* target) {
    QList<QAction*> made;
    auto* mapper = new QSignalMapper(target);
    for (const int id : ids) {
        auto* action = new QAction(target);
        action->setData(id);
        if (controller != nullptr)
            controller->RegisterAction(id, action, owner);
        target->addAction(action);
        // qOverload<>() picks the map() without arguments, which finds the id by the sending
        // action; the mapping set on the next line supplies it.
        QObject::connect(action, &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
        mapper->setMapping(action, id);
        made.append(action);
    }
    // Connected by name because QWidget itself does not declare this slot. A target class lacking
    // it still compiles, and the connection then fails at run time with only a Qt warning.
    QObject::connect(mapper, SIGNAL(mappedInt(int)), target, SLOT(SlotShortcutTriggered(int)));
    return made;
}

} // namespace oxel::ui::viewer
