// The readers of the polymorphic parts an emitter or particle system holds: emitter shapes,
// direction strategies and frame strategies. Each wrapper holds one kind element named after its
// class; the kind tables list the tags in the order of the kind numbers.

#include "ElementReading.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/FrameStrategy.h>

namespace oxel::pyrel {

namespace {

// Each index is used both ways: "QuadEmitter" at index 2 is cast to ShapeType 2 when reading, and
// a shape whose Type() is 2 looks up that same tag. A new tag therefore has to stand at the
// position of its enum value.
constexpr const char* kShapeKinds[] = {"PointEmitter", "CircleEmitter", "QuadEmitter", "SphereEmitter",
                                       "CuboidEmitter"};
// StrategyType numbers of DirectionStrategy index this table, so "DiscDirectionStrategy" has to
// stay at position 3.
constexpr const char* kDirectionKinds[] = {"ConeDirectionStrategy",    "OutwardsDirectionStrategy",
                                           "InwardsDirectionStrategy", "DiscDirectionStrategy",
                                           "RandomDirectionStrategy",  "TargetDirectionStrategy"};
constexpr const char* kFrameKinds[] = {"SpecificFrameStrategy", "RandomFrameStrategy"};

} // namespace

EmitterShapePtr EmitterShape::CreateFromXmlElement(const void* wrapper) {
    QDomElement element;
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kShapeKinds, element);
    // A negative kind gives a null pointer and not an exception, so callers have to test the
    // result.
    if (kind < 0)
        return nullptr;
    EmitterShapePtr shape = Create(static_cast<ShapeType>(kind));
    // Deserialize gets the kind element, not the wrapper around it.
    shape->Deserialize(&element);
    return shape;
}

// The expected tag comes from the object's own Type(), so the object must already be of the kind
// that the element names.
void EmitterShape::Deserialize(const void* element) {
    ReadKindElement(element, kShapeKinds[Type()], "BaseEmitterShape");
}

DirectionStrategyPtr DirectionStrategy::CreateFromXmlElement(const void* wrapper) {
    QDomElement element;
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kDirectionKinds, element);
    if (kind < 0)
        return nullptr;
    DirectionStrategyPtr strategy = Create(static_cast<StrategyType>(kind));
    strategy->Deserialize(&element);
    return strategy;
}

// element must point to a QDomElement holding the tag of this strategy's Type().
void DirectionStrategy::Deserialize(const void* element) {
    ReadKindElement(element, kDirectionKinds[Type()], "BaseDirectionStrategy");
}

FrameStrategyPtr FrameStrategy::CreateFromXmlElement(const void* wrapper) {
    QDomElement element;
    const int kind = detail::KindIndex(*static_cast<const QDomElement*>(wrapper), kFrameKinds, element);
    // No strategy has been made yet at this point, so nothing has to be undone.
    if (kind < 0)
        return nullptr;
    FrameStrategyPtr strategy = Create(static_cast<StrategyType>(kind));
    strategy->Deserialize(&element);
    return strategy;
}

void FrameStrategy::Deserialize(const void* element) {
    ReadKindElement(element, kFrameKinds[Type()], "BaseFrameStrategy");
}

} // namespace oxel::pyrel
