// The readers of the polymorphic parts: the wrapper picks the kind by its first child element, the
// kind and base elements are checked, and each kind requires the properties its constructor
// declares, in order and of the declared value kind.

#include "ReaderTestSupport.h"

namespace pyreltest {
namespace {

// Writes part into a wrapper, lets edit change the kind element, and reads the wrapper back.
template <typename Role>
std::string ReadBack(const std::shared_ptr<Role>& part, const std::function<void(QDomElement)>& edit,
                     std::shared_ptr<Role>* read = nullptr) {
    // Serialize is given the node to append under, so wrapper plays the enclosing element that
    // CreateFromXmlElement expects, with the kind element as its first child.
    QDomDocument doc;
    QDomElement wrapper = doc.createElement("Wrapper");
    doc.appendChild(wrapper);
    QDomNode node = wrapper;
    part->Serialize(&doc, &node);
    // QDomElement is passed by value, yet its copies share one underlying node. Whatever edit
    // changes through its copy is therefore seen by the read below.
    edit(wrapper.firstChildElement());
    // The reader runs inside the callback so that an exception it throws becomes text. The tests
    // compare that text with "read", "runtime empty" or "code 9 " and a property name.
    return Outcome([&] {
        std::shared_ptr<Role> result = Role::CreateFromXmlElement(&wrapper);
        // An unknown kind comes back as a null pointer and not as an exception. Throwing here
        // gives that case its own text, "runtime empty", so it can't be mistaken for a successful
        // read.
        if (!result)
            throw std::runtime_error("empty");
        // Reached only with a non-null part, so after a failed read the caller's pointer keeps its
        // former value.
        if (read)
            *read = result;
    });
}

// Every kind's required properties, in the order they are tested.
struct KindCase {
    // Does one write, edit and read for this kind and returns the outcome text. The std::function
    // hides the role type, which lets emitter shapes, colliders and strategies share one vector.
    std::function<std::string(const std::function<void(QDomElement)>&)> read;
    std::string name;
    // Order matters: the front entry is the name expected when no property is left, and the back
    // entry is the one that gets a value of the wrong kind.
    std::vector<std::string> required;
};

// Role can't be deduced from the arguments and must be spelled out by the caller, while Kind
// follows from the enumerator. The callback captures just the kind and creates a new part on each
// call, so an edit in one round can't affect the next.
template <typename Role, typename Kind>
KindCase Case(Kind kind, std::string name, std::vector<std::string> keys) {
    return {
        [kind](const std::function<void(QDomElement)>& edit) { return ReadBack(Role::Create(kind), edit); },
        std::move(name), std::move(keys)};
}

std::vector<KindCase> AllKinds() {
    // The six properties shared by the emitter shapes. PointEmitter needs no others; the other
    // shapes add their own after these.
    const std::vector<std::string> located = {"layerID",   "position",  "orientation",
                                              "rotationX", "rotationY", "rotationZ"};
    // keys is taken by value, so the names are appended to a copy and located keeps its six
    // entries. For the circle, six plus four gives ten names, with "layerID" still in front.
    auto with = [](std::vector<std::string> keys, std::initializer_list<const char*> more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    // Shared by the cone and the disc. The directional force starts with the same four names but
    // ends in "strength", so it has a list of its own.
    const std::vector<std::string> angular = {"orientation", "rotationX", "rotationY", "rotationZ", "radius"};
    return {
        Case<EmitterShape>(EmitterShape::Point, "PointEmitter", located),
        Case<EmitterShape>(EmitterShape::Circle, "CircleEmitter",
                           with(located, {"scale", "scaleLinked", "radius", "boundary"})),
        Case<EmitterShape>(EmitterShape::Quad, "QuadEmitter",
                           with(located, {"scale", "scaleLinked", "width", "height", "boundary"})),
        Case<EmitterShape>(EmitterShape::Sphere, "SphereEmitter",
                           with(located, {"scale", "scaleLinked", "radius", "boundary"})),
        Case<EmitterShape>(EmitterShape::Cuboid, "CuboidEmitter",
                           with(located, {"scale", "scaleLinked", "width", "height", "depth", "boundary"})),
        Case<DirectionStrategy>(DirectionStrategy::Cone, "ConeDirectionStrategy", angular),
        Case<DirectionStrategy>(DirectionStrategy::Outwards, "OutwardsDirectionStrategy", {}),
        Case<DirectionStrategy>(DirectionStrategy::Inwards, "InwardsDirectionStrategy", {}),
        Case<DirectionStrategy>(DirectionStrategy::Disc, "DiscDirectionStrategy", angular),
        Case<DirectionStrategy>(DirectionStrategy::Random, "RandomDirectionStrategy", {"seed"}),
        Case<DirectionStrategy>(DirectionStrategy::Target, "TargetDirectionStrategy", {"target"}),
        Case<FrameStrategy>(FrameStrategy::Specific, "SpecificFrameStrategy", {"frameNumber"}),
        Case<FrameStrategy>(FrameStrategy::Random, "RandomFrameStrategy", {"seed"}),
        Case<Collider>(Collider::Global, "GlobalCollider", {}),
        Case<Collider>(Collider::Cuboid, "CuboidCollider",
                       {"mask", "position", "orientation", "rotationX", "rotationY", "rotationZ", "scale",
                        "scaleLinked", "width", "height", "depth"}),
        Case<Collider>(Collider::Layer, "LayerCollider", {"mask", "layerID", "infinite"}),
        Case<ForceStrategy>(ForceStrategy::Directional, "DirectionalForceStrategy",
                            {"orientation", "rotationX", "rotationY", "rotationZ", "strength"}),
        Case<ForceStrategy>(ForceStrategy::Attraction, "AttractionForceStrategy", {"strength"}),
        Case<ForceStrategy>(ForceStrategy::Detraction, "DetractionForceStrategy", {"strength"}),
        Case<ForceStrategy>(ForceStrategy::Turbulence, "TurbulenceForceStrategy",
                            {"seed", "smooth", "strength"}),
    };
}

// Steps through the base element by position, so the same call works for each role's base tag. If
// the base element is gone, QDom answers with a null element and does not fail. The returned
// handle refers to the live node, so edits through it change the document being read.
QDomElement Properties(const QDomElement& kind) {
    return kind.firstChildElement().firstChildElement("PropertyManager");
}

TEST(PartReader, EveryKindRequiresItsPropertiesInOrderAndOfTheirKind) {
    for (const KindCase& c : AllKinds()) {
        SCOPED_TRACE(c.name);
        // The unedited round trip is the control: it shows that the failures expected below come
        // from the edit and not from writing or reading this kind.
        EXPECT_EQ(c.read([](QDomElement) {}), "read");
        // Any one property missing names that property; with none left, the first one.
        for (const std::string& key : c.required)
            EXPECT_EQ(
                c.read([&](QDomElement kind) { Remove(Properties(kind).firstChildElement(key.c_str())); }),
                "code 9 " + key);
        // For PointEmitter this is "code 9 layerID"; for GlobalCollider, which requires nothing,
        // it is "read".
        const std::string first = c.required.empty() ? "read" : "code 9 " + c.required.front();
        EXPECT_EQ(c.read([](QDomElement kind) { Remove(Properties(kind)); }), first);
        // A base element is optional only where nothing is required.
        EXPECT_EQ(c.read([](QDomElement kind) { Remove(kind.firstChildElement()); }), first);
        // A value of another kind than the constructor's would only fail at a frame.
        if (!c.required.empty()) {
            // The last property is retyped because those before it are still valid, so the check
            // has to get through the whole list. For LayerCollider, "mask" and "layerID" pass and
            // the outcome must name "infinite".
            const std::string last = c.required.back();
            EXPECT_EQ(c.read([&](QDomElement kind) { Retype(Properties(kind), last.c_str(), 12.5); }),
                      "code 9 " + last);
        }
        // Further properties are kept as they are.
        EXPECT_EQ(c.read([](QDomElement kind) { Retype(Properties(kind), "extra", 7); }), "read");
    }
}

TEST(PartReader, TheFirstChildElementAloneChoosesTheKindExactly) {
    // One shape serves the whole test, because ReadBack writes it into a new document each time
    // and the edits touch that document, not the shape.
    const auto shape = EmitterShape::Create(EmitterShape::Point);
    // Changes the tag of the kind element alone; the base element and the properties stay those of
    // a point emitter.
    const auto renamed = [&](const char* tag) {
        return ReadBack(shape, [&](QDomElement kind) { Rename(kind, tag); });
    };
    // This tag differs from the known one just in letter case, and the next is a mere part of it.
    // Neither may match.
    EXPECT_EQ(renamed("pointemitter"), "runtime empty");
    EXPECT_EQ(renamed("Point"), "runtime empty");
    // The point emitter's six properties satisfy the start of the quad's list. The seventh name
    // there, "scale", is the first one not found.
    EXPECT_EQ(renamed("QuadEmitter"), "code 9 scale") << "the tag decides the kind, not the properties";
    // An unknown first element is not skipped for a known second one.
    EXPECT_EQ(ReadBack(shape,
                       [](QDomElement kind) {
                           // The wrapper now holds an element named Comment and then PointEmitter.
                           // It is an ordinary element, not an XML comment node, so it counts as
                           // the first child element.
                           kind.parentNode().insertBefore(kind.ownerDocument().createElement("Comment"),
                                                          kind);
                       }),
              "runtime empty");
    // Text before the element is no element.
    EXPECT_EQ(ReadBack(shape,
                       [](QDomElement kind) {
                           kind.parentNode().insertBefore(kind.ownerDocument().createTextNode("note"), kind);
                       }),
              "read");
    QDomDocument doc;
    // The readers are called directly here, since ReadBack would turn the null result into an
    // exception. The same childless element goes to four roles: its own tag plays no part, and
    // having no child to choose by gives null.
    const QDomElement empty = doc.createElement("FrameStrategy");
    EXPECT_EQ(FrameStrategy::CreateFromXmlElement(&empty), nullptr);
    EXPECT_EQ(Collider::CreateFromXmlElement(&empty), nullptr);
    EXPECT_EQ(ForceStrategy::CreateFromXmlElement(&empty), nullptr);
    EXPECT_EQ(DirectionStrategy::CreateFromXmlElement(&empty), nullptr);
}

TEST(PartReader, KindAndBaseElementsAreCheckedAndTheirVersionsCapped) {
    // Point and Specific require properties, Outwards requires none. With Outwards, an error about
    // the base element can't be confused with one about an absent property.
    const auto shape = EmitterShape::Create(EmitterShape::Point);
    const auto direction = DirectionStrategy::Create(DirectionStrategy::Outwards);
    const auto frame = FrameStrategy::Create(FrameStrategy::Specific);
    // Parts are written with version 0, so 1 is the lowest version that must be refused. The kind
    // element and the base element carry separate versions, and each is tested with the other left
    // at 0.
    EXPECT_EQ(ReadBack(shape, [](QDomElement kind) { kind.setAttribute("Version", "1"); }), "newer version");
    EXPECT_EQ(
        ReadBack(shape, [](QDomElement kind) { kind.firstChildElement().setAttribute("Version", "1"); }),
        "newer version");
    EXPECT_EQ(ReadBack(frame, [](QDomElement kind) { kind.setAttribute("Version", "1"); }), "newer version");
    EXPECT_EQ(ReadBack(shape, [](QDomElement kind) { kind.setAttribute("Version", "x"); }), "read")
        << "a version that is no number counts as 0";
    // An absent Version is an error, unlike the unreadable one above, which is read as 0.
    EXPECT_EQ(
        ReadBack(direction, [](QDomElement kind) { kind.firstChildElement().removeAttribute("Version"); }),
        "parse BaseDirectionStrategy is missing attribute Version\n");
    // This kind can be read without its base element, but once the element is there, both ID and
    // ParentID must be in it.
    EXPECT_EQ(ReadBack(direction,
                       [](QDomElement kind) {
                           Remove(At(kind, {"BaseDirectionStrategy", "ID"}));
                       }),
              "parse Missing element\nID");
    EXPECT_EQ(ReadBack(direction,
                       [](QDomElement kind) {
                           Remove(At(kind, {"BaseDirectionStrategy", "ParentID"}));
                       }),
              "parse Missing element\nParentID");
    // The base element is found by its exact name: another spelling counts as absent.
    EXPECT_EQ(
        ReadBack(frame, [](QDomElement kind) { Rename(kind.firstChildElement(), "baseframestrategy"); }),
        "code 9 frameNumber");
}

TEST(PartReader, WhatIsWrittenReadsBackWithItsIdentityAndProperties) {
    const KtID holder = KtID::Generate();
    // An ASSERT inside the lambda leaves only the lambda, so after one part fails to read, the
    // parts checked after it still run.
    auto check = [&](const auto& part) {
        // A known, non-null holder is set first; a reader that dropped ParentID would otherwise go
        // unnoticed, as a part read without one has a null holder too.
        part->SetParentID(holder);
        // part is a const reference, so its type is stripped down to the plain shared pointer that
        // ReadBack can assign through.
        std::remove_cvref_t<decltype(part)> read;
        ASSERT_EQ(ReadBack(
                      part, [](QDomElement) {}, &read),
                  "read");
        EXPECT_EQ(read->Type(), part->Type());
        EXPECT_EQ(read->ID(), part->ID());
        EXPECT_EQ(read->ParentID(), holder);
        EXPECT_EQ(CanonicalText(read->Animation().Serialize()), CanonicalText(part->Animation().Serialize()));
    };
    const auto cuboid = EmitterShape::Create(EmitterShape::Cuboid);
    // The key at 40 takes an animated property through the round trip, where the other parts have
    // just the values they were created with.
    Key(cuboid->Animation(), "position", 40, KtPoint3_32f(1, 2, 3));
    check(cuboid);
    check(DirectionStrategy::Create(DirectionStrategy::Target));
    check(FrameStrategy::Create(FrameStrategy::Random));
    check(Collider::Create(Collider::Layer));
    check(ForceStrategy::Create(ForceStrategy::Turbulence));

    // A kind without properties read without its base element: a fresh identity, no holder.
    const auto outwards = DirectionStrategy::Create(DirectionStrategy::Outwards);
    DirectionStrategyPtr read;
    ASSERT_EQ(ReadBack(
                  outwards, [](QDomElement kind) { Remove(kind.firstChildElement()); }, &read),
              "read");
    // The identity is stored in the base element. With that removed, the part has to get a new ID,
    // since two parts may not end up sharing one.
    EXPECT_NE(read->ID(), outwards->ID());
    EXPECT_TRUE(read->ParentID().IsNull());
    EXPECT_EQ(read->Animation().PropertyCount(), 0u);
}

} // namespace
} // namespace pyreltest
