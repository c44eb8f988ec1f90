// Paste of composition objects: copy → paste round trips per kind, where each kind lands, the
// camera question and the warnings through the prompt seam, each paste's undo step both ways, and
// payloads that cannot be read.

#include "CompositionTestKit.h"

#include "ScriptedPrompts.h"

#include <composition/CompositionClipboard.h>
#include <composition/CompositionPaste.h>
#include <composition/LayerCommands.h>

#include <common/formats/ClipboardRecords.h>
#include <model/CodedObjects.h>
#include <model/DragMimeType.h>
#include <model/UserPrompts.h>

#include <project/LightLayer.h>
#include <project/PropertyKeys.h>
#include <project/testing/FakePluginManager.h>
#include <pyrel/Bonfire3DEffect.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace comptest {
namespace {

using namespace composition;

QString Mime(const char* kind) {
    return common::DragMimeType(kind);
}

// A particle layer that no shot here holds, as another shot or another program copied it: its
// emitter system holds an ordinary and a mobile particle system, beside a force and a deflector.
struct CopiedParticles {
    // Gives each added part the identifier of its holder as well as putting it there. Containment
    // and named parent are separate facts, and the damage cases rely on both agreeing at first, so
    // that one change leaves exactly one mismatch.
    CopiedParticles() {
        ordinary->SetParentID(emitter->ID());
        emitter->AddParticleSystem(ordinary);
        mobile->SetParentID(emitter->ID());
        emitter->AddFreeEmitter(mobile);
        force->SetParentID(effect->ID());
        particles->AddForce(force);
        deflector->SetParentID(effect->ID());
        particles->AddDeflector(deflector);
    }
    // The order of these members matters: the cast needs the effect, the emitter system is taken
    // from the cast effect, and the layer wraps the effect. The constructor body runs after all of
    // them are set.
    project::Effect3DPtr effect = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    std::shared_ptr<pyrel::Particle3DEffect> particles =
        std::dynamic_pointer_cast<pyrel::Particle3DEffect>(effect);
    // The new effect already holds an emitter system; the fixture extends that one instead of
    // adding another.
    pyrel::EmitterSystemPtr emitter = particles->EmitterSystems().Front();
    pyrel::ParticleSystemPtr ordinary = pyrel::ParticleSystem::Create();
    pyrel::ParticleSystemPtr mobile = pyrel::ParticleSystem::CreateFreeEmitters();
    pyrel::ForcePtr force = pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    pyrel::DeflectorPtr deflector = pyrel::Deflector::Create(pyrel::Collider::Layer);
    project::Effect3DLayerPtr layer = project::Effect3DLayer::Create(effect, L"Copied");
};

// Each part of a particle effect: what holds it, the holder it names, and whether the shot's tree
// shows it as a row.
struct HeldPart {
    std::string what;
    // The holder is the object in which the walk found the part, and the named one is what the
    // part's own parent identifier says. A sound effect has both equal for each part.
    KtID id, holder, named;
    bool row;
};

// Takes any pointer-like part that offers ID() and ParentID(). The part is dereferenced unchecked,
// so callers pass parts that exist.
template <typename Part>
void Add(std::vector<HeldPart>& parts, const std::string& what, const Part& part, const KtID& holder,
         bool row) {
    parts.push_back({what, part->ID(), holder, part->ParentID(), row});
}

// Declared ahead because the two walks call each other: an emitter system holds particle systems,
// and a mobile particle system holds an emitter system again.
void CollectParts(const pyrel::EmitterSystemPtr& system, const std::string& at, std::vector<HeldPart>& parts);

// Lists what lies below a particle system, not the system itself, which the caller has added
// already. Frame strategy, texture list and textures are marked as having no row, so for them just
// the named holder is checked.
void CollectParts(const pyrel::ParticleSystemPtr& particles, const std::string& at,
                  std::vector<HeldPart>& parts) {
    Add(parts, at + " frame strategy", particles->FrameStrategy(), particles->ID(), false);
    Add(parts, at + " textures", particles->TextureList(), particles->ID(), false);
    for (const pyrel::PyrelTexturePtr& texture : particles->TextureList()->Textures())
        Add(parts, at + " texture", texture, particles->TextureList()->ID(), false);
    // An ordinary particle system has no emitter system of its own, and this is where the
    // recursion ends.
    if (const pyrel::EmitterSystemPtr& free = particles->FreeEmitterSystem()) {
        Add(parts, at + " emitter system", free, particles->ID(), true);
        CollectParts(free, at + " emitter system", parts);
    }
}

// The label grows with the depth, so a failure tells where the part sits: the direction strategy
// of an emitter system that a mobile emitter drives is reported as "emitter mobile emitter system
// direction".
void CollectParts(const pyrel::EmitterSystemPtr& system, const std::string& at,
                  std::vector<HeldPart>& parts) {
    Add(parts, at + " shape", system->Shape(), system->ID(), true);
    Add(parts, at + " direction", system->DirectionStrategy(), system->ID(), true);
    for (const pyrel::ParticleSystemPtr& particles : system->ParticleSystems()) {
        Add(parts, at + " particles", particles, system->ID(), true);
        CollectParts(particles, at + " particles", parts);
    }
    // Mobile emitters are kept in a list apart from the ordinary particle systems, so they need a
    // walk of their own.
    for (const pyrel::ParticleSystemPtr& particles : system->FreeEmitters()) {
        Add(parts, at + " mobile", particles, system->ID(), true);
        CollectParts(particles, at + " mobile", parts);
    }
}

void CollectParts(const pyrel::ForcePtr& force, std::vector<HeldPart>& parts) {
    Add(parts, "force collider", force->Shape(), force->ID(), true);
    Add(parts, "force strategy", force->Strategy(), force->ID(), true);
}

void CollectParts(const pyrel::DeflectorPtr& deflector, std::vector<HeldPart>& parts) {
    Add(parts, "deflector collider", deflector->Shape(), deflector->ID(), true);
}

// Walks the effect by containment alone and never follows a parent identifier, so a wrong
// identifier cannot hide a part from the list.
std::vector<HeldPart> PartsOf(const pyrel::Particle3DEffect& effect) {
    std::vector<HeldPart> parts;
    for (const pyrel::EmitterSystemPtr& system : effect.EmitterSystems()) {
        Add(parts, "emitter", system, effect.ID(), true);
        CollectParts(system, "emitter", parts);
    }
    for (const pyrel::ForcePtr& force : effect.Forces()) {
        Add(parts, "force", force, effect.ID(), true);
        CollectParts(force, parts);
    }
    for (const pyrel::DeflectorPtr& deflector : effect.Deflectors()) {
        Add(parts, "deflector", deflector, effect.ID(), true);
        CollectParts(deflector, parts);
    }
    return parts;
}

// Whether the row lies below the row of the holder, as the shot's tree shows a part in its holder.
bool RowBelow(const common::TreeItemPtr& row, const KtID& holder) {
    // The climb starts at the parent, so a row does not count as lying below itself. A null row
    // ends the loop at once and gives false, which makes a missing row fail the caller's check.
    // Parent() is a weak link and has to be locked at each level; the climb stops where no parent
    // is left.
    for (common::TreeItemPtr above = row ? row->Parent().lock() : nullptr; above;
         above = above->Parent().lock())
        if (above->ObjectID() == holder)
            return true;
    return false;
}

// Each part is its holder's, and the parts that have rows show in their holders' rows.
void ExpectHeld(const CompositionModelPtr& model, const std::vector<HeldPart>& parts) {
    // The two checks are independent: the first looks at the identifier stored in the part, the
    // second at where the model put its row. A part could name the right holder and still be shown
    // in another's row.
    for (const HeldPart& part : parts) {
        SCOPED_TRACE(part.what);
        EXPECT_EQ(part.named, part.holder);
        if (part.row) {
            EXPECT_TRUE(RowBelow(model->FindObjectInfo(part.id), part.holder));
        }
    }
}

class PasteTest : public testing::Test {
protected:
    // The scripted prompts go in first, so that no later step can open a real message box. The
    // fake plugin manager is in place before the shot starts and knows both the visual effect and
    // the transition. The clipboard is shared by the whole application, so what an earlier test
    // left there is dropped.
    void SetUp() override {
        common::UserPrompts::Replace(&prompts);
        savedPlugins = f.document->GetPluginManager();
        plugins->Add(f.plugin);
        plugins->Add(transition);
        f.document->SetPluginManager(plugins);
        f.Start();
        QApplication::clipboard()->clear();
    }
    // The prompt seam points at a member of this fixture, so it has to be reset before the fixture
    // is destroyed. The document gets back the manager that SetUp put aside.
    void TearDown() override {
        QApplication::clipboard()->clear();
        f.document->SetPluginManager(savedPlugins);
        common::UserPrompts::Replace(nullptr);
    }

    // This member hides the free function of the same name, so the call inside must be qualified;
    // otherwise it would find the member again.
    void Select(std::initializer_list<std::pair<int, QList<KtID>>> lists) {
        comptest::Select(f.model, lists);
    }
    // Puts a hand-written payload on the clipboard, for objects that no selection in the shot
    // could copy. The clipboard takes ownership of the mime data, which is why nothing deletes it
    // here.
    void Put(const QString& format, const std::function<void(QDataStream&)>& write) {
        QByteArray bytes;
        ClipboardStream stream(&bytes);
        write(stream);
        auto* mime = new QMimeData;
        mime->setData(format, bytes);
        QApplication::clipboard()->setMimeData(mime);
    }
    // Pastes and checks the one step it makes, undone and redone.
    void PasteOneStep(const char* text) {
        // Compares whole snapshots of the shot rather than single fields. The check that the paste
        // changed something is needed, since undo and redo would match trivially after a paste
        // without effect. The redo leaves the pasted objects in the shot for the caller to look
        // at. A failed ASSERT leaves just this helper, not the test that called it.
        const QStringList before = ShotState(f.shot);
        const int steps = Stack().index();
        PasteClipboard(f.model);
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().text(steps), QString::fromLatin1(text));
        const QStringList after = ShotState(f.shot);
        EXPECT_NE(after, before);
        Stack().undo();
        EXPECT_EQ(ShotState(f.shot), before);
        Stack().redo();
        EXPECT_EQ(ShotState(f.shot), after);
    }
    // Keeps the recorded lines that begin with the warning prefix and returns what follows the
    // last bar: "warning|a|b" gives "b". Questions are passed over, so a test can expect an exact
    // list of warnings.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> lines;
        for (const std::string& line : prompts.Lines())
            if (line.rfind("warning|", 0) == 0)
                lines.push_back(line.substr(line.rfind('|') + 1));
        return lines;
    }

    ShotFixture f;
    apptest::ScriptedPrompts prompts;
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    std::shared_ptr<project::AbstractPluginManager> savedPlugins;
    std::shared_ptr<project::testsupport::FakeVideoTransitionPlugin> transition =
        std::make_shared<project::testsupport::FakeVideoTransitionPlugin>();
};

TEST_F(PasteTest, LayersLandOnTopAtThePlayheadKeepingTheirLinks) {
    // The starts lie 60 frames apart. The paste moves the earlier layer to the playhead at 10 and
    // keeps the distance, so the grade layer is expected at 10 + 60 = 70.
    f.camera->MoveLayer(40);
    f.grade->MoveLayer(100);
    f.grade->SetParentLayer(f.camera);
    const int gradeLength = f.grade->Length();
    f.shot->SetCurrentTimeIndicator(10);
    // Selected the other way round: the clipboard keeps the tree's order.
    Select({{1504, {f.grade->ID()}}, {1502, {f.camera->ID()}}});
    CopySelection(f.model);
    PasteOneStep("Paste Layer(s)");
    // Two pasted layers above the three the shot had. Index 0 is the top, so the camera comes
    // first as it does in the tree, although the grade layer was selected first.
    ASSERT_EQ(f.shot->Layers().Count(), 5u);
    const project::LayerPtr camera = f.shot->Layers()[0];
    const project::LayerPtr grade = f.shot->Layers()[1];
    // Known in this shot: new identifiers, the link between them following.
    EXPECT_EQ(camera->Type(), project::LayerType::CameraLayer);
    EXPECT_NE(camera->ID(), f.camera->ID());
    EXPECT_NE(grade->ID(), f.grade->ID());
    // The copy must follow the copied camera. Had the link kept its old identifier, it would point
    // at the original camera, which is still in the shot.
    EXPECT_EQ(grade->ParentLayerID(), camera->ID());
    EXPECT_EQ(camera->StartFrame(), 10);
    EXPECT_EQ(grade->StartFrame(), 70);
    EXPECT_EQ(grade->Length(), gradeLength);
    EXPECT_TRUE(prompts.asked.empty());

    // Without its parent a layer comes back without one.
    Select({{1504, {f.grade->ID()}}});
    // The camera that the grade layer follows is not copied this time. It is still in this shot,
    // yet the pasted layer must not attach itself to it.
    CopySelection(f.model);
    PasteClipboard(f.model);
    EXPECT_FALSE(f.shot->Layers()[0]->HasParentLayer());

    // After a cut the layer's identifier is free again.
    Select({{1504, {f.grade->ID()}}});
    // The cut takes the layer out of the shot, so its identifier no longer clashes and the pasted
    // layer may keep it. The fixture's pointer still holds the removed object, which lets the test
    // read the old identifier.
    CutSelection(f.model);
    PasteClipboard(f.model);
    EXPECT_EQ(f.shot->Layers()[0]->ID(), f.grade->ID());
}

TEST_F(PasteTest, AnotherShotKeepsIdentifiersAndALightAsksForItsCamera) {
    const project::CompositionAssetPtr other =
        project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_PAL, 250);
    f.project->Assets().AddAsset(other);
    // Each shot needs a model of its own, since the model passed to the paste decides which shot
    // receives the objects. Both work on the same document and the same undo stack.
    const CompositionModelPtr otherModel = std::make_shared<CompositionModel>(f.document, other);
    otherModel->Initialize();
    other->SetCurrentTimeIndicator(10);

    Select({{1504, {f.grade->ID()}}});
    CopySelection(f.model);
    // The other shot has no camera, but a grade layer does not call for one, so no question comes
    // up. The single question counted further down confirms this.
    PasteClipboard(otherModel);
    ASSERT_EQ(other->Layers().Count(), 1u);
    EXPECT_EQ(other->Layers()[0]->ID(), f.grade->ID());

    const project::LayerPtr light =
        f.AddLayer(project::LightLayer::Create(L"Light", project::LightLayer::Point));
    light->MoveLayer(40);
    Select({{1503, {light->ID()}}});
    CopySelection(f.model);
    // Taken before the refused paste and used again after the accepted one. This works because
    // cancelling must leave both the shot and the stack as they were.
    const int steps = Stack().index();
    const QStringList before = ShotState(other);
    prompts.buttons = {QMessageBox::Cancel};
    PasteClipboard(otherModel);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.text,
              QStringLiteral("The composition shot requires a camera to accomodate "
                             "the layers to be pasted.\n\nDo you want to add a camera?"));
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(prompts.asked[0].box.defaultButton, QMessageBox::NoButton);
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(ShotState(other), before);

    prompts.buttons = {QMessageBox::Yes};
    PasteClipboard(otherModel);
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), QStringLiteral("Paste Layer(s)"));
    // The grade layer from before, the light and the added camera. The light lies on top and the
    // camera directly below it.
    ASSERT_EQ(other->Layers().Count(), 3u);
    const project::LayerPtr pastedLight = other->Layers()[0];
    const project::LayerPtr camera = other->Layers()[1];
    EXPECT_EQ(pastedLight->ID(), light->ID());
    // The pasted layers are timed by themselves; the camera spans the shot.
    EXPECT_EQ(pastedLight->StartFrame(), 10);
    EXPECT_EQ(camera->Type(), project::LayerType::CameraLayer);
    EXPECT_EQ(camera->Name(), L"New Camera");
    EXPECT_EQ(camera->StartFrame(), 0);
    EXPECT_EQ(camera->EndFrame(), 250);
    // Layer and camera belong to one step, so a single undo has to take both out again.
    Stack().undo();
    EXPECT_EQ(ShotState(other), before);
}

TEST_F(PasteTest, RefusedLayersAreLeftOutWithOneWarning) {
    // This asset is never added to the project, so the layer made from it refers to something the
    // paste cannot find.
    const project::AssetPtr missing = std::make_shared<assettest::FakeAsset>(project::AssetType::MediaAsset);
    const project::LayerPtr overMissing = project::AssetLayer::Create(missing);
    // A layer of this very shot would hold the shot inside itself.
    const project::LayerPtr cyclic = project::AssetLayer::Create(f.shot);
    // An acceptable layer travels with each refused one, to show that a refusal drops just the
    // layer concerned and not the whole paste.
    const project::LayerPtr fresh = project::GradeLayer::Create(L"Fresh", 320, 180);
    const std::string missingText = "One or more layers could not be pasted because the asset(s) from which "
                                    "they were instantiated was not found.";
    const std::string cyclicText =
        "One or more layers could not be pasted as this would have led to a cyclical dependency.";
    // When no layer is left to insert, the expected list of warnings is empty and no undo step is
    // made. The warnings are expected when at least one layer does go in.
    const struct {
        const char* name;
        QList<project::LayerPtr> layers;
        std::vector<std::string> warnings;
        int inserted;
    } cases[] = {
        {"an asset the project lacks", {overMissing, fresh}, {missingText}, 1},
        {"a cycle", {cyclic, fresh}, {cyclicText}, 1},
        {"nothing left", {cyclic}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the prompts of the case before, so the exact list of warnings belongs to this
        // case alone.
        prompts.Clear();
        Put(Mime(common::DragKind::CompositionLayer),
            [&](QDataStream& stream) { common::WriteLayers(f.document, c.layers, stream); });
        const std::size_t before = f.shot->Layers().Count();
        const int steps = Stack().index();
        PasteClipboard(f.model);
        EXPECT_EQ(Warnings(), c.warnings);
        EXPECT_EQ(f.shot->Layers().Count(), before + std::size_t(c.inserted));
        EXPECT_EQ(Stack().index(), steps + (c.inserted > 0 ? 1 : 0));
        if (c.inserted > 0) {
            EXPECT_EQ(f.shot->Layers()[0]->Type(), project::LayerType::GradeLayer);
            // Takes the fresh layer out again, so that the next case pastes the same objects into
            // a shot that does not know them yet.
            Stack().undo();
        }
    }
}

TEST_F(PasteTest, MasksAndEffectsGoToTheEndOfEveryLayerThatCarriesThem) {
    // A layer over an asset with sound but no video can carry neither masks nor visual effects. It
    // is selected along with other layers to show that it is skipped without stopping the paste.
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const project::LayerPtr audio = f.AddLayer(project::AssetLayer::Create(sound));

    Select({{1600, {f.mask0->ID()}}});
    CopySelection(f.model);
    Select({{1500, {f.asset->ID(), audio->ID()}}, {1504, {f.grade->ID()}}});
    // Two layers receive a mask, yet this is one step: undoing it once must empty both places.
    PasteOneStep("Paste Mask(s)");
    // The asset layer had two masks and the new one goes behind them, at index 2. The grade layer
    // had none.
    ASSERT_EQ(f.asset->Masks().Count(), 3u);
    ASSERT_EQ(f.grade->Masks().Count(), 1u);
    EXPECT_TRUE(common::DataUtilities::GetLayerMasks(audio).IsEmpty());
    // The mask is known to the shot: each layer gets its own copy.
    const project::MaskPtr copy = f.asset->Masks()[2];
    EXPECT_EQ(f.asset->Masks()[0], f.mask0);
    EXPECT_NE(copy->ID(), f.mask0->ID());
    // The two copies must differ from each other as well as from the original, since identifiers
    // have to be unique across the whole shot and not just within a layer.
    EXPECT_NE(f.grade->Masks()[0]->ID(), copy->ID());
    EXPECT_EQ(copy->Name(), f.mask0->Name());
    EXPECT_EQ(copy->PathPoints().Count(), 3u);

    // A visual effect skips the layer without video.
    Select({{1900, {f.effect->ID()}}});
    CopySelection(f.model);
    Select({{1500, {audio->ID()}}, {1504, {f.grade->ID()}}});
    PasteOneStep("Paste Effect(s)");
    ASSERT_EQ(f.grade->Effects().Count(), 1u);
    EXPECT_TRUE(common::DataUtilities::GetLayerEffects(audio).IsEmpty());
    EXPECT_NE(f.grade->Effects()[0]->ID(), f.effect->ID());
    EXPECT_EQ(f.grade->Effects()[0]->PluginID(), f.plugin->ID());

    // Transitions go between clips, never onto layers: no step at all.
    const project::EffectInstancePtr wipe = project::EffectInstance::Create(transition);
    Put(Mime(common::DragKind::CompositionVisualEffect),
        [&](QDataStream& stream) { common::WriteEffectInstances(f.document, {wipe}, stream); });
    Select({{1504, {f.grade->ID()}}});
    const int steps = Stack().index();
    PasteClipboard(f.model);
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(f.grade->Effects().Count(), 1u);
}

TEST_F(PasteTest, ParticleObjectsGoToTheSimulatorsTheSelectionNames) {
    // The model is already running when this layer joins the shot, so it must be told of the
    // insertion by hand. Without the notice there would be no rows for the particle objects
    // selected below.
    ParticleShot p(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    const project::LayerPtr bonfire = f.AddLayer(project::Effect3DLayer::Create(
        pyrel::Bonfire3DEffect::Create(f.project->TextureImageCache()), L"Bonfire"));

    Select({{1706, {p.force->ID()}}});
    CopySelection(f.model);
    // The row selected at the time of the paste names the target. The force was copied from its
    // own row, and the layer's row now sends it to the effect of that layer.
    Select({{1501, {p.layer->ID()}}});
    PasteOneStep("Paste Force(s)");
    ASSERT_EQ(p.particles->Forces().Count(), 2u);
    EXPECT_NE(p.particles->Forces()[1]->ID(), p.force->ID());
    // A preset effect has no forces: no step.
    Select({{1501, {bonfire->ID()}}});
    int steps = Stack().index();
    // The clipboard still holds the force; only the selected target has changed.
    PasteClipboard(f.model);
    EXPECT_EQ(Stack().index(), steps);

    // Three particle systems behind those an emitter system holds, in clipboard order.
    const std::size_t held = p.emitter->ParticleSystems().Count();
    // These systems were never in the shot, so they keep their identifiers. That allows the check
    // to compare them one by one and to prove their order as well as their number.
    const QList<pyrel::ParticleSystemPtr> three = {
        pyrel::ParticleSystem::Create(), pyrel::ParticleSystem::Create(), pyrel::ParticleSystem::Create()};
    Put(Mime(common::DragKind::CompositionParticleSystem),
        [&](QDataStream& stream) { common::WriteParticleSystems(f.document, three, stream); });
    Select({{1700, {p.emitter->ID()}}});
    steps = Stack().index();
    PasteClipboard(f.model);
    ASSERT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), QStringLiteral("Paste Particle System(s)"));
    ASSERT_EQ(p.emitter->ParticleSystems().Count(), held + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.emitter->ParticleSystems()[held + std::size_t(i)]->ID(), three[i]->ID());

    // Onto a mobile emitter's row: a mobile emitter goes beside it, an ordinary particle system
    // into the emitter system that the mobile emitter drives.
    Select({{1707, {p.freeSystem->ID()}}});
    CopySelection(f.model);
    PasteClipboard(f.model);
    EXPECT_EQ(p.emitter->FreeEmitters().Count(), 2u);
    // Counted before the second paste, which uses the same row but an ordinary particle system.
    // That one must add to this count and leave the number of mobile emitters at two.
    const std::size_t driven = p.freeSystem->FreeEmitterSystem()->ParticleSystems().Count();
    const pyrel::ParticleSystemPtr ordinary = pyrel::ParticleSystem::Create();
    Put(Mime(common::DragKind::CompositionParticleSystem),
        [&](QDataStream& stream) { common::WriteParticleSystems(f.document, {ordinary}, stream); });
    Select({{1707, {p.freeSystem->ID()}}});
    PasteClipboard(f.model);
    EXPECT_EQ(p.freeSystem->FreeEmitterSystem()->ParticleSystems().Count(), driven + 1);
    EXPECT_EQ(p.emitter->FreeEmitters().Count(), 2u);
}

TEST_F(PasteTest, APastedParticleLayerHoldsItsPartsWhateverHoldersItsRecordNames) {
    // The shot's own particle layer: what a damaged or hand-made record may name instead.
    ParticleShot shot(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, shot.layer->ID(), Hold(shot.Layer()));
    // An identifier just generated that no object carries, for records whose part names a holder
    // that does not exist.
    const KtID nowhere = KtID::Generate();
    // Each case changes one parent identifier of a fresh copy. The wrong holders are of three
    // kinds: an object of the shot's own particle layer, another object in the same record, or
    // nothing at all. The paste must give the same result for all of them.
    const struct {
        const char* name;
        std::function<void(CopiedParticles&)> damage;
    } cases[] = {
        {"the emitter system names another effect",
         [&](CopiedParticles& c) { c.emitter->SetParentID(shot.effect->ID()); }},
        {"the emitter's shape names another emitter system",
         [&](CopiedParticles& c) { c.emitter->Shape()->SetParentID(shot.emitter->ID()); }},
        {"the direction strategy names another emitter system",
         [&](CopiedParticles& c) { c.emitter->DirectionStrategy()->SetParentID(shot.emitter->ID()); }},
        {"the direction strategy names nothing",
         [&](CopiedParticles& c) { c.emitter->DirectionStrategy()->SetParentID(nowhere); }},
        {"a particle system names another emitter system",
         [&](CopiedParticles& c) { c.ordinary->SetParentID(shot.emitter->ID()); }},
        {"a mobile emitter names nothing", [&](CopiedParticles& c) { c.mobile->SetParentID(nowhere); }},
        {"the mobile emitter's emitter system names another particle system",
         [&](CopiedParticles& c) { c.mobile->FreeEmitterSystem()->SetParentID(shot.system->ID()); }},
        {"the driven emitter's direction strategy names the emitter system above",
         [&](CopiedParticles& c) {
             // Here the wrong holder is part of the pasted record itself: the outer emitter system
             // instead of the driven one. A check that the named holder merely exists would let it
             // through.
             c.mobile->FreeEmitterSystem()->DirectionStrategy()->SetParentID(c.emitter->ID());
         }},
        {"a frame strategy names another particle system",
         [&](CopiedParticles& c) { c.ordinary->FrameStrategy()->SetParentID(shot.system->ID()); }},
        {"a texture names another texture list",
         [&](CopiedParticles& c) {
             // The copied systems need a texture before one can name a wrong list, so this case
             // adds its own. The parent is set to the shot's list, while the copied list is the
             // one that holds it.
             const pyrel::PyrelTexturePtr texture =
                 pyrel::PyrelTexture::Create(L"spark.png", f.project->TextureImageCache(), 1, true);
             texture->SetParentID(shot.system->TextureList()->ID());
             c.ordinary->TextureList()->AddTexture(texture);
         }},
        {"a texture list names nothing",
         [&](CopiedParticles& c) { c.ordinary->TextureList()->SetParentID(nowhere); }},
        {"the force names another effect",
         [&](CopiedParticles& c) { c.force->SetParentID(shot.effect->ID()); }},
        {"the force's collider names another force",
         [&](CopiedParticles& c) { c.force->Shape()->SetParentID(shot.force->ID()); }},
        {"the force's strategy names another force",
         [&](CopiedParticles& c) { c.force->Strategy()->SetParentID(shot.force->ID()); }},
        {"the deflector names nothing", [&](CopiedParticles& c) { c.deflector->SetParentID(nowhere); }},
        {"the deflector's collider names another deflector",
         [&](CopiedParticles& c) { c.deflector->Shape()->SetParentID(shot.deflector->ID()); }},
    };
    const std::vector<HeldPart> others = PartsOf(*shot.particles);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each pass, so the damage of one case does not carry over to the next.
        CopiedParticles copied;
        c.damage(copied);
        // The record names one holder that is not the part's own.
        const std::vector<HeldPart> parts = PartsOf(*copied.particles);
        // Confirms the premise before the paste: the walk finds one part whose named holder
        // differs from its real one. Without this, a case whose change had no effect would pass
        // and prove nothing.
        ASSERT_EQ(std::count_if(parts.begin(), parts.end(),
                                [](const HeldPart& part) { return part.named != part.holder; }),
                  1)
            << "the case damages one reference";
        Put(Mime(common::DragKind::CompositionLayer),
            [&](QDataStream& stream) { common::WriteLayers(f.document, {copied.layer}, stream); });
        // An ASSERT inside the helper returns from the helper alone. The wrapper ends the test
        // here too, so the code below does not read a layer that was never pasted.
        ASSERT_NO_FATAL_FAILURE(PasteOneStep("Paste Layer(s)"));
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
        f.messages.clear();
        const project::LayerPtr pasted = f.shot->Layers()[0];
        // The copied layer is unknown to the shot and keeps its identifier. This also establishes
        // that the top layer is the pasted one, on which the static cast that follows relies.
        ASSERT_EQ(pasted->ID(), copied.layer->ID());
        const auto effect = std::dynamic_pointer_cast<pyrel::Particle3DEffect>(
            std::static_pointer_cast<project::Effect3DLayer>(pasted)->Effect());
        ASSERT_TRUE(effect);
        // Every part is its holder's, and the shot's own particle layer keeps its rows.
        ExpectHeld(f.model, PartsOf(*effect));
        // A part that names a holder in the shot's own layer could pull a row there or displace
        // one, so that layer is checked again after each paste.
        ExpectHeld(f.model, PartsOf(*shot.particles));
        Stack().undo();
    }
}

TEST_F(PasteTest, APastedParticleElementHoldsItsPartsWhateverHoldersItsRecordNames) {
    ParticleShot shot(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, shot.layer->ID(), Hold(shot.Layer()));
    // Each record names a holder of the shot's own elements for one of its parts.
    const pyrel::EmitterSystemPtr emitter = pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point);
    emitter->DirectionStrategy()->SetParentID(shot.emitter->ID());
    const pyrel::ParticleSystemPtr mobile = pyrel::ParticleSystem::CreateFreeEmitters();
    mobile->FreeEmitterSystem()->Shape()->SetParentID(shot.emitter->ID());
    const pyrel::ForcePtr force =
        pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    force->Strategy()->SetParentID(shot.force->ID());
    const pyrel::DeflectorPtr deflector = pyrel::Deflector::Create(pyrel::Collider::Layer);
    deflector->Shape()->SetParentID(shot.deflector->ID());
    // Picks the overload at compile time, because the walks over emitter and particle systems take
    // a label and those over forces and deflectors do not. The list covers what lies below the
    // element; the element itself is checked with the shot's whole effect.
    const auto partsOf = [](const auto& element) {
        std::vector<HeldPart> parts;
        if constexpr (std::is_same_v<std::decay_t<decltype(element)>, pyrel::EmitterSystemPtr>)
            CollectParts(element, "emitter", parts);
        else if constexpr (std::is_same_v<std::decay_t<decltype(element)>, pyrel::ParticleSystemPtr>)
            CollectParts(element, "mobile", parts);
        else
            CollectParts(element, parts);
        return parts;
    };
    // All three steps are callables, because their order matters: the payload goes to the
    // clipboard, then the target is selected, and the parts are read after the paste. A pasted
    // element goes to the end of its list, so Back() finds it.
    const struct {
        const char* name;
        std::function<void()> put;
        std::function<void()> select;
        std::function<std::vector<HeldPart>()> parts;
    } cases[] = {
        {"an emitter system",
         [&] {
             Put(Mime(common::DragKind::CompositionEmitterSystem),
                 [&](QDataStream& stream) { common::WriteEmitterSystems(f.document, {emitter}, stream); });
         },
         [&] {
             Select({{1501, {shot.layer->ID()}}});
         },
         [&] { return partsOf(shot.particles->EmitterSystems().Back()); }},
        {"a mobile emitter",
         [&] {
             Put(Mime(common::DragKind::CompositionParticleSystem),
                 [&](QDataStream& stream) { common::WriteParticleSystems(f.document, {mobile}, stream); });
         },
         [&] {
             // The emitter system is the target here, not the layer. The mobile emitter travels in
             // the format for particle systems and must still land among the mobile emitters.
             Select({{1700, {shot.emitter->ID()}}});
         },
         [&] { return partsOf(shot.emitter->FreeEmitters().Back()); }},
        {"a force",
         [&] {
             Put(Mime(common::DragKind::CompositionForce),
                 [&](QDataStream& stream) { common::WriteForces(f.document, {force}, stream); });
         },
         [&] {
             Select({{1501, {shot.layer->ID()}}});
         },
         [&] { return partsOf(shot.particles->Forces().Back()); }},
        {"a deflector",
         [&] {
             Put(Mime(common::DragKind::CompositionDeflector),
                 [&](QDataStream& stream) { common::WriteDeflectors(f.document, {deflector}, stream); });
         },
         [&] {
             Select({{1501, {shot.layer->ID()}}});
         },
         [&] { return partsOf(shot.particles->Deflectors().Back()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.put();
        c.select();
        const int steps = Stack().index();
        PasteClipboard(f.model);
        ASSERT_EQ(Stack().index(), steps + 1) << f.messages.join('\n').toStdString();
        ExpectHeld(f.model, c.parts());
        // The element now belongs to the shot's own effect, so this walk covers both the pasted
        // element with its holder and the parts that were there before.
        ExpectHeld(f.model, PartsOf(*shot.particles));
        Stack().undo();
    }
}

TEST_F(PasteTest, AnInsertionTheModelRefusesLeavesTheShotItsModelAndTheUndoStackAsTheyWere) {
    // A layer made in memory, past every reader's door: its direction strategy names no emitter
    // system, which the model cannot place.
    const auto refused = [] {
        auto copied = std::make_shared<CopiedParticles>();
        copied->emitter->DirectionStrategy()->SetParentID(KtID::Generate());
        return copied;
    };
    const struct {
        const char* name;
        // Tells whether an acceptable layer goes in first within the same transaction. If so, the
        // refusal must take that one back as well, although its own insertion succeeded.
        bool afterAnother;
    } cases[] = {{"alone", false}, {"after a layer the same step inserted", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CopiedParticles> copied = refused();
        const project::LayerPtr grade = project::GradeLayer::Create(L"Other", 320, 180);
        const QStringList before = ShotState(f.shot);
        const int steps = Stack().index();
        f.recorder.Clear();
        f.messages.clear();
        {
            // The inner block ends the transaction before the checks begin. They look at the state
            // once the whole step has been closed, not in the middle of it.
            common::ScopedTransaction transaction(QStringLiteral("Insert"));
            if (c.afterAnother)
                common::CommandProcessor::Instance().Push(new InsertLayerCmd(f.model, grade, 0));
            common::CommandProcessor::Instance().Push(new InsertLayerCmd(f.model, copied->layer, 0));
        }
        EXPECT_EQ(ShotState(f.shot), before);
        EXPECT_EQ(Stack().index(), steps);
        // One message for the whole transaction, whether one command was pushed or two.
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_TRUE(f.messages[0].startsWith("An edit failed and was not recorded."))
            << f.messages[0].toStdString();
        // The model forgot whatever of the layers it took, and its views heard each removal.
        for (const KtID& id :
             {copied->layer->ID(), copied->emitter->ID(), copied->emitter->Shape()->ID(), grade->ID()})
            EXPECT_FALSE(f.model->FindObjectInfo(id));
        // Both lists are sorted, since rows may be removed in another order than they were
        // inserted. Equal lists mean that each inserted identifier was removed as often as it was
        // inserted, so no view is left with a stale row.
        QStringList inserted, removed;
        for (const Delivery& d : f.recorder.Of("insert"))
            inserted << QString::fromStdString(d.id.ToStdString());
        for (const Delivery& d : f.recorder.Of("remove"))
            removed << QString::fromStdString(d.id.ToStdString());
        inserted.sort();
        removed.sort();
        // Shows that the model had taken some rows before it refused. With nothing inserted, two
        // empty lists would match and the comparison would say nothing.
        EXPECT_FALSE(inserted.isEmpty());
        EXPECT_EQ(removed, inserted);
        // The refused layer must not go on naming the shot as its composition, or it would claim
        // to belong to a shot that does not hold it.
        EXPECT_TRUE(copied->layer->ParentCompositionID().IsNull());

        // Mended, the same layer goes in as one step, every part of it a row.
        copied->emitter->DirectionStrategy()->SetParentID(copied->emitter->ID());
        common::CommandProcessor::Instance().Push(new InsertLayerCmd(f.model, copied->layer, 0));
        EXPECT_EQ(Stack().index(), steps + 1);
        // Still the one message from the refusal, so the second insertion added none.
        EXPECT_EQ(f.messages.size(), 1) << f.messages.join('\n').toStdString();
        for (const HeldPart& part : PartsOf(*copied->particles))
            if (part.row) {
                SCOPED_TRACE(part.what);
                EXPECT_TRUE(f.model->FindObjectInfo(part.id));
            }
        Stack().undo();
        EXPECT_EQ(ShotState(f.shot), before);
    }
}

TEST_F(PasteTest, CanPasteFollowsTheFirstCompositionFormat) {
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const project::LayerPtr audio = f.AddLayer(project::AssetLayer::Create(sound));
    const auto rowOf = [&](const project::LayerPtr& layer) {
        return f.model->PropertyItem(layer->ID(), project::keys::kOpacity);
    };
    const common::TreeItemPtr soundRow = f.model->PropertyItem(audio->ID(), project::keys::kAudioLevel);
    ASSERT_TRUE(soundRow);
    // The row stands for the one the question is asked about, and null leaves the decision to the
    // selection. A given row outweighs the selection: the grade layer takes masks, but asked from
    // the sound row the answer is no.
    const struct {
        const char* name;
        QStringList formats;
        std::function<void()> select;
        common::TreeItemPtr row;
        bool expected;
    } cases[] = {
        {"masks onto a grade layer",
         {Mime(common::DragKind::CompositionMask)},
         [&] {
             Select({{1504, {f.grade->ID()}}});
         },
         nullptr,
         true},
        {"masks from a row of a layer without video",
         {Mime(common::DragKind::CompositionMask)},
         [&] {
             Select({{1504, {f.grade->ID()}}});
         },
         soundRow,
         false},
        {"masks with nothing that takes them",
         {Mime(common::DragKind::CompositionMask)},
         [&] {
             Select({{1502, {f.camera->ID()}}});
         },
         nullptr,
         false},
        {"layers, always", {Mime(common::DragKind::CompositionLayer)}, [&] { Select({}); }, nullptr, true},
        {"foreign data only",
         {QStringLiteral("text/plain"), QStringLiteral("application/x-other")},
         [&] {
             Select({{1504, {f.grade->ID()}}});
         },
         nullptr,
         false},
        {"the first composition format decides",
         {QStringLiteral("text/plain"), Mime(common::DragKind::CompositionForce),
          Mime(common::DragKind::CompositionLayer)},
         [&] {
             Select({{1504, {f.grade->ID()}}});
         },
         nullptr,
         false},
        {"properties onto a property row",
         {CompositionPropertyMimeType()},
         [&] {
             Select({{2111, {rowOf(f.grade)->ObjectID()}}});
         },
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mime = new QMimeData;
        for (const QString& format : c.formats)
            mime->setData(format, QByteArray(4, '\0'));
        QApplication::clipboard()->setMimeData(mime);
        c.select();
        EXPECT_EQ(CanPaste(f.model, c.row), c.expected);
    }
    // With an empty clipboard there is no format to follow, and the answer is no whatever is
    // selected.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(CanPaste(f.model, nullptr));
}

TEST_F(PasteTest, DataThatCannotBeReadChangesNothingAndSaysSoOnce) {
    // Valid payloads written by copy, then spoiled.
    Select({{1504, {f.grade->ID()}}, {1502, {f.camera->ID()}}});
    CopySelection(f.model);
    const QByteArray layers =
        QApplication::clipboard()->mimeData()->data(Mime(common::DragKind::CompositionLayer));
    QByteArray huge = layers;
    // The payload begins with a 32-bit count. Setting its four bytes to 0xFF makes it 4294967295,
    // far more layers than follow, so reading must stop at the end of the data instead of trusting
    // the number.
    huge[0] = huge[1] = huge[2] = huge[3] = char(0xFF);
    QByteArray notXml;
    {
        // The block closes the stream before the bytes are used. The count of one and the string
        // are well formed, so reading gets as far as the text and fails on its content.
        ClipboardStream stream(&notXml);
        stream << quint32(1) << QStringLiteral("this is no layer");
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", layers.left(layers.size() - 7)},
        {"a count beyond the objects", huge},
        {"text that is no XML", notXml},
        {"no bytes", QByteArray()},
    };
    Select({{1504, {f.grade->ID()}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Clear();
        auto* mime = new QMimeData;
        mime->setData(Mime(common::DragKind::CompositionLayer), c.bytes);
        QApplication::clipboard()->setMimeData(mime);
        const QStringList before = ShotState(f.shot);
        const int steps = Stack().index();
        PasteClipboard(f.model);
        EXPECT_EQ(ShotState(f.shot), before);
        EXPECT_EQ(Stack().index(), steps);
        // The whole list is compared, so a second warning for the same payload would fail as well
        // as a missing one.
        EXPECT_EQ(Warnings(), std::vector<std::string>{"The clipboard contents could not be read."});
    }
    // A count of zero reads fine and pastes nothing.
    prompts.Clear();
    Put(Mime(common::DragKind::CompositionMask), [](QDataStream& stream) { stream << quint32(0); });
    // The result tells whether the clipboard offered the requested format, not whether anything
    // was pasted: an empty list of masks gives true, and asking for forces gives false. Neither
    // call prompts the user.
    EXPECT_TRUE(PasteFromClipboard<project::MaskPtr>(f.model, Mime(common::DragKind::CompositionMask)));
    EXPECT_FALSE(PasteFromClipboard<project::MaskPtr>(f.model, Mime(common::DragKind::CompositionForce)));
    EXPECT_TRUE(prompts.asked.empty());
}

} // namespace
} // namespace comptest
