// The particle effect: creation, identity, copies, the writer and the element walks (layer and
// texture-list references, render numbering and the count of drawn particle systems).

#include "PyrelTestSupport.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/MissileSmoke3DEffect.h>
#include <pyrel/TextureList.h>

#include <project/ProjectTextureImageCache.h>

#include <boost/variant/get.hpp>

#include <functional>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

TEST(Particle3DEffect, CreateMakesTheRootWithOneEmitterSystemAndThreeProperties) {
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Sphere);
    // A second effect with another shape separates the two identifiers: ID differs per object,
    // EffectID is the same for both.
    const Effect3DPtr other = Particle3DEffect::Create(EmitterShape::Point);
    Particle3DEffect& particles = AsParticleEffect(effect);
    EXPECT_NE(effect->ID(), other->ID());
    EXPECT_EQ(effect->EffectID(), other->EffectID());
    // The text is spelled out because a comparison with the constant alone would still pass if the
    // constant itself were changed.
    EXPECT_EQ(effect->EffectID().ToStdString(), "c376a57a-5cbe-44f4-a685-d8713793f306");
    EXPECT_EQ(effect->EffectID(), EffectGUID::Particle3DEffect);
    EXPECT_TRUE(effect->ParentLayerID().IsNull());
    // An ASSERT, because the next lines index element 0 and must not run on an empty list.
    ASSERT_EQ(particles.EmitterSystems().Count(), 1u);
    EXPECT_EQ(particles.EmitterSystems()[0]->ParentID(), effect->ID());
    EXPECT_EQ(particles.EmitterSystems()[0]->Shape()->Type(), EmitterShape::Sphere);
    EXPECT_TRUE(particles.Forces().IsEmpty());
    EXPECT_TRUE(particles.Deflectors().IsEmpty());
    const PropertyManager& pm = effect->Animation();
    EXPECT_EQ(Keys(pm), (std::vector<std::string>{"preview", "timeShift", "timeScale"}));
    // boost::get throws when the variant holds another type, so these lines check the value kind
    // of each property along with its default.
    EXPECT_FALSE(boost::get<bool>(pm.StaticValue("preview")));
    EXPECT_EQ(boost::get<float>(pm.StaticValue("timeShift")), 0.0f);
    EXPECT_EQ(boost::get<float>(pm.StaticValue("timeScale")), 100.0f);
    EXPECT_FALSE(pm.CanAnimate("preview"));
    EXPECT_FALSE(pm.CanAnimate("timeShift"));
    EXPECT_TRUE(pm.CanAnimate("timeScale"));

    const KtID layer = KtID::Generate();
    effect->SetParentLayerID(layer);
    EXPECT_EQ(effect->ParentLayerID(), layer);
    effect->ClearParentLayerID();
    EXPECT_TRUE(effect->ParentLayerID().IsNull());
    // 5 is not one of the emitter shapes. Creating by number throws for an unknown kind, whereas
    // reading an unknown tag gives a null pointer.
    EXPECT_THROW(Particle3DEffect::Create(static_cast<EmitterShape::ShapeType>(5)), std::invalid_argument);
}

TEST(Particle3DEffect, TheSolverWorksOnTheEffectsListsAndIsMarkedForRestart) {
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Point);
    Particle3DEffect& particles = AsParticleEffect(effect);
    ParticleSolver& solver = Access::Solver(effect);
    EXPECT_TRUE(solver.ResetPending);
    // Addresses are compared, not contents: the solver refers to the effect's own lists, so an
    // element added to the effect is seen by the solver without being handed over. The lists must
    // therefore live as long as the solver does.
    EXPECT_EQ(&solver.EmitterSystemList, &particles.EmitterSystems());
    EXPECT_EQ(&solver.ForceList, &particles.Forces());
    EXPECT_EQ(&solver.DeflectorList, &particles.Deflectors());
    EXPECT_EQ(solver.CurrentFrame, 0);
    EXPECT_TRUE(solver.FixedEmitters.empty());
    // The flag starts out true, so it is lowered first; otherwise the check after DataChanged
    // would pass whatever that call does.
    solver.ResetPending = false;
    effect->DataChanged();
    EXPECT_TRUE(solver.ResetPending);
}

// An effect with two emitter systems, one with a free-emitter carrier, a force and two deflectors.
Effect3DPtr FullEffect() {
    // Create already supplies the first emitter system, here with a quad shape. The circle added
    // below becomes index 1, and later tests rely on that order.
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Quad);
    Particle3DEffect& particles = AsParticleEffect(effect);
    EmitterSystemPtr second = EmitterSystem::Create(EmitterShape::Circle);
    // The holder's ID is set by hand before each element is added. Note that the carrier's holder
    // is the second emitter system, not the effect.
    second->SetParentID(effect->ID());
    ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    carrier->SetParentID(second->ID());
    second->AddFreeEmitter(carrier);
    particles.AddEmitterSystem(second);
    // The force uses a global collider, which has no "layerID", so it adds nothing to the layer
    // references counted in later tests.
    ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Attraction);
    force->SetParentID(effect->ID());
    particles.AddForce(force);
    // The order of this list fixes the indices: the cuboid deflector is 0 and the layer deflector
    // is 1. ReferencingEffect and the calls of RemoveDeflectorAt(1) depend on it.
    for (Collider::ShapeType kind : {Collider::Cuboid, Collider::Layer}) {
        DeflectorPtr deflector = Deflector::Create(kind);
        deflector->SetParentID(effect->ID());
        particles.AddDeflector(deflector);
    }
    // A non-null parent layer gives the copy and writer tests a real ID to compare.
    effect->SetParentLayerID(KtID::Generate());
    return effect;
}

TEST(Particle3DEffect, CloneCopiesEveryElementInOrderWithASolverOfItsOwn) {
    const Effect3DPtr source = FullEffect();
    Key(source->Animation(), "timeScale", 0, 50.0f);
    // The source's text before cloning; the end of the test compares with it to show that edits of
    // the clone stay in the clone.
    const std::wstring before = source->Serialize(ProjectTextureImageCache());
    // Lowered in the source so that a raised flag in the clone must have been set for the clone
    // and can't have been copied.
    Access::Solver(source).ResetPending = false;

    const Effect3DPtr clone = source->Clone();
    const Particle3DEffect& a = AsParticleEffect(source);
    const Particle3DEffect& b = AsParticleEffect(clone);
    EXPECT_NE(clone->ID(), source->ID());
    EXPECT_EQ(clone->EffectID(), source->EffectID());
    EXPECT_EQ(clone->ParentLayerID(), source->ParentLayerID());
    ASSERT_EQ(b.EmitterSystems().Count(), 2u);
    ASSERT_EQ(b.Forces().Count(), 1u);
    ASSERT_EQ(b.Deflectors().Count(), 2u);
    // One index serves both lists, as each holds two elements. Equal types at equal indices show
    // that the order is kept: quad then circle, cuboid then layer.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(b.EmitterSystems()[i]->ID(), a.EmitterSystems()[i]->ID());
        EXPECT_EQ(b.EmitterSystems()[i]->Shape()->Type(), a.EmitterSystems()[i]->Shape()->Type());
        // The copies must name the clone as their holder; with the source's ID they would point to
        // an effect they don't belong to.
        EXPECT_EQ(b.EmitterSystems()[i]->ParentID(), clone->ID());
        EXPECT_NE(b.Deflectors()[i]->ID(), a.Deflectors()[i]->ID());
        EXPECT_EQ(b.Deflectors()[i]->Shape()->Type(), a.Deflectors()[i]->Shape()->Type());
        EXPECT_EQ(b.Deflectors()[i]->ParentID(), clone->ID());
    }
    EXPECT_EQ(b.Forces()[0]->ParentID(), clone->ID());
    EXPECT_NE(b.Forces()[0]->ID(), a.Forces()[0]->ID());
    EXPECT_EQ(clone->Animation().KeyFrames("timeScale").Locations(), std::vector<int>{0});

    ParticleSolver& solver = Access::Solver(clone);
    EXPECT_NE(&solver, &Access::Solver(source));
    EXPECT_TRUE(solver.ResetPending);
    // A copied solver that still referred to the source's lists would work on the wrong effect, so
    // its list must be the clone's own.
    EXPECT_EQ(&solver.EmitterSystemList, &b.EmitterSystems());

    // The key goes to location 0, where the source has its key with 50. Had the clone shared its
    // properties or its first emitter system, one of these two edits would change the source's
    // text.
    Key(clone->Animation(), "timeScale", 0, 10.0f);
    AsParticleEffect(clone).EmitterSystems()[0]->SetName(L"Changed");
    EXPECT_EQ(source->Serialize(ProjectTextureImageCache()), before);
}

TEST(Particle3DEffect, WritesTheEffectWithItsThreeListsInOrder) {
    ProjectTextureImageCache cache;
    const Effect3DPtr effect = FullEffect();
    const Particle3DEffect& particles = AsParticleEffect(effect);
    QDomDocument doc;
    const QDomElement element = Root(doc, effect->Serialize(cache));
    EXPECT_EQ(element.tagName(), "Particle3DEffect");
    // The effect element is at version 1, while the part elements inside it are written with
    // version 0.
    EXPECT_EQ(element.attribute("Version"), "1");
    EXPECT_EQ(ChildTags(element), (std::vector<std::string>{"ID", "ParentLayerID", "EmitterSystems", "Forces",
                                                            "Deflectors", "PropertyManager"}));
    EXPECT_EQ(ChildText(element, "ID"), effect->ID().ToStdString());
    EXPECT_EQ(ChildText(element, "ParentLayerID"), effect->ParentLayerID().ToStdString());
    const QDomElement emitters = element.firstChildElement("EmitterSystems");
    EXPECT_EQ(ChildTags(emitters), (std::vector<std::string>{"EmitterSystem", "EmitterSystem"}));
    // The last element written must be the system at index 1, which shows that the document order
    // follows the list order.
    EXPECT_EQ(ChildText(emitters.lastChildElement(), "ID"),
              particles.EmitterSystems()[1]->ID().ToStdString());
    EXPECT_EQ(ChildTags(element.firstChildElement("Forces")), std::vector<std::string>{"Force"});
    EXPECT_EQ(ChildTags(element.firstChildElement("Deflectors")),
              (std::vector<std::string>{"Deflector", "Deflector"}));
    // Writing twice must give the same content, so Serialize may neither change the effect nor put
    // new IDs into the text.
    EXPECT_EQ(CanonicalText(effect->Serialize(cache)), CanonicalText(effect->Serialize(cache)));

    // Empty lists are written too; the effect layer embeds the same element.
    const Effect3DPtr plain = Particle3DEffect::Create(EmitterShape::Point);
    const auto layer = Effect3DLayer::Create(plain, L"Particles");
    QDomDocument layerDoc;
    // Goes down from the layer's root through Effect to the embedded element. If a step finds
    // nothing, QDom gives a null element, and the comparison of the texts below then fails.
    const QDomElement embedded = Root(layerDoc, layer->Serialize(cache))
                                     .firstChildElement("Effect")
                                     .firstChildElement("Particle3DEffect");
    EXPECT_TRUE(ChildTags(embedded.firstChildElement("Forces")).empty());
    EXPECT_TRUE(ChildTags(embedded.firstChildElement("Deflectors")).empty());
    EXPECT_EQ(Canonical(embedded), CanonicalText(plain->Serialize(cache)));
}

// --- layer references ----------------------------------------------------------------------------------

KtID LayerReferenceOf(const PropertyManager& holder) {
    // Throws if "layerID" holds something other than a KtID; a reference that was cleared is a
    // null KtID and not an absent value.
    return boost::get<KtID>(holder.StaticValue("layerID"));
}

KtID LayerIDOf(const Part& part) {
    return LayerReferenceOf(part.Animation());
}

// Wraps FullEffect and gives short access to its three places that hold a layer reference: the two
// emitter shapes and the layer collider.
struct ReferencingEffect {
    ReferencingEffect() : effect(FullEffect()), particles(AsParticleEffect(effect)) {}
    const Part& Shape(std::size_t i) const { return *particles.EmitterSystems()[i]->Shape(); }
    // Index 1 is the layer deflector from FullEffect. After a test has removed that deflector,
    // neither this nor SetCollider may be called.
    const Part& LayerCollider() const { return *particles.Deflectors()[1]->Shape(); }
    void Set(std::size_t emitter, const KtID& id) {
        particles.EmitterSystems()[emitter]->Shape()->Animation().SetStaticValue("layerID", id);
    }
    void SetCollider(const KtID& id) {
        particles.Deflectors()[1]->Shape()->Animation().SetStaticValue("layerID", id);
    }
    // Declared before particles because members are initialised in declaration order, and
    // particles is bound to the object that effect keeps alive.
    Effect3DPtr effect;
    Particle3DEffect& particles;
};

TEST(LayerReferences, NamesEveryShapeAndEveryLayerCollider) {
    ReferencingEffect r;
    const ObjectPropertyLists names = r.effect->LayerReferencePropertyNames();
    // Two shapes and one layer collider make three. The expected order is the emitter systems
    // first, then the deflectors.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].ObjectID, r.Shape(0).ID());
    EXPECT_EQ(names[1].ObjectID, r.Shape(1).ID());
    EXPECT_EQ(names[2].ObjectID, r.LayerCollider().ID());
    for (const ObjectPropertyList& entry : names)
        EXPECT_EQ(entry.PropertyNames, std::vector<std::string>{"layerID"});
    r.particles.RemoveDeflectorAt(1);
    EXPECT_EQ(r.effect->LayerReferencePropertyNames().size(), 2u)
        << "a cuboid collider holds no layer reference";
}

TEST(LayerReferences, ClearKeepsOnlyTheListedLayers) {
    ReferencingEffect r;
    const KtID kept = KtID::Generate(), dropped = KtID::Generate();
    r.Set(0, kept);
    r.Set(1, dropped);
    r.SetCollider(dropped);
    // A layer counts as listed by the presence of its ID text: the reference is kept although the
    // value stored with it is false.
    r.effect->ClearInvalidLayerReferences({{kept.ToStdString(), false}});
    EXPECT_EQ(LayerIDOf(r.Shape(0)), kept);
    EXPECT_TRUE(LayerIDOf(r.Shape(1)).IsNull());
    EXPECT_TRUE(LayerIDOf(r.LayerCollider()).IsNull());
    // An empty list means that no layer exists, so the reference kept a moment ago is cleared as
    // well.
    r.effect->ClearInvalidLayerReferences({});
    EXPECT_TRUE(LayerIDOf(r.Shape(0)).IsNull());
}

TEST(LayerReferences, ChangeRedirectsMappedLayersOrChangesNothing) {
    ReferencingEffect r;
    const KtID a = KtID::Generate(), b = KtID::Generate(), other = KtID::Generate();
    r.Set(0, a);
    r.SetCollider(a);
    // The first shape and the collider name a and move to b. The second shape is null, which isn't
    // mapped, so it stays null; no place names other yet, so the second pair has no effect here.
    r.effect->ChangeLayerReferences(
        {{a.ToStdString(), b.ToStdString()}, {other.ToStdString(), a.ToStdString()}});
    EXPECT_EQ(LayerIDOf(r.Shape(0)), b);
    EXPECT_TRUE(LayerIDOf(r.Shape(1)).IsNull());
    EXPECT_EQ(LayerIDOf(r.LayerCollider()), b);

    // The second place's new text is no identifier: the first place keeps its old value as well.
    r.Set(1, other);
    // The first shape's new text is valid and comes before the bad one. Storing each ID as soon as
    // it is converted would leave that shape at a, so the new texts must all be converted before
    // any is stored.
    EXPECT_THROW(
        r.effect->ChangeLayerReferences({{b.ToStdString(), a.ToStdString()}, {other.ToStdString(), "bad"}}),
        std::runtime_error);
    EXPECT_EQ(LayerIDOf(r.Shape(0)), b);
    EXPECT_EQ(LayerIDOf(r.Shape(1)), other);
    EXPECT_EQ(LayerIDOf(r.LayerCollider()), b);
    // A null reference changes only when the null text is mapped.
    r.Set(0, KtID());
    // The null ID has a text like any other ID and is looked up in the same way.
    r.effect->ChangeLayerReferences({{KtID().ToStdString(), a.ToStdString()}});
    EXPECT_EQ(LayerIDOf(r.Shape(0)), a);
}

// A render takes a new copy of what changed by its revision: an edit that leaves a reference as it
// was must leave its revision too, and one that changes it must raise it.
TEST(LayerReferences, OnlyAChangedReferenceRaisesItsRevision) {
    using Edit = std::function<void(Abstract3DEffect&, const KtID& current)>;
    // No place in either effect holds this ID to begin with, so a redirect from it finds nothing,
    // while a redirect to it is a visible change.
    const KtID elsewhere = KtID::Generate();
    const struct {
        const char* what;
        // Takes the common base class, so one edit can run on the particle effect and on the
        // missile smoke effect alike.
        Edit edit;
        bool changes;
    } edits[] = {
        {"a redirect of another layer",
         [&](Abstract3DEffect& e, const KtID&) {
             e.ChangeLayerReferences({{elsewhere.ToStdString(), elsewhere.ToStdString()}});
         },
         false},
        {"a redirect of the layer",
         [&](Abstract3DEffect& e, const KtID& current) {
             e.ChangeLayerReferences({{current.ToStdString(), elsewhere.ToStdString()}});
         },
         true},
        {"a check that finds the layer",
         [](Abstract3DEffect& e, const KtID& current) {
             e.ClearInvalidLayerReferences({{current.ToStdString(), false}});
         },
         false},
        {"a check that misses the layer",
         [](Abstract3DEffect& e, const KtID&) { e.ClearInvalidLayerReferences({}); }, true},
    };
    ProjectTextureImageCache cache;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        // A new ID and new effects for each edit, so neither references nor revisions carry over
        // from the round before.
        const KtID current = KtID::Generate();
        ReferencingEffect r;
        r.Set(0, current);
        r.Set(1, current);
        r.SetCollider(current);
        // This effect keeps its "layerID" in its own properties and not in a part, which brings a
        // second kind of holder under the same rule.
        const Effect3DPtr smoke = MissileSmoke3DEffect::Create(cache);
        smoke->Animation().SetStaticValue("layerID", current);
        // The index shown by the trace follows this order: 0 and 1 are the emitter shapes, 2 is
        // the layer collider and 3 is the smoke effect.
        const std::vector<const PropertyManager*> holders = {&r.Shape(0).Animation(), &r.Shape(1).Animation(),
                                                             &r.LayerCollider().Animation(),
                                                             &std::as_const(*smoke).Animation()};
        // Taken after the references are set, since setting them may itself raise the revision;
        // only the edit is to be measured.
        std::vector<std::uint64_t> before;
        for (const PropertyManager* holder : holders)
            before.push_back(holder->Revision("layerID"));

        edit.edit(*r.effect, current);
        edit.edit(*smoke, current);
        for (std::size_t i = 0; i < holders.size(); ++i) {
            SCOPED_TRACE(i);
            // Covers both ways of changing: a redirect leaves elsewhere and a failed check leaves
            // null, and either differs from current.
            EXPECT_EQ(LayerReferenceOf(*holders[i]) != current, edit.changes);
            // The revision has to grow, but by how much is left open.
            if (edit.changes)
                EXPECT_GT(holders[i]->Revision("layerID"), before[i]);
            else
                EXPECT_EQ(holders[i]->Revision("layerID"), before[i]);
        }
    }
}

TEST(LayerReferences, ALayerIsReferencedWhenItIsNamedOrAnAncestorOfANamedLayer) {
    CompositionFixture fixture;
    // A <- B <- C: C's parent is B, B's parent is A.
    const LayerPtr a = fixture.layer1, b = fixture.layer2, c = fixture.grade, d = fixture.text;
    b->SetParentLayer(a->ID());
    c->SetParentLayer(b->ID());
    ReferencingEffect r;
    // Only the collider names a layer here. C is matched directly, B after one step up the parents
    // and A after two; D is not on that path.
    r.SetCollider(c->ID());
    for (const LayerPtr& layer : {c, b, a})
        EXPECT_TRUE(r.effect->IsLayerReferenced(fixture.composition, layer->ID()));
    EXPECT_FALSE(r.effect->IsLayerReferenced(fixture.composition, d->ID()));

    r.SetCollider(KtID());
    EXPECT_FALSE(r.effect->IsLayerReferenced(fixture.composition, a->ID()));
    // With B named, its parent A counts as referenced but its child C does not: the climb goes
    // from the named layer upwards, never down.
    r.Set(1, b->ID());
    EXPECT_TRUE(r.effect->IsLayerReferenced(fixture.composition, a->ID()));
    EXPECT_FALSE(r.effect->IsLayerReferenced(fixture.composition, c->ID()));
    // A named layer that is gone answers only for itself.
    const KtID gone = KtID::Generate();
    r.Set(1, gone);
    EXPECT_TRUE(r.effect->IsLayerReferenced(fixture.composition, gone));
    EXPECT_FALSE(r.effect->IsLayerReferenced(fixture.composition, a->ID()));
    // Only layer colliders count among the deflectors.
    r.Set(1, KtID());
    // The cuboid deflector is still there. It has no "layerID", so the walk has to pass over it
    // and not ask it for a reference.
    r.particles.RemoveDeflectorAt(1);
    EXPECT_FALSE(r.effect->IsLayerReferenced(fixture.composition, c->ID()));
}

TEST(LayerReferences, AParentLoopInADamagedFileEndsTheClimb) {
    CompositionFixture fixture;
    const LayerPtr x = fixture.layer1, y = fixture.layer2, z = fixture.grade;
    // x has the parent y, and y has the parent z. Both links are legal, as the chain is still open
    // at z.
    x->SetParentLayer(y->ID());
    y->SetParentLayer(z->ID());
    // z -> x closes the loop. The model refuses that while z knows its composition, so the link is
    // made the way a reader of a damaged file makes it, before the composition is known.
    z->ClearParentComposition();
    z->SetParentLayer(x->ID());
    z->SetParentComposition(fixture.composition);
    // Makes sure the loop was really closed. Had the link been refused, the checks below would
    // pass without ever meeting a loop.
    ASSERT_EQ(z->ParentLayerID(), x->ID());
    ReferencingEffect r;
    r.Set(0, x->ID());
    // The text layer is not on the loop. The climb goes x, y, z and comes back to x, where it must
    // stop and answer false; without that stop the call would not return.
    EXPECT_FALSE(r.effect->IsLayerReferenced(fixture.composition, fixture.text->ID()));
    // The end of the climb may not come too early either: z is two steps above x and must still be
    // found.
    EXPECT_TRUE(r.effect->IsLayerReferenced(fixture.composition, z->ID()));
}

// --- texture lists and render numbering ------------------------------------------------------------------

TEST(RenderedSystems, TextureListsAndCountsFollowTheDrawnParticleSystems) {
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Point);
    Particle3DEffect& particles = AsParticleEffect(effect);
    const EmitterSystemPtr emitter = particles.EmitterSystems()[0];
    // A system created by default already has one particle system, so this one is at index 1. The
    // same holds for the free emitter system inside the carrier.
    emitter->AddParticleSystem(ParticleSystem::Create());
    const ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    carrier->FreeEmitterSystem()->AddParticleSystem(ParticleSystem::Create());
    emitter->AddFreeEmitter(carrier);
    // Two systems in the emitter plus two inside the carrier make 4. The carrier itself is not
    // drawn and isn't counted.
    EXPECT_EQ(Access::TotalRenderedParticleSystems(effect), 4u);

    // The carrier has a texture list of its own, but as the carrier isn't drawn, that list doesn't
    // count as referenced.
    EXPECT_FALSE(effect->IsTextureListReferenced(carrier->TextureList()->ID()));
    // The walk has to go into the carrier's free emitter system to find this list.
    EXPECT_TRUE(effect->IsTextureListReferenced(
        carrier->FreeEmitterSystem()->ParticleSystems()[1]->TextureList()->ID()));
    EXPECT_TRUE(effect->IsTextureListReferenced(emitter->ParticleSystems()[1]->TextureList()->ID()));
    EXPECT_FALSE(effect->IsTextureListReferenced(KtID::Generate()));
    // Replaces the list with an empty one. The local pointer keeps the carrier alive, so the ID of
    // its nested texture list can still be asked for below.
    particles.SetEmitterSystems({});
    EXPECT_EQ(Access::TotalRenderedParticleSystems(effect), 0u);
    EXPECT_FALSE(effect->IsTextureListReferenced(
        carrier->FreeEmitterSystem()->ParticleSystems()[1]->TextureList()->ID()));
}

} // namespace
} // namespace pyreltest
