/*
 * Decides where particles meet, enter or are hidden by a shape: all of space, a box, or the
 * rectangle of another layer. Initialize prepares a collider and Update then works out its
 * geometry for each simulation step; the queries read only this stored geometry and the state of
 * the last Update. Box and layer keep the faces of the previous step beside the current ones, so
 * that they can also catch particles which a moving shape has passed over. Colliders are made by
 * type or from an XML element, and each kind writes itself under its own tag.
 */
#include <pyrel/Collider.h>

#include "CuboidFaces.h"
#include "ElementReading.h"
#include "ElementSupport.h"
#include "LayerMeasurement.h"
#include "Rotation.h"

#include <kcore/KtID.h>
#include <pyrel/lib/Collision.h>
#include <pyrel/lib/Intersection.h>
#include <pyrel/lib/Numbers.h>

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace oxel::pyrel {

using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;

namespace {

// Used for writing and reading alike; the two must agree.
constexpr char kBaseTag[] = "BaseCollider";
constexpr double kSlack = 0.01;     // of the inside test and the plane tests
constexpr double kParallel = 0.001; // a segment this close to the plane's direction does not cross it

// Whether two faces have the same corners, coordinate by coordinate within 1e-12 (relative).
bool SameCorners(const lib::Quad3D& a, const lib::Quad3D& b) {
    // Corners are compared by position in the list, so both faces must have been built in the same
    // corner order.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            if (!lib::AlmostEqual(a.Corners[c][i], b.Corners[c][i], 1e-12))
                return false;
    return true;
}

// The segment from a to b against the whole plane of a face: the crossing, when the segment is not
// parallel to the plane and reaches it (up to 1 % beyond either end), appended to hits.
bool SegmentThroughPlane(const lib::KtPoint3_64f& a, const lib::KtPoint3_64f& b, const lib::Quad3D& face,
                         lib::PointList& hits) {
    // With a starting 3 in front of the plane and d moving 4 against the normal, dn is -4 and t is
    // 0.75: the crossing lies three quarters of the way to b.
    const lib::KtVector3_64f d = lib::Between(a, b);
    const double dn = d.Dot(face.Normal);
    // d is not normalised, so this measures how far the segment travels across the plane, not its
    // angle. Very short segments count as parallel too.
    if (std::fabs(dn) <= kParallel)
        return false;
    const double t = -lib::Intersection::SignedDistanceToQuad(a, face) / dn;
    // Here the slack is a fraction of the segment: one 200 long may miss the plane by 2 at either
    // end. Written as a negation so that a NaN is rejected as well.
    if (!(t >= -kSlack && t <= 1.0 + kSlack))
        return false;
    hits.Append(lib::Narrow(lib::KtPoint3_64f(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z)));
    return true;
}
// The index of a name is its ShapeType value. CreateFromXmlElement casts the index to the type and
// Deserialize does the reverse, so the order must follow the enum.
constexpr const char* kKinds[] = {"GlobalCollider", "CuboidCollider", "LayerCollider"};

} // namespace

// The unsigned cast sends negative values to the default as well; an unknown type gives a null
// pointer.
ColliderPtr Collider::Create(ShapeType type) {
    switch (static_cast<std::uint32_t>(type)) {
    case Global:
        return ColliderPtr(new GlobalCollider());
    case Cuboid:
        return ColliderPtr(new CuboidCollider());
    case Layer:
        return ColliderPtr(new LayerCollider());
    default:
        return nullptr;
    }
}

Collider::~Collider() = default;

// The pointer must lead to a QDomElement; void only keeps the XML type out of the interface.
// Returns null when the element holds none of the known kinds.
ColliderPtr Collider::CreateFromXmlElement(const void* wrapper) {
    QDomElement element;
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kKinds, element);
    if (kind < 0)
        return nullptr;
    ColliderPtr collider = Create(static_cast<ShapeType>(kind));
    collider->Deserialize(&element);
    return collider;
}

void Collider::Deserialize(const void* element) {
    ReadKindElement(element, kKinds[Type()], kBaseTag);
}

// --- the global collider ---------------------------------------------------------------------------------

void GlobalCollider::Initialize(const std::shared_ptr<project::Project>& project,
                                const std::shared_ptr<project::CompositionAsset>&,
                                const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    Update(project, effectLayer, time);
}
// Nothing depends on time or layer here, so there is no geometry to refresh.
void GlobalCollider::Update(const std::shared_ptr<project::Project>&,
                            const std::shared_ptr<project::Effect3DLayer>&, double) {}
KtMatrix44_32f GlobalCollider::TransformationAtTime(const std::shared_ptr<project::Project>&,
                                                    const std::shared_ptr<project::Effect3DLayer>&,
                                                    double) const {
    return KtMatrix44_32f();
}
KtPoint3_32f GlobalCollider::Center() const {
    return KtPoint3_32f(0.0f, 0.0f, 0.0f);
}
// All of space masks every segment, contains every point and collides with every movement.
bool GlobalCollider::IsMasking(const KtPoint3_32f&, const KtPoint3_32f&) const {
    return true;
}
bool GlobalCollider::IsInside(const KtPoint3_32f&) const {
    return true;
}
// Reports a hit without a place: point and normal keep what the caller put in, here and in
// Collision.
bool GlobalCollider::SweptCollision(const KtPoint3_32f&, KtPoint3_32f&, KtVector3_32f&) const {
    return true;
}
bool GlobalCollider::Collision(const KtPoint3_32f&, const KtPoint3_32f&, KtPoint3_32f&,
                               KtVector3_32f&) const {
    return true;
}
// Full strength everywhere, as there is no surface to measure from.
float GlobalCollider::FallOff(const KtPoint3_32f&) const {
    return 1.0f;
}
void GlobalCollider::Serialize(void* doc, void* parent) const {
    SerializeKind(doc, parent, "GlobalCollider", SERIALIZE_VERSION, kBaseTag);
}
ColliderPtr GlobalCollider::Clone() const {
    return ColliderPtr(new GlobalCollider(*this));
}

// --- the cuboid collider ------------------------------------------------------------------------------

struct CuboidCollider::Geometry {
    // A box has six faces. Room for them is made once, and Update then swaps the two lists instead
    // of allocating in every step.
    Geometry() {
        PreviousFaces.Reserve(6);
        CurrentFaces.Reserve(6);
    }
    KtMatrix44_32f Transformation;
    // Empty until the second Update.
    lib::QuadList PreviousFaces;
    lib::QuadList CurrentFaces;
    // Where a segment can hit CurrentFaces: most segments of a step pass the whole box by.
    lib::SegmentReach CurrentReach = lib::Intersection::ReachOf(lib::QuadList());
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    float HalfDepth = 0.0f;
    project::Scale3D Scale;
    KtPoint3_32f Centre;
    // Whether any corner differs between the last two updates; SweptCollision does no work without
    // it.
    bool Moved = false;
};

// Scale is a percentage, while width, height and depth are full lengths that Update halves.
CuboidCollider::CuboidCollider() : geometry_(std::make_unique<Geometry>()) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "mask", false, PropertyManager::Animatable);
    detail::DeclareSpatialProperty(pm, "position", KtPoint3_32f(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "orientation", project::Orientation3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationX", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationY", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "rotationZ", 0.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "scale", project::Scale3D(), PropertyManager::Animatable);
    detail::DeclareProperty(pm, "scaleLinked", true, PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "width", 200.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "height", 200.0f, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "depth", 200.0f, PropertyManager::Animatable);
}

// The stored faces are copied too, so a clone can answer queries and notice movement at once,
// without an Update of its own.
CuboidCollider::CuboidCollider(const CuboidCollider& other)
    : Collider(other), geometry_(std::make_unique<Geometry>(*other.geometry_)) {}
CuboidCollider::~CuboidCollider() = default;

ColliderPtr CuboidCollider::Clone() const {
    return ColliderPtr(new CuboidCollider(*this));
}

void CuboidCollider::Serialize(void* doc, void* parent) const {
    SerializeKind(doc, parent, "CuboidCollider", SERIALIZE_VERSION, kBaseTag);
}

void CuboidCollider::Initialize(const std::shared_ptr<project::Project>& project,
                                const std::shared_ptr<project::CompositionAsset>&,
                                const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    Update(project, effectLayer, time);
}

// The scale is appended last and so acts first, along the box's own axes, followed by the rotation
// and the move; the position itself is not scaled. At 100 percent the factor is 1. Time is cut to
// whole milliseconds before the properties are sampled.
KtMatrix44_32f CuboidCollider::TransformationAtTime(const std::shared_ptr<project::Project>&,
                                                    const std::shared_ptr<project::Effect3DLayer>&,
                                                    double time) const {
    const int t = lib::TruncToInt32(time);
    const PropertyManager& pm = Animation();
    const auto position = detail::ValueAt<KtPoint3_32f>(pm, "position", t);
    const auto orientation = detail::ValueAt<project::Orientation3D>(pm, "orientation", t);
    const float rx = detail::ValueAt<float>(pm, "rotationX", t);
    const float ry = detail::ValueAt<float>(pm, "rotationY", t);
    const float rz = detail::ValueAt<float>(pm, "rotationZ", t);
    const auto scale = detail::ValueAt<project::Scale3D>(pm, "scale", t);
    KtMatrix44_32f m = KtMatrix44_32f::Translation(position.x, position.y, position.z);
    detail::AppendOrientation(m, orientation, rx, ry, rz);
    m.Scale(float(scale.X * 0.01), float(scale.Y * 0.01), float(scale.Z * 0.01));
    return m;
}

// Expects to be called once per step. A second call for the same time makes the previous faces
// equal to the current ones, and the movement of that step is lost to SweptCollision.
void CuboidCollider::Update(const std::shared_ptr<project::Project>& project,
                            const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    Geometry& g = *geometry_;
    g.Transformation = TransformationAtTime(project, effectLayer, time);
    const int t = lib::TruncToInt32(time);
    const PropertyManager& pm = Animation();
    g.HalfWidth = 0.5f * detail::ValueAt<float>(pm, "width", t);
    g.HalfHeight = 0.5f * detail::ValueAt<float>(pm, "height", t);
    g.HalfDepth = 0.5f * detail::ValueAt<float>(pm, "depth", t);
    g.Scale = detail::ValueAt<project::Scale3D>(pm, "scale", t);
    g.Centre = kcore::matl::TransformPoint3(g.Transformation, KtPoint3_32f(0.0f, 0.0f, 0.0f));
    std::array<KtPoint3_32f, 8> corners;
    // The bits of the index choose the sides: bit 0 for X, bit 1 for Y, bit 2 for Z. Corner 5, for
    // instance, is at +X, -Y, +Z. CuboidFaces receives the corners in this order.
    for (int i = 0; i < 8; ++i)
        corners[i] = kcore::matl::TransformPoint3(g.Transformation,
                                                  KtPoint3_32f((i & 1) ? g.HalfWidth : -g.HalfWidth,
                                                               (i & 2) ? g.HalfHeight : -g.HalfHeight,
                                                               (i & 4) ? g.HalfDepth : -g.HalfDepth));
    // The faces of the last step become the previous ones, and the older list is cleared and
    // refilled. Clearing before the swap would lose the last step.
    std::swap(g.PreviousFaces, g.CurrentFaces);
    g.CurrentFaces.Clear();
    detail::CuboidFaces(corners, g.CurrentFaces);
    // Has to follow every change of CurrentFaces; with an outdated reach the quick test would
    // dismiss segments that do hit the box.
    g.CurrentReach = lib::Intersection::ReachOf(g.CurrentFaces);
    // On the first Update there are no previous faces, so the loop does not run and the box counts
    // as unmoved.
    g.Moved = false;
    for (std::size_t i = 0; i < g.PreviousFaces.Count() && !g.Moved; ++i)
        g.Moved = !SameCorners(g.PreviousFaces[i], g.CurrentFaces[i]);
}

KtPoint3_32f CuboidCollider::Center() const {
    return geometry_->Centre;
}

namespace {
// A cheap comparison of the segment's bounding box with the reach of the faces, which spares most
// segments the exact test.
bool PassesBy(const KtPoint3_32f& a, const KtPoint3_32f& b, const lib::SegmentReach& reach) {
    return lib::Intersection::SegmentMissesReach(
        lib::Intersection::BoxOfSegment(lib::Widen(a), lib::Widen(b)), reach);
}
} // namespace

bool CuboidCollider::IsMasking(const KtPoint3_32f& a, const KtPoint3_32f& b) const {
    return !PassesBy(a, b, geometry_->CurrentReach) &&
           lib::Collision::IsMaskingCuboid(a, b, geometry_->CurrentFaces);
}

// A point is inside when it lies behind all six faces, give or take 0.01. For a box 200 wide
// around the origin, x = 100.005 still counts as inside and 100.02 does not. A face collapsed to
// no area has no usable normal, so such a box contains nothing.
bool CuboidCollider::IsInside(const KtPoint3_32f& point) const {
    const lib::KtPoint3_64f p = lib::Widen(point);
    for (const lib::Quad3D& face : geometry_->CurrentFaces)
        if (lib::IsNegligible(face.Normal) || lib::Intersection::SignedDistanceToQuad(p, face) > kSlack)
            return false;
    return true;
}

// Catches a particle that did not run into the box itself but was overtaken by a face between the
// last two updates. If the box has not moved, point and normal are left untouched.
bool CuboidCollider::SweptCollision(const KtPoint3_32f& position, KtPoint3_32f& point,
                                    KtVector3_32f& normal) const {
    return geometry_->Moved && lib::Collision::IsSweptByCuboid(position, geometry_->PreviousFaces,
                                                               geometry_->CurrentFaces, point, normal);
}

bool CuboidCollider::Collision(const KtPoint3_32f& a, const KtPoint3_32f& b, KtPoint3_32f& point,
                               KtVector3_32f& normal) const {
    // Worked out once and used twice, for the quick rejection and for the exact test.
    const auto box = lib::Intersection::BoxOfSegment(lib::Widen(a), lib::Widen(b));
    return !lib::Intersection::SegmentMissesReach(box, geometry_->CurrentReach) &&
           lib::Collision::IsCollidingWithCuboid(a, b, box, geometry_->CurrentFaces, point, normal);
}

// The distance to the nearest face plane, relative to the smallest half side: 0 at the surface and
// 1 in the middle. With half sides of 100, 50 and 100, a point 10 below a face gets 10 / 50 = 0.2.
// The distance has no sign, so points outside get a positive value as well.
float CuboidCollider::FallOff(const KtPoint3_32f& point) const {
    const Geometry& g = *geometry_;
    // Before the first Update there is nothing to measure, and the loop below would leave the
    // distance infinite.
    if (g.CurrentFaces.IsEmpty())
        return 0.0f;
    const float sx = float(g.Scale.X * 0.01) * g.HalfWidth;
    const float sy = float(g.Scale.Y * 0.01) * g.HalfHeight;
    const float sz = float(g.Scale.Z * 0.01) * g.HalfDepth;
    const float smallest = std::min({sx, sy, sz});
    // A box without volume (or mirrored by a negative scale) has no depth to measure against.
    if (!(smallest > 0.0f))
        return 0.0f;
    const lib::KtPoint3_64f p = lib::Widen(point);
    double nearest = std::numeric_limits<double>::infinity();
    for (const lib::Quad3D& face : g.CurrentFaces)
        nearest = std::min(nearest, std::fabs(lib::Intersection::SignedDistanceToQuad(p, face)));
    const float falloff = float(nearest) / smallest;
    // Dividing by a tiny half side can overflow; the result then becomes 0 instead of infinity.
    return std::isfinite(falloff) ? falloff : 0.0f;
}

// --- the layer collider --------------------------------------------------------------------------------

struct LayerCollider::Geometry {
    // The "layerID" for which Layer was last looked up; it tells LayerChanged when a new search is
    // due.
    KtID CachedLayerID;
    project::LayerPtr Layer;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    float MinimumX = 0.0f;
    float MinimumY = 0.0f;
    kcore::KtList<KtPoint3_32f> Corners;
    KtMatrix44_32f Transformation;
    // Whether the last Update found a usable transformation. While it is false the queries report
    // nothing, though the faces of the last good step are kept.
    bool Built = false;
    // Null until the second successful Update, as CurrentFace is until the first.
    std::shared_ptr<lib::Quad3D> PreviousFace;
    std::shared_ptr<lib::Quad3D> CurrentFace;
    KtPoint3_32f Centre;
    bool Infinite = false;
    bool Moved = false;
};

LayerCollider::LayerCollider() : geometry_(std::make_unique<Geometry>()) {
    PropertyManager& pm = Animation();
    detail::DeclareProperty(pm, "mask", false, PropertyManager::Animatable);
    detail::DeclareProperty(pm, "layerID", KtID(), PropertyManager::StaticSwitch);
    detail::DeclareProperty(pm, "infinite", false, PropertyManager::Animatable);
}

// Unlike the box, a copied layer collider starts with empty geometry and needs Initialize before
// it reports any contact.
LayerCollider::LayerCollider(const LayerCollider& other)
    : Collider(other), geometry_(std::make_unique<Geometry>()) {}
LayerCollider::~LayerCollider() = default;

ColliderPtr LayerCollider::Clone() const {
    return ColliderPtr(new LayerCollider(*this));
}

void LayerCollider::Serialize(void* doc, void* parent) const {
    SerializeKind(doc, parent, "LayerCollider", SERIALIZE_VERSION, kBaseTag);
}

// A layer unrolled in 3D has no single plane to collide with and counts as no selection.
bool LayerCollider::IsValidLayerSelected() const {
    return geometry_->Layer && geometry_->Layer->Dimensions() != project::LayerDimensions::Unrolled3D;
}

bool LayerCollider::LayerChanged() const {
    return detail::StaticValueOf<KtID>(Animation(), "layerID") != geometry_->CachedLayerID;
}

// Searches only when the property names another layer than last time. The ID is stored before the
// search, so an unsuccessful search is not repeated until the ID changes. Only asset, grade and
// text layers are accepted; for other types Layer stays null and the collider does nothing.
void LayerCollider::FindLayerInComposition(const std::shared_ptr<project::CompositionAsset>& composition) {
    if (!LayerChanged())
        return;
    Geometry& g = *geometry_;
    g.CachedLayerID = detail::StaticValueOf<KtID>(Animation(), "layerID");
    g.Layer.reset();
    if (!composition)
        return;
    for (const project::LayerPtr& layer : composition->Layers()) {
        if (!layer || layer->ID() != g.CachedLayerID)
            continue;
        const project::LayerType type = layer->Type();
        if (type == project::LayerType::AssetLayer || type == project::LayerType::GradeLayer ||
            type == project::LayerType::TextLayer)
            g.Layer = layer;
    }
}

void LayerCollider::LayerWidthAndHeight(const std::shared_ptr<project::Project>& project) {
    Geometry& g = *geometry_;
    if (!g.Layer) {
        g.Width = g.Height = 0;
        return;
    }
    detail::LayerContentSize(project, g.Layer, g.Width, g.Height);
}

void LayerCollider::LayerMinCoordinates() {
    const kcore::matl::KtPoint2_32f minimum = detail::LayerContentMinimum(geometry_->Layer);
    geometry_->MinimumX = minimum.x;
    geometry_->MinimumY = minimum.y;
}

namespace {
// Goes around the rectangle from corner to corner. Update relies on this order when it builds the
// face.
void AppendRectangle(kcore::KtList<KtPoint3_32f>& corners, float x, float y, float w, float h) {
    corners.Append(KtPoint3_32f(x, y, 0.0f));
    corners.Append(KtPoint3_32f(x + w, y, 0.0f));
    corners.Append(KtPoint3_32f(x + w, y + h, 0.0f));
    corners.Append(KtPoint3_32f(x, y + h, 0.0f));
}
} // namespace

// The layer's content before its filters, which is what Update uses for collisions.
void LayerCollider::LayerCoordinatesPreFilters() {
    Geometry& g = *geometry_;
    g.Corners.Clear();
    if (g.Layer)
        AppendRectangle(g.Corners, g.MinimumX, g.MinimumY, float(g.Width), float(g.Height));
}

// Filters can enlarge a layer and shift its origin. Content from 0 to 100 with an offset of 10 and
// a filtered width of 120 gives corners from -10 to 110.
void LayerCollider::LayerCoordinatesPostFilters(const std::shared_ptr<project::Project>& project,
                                                double time) {
    Geometry& g = *geometry_;
    g.Corners.Clear();
    if (!g.Layer)
        return;
    kcore::matl::KtPoint2_32f offset(0.0f, 0.0f);
    int width = g.Width, height = g.Height;
    detail::LayerPostFilterDimensions(project, g.Layer, time, offset, width, height);
    AppendRectangle(g.Corners, g.MinimumX - offset.x, g.MinimumY - offset.y, float(width), float(height));
}

// Refers to the live list, which the next Update or corner calculation overwrites.
const kcore::KtList<KtPoint3_32f>& LayerCollider::ContentCorners() const {
    return geometry_->Corners;
}

// Maps the layer's coordinates into those of the effect layer, where the particles move: out of
// the layer into the world, then back through the inverse of the effect's own transformation. On
// failure it returns the identity, so callers need "built" to tell that from a real result.
KtMatrix44_32f LayerCollider::Transformation(const std::shared_ptr<project::Project>& project,
                                             const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                             double time, bool& built) const {
    built = false;
    if (!IsValidLayerSelected() || !effectLayer)
        return KtMatrix44_32f();
    const int t = lib::TruncToInt32(time);
    KtMatrix44_32f effectWorld = effectLayer->WorldTransformationAtTime(t, project, false);
    // An exactly singular matrix pauses the collider. So does one whose determinant is not finite (a
    // scale that is not a number, or so large that the determinant overflows): it has no inverse in
    // single precision either, and inverting it would throw out of a simulation step.
    if (!effectWorld.IsInvertible())
        return KtMatrix44_32f();
    built = true;
    effectWorld.Invert();
    // The two layers can start at different times, so the collider layer is sampled at its own
    // time, not the effect's.
    const int layerTime = effectLayer->RelativeTimeToLayerRelativeTime(t, geometry_->Layer, project);
    return effectWorld * geometry_->Layer->WorldTransformationAtTime(layerTime, project, false);
}

// Drops the flag: an identity from here can also mean that there is no usable layer.
KtMatrix44_32f LayerCollider::TransformationAtTime(const std::shared_ptr<project::Project>& project,
                                                   const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                                   double time) const {
    bool built = false;
    return Transformation(project, effectLayer, time, built);
}

// The order matters: size and minimum are read from the layer just found, and Update builds the
// face from them. Update does not read them again, so a change in the layer's size takes effect
// only with the next Initialize.
void LayerCollider::Initialize(const std::shared_ptr<project::Project>& project,
                               const std::shared_ptr<project::CompositionAsset>& composition,
                               const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    FindLayerInComposition(composition);
    LayerWidthAndHeight(project);
    LayerMinCoordinates();
    Update(project, effectLayer, time);
}

void LayerCollider::Update(const std::shared_ptr<project::Project>& project,
                           const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) {
    if (!IsValidLayerSelected())
        return;
    Geometry& g = *geometry_;
    bool built = false;
    const KtMatrix44_32f m = Transformation(project, effectLayer, time, built);
    // After a pause the face of the last good step becomes the previous one, so the next good
    // Update compares across the gap.
    g.Built = built;
    if (!built)
        return;
    g.Transformation = m;
    const KtPoint3_32f origin = kcore::matl::TransformPoint3(m, KtPoint3_32f(0.0f, 0.0f, 0.0f));
    g.Centre = KtPoint3_32f(origin.x + 0.5f * float(g.Width), origin.y + 0.5f * float(g.Height), origin.z);
    // Always yields four corners here, because Update has already returned if there is no layer.
    LayerCoordinatesPreFilters();
    std::array<KtPoint3_32f, 4> c;
    for (int i = 0; i < 4; ++i)
        c[i] = kcore::matl::TransformPoint3(m, g.Corners[i]);
    g.PreviousFace = g.CurrentFace;
    // Starting at another corner keeps the direction of travel around the rectangle, and with it
    // the side the normal points to. A new object is needed each time, since PreviousFace still
    // shares the old one.
    g.CurrentFace = std::make_shared<lib::Quad3D>(c[3], c[0], c[1], c[2]);
    g.Moved = g.PreviousFace && !SameCorners(*g.PreviousFace, *g.CurrentFace);
    g.Infinite = detail::ValueAt<bool>(Animation(), "infinite", lib::TruncToInt32(time));
}

// Works from one side only: a segment that does not approach the face is dismissed before any
// crossing is computed. Point and normal are written only on a hit.
bool LayerCollider::Collision(const KtPoint3_32f& a, const KtPoint3_32f& b, KtPoint3_32f& point,
                              KtVector3_32f& normal) const {
    const Geometry& g = *geometry_;
    if (!IsValidLayerSelected() || !g.Built || !g.CurrentFace)
        return false;
    const lib::KtPoint3_64f A = lib::Widen(a), B = lib::Widen(b);
    if (!lib::Collision::IsApproachingFace(A, B, *g.CurrentFace))
        return false;
    lib::PointList hits;
    if (g.Infinite)
        SegmentThroughPlane(A, B, *g.CurrentFace, hits);
    else
        lib::Intersection::SegmentIntersectingQuad(A, B, *g.CurrentFace, hits);
    if (hits.IsEmpty())
        return false;
    // Keeps the crossing closest to a, the start of the movement, because that is where the
    // particle arrives first.
    std::size_t nearest = 0;
    float distance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < hits.Count(); ++i) {
        const float d =
            (KtVector3_32f(a.x, a.y, a.z) - KtVector3_32f(hits[i].x, hits[i].y, hits[i].z)).Length();
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    point = hits[nearest];
    normal = lib::Narrow(g.CurrentFace->Normal);
    return true;
}

// Hides from both sides: unlike Collision it does not ask whether the segment approaches the face,
// only whether it crosses.
bool LayerCollider::IsMasking(const KtPoint3_32f& a, const KtPoint3_32f& b) const {
    const Geometry& g = *geometry_;
    if (!IsValidLayerSelected() || !g.Built || !g.CurrentFace || !g.CurrentFace->HasUnitNormal())
        return false;
    lib::PointList hits;
    const lib::KtPoint3_64f A = lib::Widen(a), B = lib::Widen(b);
    return g.Infinite ? SegmentThroughPlane(A, B, *g.CurrentFace, hits)
                      : lib::Intersection::SegmentIntersectingQuad(A, B, *g.CurrentFace, hits);
}

bool LayerCollider::SweptCollision(const KtPoint3_32f& position, KtPoint3_32f& point,
                                   KtVector3_32f& normal) const {
    const Geometry& g = *geometry_;
    if (!IsValidLayerSelected() || !g.Built || !g.Moved || !g.PreviousFace || !g.CurrentFace)
        return false;
    const lib::Quad3D& previous = *g.PreviousFace;
    const lib::Quad3D& current = *g.CurrentFace;
    if (!g.Infinite) {
        if (!lib::Collision::IsSweptByQuad(position, previous, current, point))
            return false;
    } else {
        // The plane test below needs a true distance on both faces, which only a unit normal
        // gives.
        if (!previous.HasUnitNormal() || !current.HasUnitNormal())
            return false;
        const lib::KtPoint3_64f p = lib::Widen(position);
        const double before = lib::Intersection::SignedDistanceToQuad(p, previous);
        const double now = lib::Intersection::SignedDistanceToQuad(p, current);
        // The point must have been in front of the old plane and be behind the new one, each
        // within 0.01. A plane that passes it from back to front does not count.
        if (!(before >= -kSlack && now <= kSlack))
            return false;
        // Puts the particle back on the plane: at a distance of -3 it is moved 3 along the normal,
        // to a distance of 0.
        const double push = std::fabs(now);
        const lib::KtVector3_64f& n = current.Normal;
        point = lib::Narrow(lib::KtPoint3_64f(p.x + push * n.x, p.y + push * n.y, p.z + push * n.z));
    }
    normal = lib::Narrow(current.Normal);
    return true;
}

KtPoint3_32f LayerCollider::Center() const {
    if (!IsValidLayerSelected() || !geometry_->Built)
        return KtPoint3_32f(0.0f, 0.0f, 0.0f);
    return geometry_->Centre;
}

// A flat layer encloses no space.
bool LayerCollider::IsInside(const KtPoint3_32f&) const {
    return false;
}

// Without an inside there is no depth to weaken the effect by, so it keeps its full strength.
float LayerCollider::FallOff(const KtPoint3_32f&) const {
    return 1.0f;
}

} // namespace oxel::pyrel
