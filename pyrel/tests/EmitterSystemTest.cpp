// Emitter systems: creation, copies, part replacement and the writer.

#include "PyrelTestSupport.h"

#include <pyrel/EmitterSystem.h>

#include <boost/variant/get.hpp>

namespace pyreltest {
namespace {

// Create has to return a complete system: a shape, a direction strategy and one particle system,
// each carrying the new system's ID as its parent.
TEST(EmitterSystem, CreateMakesARootSystemWithOneParticleSystem) {
    const EmitterSystemPtr system = EmitterSystem::Create(EmitterShape::Cuboid);
    EXPECT_EQ(system->Name(), L"Emitter");
    EXPECT_TRUE(system->IsRootEmitter());
    EXPECT_TRUE(system->ParentID().IsNull());
    EXPECT_EQ(system->Shape()->Type(), EmitterShape::Cuboid);
    EXPECT_EQ(system->Shape()->ParentID(), system->ID());
    EXPECT_EQ(system->DirectionStrategy()->Type(), DirectionStrategy::Random);
    EXPECT_EQ(system->DirectionStrategy()->ParentID(), system->ID());
    // Stops the test before the list is indexed if it is empty.
    ASSERT_EQ(system->ParticleSystems().Count(), 1u);
    EXPECT_EQ(system->ParticleSystems()[0]->ParentID(), system->ID());
    EXPECT_TRUE(system->FreeEmitters().IsEmpty());
    EXPECT_EQ(Keys(system->Animation()), std::vector<std::string>{"active"});
    EXPECT_TRUE(boost::get<bool>(system->Animation().StaticValue("active")));
    EXPECT_TRUE(system->Animation().CanAnimate("active"));
    // EmitterShape::Create answers an unknown kind with a null pointer. The system must not be
    // built around that, so it throws instead.
    EXPECT_THROW(EmitterSystem::Create(static_cast<EmitterShape::ShapeType>(5)), std::invalid_argument);
}

TEST(EmitterSystem, CopyIsDeepKeepsTheHolderAndReparentsWhatItHolds) {
    const EmitterSystemPtr source = EmitterSystem::Create(EmitterShape::Circle);
    // Gives the source a holder, since two null parents would be equal even if the copy had lost
    // the ID.
    source->SetParentID(KtID::Generate());
    source->SetName(L"Nozzle");
    ParticleSystemPtr second = ParticleSystem::Create();
    second->SetName(L"Second");
    // The parent is set by hand before the system is added, so that the source is consistent and a
    // wrong parent in the copy can only come from copying.
    second->SetParentID(source->ID());
    source->AddParticleSystem(second);
    // A free emitter is a particle system that carries an emitter system of its own, so copying
    // has to go one level deeper here.
    ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    carrier->SetParentID(source->ID());
    source->AddFreeEmitter(carrier);
    // The written text is a snapshot of the whole source, nested parts included, and is compared
    // again after the copy.
    const std::wstring before = source->Serialize(ProjectTextureImageCache());

    const EmitterSystemPtr copy = EmitterSystem::Copy(source);
    // The copy gets a new ID but stays under the same holder. The parts below it need the new ID
    // as their parent, or they would still point to the source.
    EXPECT_NE(copy->ID(), source->ID());
    EXPECT_EQ(copy->ParentID(), source->ParentID());
    EXPECT_EQ(copy->Name(), L"Nozzle");
    EXPECT_TRUE(copy->IsRootEmitter());
    EXPECT_NE(copy->Shape()->ID(), source->Shape()->ID());
    EXPECT_EQ(copy->Shape()->ParentID(), copy->ID());
    EXPECT_EQ(copy->DirectionStrategy()->ParentID(), copy->ID());
    ASSERT_EQ(copy->ParticleSystems().Count(), 2u);
    ASSERT_EQ(copy->FreeEmitters().Count(), 1u);
    // Names are compared by index, so the copy has to keep the order of the list. Equal names with
    // different IDs show copied systems, not shared ones.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy->ParticleSystems()[i]->ID(), source->ParticleSystems()[i]->ID());
        EXPECT_EQ(copy->ParticleSystems()[i]->Name(), source->ParticleSystems()[i]->Name());
        EXPECT_EQ(copy->ParticleSystems()[i]->ParentID(), copy->ID());
    }
    EXPECT_EQ(copy->FreeEmitters()[0]->ParentID(), copy->ID());
    EXPECT_EQ(source->Serialize(ProjectTextureImageCache()), before)
        << "copying changes nothing in the source";

    // A copied free emitter system stays a free one.
    EXPECT_FALSE(EmitterSystem::Copy(carrier->FreeEmitterSystem())->IsRootEmitter());
    // Copying nothing gives nothing: a null source returns a null pointer and does not throw.
    EXPECT_FALSE(EmitterSystem::Copy(nullptr));
}

TEST(EmitterSystem, SettersInstallFreshPartsHeldByTheSystem) {
    const EmitterSystemPtr system = EmitterSystem::Create(EmitterShape::Quad);
    // Changes the shape first, to show that setting the kind it already has still replaces it. The
    // width goes from 5 back to the default 100, and the ID changes.
    system->Shape()->Animation().SetStaticValue("width", 5.0f);
    const KtID oldShape = system->Shape()->ID();
    system->SetShape(EmitterShape::Quad);
    EXPECT_NE(system->Shape()->ID(), oldShape);
    EXPECT_EQ(boost::get<float>(system->Shape()->Animation().StaticValue("width")), 100.0f);
    EXPECT_EQ(system->Shape()->ParentID(), system->ID());

    // The same check for the strategy: the seed of 9 is lost and the new strategy starts with 1.
    // Callers who want to keep settings must not set the kind again.
    system->DirectionStrategy()->Animation().SetStaticValue("seed", 9u);
    system->SetDirectionStrategy(DirectionStrategy::Random);
    EXPECT_EQ(boost::get<unsigned>(system->DirectionStrategy()->Animation().StaticValue("seed")), 1u);
    system->SetDirectionStrategy(DirectionStrategy::Target);
    EXPECT_EQ(system->DirectionStrategy()->Type(), DirectionStrategy::Target);
    EXPECT_EQ(system->DirectionStrategy()->ParentID(), system->ID());

    const EmitterShapePtr given = EmitterShape::Create(EmitterShape::Sphere);
    // This overload takes over the very object it is given, without a copy, and writes the
    // system's ID into it as the parent. The caller's pointer and the system then share one shape.
    system->SetShape(given);
    EXPECT_EQ(system->Shape(), given);
    EXPECT_EQ(given->ParentID(), system->ID());
    const DirectionStrategyPtr strategy = DirectionStrategy::Create(DirectionStrategy::Cone);
    system->SetDirectionStrategy(strategy);
    EXPECT_EQ(strategy->ParentID(), system->ID());

    // Unknown kinds and null pointers are refused with the same exception.
    EXPECT_THROW(system->SetShape(static_cast<EmitterShape::ShapeType>(9)), std::invalid_argument);
    EXPECT_THROW(system->SetShape(EmitterShapePtr()), std::invalid_argument);
    EXPECT_THROW(system->SetDirectionStrategy(static_cast<DirectionStrategy::StrategyType>(-1)),
                 std::invalid_argument);
    EXPECT_THROW(system->SetDirectionStrategy(DirectionStrategyPtr()), std::invalid_argument);
    // The setters have to check before they change anything: after the four failures the earlier
    // shape and strategy are still in place.
    EXPECT_EQ(system->Shape(), given);
    EXPECT_EQ(system->DirectionStrategy(), strategy);
}

TEST(EmitterSystem, WritesBothListWrappersAndNoRootFlag) {
    ProjectTextureImageCache cache;
    const EmitterSystemPtr empty = EmitterSystem::Create(EmitterShape::Point);
    // Create adds one particle system, so the list is emptied to see what is written for no
    // entries.
    empty->SetParticleSystems({});
    QDomDocument doc;
    QDomElement element = Root(doc, empty->Serialize(cache));
    EXPECT_EQ(element.tagName(), "EmitterSystem");
    EXPECT_EQ(element.attribute("Version"), "0");
    // Version is the sole attribute, so the root property of a system appears nowhere in the file.
    EXPECT_EQ(element.attributes().count(), 1);
    // The order of the children is part of the format and is compared as a whole. The nested
    // system further down has to match the same list.
    const std::vector<std::string> order = {"ID",           "ParentID",          "Name",
                                            "EmitterShape", "DirectionStrategy", "ParticleSystems",
                                            "FreeEmitters", "PropertyManager"};
    EXPECT_EQ(ChildTags(element), order);
    // The shape and the strategy are wrapped in an element named after their role, and the element
    // inside names the kind.
    EXPECT_EQ(ChildTags(element.firstChildElement("EmitterShape")), std::vector<std::string>{"PointEmitter"});
    EXPECT_EQ(ChildTags(element.firstChildElement("DirectionStrategy")),
              std::vector<std::string>{"RandomDirectionStrategy"});
    // The wrappers are written even when they are empty, so their presence says nothing about the
    // number of entries.
    EXPECT_TRUE(ChildTags(element.firstChildElement("ParticleSystems")).empty());
    EXPECT_TRUE(ChildTags(element.firstChildElement("FreeEmitters")).empty());

    // Free emitter systems write the same: nothing tells a root system from a free one.
    const ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    const EmitterSystemPtr root = EmitterSystem::Create(EmitterShape::Point);
    root->AddFreeEmitter(carrier);
    QDomDocument rootDoc;
    element = Root(rootDoc, root->Serialize(cache));
    // The carrier must not appear among the ordinary particle systems. The one entry here is the
    // system that Create made.
    EXPECT_EQ(ChildTags(element.firstChildElement("ParticleSystems")),
              std::vector<std::string>{"ParticleSystem"});
    // The carrier has the same tag as an ordinary particle system. Its place under FreeEmitters
    // and the EmitterSystem inside it set it apart.
    const QDomElement free = element.firstChildElement("FreeEmitters").firstChildElement("ParticleSystem");
    EXPECT_EQ(ChildText(free, "ID"), carrier->ID().ToStdString());
    const QDomElement nested = free.firstChildElement("EmitterSystem");
    EXPECT_EQ(ChildTags(nested), order);
    EXPECT_EQ(nested.attributes().count(), 1);
}

} // namespace
} // namespace pyreltest
