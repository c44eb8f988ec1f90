// Every write of a particle effect's element tree goes through the one change path: it raises the
// element, the effect's properties, its layer, its composition and the project, nothing beside
// them, and a snapshot taken before keeps what it saw.
#include "PyrelTestSupport.h"

#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/TextureList.h>

#include <project/AbstractLayer.h>
#include <project/ProjectSnapshot.h>
#include <project/ProjectTextureImageCache.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pyreltest;
using Reading = std::function<std::uint64_t()>;

// The cases are plain data, so one routine can run them all. The readings are functions and not
// stored numbers because each must be taken twice, once before the write and once after it.
struct WriteCase {
    const char* name;
    std::function<void()> write;
    // What must rise besides the effect's properties, its layer, the composition and the project;
    // what must stay besides the composition's other layers.
    std::vector<Reading> rise;
    // A reading belongs here only if it reaches the same object before and after the write. One
    // that goes through an index the write shifts would compare two different objects.
    std::vector<Reading> stay;
};

// Each test gets a fresh project, but the cases inside one test share it, so every write builds on
// the ones before it.
class ElementWrites : public ::testing::Test {
protected:
    // Gives the effect at least one of each element kind, so the accessors that take the first
    // entry of a list have something to return. The free emitter goes into emitter(), the first
    // system in the list, because carried() looks for it there.
    ElementWrites() {
        particles.AddForce(Force::Create(Collider::Global, ForceStrategy::Directional));
        particles.AddDeflector(Deflector::Create(Collider::Cuboid));
        particles.AddEmitterSystem(EmitterSystem::Create(EmitterShape::Point));
        emitter().AddFreeEmitter(ParticleSystem::CreateFreeEmitters());
    }

    // Joins the text of every asset and of the layers of those assets that have any, in the
    // snapshot's own order. The result serves only for comparison: two equal strings mean that
    // nothing serialized has changed, and a reordering shows up as a difference too.
    std::wstring Contents(const ProjectSnapshot& snapshot) const {
        std::wstring all;
        for (const ProjectSnapshot::AssetEntry& entry : snapshot.Assets()) {
            all += entry.asset->Serialize(f.project->TextureImageCache());
            if (entry.layers)
                for (const ProjectSnapshot::LayerEntry& layer : *entry.layers)
                    all += layer.layer->Serialize(f.project->TextureImageCache());
        }
        return all;
    }

    // Runs the cases in order, each against the state left by the one before. A write must change
    // the serialized text as well as the revisions, so a case that sets a value already in place
    // would fail at the last check.
    void Check(const std::vector<WriteCase>& cases) {
        for (const WriteCase& c : cases) {
            // The checks below are shared by all cases, so a failure could not be told apart by
            // its line. The trace adds the case name to the message.
            SCOPED_TRACE(c.name);
            std::vector<Reading> rise = c.rise;
            // The common readings go after the case's own, which fixes the index printed on
            // failure. For a case with one rising reading, "rising 0" is that reading, 1 the
            // effect's properties, 2 its layer and 3 the composition.
            rise.insert(rise.end(), {effectValues, effectLayer, comp});
            std::vector<Reading> stay = c.stay;
            stay.insert(stay.end(), {otherLayer, textLayer});
            std::vector<std::uint64_t> risen, stayed;
            for (const Reading& r : rise)
                risen.push_back(r());
            for (const Reading& r : stay)
                stayed.push_back(r());
            const std::uint64_t projectBefore = f.project->Revision();
            // Has to be taken and serialized before the write, as the text in seen is the
            // reference for both the old snapshot and the new one.
            const ProjectSnapshotPtr before = f.project->Snapshot();
            const std::wstring seen = Contents(*before);
            c.write();
            for (std::size_t i = 0; i < rise.size(); ++i)
                EXPECT_GT(rise[i](), risen[i]) << "rising " << i;
            for (std::size_t i = 0; i < stay.size(); ++i)
                EXPECT_EQ(stay[i](), stayed[i]) << "staying " << i;
            EXPECT_GT(f.project->Revision(), projectBefore);
            // Serializes the old snapshot a second time, after the write. If it shared an element
            // that was edited in place, the new value would appear here.
            EXPECT_EQ(Contents(*before), seen) << "a snapshot taken before keeps what it saw";
            const ProjectSnapshotPtr after = f.project->Snapshot();
            // Compares the two handles, while the next check compares what they hold. A new
            // snapshot with the old contents would pass here and fail there.
            EXPECT_NE(after, before) << "the write reaches the next snapshot";
            EXPECT_NE(Contents(*after), seen);
        }
    }

    // Looked up by index on each call, so after a move or a removal at the front it returns a
    // different system.
    EmitterSystem& emitter() const { return *particles.EmitterSystems()[0]; }
    ParticleSystem& system() const { return *emitter().ParticleSystems()[0]; }
    // The deepest system in the tree: it sits in an emitter system of its own, inside the first
    // free emitter of emitter(). A write to it has to climb through all of these to reach the
    // effect.
    ParticleSystem& carried() const {
        return *emitter().FreeEmitters()[0]->FreeEmitterSystem()->ParticleSystems()[0];
    }
    Force& force() const { return *particles.Forces()[0]; }
    Deflector& deflector() const { return *particles.Deflectors()[0]; }

    CompositionFixture f;
    // Bound from f.effect, so f has to be declared first, as members are initialized in order of
    // declaration.
    Particle3DEffect& particles = AsParticleEffect(f.effect);
    // Reads through a const view, so that taking the reading uses only const access to the
    // effect's properties.
    const Reading effectValues = [this] { return std::as_const(particles).Animation().Revision(); };
    const Reading effectLayer = [this] { return f.effectLayer->Revision(); };
    const Reading comp = [this] { return f.composition->Revision(); };
    const Reading otherLayer = [this] { return f.layer1->Revision(); };
    const Reading textLayer = [this] { return f.text->Revision(); };
    const Reading emitterObject = [this] { return emitter().Revision(); };
    // Needs a second emitter system in the list at the moment it is read.
    const Reading secondEmitter = [this] { return particles.EmitterSystems()[1]->Revision(); };
    const Reading systemObject = [this] { return system().Revision(); };
    const Reading carrierObject = [this] { return emitter().FreeEmitters()[0]->Revision(); };
    const Reading forceObject = [this] { return force().Revision(); };
    const Reading deflectorObject = [this] { return deflector().Revision(); };
    ProjectTextureImageCache cache;
};

// Adding, moving or removing a top-level element has no rising reading of its own, since the list
// belongs to the effect. Edits to lists inside an emitter system must raise that system too.
TEST_F(ElementWrites, ListEditsRaiseTheEffectAndWhatHoldsIt) {
    // The order matters. Starting from two emitter systems [A, B], the first three cases give [A,
    // B, C], then [C, A, B], then [A, B] again, so later readings find the same objects. The move
    // and the removal leave emitterObject out because index 0 changes hands. Likewise the force
    // inserted at 0 is the one removed next, and inserting a free emitter at 0 rules out
    // carrierObject. Once the deflectors are set to an empty list, deflectorObject can no longer
    // be read.
    Check({
        {"emitter system added",
         [&] { particles.AddEmitterSystem(EmitterSystem::Create(EmitterShape::Circle)); },
         {},
         {emitterObject, forceObject}},
        {"emitter system moved", [&] { particles.MoveEmitterSystem(2, 0); }, {}, {forceObject}},
        {"emitter system removed", [&] { particles.RemoveEmitterSystemAt(0); }, {}, {forceObject}},
        {"force added",
         [&] { particles.InsertForce(0, Force::Create(Collider::Cuboid, ForceStrategy::Attraction)); },
         {},
         {emitterObject, deflectorObject}},
        {"force removed", [&] { particles.RemoveForce(particles.Forces()[0]); }, {}, {emitterObject}},
        {"deflector replaced",
         [&] { particles.ReplaceDeflector(0, Deflector::Create(Collider::Global)); },
         {},
         {emitterObject, forceObject}},
        {"deflectors set", [&] { particles.SetDeflectors({}); }, {}, {emitterObject, forceObject}},
        {"particle system added",
         [&] { emitter().AddParticleSystem(ParticleSystem::Create()); },
         {emitterObject},
         {forceObject, secondEmitter}},
        {"particle system removed",
         [&] { emitter().RemoveParticleSystemAt(1); },
         {emitterObject},
         {forceObject, secondEmitter}},
        {"free emitter added",
         [&] { emitter().InsertFreeEmitter(0, ParticleSystem::CreateFreeEmitters()); },
         {emitterObject},
         {systemObject, secondEmitter}},
        {"texture added",
         [&] {
             // The texture list sits below the particle system, so the edit has to raise both that
             // system and the emitter system around it.
             system().TextureList()->AddTexture(PyrelTexture::Create(L"/nonexistent/a.png", cache, 1, false));
         },
         {systemObject, emitterObject},
         {secondEmitter, forceObject}},
        {"textures set",
         [&] { system().TextureList()->SetTextures({}); },
         {systemObject, emitterObject},
         {secondEmitter, forceObject}},
    });
}

// No list of elements changes here, so index-based readings keep their objects throughout, and
// siblings such as the free emitter can be checked for staying put.
TEST_F(ElementWrites, PartValuesAndFieldsRaiseTheirElementAndWhatHoldsIt) {
    // A replaced part must be linked like the one it displaces: the circle shape and the cone
    // direction are set first, and the following case writes "radius" on the new part and expects
    // the emitter system to rise.
    Check({
        {"emitter value",
         [&] { emitter().Animation().SetStaticValue("active", false); },
         {emitterObject},
         {systemObject, secondEmitter}},
        {"emitter renamed", [&] { emitter().SetName(L"Fountain"); }, {emitterObject}, {systemObject}},
        {"emitter shape replaced",
         [&] { emitter().SetShape(EmitterShape::Circle); },
         {emitterObject},
         {systemObject, secondEmitter}},
        {"emitter shape value",
         [&] { emitter().Shape()->Animation().SetStaticValue("radius", 12.0f); },
         {emitterObject},
         {systemObject, secondEmitter}},
        {"direction strategy replaced",
         [&] { emitter().SetDirectionStrategy(DirectionStrategy::Cone); },
         {emitterObject},
         {systemObject}},
        {"direction value",
         [&] { emitter().DirectionStrategy()->Animation().SetStaticValue("radius", 30.0f); },
         {emitterObject},
         {systemObject}},
        {"particle system value",
         [&] { system().Animation().SetStaticValue("speed", 3.0f); },
         {systemObject, emitterObject},
         {carrierObject, secondEmitter}},
        {"particle system colour",
         [&] { system().EditColor([](ColorSettings& colors) { colors.ColorType = 1; }); },
         {systemObject, emitterObject},
         {carrierObject, secondEmitter}},
        {"frame strategy replaced",
         [&] { system().SetFrameStrategy(FrameStrategy::Specific); },
         {systemObject, emitterObject},
         {carrierObject}},
        {"system carried by a free emitter",
         [&] { carried().Animation().SetStaticValue("speed", 9.0f); },
         {carrierObject, emitterObject},
         {systemObject, secondEmitter}},
        {"force value",
         [&] { force().Animation().SetStaticValue("active", false); },
         {forceObject},
         {emitterObject, deflectorObject}},
        {"force strategy value",
         [&] { force().Strategy()->Animation().SetStaticValue("strength", 30.0f); },
         {forceObject},
         {emitterObject, deflectorObject}},
        {"force strategy replaced",
         [&] { force().SetStrategy(ForceStrategy::Attraction); },
         {forceObject},
         {emitterObject, deflectorObject}},
        {"deflector shape replaced",
         [&] { deflector().SetShape(Collider::Global); },
         {deflectorObject},
         {emitterObject, forceObject}},
    });
}

// A part taken out (kept by an undo step, say) no longer raises the effect; put back, it does again.
TEST_F(ElementWrites, AnElementTakenOutRaisesNothingUntilItIsPutBack) {
    // The returned pointer keeps the system alive while it is out of the effect.
    const EmitterSystemPtr taken = particles.RemoveEmitterSystemAt(0);
    // Read after the removal, because the removal is itself a write that raises the layer.
    const std::uint64_t layerBefore = f.effectLayer->Revision();
    // One write deep in the detached system and one on the system itself, so both routes upward
    // are seen to be cut.
    taken->ParticleSystems()[0]->Animation().SetStaticValue("speed", 4.0f);
    taken->SetShape(EmitterShape::Circle);
    EXPECT_EQ(f.effectLayer->Revision(), layerBefore);
    particles.InsertEmitterSystem(0, taken);
    // A new baseline, since putting the system back raises the layer by itself. Without it the
    // last check would pass even if the link had not been restored.
    const std::uint64_t putBack = f.effectLayer->Revision();
    EXPECT_GT(putBack, layerBefore);
    taken->ParticleSystems()[0]->Animation().SetStaticValue("speed", 5.0f);
    EXPECT_GT(f.effectLayer->Revision(), putBack);
}

// A read, a copy and a reading of the file link the whole tree; drawing writes nothing of it.
TEST_F(ElementWrites, CopiesAndReadsAreLinkedAndDrawingRaisesNothing) {
    const auto copied = std::static_pointer_cast<Particle3DEffect>(f.effect->Clone());
    const auto read = std::static_pointer_cast<Particle3DEffect>(
        Particle3DEffect::CreateFromXml(f.effect->Serialize(cache), cache));
    // Writes to the deepest system of each effect, as a link missing at any level on the way up
    // would leave the revision unchanged. Only the effect's own properties are compared, because
    // neither effect is placed in a layer here.
    for (const auto& effect : {copied, read}) {
        const std::uint64_t before = std::as_const(*effect).Animation().Revision();
        effect->EmitterSystems()[0]
            ->FreeEmitters()[0]
            ->FreeEmitterSystem()
            ->ParticleSystems()[0]
            ->Animation()
            .SetStaticValue("speed", 2.0f);
        EXPECT_GT(std::as_const(*effect).Animation().Revision(), before);
    }

    std::vector<std::uint64_t> before{f.project->Revision(), f.effectLayer->Revision(), emitterObject(),
                                      systemObject(),        carrierObject(),           forceObject()};
    // One vector is passed to all ten calls, for frames 0 to 9.
    std::vector<ParticleLayerPtr> layers;
    for (int frame = 0; frame < 10; ++frame)
        f.effect->GetParticleLayers(f.project, f.composition, f.effectLayer, frame, layers);
    // Shows that drawing did produce something; otherwise the unchanged revisions below would
    // prove nothing.
    EXPECT_FALSE(layers.empty());
    // The readings must be listed in the same order as in before. The outer parentheses are needed
    // because braces do not stop the macro from splitting its arguments at the commas.
    EXPECT_EQ((std::vector<std::uint64_t>{f.project->Revision(), f.effectLayer->Revision(), emitterObject(),
                                          systemObject(), carrierObject(), forceObject()}),
              before);
}

} // namespace
