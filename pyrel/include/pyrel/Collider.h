#pragma once
// Colliders: the region in which a force acts and the surface a deflector bounces particles off.
// Three kinds: the global collider (all of space), the cuboid collider (a box placed by its own
// properties) and the layer collider (the rectangle of a layer of the composition, named by its
// static "layerID"). The simulation prepares a collider at every start, brings it to the time of
// every step, and asks it geometric questions, which are const.

#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>

namespace oxel::project {
class CompositionAsset;
class Effect3DLayer;
class Project;
} // namespace oxel::project

namespace oxel::pyrel {

class Collider;
class Deflector;
class Force;
using ColliderPtr = std::shared_ptr<Collider>;

class PYREL_API Collider : public Part {
public:
    enum ShapeType : std::int32_t {
        Global = 0,
        Cuboid = 1,
        Layer = 2,
    };

    // A new collider of that kind with its default properties; an empty pointer for any other value.
    static ColliderPtr Create(ShapeType type);
    // Reads the holder's "Collider" wrapper (a const QDomElement*): a new collider of the kind that
    // its first child element names exactly, read from that element; an empty pointer when the
    // wrapper has no child element or the tag names no kind. A read collider holds exactly the
    // properties of its file.
    static ColliderPtr CreateFromXmlElement(const void* wrapper);

    ~Collider() override;

    virtual ShapeType Type() const = 0;
    // Prepares the geometry for a simulation run starting at time (ms).
    virtual void Initialize(const std::shared_ptr<project::Project>& project,
                            const std::shared_ptr<project::CompositionAsset>& composition,
                            const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) = 0;
    // Brings the geometry to the time (ms) of a simulation step.
    virtual void Update(const std::shared_ptr<project::Project>& project,
                        const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) = 0;
    virtual kcore::matl::KtMatrix44_32f
    TransformationAtTime(const std::shared_ptr<project::Project>& project,
                         const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) const = 0;
    virtual kcore::matl::KtPoint3_32f Center() const = 0;
    // Whether the segment from a to b is hidden by the collider (the renderer's mask).
    virtual bool IsMasking(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b) const = 0;
    virtual bool IsInside(const kcore::matl::KtPoint3_32f& point) const = 0;
    // True when the collider moved over the point during its last update; then point and normal
    // give where the particle is put back and the surface normal there.
    virtual bool SweptCollision(const kcore::matl::KtPoint3_32f& position, kcore::matl::KtPoint3_32f& point,
                                kcore::matl::KtVector3_32f& normal) const = 0;
    // True when the segment from a to b meets the surface; then the contact point and its normal.
    virtual bool Collision(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b,
                           kcore::matl::KtPoint3_32f& point, kcore::matl::KtVector3_32f& normal) const = 0;
    // How much of a force acts at the point, 0 to 1.
    virtual float FallOff(const kcore::matl::KtPoint3_32f& point) const = 0;
    // Appends the kind's element with "BaseCollider" inside. doc is a QDomDocument*, parent a
    // QDomNode* (the holder's "Collider" wrapper).
    virtual void Serialize(void* doc, void* parent) const = 0;
    // Reads the kind's element (a const QDomElement*) with its "BaseCollider" into this collider.
    virtual void Deserialize(const void* element);

protected:
    Collider() = default;
    // A fresh identity, the same holder, copied properties.
    Collider(const Collider&) = default;

private:
    friend class pyrel::Deflector;
    friend class pyrel::Force;
    friend struct PyrelGeometryTestAccess;
    // A collider of the same kind, with the same properties and geometry state.
    virtual ColliderPtr Clone() const = 0;
};

// All of space: every point is inside, every question answers yes, the outputs stay untouched.
class PYREL_API GlobalCollider final : public Collider {
public:
    static constexpr unsigned SERIALIZE_VERSION = 0;
    ShapeType Type() const override { return Global; }
    void Initialize(const std::shared_ptr<project::Project>& project,
                    const std::shared_ptr<project::CompositionAsset>& composition,
                    const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) override;
    void Update(const std::shared_ptr<project::Project>& project,
                const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) override;
    kcore::matl::KtMatrix44_32f
    TransformationAtTime(const std::shared_ptr<project::Project>& project,
                         const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                         double time) const override;
    kcore::matl::KtPoint3_32f Center() const override;
    bool IsMasking(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b) const override;
    bool IsInside(const kcore::matl::KtPoint3_32f& point) const override;
    bool SweptCollision(const kcore::matl::KtPoint3_32f& position, kcore::matl::KtPoint3_32f& point,
                        kcore::matl::KtVector3_32f& normal) const override;
    bool Collision(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b,
                   kcore::matl::KtPoint3_32f& point, kcore::matl::KtVector3_32f& normal) const override;
    float FallOff(const kcore::matl::KtPoint3_32f& point) const override;
    void Serialize(void* doc, void* parent) const override;

private:
    friend class Collider;
    GlobalCollider() = default;
    GlobalCollider(const GlobalCollider&) = default;
    ColliderPtr Clone() const override;
};

#define PYREL_COLLIDER_QUERIES                                                                               \
    void Initialize(const std::shared_ptr<project::Project>& project,                                        \
                    const std::shared_ptr<project::CompositionAsset>& composition,                           \
                    const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) override;       \
    void Update(const std::shared_ptr<project::Project>& project,                                            \
                const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) override;           \
    kcore::matl::KtMatrix44_32f TransformationAtTime(                                                        \
        const std::shared_ptr<project::Project>& project,                                                    \
        const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time) const override;             \
    kcore::matl::KtPoint3_32f Center() const override;                                                       \
    bool IsMasking(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b) const override;   \
    bool IsInside(const kcore::matl::KtPoint3_32f& point) const override;                                    \
    bool SweptCollision(const kcore::matl::KtPoint3_32f& position, kcore::matl::KtPoint3_32f& point,         \
                        kcore::matl::KtVector3_32f& normal) const override;                                  \
    bool Collision(const kcore::matl::KtPoint3_32f& a, const kcore::matl::KtPoint3_32f& b,                   \
                   kcore::matl::KtPoint3_32f& point, kcore::matl::KtVector3_32f& normal) const override;     \
    float FallOff(const kcore::matl::KtPoint3_32f& point) const override;                                    \
    void Serialize(void* doc, void* parent) const override;

// A box in the effect's own space, placed by "position", "orientation", "rotationX/Y/Z" and "scale"
// (percent), "width", "height" and "depth" (200 each by default). Every Update rebuilds its six faces
// and keeps those of the update before, so that a moving box also sweeps particles along.
class PYREL_API CuboidCollider final : public Collider {
public:
    static constexpr unsigned SERIALIZE_VERSION = 0;
    ~CuboidCollider() override;
    ShapeType Type() const override { return Cuboid; }
    // Initialize runs an Update. TransformationAtTime is T(position) . R(orientation) . Rx . Ry . Rz .
    // S(scale / 100), with every angle negated. IsInside is true on the inner side of all six faces
    // (0.01 of slack) and before the first update; FallOff is the distance to the nearest face plane
    // over the smallest scaled half size (1 at the centre, 0 on a face), and 0 before the first update
    // or for a box without volume. SweptCollision answers only when the last update moved the box.
    PYREL_COLLIDER_QUERIES

private:
    friend class Collider;
    friend struct PyrelGeometryTestAccess;
    struct Geometry;
    CuboidCollider();
    // A fresh identity, copied properties and the whole working state.
    CuboidCollider(const CuboidCollider& other);
    ColliderPtr Clone() const override;
    std::unique_ptr<Geometry> geometry_;
};

// The rectangle of the asset, grade or text layer that the static "layerID" names, followed through
// the layer's animation into the effect layer's space; with "infinite" its whole plane. Particles
// bounce off its front (the layer's +z side) only; it contains no point, so a force never acts in it.
// Initialize looks the layer up (again only after "layerID" changed) and measures it; every Update
// rebuilds the face and keeps the one before. Without a usable layer, or while the effect layer's
// matrix is singular, every question answers false and Center (0, 0, 0).
class PYREL_API LayerCollider final : public Collider {
public:
    static constexpr unsigned SERIALIZE_VERSION = 0;
    ~LayerCollider() override;
    ShapeType Type() const override { return Layer; }
    PYREL_COLLIDER_QUERIES

private:
    friend class Collider;
    friend struct PyrelGeometryTestAccess;
    struct Geometry;
    LayerCollider();
    // A fresh identity and copied properties; the working state starts over (the copy finds its layer
    // at its next Initialize).
    LayerCollider(const LayerCollider& other);
    ColliderPtr Clone() const override;

    bool IsValidLayerSelected() const;
    bool LayerChanged() const;
    void FindLayerInComposition(const std::shared_ptr<project::CompositionAsset>& composition);
    void LayerWidthAndHeight(const std::shared_ptr<project::Project>& project);
    void LayerMinCoordinates();
    // The content's corners in layer coordinates, before or after the layer's effects at a time; Update
    // uses the form before them.
    void LayerCoordinatesPreFilters();
    void LayerCoordinatesPostFilters(const std::shared_ptr<project::Project>& project, double time);
    // The corners the last of the two made.
    const kcore::KtList<kcore::matl::KtPoint3_32f>& ContentCorners() const;
    // The chosen layer's world matrix in the effect layer's space; built is false (and the matrix the
    // identity) when the effect layer's matrix is singular.
    kcore::matl::KtMatrix44_32f Transformation(const std::shared_ptr<project::Project>& project,
                                               const std::shared_ptr<project::Effect3DLayer>& effectLayer,
                                               double time, bool& built) const;

    std::unique_ptr<Geometry> geometry_;
};
#undef PYREL_COLLIDER_QUERIES

} // namespace oxel::pyrel
