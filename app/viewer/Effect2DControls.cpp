/*
 * Turns the property rows of one effect into draggable cross-hairs and converts each stored value
 * between the effect's own coordinates, the world and the widget. The parent drops its children
 * and walks the row tree again at every update. A child caches no position: drawing, hit test and
 * visibility each read the value anew through the property modifier. A drag is a fixed sequence on
 * that modifier: Begin on press, SetValue on moves, Commit on release.
 */
#include <viewer/Effect2DControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlDrawing.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/HitTests.h>
#include <viewer/PropertyEdits.h>

#include <model/CommandProcessor.h>

#include <glaro/gl/KtTexture.h>

#include <QCoreApplication>

#include <cmath>
#include <stdexcept>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr float kCrossHairSide = 20.0f;

} // namespace

Effect2DControl::Effect2DControl(const TimelineObjectPtr& owner, ControlManager* manager,
                                 const project::EffectInstancePtr& effect)
    : Control(manager, owner, effect->ID(), common::DataTypeVisualEffect, ControlEffect2D,
              ControlOrder(ControlEffect2D)),
      m_effect(effect) {
    Settings().WatchedFields = {common::DataFieldLayerDimensions, common::DataFieldLayerVisible,
                                common::DataFieldLayerStart,      common::DataFieldLayerEnd,
                                common::DataFieldLayerIndex,      common::DataFieldCompositionCti,
                                common::DataFieldViewerCti};
    // Called from a constructor, this runs this class's own Update, and it reads m_effect, which
    // the initialiser list has set by now.
    Update();
}

Effect2DControl::~Effect2DControl() = default;

void Effect2DControl::Update() {
    RemoveAllChildren();
    // The old children are already gone here, so an inactive object ends up with no cross-hairs.
    if (!Animation() || !Animation()->IsActive())
        return;
    common::TreeItemPtr rows;
    try {
        rows = ViewModel()->FindItem(m_effect->ID());
    } catch (const std::domain_error&) {
        // An effect whose rows the model has not made (yet, or any more) has no points to show.
        return;
    }
    AddPointControls(rows);
}

void Effect2DControl::AddPointControls(const common::TreeItemPtr& item) {
    if (!item)
        return;
    // Children come before the row itself: a point row A with a point row B under it adds B, then
    // A.
    for (const common::TreeItemPtr& child : item->Children())
        AddPointControls(child);
    if (item->ControlType() == common::TreeItem::ControlPoint2D)
        AddChild(std::make_shared<Effect2DPointControl>(Object(), Manager(), m_effect, item));
}

// m_key must stay declared before m_modifier: members are built in declaration order, and the
// modifier is created from m_key's characters.
Effect2DPointControl::Effect2DPointControl(const TimelineObjectPtr& owner, ControlManager* manager,
                                           const project::EffectInstancePtr& effect,
                                           const common::TreeItemPtr& row)
    : Control(manager, owner, effect->ID(), common::DataTypeVisualEffect, ControlEffect2DPoint,
              ControlOrder(ControlEffect2DPoint)),
      m_key(row->Key()), m_modifier(CreatePropertyModifier(m_key.c_str(), effect->ID(),
                                                           common::DataTypeVisualEffect, ViewModel())),
      m_shotSpace(owner->DataType() == common::DataTypeTextLayer ||
                  owner->DataType() == common::DataTypeGradeLayer) {}

Effect2DPointControl::~Effect2DPointControl() = default;

// In shot space the value already is a world point at z = 0. Otherwise FromCentred and the layer's
// transformation place it, and MouseMove has to undo the same two steps.
KtPoint3_32f Effect2DPointControl::WorldPointOf(const KtPoint2_32f& value) const {
    if (m_shotSpace)
        return KtPoint3_32f(value.x, value.y, 0.0f);
    const KtPoint2_32f local = FromCentred(value);
    return kcore::matl::TransformPoint3(WorldTransformation(), KtPoint3_32f(local.x, local.y, 0.0f));
}

KtPoint3_32f Effect2DPointControl::WorldPoint() const {
    return WorldPointOf(Point2DAt(*m_modifier, Animation()->Time()));
}

KtPoint2_32f Effect2DPointControl::WidgetPoint() const {
    return WorldToWidget(WorldPoint());
}

void Effect2DPointControl::Draw() {
    DrawCrossHair(*this, WidgetPoint());
}

void Effect2DPointControl::RenderSelected() {
    Draw();
}

void Effect2DPointControl::RenderUnselected() {
    Draw();
}

void Effect2DPointControl::MousePress(MouseState&) {
    m_modifier->Begin(Animation()->Time());
}

// The value comes from the mouse position itself, not from the distance moved, so the point goes
// to the pointer wherever the press was.
void Effect2DPointControl::MouseMove(MouseState& state) {
    KtPoint2_32f value;
    if (m_shotSpace) {
        const AbstractViewModel& model = *ViewModel();
        const KtPoint2_32f c = WidgetToCanvas(float(state.X()), float(state.Y()));
        // Measures from the middle of the canvas and widens x alone by the pixel aspect: on a 1920
        // x 1080 canvas with aspect 2, (1000, 500) becomes (80, -40).
        value = KtPoint2_32f((c.x - float(model.Width() / 2)) * float(model.PixelAspectRatio()),
                             c.y - float(model.Height() / 2));
    } else {
        KtPoint2_32f hit;
        // Without a hit there is no value to set, and the parameter keeps the one from the last
        // successful move.
        if (!ViewToTimelineObject(state.X(), state.Y(), hit))
            return;
        value = ToCentred(hit);
    }
    // IsVisible hides a point that is not in front of the camera, so such a value is refused
    // before it is set.
    if (Camera() && !IsInFrontOfCamera(WorldPointOf(value)))
        return;
    m_modifier->SetValue(value, true);
}

void Effect2DPointControl::MouseRelease(MouseState&) {
    // Has to be open before Commit and outlive it, so that the edit falls inside the named
    // transaction.
    const common::ScopedTransaction transaction(
        QCoreApplication::translate("AbstractCommand", "Edit 2D point"));
    m_modifier->Commit();
}

bool Effect2DPointControl::IsInside(int x, int y) {
    return IsInsideSquare(KtPoint2_32f(float(x), float(y)), WidgetPoint(), kCrossHairSide);
}

bool Effect2DPointControl::IsVisible() const {
    // Without a camera the point counts as visible, and the short circuit keeps the camera test
    // from running.
    return !Camera() || IsInFrontOfCamera(WorldPoint());
}

} // namespace oxel::ui::viewer
