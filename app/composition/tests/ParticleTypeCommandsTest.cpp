// The commands that replace the shape, direction, force strategy or collider of a particle object:
// their undo texts, the very objects undo and redo put back, what the model hears, and the random
// direction a point shape forces on outward and inward directions.

#include "CompositionTestKit.h"

#include <composition/ParticleTypeCommands.h>

#include <model/TreeItem.h>

namespace comptest {
namespace {

using pyrel::Collider;
using pyrel::DirectionStrategy;
using pyrel::EmitterShape;
using pyrel::ForceStrategy;

// Hands the command to the shared processor, which runs it and records it; the tests then read the
// result through Stack().
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

class ParticleTypeCommandsTest : public testing::Test {
protected:
    // The starting types are set straight on the emitter before the shot starts, so they make no
    // undo step. They are the left-hand numbers in the expected texts: Circle is 1 and Outwards is
    // 1.
    void SetUp() override {
        p.emitter->SetShape(EmitterShape::Create(EmitterShape::Circle));
        p.emitter->SetDirectionStrategy(DirectionStrategy::Create(DirectionStrategy::Outwards));
        f.Start(false);
    }
    // f must stay declared above p, because p is built from f and members are initialised in the
    // order of declaration.
    ShotFixture f;
    ParticleShot p{f};
};

TEST_F(ParticleTypeCommandsTest, EachExchangeKeepsBothObjectsAndTellsTheModel) {
    // The current object is a callable, since the same row reads it before the push, after it,
    // after undo and after redo. The factory reports the new object's identifier through its
    // pointer, because afterwards the command holds the object.
    struct Case {
        const char* text;
        std::function<KtID()> current;
        std::function<QUndoCommand*(KtID* incoming)> make;
        int type;
    };
    // The numbers in each text are the type values of the outgoing and the incoming object: the
    // direction goes from Outwards, 1, to Target, 5.
    const Case cases[] = {
        {"Set Direction Strategy Type (1 -> 5", [&] { return p.emitter->DirectionStrategy()->ID(); },
         [&](KtID* in) {
             const auto next = DirectionStrategy::Create(DirectionStrategy::Target);
             *in = next->ID();
             return new SetDirectionStrategyCmd(f.model, p.emitter, next);
         },
         common::DataTypeDirectionStrategy},
        {"Set Force strategy Type (0 -> 3)", [&] { return p.force->Strategy()->ID(); },
         [&](KtID* in) {
             const auto next = ForceStrategy::Create(ForceStrategy::Turbulence);
             *in = next->ID();
             return new SetForceStrategyCmd(f.model, p.force, next);
         },
         common::DataTypeForceStrategy},
        {"Set Force Collider Type (0 -> 1)", [&] { return p.force->Shape()->ID(); },
         [&](KtID* in) {
             const auto next = Collider::Create(Collider::Cuboid);
             *in = next->ID();
             return new SetForceColliderCmd(f.model, p.force, next);
         },
         common::DataTypeForceCollider},
        {"Set Deflector Collider Type (2 -> 1)", [&] { return p.deflector->Shape()->ID(); },
         [&](KtID* in) {
             const auto next = Collider::Create(Collider::Cuboid);
             *in = next->ID();
             return new SetDeflectorColliderCmd(f.model, p.deflector, next);
         },
         common::DataTypeDeflectorCollider},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Read before the push, because the callable looks at the live object and would name the
        // new one afterwards. The old row is then expanded, so that the new row being expanded too
        // can come only from the exchange.
        const KtID old = c.current();
        // The replaced row was folded; the new one must stay folded, and the reverse.
        f.model->FindObjectInfo(old)->SetExpanded(true);
        KtID incoming;
        // Cleared after the row was expanded and right before the push, so the log holds just what
        // this exchange delivers.
        f.recorder.Clear();
        Push(c.make(&incoming));
        // The stack's index is the position of the next command, so the one just pushed stands at
        // index minus one.
        EXPECT_EQ(Stack().text(Stack().index() - 1), QString::fromLatin1(c.text));
        EXPECT_EQ(c.current(), incoming);
        ASSERT_TRUE(f.model->FindObjectInfo(incoming));
        EXPECT_TRUE(f.model->FindObjectInfo(incoming)->IsExpanded());
        EXPECT_FALSE(f.model->FindObjectInfo(old));
        // Selection deliveries are dropped, because they may fall anywhere and would upset the
        // checks on the first and last entries.
        QList<Delivery> log;
        for (const Delivery& d : f.recorder.log)
            if (d.kind != QStringLiteral("select"))
                log << d;
        // Remove, insert and data make three. More may come in between, so the insert is searched
        // for, while the removal must be first and the data last. The assertion also keeps front()
        // and back() off an empty list.
        ASSERT_GE(log.size(), 3);
        EXPECT_EQ(log.front().kind, QStringLiteral("remove"));
        EXPECT_EQ(log.front().type, c.type);
        EXPECT_EQ(log.front().id, old);
        // A removal carries an identifier without a value, while the insert further down must
        // bring one along.
        EXPECT_FALSE(log.front().value.isValid());
        const auto inserted =
            std::find_if(log.begin(), log.end(), [](const Delivery& d) { return d.kind == "insert"; });
        ASSERT_NE(inserted, log.end());
        EXPECT_EQ(inserted->id, incoming);
        EXPECT_TRUE(inserted->value.isValid());
        EXPECT_EQ(log.back().kind, QStringLiteral("data"));
        EXPECT_EQ(log.back().id, incoming);
        EXPECT_EQ(log.back().field, 5300);
        EXPECT_EQ(log.back().mode, 1);

        // Comparing identifiers shows that the command keeps both objects: one newly made on undo
        // or redo would have another identifier.
        Stack().undo();
        EXPECT_EQ(c.current(), old);
        EXPECT_TRUE(f.model->FindObjectInfo(old));
        Stack().redo();
        EXPECT_EQ(c.current(), incoming);
    }
}

TEST_F(ParticleTypeCommandsTest, APointShapeTurnsOutwardAndInwardDirectionsRandomInTheSameStep) {
    // Both objects are held here so that the checks after undo compare the objects themselves, not
    // just their types.
    const auto circle = p.emitter->Shape();
    const auto outwards = p.emitter->DirectionStrategy();
    // The count serves twice: as the base for the one added step, and as the position of that
    // step, since positions start at zero.
    const int before = Stack().count();
    Push(new SetEmitterShapeCmd(f.model, p.emitter, EmitterShape::Create(EmitterShape::Point)));
    ASSERT_EQ(Stack().count(), before + 1);
    EXPECT_EQ(Stack().text(before), QStringLiteral("Set Emitter Shape Type (1 -> 0)"));
    EXPECT_EQ(p.emitter->Shape()->Type(), EmitterShape::Point);
    EXPECT_EQ(p.emitter->DirectionStrategy()->Type(), DirectionStrategy::Random);
    const auto point = p.emitter->Shape();
    const auto random = p.emitter->DirectionStrategy();

    Stack().undo();
    // The very objects come back.
    EXPECT_EQ(p.emitter->Shape(), circle);
    EXPECT_EQ(p.emitter->DirectionStrategy(), outwards);
    Stack().redo();
    EXPECT_EQ(p.emitter->Shape(), point);
    EXPECT_EQ(p.emitter->DirectionStrategy(), random);

    // Other directions, and shapes other than a point, leave the direction alone.
    for (auto [shape, direction] : {std::pair{EmitterShape::Circle, DirectionStrategy::Random},
                                    {EmitterShape::Point, DirectionStrategy::Cone},
                                    {EmitterShape::Point, DirectionStrategy::Disc},
                                    {EmitterShape::Point, DirectionStrategy::Target},
                                    {EmitterShape::Quad, DirectionStrategy::Cone}}) {
        // The direction goes in by a command of its own, so the count is taken after it and the
        // shape must add exactly one. The shape is still that of the pass before: Disc is set
        // while the emitter is a point, and a second point then replaces the first.
        Push(new SetDirectionStrategyCmd(f.model, p.emitter, DirectionStrategy::Create(direction)));
        const auto kept = p.emitter->DirectionStrategy();
        const int count = Stack().count();
        Push(new SetEmitterShapeCmd(f.model, p.emitter, EmitterShape::Create(shape)));
        EXPECT_EQ(Stack().count(), count + 1);
        EXPECT_EQ(p.emitter->Shape()->Type(), shape);
        // The same object must remain. A new strategy of the same type would pass a check on types
        // but not this one.
        EXPECT_EQ(p.emitter->DirectionStrategy(), kept) << int(shape) << " " << int(direction);
    }
}

} // namespace
} // namespace comptest
