// Every part kind writes its own element with the base element inside, and nothing else.

#include "PyrelTestSupport.h"

namespace pyreltest {
namespace {

// What the XML of one part contained: the tags of the kind and base elements, and the property
// tags in document order. They are copied into strings, so they outlast the document in Write.
struct Written {
    std::string kind;
    std::string base;
    std::vector<std::string> properties;
};

// Checks here what is the same for each kind and returns what differs, so that the caller can
// compare it with its table.
template <typename PartPtr> Written Write(const PartPtr& part) {
    QDomDocument doc;
    const QDomElement kind = WrittenPart(doc, part);
    EXPECT_EQ(kind.attribute("Version"), "0") << kind.tagName().toStdString();
    // Exactly one child is expected, which also makes the firstChildElement below the base element
    // and not just one of several.
    EXPECT_EQ(ChildTags(kind).size(), 1u) << kind.tagName().toStdString();
    const QDomElement base = kind.firstChildElement();
    EXPECT_EQ(base.attribute("Version"), "0");
    // Comparing whole vectors fixes the order as well as the names, and an additional element
    // would fail too.
    EXPECT_EQ(ChildTags(base), (std::vector<std::string>{"ID", "ParentID", "PropertyManager"}));
    EXPECT_EQ(ChildText(base, "ID"), part->ID().ToStdString());
    EXPECT_EQ(ChildText(base, "ParentID"), part->ParentID().ToStdString());
    return {kind.tagName().toStdString(), base.tagName().toStdString(),
            ChildTags(base.firstChildElement("PropertyManager"))};
}

TEST(PartWriter, EveryKindWritesItsElementAroundTheBaseElement) {
    struct Case {
        // Filled in by Write while the table is built; the fields below it are the expected
        // values.
        Written written;
        std::string kind, base;
        std::size_t properties;
    };
    const KtID holder = KtID::Generate();
    // Sets the holder and returns the same part, so the call fits inside Write. One part of each
    // role goes through it and the others keep the holder they were created with.
    auto held = [&](auto part) {
        part->SetParentID(holder);
        return part;
    };
    // The expectations inside Write run while this list is initialised, before the loop starts.
    // The last number is the count of properties: a quad emitter has the six common to emitter
    // shapes plus scale, scaleLinked, width, height and boundary, which makes 11.
    const std::vector<Case> cases = {
        {Write(held(EmitterShape::Create(EmitterShape::Point))), "PointEmitter", "BaseEmitterShape", 6},
        {Write(EmitterShape::Create(EmitterShape::Sphere)), "SphereEmitter", "BaseEmitterShape", 10},
        {Write(EmitterShape::Create(EmitterShape::Quad)), "QuadEmitter", "BaseEmitterShape", 11},
        {Write(EmitterShape::Create(EmitterShape::Cuboid)), "CuboidEmitter", "BaseEmitterShape", 12},
        {Write(held(DirectionStrategy::Create(DirectionStrategy::Cone))), "ConeDirectionStrategy",
         "BaseDirectionStrategy", 5},
        {Write(DirectionStrategy::Create(DirectionStrategy::Outwards)), "OutwardsDirectionStrategy",
         "BaseDirectionStrategy", 0},
        {Write(DirectionStrategy::Create(DirectionStrategy::Inwards)), "InwardsDirectionStrategy",
         "BaseDirectionStrategy", 0},
        {Write(DirectionStrategy::Create(DirectionStrategy::Disc)), "DiscDirectionStrategy",
         "BaseDirectionStrategy", 5},
        {Write(DirectionStrategy::Create(DirectionStrategy::Random)), "RandomDirectionStrategy",
         "BaseDirectionStrategy", 1},
        {Write(DirectionStrategy::Create(DirectionStrategy::Target)), "TargetDirectionStrategy",
         "BaseDirectionStrategy", 1},
        {Write(held(FrameStrategy::Create(FrameStrategy::Specific))), "SpecificFrameStrategy",
         "BaseFrameStrategy", 1},
        {Write(FrameStrategy::Create(FrameStrategy::Random)), "RandomFrameStrategy", "BaseFrameStrategy", 1},
        {Write(held(Collider::Create(Collider::Global))), "GlobalCollider", "BaseCollider", 0},
        {Write(Collider::Create(Collider::Cuboid)), "CuboidCollider", "BaseCollider", 11},
        {Write(Collider::Create(Collider::Layer)), "LayerCollider", "BaseCollider", 3},
        {Write(held(ForceStrategy::Create(ForceStrategy::Directional))), "DirectionalForceStrategy",
         "BaseForceStrategy", 5},
        {Write(ForceStrategy::Create(ForceStrategy::Attraction)), "AttractionForceStrategy",
         "BaseForceStrategy", 1},
        {Write(ForceStrategy::Create(ForceStrategy::Detraction)), "DetractionForceStrategy",
         "BaseForceStrategy", 1},
        {Write(ForceStrategy::Create(ForceStrategy::Turbulence)), "TurbulenceForceStrategy",
         "BaseForceStrategy", 3},
    };
    // Only the number of properties is compared here. The streamed kind tells which row failed, as
    // the loop sets no trace.
    for (const Case& c : cases) {
        EXPECT_EQ(c.written.kind, c.kind);
        EXPECT_EQ(c.written.base, c.base) << c.kind;
        EXPECT_EQ(c.written.properties.size(), c.properties) << c.kind;
    }
}

} // namespace
} // namespace pyreltest
