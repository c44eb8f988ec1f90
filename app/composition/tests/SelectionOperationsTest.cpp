// The queries over a shot's selection, key-frame toggling, and remove, reset and select all: each
// operation's undo step run, undone and redone over the real model and commands.

#include "CompositionTestKit.h"

#include "ScriptedPrompts.h"

#include <composition/CompositionSelectionQueries.h>
#include <composition/KeyFrameCommands.h>
#include <composition/KeyFrameToggling.h>
#include <composition/PropertyDataCommands.h>
#include <composition/SelectionOperations.h>
#include <model/MetadataKeys.h>

#include <model/CommandProcessor.h>
#include <propertytree/TreeItemCache.h>

#include <project/LightLayer.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

namespace comptest {
namespace {

using namespace composition;

// The names of the commands of the last undo step done, its own first.
QStringList LastStep() {
    // The result stays empty when no step is done, so a test can compare it without checking the
    // stack first. The step is taken from just below the stack's index, so after an undo this
    // describes the step before the undone one.
    QStringList names;
    if (Stack().index() == 0)
        return names;
    const QUndoCommand* step = Stack().command(Stack().index() - 1);
    names << step->text();
    for (int i = 0; i < oxel::ui::common::ChildCount(step); ++i) {
        // Known command classes get a short fixed name, so the tests do not depend on their texts.
        // Other commands are listed by their own text, such as "Remove Path Point from ('M0')".
        const QUndoCommand* child = oxel::ui::common::ChildAt(step, i);
        if (dynamic_cast<const RemoveAllKeyFramesCmd*>(child))
            names << QStringLiteral("RemoveAllKeyFrames");
        else if (dynamic_cast<const RemoveKeyFrameCmd*>(child))
            names << QStringLiteral("RemoveKeyFrame");
        else if (dynamic_cast<const InsertKeyFrameCmd*>(child))
            names << QStringLiteral("InsertKeyFrame");
        else if (dynamic_cast<const SetStaticPropertyDataCmd*>(child))
            names << QStringLiteral("SetStatic");
        else
            names << child->text();
    }
    return names;
}

class SelectionOperationsTest : public testing::Test {
protected:
    void SetUp() override {
        // The scripted prompts are installed before the shot starts, so a question asked from here
        // on is answered by the script and does not open a box that would block the run.
        common::UserPrompts::Replace(&prompts);
        f.Start();
    }
    // The prompts object is a member of this fixture, so the global pointer to it has to be
    // cleared before the fixture is destroyed.
    void TearDown() override { common::UserPrompts::Replace(nullptr); }

    // Replaces the whole selection: the lists pair a data type number with object IDs, and an
    // empty call leaves nothing selected. The namespace qualifier is needed because this member
    // hides the free function of the same name.
    void Select(std::initializer_list<std::pair<int, QList<KtID>>> lists) {
        comptest::Select(f.model, lists);
    }
    // The active panel is plain project metadata, stored under the project's own ID, so writing
    // the integer is enough to switch panels without a window. The tests use 32 for the viewer and
    // 512 for the layer panel.
    void SetActivePanel(int panel) {
        f.project->Metadata().SetIntegerValue(f.project->ID(), oxel::ui::common::MetadataKeyActivePanelType,
                                              panel);
    }
    // The item is dereferenced unchecked, so the owner must already be known to the model and the
    // key must name one of its property rows. Objects added during a test have to be announced to
    // the model first.
    KtID Row(const KtID& owner, const std::string& key) {
        return f.model->PropertyItem(owner, key)->ObjectID();
    }
    // Walks the shot's current layers and compares IDs, so the answer follows each undo and redo.
    bool InShot(const KtID& id) {
        for (const project::LayerPtr& layer : f.shot->Layers())
            if (layer->ID() == id)
                return true;
        return false;
    }

    ShotFixture f;
    // Declared last and so destroyed first, which is why TearDown detaches it beforehand.
    apptest::ScriptedPrompts prompts;
};

// --- queries -----------------------------------------------------------------------------------

TEST_F(SelectionOperationsTest, TheActivePanelAndTheEditedTextLayer) {
    // No panel has been stored yet, and a missing value counts as neither panel.
    EXPECT_FALSE(ActivePanelIsViewer(f.model));
    EXPECT_FALSE(ActivePanelIsLayerPanel(f.model));
    EXPECT_EQ(EditedTextLayer(f.model), nullptr);

    const auto first =
        std::static_pointer_cast<project::TextLayer>(f.AddLayer(project::TextLayer::Create(L"T1", 8, 8)));
    const auto second =
        std::static_pointer_cast<project::TextLayer>(f.AddLayer(project::TextLayer::Create(L"T2", 8, 8)));
    // Both text layers are selected but just the second is in editing mode, so the result is
    // decided by the mode and not by the place in the selection.
    second->SetEditingMode(true);
    Select({{1506, {first->ID(), second->ID()}}});
    SetActivePanel(32);
    EXPECT_TRUE(ActivePanelIsViewer(f.model));
    EXPECT_EQ(EditedTextLayer(f.model), second);
    // Only the viewer edits text.
    SetActivePanel(512);
    EXPECT_TRUE(ActivePanelIsLayerPanel(f.model));
    // The layer is still selected and still in editing mode here; the change of panel alone makes
    // the answer null.
    EXPECT_EQ(EditedTextLayer(f.model), nullptr);
}

TEST_F(SelectionOperationsTest, SelectedKeyFramesOfAPropertyComeInTimeOrder) {
    // The property has key frames at 0 and 400 ms already, so this one makes three.
    const KtID late = f.AddKeyFrame(f.asset, project::keys::kOpacity, project::KeyFrame(2000, 10.0f));
    const KtID early = f.opacity().At(0).ID();
    const KtID middle = f.opacity().At(400).ID();
    // A key frame of another property of the same layer: its ID is passed in below and has to be
    // left out of the result.
    const KtID elsewhere = f.AddKeyFrame(f.asset, project::keys::kRotationZ, project::KeyFrame(100, 5.0f));
    const common::TreeItemPtr row = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity);
    bool all = false;
    QList<KeyFrameReference> found =
        SelectedKeyFramesOfProperty(f.model, {late, early, elsewhere}, row, &all);
    // Three IDs go in, late before early, and two come out sorted by time. The size is asserted
    // because the elements are indexed next.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].keyFrame.ID(), early);
    EXPECT_EQ(found[1].keyFrame.ID(), late);
    EXPECT_EQ(found[0].type, common::DataTypeAssetLayer);
    EXPECT_EQ(found[0].key, project::keys::kOpacity);
    // The object travels in a QVariant as the base layer pointer, so that is the type to ask for,
    // even though the layer is an asset layer.
    EXPECT_EQ(found[0].object.value<project::LayerPtr>(), f.asset);
    // The flag tells whether the property's key frames are all selected. The one at 400 ms is
    // missing from the list, so two of three gives false; with the three IDs below it turns true.
    EXPECT_FALSE(all);
    found = SelectedKeyFramesOfProperty(f.model, {middle, late, early}, row, &all);
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(all);
}

TEST_F(SelectionOperationsTest, LayerFiltersKeepTheirOrders) {
    // Gives the dimension query a layer to find that is not a camera.
    f.grade->SetDimensions(project::LayerDimensions::Plane3D);
    const auto second = f.AddLayer(project::CameraLayer::Create(L"C2", 0.0f, 1000.0f, 1000.0f, 10.0f));
    // The grade layer stands between the two cameras in the dimension result, so that query
    // returns one merged list and not one run for each kind of layer.
    EXPECT_EQ(LayerIdsOfTypes(f.model, {2}), (QList<KtID>{f.camera->ID(), second->ID()}));
    EXPECT_EQ(LayerIdsWithDimensions(f.model, {1, 2}),
              (QList<KtID>{f.camera->ID(), f.grade->ID(), second->ID()}));
    // This filter keeps the order of the IDs it is given: the second camera stays ahead of the
    // first, and the asset layer between them drops out.
    EXPECT_EQ(FilterLayerIdsByType(f.model, {second->ID(), f.asset->ID(), f.camera->ID()}, {2}),
              (QList<KtID>{second->ID(), f.camera->ID()}));
}

TEST_F(SelectionOperationsTest, SelectedParticleSystemsAndWhatCanBeReset) {
    ParticleShot p(f);
    // The particle objects are built after the model has started, so the model is told of their
    // layer before their rows are looked up.
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    const KtID life = Row(p.system->ID(), "life");
    const KtID speed = Row(p.system->ID(), project::keys::kSpeed);
    // The system is reachable three ways, by its own row and by two of its properties, yet is
    // expected once. The emitter's property adds no system.
    Select({{1703, {p.system->ID()}}, {2111, {life, speed, Row(p.emitter->ID(), "active")}}});
    EXPECT_EQ(SelectedParticleSystems(f.model), QList<pyrel::ParticleSystemPtr>{p.system});

    Select({});
    EXPECT_FALSE(CanReset(f.model));
    // A layer counts through its own row's flag, which its modified properties raise.
    Select({{1504, {f.grade->ID()}}});
    // The grade layer has no modified property at this point, so selecting it offers nothing to
    // reset.
    EXPECT_FALSE(CanReset(f.model));
    Select({{1500, {f.asset->ID()}}});
    EXPECT_TRUE(CanReset(f.model)); // its opacity has key frames
    // A selected property row is enough for a reset, even beside a layer ID that was just
    // generated and belongs to no object.
    Select({{2111, {Row(f.asset->ID(), project::keys::kOpacity)}}, {1505, {KtID::Generate()}}});
    EXPECT_TRUE(CanReset(f.model));
}

// --- key-frame toggling --------------------------------------------------------------------------

TEST_F(SelectionOperationsTest, ToggleKeyFramesAtEachLayersPlayheadTime) {
    // Moves the layer's start to frame 10 so that the two layers see different local times. A
    // frame lasts 40 ms: with the playhead at frame 30 the asset layer is at 30 * 40 = 1200 ms and
    // the grade layer at (30 - 10) * 40 = 800 ms.
    f.grade->MoveLayer(10);
    f.shot->SetCurrentTimeIndicator(30);
    Select({{2111,
             {Row(f.asset->ID(), project::keys::kRotationZ), Row(f.grade->ID(), project::keys::kRotationZ),
              Row(f.asset->ID(), project::keys::kIlluminated)}}});
    {
        // The toggle adds its commands to the caller's transaction. The block ends the
        // transaction, so the stack may be read only after it.
        common::ScopedTransaction transaction(QStringLiteral("Toggle"));
        ToggleKeyFrames(f.model);
    }
    ASSERT_EQ(Stack().count(), 1);
    // Three rows are selected but two key frames inserted: the kIlluminated row gets none.
    EXPECT_EQ(LastStep(), (QStringList{"Toggle", "InsertKeyFrame", "InsertKeyFrame"}));
    // References to the properties' own lists, so the later checks see the effect of the second
    // toggle and of the undos without fetching them again.
    const project::KeyFrameList& asset = f.asset->Animation().KeyFrames(project::keys::kRotationZ);
    const project::KeyFrameList& grade = f.grade->Animation().KeyFrames(project::keys::kRotationZ);
    EXPECT_TRUE(asset.Exists(1200));
    EXPECT_TRUE(grade.Exists(800));
    // Again: the key frames at the playhead go.
    {
        common::ScopedTransaction transaction(QStringLiteral("Toggle"));
        ToggleKeyFrames(f.model);
    }
    EXPECT_EQ(LastStep(), (QStringList{"Toggle", "RemoveKeyFrame", "RemoveKeyFrame"}));
    EXPECT_EQ(asset.Count(), 0u);
    // The first undo brings back the removed key frames, the second takes back their insertion and
    // leaves the lists as empty as they began.
    Stack().undo();
    EXPECT_TRUE(asset.Exists(1200));
    Stack().undo();
    EXPECT_EQ(grade.Count(), 0u);
}

TEST_F(SelectionOperationsTest, TogglePropertyAnimationChangesOnlyWhatIsNotYetSo) {
    f.shot->SetCurrentTimeIndicator(5);
    Select({{2111,
             {Row(f.asset->ID(), project::keys::kOpacity), Row(f.asset->ID(), project::keys::kRotationZ)}}});
    {
        common::ScopedTransaction transaction(QStringLiteral("On"));
        TogglePropertyAnimation(f.model, true);
    }
    // Opacity was animated already; the rotation gets its first key frame.
    EXPECT_EQ(LastStep(), (QStringList{"On", "InsertKeyFrame"}));
    // Playhead frame 5 at 40 ms a frame gives 200 ms.
    EXPECT_TRUE(f.asset->Animation().KeyFrames(project::keys::kRotationZ).Exists(200));
    // The step selected what it inserted.
    Select({{2111,
             {Row(f.asset->ID(), project::keys::kOpacity), Row(f.asset->ID(), project::keys::kRotationZ)}}});
    {
        common::ScopedTransaction transaction(QStringLiteral("Off"));
        TogglePropertyAnimation(f.model, false);
    }
    // Both rows are animated now, so each loses its key frames through one command, however many
    // it has.
    EXPECT_EQ(LastStep(), (QStringList{"Off", "RemoveAllKeyFrames", "RemoveAllKeyFrames"}));
    EXPECT_TRUE(f.asset->Animation().IsStatic(project::keys::kOpacity));
    const int steps = Stack().count();
    {
        common::ScopedTransaction transaction(QStringLiteral("Off again"));
        TogglePropertyAnimation(f.model, false);
    }
    // Both properties are static already, so no command is added, and a transaction that stays
    // empty leaves no step on the stack.
    EXPECT_EQ(Stack().count(), steps);
}

// --- remove --------------------------------------------------------------------------------------

TEST_F(SelectionOperationsTest, RemoveTakesTheFirstSelectedKindOnly) {
    // With nothing selected the call has no effect and leaves no empty step.
    RemoveSelection(f.model);
    EXPECT_EQ(Stack().count(), 0);

    // A layer and a mask of a different layer are selected together. The layer wins, and the asset
    // layer keeps both masks.
    Select({{1504, {f.grade->ID()}}, {1600, {f.mask0->ID()}}});
    RemoveSelection(f.model);
    EXPECT_EQ(LastStep().first(), QStringLiteral("Remove Layer(s)"));
    EXPECT_FALSE(InShot(f.grade->ID()));
    EXPECT_EQ(f.asset->Masks().Count(), 2u);
    Stack().undo();
    EXPECT_TRUE(InShot(f.grade->ID()));

    ParticleShot p(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    // Each row holds a selection type, the object to remove, the expected step text and a check
    // that the object is gone. The checks capture by reference and read the live shot, so the same
    // one serves after removal, undo and redo.
    const struct {
        int type;
        KtID id;
        const char* step;
        std::function<bool()> gone;
    } kinds[] = {
        {2400, f.tracker->ID(), "Remove Trackers(s)", [&] { return f.asset->Trackers().Count() == 0; }},
        {1600, f.mask1->ID(), "Remove Mask(s)", [&] { return f.asset->Masks().Count() == 1; }},
        {1900, f.effect->ID(), "Remove Effect(s)", [&] { return f.asset->Effects().Count() == 0; }},
        {1705, p.deflector->ID(), "Remove Deflector(s)",
         [&] { return p.particles->Deflectors().Count() == 0; }},
        {1706, p.force->ID(), "Remove Force(s)", [&] { return p.particles->Forces().Count() == 0; }},
        {1703, p.system->ID(), "Remove Particle System(s)",
         [&] { return !p.emitter->ParticleSystems().Contains(p.system); }},
        {1700, p.emitter->ID(), "Remove Emitter(s)",
         [&] { return p.particles->EmitterSystems().Count() == 0; }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.step);
        Select({{kind.type, {kind.id}}});
        // The index is compared and not the count. Each row ends with an undo, which leaves an
        // undone step on the stack; the next removal discards that step as it is pushed, so the
        // count would stay the same while the index goes up by one.
        const int steps = Stack().index();
        RemoveSelection(f.model);
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(LastStep().first(), QString::fromLatin1(kind.step));
        EXPECT_TRUE(kind.gone());
        Stack().undo();
        EXPECT_FALSE(kind.gone());
        Stack().redo();
        EXPECT_TRUE(kind.gone());
        // Puts the object back so that the next row starts from the full shot; the mask row, for
        // one, relies on there being two masks before it removes one.
        Stack().undo();
    }
}

TEST_F(SelectionOperationsTest, RemovingTheLastCameraAsksAndFlattensTheShot) {
    // The light and the 3D grade layer are what the loss of the last camera affects: the light is
    // removed with it and the grade layer becomes 2D.
    const auto light = f.AddLayer(project::LightLayer::Create(L"L", project::LightLayer::Point));
    f.grade->SetDimensions(project::LayerDimensions::Plane3D);
    Select({{1502, {f.camera->ID()}}});
    // The answer has to be scripted before the call that asks. Cancel must leave the stack and the
    // camera untouched.
    prompts.buttons = {QMessageBox::Cancel};
    RemoveSelection(f.model);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(prompts.asked[0].box.defaultButton, QMessageBox::NoButton);
    EXPECT_TRUE(prompts.asked[0].box.text.startsWith(
        QStringLiteral("3D composite shots must have at least one camera.")));
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_TRUE(InShot(f.camera->ID()));

    prompts.buttons = {QMessageBox::Yes};
    RemoveSelection(f.model);
    // Removing the camera and the light and flattening the grade layer form one step, so the
    // single undo below restores all three.
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_FALSE(InShot(f.camera->ID()));
    EXPECT_FALSE(InShot(light->ID()));
    EXPECT_EQ(f.grade->Dimensions(), project::LayerDimensions::Dimensions2D);
    Stack().undo();
    EXPECT_TRUE(InShot(f.camera->ID()) && InShot(light->ID()));
    EXPECT_EQ(f.grade->Dimensions(), project::LayerDimensions::Plane3D);

    // With a camera left, or every layer removed, nothing is asked.
    prompts.Clear();
    f.AddLayer(project::CameraLayer::Create(L"C2", 0.0f, 1000.0f, 1000.0f, 10.0f));
    Select({{1502, {f.camera->ID()}}});
    RemoveSelection(f.model);
    EXPECT_FALSE(InShot(f.camera->ID()));
    // Another camera remains, so the 3D layer keeps its dimensions.
    EXPECT_EQ(f.grade->Dimensions(), project::LayerDimensions::Plane3D);
    Stack().undo();
    QList<KtID> everything;
    for (const project::LayerPtr& layer : f.shot->Layers())
        everything << layer->ID();
    // The IDs are listed under the asset layer type whatever kind of layer they belong to, and the
    // removal still has to empty the shot. Both cameras go as well, but no layer remains to be
    // flattened, so there is no question.
    f.model->Select({{common::DataTypeAssetLayer, everything}}, common::DataTypeNone, KtID());
    RemoveSelection(f.model);
    EXPECT_EQ(f.shot->Layers().Count(), 0u);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(SelectionOperationsTest, MaskPointsSelectedInTheViewerGoFirstAndTakeEmptiedMasks) {
    // The viewer has to be the active panel for its selected mask points to take precedence over
    // the selected layer.
    SetActivePanel(32);
    const auto points = [](const project::MaskPtr& mask) {
        QList<KtID> ids;
        for (const project::PathPointPtr& point : mask->PathPoints())
            ids << point->ID();
        return ids;
    };
    // The IDs are gathered before any removal, since the masks' point lists shrink below.
    const QList<KtID> first = points(f.mask0);
    const QList<KtID> second = points(f.mask1);
    Select({{1500, {f.asset->ID()}}});
    // Two of the mask's three points are picked while their layer is selected too. One point must
    // remain and the layer must stay in the shot.
    f.model->SelectedPathPoints() = {first[0], first[2]};
    RemoveSelection(f.model);
    EXPECT_EQ(LastStep(), (QStringList{"Delete selected mask points", "Remove Path Point from ('M0')",
                                       "Remove Path Point from ('M0')"}));
    EXPECT_EQ(f.mask0->PathPoints().Count(), 1u);
    EXPECT_TRUE(InShot(f.asset->ID()));
    Stack().undo();
    EXPECT_EQ(f.mask0->PathPoints().Count(), 3u);

    // Points of two masks, one of them emptied: one step, grouped by mask.
    f.model->SelectedPathPoints() = {second[1], first[0], first[1], first[2]};
    // The second mask loses one of its three points and stays; the first loses all of its points
    // and is removed itself.
    RemoveSelection(f.model);
    EXPECT_EQ(f.mask1->PathPoints().Count(), 2u);
    EXPECT_EQ(f.asset->Masks().Count(), 1u);
    // One point of the second mask, three of the first and the removal of the emptied mask make
    // five commands.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(Stack().index() - 1)), 5);
    Stack().undo();
    EXPECT_EQ(f.asset->Masks().Count(), 2u);
    EXPECT_EQ(f.mask0->PathPoints().Count(), 3u);
}

TEST_F(SelectionOperationsTest, RemovingKeyFramesRemovesAllOrTheSelectedOnesEarliestFirst) {
    // Makes three key frames, at 0, 400 and 800 ms, so that two of them are a partial selection
    // and three a full one.
    const KtID late = f.AddKeyFrame(f.asset, project::keys::kOpacity, project::KeyFrame(800, 60.0f));
    const KtID early = f.opacity().At(0).ID();
    const KtID middle = f.opacity().At(400).ID();
    const KtID opacityRow = Row(f.asset->ID(), project::keys::kOpacity);
    // Named twice, the late one is still removed once.
    Select({{2300, {late, early, late}}, {2111, {opacityRow}}});
    RemoveSelection(f.model);
    // A partial selection removes key frames one by one. With all three selected below, a single
    // command clears the property instead.
    EXPECT_EQ(LastStep(), (QStringList{"Remove Keyframe(s)", "RemoveKeyFrame", "RemoveKeyFrame"}));
    ASSERT_EQ(f.opacity().Count(), 1u);
    EXPECT_TRUE(f.opacity().Exists(400));
    Stack().undo();
    Select({{2300, {middle, early, late}}, {2111, {opacityRow}}});
    // Frame 5 is 200 ms into the layer, between the first two key frames, which decides the static
    // value left behind: 50 + (80 - 50) * 200 / 400 = 65.
    f.shot->SetCurrentTimeIndicator(5);
    RemoveSelection(f.model);
    EXPECT_EQ(LastStep(), (QStringList{"Remove Keyframe(s)", "RemoveAllKeyFrames"}));
    EXPECT_TRUE(f.asset->Animation().IsStatic(project::keys::kOpacity));
    // The value the animation showed at the playhead: halfway from 50 at 0 ms to 80 at 400 ms.
    EXPECT_FLOAT_EQ(boost::get<float>(f.asset->Animation().StaticValue(project::keys::kOpacity)), 65.0f);
}

// --- reset ---------------------------------------------------------------------------------------

TEST_F(SelectionOperationsTest, ResetReturnsPropertiesToTheirDefaults) {
    ResetSelection(f.model);
    EXPECT_EQ(Stack().count(), 0);

    Select({{2111,
             {Row(f.asset->ID(), project::keys::kOpacity), Row(f.asset->ID(), project::keys::kRotationZ)}}});
    ResetSelection(f.model);
    // The animated opacity has to lose its key frames as well as take its default. The rotation
    // has none, so it just gets a static value, although nothing in this test changed it.
    EXPECT_EQ(LastStep(), (QStringList{"Reset Selection", "RemoveAllKeyFrames", "SetStatic", "SetStatic"}));
    EXPECT_TRUE(f.asset->Animation().IsStatic(project::keys::kOpacity));
    EXPECT_TRUE(f.asset->Animation().IsDefault(project::keys::kOpacity));
    Stack().undo();
    EXPECT_EQ(f.opacity().Count(), 2u);

    // Objects bring their parts: a force its collider and strategy.
    ParticleShot p(f);
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    // Set directly on the objects, past the undo stack, just to move both values off their
    // defaults.
    p.force->Strategy()->Animation().SetStaticValue("strength", 7.0f);
    p.force->Animation().SetStaticValue("active", false);
    Select({{1706, {p.force->ID()}}});
    ResetSelection(f.model);
    // Only the force was selected; its strategy is reached through it.
    EXPECT_TRUE(p.force->Strategy()->Animation().IsDefault("strength"));
    EXPECT_TRUE(p.force->Animation().IsDefault("active"));
    // A 3D-effect layer resets its effect but not the effect's emitter systems.
    p.particles->Animation().SetStaticValue("timeScale", 50.0f);
    p.emitter->Animation().SetStaticValue("active", false);
    Select({{1501, {p.layer->ID()}}});
    ResetSelection(f.model);
    EXPECT_TRUE(p.particles->Animation().IsDefault("timeScale"));
    // The emitter keeps its changed value, which shows that the reset stops at the effect.
    EXPECT_FALSE(p.emitter->Animation().IsDefault("active"));
}

// --- select all ----------------------------------------------------------------------------------

TEST_F(SelectionOperationsTest, SelectAllSelectsEveryLayerOrTheEditedText) {
    // A mask is selected at first so that the test can tell replacing the selection from adding to
    // it: the mask must be gone afterwards.
    Select({{1600, {f.mask0->ID()}}});
    SelectAll(f.model);
    const auto selection = f.Selection().selection;
    EXPECT_EQ(selection.value(common::DataTypeAssetLayer), QList<KtID>{f.asset->ID()});
    EXPECT_EQ(selection.value(common::DataTypeCameraLayer), QList<KtID>{f.camera->ID()});
    EXPECT_EQ(selection.value(common::DataTypeGradeLayer), QList<KtID>{f.grade->ID()});
    EXPECT_FALSE(selection.contains(common::DataTypeMask));
    // Selecting is not an undoable change, so the stack stays empty.
    EXPECT_EQ(Stack().count(), 0);

    const auto text =
        std::static_pointer_cast<project::TextLayer>(f.AddLayer(project::TextLayer::Create(L"T", 8, 8)));
    for (char c : std::string("abc"))
        text->AppendToken(
            project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), nullptr, KtID()));
    // Three conditions make the call select text and not layers: the layer is in editing mode, it
    // is selected, and the viewer is the active panel.
    text->SetEditingMode(true);
    Select({{1506, {text->ID()}}});
    SetActivePanel(32);
    SelectAll(f.model);
    EXPECT_EQ(f.Selection().selection.value(common::DataTypeTextLayer), QList<KtID>{text->ID()});
    // The range runs from the token after the first one to the last, while the cursor is put on
    // the first token itself. The layer selection still holds the text layer.
    EXPECT_EQ(text->SelectionStart(), text->Text().First()->Next());
    EXPECT_EQ(text->SelectionEnd(), text->Text().Last());
    EXPECT_EQ(text->CursorPosition(), text->Text().First());
}

} // namespace
} // namespace comptest
