// The particle objects of a 3D-effect layer: the order in which they are announced and withdrawn,
// their owners, and a layer link held by one of them.

#include "CompositionTestKit.h"

#include <composition/RemoveLayerCmd.h>

#include <PyrelTestSupport.h>

namespace comptest {
namespace {

// The model is started in SetUp, before a test builds its ParticleShot. The particle layer is
// therefore unknown to the model until the test announces it, and the recorder sees that
// announcement from its first notice on.
class CompositionParticlesTest : public ::testing::Test {
protected:
    void SetUp() override { f.Start(); }
    // Reduces the recorded deliveries of one kind to their type codes in order of arrival, so a
    // whole announcement can be compared with one list.
    QStringList Objects(const QString& kind) const {
        QStringList lines;
        for (const Delivery& d : f.recorder.Of(kind))
            lines << QString::number(d.type);
        return lines;
    }
    ShotFixture f;
};

TEST_F(CompositionParticlesTest, AnnouncedParentFirstAndWithdrawnLastFirst) {
    ParticleShot p(f);
    // Only the layer is announced by hand. The model walks through its parts and announces them
    // itself, each after the object it belongs to: the layer's 1501 comes first, and a part's row
    // can always be hung below one that exists.
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    // The emitter and the free emitter's own system each come with a particle system of their own.
    EXPECT_EQ(Objects("insert"),
              QStringList({"1501", "1603", "1700", "1701", "1702", "1703", "1703", "1707", "1700", "1701",
                           "1702", "1703", "1705", "1800", "1706", "1801", "1802"}));
    // The free emitter's own system hangs below the free particle system.
    const pyrel::EmitterSystemPtr inner = p.freeSystem->FreeEmitterSystem();
    ASSERT_TRUE(inner);
    // An item refers to its parent weakly, so the parent has to be locked before use.
    EXPECT_EQ(f.model->FindObjectInfo(inner->ID())->Parent().lock()->ObjectID(), p.freeSystem->ID());
    EXPECT_EQ(f.model->GetEmitterShape(p.emitter->Shape()->ID()), p.emitter->Shape());
    EXPECT_EQ(f.model->ObjectAsVariant(p.emitter->Shape()->ID()).value<pyrel::EmitterShapePtr>(),
              p.emitter->Shape());
    // A collider's owner layer is found two levels up.
    EXPECT_EQ(f.model->OwnerLayer(common::DataTypeForceCollider, Hold(p.force->Shape())), p.Layer());
    // The shape's owner is reached through its emitter, which is no layer itself. The search has
    // to go on upwards until it meets one.
    EXPECT_EQ(f.model->OwnerLayer(common::DataTypeEmitterShape, Hold(p.emitter->Shape())), p.Layer());

    // Drops the insertions, so that the list and the index used below count removals only.
    f.recorder.Clear();
    f.model->NotifyRemoved(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    // Parts go before the object that holds them, so nobody is told of a part whose owner has
    // already gone. Where the insertion ended with 1706, 1801, 1802, the removal has 1801, 1802,
    // 1706, and the layer's 1501 comes last.
    EXPECT_EQ(Objects("remove"),
              QStringList({"1701", "1702", "1703", "1703", "1701", "1702", "1703", "1700", "1707", "1700",
                           "1801", "1802", "1706", "1800", "1705", "1603", "1501"}));
    EXPECT_EQ(f.recorder.Of("remove")[2].id, p.system->ID()); // the last particle system first
    EXPECT_FALSE(f.model->FindObjectInfo(p.emitter->ID()));
    // Only the rows of the fixture's own three layers remain at the root.
    EXPECT_EQ(f.model->RootItem()->Children().size(), 3);
}

TEST_F(CompositionParticlesTest, ALayerLinkToTheRemovedLayerIsClearedAndRestored) {
    ParticleShot p(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    project::PropertyManager& collider = p.deflector->Shape()->Animation();
    // The link exists only on a collider of the layer kind, so its presence is made sure of before
    // it is set.
    ASSERT_TRUE(collider.HasProperty("layerID"));
    collider.SetStaticValue("layerID", f.camera->ID());

    // Removing the camera has to find the link although it sits deep in another layer's particle
    // parts. The link becomes a null ID, and the property's row is told of it.
    common::CommandProcessor::Instance().Push(new RemoveLayerCmd(f.model, f.camera->ID(), {}));
    EXPECT_TRUE(boost::get<KtID>(collider.StaticValue("layerID")).IsNull());
    EXPECT_TRUE(f.recorder.Lines().contains("property 1800 layerID"));
    // One undo brings back both the link and the camera at its old index 1. The ID is the same as
    // before, otherwise the restored link would point to nothing.
    common::CommandProcessor::Instance().Undo();
    EXPECT_EQ(boost::get<KtID>(collider.StaticValue("layerID")), f.camera->ID());
    EXPECT_EQ(f.shot->Layers()[1], project::LayerPtr(f.camera));
}

TEST_F(CompositionParticlesTest, AForceMovedInItsListMovesItsRowAndSelectsItsLayer) {
    ParticleShot p(f);
    const pyrel::ForcePtr second =
        pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Attraction);
    // The second force gets its parent and its place in the list before the layer is announced, so
    // the model builds both rows in one go and the move below starts from a settled tree.
    second->SetParentID(p.effect->ID());
    p.particles->AddForce(second);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    const common::TreeItemPtr forces = f.model->FindObjectInfo(second->ID())->Parent().lock();
    ASSERT_EQ(forces->Children().size(), 2);
    EXPECT_EQ(forces->Children()[1]->ObjectID(), second->ID());

    // The list in the effect is reordered first and the notice follows, because the model takes
    // the row's new place from the document.
    p.particles->RemoveForce(second);
    p.particles->InsertForce(0, second);
    f.recorder.Clear();
    f.model->NotifyDataChanged(common::DataTypeForce, second->ID(), common::DataFieldForceIndex, 1, 0);
    EXPECT_EQ(forces->Children()[0]->ObjectID(), second->ID());
    // Its layer is selected at once; outside a transaction the moved force itself then is.
    const QList<Delivery> selections = f.recorder.Of("select");
    ASSERT_EQ(selections.size(), 2);
    EXPECT_EQ(selections[0].selection,
              (CommonModel::SelectionByType{{common::DataType3DEffectLayer, {p.layer->ID()}}}));
    // The last recorded selection is the force, so the row that was moved ends up selected and its
    // layer does not stay selected beside it.
    EXPECT_EQ(f.Selection().selection,
              (CommonModel::SelectionByType{{common::DataTypeForce, {second->ID()}}}));
}

TEST_F(CompositionParticlesTest, EveryParticleListMoveTellsTheEffectItsDataChanged) {
    ParticleShot p(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    // Each entry names one kind of particle part and the field that reports its place in its list.
    const struct {
        common::DataType type;
        KtID id;
        common::DataField field;
    } cases[] = {
        {common::DataTypeEmitterSystem, p.emitter->ID(), common::DataFieldEmitterSystemIndex},
        {common::DataTypeDeflector, p.deflector->ID(), common::DataFieldDeflectorIndex},
        {common::DataTypeForce, p.force->ID(), common::DataFieldForceIndex},
        {common::DataTypeParticleSystem, p.system->ID(), common::DataFieldParticleSystemIndex},
    };
    for (const auto& c : cases) {
        // Cleared before each notice. The flag stays set once raised, so without this only the
        // first case would prove anything.
        pyrel::PyrelTestAccess::SolverOf(*p.particles).ResetPending = false;
        f.model->NotifyDataChanged(c.type, c.id, c.field, 1, 0);
        EXPECT_TRUE(pyrel::PyrelTestAccess::SolverOf(*p.particles).ResetPending) << c.type;
    }
    // A mask moving in its layer is none of the effect's business.
    pyrel::PyrelTestAccess::SolverOf(*p.particles).ResetPending = false;
    // The same kind of notice for an object outside the effect. The flag was cleared just before
    // and must stay that way.
    f.model->NotifyDataChanged(common::DataTypeMask, f.mask0->ID(), common::DataFieldMaskIndex, 1, 0);
    EXPECT_FALSE(pyrel::PyrelTestAccess::SolverOf(*p.particles).ResetPending);
}

// A keyed property of a particle part marks the rows up to the object the part belongs to: the
// force for its strategy, the free particle system for its emitter's shape; nothing above them.
TEST_F(CompositionParticlesTest, AModifiedPartMarksItsOwnerAndStopsThere) {
    ParticleShot p(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    const pyrel::EmitterSystemPtr inner = p.freeSystem->FreeEmitterSystem();
    ASSERT_TRUE(inner);
    // Each entry has the part whose property is keyed and the object at which the marking must
    // stop.
    const struct {
        common::DataType type;
        KtID id;
        project::PropertyManager* properties;
        KtID expectedStop;
    } cases[] = {
        {common::DataTypeForceStrategy, p.force->Strategy()->ID(), &p.force->Strategy()->Animation(),
         p.force->ID()},
        {common::DataTypeEmitterShape, inner->Shape()->ID(), &inner->Shape()->Animation(),
         p.freeSystem->ID()},
    };
    for (const auto& c : cases) {
        std::string key;
        // Takes the first property that can be animated and has a row in the model. The names are
        // looked up at run time, so the test does not depend on which properties a strategy or a
        // shape has.
        for (const std::string& name : c.properties->PropertyNames())
            if (c.properties->CanAnimate(name.c_str()) && f.model->PropertyItem(c.id, name)) {
                key = name;
                break;
            }
        ASSERT_FALSE(key.empty()) << c.type;
        const common::TreeItemPtr stop = f.model->FindObjectInfo(c.expectedStop);
        const common::TreeItemPtr above = stop->Parent().lock();
        ASSERT_FALSE(stop->IsAnimatable());
        // The row above may already be marked because of something else, so its state is
        // remembered and compared instead of being expected to be off.
        const bool aboveBefore = above->IsAnimatable();

        // The key frame repeats the static value, so only the fact of being animated changes, not
        // the value.
        c.properties->AddKeyFrame(key.c_str(), project::KeyFrame(0, c.properties->StaticValue(key.c_str())));
        f.model->NotifyPropertyChanged(c.type, c.id, key, KtID(), common::DataFieldIgnored, 1);
        EXPECT_TRUE(f.model->PropertyItem(c.id, key)->IsAnimatable()) << c.type;
        EXPECT_TRUE(stop->IsAnimatable()) << c.type;
        EXPECT_EQ(above->IsAnimatable(), aboveBefore) << c.type;

        // The way back: with the last key frame gone, the mark has to leave the owner's row as
        // well.
        c.properties->ClearKeyFrames(key.c_str());
        f.model->NotifyPropertyChanged(c.type, c.id, key, KtID(), common::DataFieldIgnored, 1);
        EXPECT_FALSE(stop->IsAnimatable()) << c.type;
    }
}

} // namespace
} // namespace comptest
