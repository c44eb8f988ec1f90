// The insert, remove and move commands of a shot's object lists, each pushed, undone and redone
// with the lists, parent references and rows compared whole; the constructions that must be
// refused before they join the open transaction; and the layer links that moves around a grade
// layer clear.

#include "CompositionTestKit.h"

#include <composition/ObjectListCommands.h>

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>

#include <project/TextLayer.h>
#include <project/testing/TestTreeBuilder.h>

#include <QUndoStack>

namespace comptest {
namespace {

using common::CommandProcessor;

// The text of whatever the call throws; the kinds differ by check.
std::string WhatOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    // A call that returns normally yields this marker, so a construction that should have been
    // refused shows up as a mismatch against the expected message, such as "Index invalid".
    return "<no exception>";
}

// Google Test builds a fresh fixture for each test. The shot holds a plane layer, a camera, a
// grade layer and a particles layer, in that order. Lists() turns the state into text, and
// RoundTrip() compares such texts around a push, an undo and a redo, so the names given in the
// constructor are what makes a difference readable.
class ObjectListCommandsTest : public ::testing::Test {
protected:
    ObjectListCommandsTest() {
        second->SetName(L"Second");
        // Second joins the effect directly, without a command, with its parent reference set
        // first. It stands behind First, so moving it to index 0 later is a real change.
        second->SetParentID(p.effect->ID());
        p.particles->AddEmitterSystem(second);
        p.emitter->SetName(L"First");
        p.freeSystem->SetName(L"Mobile");
        p.system->SetName(L"Sparks");
        p.force->SetName(L"Wind");
        p.deflector->SetName(L"Wall");
        f.effect->SetName(L"Glow");
    }
    // Derived fixtures add to the shot in their constructors, before the model reads it.
    void SetUp() override { f.Start(); }

    // Turns an ID into a readable owner: "-" for a null ID, then a layer of the shot, the particle
    // effect or one of its emitter systems, and "?" for anything else. An emitter system taken out
    // of the effect is no longer found, so objects that still point at it read "?".
    QString Name(const KtID& id) const {
        if (id.IsNull())
            return QStringLiteral("-");
        for (const project::LayerPtr& layer : f.shot->Layers())
            if (layer->ID() == id)
                return QString::fromStdWString(layer->Name());
        if (id == p.effect->ID())
            return QStringLiteral("effect");
        for (const pyrel::EmitterSystemPtr& system : p.particles->EmitterSystems())
            if (system->ID() == id)
                return QString::fromStdWString(system->Name());
        return QStringLiteral("?");
    }
    // The owner named by the object's row in the model: the layer or particle object above it.
    QString RowOwner(const KtID& id) const {
        const common::TreeItemPtr row = f.model->FindObjectInfo(id);
        return row ? Name(row->OwnerID()) : QStringLiteral("no row");
    }
    // Prints an object as name<parent|row owner>, in list order. A force held by the effect reads
    // Wind<effect|effect> when its own reference and the model agree; a command that updated one
    // and not the other would leave two different names inside the brackets.
    template <typename List> QString Objects(const List& list) const {
        QStringList names;
        for (const auto& object : list)
            names << QString::fromStdWString(object->Name()) + "<" + Name(object->ParentID()) + "|" +
                         RowOwner(object->ID()) + ">";
        return names.join(' ');
    }

    // Every list the commands touch, with the parent references and the model's rows.
    QString Lists() const {
        QStringList lines;
        QStringList layers;
        for (const project::LayerPtr& layer : f.shot->Layers())
            layers << QString::fromStdWString(layer->Name());
        lines << "layers " + layers.join(' ');
        // Masks and effects are read from the plane and the grade layer, the two layers that the
        // cases move them between. The camera is left out, since a mask insertion for it is
        // refused with "Invalid layer type".
        for (const project::LayerPtr& layer : {project::LayerPtr(f.asset), project::LayerPtr(f.grade)}) {
            QStringList masks;
            for (const project::MaskPtr& mask : common::DataUtilities::GetLayerMasks(layer))
                masks << QString::fromStdWString(mask->Name()) + "<" + Name(mask->ParentLayerID()) + "|" +
                             RowOwner(mask->ID()) + ">";
            QStringList effects;
            for (const project::EffectInstancePtr& effect : common::DataUtilities::GetLayerEffects(layer))
                effects << QString::fromStdWString(effect->Name()) + "<" + Name(effect->ParentID()) + "|" +
                               RowOwner(effect->ID()) + ">";
            lines << QString::fromStdWString(layer->Name()) + " masks " + masks.join(' ') + " effects " +
                         effects.join(' ');
        }
        lines << "emitters " + Objects(p.particles->EmitterSystems());
        lines << "forces " + Objects(p.particles->Forces());
        lines << "deflectors " + Objects(p.particles->Deflectors());
        // The two systems come from the fixture and not from the effect's list, so the contents of
        // First stay in the text after it has been removed from the effect.
        for (const pyrel::EmitterSystemPtr& system : {p.emitter, second})
            lines << QString::fromStdWString(system->Name()) + " particles " +
                         Objects(system->ParticleSystems()) + " free " + Objects(system->FreeEmitters());
        // Removing a path point changes none of the lists above; the point count is what makes
        // that command visible to the comparison.
        lines << QStringLiteral("M0 points %1").arg(f.mask0->PathPoints().Count());
        return lines.join('\n');
    }

    // Pushes the command and checks the document moves on, back and forth exactly.
    void RoundTrip(QUndoCommand* command, bool changes = true) {
        // Undo must restore the first text and redo must reproduce the second. The command is left
        // in its redone state, so a following case starts from the result of this one. With
        // changes false the two texts must be equal, as for a force moved to index 0 where it
        // already stands.
        const QString before = Lists();
        CommandProcessor::Instance().Push(command);
        const QString after = Lists();
        EXPECT_EQ(after != before, changes);
        CommandProcessor::Instance().Undo();
        EXPECT_EQ(Lists(), before);
        CommandProcessor::Instance().Redo();
        EXPECT_EQ(Lists(), after);
    }

    ShotFixture f;
    ParticleShot p{f};
    pyrel::EmitterSystemPtr second = pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point);
};

TEST_F(ObjectListCommandsTest, InsertAndRemoveGoBothWaysWithTheirNotices) {
    const auto mask = project::Mask::Create(L"M2");
    const auto audio = std::make_shared<project::testsupport::FakeAudioPlugin>();
    const auto audioEffect = project::EffectInstance::Create(audio);
    audioEffect->SetName(L"Echo");
    const auto force = pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    force->SetName(L"Gust");
    const auto deflector = pyrel::Deflector::Create(pyrel::Collider::Global);
    deflector->SetName(L"Floor");
    const auto emitter = pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point);
    emitter->SetName(L"Third");
    const auto particles = pyrel::ParticleSystem::Create();
    particles->SetName(L"Dust");
    const auto mobile = pyrel::ParticleSystem::CreateFreeEmitters();
    // Read from the object, as the expected command text has to quote whatever name it was created
    // with.
    const QString mobileName = QString::fromStdWString(mobile->Name());
    const project::PathPointPtr lastPoint = f.mask0->PathPoints().Back();

    struct Case {
        const char* name;
        // Makes the command when its turn comes, not while the table is built, because the
        // constructors check indices and look objects up in the state that earlier cases have
        // left.
        std::function<QUndoCommand*()> make;
        QString text;
        QString notice; // kind and type of the command's own notice
        KtID object;
        // Whether the notice's value is set. In this table the insertions carry one, as do the
        // removals of a path point, a free particle system and an emitter system; the removals of
        // a mask, an effect, a force and a deflector do not.
        bool carriesObject;
    };
    const std::vector<Case> cases = {
        {"mask first", [&] { return new InsertMaskCmd(f.model, f.asset, mask, 0); }, "Insert Mask ('M2')",
         "insert 1600", mask->ID(), true},
        {"audio effect appended", [&] { return new InsertEffect2DCmd(f.model, f.grade, audioEffect, 0); },
         "Insert Effect ('Echo')", "insert 1901", audioEffect->ID(), true},
        {"force", [&] { return new InsertForceCmd(f.model, p.particles, force, 1); }, "Insert Force ('Gust')",
         "insert 1706", force->ID(), true},
        {"deflector", [&] { return new InsertDeflectorCmd(f.model, p.particles, deflector, 0); },
         "Insert Deflector ('Floor')", "insert 1705", deflector->ID(), true},
        {"emitter system", [&] { return new InsertEmitterSystemCmd(f.model, p.particles, emitter, 1); },
         "Insert Emitter System ('Third')", "insert 1700", emitter->ID(), true},
        {"particle system", [&] { return new InsertParticleSystemCmd(f.model, second, particles, 0); },
         "Insert Particle System ('Dust')", "insert 1703", particles->ID(), true},
        {"mobile emitter", [&] { return new InsertParticleSystemCmd(f.model, second, mobile, 0); },
         "Insert Free Particle System ('" + mobileName + "')", "insert 1707", mobile->ID(), true},
        {"last path point", [&] { return new RemovePathPointCmd(f.model, f.mask0, lastPoint); },
         "Remove Path Point from ('M0')", "remove 1602", lastPoint->ID(), true},
        {"free particle system out", [&] { return new RemoveParticleSystemCmd(f.model, p.freeSystem->ID()); },
         "Remove Particle System ('Mobile')", "remove 1707", p.freeSystem->ID(), true},
        {"mask", [&] { return new RemoveMaskCmd(f.model, f.mask0->ID()); }, "Remove Mask ('M0')",
         "remove 1600", f.mask0->ID(), false},
        {"effect", [&] { return new RemoveEffect2DCmd(f.model, f.effect->ID()); }, "Remove Effect ('Glow')",
         "remove 1900", f.effect->ID(), false},
        {"force out", [&] { return new RemoveForceCmd(f.model, p.force->ID()); }, "Remove Force ('Wind')",
         "remove 1706", p.force->ID(), false},
        {"deflector out", [&] { return new RemoveDeflectorCmd(f.model, p.deflector->ID()); },
         "Remove Deflector ('Wall')", "remove 1705", p.deflector->ID(), false},
        {"emitter out", [&] { return new RemoveEmitterSystemCmd(f.model, p.emitter->ID()); },
         "Remove Emitter System ('First')", "remove 1700", p.emitter->ID(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.recorder.Clear();
        QUndoCommand* command = c.make();
        EXPECT_EQ(command->text(), c.text);
        RoundTrip(command);
        bool found = false;
        // The log holds the deliveries of the push, the undo and the redo together, so each notice
        // with the expected line and object is checked, not just the first. The flag catches a
        // command that sends none.
        for (const Delivery& d : f.recorder.log)
            if (d.Line() == c.notice && d.id == c.object) {
                found = true;
                EXPECT_EQ(d.value.isValid(), c.carriesObject) << d.Line().toStdString();
            }
        EXPECT_TRUE(found) << f.recorder.Lines().join(", ").toStdString();
    }
    // The path point went without its mask; the removed mask's undo gave it back its layer.
    EXPECT_EQ(f.mask0->PathPoints().Count(), 2u);
    // After the redo that ended its case, the removed mask refers to no layer: its parent is the
    // null ID.
    EXPECT_EQ(f.mask0->ParentLayerID(), KtID());
    // Going to index 0 undoes the whole stack in one call, which also tests the undos of different
    // cases against each other. The mask returns to the plane with its third point, and Mobile
    // points to First again.
    CommandProcessor::Instance().GetUndoStack()->setIndex(0);
    EXPECT_EQ(f.mask0->ParentLayerID(), f.asset->ID());
    EXPECT_EQ(f.mask0->PathPoints().Count(), 3u);
    EXPECT_EQ(p.freeSystem->ParentID(), p.emitter->ID());
}

TEST_F(ObjectListCommandsTest, MovesGoBothWaysCountingTheTargetWithoutTheObject) {
    struct Case {
        const char* name;
        std::function<QUndoCommand*()> make;
        QString text;
        QString notice;
        unsigned index;
        // False for moves that put an object where it already is. The command is still pushed and
        // must still send its notice, but the texts stay equal.
        bool changes = true;
    };
    // Target indices count the list without the moved object: taking M0 out of two masks leaves
    // M1, and inserting at 1 puts it behind. The results pile up, so by the last case the plane
    // already stands behind the particles, which therefore go from position 2 to 0. Both kinds of
    // particle system are announced as 1703 here, while the insertions tell them apart as 1703 and
    // 1707.
    const std::vector<Case> cases = {
        {"mask to the end of its list", [&] { return new MoveMaskCmd(f.model, f.mask0, f.asset, 1); },
         "Move Mask ('M0')", "data 1600 f3502", 1},
        {"mask to another layer", [&] { return new MoveMaskCmd(f.model, f.mask1, f.grade, 0); },
         "Move Mask ('M1')", "data 1600 f3502", 0},
        {"effect to another layer", [&] { return new MoveEffect2DCmd(f.model, f.effect, f.grade, 0); },
         "Move Effect ('Glow')", "data 1900 f3802", 0},
        {"emitter first", [&] { return new MoveEmitterSystemCmd(f.model, second, p.particles, 0); },
         "Move Emitter ('Second')", "data 1700 f4103", 0},
        {"force in place", [&] { return new MoveForceCmd(f.model, p.force, p.particles, 0); },
         "Move Force ('Wind')", "data 1706 f4303", 0, false},
        {"deflector in place", [&] { return new MoveDeflectorCmd(f.model, p.deflector, p.particles, 0); },
         "Move Deflector ('Wall')", "data 1705 f4202", 0, false},
        {"free particle system to another emitter",
         [&] { return new MoveParticleSystemCmd(f.model, p.freeSystem, second, 0); },
         "Move Free Particle System ('Mobile')", "data 1703 f4410", 0},
        {"particle system to another emitter",
         [&] { return new MoveParticleSystemCmd(f.model, p.system, second, 0); },
         "Move Particle System ('Sparks')", "data 1703 f4410", 0},
        {"first layer to the end", [&] { return new MoveLayerCmd(f.model, f.asset, 3); },
         "Move Layer ('Plane')", "data 1500 f3010", 3},
        {"last layer first", [&] { return new MoveLayerCmd(f.model, p.Layer(), 0); },
         "Move Layer ('Particles')", "data 1501 f3010", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.recorder.Clear();
        QUndoCommand* command = c.make();
        EXPECT_EQ(command->text(), c.text);
        RoundTrip(command, c.changes);
        // The push's notice comes first, then the undo's and the redo's.
        const auto notices = f.recorder.Of("data");
        const auto push = std::find_if(notices.begin(), notices.end(),
                                       [&](const Delivery& d) { return d.Line() == c.notice; });
        // Has to end the test on failure, because the next lines dereference the iterator.
        ASSERT_NE(push, notices.end()) << f.recorder.Lines().join(", ").toStdString();
        EXPECT_EQ(push->value.toUInt(), c.index);
        // toUInt() converts other numeric types too, so the stored type needs a comparison of its
        // own.
        EXPECT_EQ(push->value.metaType(), QMetaType::fromType<unsigned>());
    }
    // After all the redos: the free particle system lives in the second emitter's free list.
    EXPECT_TRUE(second->FreeEmitters().Contains(p.freeSystem));
    EXPECT_FALSE(p.emitter->FreeEmitters().Contains(p.freeSystem));
    EXPECT_EQ(f.mask1->ParentLayerID(), f.grade->ID());
}

TEST_F(ObjectListCommandsTest, RefusedConstructionsLeaveTheTransactionAndTheListsAlone) {
    const auto mask = project::Mask::Create(L"M2");
    const auto stray = pyrel::Force::Create(pyrel::Collider::Global, pyrel::ForceStrategy::Directional);
    const int steps = CommandProcessor::Instance().GetUndoStack()->count();
    const QString before = Lists();
    struct Case {
        const char* name;
        // Constructs the command and drops the pointer. When the constructor throws, the new
        // expression frees the memory itself and nothing is left to delete.
        std::function<void()> make;
        std::string error;
    };
    // The bounds follow from the sizes of the lists. The plane has two masks, so an insertion may
    // go to 0, 1 or 2 and 3 is refused; a move counts the one mask that remains, so 2 is already
    // too far. With four layers, a layer may move to 3 at most.
    const std::vector<Case> cases = {
        {"insert past the end", [&] { new InsertMaskCmd(f.model, f.asset, mask, 3); }, "Index invalid"},
        {"particle system past the end",
         [&] { new InsertParticleSystemCmd(f.model, second, pyrel::ParticleSystem::Create(), 5); },
         "Index invalid"},
        {"masks of a camera", [&] { new InsertMaskCmd(f.model, f.camera, mask, 0); }, "Invalid layer type"},
        {"unknown mask", [&] { new RemoveMaskCmd(f.model, KtID::Generate()); }, "item id not cached"},
        {"object its list no longer holds",
         [&] {
             // Taken out of the effect without a command, so the model still knows the row. The
             // lookup that fails for an unknown mask succeeds here, and the construction fails on
             // the position instead.
             p.particles->RemoveForce(p.force);
             try {
                 new RemoveForceCmd(f.model, p.force->ID());
             } catch (...) {
                 // The force goes back before the rethrow, so that the later cases and the final
                 // comparison find the lists as they were.
                 p.particles->AddForce(p.force);
                 throw;
             }
         },
         "Index invalid"},
        {"move past the end", [&] { new MoveMaskCmd(f.model, f.mask0, f.asset, 2); }, "Index invalid"},
        {"move of a force the effect does not hold",
         [&] {
             // With the effect as its parent, the stray force names a list to look in, although
             // that list does not contain it.
             stray->SetParentID(p.effect->ID());
             new MoveForceCmd(f.model, stray, p.particles, 0);
         },
         "Index invalid"},
        {"layer past the end", [&] { new MoveLayerCmd(f.model, f.grade, 4); }, "Index invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An open transaction would gain a child if a constructor joined it before checking its
        // arguments. The children are counted inside the scope, since the transaction closes at
        // the end of the iteration.
        common::ScopedTransaction transaction(QStringLiteral("Outer"));
        const int children = oxel::ui::common::ChildCount(CommandProcessor::Instance().OpenTransaction());
        EXPECT_EQ(WhatOf(c.make), c.error);
        EXPECT_EQ(oxel::ui::common::ChildCount(CommandProcessor::Instance().OpenTransaction()), children);
    }
    // The outer transactions have closed by now without gaining a child, and they must not have
    // left steps of their own on the stack.
    EXPECT_EQ(CommandProcessor::Instance().GetUndoStack()->count(), steps);
    EXPECT_EQ(Lists(), before);
}

// Layers T (text), A, C, G (grade), B, the particles: effects on T and B link to G.
class GradeLinksTest : public ObjectListCommandsTest {
protected:
    // Runs after the base constructor and before SetUp(), so the model reads the shot with these
    // layers and links already in it. Inserting T at 0 moves the grade layer from 2 to 3; index 4
    // then places B directly behind it.
    GradeLinksTest() {
        project::testsupport::TestTreeBuilder(*linker->properties, linker->ui)
            .DefineLayer(L"Target", "target", 0);
        text->SetParentComposition(f.shot);
        f.shot->InsertLayer(0, text);
        after->SetParentComposition(f.shot);
        f.shot->InsertLayer(4, after);
        for (const project::LayerPtr& layer : {project::LayerPtr(text), project::LayerPtr(after)}) {
            const auto effect = project::EffectInstance::Create(linker);
            effect->SetParent(layer->ID(), f.shot->ID());
            common::DataUtilities::InsertLayerEffect(
                layer, common::DataUtilities::GetLayerEffects(layer).Count(), effect);
            // A link is the ID of the grade layer, kept as the static value of the property
            // target.
            effect->Animation().SetStaticValue("target", f.grade->ID());
            (layer == text ? onText : onAfter) = effect;
        }
    }
    KtID Link(const project::EffectInstancePtr& effect) const {
        // boost::get throws if the value does not hold an ID, so a link replaced by another kind
        // of value fails the test instead of passing as cleared.
        return boost::get<KtID>(effect->Animation().StaticValue("target"));
    }

    std::shared_ptr<project::testsupport::FakePlugin> linker =
        std::make_shared<project::testsupport::FakePlugin>();
    project::TextLayerPtr text = project::TextLayer::Create(L"T", 100, 50);
    project::AssetLayerPtr after = project::AssetLayer::Create(f.plane);
    project::EffectInstancePtr onText;
    project::EffectInstancePtr onAfter;
};

TEST_F(GradeLinksTest, MovesAroundAGradeLayerClearTheLinksThatWouldPointBackwards) {
    ASSERT_EQ(objectlists::LayerPosition(f.model, f.grade), 3u);
    struct Case {
        const char* name;
        std::function<QUndoCommand*()> make;
        bool textKeeps;
        bool afterKeeps;
    };
    // T's link survives when the layer holding it ends before the grade layer. Moving T to 2 gives
    // A, C, T, G and keeps it; moving T to 3 gives A, C, G, T and clears it, because the index
    // counts without T. B stands behind from the start: its link goes when the grade layer itself
    // is moved, even to its own position 3, but not when T moves.
    const std::vector<Case> cases = {
        {"T stays before G", [&] { return new MoveLayerCmd(f.model, text, 2); }, true, true},
        {"T lands on G's position", [&] { return new MoveLayerCmd(f.model, text, 3); }, false, true},
        {"T after G", [&] { return new MoveLayerCmd(f.model, text, 4); }, false, true},
        {"G up: only the link held after it goes", [&] { return new MoveLayerCmd(f.model, f.grade, 1); },
         true, false},
        {"G to its own position", [&] { return new MoveLayerCmd(f.model, f.grade, 3); }, true, false},
        {"T's effect onto a layer after G", [&] { return new MoveEffect2DCmd(f.model, onText, after, 1); },
         false, true},
        {"T's effect onto a layer before G", [&] { return new MoveEffect2DCmd(f.model, onText, f.asset, 1); },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QUndoCommand* command = c.make();
        // Links are cleared by child commands, one for each link that goes. They exist before the
        // push, so the constructor has already worked out which links would point backwards, and
        // undoing the parent undoes them with it.
        EXPECT_EQ(command->childCount(), int(!c.textKeeps) + int(!c.afterKeeps));
        CommandProcessor::Instance().Push(command);
        EXPECT_EQ(Link(onText) == f.grade->ID(), c.textKeeps);
        EXPECT_EQ(Link(onAfter) == f.grade->ID(), c.afterKeeps);
        CommandProcessor::Instance().Undo();
        // Unlike RoundTrip(), a case ends undone, so each one starts from the order T, A, C, G, B,
        // particles.
        EXPECT_EQ(Link(onText), f.grade->ID());
        EXPECT_EQ(Link(onAfter), f.grade->ID());
        EXPECT_EQ(objectlists::LayerPosition(f.model, f.grade), 3u);
        EXPECT_EQ(objectlists::LayerPosition(f.model, text), 0u);
    }
    // A link to a layer the shot does not hold reads as none: no child, no failure.
    onText->Animation().SetStaticValue("target", KtID::Generate());
    QUndoCommand* command = new MoveLayerCmd(f.model, text, 4);
    EXPECT_EQ(command->childCount(), 0);
    // It was never pushed, so the test still owns it.
    delete command;
}

TEST(MoveBetweenListsTest, TheTargetIndexCountsWithoutTheMovedElement) {
    struct Case {
        std::size_t from;
        std::size_t to;
        std::vector<char> expected;
    };
    // Taking a out of a, b, c leaves b, c, where index 2 is the end: the result is b, c, a. With 1
    // and 1 the element returns to its place.
    for (const Case& c :
         std::vector<Case>{{0, 2, {'b', 'c', 'a'}}, {2, 0, {'c', 'a', 'b'}}, {1, 1, {'a', 'b', 'c'}}}) {
        kcore::KtList<char> list;
        for (char x : {'a', 'b', 'c'})
            list.Append(x);
        const char moved = list.At(c.from);
        common::MoveBetweenLists(list, c.from, list, c.to, moved);
        EXPECT_EQ(std::vector<char>(list.begin(), list.end()), c.expected);
    }
    kcore::KtList<char> from;
    kcore::KtList<char> to;
    from.Append('x');
    to.Append('y');
    // Nothing is taken out of the target when the lists differ, so index 0 is simply the place
    // before y.
    common::MoveBetweenLists(from, 0, to, 0, 'x');
    EXPECT_EQ(from.Count(), 0u);
    EXPECT_EQ(std::vector<char>(to.begin(), to.end()), (std::vector<char>{'x', 'y'}));
}

} // namespace
} // namespace comptest
