// Duplicate, slicing and the insertion of dropped layers, effects and masks: where the new
// objects land, what they carry, and each operation's undo step both ways.

#include "CompositionTestKit.h"
#include "TimelineTestKit.h"

#include <composition/DuplicateOperations.h>
#include <composition/ObjectListCommands.h>
#include <composition/SlicingAndDrops.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/LayerMakers.h>

#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

#include <functional>
#include <stdexcept>

namespace comptest {
namespace {

using namespace composition;

// Lists the layer ids in shot order, so that a test can check position and identity in one
// comparison.
QList<KtID> Ids(const project::CompositionAssetPtr& shot) {
    QList<KtID> ids;
    for (const project::LayerPtr& layer : shot->Layers())
        ids << layer->ID();
    return ids;
}

// Shared setup for the tests below: a started shot of 100 frames and a timeline built on its
// model. Operations run against f.model, and their results are read back from f.shot and from the
// undo stack.
class DuplicateAndDropsTest : public testing::Test {
protected:
    void SetUp() override {
        // The drop test relies on this length: its clamped layers are expected to end at frame
        // 100.
        f.shot->Settings().SetFrameCount(100);
        f.Start();
        timeline = std::make_unique<FakeTimeline>(f.model);
    }
    // The timeline was built on f.model, so it is released while f is still whole.
    void TearDown() override { timeline.reset(); }

    // The member hides the free function of the same name, so the call has to be qualified;
    // unqualified it would find this member again.
    void Select(std::initializer_list<std::pair<int, QList<KtID>>> lists) {
        comptest::Select(f.model, lists);
    }
    // Runs the operation inside a step named text, as its callers do, then undoes and redoes it
    // against the state before and after.
    void OneStep(const QString& text, const std::function<void()>& operation,
                 const std::function<QStringList()>& state) {
        // The state callback chooses what is compared, so a test can add details of its own to the
        // lines of State(). The operation runs once; after that only the undo stack changes the
        // shot, and on return the step is redone and in effect.
        const QStringList before = state();
        const int steps = Stack().index();
        {
            // The inner scope closes the transaction before the stack index is read below; the
            // step count is only final once it has ended.
            common::ScopedTransaction transaction(text);
            operation();
        }
        // A failed ASSERT here leaves only this helper, and the calling test carries on with its
        // own checks.
        ASSERT_EQ(Stack().index(), steps + 1);
        const QStringList after = state();
        // Without a visible change the undo and redo comparisons below would pass without proving
        // anything.
        EXPECT_NE(after, before);
        Stack().undo();
        EXPECT_EQ(state(), before);
        Stack().redo();
        EXPECT_EQ(state(), after);
    }
    QStringList State() const { return ShotState(f.shot); }

    // Declared before timeline, so by member order it is also destroyed after it.
    ShotFixture f;
    std::unique_ptr<FakeTimeline> timeline;
};

// Runs one table of selections through DuplicateSelection. Each case names the steps it expects,
// in order, and checks where the copies landed; the loop then undoes its work so that every case
// starts from the same four layers.
TEST_F(DuplicateAndDropsTest, EachCopyFollowsItsSourceAsOneStepPerKind) {
    ParticleShot p(f);
    // The model is told of the particle layer before the cases select the objects inside it.
    f.model->NotifyInserted(common::DataType3DEffectLayer, p.layer->ID(), Hold(p.Layer()));
    // Gives one layer a parent, so that the cases can duplicate the child and the parent
    // separately. This is done outside any step of the cases, so their undo leaves it in place.
    f.grade->SetParentLayer(f.camera);
    const KtID a = f.asset->ID();
    const KtID c = f.camera->ID();
    const KtID g = f.grade->ID();
    const struct {
        const char* name;
        std::function<void()> select;
        QStringList steps;
        std::function<void()> check;
    } cases[] = {
        {"layers",
         [&] {
             // Layers picked in two separate lists still make one step. The order becomes asset,
             // copy, camera, grade, copy, particle layer: four layers plus two copies, hence six
             // ids with the camera at 2 and the grade at 3.
             Select({{1500, {a}}, {1504, {g}}});
         },
         {"Duplicate Layer(s)"},
         [&] {
             const QList<KtID> ids = Ids(f.shot);
             // An ASSERT inside a check lambda returns from that lambda only, so the loop still
             // goes on to undo the case.
             ASSERT_EQ(ids.size(), 6);
             EXPECT_EQ(ids[0], a);
             EXPECT_EQ(ids[2], c);
             EXPECT_EQ(ids[3], g);
             // The copy keeps the source's parent; nobody follows the copy of a parent.
             EXPECT_EQ(f.shot->Layers()[4]->ParentLayerID(), c);
             EXPECT_EQ(f.shot->Layers()[1]->Type(), project::LayerType::AssetLayer);
             // The copy of the asset layer carries the effect of its source along.
             EXPECT_EQ(common::DataUtilities::GetLayerEffects(f.shot->Layers()[1]).Count(), 1u);
         }},
        {"a parent alone",
         [&] {
             // Only the parent is selected: its copy lands at index 2, and the grade must go on
             // following the original camera.
             Select({{1502, {c}}});
         },
         {"Duplicate Layer(s)"},
         [&] {
             EXPECT_EQ(f.grade->ParentLayerID(), c);
             EXPECT_NE(f.shot->Layers()[2]->ID(), c);
         }},
        {"masks and effects, two steps",
         [&] {
             // Objects of two kinds give two steps, masks first. The copy of mask0 goes between
             // mask0 and mask1, with the same name but an id of its own.
             Select({{1600, {f.mask0->ID()}}, {1900, {f.effect->ID()}}});
         },
         {"Duplicate Mask(s)", "Duplicate Effect(s)"},
         [&] {
             ASSERT_EQ(f.asset->Masks().Count(), 3u);
             EXPECT_EQ(f.asset->Masks()[0], f.mask0);
             EXPECT_NE(f.asset->Masks()[1]->ID(), f.mask0->ID());
             EXPECT_EQ(f.asset->Masks()[1]->Name(), f.mask0->Name());
             EXPECT_EQ(f.asset->Masks()[2], f.mask1);
             ASSERT_EQ(f.asset->Effects().Count(), 2u);
             EXPECT_NE(f.asset->Effects()[1]->ID(), f.effect->ID());
         }},
        {"particle systems before layers, a mobile emitter among mobile emitters",
         [&] {
             // The layer is selected as well, yet only the particle system is duplicated: one step
             // is expected and the layer count stays at 4.
             Select({{1707, {p.freeSystem->ID()}}, {1500, {a}}});
         },
         {"Duplicate Particle Systems(s)"},
         [&] {
             ASSERT_EQ(p.emitter->FreeEmitters().Count(), 2u);
             EXPECT_EQ(p.emitter->FreeEmitters()[0], p.freeSystem);
             EXPECT_EQ(f.shot->Layers().Count(), 4u);
         }},
        {"emitter systems",
         [&] {
             Select({{1700, {p.emitter->ID()}}});
         },
         {"Duplicate Emitter Systems(s)"},
         [&] { EXPECT_EQ(p.particles->EmitterSystems().Count(), 2u); }},
        {"deflectors",
         [&] {
             Select({{1705, {p.deflector->ID()}}});
         },
         {"Duplicate Deflectors(s)"},
         [&] { EXPECT_EQ(p.particles->Deflectors().Count(), 2u); }},
        {"forces",
         [&] {
             Select({{1706, {p.force->ID()}}});
         },
         {"Duplicate Force(s)"},
         [&] { EXPECT_EQ(p.particles->Forces().Count(), 2u); }},
    };
    // The loop variable hides the camera id c declared above; the lambdas in the table still refer
    // to that id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        const QStringList before = State();
        const int steps = Stack().index();
        DuplicateSelection(f.model);
        // A mismatch ends the whole test, since reading the step texts below needs exactly this
        // many new commands.
        ASSERT_EQ(Stack().index(), steps + c.steps.size());
        // The stack index counts the commands done, so the first new command sits at the old
        // index.
        for (qsizetype i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(Stack().text(steps + int(i)), c.steps[i]);
        c.check();
        const QStringList after = State();
        // Undoes back to the remembered index and no further, so that anything on the stack before
        // this case stays done.
        while (Stack().index() > steps)
            Stack().undo();
        EXPECT_EQ(State(), before);
        // Pushing a command discards whatever was redoable before, so everything redoable here
        // belongs to this case.
        while (Stack().canRedo())
            Stack().redo();
        EXPECT_EQ(State(), after);
        // Takes the copies out again; the counts and indices in the next case assume the original
        // shot.
        while (Stack().index() > steps)
            Stack().undo();
    }
    // Every source is found before the first copy goes in: an unknown one changes nothing.
    Select({});
    const int steps = Stack().index();
    // The known id comes first, so a copy made before the second lookup failed would show up as a
    // step.
    EXPECT_EQ(ErrorOf<std::logic_error>([&] {
                  DuplicateLayers(f.model, {a, KtID::Generate()});
              }),
              "item id not cached");
    DuplicateSelection(f.model);
    // Covers both calls: the one that threw and the duplicate of an empty selection.
    EXPECT_EQ(Stack().index(), steps);
}

// Cuts a layer with footage and then a still, and follows what the second part takes over: range,
// position in the footage, keyframes and masks. Frames that cut nothing and a layer outside the
// shot come last.
TEST_F(DuplicateAndDropsTest, ASliceContinuesTheLayerWhereItWasCut) {
    // The layer runs from 10 to 110, past the end of the 100-frame shot; the second part must
    // still end at 110.
    f.asset->SetEndFrame(110);
    f.asset->SetStartFrame(10);
    f.asset->SetAssetInstanceStart(0);
    f.asset->Animation().AddKeyFrame(project::keys::kOpacity, project::KeyFrame(2000, 20.0f));
    const project::LayerPtr still = f.AddLayer(project::AssetLayer::Create(f.plane));
    still->SetEndFrame(80);
    still->SetStartFrame(20);
    // Adds the footage start and the opacity key times to the common state, so that undo and redo
    // are compared on these values too.
    const auto state = [&] {
        QStringList lines = State();
        for (const project::LayerPtr& layer : f.shot->Layers())
            if (layer->Type() == project::LayerType::AssetLayer) {
                QString times;
                layer->Animation()
                    .KeyFrames(project::keys::kOpacity)
                    .ForEach([&](const project::KeyFrame& key) {
                        times += QStringLiteral(" %1").arg(key.Time());
                    });
                lines << QStringLiteral("asset start %1 keys%2")
                             .arg(std::static_pointer_cast<project::AssetLayer>(layer)->AssetInstanceStart())
                             .arg(times);
            }
        return lines;
    };
    // Declared outside the operation, which assigns it, so the new part can be examined after
    // OneStep has returned.
    project::LayerPtr second;
    OneStep(
        QStringLiteral("Slice Layer"),
        [&] { second = SliceLayer(f.model, timeline->keyFrames, f.asset, 40); }, state);
    ASSERT_TRUE(second);
    EXPECT_EQ(f.asset->StartFrame(), 10);
    EXPECT_EQ(f.asset->EndFrame(), 40);
    EXPECT_EQ(second->StartFrame(), 40);
    EXPECT_EQ(second->EndFrame(), 110);
    // The cut lies 40 - 10 = 30 frames into the layer, so the second part starts 30 frames further
    // into the footage: 0 + 30.
    EXPECT_EQ(std::static_pointer_cast<project::AssetLayer>(second)->AssetInstanceStart(), 30);
    // OneStep has undone and redone the slice by now, so redo must have put back this very object
    // and not a fresh copy.
    EXPECT_EQ(f.shot->Layers()[1], second);
    // 2000 ms into the layer was frame 60 of the shot; the second part starts 30 frames later.
    EXPECT_TRUE(second->Animation().KeyFrames(project::keys::kOpacity).Exists(800));
    // Key times count from the start of their layer. With 2000 ms equal to 50 frames, the 30
    // frames cut off are 1200 ms, and 2000 - 1200 gives 800. The key is moved in the second part,
    // not doubled.
    EXPECT_FALSE(second->Animation().KeyFrames(project::keys::kOpacity).Exists(2000));
    // The first part keeps its key at frame 60 although it now ends at 40.
    EXPECT_TRUE(f.asset->Animation().KeyFrames(project::keys::kOpacity).Exists(2000));
    EXPECT_EQ(common::DataUtilities::GetLayerMasks(second).Count(), 2u);

    // A still keeps its picture; the cut edges and beyond cut nothing.
    const project::LayerPtr stillPart = SliceLayer(f.model, timeline->keyFrames, still, 50);
    ASSERT_TRUE(stillPart);
    EXPECT_EQ(std::static_pointer_cast<project::AssetLayer>(stillPart)->AssetInstanceStart(),
              std::static_pointer_cast<project::AssetLayer>(still)->AssetInstanceStart());
    const int steps = Stack().index();
    // After the cut above the still spans 20 to 50. So 20 and 50 are its edges, 90 lies after it
    // and 5 before it; each returns null and adds no step.
    for (int frame : {20, 50, 90, 5})
        EXPECT_FALSE(SliceLayer(f.model, timeline->keyFrames, still, frame)) << frame;
    EXPECT_EQ(Stack().index(), steps);
    // Never added to the shot. Its end at 50 lies beyond the requested frame 10, so the error
    // comes from looking the layer up and not from the frame.
    const project::LayerPtr stranger = project::GradeLayer::Create(L"Elsewhere", 10, 10);
    stranger->SetEndFrame(50);
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { SliceLayer(f.model, timeline->keyFrames, stranger, 10); }),
              "Index invalid");
    EXPECT_EQ(Stack().index(), steps);
}

TEST_F(DuplicateAndDropsTest, SlicingAllCutsOnlyTheLayersThatSpanTheFrame) {
    // At frame 55 the first two spans are cut, 0 to 60 and 50 to 90, while 10 to 30 has already
    // ended. Three layers therefore become five.
    const struct {
        project::LayerPtr layer;
        int start, end;
    } spans[] = {{f.asset, 0, 60}, {f.camera, 50, 90}, {f.grade, 10, 30}};
    for (const auto& span : spans) {
        span.layer->SetEndFrame(span.end);
        span.layer->SetStartFrame(span.start);
    }
    OneStep(
        QStringLiteral("Slice All Layers"), [&] { SliceAllLayers(f.model, timeline->keyFrames, 55); },
        [&] { return State(); });
    ASSERT_EQ(f.shot->Layers().Count(), 5u);
    // Reads the shot anew on each call. Each second part must directly follow the layer it was cut
    // from, which puts the camera at 2 and the grade at 4.
    const auto at = [&](std::size_t i) { return f.shot->Layers()[i]; };
    EXPECT_EQ(at(0), f.asset);
    EXPECT_EQ(at(1)->StartFrame(), 55);
    EXPECT_EQ(at(1)->EndFrame(), 60);
    EXPECT_EQ(at(2), f.camera);
    EXPECT_EQ(at(3)->StartFrame(), 55);
    EXPECT_EQ(at(3)->EndFrame(), 90);
    EXPECT_EQ(at(4), f.grade);
    EXPECT_EQ(f.grade->EndFrame(), 30);
}

// Checks the order of several layers dropped together, then, one layer at a time, how the drop
// frame and the clamp flag set start and end.
TEST_F(DuplicateAndDropsTest, DroppedLayersTakeTheIndexAndFrame) {
    const project::LayerPtr first = project::GradeLayer::Create(L"First", 10, 10);
    const project::LayerPtr second = project::GradeLayer::Create(L"Second", 10, 10);
    const project::LayerPtr third = project::GradeLayer::Create(L"Third", 10, 10);
    for (const project::LayerPtr& layer : {first, second, third})
        layer->SetEndFrame(30);
    OneStep(
        QStringLiteral("Drop Objects"),
        [&] {
            InsertDroppedLayers(f.model, {Hold(first), Hold(second), Hold(third)}, 0, 0, true);
        },
        [&] { return State(); });
    // Each layer goes in at index 0 and pushes the earlier ones down, so the list ends up
    // reversed. Dropped masks, tested further below, keep their order instead.
    EXPECT_EQ(Ids(f.shot).mid(0, 3), (QList<KtID>{third->ID(), second->ID(), first->ID()}));
    EXPECT_EQ(first->StartFrame(), 0);
    EXPECT_EQ(first->EndFrame(), 30);

    // A layer with no length of its own (a still, a 3D effect, a camera) that would outlast the
    // 100-frame shot ends with it; footage and grades keep their length; at frame 0 nothing moves
    // or shortens.
    const auto still = [&] { return project::LayerPtr(project::AssetLayer::Create(f.plane)); };
    // The table holds factories rather than layers, because every case puts a new layer of its own
    // into the shot.
    const auto particles = [] {
        return project::LayerPtr(project::Effect3DLayer::Create(
            pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point), L"P"));
    };
    const auto camera = [] {
        return project::LayerPtr(project::CameraLayer::Create(L"C", 0, 1000, 1000, 10));
    };
    const auto footage = [&] { return project::LayerPtr(project::AssetLayer::Create(f.footage)); };
    const auto grade = [] { return project::LayerPtr(project::GradeLayer::Create(L"G", 10, 10)); };
    // Every layer is 95 frames long. Dropped at 10 it would end at 105, which the clamp cuts to
    // 100 for the kinds it applies to; dropped at 0 it ends at 95.
    const struct {
        const char* what;
        std::function<project::LayerPtr()> make;
        int frame;
        bool clamp;
        int start, end;
    } cases[] = {
        {"still", still, 10, true, 10, 100},   {"still, no clamp", still, 10, false, 10, 105},
        {"still at 0", still, 0, true, 0, 95}, {"3D effect", particles, 10, true, 10, 100},
        {"camera", camera, 10, true, 10, 100}, {"footage", footage, 10, true, 10, 105},
        {"grade", grade, 10, true, 10, 105},   {"3D effect at 0", particles, 0, true, 0, 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const project::LayerPtr layer = c.make();
        layer->SetEndFrame(95);
        // The transaction stays open to the end of the loop body, so the checks below also show
        // that the insertion takes effect at once and not when the step closes.
        common::ScopedTransaction transaction(QStringLiteral("Drop Objects"));
        InsertDroppedLayers(f.model, {QVariant::fromValue(layer)}, 1, c.frame, c.clamp);
        EXPECT_EQ(layer->StartFrame(), c.start);
        EXPECT_EQ(layer->EndFrame(), c.end);
        // Layers from earlier cases stay in the shot; each new one still takes index 1 and pushes
        // them down.
        EXPECT_EQ(f.shot->Layers()[1], layer);
    }
}

// The target and the selected ids decide together who gets the effect itself and who gets a copy.
// The three calls cover no target, a target within the selection and a target outside it.
TEST_F(DuplicateAndDropsTest, InsertedEffectsGoWhereTheirKindIsTaken) {
    // Stands for a layer without a picture: it is selected below but must be passed over.
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const project::LayerPtr audio = f.AddLayer(project::AssetLayer::Create(sound));
    const project::TextLayerPtr text = common::CreateTextLayer(QStringLiteral("Title"), 0, 100, 50);
    f.AddLayer(text);
    const project::EffectInstancePtr blur = project::EffectInstance::Create(f.plugin);
    // The menu: no target, copies at the end of each selected layer that takes a visual effect.
    OneStep(
        QStringLiteral("Insert Effect(s)"),
        [&] {
            InsertEffects(f.model, {Hold(blur)}, nullptr, {text->ID(), audio->ID(), f.grade->ID()}, 0);
        },
        [&] { return State(); });
    const QUndoCommand* step = Stack().command(Stack().index() - 1);
    // One child command for each layer that received a copy, text and grade; the audio layer adds
    // none.
    EXPECT_EQ(oxel::ui::common::ChildCount(step), 2);
    ASSERT_EQ(text->Effects().Count(), 1u);
    ASSERT_EQ(f.grade->Effects().Count(), 1u);
    EXPECT_TRUE(common::DataUtilities::GetLayerEffects(audio).IsEmpty());
    // With no target the effect passed in is only a pattern: each layer gets a copy with its own
    // id.
    EXPECT_NE(text->Effects()[0]->ID(), blur->ID());
    EXPECT_NE(f.grade->Effects()[0]->ID(), text->Effects()[0]->ID());

    // A drop on a selected layer: the effect itself there at the index, copies on the others.
    const project::EffectInstancePtr glow = project::EffectInstance::Create(f.plugin);
    {
        common::ScopedTransaction transaction(QStringLiteral("Drop Objects"));
        // The index 0 applies to the target alone. The grade already has one effect from the step
        // above, and its copy goes after that one.
        InsertEffects(f.model, {Hold(glow)}, f.asset, {f.asset->ID(), f.grade->ID()}, 0);
    }
    EXPECT_EQ(f.asset->Effects()[0], glow);
    EXPECT_EQ(f.asset->Effects()[1], f.effect);
    ASSERT_EQ(f.grade->Effects().Count(), 2u);
    EXPECT_NE(f.grade->Effects()[1]->ID(), glow->ID());
    // A target outside the selection gets the effect alone.
    const project::EffectInstancePtr edge = project::EffectInstance::Create(f.plugin);
    {
        common::ScopedTransaction transaction(QStringLiteral("Drop Objects"));
        // The text layer has one effect by now, so index 1 appends. The grade is selected but is
        // not the target, and it must stay at two effects.
        InsertEffects(f.model, {Hold(edge)}, text, {f.grade->ID()}, 1);
    }
    EXPECT_EQ(text->Effects()[1], edge);
    EXPECT_EQ(f.grade->Effects().Count(), 2u);
}

// The target takes the dropped masks themselves at the index, in list order, and the other
// selected layers get copies.
TEST_F(DuplicateAndDropsTest, DroppedMasksKeepTheirOrderFromTheIndex) {
    const project::MaskPtr third = project::Mask::Create(L"M2");
    {
        common::ScopedTransaction transaction(QStringLiteral("setup"));
        // Gives the layer a third mask, so that the drop at index 1 has two masks to move: mask1
        // and this one.
        common::CommandProcessor::Instance().Push(new InsertMaskCmd(f.model, f.asset, third, 2));
    }
    const auto sound = std::make_shared<AudioOnlyAsset>();
    f.project->Assets().AddAsset(sound);
    const project::LayerPtr audio = f.AddLayer(project::AssetLayer::Create(sound));
    // The mask operation is given no list of ids, so the selection has to be set on the model
    // beforehand.
    Select({{1500, {f.asset->ID(), audio->ID()}}, {1504, {f.grade->ID()}}});
    const project::MaskPtr x = project::Mask::Create(L"X");
    const project::MaskPtr y = project::Mask::Create(L"Y");
    OneStep(
        QStringLiteral("Drop Objects"),
        [&] {
            // The masks go in at 1 and 2, which moves mask1 from 1 to 3 and the third mask from 2
            // to 4.
            InsertDroppedMasks(f.model, {Hold(x), Hold(y)}, f.asset, 1);
        },
        [&] { return State(); });
    ASSERT_EQ(f.asset->Masks().Count(), 5u);
    EXPECT_EQ(f.asset->Masks()[1], x);
    EXPECT_EQ(f.asset->Masks()[2], y);
    EXPECT_EQ(f.asset->Masks()[3], f.mask1);
    EXPECT_EQ(f.asset->Masks()[4], third);
    // Copies for the other selected layers that have a picture.
    ASSERT_EQ(f.grade->Masks().Count(), 2u);
    // The grade had no masks before, so its copies start at index 0 and keep the dropped order.
    EXPECT_EQ(f.grade->Masks()[0]->Name(), L"X");
    EXPECT_TRUE(common::DataUtilities::GetLayerMasks(audio).IsEmpty());

    const project::MaskPtr z = project::Mask::Create(L"Z");
    {
        common::ScopedTransaction transaction(QStringLiteral("Drop Objects"));
        // The layer holds five masks here, so index 5 is one past the last and appends.
        InsertDroppedMasks(f.model, {Hold(z)}, f.asset, 5);
    }
    EXPECT_EQ(f.asset->Masks()[5], z);
}

} // namespace
} // namespace comptest
