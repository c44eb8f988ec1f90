/*
 * Chooses what a 3D-effect layer shows from the current selection and draws the wireframes of its
 * emitter shapes and colliders. Update replaces the layer's children: one control per selected
 * object or, with none selected, the layer's own gizmo and origin. Each object control builds its
 * edges in object space, moves them into the world, clips them and converts them to GL
 * coordinates. That happens at every render, so a changed size or placement shows without new
 * children, while a changed selection needs Update.
 */
#include <viewer/Effect3DControls.h>

#include <viewer/AbstractViewModel.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/LayerControls.h>

#include <project/PanelRenderState.h>
#include <pyrel/Collider.h>
#include <pyrel/EmitterShape.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <set>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

constexpr int kLines = 1;
constexpr int kLineLoop = 2;
// Each segment spans 360 / 50 = 7.2 degrees.
constexpr int kCircleSegments = 50;

// The distinct objects of the type that the selection designates, in selection order.
template <typename Lookup>
auto Designated(const AbstractViewModelPtr& model, common::DataType type, Lookup lookup) {
    using Pointer = decltype(lookup(kcore::KtID()));
    std::vector<Pointer> found;
    for (const QList<kcore::KtID>& ids : model->Selection().IDs())
        for (const kcore::KtID& id : ids) {
            // A selected id can lie below the wanted object, so it is traced up to the ancestor of
            // that type. Two ids under one shape both lead to that shape, and the search below
            // keeps it once, at its first place.
            const kcore::KtID ancestor = model->AncestorID(id, type);
            if (ancestor.IsNull())
                continue;
            const Pointer object = lookup(ancestor);
            if (object && std::find(found.begin(), found.end(), object) == found.end())
                found.push_back(object);
        }
    return found;
}

// Adds the 12 edges of a cube of side 1 around the origin: four below, four above and four
// uprights. Both corner arrays must keep the same order, since upright i joins bottom[i] to
// top[i].
void AddCubeEdges(std::vector<std::pair<KtPoint3_32f, KtPoint3_32f>>& edges) {
    const float s = 0.5f;
    const KtPoint3_32f bottom[4] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}};
    const KtPoint3_32f top[4] = {{-s, -s, s}, {s, -s, s}, {s, s, s}, {-s, s, s}};
    for (int i = 0; i < 4; ++i)
        edges.emplace_back(bottom[i], bottom[(i + 1) % 4]);
    for (int i = 0; i < 4; ++i)
        edges.emplace_back(top[i], top[(i + 1) % 4]);
    for (int i = 0; i < 4; ++i)
        edges.emplace_back(bottom[i], top[i]);
}

// Points of a unit circle through a placement of (cos a, sin a).
template <typename Place>
void AddCircle(std::vector<std::pair<KtPoint3_32f, KtPoint3_32f>>& edges, Place place) {
    for (int j = 0; j < kCircleSegments; ++j) {
        const double a0 = 2.0 * M_PI * j / kCircleSegments;
        // The modulo closes the circle exactly: for j = 49 the end index is 50 % 50 = 0, so the
        // last point equals the first without a rounding gap.
        const double a1 = 2.0 * M_PI * ((j + 1) % kCircleSegments) / kCircleSegments;
        edges.emplace_back(place(float(std::cos(a0)), float(std::sin(a0))),
                           place(float(std::cos(a1)), float(std::sin(a1))));
    }
}

} // namespace

Effect3DLayerControl::Effect3DLayerControl(const TimelineObjectPtr& layer, ControlManager* manager)
    : Control(manager, layer, ControlEffect3DLayer, ControlOrder(ControlEffect3DLayer)) {
    // Counts through the enumerators, so it relies on View2D to ViewBottom having consecutive
    // values; a view added between them is included as well.
    for (int view = project::PanelRenderState::View2D; view <= project::PanelRenderState::ViewBottom; ++view)
        Settings().SelectViews.insert(view);
    Settings().PickByRenderedObject = true;
    Settings().WatchedFields = {common::DataFieldLayerDimensions, common::DataFieldLayerVisible,
                                common::DataFieldLayerStart,      common::DataFieldLayerEnd,
                                common::DataFieldLayerIndex,      common::DataFieldCompositionCti,
                                common::DataFieldViewerCti};
    Update();
}

Effect3DLayerControl::~Effect3DLayerControl() = default;

void Effect3DLayerControl::Update() {
    // Comes before the activity test, so that a layer that turns inactive loses the controls it
    // had.
    RemoveAllChildren();
    if (!Animation() || !Animation()->IsActive())
        return;
    const AbstractViewModelPtr& model = ViewModel();
    const auto shapes = Designated(model, common::DataTypeEmitterShape,
                                   [&](const kcore::KtID& id) { return model->EmitterShape(id); });
    // Deflectors and forces are looked up by the same call and yield the same pointer type. They
    // are gathered in separate lists because the kind is needed again when their timeline objects
    // are made.
    const auto deflectors = Designated(model, common::DataTypeDeflectorCollider,
                                       [&](const kcore::KtID& id) { return model->Collider(id); });
    const auto forces = Designated(model, common::DataTypeForceCollider,
                                   [&](const kcore::KtID& id) { return model->Collider(id); });
    if (shapes.empty() && deflectors.empty() && forces.empty()) {
        AddChild(CreateControlOfType(ControlMoveRotateGroup, Object(), Manager()));
        const ControlPtr origin = CreateCrossHairOrigin(Object(), Manager());
        if (origin) {
            // These two settings apply to the layer's own origin only; the origin of a particle
            // shape keeps what CreateCrossHairOrigin gives it.
            origin->Settings().RubberBandSelectable = true;
            origin->Settings().HideWhileSiblingDragged = true;
        }
        AddChild(origin);
        return;
    }
    for (const pyrel::EmitterShapePtr& shape : shapes)
        AddChild(CreateControlOfType(ControlParticleShape, TimelineObject::Create(shape), Manager()));
    // The owner argument records which kind of collider this is, which the collider pointer alone
    // does not tell.
    for (const pyrel::ColliderPtr& collider : deflectors)
        AddChild(CreateControlOfType(ControlParticleShape,
                                     TimelineObject::Create(collider, TimelineObject::OwnerDeflector),
                                     Manager()));
    for (const pyrel::ColliderPtr& collider : forces)
        AddChild(CreateControlOfType(
            ControlParticleShape, TimelineObject::Create(collider, TimelineObject::OwnerForce), Manager()));
}

// The gizmo and origin are made once here and stay for the control's life. The class has no Update
// of its own: the layer control replaces it as a whole when the selection changes.
ParticleShapeControl::ParticleShapeControl(const TimelineObjectPtr& object, ControlManager* manager)
    : Control(manager, object, ControlParticleShape, ControlOrder(ControlParticleShape)) {
    AddChild(CreateControlOfType(ControlMoveRotateGroup, Object(), Manager()));
    AddChild(CreateCrossHairOrigin(Object(), Manager()));
}

ParticleShapeControl::~ParticleShapeControl() = default;

// Works in three steps: set a default style, collect edges in object space according to the
// object's type, then transform and clip them all in one place. The style is assigned before any
// branch, so the caller gets a complete one even when no edge is added.
LineBatch ParticleShapeControl::Wireframe(LineStyle& style) const {
    std::vector<std::pair<KtPoint3_32f, KtPoint3_32f>> edges;
    // A copy, so the scaling for a cuboid collider below affects this wireframe alone.
    KtMatrix44_32f m = WorldTransformation();
    style = LineStyle(1.5f, ControlPalette::AxisZLight, kLines, true);
    if (DataType() == common::DataTypeEmitterShape) {
        // This form of boost::get throws when the variant holds another type, so the data type
        // tested above must agree with the pointer stored in the object. Whatever is not an
        // emitter shape is taken for a collider in the other branch.
        const pyrel::EmitterShapePtr shape = boost::get<pyrel::EmitterShapePtr>(Object()->Object());
        switch (shape->Type()) {
        case pyrel::EmitterShape::Circle:
            // The circle has radius 1 and so spans 2 units, while the quad and the cube span 1.
            AddCircle(edges, [](float c, float s) { return KtPoint3_32f(c, s, 0.0f); });
            style.primitive = kLineLoop;
            break;
        case pyrel::EmitterShape::Quad: {
            const KtPoint3_32f corners[4] = {
                {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
            for (int i = 0; i < 4; ++i)
                edges.emplace_back(corners[i], corners[(i + 1) % 4]);
            style.colour = ControlPalette::Highlight;
            style.primitive = kLineLoop;
            break;
        }
        case pyrel::EmitterShape::Sphere:
            // One circle each in the XY, YZ and XZ planes. They keep the separate-lines primitive,
            // because a single loop through all three would join them with stray lines.
            AddCircle(edges, [](float c, float s) { return KtPoint3_32f(c, s, 0.0f); });
            AddCircle(edges, [](float c, float s) { return KtPoint3_32f(0.0f, c, s); });
            AddCircle(edges, [](float c, float s) { return KtPoint3_32f(s, 0.0f, c); });
            break;
        case pyrel::EmitterShape::Cuboid:
            AddCubeEdges(edges);
            break;
        default:
            break;
        }
    } else {
        const pyrel::ColliderPtr collider = boost::get<pyrel::ColliderPtr>(Object()->Object());
        style.colour =
            DataType() == common::DataTypeDeflectorCollider ? ControlPalette::AxisX : ControlPalette::AxisY;
        switch (collider->Type()) {
        case pyrel::Collider::Cuboid: {
            const AbstractViewModel& model = *ViewModel();
            std::shared_ptr<project::AbstractExpressionEngine> engine = model.ExpressionEngine();
            // Reads an animated size at the current time on every call, so the box follows its
            // keys and expressions. The value must be held as a float, or boost::get throws.
            const auto size = [&](const char* key) {
                return boost::get<float>(
                    collider->Animation().ValueAtTime(key, Animation()->Time(), engine, model.Composition()));
            };
            // The cube has side 1, so the three sizes serve directly as scale factors: a width of
            // 200 makes it run from -100 to 100 along x.
            m.Scale(size("width"), size("height"), size("depth"));
            AddCubeEdges(edges);
            break;
        }
        case pyrel::Collider::Layer: {
            // Unlike the other outlines, this one is in the layer's own size and starts at its
            // corner instead of being centred: 1920 x 1080 gives corners from (0, 0) to (1920,
            // 1080). No scaling may be added to it.
            const float w = float(Animation()->Width());
            const float h = float(Animation()->Height());
            const KtPoint3_32f corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
            for (int i = 0; i < 4; ++i)
                edges.emplace_back(corners[i], corners[(i + 1) % 4]);
            break;
        }
        default:
            break;
        }
    }
    LineBatch lines(ViewModel());
    // Binds copies, since the transformation and the clipping below overwrite both ends.
    for (auto [a, b] : edges) {
        a = kcore::matl::TransformPoint3(m, a);
        b = kcore::matl::TransformPoint3(m, b);
        // Clipping has to happen on world points, before the projection, because a point behind
        // the viewer has no usable place on screen. An edge for which it returns false is left
        // out.
        if (ClipToNearPlane(a, b))
            lines.AddSegment(WorldToGL(a), WorldToGL(b));
    }
    return lines;
}

void ParticleShapeControl::RenderSelected() {
    LineStyle style;
    // Wireframe fills in the style, so it must run before DrawLines uses it. The lines are built
    // anew for each render.
    LineBatch lines = Wireframe(style);
    lines.DrawLines(style);
}

} // namespace oxel::ui::viewer
