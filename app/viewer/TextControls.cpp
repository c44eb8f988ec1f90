/*
 * Puts a text layer's box on screen and turns mouse and key input on it into moves, resizes and
 * text edits. Outlines and hit tests share one projection of the box corners, so what is drawn is
 * what can be hit. Dragging gives live feedback and the undo commands are made at release from
 * what the press recorded, so press, move and release must come in that order. The edit control
 * keeps the resize handle as a child and cuts its outline around it, while caret, selection and
 * editing mode live in the layer itself.
 */
#include <viewer/TextControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>
#include <viewer/QuaternionMath.h>
#include <viewer/ShotViewModel.h>
#include <viewer/ViewModelCommands.h>
#include <viewer/ViewerData.h>

#include <common/dialogs/TextSettingsDialog.h>
#include <common/document/OxelDocument.h>
#include <composition/LayerCommands.h>
#include <composition/TextOperations.h>
#include <model/CommandProcessor.h>
#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <glaro/Glaro.h>
#include <kcore/KtList.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QPointer>

#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using project::TextLayer;

namespace {

constexpr int kLines = 1;
constexpr int kLineLoop = 2;
constexpr int kTriangles = 4;
constexpr int kPolygon = 9;

// The result is null when the object's layer is of another kind. The controls use it unchecked, so
// they must be built on text layers only.
project::TextLayerPtr TextLayerOf(const Control& control) {
    return std::dynamic_pointer_cast<TextLayer>(control.Object()->AsLayer());
}

KtPoint2_32f ToPoint(const QPointF& p) {
    return KtPoint2_32f(float(p.x()), float(p.y()));
}

QPointF ToQt(const KtPoint2_32f& p) {
    return QPointF(p.x, p.y);
}

// Corners arrive in widget coordinates and are flipped vertically for drawing. Their order around
// the box matters, because the batch is drawn as a closed loop.
LineBatch GLLoop(const Control& control, const std::array<KtPoint2_32f, 4>& corners) {
    LineBatch lines(control.ViewModel());
    for (const KtPoint2_32f& corner : corners)
        lines.AddVertex(control.FlipY(corner));
    return lines;
}

} // namespace

// One table for the whole process, created on first use. The reference is mutable, so an entry can
// be replaced or emptied; callers test an entry before calling it.
TextEditOperations& TextOperations() {
    static TextEditOperations operations{composition::ExtendTextSelection, composition::SelectWordAt,
                                         composition::HandleTextKeyPress};
    return operations;
}

// The order is fixed: 0 is MinX/MinY, 1 is MaxX/MinY, 2 is MaxX/MaxY, 3 is MinX/MaxY. The hit
// tests need it to run around the box, and BuildEditOutline relies on corner 1 being the one with
// the resize handle.
std::array<KtPoint2_32f, 4> TextBoxCorners(const Control& control, const TextLayer& layer) {
    // The box lies in the layer's own z = 0 plane; each corner goes through the world
    // transformation and then to widget pixels, so a rotated layer gives a general quadrilateral
    // and not a rectangle.
    const KtMatrix44_32f world = control.WorldTransformation();
    const auto project = [&](float x, float y) {
        return control.WorldToWidget(kcore::matl::TransformPoint3(world, KtPoint3_32f(x, y, 0)));
    };
    return {project(layer.MinX(), layer.MinY()), project(layer.MaxX(), layer.MinY()),
            project(layer.MaxX(), layer.MaxY()), project(layer.MinX(), layer.MaxY())};
}

// --- TextOutlineControl

TextOutlineControl::TextOutlineControl(const TimelineObjectPtr& object, const PropertyModifierPtr& position,
                                       ControlManager* manager)
    : Control(manager, object, ControlTextOutline, ControlOrder(ControlTextOutline)),
      m_layer(TextLayerOf(*this)) {
    Settings().SelectViews = ViewTypesFrom(project::PanelRenderState::View2D);
    Settings().RenderViews = ViewTypesFrom(project::PanelRenderState::ViewPerspective);
    Settings().PickByRenderedObject = true;
    PropertyModifiers().push_back(position);
}

TextOutlineControl::~TextOutlineControl() = default;

LineBatch TextOutlineControl::Outline() const {
    return GLLoop(*this, TextBoxCorners(*this, *m_layer));
}

void TextOutlineControl::RenderSelected() {
    Outline().DrawLines(HighlightLine(kLineLoop, true));
}

void TextOutlineControl::RenderUnselected() {
    Outline().DrawLines(TranslucentWhiteLine(kLineLoop, true));
}

// Tests against the projected corners and not a bounding rectangle, so clicks beside a rotated box
// miss.
bool TextOutlineControl::IsInside(int x, int y) {
    const std::array<KtPoint2_32f, 4> corners = TextBoxCorners(*this, *m_layer);
    return IsInsideQuad(x, y, corners.data());
}

void TextOutlineControl::MousePress(MouseState&) {
    // Opens the edit that MouseMove updates and MouseRelease commits; all three must concern the
    // same position property.
    BeginPropertyModifiers(project::keys::kPosition, Animation()->Time(), *Manager());
}

void TextOutlineControl::MouseMove(MouseState& state) {
    // The pan is passed in two forms, a 2D one and a 3D one taken at the control's world position,
    // and both are computed from the mouse state.
    TranslatePositionModifiers(ViewAlignedLocalPan2D(state), ViewAlignedLocalPan(state, WorldPosition()),
                               Animation()->Time(), *Manager());
}

void TextOutlineControl::MouseRelease(MouseState&) {
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *Manager());
}

// --- TextResizeControl

TextResizeControl::TextResizeControl(const TimelineObjectPtr& object, const project::TextLayerPtr& layer,
                                     ControlManager* manager)
    : Control(manager, object, ControlTextResize, ControlOrder(ControlTextResize)), m_layer(layer) {}

TextResizeControl::~TextResizeControl() = default;

// This is corner 1 of TextBoxCorners, read afresh from the layer, so the handle follows the box
// while it is dragged.
KtPoint2_32f TextResizeControl::HandlePosition() const {
    return WorldToWidget(kcore::matl::TransformPoint3(WorldTransformation(),
                                                      KtPoint3_32f(m_layer->MaxX(), m_layer->MinY(), 0)));
}

// The centre is floored to whole pixels, so a corner at (100.7, 50.2) gives a handle at (100, 50).
// The square grows from size 4 to 6 under the pointer or while pressed.
QRectF TextResizeControl::HandleRect() const {
    const KtPoint2_32f p = HandlePosition();
    return SquareAround(KtPoint2_32f(std::floor(p.x), std::floor(p.y)),
                        IsPressed() || IsHovered() ? 6.0f : 4.0f);
}

// Tests with the larger size 6 in every state. Using the drawn size would make the target smaller
// before the pointer reaches it than after.
bool TextResizeControl::IsInside(int x, int y) {
    const KtPoint2_32f p = HandlePosition();
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), KtPoint2_32f(std::floor(p.x), std::floor(p.y)),
                          6.0f);
}

void TextResizeControl::RenderSelected() {
    const QRectF r = HandleRect();
    LineBatch square(ViewModel());
    for (const QPointF& corner : {r.bottomLeft(), r.bottomRight(), r.topRight(), r.topLeft()})
        square.AddVertex(FlipY(ToPoint(corner)));
    const LineStyle outline(1.0f, ControlPalette::AxisZLight, kLineLoop, false);
    // At rest only the outline is drawn. Pressed or hovered, the square is also filled, in white
    // while the text is being edited and in the axis colour otherwise.
    if (!IsPressed() && !IsHovered()) {
        square.DrawLines(outline);
        return;
    }
    square.DrawFilledOutlined(outline,
                              m_layer->IsEditingMode() ? WhiteFill(kPolygon) : AxisZLightFill(kPolygon));
}

// MouseMove overwrites the layer's edges, so the values needed for undo have to be saved here.
void TextResizeControl::MousePress(MouseState&) {
    m_startMaxX = m_layer->MaxX();
    m_startMinY = m_layer->MinY();
}

void TextResizeControl::MouseMove(MouseState& state) {
    KtPoint2_32f p;
    // When the pointer cannot be mapped onto the layer, the box keeps its last size.
    if (!ViewToTimelineObject(state.X(), state.Y(), p))
        return;
    // Never inside out: a point beyond the opposite edges waits for the mouse to come back.
    if (!(m_layer->MinX() < p.x && p.y < m_layer->MaxY()))
        return;
    // Written straight into the layer for live feedback, with no undo entry. Only the dragged
    // corner's two edges change; MinX and MaxY stay as anchors.
    m_layer->SetMaxX(p.x);
    m_layer->SetMinY(p.y);
    ViewModel()->NotifyDataChanged(common::DataTypeTextLayer, m_layer->ID(), common::DataFieldTextMaxX, 0);
    ViewModel()->NotifyDataChanged(common::DataTypeTextLayer, m_layer->ID(), common::DataFieldTextMinY, 0);
}

void TextResizeControl::MouseRelease(MouseState&) {
    // Opened before the pushes and alive until the function ends, so both edge changes fall into
    // one named transaction and the corner is undone as a whole.
    const common::ScopedTransaction transaction(
        QCoreApplication::translate("AbstractCommand", "Change Textlayer clip region"));
    const QVariant layer = QVariant::fromValue(project::LayerPtr(m_layer));
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    // The layer already holds the new edge at this point, so the old value has to come from the
    // press.
    processor.Push(new SetDataCmd(ViewModel(), common::DataTypeTextLayer, common::DataFieldTextMaxX, layer,
                                  double(m_layer->MaxX()), double(m_startMaxX)));
    processor.Push(new SetDataCmd(ViewModel(), common::DataTypeTextLayer, common::DataFieldTextMinY, layer,
                                  double(m_layer->MinY()), double(m_startMinY)));
}

// --- TextEditContextMenu

TextEditContextMenu::TextEditContextMenu(const project::TextLayerPtr& layer, ControlManager* manager)
    : AbstractContextMenu(manager), m_layer(layer), m_viewModel(manager->ViewModel()) {}

TextEditContextMenu::~TextEditContextMenu() = default;

// Returns true only if the settings window was opened. The menu blocks until it is answered, but
// the window does not, so true does not mean that anything was changed.
bool TextEditContextMenu::Show(MouseState&) {
    QMenu menu;
    QAction* properties = menu.addAction(QStringLiteral("Properties"));
    // Dismissing the menu makes exec return null, which differs from the action and takes the same
    // way out.
    if (menu.exec(QCursor::pos()) != properties)
        return false;
    // Panel data may be missing; the window then opens without a parent.
    const ViewerData* data = m_viewModel->PanelData();
    auto* dialog = new common::TextSettingsDialog(m_viewModel->Document()->GetProject(), m_layer,
                                                  data ? data->panel : nullptr, 0, 0);
    // The window holds the menu until it closes: nothing the pane rebuilds meanwhile loses the answer.
    const std::shared_ptr<TextEditContextMenu> self = shared_from_this();
    connect(dialog, &common::TextSettingsDialog::SignalFinished, dialog,
            [self](common::TextLayerInfo info) { self->SlotCommitTextFields(info); });
    // Modality is set before opening. open returns at once, and the answer arrives later through
    // the connected signal.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return true;
}

void TextEditContextMenu::SlotCommitTextFields(common::TextLayerInfo info) {
    // Both sizes must be unchanged to skip the command; a new width alone is enough to push it.
    // The fuzzy comparison keeps rounding in the window from counting as a change.
    if (qFuzzyCompare(info.width, m_layer->Width()) && qFuzzyCompare(info.height, m_layer->Height()))
        return;
    // The edit command needs a composition model, which only a shot view model has; with any other
    // the answer is dropped.
    const auto shot = std::dynamic_pointer_cast<ShotViewModel>(m_viewModel);
    if (!shot)
        return;
    common::CommandProcessor::Instance().Push(
        new composition::EditTextLayerCmd(shot->Model(), m_layer, info));
}

// --- TextEditControl

TextEditControl::TextEditControl(ControlManager* manager, const TimelineObjectPtr& object)
    : Control(manager, object, ControlTextEdit, ControlOrder(ControlTextEdit)), m_layer(TextLayerOf(*this)) {
    // For other view models m_model stays empty, and KeyPress passes it on as it is.
    if (const auto shot = std::dynamic_pointer_cast<ShotViewModel>(ViewModel()))
        m_model = shot->Model();
    ControlSettings& settings = Settings();
    settings.SelectViews = ViewTypesFrom(project::PanelRenderState::View2D);
    settings.RenderViews = settings.SelectViews;
    settings.TakesKeys = true;
    settings.PickByRenderedObject = true;
    settings.WatchedFields = {common::DataFieldLayerVisible,   common::DataFieldLayerStart,
                              common::DataFieldLayerEnd,       common::DataFieldLayerIndex,
                              common::DataFieldTextMinX,       common::DataFieldTextMaxX,
                              common::DataFieldTextMinY,       common::DataFieldTextMaxY,
                              common::DataFieldCompositionCti, common::DataFieldViewerCti};
    // Creates the resize handle, which BuildEditOutline dereferences without a check, so this must
    // happen before the first drawing.
    Update();
    // A caret that the layer already has is kept, so building the control again does not move it.
    // Otherwise it goes after the last token, at the end of the text.
    if (!m_layer->CursorPosition()) {
        const TextLayer::TokenPtr last = m_layer->Text().Last();
        m_layer->SetCursorPosition(last, TextLayer::AfterToken);
    }
    m_contextMenu = std::make_shared<TextEditContextMenu>(m_layer, manager);
    m_layer->SetEditingMode(true);
}

// Ends editing mode together with the control. Exceptions are swallowed because one leaving a
// destructor would terminate the program.
TextEditControl::~TextEditControl() {
    try {
        m_layer->SetEditingMode(false);
    } catch (...) {
    }
}

bool TextEditControl::IsEditing() const {
    return m_layer->IsEditingMode();
}

std::shared_ptr<AbstractContextMenu> TextEditControl::ContextMenu() {
    return m_contextMenu;
}

// Replaces the handle with a new object, so a pointer to the former m_resize taken earlier no
// longer refers to the child in use.
void TextEditControl::Update() {
    RemoveAllChildren();
    m_resize = std::make_shared<TextResizeControl>(Object(), m_layer, Manager());
    AddChild(m_resize);
}

void TextEditControl::DoRefresh() {
    bool editing = false;
    const QList<kcore::KtID> selected = ViewModel()->Selection().IDs().value(common::DataType(DataType()));
    // Editing needs this layer to be the only one selected of its type. With two text layers
    // selected, neither is edited.
    if (selected.size() == 1)
        editing = selected.front() == ID();
    // Selected state, the layer's editing mode and key input change together; if one lagged
    // behind, keys could reach a layer that shows no caret.
    SetSelected(editing);
    m_layer->SetEditingMode(editing);
    Settings().TakesKeys = editing;
    Update();
}

// Maps a widget pixel to layer coordinates: the pixel is projected onto the layer's plane and the
// hit is taken back through the inverse world transformation. A pixel that misses the plane gives
// (0, 0), just as a hit on the layer's origin does.
KtPoint2_32f TextEditControl::ClickPositionOnTextLayer(int x, int y) const {
    KtPoint3_32f plane[3];
    LocalPlanePoints(plane[0], plane[1], plane[2]);
    KtPoint3_32f hit;
    if (!PickOnPlane(x, y, plane, hit))
        return KtPoint2_32f(0, 0);
    const KtMatrix44_32f world = WorldTransformation();
    // A layer scaled to zero along an axis has no inverse, so there is no layer point to return.
    if (!world.IsInvertible())
        throw std::runtime_error("You are trying to invert an invertible matrix, ClickPositionOnTextLayer.");
    const KtPoint3_32f local = kcore::matl::TransformPoint3(world.Inverted(), hit);
    return KtPoint2_32f(local.x, local.y);
}

// The opposite direction of ClickPositionOnTextLayer, for points that the render engine gives in
// layer coordinates.
KtPoint2_32f TextEditControl::LayerToWidget(const KtPoint2_32f& p) const {
    return WorldToWidget(kcore::matl::TransformPoint3(WorldTransformation(), KtPoint3_32f(p.x, p.y, 0)));
}

LineBatch TextEditControl::BuildOutline() const {
    return GLLoop(*this, TextBoxCorners(*this, *m_layer));
}

// Leaves a gap for the handle at corner 1. With corners 0, 1, 2 at (50, 100), (200, 100), (200,
// 20) and handle sides 4 pixels from corner 1, the first edge stops at (196, 100) and the next
// starts at (200, 96). If an edge does not cross the handle, it runs to corner 1 itself.
LineBatch TextEditControl::BuildEditOutline() const {
    const std::array<KtPoint2_32f, 4> p = TextBoxCorners(*this, *m_layer);
    const QRectF handle = m_resize->HandleRect();
    QPointF hit;
    const KtPoint2_32f e1 =
        IntersectLineRect(QLineF(ToQt(p[0]), ToQt(p[1])), handle, hit) ? ToPoint(hit) : p[1];
    const KtPoint2_32f e2 =
        IntersectLineRect(QLineF(ToQt(p[1]), ToQt(p[2])), handle, hit) ? ToPoint(hit) : p[1];
    LineBatch lines(ViewModel());
    // Separate segments, not a loop, since a loop would close the gap at the handle.
    lines.AddSegment(FlipY(p[0]), FlipY(e1));
    lines.AddSegment(FlipY(e2), FlipY(p[2]));
    lines.AddSegment(FlipY(p[2]), FlipY(p[3]));
    lines.AddSegment(FlipY(p[3]), FlipY(p[0]));
    return lines;
}

LineBatch TextEditControl::BuildSelection() const {
    LineBatch triangles(ViewModel());
    kcore::KtList<KtPoint2_32f> points;
    ViewModel()->Document()->GetGlaro()->GetSelectedTriangleData(m_layer, points);
    // The points are corners of triangles in layer coordinates, so their order must be kept: each
    // three in a row form one triangle.
    for (std::size_t i = 0; i < points.Count(); ++i)
        triangles.AddVertex(FlipY(LayerToWidget(points[i])));
    return triangles;
}

LineBatch TextEditControl::BuildCaret() const {
    LineBatch caret(ViewModel());
    KtPoint2_32f a;
    KtPoint2_32f b;
    // Without a caret position from the engine the batch stays empty and nothing is drawn.
    if (!ViewModel()->Document()->GetGlaro()->GetCursorPosition(m_layer, m_layer->CursorPosition(), a, b))
        return caret;
    // Hides a caret left of the box. Written as a negation, it also rejects a NaN coordinate,
    // which a plain a.x < MinX would let through.
    if (!(m_layer->MinX() <= a.x))
        return caret;
    const KtPoint2_32f pa = LayerToWidget(a);
    const KtPoint2_32f pb = LayerToWidget(b);
    const float w = m_layer->Width();
    const float h = m_layer->Height();
    const QLineF bottom(ToQt(LayerToWidget({0, 0})), ToQt(LayerToWidget({w, 0})));
    const QLineF top(ToQt(LayerToWidget({w, h})), ToQt(LayerToWidget({0, h})));
    const QLineF segment(ToQt(pb), ToQt(pa));
    QPointF hit;
    // Trims the caret to the layer's height. With h = 50 and a caret from y = 30 (b) to y = 60
    // (a), the top line cuts it, so it is drawn from 30 to 50. An end whose line is not crossed
    // stays where it is.
    const KtPoint2_32f first = IntersectLines(segment, bottom, hit) ? ToPoint(hit) : pb;
    const KtPoint2_32f second = IntersectLines(segment, top, hit) ? ToPoint(hit) : pa;
    caret.AddSegment(FlipY(first), FlipY(second));
    return caret;
}

void TextEditControl::RenderSelected() {
    // The outline shows for a selected control even when it is not editing; the selection and then
    // the caret are drawn after it, so the caret ends up on top.
    BuildEditOutline().DrawLines(AxisZLightLine(kLines, true));
    if (!m_layer->IsEditingMode())
        return;
    BuildSelection().DrawFilled(FillStyle{kcore::KtColorRGBA_32f{0.25f, 0.5f, 1.0f, 0.5f}, kTriangles});
    BuildCaret().DrawLines(WhiteLine(kLineLoop, true));
}

void TextEditControl::RenderUnselected() {
    BuildOutline().DrawLines(TranslucentWhiteLine(kLineLoop, true));
}

bool TextEditControl::IsInside(int x, int y) {
    const std::array<KtPoint2_32f, 4> corners = TextBoxCorners(*this, *m_layer);
    return IsInsideQuad(x, y, corners.data());
}

void TextEditControl::NotifyTextChanged() {
    ViewModel()->NotifyDataChanged(common::DataTypeTextLayer, m_layer->ID(), common::DataFieldTextEditing, 1);
}

void TextEditControl::MousePress(MouseState& state) {
    // Kept as the anchor from which MouseMove selects.
    m_clickPoint = ClickPositionOnTextLayer(state.X(), state.Y());
    // Read before the caret is moved below, because with Shift held the selection grows from the
    // old caret to the new one.
    const TextLayer::TokenPtr previous = m_layer->CursorPosition();
    const bool extend = state.Modifiers().testFlag(Qt::ShiftModifier);
    if (!extend)
        m_layer->ClearSelection();
    TextLayer::TokenPtr token;
    ViewModel()->Document()->GetGlaro()->GetCursorToken(m_layer, m_clickPoint, token);
    m_layer->SetCursorPosition(token, TextLayer::AfterToken);
    if (extend && TextOperations().ExtendTextSelection)
        TextOperations().ExtendTextSelection(m_layer, previous, token);
}

void TextEditControl::MouseMove(MouseState& state) {
    if (!IsEditing())
        return;
    const KtPoint2_32f point = ClickPositionOnTextLayer(state.X(), state.Y());
    const glaro::Glaro& glaro = *ViewModel()->Document()->GetGlaro();
    TextLayer::TokenPtr caret;
    // With Shift the selection is extended step by step from the current caret. Without it, each
    // move discards the selection and builds it anew from the press point to the pointer, so
    // dragging back shrinks it.
    if (state.Modifiers().testFlag(Qt::ShiftModifier)) {
        glaro.GetCursorToken(m_layer, point, caret);
        if (TextOperations().ExtendTextSelection)
            TextOperations().ExtendTextSelection(m_layer, m_layer->CursorPosition(), caret);
    } else {
        m_layer->ClearSelection();
        TextLayer::TokenPtr start;
        TextLayer::TokenPtr end;
        glaro.SelectText(m_layer, m_clickPoint, point, caret, start, end);
        m_layer->SetSelectionStart(start);
        m_layer->SetSelectionEnd(end);
    }
    // Set after the branches, because the Shift branch still needs the old caret as its starting
    // point.
    m_layer->SetCursorPosition(caret, TextLayer::AfterToken);
    // Caret and selection are drawn by this control, so marking the overlay is enough while
    // dragging; the data notification waits for the release.
    ViewModel()->RenderFlags().overlayDirty = true;
}

void TextEditControl::MouseRelease(MouseState&) {
    if (!IsEditing())
        return;
    // A selection with just one end set is dropped, so later code finds both ends or none.
    if (!m_layer->SelectionStart() || !m_layer->SelectionEnd())
        m_layer->ClearSelection();
    NotifyTextChanged();
}

void TextEditControl::MouseDoubleClick(MouseState& state) {
    if (!IsEditing())
        return;
    // Moves the anchor too, so a drag that follows the double click starts from this point.
    m_clickPoint = ClickPositionOnTextLayer(state.X(), state.Y());
    TextLayer::TokenPtr token;
    ViewModel()->Document()->GetGlaro()->GetCursorToken(m_layer, m_clickPoint, token);
    if (TextOperations().SelectWordAt)
        TextOperations().SelectWordAt(m_layer, token);
}

void TextEditControl::KeyPress(QKeyEvent* event) {
    if (!IsEditing())
        return;
    // Starts from the current caret, so for keys without a case below the handler receives the
    // position unchanged.
    TextLayer::TokenPtr destination = m_layer->CursorPosition();
    TextLayer::CursorPositionType type = m_layer->CursorRenderPosition();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const glaro::Glaro& glaro = *ViewModel()->Document()->GetGlaro();
    switch (event->key()) {
    case Qt::Key_Home:
        // With Ctrl held, Home and End are not resolved to a line edge here; the handler sees the
        // modifier in the event and gets the caret where it was.
        if (!ctrl)
            glaro.GetCursor(m_layer, TextLayer::LineStart, destination, type);
        break;
    case Qt::Key_End:
        if (!ctrl)
            glaro.GetCursor(m_layer, TextLayer::LineEnd, destination, type);
        break;
    case Qt::Key_Up:
        glaro.GetCursor(m_layer, TextLayer::LineUp, destination, type);
        break;
    case Qt::Key_Down:
        glaro.GetCursor(m_layer, TextLayer::LineDown, destination, type);
        break;
    default:
        break;
    }
    // Each key reaches the handler, typed characters as well as the moves resolved above; this
    // method itself changes neither text nor caret.
    if (TextOperations().HandleTextKeyPress)
        TextOperations().HandleTextKeyPress(m_model, m_layer, event, destination, type);
}

} // namespace oxel::ui::viewer
