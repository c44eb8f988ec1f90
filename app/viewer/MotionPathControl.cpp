/*
 * Draws a layer's movement between the key frames next to the current time and lets those key
 * frames be dragged in the pane. One choice of key frames, the nearest plus its neighbours, feeds
 * both the sampled polyline and the child squares, so the two cover the same stretch. A square
 * keeps only its key frame's ID and a property modifier, and looks the key up in the layer's
 * position list whenever it draws, hit-tests or moves. A drag must run as press, move, release:
 * the modifier is begun, given values, then committed.
 */
#include <viewer/MotionPathControl.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>

#include <model/CommandProcessor.h>

#include <project/KeyFrameList.h>
#include <project/PanelRenderState.h>
#include <project/PropertyKeys.h>

#include <QCoreApplication>

#include <boost/variant/get.hpp>

#include <cmath>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kLines = 1;
constexpr int kSteps = 100;
constexpr kcore::KtColorRGBA_32f kPathColour{1.0f, 0.0f, 0.8f, 1.0f};

const project::KeyFrameList& PositionKeys(const Control& control) {
    return control.Object()->Properties()->KeyFrames(project::keys::kPosition);
}

// boost::get on a reference throws boost::bad_get when the variant holds another type, so only
// values of the position property belong here.
KtPoint3_32f PointOf(const project::PropertyValue& value) {
    return boost::get<KtPoint3_32f>(value);
}

} // namespace

MotionPathControl::MotionPathControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlMotionPath, ControlOrder(ControlMotionPath)) {
    Settings().RefreshDuringDrag = true;
    // A virtual call in a constructor resolves to this class, so the Update below runs and the
    // squares exist from the start.
    Update();
}

MotionPathControl::~MotionPathControl() = default;

std::vector<project::KeyFrame> MotionPathControl::AroundNow() const {
    const project::KeyFrameList& keys = PositionKeys(*this);
    if (keys.IsEmpty())
        return {};
    const project::KeyFrame& nearest = keys.NearestToTime(Animation()->Time());
    const project::KeyFrame* before = nullptr;
    const project::KeyFrame* after = nullptr;
    keys.AdjacentKeyFrames(nearest.Time(), &before, &after);
    if (!before && !after)
        return {};
    // The nearest key must stay in front: PathLines takes the first element as the reference
    // against which it sorts the others.
    std::vector<project::KeyFrame> around{nearest};
    if (before)
        around.push_back(*before);
    if (after)
        around.push_back(*after);
    return around;
}

void MotionPathControl::Update() {
    RemoveAllChildren();
    for (const project::KeyFrame& key : AroundNow())
        AddChild(std::make_shared<MotionPathPointControl>(Object(), Manager(), key.ID()));
}

LineBatch MotionPathControl::PathLines() const {
    LineBatch lines(ViewModel());
    const std::vector<project::KeyFrame> around = AroundNow();
    if (around.empty())
        return lines;
    const project::KeyFrame& nearest = around.front();
    const project::KeyFrame* start = &nearest;
    const project::KeyFrame* end = &nearest;
    // Neighbours are told apart by time, not by slot. Keys at 2000, 1000 and 3000 give the stretch
    // 1000 to 3000; with only 1000 and 2000, nearest 1000, start stays on the nearest and end
    // moves to 2000.
    for (std::size_t i = 1; i < around.size(); ++i)
        (around[i].Time() < nearest.Time() ? start : end) = &around[i];
    // Whole milliseconds: a stretch under 100 ms gives a step of 0 and draws nothing to see.
    const int step = (end->Time() - start->Time()) / kSteps;
    const AbstractViewModel& model = *ViewModel();
    std::shared_ptr<project::AbstractExpressionEngine> engine = model.ExpressionEngine();
    KtPoint3_32f a = PointOf(start->Value());
    int u = start->Time();
    for (int i = 0; i < kSteps; ++i) {
        // Time advances before sampling because a already holds the start value: from 1000 to 3000
        // the step is 20 and the samples fall at 1020, 1040 and so on up to 3000.
        u += step;
        const KtPoint3_32f b = PointOf(
            Object()->Properties()->ValueAtTime(project::keys::kPosition, u, engine, model.Composition()));
        lines.AddSegment(WorldToGL(a), WorldToGL(b));
        a = b;
    }
    return lines;
}

void MotionPathControl::RenderSelected() {
    PathLines().DrawLines(LineStyle(1.5f, kPathColour, kLines, true));
}

MotionPathPointControl::MotionPathPointControl(const TimelineObjectPtr& layer, ControlManager* manager,
                                               const kcore::KtID& keyFrame)
    : Control(manager, layer, ControlMotionPathPoint, ControlOrder(ControlMotionPathPoint)),
      m_keyFrame(keyFrame), m_position(CreatePropertyModifier(project::keys::kPosition, layer->ID(),
                                                              layer->DataType(), ViewModel())) {
    Settings().RubberBandSelectable = true;
    // Walks the integers from View2D to ViewBottom inclusive, so an enum value placed between the
    // two is picked up as well.
    for (int view = project::PanelRenderState::View2D; view <= project::PanelRenderState::ViewBottom;
         ++view) {
        Settings().SelectViews.insert(view);
        Settings().RenderViews.insert(view);
    }
    // Update replaces squares with new objects, so each one has to read its selected state from
    // the model at once.
    DoRefresh();
}

MotionPathPointControl::~MotionPathPointControl() = default;

const project::KeyFrame& MotionPathPointControl::Key() const {
    return PositionKeys(*this).GetByID(m_keyFrame);
}

KtPoint2_32f MotionPathPointControl::WidgetPosition() const {
    return WorldToWidget(PointOf(Key().Value()));
}

void MotionPathPointControl::RenderSelected() {
    LineBatch square = HandleSquare(*this, WidgetPosition(), 6.0f);
    DrawHandleSquare(square, true);
}

void MotionPathPointControl::RenderUnselected() {
    const bool active = IsPressed() || IsHovered();
    LineBatch square = HandleSquare(*this, WidgetPosition(), active ? 6.0f : 4.0f);
    DrawHandleSquare(square, active);
}

// The hit square keeps size 6 even while the idle square is drawn at 4, so hovering changes the
// look but not the area that reacts.
bool MotionPathPointControl::IsInside(int x, int y) {
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), WidgetPosition(), 6.0f);
}

void MotionPathPointControl::DoRefresh() {
    const AbstractViewModelPtr& model = ViewModel();
    SetSelected(model->Selection().IDs().value(common::DataTypeKeyFrame).contains(m_keyFrame));
}

void MotionPathPointControl::MousePress(MouseState&) {
    // The edit begins at the key's own time, which can differ from the current time.
    m_position->Begin(Key().Time());
}

void MotionPathPointControl::MouseMove(MouseState& state) {
    const project::KeyFrame& key = Key();
    const KtPoint3_32f reference = PointOf(key.Value());
    const kcore::matl::KtVector3_32f d = ViewAlignedLocalPan(state, reference);
    const KtPoint3_32f value = Point3DAt(*m_position, key.Time());
    // The pan is added to the value the modifier reports, while the key's value serves only as the
    // pan's reference point: (10, 20, 0) moved by (3, -1, 0) becomes (13, 19, 0).
    m_position->SetValue(KtPoint3_32f(value.x + d.x, value.y + d.y, value.z + d.z), true);
}

void MotionPathPointControl::MouseRelease(MouseState&) {
    // Has to be a named local: it lives until the function ends, so Commit runs while the
    // transaction is open.
    const common::ScopedTransaction transaction(
        QCoreApplication::translate("AbstractCommand", "Edit Motion Path Control Point"));
    m_position->Commit();
}

} // namespace oxel::ui::viewer
