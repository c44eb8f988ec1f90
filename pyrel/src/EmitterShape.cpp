/*
 * Samples points on five kinds of emitter shape in two separate halves: a point on a unit shape,
 * drawn from a seed, and a matrix that gives the shape its size, turn and place. Apart from the
 * seed, sampling reads only the boundary switch; the animated properties act through the matrix
 * alone. A shape may also follow a layer of a composition. InitializeChosenLayer finds and
 * measures that layer into chosen_, which TransformationAtTime and the post-filter dimensions
 * read, so it has to run before them.
 */
#include <pyrel/EmitterShape.h>

#include "ElementSupport.h"
#include "LayerMeasurement.h"
#include "Rotation.h"

#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/Project.h>
#include <project/TextLayer.h>

#include <cmath>

namespace oxel::pyrel {

using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using lib::FirstOutputs;
using lib::TruncToInt32;
using lib::UnitDouble;
using lib::UnitFloat;
using project::PropertyManager;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr char kBaseTag[] = "BaseEmitterShape";

// A side (or face) of c, from 1 to c, each with probability 1/c.
template <typename Outputs> int SideDraw(Outputs& outputs, int sides) {
    // With 4 sides and a draw of 0.6, 4 * 0.6 = 2.4 is floored to 2 and gives side 3.
    return 1 + static_cast<int>(std::floor(double(sides) * UnitDouble(outputs())));
}

} // namespace

// What is remembered of the layer named by "layerID": the identifier last looked up, the layer
// found for it, and the size and minimum corner of its content.
struct EmitterShape::ChosenLayer {
    KtID CachedLayerID;
    project::LayerPtr Layer;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    KtPoint2_32f Minimum;
};

// --- creation and identity -------------------------------------------------------------------------

EmitterShapePtr EmitterShape::Create(ShapeType type) {
    // Switching on the integer lets a value outside the enumeration reach the default, so an
    // unknown type gives an empty pointer that the caller has to test.
    switch (static_cast<std::uint32_t>(type)) {
    case Point:
        return EmitterShapePtr(new PointEmitter());
    case Circle:
        return EmitterShapePtr(new CircleEmitter());
    case Quad:
        return EmitterShapePtr(new QuadEmitter());
    case Sphere:
        return EmitterShapePtr(new SphereEmitter());
    case Cuboid:
        return EmitterShapePtr(new CuboidEmitter());
    default:
        return nullptr;
    }
}

// Both constructors allocate the state, so the methods use chosen_ without a null test.
EmitterShape::EmitterShape() : chosen_(std::make_unique<ChosenLayer>()) {}

// The chosen layer belongs to the simulation of the source; a copy looks its layer up afresh.
EmitterShape::EmitterShape(const EmitterShape& source)
    : Part(source), chosen_(std::make_unique<ChosenLayer>()) {}

EmitterShape::~EmitterShape() = default;

void EmitterShape::DeclareProperties(bool scaled, bool radius, bool widthAndHeight, bool depth) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "layerID", KtID(), PropertyManager::StaticSwitch);
    detail::DeclareSpatialProperty(pm, "position", KtPoint3_32f(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "orientation", project::Orientation3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationX", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationY", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationZ", 0.0f, PropertyManager::Animatable);
    // A point has no extent: it gets neither scale nor "boundary", and nothing may ask it for
    // them.
    if (!scaled)
        return;
    detail::DeclareProperty(pm, "scale", project::Scale3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "scaleLinked", true, PropertyManager::StaticSwitch);
    if (radius)
        detail::DeclareProperty(pm, "radius", 50.0f, PropertyManager::Animatable);
    if (widthAndHeight) {
        detail::DeclareProperty(pm, "width", 100.0f, PropertyManager::Animatable);
        detail::DeclareProperty(pm, "height", 100.0f, PropertyManager::Animatable);
    }
    if (depth)
        detail::DeclareProperty(pm, "depth", 100.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "boundary", false, PropertyManager::StaticSwitch);
}

bool EmitterShape::Boundary() const {
    return detail::StaticValueOf<bool>(Animation(), "boundary");
}

// --- transformation --------------------------------------------------------------------------------

KtMatrix44_32f EmitterShape::ShapeMatrix(double time, bool guard) const {
    // Properties are read at whole times, so 40.9 uses the values at 40.
    const int t = TruncToInt32(time);
    const PropertyManager& pm = Animation();
    const auto position = detail::ValueAt<KtPoint3_32f>(pm, "position", t);
    const auto orientation = detail::ValueAt<project::Orientation3D>(pm, "orientation", t);
    const float rx = detail::ValueAt<float>(pm, "rotationX", t);
    const float ry = detail::ValueAt<float>(pm, "rotationY", t);
    const float rz = detail::ValueAt<float>(pm, "rotationZ", t);
    // The matrix is built as translation, turn, scale, then size. Matrix products do not commute,
    // so moving a step changes the result.
    KtMatrix44_32f m = KtMatrix44_32f::Translation(position.x, position.y, position.z);
    detail::AppendOrientation(m, orientation, rx, ry, rz);

    const ShapeType kind = Type();
    // This must come before the reads below, because a point never declares "scale".
    if (kind == Point)
        return m;
    const auto scale = detail::ValueAt<project::Scale3D>(pm, "scale", t);
    // Scale is in percent: 150 gives the factor 1.5.
    double sx = scale.X * 0.01, sy = scale.Y * 0.01, sz = scale.Z * 0.01;
    float a = 1.0f, b = 1.0f, c = 1.0f; // the size matrix S(a, b, c)
    if (kind == Circle || kind == Sphere) {
        // The unit circle and sphere have radius 1, so the radius itself is the factor. The unit
        // quad and cuboid run from -0.5 to 0.5, so a width of 100 reaches from -50 to 50.
        a = b = detail::ValueAt<float>(pm, "radius", t);
        if (kind == Sphere)
            c = a;
    } else {
        a = detail::ValueAt<float>(pm, "width", t);
        b = detail::ValueAt<float>(pm, "height", t);
        if (kind == Cuboid)
            c = detail::ValueAt<float>(pm, "depth", t);
    }
    if (guard) {
        // A zero factor would make the matrix singular, and the layers' inverse with it.
        constexpr float kSmall = 0.00001f;
        // Only exact zeros are replaced, and scale and size are tested apart, since either one
        // alone would make the product zero.
        for (double* s : {&sx, &sy, &sz})
            if (*s == 0.0)
                *s = double(kSmall);
        for (float* s : {&a, &b, &c})
            if (*s == 0.0f)
                *s = kSmall;
    }
    // Circle and quad lie in the plane z = 0, so their z factor stays 1 and the z part of "scale"
    // has no effect on them.
    const bool flat = kind == Circle || kind == Quad;
    m.Scale(float(sx), float(sy), flat ? 1.0f : float(sz));
    m.Scale(a, b, flat ? 1.0f : c);
    return m;
}

KtMatrix44_32f EmitterShape::TransformationAtTime(const std::shared_ptr<project::Project>& project,
                                                  const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                                  double time, bool guard) const {
    // With a chosen layer the product is the inverse of the effect's world matrix, the layer's
    // world matrix, a shift to the middle of the layer's content, and the shape's own matrix. This
    // expresses the layer's place in the effect layer's space. Without a chosen layer or an effect
    // layer, only the shape's own matrix is applied.
    KtMatrix44_32f result;
    if (chosen_->Layer && effectLayer) {
        const int t = TruncToInt32(time);
        KtMatrix44_32f effectWorld = effectLayer->WorldTransformationAtTime(t, project, guard);
        // An effect layer scaled to nothing has no inverse; the chosen layer is then left out and
        // the shape still gets its own matrix.
        if (effectWorld.IsInvertible()) {
            effectWorld.Invert();
            result = effectWorld;
            // The two layers can run on different times, so the chosen layer is asked at its own
            // relative time, not at t.
            const int layerTime = effectLayer->RelativeTimeToLayerRelativeTime(t, chosen_->Layer, project);
            result *= chosen_->Layer->WorldTransformationAtTime(layerTime, project, guard);
            // Half the size plus the minimum is the middle of the content: a width of 200 with a
            // minimum x of -20 gives 80.
            result *= KtMatrix44_32f::Translation(float(chosen_->Width) * 0.5f + chosen_->Minimum.x,
                                                  float(chosen_->Height) * 0.5f + chosen_->Minimum.y, 0.0f);
        }
    }
    result *= ShapeTransformationAtTime(time, guard);
    return result;
}

// --- sampling --------------------------------------------------------------------------------------

KtPoint3_32f EmitterShape::UnitPosition(std::uint32_t seed) const {
    // The addition is unsigned and wraps: the seed 4294967295 becomes 2. Changing the offset would
    // move every sampled position.
    return ShapeUnitPosition(seed + 3u);
}

KtPoint3_32f PointEmitter::ShapeUnitPosition(std::uint32_t) const {
    return KtPoint3_32f(0.0f, 0.0f, 0.0f);
}

KtPoint3_32f CircleEmitter::ShapeUnitPosition(std::uint32_t seed) const {
    const bool boundary = Boundary();
    FirstOutputs<2> draw(seed);
    // The square root spreads points evenly over the area: a draw of 0.25 gives r = 0.5, and the
    // circle of that radius holds a quarter of the area. On the boundary no output is spent on r,
    // so the angle comes from the first output instead of the second.
    const float r = boundary ? 1.0f : std::sqrt(UnitFloat(draw()));
    const float theta = UnitFloat(draw()) * kTwoPi;
    return KtPoint3_32f(r * std::cos(theta), r * std::sin(theta), 0.0f);
}

KtPoint3_32f QuadEmitter::ShapeUnitPosition(std::uint32_t seed) const {
    const bool boundary = Boundary();
    FirstOutputs<2> draw(seed);
    if (!boundary) {
        // Each draw goes into its own local because the evaluation order of function arguments is
        // unspecified; drawn inside the call, x and y could swap between compilers.
        const float x = UnitFloat(draw()) - 0.5f;
        const float y = UnitFloat(draw()) - 0.5f;
        return KtPoint3_32f(x, y, 0.0f);
    }
    // The first output picks the side and the second the place along it: side 3 with a = 0.2 gives
    // (0.2, 0.5, 0). Sides are equally likely whatever the width and height, so a short side is
    // more densely filled than a long one.
    const int side = SideDraw(draw, 4);
    const float a = UnitFloat(draw()) - 0.5f;
    switch (side) {
    case 1:
        return KtPoint3_32f(-0.5f, a, 0.0f);
    case 2:
        return KtPoint3_32f(0.5f, a, 0.0f);
    case 3:
        return KtPoint3_32f(a, 0.5f, 0.0f);
    default:
        return KtPoint3_32f(a, -0.5f, 0.0f);
    }
}

KtPoint3_32f SphereEmitter::ShapeUnitPosition(std::uint32_t seed) const {
    const bool boundary = Boundary();
    // Three outputs are the most any path takes; with the boundary on, only two are used.
    FirstOutputs<3> draw(seed);
    const float r = boundary ? 1.0f : std::sqrt(UnitFloat(draw()));
    const float theta = UnitFloat(draw()) * kTwoPi;
    // The cosine of the polar angle is drawn evenly, not the angle, which would crowd points at
    // the poles. A draw of 0.75 gives c = 0.5, an angle of 60 degrees and z = r / 2.
    const float c = UnitFloat(draw()) * 2.0f - 1.0f;
    const float phi = std::acos(c);
    const float sinPhi = std::sin(phi);
    return KtPoint3_32f(r * sinPhi * std::cos(theta), r * sinPhi * std::sin(theta), r * std::cos(phi));
}

KtPoint3_32f CuboidEmitter::ShapeUnitPosition(std::uint32_t seed) const {
    const bool boundary = Boundary();
    FirstOutputs<3> draw(seed);
    if (!boundary) {
        const float x = UnitFloat(draw()) - 0.5f;
        const float y = UnitFloat(draw()) - 0.5f;
        const float z = UnitFloat(draw()) - 0.5f;
        return KtPoint3_32f(x, y, z);
    }
    // Faces come in opposite pairs: 1 and 2 across z, 3 and 4 across x, 5 and 6 across y. As with
    // the quad, each is equally likely whatever its area.
    const int face = SideDraw(draw, 6);
    const float a = UnitFloat(draw()) - 0.5f;
    const float b = UnitFloat(draw()) - 0.5f;
    switch (face) {
    case 1:
        return KtPoint3_32f(a, b, 0.5f);
    case 2:
        return KtPoint3_32f(a, b, -0.5f);
    case 3:
        return KtPoint3_32f(0.5f, a, b);
    case 4:
        return KtPoint3_32f(-0.5f, a, b);
    case 5:
        return KtPoint3_32f(a, 0.5f, b);
    default:
        return KtPoint3_32f(a, -0.5f, b);
    }
}

// --- the chosen layer ------------------------------------------------------------------------------

void EmitterShape::InitializeChosenLayer(const std::shared_ptr<project::Project>& project,
                                         const std::shared_ptr<project::CompositionAsset>& composition) {
    // The search comes first because both measuring steps read the layer it leaves. They run on
    // every call, even when the search finds the identifier unchanged.
    FindLayerInComposition(composition);
    LayerWidthAndHeight(project);
    LayerMinCoordinates();
}

bool EmitterShape::LayerChanged() const {
    return detail::StaticValueOf<KtID>(Animation(), "layerID") != chosen_->CachedLayerID;
}

void EmitterShape::FindLayerInComposition(const std::shared_ptr<project::CompositionAsset>& composition) {
    if (!LayerChanged())
        return;
    chosen_->CachedLayerID = detail::StaticValueOf<KtID>(Animation(), "layerID");
    // Dropped before the search, so an identifier that matches nothing leaves no layer instead of
    // the previous one.
    chosen_->Layer.reset();
    if (!composition)
        return;
    // The loop runs to the end, so of several layers with the same identifier the last one is
    // kept.
    for (const project::LayerPtr& layer : composition->Layers())
        if (layer && layer->ID() == chosen_->CachedLayerID)
            chosen_->Layer = layer;
}

void EmitterShape::LayerWidthAndHeight(const std::shared_ptr<project::Project>& project) {
    // Cleared first, so no size of an earlier layer can remain.
    chosen_->Width = 0;
    chosen_->Height = 0;
    detail::LayerContentSize(project, chosen_->Layer, chosen_->Width, chosen_->Height);
}

void EmitterShape::LayerMinCoordinates() {
    chosen_->Minimum = detail::LayerContentMinimum(chosen_->Layer);
}

void EmitterShape::ChosenLayerDimensionsPostFilters(const std::shared_ptr<project::Project>& project,
                                                    double time, int& width, int& height,
                                                    KtPoint2_32f& minimum) const {
    // Without a layer the three outputs are left untouched, so the caller must set them
    // beforehand.
    if (!chosen_->Layer)
        return;
    KtPoint2_32f offset(0.0f, 0.0f);
    // The size goes in as measured before the filters and is updated in place by the call below.
    width = chosen_->Width;
    height = chosen_->Height;
    detail::LayerPostFilterDimensions(project, chosen_->Layer, time, offset, width, height);
    // The offset moves the corner back: a minimum x of -10 with an offset of 5 becomes -15.
    minimum = KtPoint2_32f(chosen_->Minimum.x - offset.x, chosen_->Minimum.y - offset.y);
}

// --- the kinds ---------------------------------------------------------------------------------------

PointEmitter::PointEmitter() {
    // The flags are scaled, radius, width and height, depth. For each kind they must cover what
    // ShapeMatrix reads for it, as with the depth of a cuboid.
    DeclareProperties(false, false, false, false);
}
CircleEmitter::CircleEmitter() {
    DeclareProperties(true, true, false, false);
}
QuadEmitter::QuadEmitter() {
    DeclareProperties(true, false, true, false);
}
SphereEmitter::SphereEmitter() {
    DeclareProperties(true, true, false, false);
}
CuboidEmitter::CuboidEmitter() {
    DeclareProperties(true, false, true, true);
}

// Supplies the three overrides that differ between kinds only by class name. #Kind passes that
// name as text to SerializeKind, so renaming a class changes what is handed to the writer. Clone
// uses the copy constructor, so the copy starts without a chosen layer and needs
// InitializeChosenLayer of its own.
#define PYREL_SHAPE_KIND(Kind)                                                                               \
    void Kind::Serialize(void* doc, void* parent) const {                                                    \
        SerializeKind(doc, parent, #Kind, SERIALIZE_VERSION, kBaseTag);                                      \
    }                                                                                                        \
    EmitterShapePtr Kind::Clone() const {                                                                    \
        return EmitterShapePtr(new Kind(*this));                                                             \
    }                                                                                                        \
    KtMatrix44_32f Kind::ShapeTransformationAtTime(double time, bool guard) const {                          \
        return ShapeMatrix(time, guard);                                                                     \
    }
PYREL_SHAPE_KIND(PointEmitter)
PYREL_SHAPE_KIND(CircleEmitter)
PYREL_SHAPE_KIND(QuadEmitter)
PYREL_SHAPE_KIND(SphereEmitter)
PYREL_SHAPE_KIND(CuboidEmitter)
#undef PYREL_SHAPE_KIND

} // namespace oxel::pyrel
