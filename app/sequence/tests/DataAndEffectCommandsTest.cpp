// The value commands and the effect-list commands, pushed, undone and redone through the program's
// command processor, with the document and the notifications compared exactly; and the rules every
// command of the family keeps.

#include "SequenceTestKit.h"

#include <sequence/DataCommands.h>
#include <sequence/EffectCommands.h>

#include <model/DataType.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/Scale3DLinked.h>

#include <memory>

#include <project/PropertyKeys.h>

namespace seqtest {
namespace {

using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so Start() runs before every test body and
// the bodies use model, Processor() and spy without any setup of their own.
class CommandsTest : public SequenceFixture {
protected:
    CommandsTest() { Start(); }
};

TEST_F(CommandsTest, SetDataTakesTheFieldsOwnUndoTextAndPostsTheSameChangeBothWays) {
    auto* command = new SetDataCmd(model, common::DataTypeVisualEffect, b->ID(), common::DataFieldEffectName,
                                   QStringLiteral("Blur 2"));
    // The command's own text is read before the push because the history words it differently:
    // "SetData(Blur 2)" here becomes "Set Effect Name (Blur 2)" below.
    EXPECT_EQ(command->text(), "SetData(Blur 2)");
    Processor().Push(command);
    EXPECT_EQ(History(), (QStringList{"Set Effect Name (Blur 2) *"}));
    EXPECT_EQ(b->Name(), L"Blur 2");
    EXPECT_EQ(spy.Take(), (Lines{"changed 1900 B field 3800"}));
    Processor().Undo();
    EXPECT_EQ(b->Name(), L"B");
    // Take() hands over only what was recorded since the last call. The single line expected here
    // is therefore the notification of the undo itself, not the one left from the push.
    EXPECT_EQ(spy.Take(), (Lines{"changed 1900 B field 3800"}));
    Processor().Redo();
    EXPECT_EQ(b->Name(), L"Blur 2");
    EXPECT_EQ(History(), (QStringList{"Set Effect Name (Blur 2) *"}));

    // No merging: a second edit of the same field is a step of its own.
    Processor().Push(new SetDataCmd(model, common::DataTypeVisualEffect, b->ID(), common::DataFieldEffectName,
                                    QStringLiteral("Blur 3")));
    EXPECT_EQ(History(), (QStringList{"Set Effect Name (Blur 2)", "Set Effect Name (Blur 3) *"}));
}

TEST_F(CommandsTest, SetDataFindsItsObjectAgainAtEveryStep) {
    // The sequence needs no identifier.
    Processor().Push(new SetDataCmd(model, common::DataTypeSequence, KtID(), common::DataFieldSequenceName,
                                    QStringLiteral("Cut")));
    EXPECT_EQ(sequence->Name(), L"Cut");
    // The second form keeps the caller's old value and its text is not translated.
    v->SetEndFrame(45); // as a live preview left it
    // The document already holds 45 when this command is made, so an old value read from the clip
    // would be 45 and undo would change nothing. The last argument, 50, is what Undo has to bring
    // back.
    auto* trimmed = new SetDataCmd(model, common::DataTypeVisualObject, v->ID(),
                                   common::DataFieldVisualObjectEnd, 45, 50);
    EXPECT_EQ(trimmed->OldValue().toInt(), 50);
    Processor().Push(trimmed);
    Processor().Undo();
    EXPECT_EQ(v->EndFrame(), 50);
    Processor().Redo();
    EXPECT_EQ(v->EndFrame(), 45);
    EXPECT_EQ(History().back(), "Set Visual Object End (45) *");
}

TEST_F(CommandsTest, SetDataFailuresLeaveTheTransactionAsItWas) {
    common::ScopedTransaction transaction(QStringLiteral("Edit"));
    const int children = oxel::ui::common::ChildCount(Processor().OpenTransaction());
    constexpr int kNoSuchType = 1300;
    // The constructor itself throws, so there is no pointer to keep and the new expression gives
    // the memory back.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  new SetDataCmd(model, common::DataType(kNoSuchType), v->ID(),
                                 common::DataFieldVisualObjectName, 1);
              }),
              "Unknown type");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  new SetDataCmd(model, common::DataTypeVisualObject, KtID::Generate(),
                                 common::DataFieldVisualObjectName, 1);
              }),
              "Unknown sequence object id");
    // Both constructors failed while the transaction was open. An unchanged count shows that
    // neither left a child behind in it.
    EXPECT_EQ(oxel::ui::common::ChildCount(Processor().OpenTransaction()), children);
    // Ending the transaction first means the next command has none to join, so the unique_ptr can
    // be its only owner.
    transaction.Abort();

    // A read-only field is refused when the value would be written.
    std::unique_ptr<SetDataCmd> start(
        new SetDataCmd(model, common::DataTypeVisualObject, v->ID(), common::DataFieldVisualObjectStart, 7));
    // Construction succeeds for this field and only redo() refuses it, so redo() is called
    // directly. The start frame must still be 0 afterwards, not the 7 that was asked for.
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { start->redo(); }), "Unknown object type");
    EXPECT_EQ(v->StartFrame(), 0);
}

TEST_F(CommandsTest, SetStaticPropertyWritesTheLinkedCompanionAndNamesTheRow) {
    const QVariant object = Hold(v);
    // The link starts switched off so that the flag has something to change: the push must turn it
    // on together with the scale, and the undo must turn it off again.
    v->SetScaleLinked(false);
    common::Scale3DLinked value;
    value.scale = project::Scale3D{50.0, 50.0, 100.0};
    value.linked = true;
    auto* command = new SetStaticPropertyDataCmd(model, common::DataTypeVisualObject, object,
                                                 common::TreeItem::ControlScaleLinked, project::keys::kScale,
                                                 QVariant::fromValue(value));
    EXPECT_TRUE(command->text().startsWith("SetDataProperty ("));
    EXPECT_EQ(command->PropertyName(), "Scale");
    Processor().Push(command);
    EXPECT_DOUBLE_EQ(v->ScaleX(), 50.0);
    EXPECT_TRUE(v->IsScaleLinked());
    EXPECT_TRUE(History().back().startsWith("Set VisualObject Scale (")) << History().back().toStdString();
    // The property change, then the rows that now show a changed value.
    const TreeItemPtr row = model->PropertyItem(v->ID(), project::keys::kScale);
    // Only the first line is compared, because notifications for the affected rows follow the
    // property change.
    EXPECT_EQ(spy.Take().front(), "property 1203 V scale field 1000");
    // The row counts as modified at a scale of 50 and no longer does once undo has restored 100.
    EXPECT_TRUE(row->IsModified());
    Processor().Undo();
    EXPECT_DOUBLE_EQ(v->ScaleX(), 100.0);
    EXPECT_FALSE(v->IsScaleLinked());
    EXPECT_EQ(spy.Take().front(), "property 1203 V scale field 1000");
    EXPECT_FALSE(row->IsModified());

    // A property without a row in the model is named by its key; the old value can be the caller's.
    const QVariant audio = Hold(Loose<project::AudioObject>(tone, "Loose"));
    // This command is never pushed. Only what its constructor worked out is read: 3.0 is the new
    // value and -2.0 the old one supplied by the caller.
    const auto level = std::make_unique<SetStaticPropertyDataCmd>(model, common::DataTypeAudioObject, audio,
                                                                  common::TreeItem::ControlFloat,
                                                                  project::keys::kAudioLevel, 3.0f, -2.0f);
    EXPECT_EQ(level->PropertyName(), project::keys::kAudioLevel);
    EXPECT_EQ(level->OldValue().toFloat(), -2.0f);
}

TEST_F(CommandsTest, InsertEffectPutsTheEffectAtItsPlaceAndUndoTakesOutExactlyIt) {
    AddEffect(v, blur, "B2");
    model->Refresh();
    spy.Take();
    // Both records of the spy are emptied so that notifications.front() further down is the first
    // one caused by the insertion, not by the setup.
    spy.notifications.clear();
    const std::string before = Snapshot();
    const auto added = project::EffectInstance::Create(blur);
    Name(added->ID(), "N");

    // The seven characters replaced are " +B +B2", so the expected list is N, B, B2. Cycle leaves
    // the command done, which is why the checks after it still find the effect in the clip until
    // Undo is called.
    Cycle(new InsertEffectCmd(model, v, added, 0), before, [&] {
        std::string s = before;
        s.replace(s.find(" +B +B2"), 7, " +N +B +B2");
        return s;
    }());
    EXPECT_EQ(History(), (QStringList{"Insert Effect ('Blur') *"}));
    EXPECT_EQ(added->ParentID(), v->ID());
    ASSERT_FALSE(spy.notifications.empty());
    EXPECT_EQ(spy.notifications.front().type, common::DataTypeVisualEffect);
    EXPECT_EQ(spy.notifications.front().value.value<project::EffectInstancePtr>(), added);
    // The effect's row is first in the clip's effects group, as in the list.
    const TreeItemPtr row = model->FindCachedObject(added->ID());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Row(), 0);
    Processor().Undo();
    EXPECT_TRUE(added->ParentID().IsNull());
    EXPECT_FALSE(model->FindCachedObject(added->ID()));
}

TEST_F(CommandsTest, MoveEffectCountsTheTargetAfterTheRemovalAndUndoRestoresThePlaceAndParent) {
    const auto second = AddEffect(v, blur, "B2");
    const auto third = AddEffect(v, blur, "B3");
    model->Refresh();
    spy.Take();
    const std::string before = Snapshot();
    std::string after = before;
    after.replace(after.find(" +B +B2 +B3"), 11, " +B2 +B3 +B");
    // Taking B out of [B, B2, B3] leaves [B2, B3], where index 2 is the end, so the result is [B2,
    // B3, B]. Counted before the removal, the same index would put B between B2 and B3.
    Cycle(new MoveEffectCmd(model, b, v, 2), before, after);
    EXPECT_EQ(model->FindCachedObject(b->ID())->Row(), 2);
    EXPECT_EQ(spy.TakeChanges().front(), "changed 1900 B field 3802");

    // Into another clip, at the end of its list.
    std::string moved = Snapshot();
    Processor().Push(new MoveEffectCmd(model, second, w, 0));
    EXPECT_EQ(second->ParentID(), w->ID());
    // An effect's row lies in a group row below its clip's row, so the clip is two parents up.
    // Parents are held weakly and have to be locked at each step.
    EXPECT_EQ(model->FindCachedObject(second->ID())->Parent().lock()->Parent().lock(),
              model->FindCachedObject(w->ID()));
    Processor().Undo();
    EXPECT_EQ(second->ParentID(), v->ID());
    EXPECT_EQ(Snapshot(), moved);

    // An audio effect is announced as one.
    spy.Take();
    Processor().Push(new MoveEffectCmd(model, e, a, 0));
    EXPECT_EQ(spy.Take(), (Lines{"changed 1901 E field 3802"}));

    // The effect must be in its clip's list when the command is made.
    v->RemoveEffect(third);
    EXPECT_EQ(ErrorOf<std::logic_error>([&] { new MoveEffectCmd(model, third, w, 0); }),
              "Source index invalid");
}

TEST_F(CommandsTest, RemoveEffectPutsTheEffectBackInItsPlace) {
    const auto second = AddEffect(v, blur, "B2");
    AddEffect(v, blur, "B3");
    model->Refresh();
    spy.Take();
    const std::string before = Snapshot();
    std::string after = before;
    after.replace(after.find(" +B2"), 4, "");
    Cycle(new RemoveEffectCmd(model, second->ID()), before, after);
    EXPECT_EQ(History(), (QStringList{"Remove Effect ('B2') *"}));
    EXPECT_TRUE(second->ParentID().IsNull());
    Processor().Undo();
    EXPECT_EQ(second->ParentID(), v->ID());
    // Row 1 is the place between B and B3. An undo that merely appended the effect would give row
    // 2.
    EXPECT_EQ(model->FindCachedObject(second->ID())->Row(), 1);

    // Unlike the effects above, S is added without a model->Refresh() after it. The command gets
    // only the model and an ID, and it refuses an ID it cannot resolve.
    const auto stray = AddEffect(w, blur, "S");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { new RemoveEffectCmd(model, stray->ID()); }),
              "Unknown Effect id");
}

TEST_F(CommandsTest, CommandsJoinTheOpenTransactionUnlessGivenAParent) {
    {
        common::ScopedTransaction transaction(QStringLiteral("Rename Both"));
        auto* first = new SetDataCmd(model, common::DataTypeVisualObject, v->ID(),
                                     common::DataFieldVisualObjectName, QStringLiteral("V2"));
        // An id of -1 tells Qt's undo stack never to try merging this command with its neighbour.
        EXPECT_EQ(first->id(), -1);
        Processor().Push(first);
        // The holder is never pushed, so its child never writes "W2". As the parent it owns the
        // child and deletes it when the block ends.
        QUndoCommand holder;
        new SetDataCmd(model, common::DataTypeVisualObject, w->ID(), common::DataFieldVisualObjectName,
                       QStringLiteral("W2"), &holder);
        EXPECT_EQ(holder.childCount(), 1);
        Processor().Push(new SetDataCmd(model, common::DataTypeVisualObject, w->ID(),
                                        common::DataFieldVisualObjectName, QStringLiteral("W2")));
    }
    EXPECT_EQ(History(), (QStringList{"Rename Both *"}));
    // The two children are the pushed renames of V and W. The command given to the holder would
    // have made three had it joined the transaction as well.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 2);
    Processor().Undo();
    EXPECT_EQ(v->Name(), L"V");
    EXPECT_EQ(w->Name(), L"W");
}

} // namespace
} // namespace seqtest
