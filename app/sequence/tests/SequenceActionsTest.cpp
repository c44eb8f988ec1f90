// The sequence editor's actions in the panel that owns them, shown and active: their keys reach the
// edits, a held arrow key is one undo step however many repeats it sends, and the selected effects
// become a preset.

#include "SequenceTestKit.h"

#include <ScriptedRunner.h>
#include <WidgetTestSupport.h>

#include <sequence/SequenceActions.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/SequenceTools.h>
#include <sequence/TimelineGpxView.h>

#include <common/dialogs/ConvertToCompositionDialog.h>
#include <common/dialogs/PresetDialog.h>
#include <common/formats/EffectPresetFiles.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/LineEdit.h>
#include <model/SignalSlotController.h>

#include <project/CompositionAsset.h>

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

namespace seqtest {
namespace {

namespace tools = SequenceTools;

// X is the one clip on the second video track, at frames 150-160, clear of V, W and A. Deleting it
// must therefore leave that track empty, and the place to its left is a gap.
class SequenceActionsTest : public SequenceFixture {
protected:
    SequenceActionsTest() { x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 160); }
    // No focus is named, so what an action works on has to follow from the selected objects
    // themselves.
    void Choose(const CommonModel::SelectionByType& selection) {
        model->Select(selection, common::DataTypeNone, KtID());
    }
    project::VisualObjectPtr x;
};

TEST_F(SequenceActionsTest, TheKeysOfThePanelReachTheToolsAndTheEdits) {
    SequenceEditorPanel panel(model, KtID::Generate());
    panel.resize(1200, 500);
    // The window must be on screen before keys are sent. ASSERT ends the test here if it is not,
    // instead of letting every later key check fail.
    ASSERT_TRUE(kittest::ShowExposed(panel));
    QWidget* keyboard = panel.VideoTimeline()->viewport();
    // Qt fires a window's shortcuts while that window is active, so each key is sent inside
    // WhileActive, and the focus is set anew each time in case the previous key moved it. The
    // result is handed back so that ASSERT_TRUE stops the test at the key that could not be sent.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        return kittest::WhileActive(panel, [&] {
            keyboard->setFocus();
            QTest::keyClick(keyboard, Qt::Key(key), modifiers);
            return ::testing::AssertionSuccess();
        });
    };
    ASSERT_TRUE(press(Qt::Key_H));
    EXPECT_EQ(model->ToolMode(), common::SequenceToolHand);
    // The key has to change the model and the checked tool action alike; the action carries its
    // tool as data, which makes the two comparable.
    EXPECT_TRUE(panel.Actions()->ToolActionGroup()->checkedAction()->data().toInt() ==
                common::SequenceToolHand);
    ASSERT_TRUE(press(Qt::Key_V));
    EXPECT_EQ(model->ToolMode(), common::SequenceToolSelection);
    // Snapping follows its key both ways.
    const project::SnapMode snap = sequence->TimelineSnapMode();
    ASSERT_TRUE(press(Qt::Key_S));
    EXPECT_NE(sequence->TimelineSnapMode(), snap);
    ASSERT_TRUE(press(Qt::Key_S));
    EXPECT_EQ(sequence->TimelineSnapMode(), snap);

    ASSERT_TRUE(press(Qt::Key_A, Qt::ControlModifier));
    // The four are V, W, A and X; the transition between V and W is not counted.
    EXPECT_EQ(tools::SelectedObjects(model).size(), 4);
    // Everything is still selected from Control+A, so the selection is narrowed to X before
    // Delete.
    Choose({{common::DataTypeVisualObject, {x->ID()}}});
    ASSERT_TRUE(press(Qt::Key_Delete));
    EXPECT_EQ(Video(1).Objects().Count(), 0u);
    // One entry for the whole test: the tool keys, the snapping keys and the selection changes
    // leave no undo step, and the deletion leaves one.
    EXPECT_EQ(History().size(), 1);
}

// The clip moves with each press, but the undo step is made when the key is really let go or the
// focus is lost. The first half covers the release, the second the lost focus.
TEST_F(SequenceActionsTest, AHeldArrowKeyMovesTheClipInTheFrameLiveAndLeavesOneStepAtTheRelease) {
    SequenceEditorPanel panel(model, KtID::Generate());
    panel.resize(1200, 500);
    ASSERT_TRUE(kittest::ShowExposed(panel));
    Choose({{common::DataTypeVisualObject, {x->ID()}}});
    QWidget* keyboard = panel.VideoTimeline()->viewport();
    const float start = x->Position()[0];
    // Keys as the window system delivers them: shortcuts first; the X server's repeats come as a
    // release and a press, both marked as repeats.
    const auto key = [&](QEvent::Type type, bool repeat) {
        qt_handleKeyEvent(panel.windowHandle(), type, Qt::Key_Right, {}, QString(), repeat);
    };
    ASSERT_TRUE(kittest::WhileActive(panel, [&] {
        keyboard->setFocus();
        key(QEvent::KeyPress, false);
        // One real press and three repeats make four moves, hence start + 4. The releases marked
        // as repeats must not end the move, or each repeat would leave a step of its own.
        for (int i = 0; i < 3; ++i) {
            key(QEvent::KeyRelease, true);
            key(QEvent::KeyPress, true);
        }
        return x->Position()[0] == start + 4
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the clip is at " << x->Position()[0];
    }));
    // The clip has already moved by 4, yet nothing is on the stack while the key is held.
    EXPECT_EQ(Stack().count(), 0);
    key(QEvent::KeyRelease, false);
    // The release commits the move without adding to it.
    EXPECT_EQ(x->Position()[0], start + 4);
    EXPECT_EQ(History(), QStringList{"Move Object(s) *"});
    // A single undo takes back all four moves, and the second half counts from this restored
    // position.
    Processor().Undo();
    EXPECT_EQ(x->Position()[0], start);

    // The focus going elsewhere while the key is down commits what moved so far.
    ASSERT_TRUE(kittest::WhileActive(panel, [&] {
        keyboard->setFocus();
        key(QEvent::KeyPress, false);
        return x->Position()[0] == start + 1
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the clip is at " << x->Position()[0];
    }));
    // No key release is sent in this half, so the step can come from the focus event alone.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(keyboard, &away);
    // The undone step gave way to the new one.
    EXPECT_EQ(History(), QStringList{"Move Object(s) *"});
    EXPECT_EQ(x->Position()[0], start + 1);
}

TEST_F(SequenceActionsTest, TheSelectedEffectsBecomeAPresetWithoutALayer) {
    SequenceEditorPanel panel(model, KtID::Generate());
    Choose({{common::DataTypeVisualEffect, {b->ID()}}});
    // trigger() returns while the dialog is open and gives no pointer to it, so the test looks for
    // it among the top-level widgets.
    panel.Actions()->FindAction(QStringLiteral("Create Preset"))->trigger();
    common::PresetDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<common::PresetDialog*>(widget))
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Is3DPreset());
    // The spy has to be connected before the signal below is emitted, since it records only what
    // comes after.
    QSignalSpy reload(document->GetSignalSlotController().get(),
                      &common::SignalSlotController::SignalReloadPreset);
    // Emitting the signal stands in for the user confirming the dialog. The name "Soft" becomes
    // the file Soft.lvqr, which is read back below to show that the effect really reached the
    // disk.
    emit dialog->SignalFinished(QString(), QStringLiteral("Soft"), {QVariant::fromValue(b)}, true);
    EXPECT_EQ(reload.size(), 1);
    QList<project::EffectInstancePtr> read;
    EXPECT_EQ(common::LoadEffectsPreset(common::PresetFolderPath(QString()) + QStringLiteral("/Soft.lvqr"),
                                        plugins, common::PresetVisualEffects, read),
              common::kPresetOk);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0]->PluginID(), blur->ID());
    dialog->close();

    // Nothing selected, no dialog.
    Choose({});
    panel.Actions()->FindAction(QStringLiteral("Create Preset"))->trigger();
    // The dialog closed above may still be among the top-level widgets, so only visible ones are
    // counted.
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        dialogs += qobject_cast<common::PresetDialog*>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(dialogs, 0);
}

TEST_F(SequenceActionsTest, MakeCompositeShotOffersTheClipsNameAndConvertsTheClipWithItsPartner) {
    SequenceEditorPanel panel(model, KtID::Generate());
    // Closed dialogs can linger as hidden widgets, so the list takes the visible ones; otherwise
    // the counts of none and one below would depend on what ran before.
    const auto dialogs = [] {
        QList<common::ConvertToCompositionDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<common::ConvertToCompositionDialog*>(widget);
                dialog && dialog->isVisible())
                found.append(dialog);
        return found;
    };
    // Two clips that are not partners: nothing to offer.
    Choose({{common::DataTypeVisualObject, {w->ID(), x->ID()}}});
    panel.Actions()->MakeCompositeShotAction()->trigger();
    EXPECT_TRUE(dialogs().isEmpty());
    Choose({{common::DataTypeVisualObject, {v->ID()}}});
    panel.Actions()->MakeCompositeShotAction()->trigger();
    ASSERT_EQ(dialogs().size(), 1);
    common::ConvertToCompositionDialog* dialog = dialogs().front();
    // The offered name is the clip's name followed by "Composite Shot".
    EXPECT_EQ(dialog->NameField()->text(), "V Composite Shot");
    emit dialog->SignalConvertLayerToComp(QStringLiteral("Shot"), tools::FromSelectedClip, tools::LeaveHere);
    dialog->close();
    // The clips are read from their tracks and not through v and a, so the check holds whether the
    // conversion changes the clips or puts new ones in their place.
    ASSERT_EQ(Video(0).Objects()[0]->AssetType(), project::AssetType::CompositionAsset);
    EXPECT_EQ(Audio(0).Objects()[0]->AssetType(), project::AssetType::CompositionAsset);
    // Only V was selected, yet A is converted too, and both changes share one undo step.
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(SequenceActionsTest, TheTimelineMenuShowsWhatAppliesWhereItWasAskedForAndGivesTheStatesBack) {
    apptest::ScriptedRunner runner;
    // The clipboard outlives a single test, and clips left on it could enable the paste entries
    // that are expected to be off.
    QApplication::clipboard()->clear();
    SequenceEditorPanel panel(model, KtID::Generate());
    panel.resize(1200, 500);
    ASSERT_TRUE(kittest::ShowExposed(panel));
    TimelineGpxView* video = panel.VideoTimeline();
    // The answer is the last menu the runner recorded, even if this request opened none. To show
    // that no menu came up, compare the number of recorded menus, as is done further down.
    const auto menuAt = [&](const QPointF& scenePoint) {
        const QPoint at = video->mapFromScene(scenePoint);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, video->viewport()->mapToGlobal(at));
        QApplication::sendEvent(video->viewport(), &event);
        return runner.menus.empty() ? std::vector<std::string>{} : runner.menus.back();
    };
    const auto has = [](const std::vector<std::string>& entries, const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    const auto on = [&](const project::SequenceObjectPtr& clip) {
        return video->ObjectSceneRect(clip->ID()).center();
    };
    // A gap with a clip after it on its track, and no clips on the clipboard.
    const QRectF xRect = video->ObjectSceneRect(x->ID());
    // The point is 30 scene units left of X at X's own height, so it hits X's track where no clip
    // lies.
    std::vector<std::string> gap = menuAt(QPointF(xRect.left() - 30, xRect.center().y()));
    EXPECT_TRUE(has(gap, "Paste Here (off)"));
    EXPECT_TRUE(has(gap, "Paste At Playhead (off)"));
    // Offered, but greyed out: the other tracks cannot close up there.
    EXPECT_TRUE(has(gap, "Ripple Delete Gap (off)"));
    EXPECT_FALSE(has(gap, "Cut"));

    // The selected pair V/A clicked on V.
    Choose({{common::DataTypeVisualObject, {v->ID()}}, {common::DataTypeAudioObject, {a->ID()}}});
    std::vector<std::string> pair = menuAt(on(v));
    EXPECT_TRUE(has(pair, "Make Composite Shot"));
    EXPECT_TRUE(has(pair, "Unlink"));
    EXPECT_FALSE(has(pair, "Link"));
    EXPECT_TRUE(has(pair, "Transform>"));
    EXPECT_TRUE(has(pair, "Cut"));
    // Every entry is back, and so are the enabled states the menu changed.
    QAction* ripple = panel.Actions()->FindAction(QStringLiteral("Ripple Delete Object(s)"));
    EXPECT_TRUE(ripple->isVisible());
    EXPECT_TRUE(ripple->isEnabled());
    EXPECT_TRUE(panel.Actions()->FindAction(QStringLiteral("Paste"))->isEnabled());

    // A clip outside the selection: no menu; the hand tool: no menu either.
    const std::size_t menus = runner.menus.size();
    menuAt(on(x));
    // V opened a menu a moment ago and is still selected, so the hand tool is what keeps the
    // second request from opening one.
    model->SetToolMode(common::SequenceToolHand);
    menuAt(on(v));
    EXPECT_EQ(runner.menus.size(), menus);

    // A menu that greyed an entry out leaves its key working.
    EXPECT_TRUE(panel.Actions()->FindAction(QStringLiteral("Ripple Delete Gap"))->isEnabled());
}

TEST_F(SequenceActionsTest, CompositeShotSettingsEditTheClipsShotAndHandTheResultToTheHub) {
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    // S lies at frames 200-240, behind X on the same track, and its asset joins the project before
    // the clip is cut from it.
    project->Assets().AddAsset(shot);
    const auto s = Cut<project::VisualObject>(Video(1), shot, "S", 200, 240);
    SequenceEditorPanel panel(model, KtID::Generate());
    QSignalSpy updated(document->GetSignalSlotController().get(),
                       &common::SignalSlotController::SignalUpdateCompositionSettings);
    Choose({{common::DataTypeVisualObject, {s->ID()}}});
    panel.Actions()->FindAction(QStringLiteral("Composite Shot Settings..."))->trigger();
    common::CompositionSettingsDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<common::CompositionSettingsDialog*>(widget);
            found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    // The field shows the name of the shot, "Shot", and not that of the clip, "S".
    EXPECT_EQ(dialog->NameField()->text(), "Shot");
    emit dialog->SignalFinished(shot->ID(), common::CompositionAssetInfo());
    // The list must hold its one entry before updated[0] is read. The first argument is the shot's
    // id, passed on from the dialog's signal.
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated[0].at(0).value<KtID>(), shot->ID());
    dialog->close();
}

} // namespace
} // namespace seqtest
