// Drops on the composite shot's property trees: which drags a row takes, where they land, and the
// move and copy rules kind by kind, each checked with its undo; one drag goes the whole way
// through the drop manager's event filter.

#include "TreeTestKit.h"

#include <composition/ObjectListCommands.h>
#include <composition/TreeDropDelegates.h>

#include <model/CodedObjects.h>
#include <model/DragMimeType.h>
#include <model/ObjectTypeCodes.h>
#include <propertytree/DropManager.h>
#include <propertytree/TreeItemCache.h>

#include <project/GradeLayer.h>
#include <project/testing/FakePlugin.h>
#include <pyrel/MuzzleFlash3DEffect.h>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

namespace comptest {
namespace {

using common::DropManager;
using composition::TreeDragDelegate;
using composition::TreeDropDelegate;

// Goes through the shared command processor rather than changing the shot directly, so what a test
// sets up this way is an undoable step like the drops themselves.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

QString Format(const char* kind) {
    return common::DragMimeType(kind);
}

// Every test starts from six layers: asset, camera, grade, particles, nested and flash, at
// positions 0 to 5. Expected indices and counts throughout the tests rest on that order, so a
// layer added or moved here changes them.
class TreeDropTest : public testing::Test {
protected:
    // The nested and flash layers join the shot before the tree is attached and shown. The final
    // expansion matters because many tests aim at rows below the layer level, and a row inside a
    // collapsed parent has no place on screen to point at.
    void SetUp() override {
        nestedLayer = project::AssetLayer::Create(nested);
        nestedLayer->SetParentComposition(f.shot);
        f.project->Assets().AddAsset(nested);
        f.shot->AddLayer(nestedLayer);
        flashLayer = project::Effect3DLayer::Create(pyrel::MuzzleFlash3DEffect::Create(), L"Flash");
        flashLayer->SetParentComposition(f.shot);
        f.shot->AddLayer(flashLayer);
        timeline.Attach(f.model);
        f.Start(false);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a tree that did not show.
        ASSERT_TRUE(timeline.Show());
        timeline.ExpandAll();
    }
    // A drag record with the pointer over the middle of an object's row.
    DropManager::DropData Over(const KtID& id, QStringList formats, int index = 0) {
        DropManager::DropData data;
        data.Formats = std::move(formats);
        // The row's place is read at the moment of the call and turned into screen coordinates.
        // Expand, collapse or add rows before calling, or the record points at where the row used
        // to be.
        data.GlobalPosition = timeline.tree->viewport()->mapToGlobal(timeline.Middle(id));
        data.DropIndex = index;
        return data;
    }
    // Returns a copy of the ids in list order, so a result saved before a drop can still be
    // compared after the drop, its undo and its redo.
    QList<KtID> LayerOrder() const {
        QList<KtID> ids;
        for (const project::LayerPtr& layer : f.shot->Layers())
            ids << layer->ID();
        return ids;
    }

    ShotFixture f;
    // Built from f, so it has to stay declared after it; members are constructed in declaration
    // order.
    ParticleShot p{f};
    project::CompositionAssetPtr nested =
        project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_PAL, 100);
    project::AssetLayerPtr nestedLayer;
    project::Effect3DLayerPtr flashLayer;
    ShownTree<LayerTimelinePropertyTree> timeline;
    // Both delegates take the tree pointer when they are constructed, so timeline must be declared
    // above them.
    TreeDragDelegate drag{timeline.tree};
    TreeDropDelegate drop{timeline.tree};
};

// The drop index counts slots in the list as it stands before the dragged layers are taken out.
// Slots above the index that the dragged layers leave empty therefore lower the final position.
TEST_F(TreeDropTest, LayersMoveAfterTheRowTheyAreDroppedOnInTheirOldOrder) {
    const QList<KtID> start = LayerOrder(); // asset, camera, grade, particles, nested, flash
    struct Case {
        QList<int> moved;
        int index;
        QList<int> order; // positions in start
    };
    // Layers 0 and 1 dropped at 3 both leave slots above it, so they land from 3 - 2 = 1 on,
    // behind layer 2. Layers 3 and 4 dropped at 1 leave none above it and land at 1 and 2. Layer 2
    // dropped at 2 or at 3 ends where it was, since 3 - 1 = 2.
    const Case cases[] = {{{0, 1}, 3, {2, 0, 1, 3, 4, 5}},
                          {{3, 4}, 1, {0, 3, 4, 1, 2, 5}},
                          {{2}, 2, {0, 1, 2, 3, 4, 5}},
                          {{2}, 3, {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The ids are grouped by object type, as the delegate takes them. Layers 0 and 1 are an
        // asset and a camera and so fall under different keys. A QHash has no dependable key
        // order, so the old order has to come from the shot's layer list.
        QHash<int, QList<KtID>> ids;
        for (int i : c.moved)
            ids[int(
                common::DataUtilities::LayerObjectType(std::uint32_t(f.model->GetLayer(start[i])->Type())))]
                << start[i];
        const int steps = Stack().index();
        DropManager::DropData data;
        // Only the index is filled in: a layer move is expected to find its place without a
        // pointer position or a format.
        data.DropIndex = c.index;
        drop.Move(ids, data);
        QList<KtID> expected;
        for (int i : c.order)
            expected << start[i];
        EXPECT_EQ(LayerOrder(), expected);
        // A move that leaves the order as it was must not push a command, or the user would get an
        // undo step that does nothing.
        const bool changed = expected != start;
        EXPECT_EQ(Stack().index(), steps + (changed ? 1 : 0));
        if (!changed)
            continue;
        // The stack index was equal to steps before the drop, so the command at steps is the one
        // the drop pushed.
        EXPECT_EQ(Stack().text(steps), QStringLiteral("Move Layer(s)"));
        // The rows follow the list.
        EXPECT_EQ(timeline.tree->topLevelItem(0), timeline.Row(expected[0]));
        Stack().undo();
        EXPECT_EQ(LayerOrder(), start);
        Stack().redo();
        EXPECT_EQ(LayerOrder(), expected);
        // Leaves the shot in its start order, which the next case's positions refer to.
        Stack().undo();
    }
}

// The target layer comes from the pointer position and the place within it from the drop index.
// Several objects dropped together make one undo step.
TEST_F(TreeDropTest, MasksAndEffectsGoToTheLayerUnderThePointer) {
    // Two masks onto the grade at 0: positions 0 and 1, nothing lowered.
    drop.Move({{common::DataTypeMask, {f.mask0->ID(), f.mask1->ID()}}},
              Over(f.grade->ID(), {Format(common::DragKind::CompositionMask)}, 0));
    // Fatal on a mismatch, because the next lines index into the list.
    ASSERT_EQ(f.grade->Masks().Count(), 2u);
    EXPECT_EQ(f.grade->Masks()[0], f.mask0);
    EXPECT_EQ(f.grade->Masks()[1], f.mask1);
    EXPECT_EQ(f.asset->Masks().Count(), 0u);
    EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Move Mask(s)"));
    // A single undo has to bring both masks back to the asset layer.
    Stack().undo();
    EXPECT_EQ(f.asset->Masks().Count(), 2u);

    // Copies of three effects dropped at 2 go to 2, 3 and 4, with fresh identities.
    for (int i = 0; i < 2; ++i)
        Push(new InsertEffect2DCmd(f.model, f.asset, project::EffectInstance::Create(f.plugin), 1));
    // Three ids: the effect the asset layer started with and the two just inserted at 1.
    QList<KtID> sources;
    for (const project::EffectInstancePtr& effect : f.asset->Effects())
        sources << effect->ID();
    const int steps = Stack().index();
    // The sources stay where they are, so a list of 3 grows to 6: two sources, the three copies at
    // 2, 3 and 4, then the last source.
    drop.Copy({{common::DataTypeVisualEffect, sources}},
              Over(f.asset->ID(), {Format(common::DragKind::CompositionVisualEffect)}, 2));
    ASSERT_EQ(f.asset->Effects().Count(), 6u);
    EXPECT_EQ(Stack().index(), steps + 1);
    EXPECT_EQ(Stack().text(steps), QStringLiteral("Copy Effect(s)"));
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(sources.contains(f.asset->Effects()[i]->ID())) << i;
    // One undo removes all three copies, while the two effects pushed earlier remain, which gives
    // 3 again.
    Stack().undo();
    EXPECT_EQ(f.asset->Effects().Count(), 3u);
}

TEST_F(TreeDropTest, AVisualEffectIsNotMovedOntoAnAssetLayerWithoutAPicture) {
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const auto layer = f.AddLayer(project::AssetLayer::Create(sound));
    // The new layer's row has to be in the tree and laid out before Over can aim at it.
    timeline.ExpandAll();
    // Read after the layer was added, so that only the drop itself can change the count.
    const int steps = Stack().index();
    drop.Move({{common::DataTypeVisualEffect, {f.effect->ID()}}},
              Over(layer->ID(), {Format(common::DragKind::CompositionVisualEffect)}, 0));
    // The refused move leaves no undo step, and the effect stays on its first layer.
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(f.asset->Effects().Count(), 1u);
    EXPECT_EQ(common::DataUtilities::GetLayerEffects(layer).Count(), 0u);
    // A copy is not held back.
    drop.Copy({{common::DataTypeVisualEffect, {f.effect->ID()}}},
              Over(layer->ID(), {Format(common::DragKind::CompositionVisualEffect)}, 0));
    EXPECT_EQ(common::DataUtilities::GetLayerEffects(layer).Count(), 1u);
}

// A particle system from a bound emitter is refused by the free emitter, for a copy as well as a
// move, unlike the effect rule above, which holds back only the move.
TEST_F(TreeDropTest, ParticleSystemsStayOnTheirSideOfFreeAndBoundEmitters) {
    // The free particle system's own emitter is free; the effect's emitter is not.
    const pyrel::EmitterSystemPtr freeEmitter = p.freeSystem->FreeEmitterSystem();
    ASSERT_TRUE(freeEmitter);
    // A shown row below the free emitter's item.
    KtID below;
    // Depth-first search for the first descendant with a visible row. A child without one is
    // searched in turn, and once below is set the remaining children are passed over. It is a
    // std::function because the lambda calls itself by name, which a plain auto lambda cannot do.
    std::function<void(const common::TreeItemPtr&)> find = [&](const common::TreeItemPtr& item) {
        for (const common::TreeItemPtr& child : item->Children())
            if (below.IsNull()) {
                if (timeline.Row(child->ObjectID()) != nullptr &&
                    !timeline.Row(child->ObjectID())->isHidden())
                    below = child->ObjectID();
                else
                    find(child);
            }
    };
    // The search dereferences the item at once, so its existence is checked first.
    ASSERT_TRUE(f.model->FindObjectInfo(freeEmitter->ID()));
    find(f.model->FindObjectInfo(freeEmitter->ID()));
    // Without a visible row there would be nothing to aim the drop at.
    ASSERT_FALSE(below.IsNull());
    const KtID bound = p.system->ID();
    const int steps = Stack().index();
    drop.Move({{common::DataTypeParticleSystem, {bound}}},
              Over(below, {Format(common::DragKind::CompositionParticleSystem)}, 0));
    drop.Copy({{common::DataTypeParticleSystem, {bound}}},
              Over(below, {Format(common::DragKind::CompositionParticleSystem)}, 0));
    // One check covers both calls: had either the move or the copy pushed a command, the index
    // would differ.
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_TRUE(p.emitter->ParticleSystems().Contains(p.system));
}

// Whether a drop is valid depends on the row and the drag's format alone; no object ids are
// involved. A particle system needs an emitter or another particle system under the pointer, so
// the particle layer's own row refuses it although it takes a force.
TEST_F(TreeDropTest, RowsTakeOnlyWhatTheirLayerCanHold) {
    const struct {
        KtID row;
        const char* kind;
        bool valid;
    } cases[] = {
        {f.camera->ID(), common::DragKind::CompositionMask, false},
        {f.grade->ID(), common::DragKind::CompositionMask, true},
        {f.asset->ID(), common::DragKind::VisualEffect, true},
        {f.grade->ID(), common::DragKind::AudioEffect, false},
        {f.camera->ID(), common::DragKind::MediaTree, true},
        {p.Layer()->ID(), common::DragKind::CompositionForce, true},
        {flashLayer->ID(), common::DragKind::CompositionForce, false},
        {flashLayer->ID(), common::DragKind::CompositionEmitterSystem, false},
        {p.Layer()->ID(), common::DragKind::CompositionParticleSystem, false},
        {p.emitter->ID(), common::DragKind::CompositionParticleSystem, true},
        {p.system->ID(), common::DragKind::CompositionParticleSystem, true},
    };
    for (const auto& c : cases) {
        DropManager::DropData data = Over(c.row, {Format(c.kind)});
        EXPECT_EQ(drag.IsValidDrop(data), c.valid) << c.kind;
        // The frame is 0 for accepted and refused drags alike.
        EXPECT_EQ(drag.DropFrame(data), 0);
    }
    // This list belongs to the tree as a whole and is separate from the row check: a format can be
    // listed here and still be refused by a particular row.
    EXPECT_TRUE(drag.AcceptedFormats().contains(Format(common::DragKind::CompositionLayer)));
    EXPECT_FALSE(drag.AcceptedFormats().contains(Format(common::DragKind::Tab)));
}

TEST_F(TreeDropTest, DropIndicesCountRowsOrTheLayersList) {
    // Below every row a layer drag goes after the last top-level row, the line under it.
    timeline.CollapseLayers();
    // Lets pending layout work finish, so that the positions read below belong to the collapsed
    // tree.
    QApplication::processEvents();
    DropManager::DropData data;
    data.Formats = {Format(common::DragKind::CompositionLayer)};
    // The point is 3 pixels above the viewport's lower edge. It lies below the rows only while
    // they leave room there, hence the collapse.
    data.GlobalPosition =
        timeline.tree->viewport()->mapToGlobal(QPoint(30, timeline.tree->viewport()->height() - 3));
    EXPECT_EQ(drag.DropIndex(data), timeline.tree->topLevelItemCount());
    QTreeWidgetItem* last = timeline.tree->topLevelItem(timeline.tree->topLevelItemCount() - 1);
    // DropIndex also writes the indicator position into the record, so it must have run before
    // this check. The line may be off the last row's lower edge by up to 2 pixels.
    EXPECT_NEAR(timeline.tree->viewport()->mapFromGlobal(data.IndicatorPosition).y(),
                timeline.tree->visualItemRect(last).bottom(), 2);
    timeline.ExpandAll();
    // Over a layer without effect rows an effect drag goes after its effects; over an effect row,
    // beside it.
    DropManager::DropData effect = Over(f.grade->ID(), {Format(common::DragKind::CompositionVisualEffect)});
    // The grade has no effects yet, so the place after them is 0.
    EXPECT_EQ(drag.DropIndex(effect), 0);
    DropManager::DropData onAsset = Over(f.asset->ID(), {Format(common::DragKind::CompositionMask)});
    // The asset layer holds two masks, so a mask dropped on its row goes behind them, at 2.
    EXPECT_EQ(drag.DropIndex(onAsset), 2);
}

// Insert puts in the very object that was dragged, where Copy would make a new one; the checks
// compare the objects themselves.
TEST_F(TreeDropTest, ObjectsFromOtherPanelsAreInsertedWhereTheyAreDropped) {
    const project::LayerPtr layer = project::GradeLayer::Create(L"Dropped", 320, 180);
    // The layer is placed by index 1 alone; the format list is empty and the row under the pointer
    // does not matter. Six layers become seven.
    drop.Insert({{common::DataTypeGradeLayer, {Hold(layer)}}}, Over(f.camera->ID(), {}, 1));
    ASSERT_EQ(f.shot->Layers().Count(), 7u);
    EXPECT_EQ(f.shot->Layers()[1], layer);
    const auto effect = project::EffectInstance::Create(f.plugin);
    drop.Insert({{common::DataTypeVisualEffect, {Hold(effect)}}},
                Over(f.grade->ID(), {Format(common::DragKind::VisualEffect)}, 0));
    ASSERT_EQ(f.grade->Effects().Count(), 1u);
    EXPECT_EQ(f.grade->Effects()[0], effect);
    // The asset layer keeps its one effect, so the new one went only to the layer under the
    // pointer.
    EXPECT_EQ(f.asset->Effects().Count(), 1u);
    Stack().undo();
    EXPECT_EQ(f.grade->Effects().Count(), 0u);
}

// Freshly generated ids match nothing in this shot, just like ids dragged from another one. Such a
// drop is ignored quietly: no undo step, no change of order and no message.
TEST_F(TreeDropTest, ADragFromAnotherShotChangesNothing) {
    const int steps = Stack().index();
    const QList<KtID> order = LayerOrder();
    drop.Move({{common::DataTypeAssetLayer, {KtID::Generate()}}, {common::DataTypeMask, {KtID::Generate()}}},
              Over(f.grade->ID(), {Format(common::DragKind::CompositionMask)}, 0));
    drop.Copy({{common::DataTypeVisualEffect, {KtID::Generate()}}},
              Over(f.grade->ID(), {Format(common::DragKind::CompositionVisualEffect)}, 0));
    EXPECT_EQ(Stack().index(), steps);
    EXPECT_EQ(LayerOrder(), order);
    EXPECT_TRUE(f.messages.isEmpty());
}

// The selected row supplies the drag data, the events go to the viewport, and the manager's filter
// there turns the drop into a command that runs later.
TEST_F(TreeDropTest, ADraggedLayerRowMovesThroughTheDropManager) {
    QObject* manager = timeline.tree->GetDropManager();
    ASSERT_NE(manager, nullptr);
    timeline.CollapseLayers();
    // Row rectangles are read below, so the collapse has to be laid out first.
    QApplication::processEvents();
    // The grade's row, dragged below the camera's middle, lands right after the camera.
    timeline.tree->clearSelection();
    timeline.Row(f.grade->ID())->setSelected(true);
    // The events keep only a plain pointer to this data, so it has to outlive them and the delayed
    // drop as well.
    std::unique_ptr<QMimeData> mime(timeline.tree->CreateDragMimeData());
    ASSERT_NE(mime, nullptr);
    QWidget* viewport = timeline.tree->viewport();
    const QRect camera = timeline.tree->visualItemRect(timeline.Row(f.camera->ID()));
    // A point at the upper edge of the camera's row. With a row 20 pixels high starting at y = 0,
    // the center is at 9, and 9 - (10 - 1) gives 0. The grade then takes position 1.
    const QPoint at = camera.center() - QPoint(0, camera.height() / 2 - 1);
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Enter, move and drop are sent in the order Qt delivers them during a real drag.
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent dropped(QPointF(at), Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::LeftButton,
                       Qt::NoModifier);
    // A plain drag moves: the platform's drag makes that choice, which this event stands in for.
    dropped.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(viewport, &dropped);
    // The drop is carried out once the drag's own event loop would have ended.
    EXPECT_TRUE(kittest::WaitFor([&] { return f.shot->Layers()[1] == project::LayerPtr(f.grade); }))
        << f.shot->Layers().Count() << " layers";
    // Through the manager the undo step carries this general name, not the "Move Layer(s)" that a
    // direct call to the delegate leaves.
    EXPECT_EQ(Stack().text(Stack().index() - 1), QStringLiteral("Drop Objects"));
    Stack().undo();
    // A single undo puts the grade back at position 2, so the whole drop is one step.
    EXPECT_EQ(f.shot->Layers()[2], project::LayerPtr(f.grade));
}

} // namespace
} // namespace comptest
