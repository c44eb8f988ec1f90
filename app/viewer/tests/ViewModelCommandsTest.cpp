// The viewer's undo commands run through the real command processor over a real composite shot:
// texts, what redo and undo change, the notifications they post through the pane's view model
// (and what the document holds while they are heard), the constructor checks, and that none of
// them merges.

#include <viewer/CompositionViewModel.h>
#include <viewer/ViewModelCommands.h>

#include "CompositionTestKit.h"
#include "SinglePane.h"

#include <model/CommandProcessor.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <QUndoStack>

#include <gtest/gtest.h>

#include <stdexcept>

#include <project/PropertyKeys.h>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;

// Writes down, at each insertion or removal of a mask, the layer the mask says it belongs to.
class MaskParentObserver : public CommonModel::Observer {
public:
    // Keeps a share of the mask, so it can still be asked for its parent after it has left the
    // layer.
    explicit MaskParentObserver(const project::MaskPtr& mask) : m_mask(mask) {}
    void OnInserted(const CommonModel::Notification& n) override { Note("insert", n); }
    void OnRemoved(const CommonModel::Notification& n) override { Note("remove", n); }
    // One "kind type owned/orphan" entry per delivery, in the order heard; "insert 1600 owned"
    // means the mask already had a parent when its insertion was announced.
    QStringList heard;

private:
    // Drops notifications whose ID is not the mask's. The parent is read during the delivery
    // itself, so an entry shows the state at that moment and not the one after the command has
    // finished.
    void Note(const char* kind, const CommonModel::Notification& n) {
        if (n.id == m_mask->ID())
            heard << QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(kind))
                         .arg(int(n.type))
                         .arg(m_mask->ParentLayerID().IsNull() ? QStringLiteral("orphan")
                                                               : QStringLiteral("owned"));
    }
    project::MaskPtr m_mask;
};

class ViewModelCommandsTest : public ::testing::Test, public ShotFixture {
protected:
    // The pane is added to the shot's viewer panel state before the view model is made for index
    // 0.
    ViewModelCommandsTest() {
        Start();
        viewertest::AddSinglePane(shot->ViewerPanelState());
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
    }
    // The processor is a process-wide singleton, so its undo stack is not owned by the fixture.
    // The tests count and index from 0 and therefore rely on finding it empty.
    common::CommandProcessor& Processor() { return common::CommandProcessor::Instance(); }
    QUndoStack& Stack() { return *Processor().GetUndoStack(); }
    // Looks the point up in the mask's current list on each call, so an index may mean a different
    // point after an insertion or an undo.
    project::PathPointPtr Point(int i) const { return mask0->PathPoints()[std::size_t(i)]; }

    std::shared_ptr<CompositionViewModel> viewModel;
};

TEST_F(ViewModelCommandsTest, AnInsertedMaskIsHeardWhileItBelongsToItsLayer) {
    const project::MaskPtr mask = project::Mask::Create(L"Drawn");
    MaskParentObserver parents(mask);
    parents.SetModel(model);
    // Pushing also runs the command's first redo, which is why the mask is in the layer on the
    // next lines without an explicit redo.
    Processor().Push(new InsertMaskCmd(viewModel, grade, mask, 0));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Insert Mask ('Drawn')"));
    ASSERT_EQ(grade->Masks().Count(), 1u);
    EXPECT_EQ(grade->Masks()[0], mask);
    EXPECT_EQ(mask->ParentLayerID(), grade->ID());

    Stack().undo();
    EXPECT_EQ(grade->Masks().Count(), 0u);
    // The parent is null once undo has returned, although the removal was heard as "owned": the
    // notification goes out before the parent link is cleared.
    EXPECT_TRUE(mask->ParentLayerID().IsNull());
    Stack().redo();
    EXPECT_EQ(grade->Masks()[0], mask) << "the same mask comes back";
    // One entry each for the push, the undo and the redo. An insertion announced before the parent
    // was set, or a removal announced after it was cleared, would read "orphan" here.
    EXPECT_EQ(parents.heard, (QStringList{"insert 1600 owned", "remove 1600 owned", "insert 1600 owned"}));
    // Detached while both the observer and the model are still alive; the observer is a local, the
    // model belongs to the fixture.
    parents.SetModel(nullptr);
}

TEST_F(ViewModelCommandsTest, PathPointsAndPathFlags) {
    const project::PathPointPtr point = project::PathPoint::Create(1, 2, mask0->Path().ID());
    // Index 1 puts the new point between the first and second of the three existing ones, so
    // Point(0) stays the same point for the checks further down.
    Processor().Push(new InsertPathPointCmd(viewModel, mask0, point, 1));
    EXPECT_EQ(Stack().text(0), QStringLiteral("Insert Path Point for ('M0')"));
    ASSERT_EQ(mask0->PathPoints().Count(), 4u);
    EXPECT_EQ(Point(1), point);
    Stack().undo();
    EXPECT_EQ(mask0->PathPoints().Count(), 3u);
    Stack().redo();

    // Closing a path that is closed already still tells everyone, both ways.
    mask0->EditPath([&](auto& path) { path.SetClosed(true); });
    // Forgets everything posted so far, so the two deliveries counted below can come only from the
    // push and its undo.
    recorder.Clear();
    Processor().Push(new MotionPathSetClosedCmd(viewModel, mask0, true));
    Stack().undo();
    const QList<Delivery> closed = recorder.Of(QStringLiteral("data"));
    ASSERT_EQ(closed.size(), 2);
    for (const Delivery& d : closed) {
        EXPECT_EQ(d.type, 1601);
        EXPECT_EQ(d.id, mask0->Path().ID());
        EXPECT_EQ(d.field, 3600);
        EXPECT_EQ(d.mode, 1);
    }
    // Undo puts back the state found before the push, which was closed. An undo that simply
    // negated the command's argument would leave the path open here.
    EXPECT_TRUE(mask0->Path().IsClosed());

    recorder.Clear();
    const project::PathPointPtr corner = Point(0);
    Processor().Push(new SetPathPointLinearCmd(viewModel, corner, mask0, 0, false));
    EXPECT_FALSE(corner->IsLinear());
    // Set directly on the point, so it adds no undo step, and the expected lines at the end show
    // no "data" entry for it. It gives the unlocking command a real change to make.
    corner->SetLocked(true);
    Processor().Push(new SetPathPointLockedCmd(viewModel, corner, false));
    EXPECT_FALSE(corner->IsLocked());
    Stack().undo();
    EXPECT_TRUE(corner->IsLocked());
    // The second undo reaches the linear command, since the direct lock above is not on the stack.
    Stack().undo();
    EXPECT_TRUE(corner->IsLinear());
    // Undo runs backwards, so the fields mirror each other: 3700 and 3701 from the two pushes,
    // then 3701 and 3700 from the two undos.
    EXPECT_EQ(recorder.Lines(QStringLiteral("data")),
              (QStringList{"data 1602 f3700", "data 1602 f3701", "data 1602 f3701", "data 1602 f3700"}));
}

TEST_F(ViewModelCommandsTest, TheCommandsTexts) {
    const QVariant point = QVariant::fromValue(Point(0));
    // These commands are built but never pushed, so the texts are the ones set at construction.
    // The empty values passed to some of them are never written anywhere.
    const struct {
        QUndoCommand* command;
        const char* text;
    } cases[] = {
        {new MotionPathSetClosedCmd(viewModel, mask0, true), "Convert path closed type"},
        {new SetPathPointLockedCmd(viewModel, Point(0), false), "Convert Path Point Locked"},
        {new SetPathPointLinearCmd(viewModel, Point(0), mask0, 0, false), "Convert Path Point type"},
        {new SetStaticValueCmd(viewModel, 1602, point, 1003, project::keys::kLeftHandle, {}, {}),
         "Set Static Property Data"},
        {new SetKeyFrameValueCmd(viewModel, project::keys::kPosition, 1001, "Moved", KtID(), 1602, point, {},
                                 {}),
         "Set Key Frame Data"},
        {new SetDataCmd(viewModel, common::DataTypeMask, common::DataFieldMaskName, Hold(mask0),
                        QStringLiteral("Renamed")),
         "SetData(Renamed)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command->text(), QString::fromLatin1(c.text));
        // QUndoStack tries to merge two neighbouring commands only if they share an ID other than
        // -1.
        EXPECT_EQ(c.command->id(), -1) << "no merging";
        // No stack has taken these commands over, so the test deletes them. The checks above are
        // EXPECTs, which do not leave the loop early and skip this.
        delete c.command;
    }
}

TEST_F(ViewModelCommandsTest, StaticAndKeyFrameValues) {
    const project::PathPointPtr point = Point(1);
    const QVariant object = QVariant::fromValue(point);
    // The key is checked in the constructor, so an unknown one throws before there is a command to
    // push, and the stack stays untouched.
    EXPECT_EQ(ErrorOf<std::domain_error>(
                  [&] { SetStaticValueCmd(viewModel, 1602, object, 1003, "noSuchHandle", {}, {}); }),
              "Property key does not exist");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  SetKeyFrameValueCmd(viewModel, "noSuchKey", 1001, "x", KtID(), 1602, object, {}, {});
              }),
              "Property key does not exist");

    recorder.Clear();
    // The new value comes first and the old one second: the push writes (3, 4) and undo writes (0,
    // 0).
    Processor().Push(new SetStaticValueCmd(viewModel, 1602, object, 1003, project::keys::kLeftHandle,
                                           QVariant::fromValue(KtVector2_32f(3, 4)),
                                           QVariant::fromValue(KtVector2_32f(0, 0))));
    EXPECT_EQ(boost::get<KtVector2_32f>(point->Animation().StaticValue(project::keys::kLeftHandle)),
              KtVector2_32f(3, 4));
    const QString text = Stack().text(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Set PathPoint  ("))) << text.toStdString();
    // Only the ending and the two digits are checked, which leaves the exact number format open.
    EXPECT_TRUE(text.endsWith(QLatin1Char(')')) && text.contains(QLatin1Char('3')) &&
                text.contains(QLatin1Char('4')))
        << text.toStdString();
    const QList<Delivery> changed = recorder.Of(QStringLiteral("property"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].key, project::keys::kLeftHandle);
    // A static value is posted with field 1000 and a null key frame ID; the key frame edits below
    // carry field 4001 and the ID of their key.
    EXPECT_EQ(changed[0].field, 1000);
    EXPECT_TRUE(changed[0].keyFrame.IsNull());
    Stack().undo();
    EXPECT_EQ(boost::get<KtVector2_32f>(point->Animation().StaticValue(project::keys::kLeftHandle)),
              KtVector2_32f(0, 0));

    // Two edits of one key frame are two steps.
    Stack().clear();
    // A reference to the point's own list, so later reads through it see each edit, undo and
    // removal.
    const project::KeyFrameList& keys = point->Animation().KeyFrames(project::keys::kPosition);
    const project::KeyFrame key(0, KtPoint2_32f(10, 5));
    point->Animation().AddKeyFrame(project::keys::kPosition, key);
    // Takes the values as from and to, but the command wants the new value before the old one,
    // hence the swapped order in the call.
    const auto edit = [&](KtPoint2_32f from, KtPoint2_32f to) {
        Processor().Push(new SetKeyFrameValueCmd(viewModel, project::keys::kPosition, 1001, "Moved", key.ID(),
                                                 1602, object, QVariant::fromValue(to),
                                                 QVariant::fromValue(from)));
    };
    recorder.Clear();
    edit({10, 5}, {11, 5});
    edit({11, 5}, {12, 5});
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_EQ(boost::get<KtPoint2_32f>(keys.GetByID(key.ID()).Value()), KtPoint2_32f(12, 5));
    EXPECT_TRUE(Stack().text(1).startsWith(QStringLiteral("Set Moved ("))) << Stack().text(1).toStdString();
    const QList<Delivery> keyed = recorder.Of(QStringLiteral("property"));
    ASSERT_EQ(keyed.size(), 2);
    EXPECT_EQ(keyed[0].field, 4001);
    EXPECT_EQ(keyed[0].keyFrame, key.ID());
    // Takes back only the step from 11 to 12. Had the two edits merged, the value would return to
    // 10.
    Stack().undo();
    EXPECT_EQ(boost::get<KtPoint2_32f>(keys.GetByID(key.ID()).Value()), KtPoint2_32f(11, 5));

    // The key frame went away behind the command's back: redo writes nothing and keeps its text.
    const QString before = Stack().text(1);
    // Removed directly rather than by a command, so the undone second edit is still waiting to be
    // redone, now with a key ID that the list no longer holds.
    point->Animation().RemoveKeyFrame(project::keys::kPosition, key.ID());
    recorder.Clear();
    Stack().redo();
    EXPECT_EQ(Stack().text(1), before);
    EXPECT_TRUE(recorder.Of(QStringLiteral("property")).isEmpty());
    // The redo must not bring the key back either: the list stays empty.
    EXPECT_EQ(keys.Count(), 0u);
}

TEST_F(ViewModelCommandsTest, FieldsTakeTheirOwnTextOnceRedone) {
    // The last argument is the old value that undo writes back. The pointer is used only up to the
    // push, after which the stack owns the command.
    auto* rename = new SetDataCmd(viewModel, common::DataTypeMask, common::DataFieldMaskName, Hold(mask1),
                                  QStringLiteral("Outline"), QStringLiteral("M1"));
    EXPECT_EQ(rename->text(), QStringLiteral("SetData(Outline)"));
    recorder.Clear();
    Processor().Push(rename);
    EXPECT_EQ(mask1->Name(), L"Outline");
    // The first redo replaces the generic constructor text with one that names the field.
    EXPECT_EQ(Stack().text(0), QStringLiteral("Set Mask Name (Outline)"));
    Stack().undo();
    EXPECT_EQ(mask1->Name(), L"M1");
    EXPECT_EQ(recorder.Lines(QStringLiteral("data")), (QStringList{"data 1600 f3500", "data 1600 f3500"}));

    // The form without the old value reads it now.
    Processor().Push(new SetDataCmd(viewModel, common::DataTypeMask, common::DataFieldMaskName, Hold(mask1),
                                    QStringLiteral("Edge")));
    // The name was M1 again when this command was built, thanks to the undo above, so that is what
    // it stored and now restores.
    Stack().undo();
    EXPECT_EQ(mask1->Name(), L"M1");
}

} // namespace
