#pragma once
// Emitter shapes: the region in which an emitter system's particles are born. Five kinds (point,
// circle, quad, sphere, cuboid) sample a point of their unit-size form from a particle seed, and
// the shape's matrix at a time brings it to its size, orientation and place. A shape may follow a
// layer of the composition named by its static "layerID": the chosen-layer cache, filled at each
// simulation reset, attaches the matrix to that layer's centre.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/Part.h>
#include <pyrel/PyrelApi.h>

#include <cstdint>
#include <memory>

namespace oxel::project {
class AbstractLayer;
class CompositionAsset;
class Effect3DLayer;
class Project;
} // namespace oxel::project

namespace oxel::pyrel {

class EmitterShape;
using EmitterShapePtr = std::shared_ptr<EmitterShape>;

class PYREL_API EmitterShape : public Part {
public:
    enum ShapeType : std::int32_t {
        Point = 0,
        Circle = 1,
        Quad = 2,
        Sphere = 3,
        Cuboid = 4,
    };

    // A new shape of that kind with its default properties; an empty pointer for any other value.
    static EmitterShapePtr Create(ShapeType type);
    // Reads the holder's "EmitterShape" wrapper (a const QDomElement*): a new shape of the kind that
    // its first child element names exactly, read from that element with a cleared chosen layer; an
    // empty pointer when the wrapper has no child element or the tag names no kind.
    static EmitterShapePtr CreateFromXmlElement(const void* wrapper);

    ~EmitterShape() override;

    virtual ShapeType Type() const = 0;
    // Appends the kind's element with "BaseEmitterShape" inside. doc is a QDomDocument*, parent a
    // QDomNode* (the holder's "EmitterShape" wrapper).
    virtual void Serialize(void* doc, void* parent) const = 0;
    // A shape of the same kind: fresh identity, same holder, copied properties, empty chosen layer.
    virtual EmitterShapePtr Clone() const = 0;

    // The birth point of the unit-size shape for a particle seed: the kind's sample for seed + 3
    // (wrapping). Reads only "boundary"; a value of another kind throws boost::bad_get.
    kcore::matl::KtPoint3_32f UnitPosition(std::uint32_t seed) const;
    // The shape in the effect layer's space at a time (ms). With a chosen layer, an effect layer and
    // an invertible effect-layer matrix W: W^-1 . (chosen layer's world matrix at its own time) .
    // T(layer centre) . the shape's matrix; otherwise the shape's matrix alone. guard replaces zero
    // scales and sizes by 0.00001 here and in the layers' matrices.
    kcore::matl::KtMatrix44_32f
    TransformationAtTime(const std::shared_ptr<project::Project>& project,
                         const std::shared_ptr<project::Effect3DLayer>& effectLayer, double time,
                         bool guard) const;
    // Looks the layer named by "layerID" up in the composition when "layerID" changed since the last
    // call, then measures it (size, and a text layer's corner).
    void InitializeChosenLayer(const std::shared_ptr<project::Project>& project,
                               const std::shared_ptr<project::CompositionAsset>& composition);

protected:
    EmitterShape();
    EmitterShape(const EmitterShape& source);

    // The kind's property set, in table order: the six of every kind, then scale, sizes and
    // "boundary" where the kind has them.
    void DeclareProperties(bool scaled, bool radius, bool widthAndHeight, bool depth);
    // The matrix of every kind: T(position) . R(orientation) . Rx . Ry . Rz . scale . size, with the
    // kind's scale and size factors (Type() decides which).
    kcore::matl::KtMatrix44_32f ShapeMatrix(double time, bool guard) const;
    // The static "boundary" switch.
    bool Boundary() const;

private:
    friend struct PyrelTestAccess;

    // Reads the kind's element (a const QDomElement*) into this shape.
    virtual void Deserialize(const void* element);
    // The kind's sample of its unit-size form for exactly this seed.
    virtual kcore::matl::KtPoint3_32f ShapeUnitPosition(std::uint32_t seed) const = 0;
    // The shape's own matrix at a time (ms, truncated to whole ms).
    virtual kcore::matl::KtMatrix44_32f ShapeTransformationAtTime(double time, bool guard) const = 0;

    // The chosen layer's size and corner after its effects at a time; without a chosen layer the
    // out-parameters are left as they are.
    void ChosenLayerDimensionsPostFilters(const std::shared_ptr<project::Project>& project, double time,
                                          int& width, int& height, kcore::matl::KtPoint2_32f& minimum) const;
    bool LayerChanged() const;
    void FindLayerInComposition(const std::shared_ptr<project::CompositionAsset>& composition);
    void LayerWidthAndHeight(const std::shared_ptr<project::Project>& project);
    void LayerMinCoordinates();

    struct ChosenLayer;
    std::unique_ptr<ChosenLayer> chosen_;
};

#define PYREL_SHAPE_KIND(Kind, Value)                                                                        \
    class PYREL_API Kind final : public EmitterShape {                                                       \
    public:                                                                                                  \
        static constexpr unsigned SERIALIZE_VERSION = 0;                                                     \
        ShapeType Type() const override { return Value; }                                                    \
        void Serialize(void* doc, void* parent) const override;                                              \
        EmitterShapePtr Clone() const override;                                                              \
                                                                                                             \
    private:                                                                                                 \
        friend class EmitterShape;                                                                           \
        Kind();                                                                                              \
        Kind(const Kind&) = default;                                                                         \
        kcore::matl::KtPoint3_32f ShapeUnitPosition(std::uint32_t seed) const override;                      \
        kcore::matl::KtMatrix44_32f ShapeTransformationAtTime(double time, bool guard) const override;       \
    };

// The origin.
PYREL_SHAPE_KIND(PointEmitter, Point)
// The disc of radius 1 in the x-y plane; its outline with "boundary".
PYREL_SHAPE_KIND(CircleEmitter, Circle)
// The square of side 1 in the x-y plane, centred on the origin; its outline with "boundary".
PYREL_SHAPE_KIND(QuadEmitter, Quad)
// The ball of radius 1; its surface with "boundary".
PYREL_SHAPE_KIND(SphereEmitter, Sphere)
// The cube of side 1 centred on the origin; its faces with "boundary".
PYREL_SHAPE_KIND(CuboidEmitter, Cuboid)
#undef PYREL_SHAPE_KIND

} // namespace oxel::pyrel
