// The timeline, viewer, layer and controls panels on the real effects screen (default layout) over a
// small real project with an editor sequence and two composite shots, with the application's real
// document, hub, shortcuts and window-system model. Panels are activated as the user activates
// them: through the window system's notice, which every container hands its panels.

#include "EffectsProjectFixture.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <composition/CompositionActions.h>
#include <composition/CompositionModel.h>
#include <composition/LayerPropertyTree.h>
#include <docking/Container.h>
#include <docking/ContainerManager.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <docking/WindowSystemModel.h>
#include <kit/BreadCrumbTrail.h>
#include <kit/Button.h>
#include <kit/Menu.h>
#include <kit/ShortcutsController.h>
#include <kit/ToolButton.h>
#include <media/MediaModel.h>
#include <model/ApplicationMessage.h>
#include <model/AssetMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/ControlsPanel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/EffectsScreenMetadata.h>
#include <panels/LayerPanel.h>
#include <panels/SequenceTimelinePanel.h>
#include <panels/ViewerPanel.h>
#include <screens/EffectsScreen.h>
#include <sequence/SequenceActions.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/SequenceObjectPropertyTree.h>
#include <settings/ApplicationSettings.h>
#include <viewer/LayerPanelWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelTools.h>
#include <viewer/ViewerPanelWidget.h>

#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Mask.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using kcore::KtID;

using namespace effectstest;

namespace {
using EffectsPanels = EffectsProject;
}

// The opening is judged from outside: one warning through the message handler, no panel registered
// for the shot, no busy cursor left behind, and a healthy shot that still opens afterwards.
TEST_F(EffectsPanels, AShotWhoseLayerLostItsAssetSaysItCannotBeOpened) {
    // A layer of a solid the project does not hold, as a damaged file would leave it.
    const auto damaged = AddShot(L"Damaged");
    {
        // The solid is not passed to project->Assets().AddAsset, the step the tests with a healthy
        // layer do take, so the asset list has no entry for it. The inner scope also ends the
        // test's own references to the solid and the layer before the shot is opened.
        const auto stray =
            project::SolidAsset::Create(L"Stray", {1.0f, 0.0f, 0.0f, 1.0f}, 720, 576, project::PAR_Square);
        const auto layer = project::AssetLayer::Create(stray);
        layer->SetParentComposition(damaged);
        damaged->AddLayer(layer);
    }
    // The shot and its layer were put straight into the project, so the media model is populated
    // again before the screen is asked to open the shot.
    Manager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>()->Populate();
    std::vector<std::string> said;
    // The icon is checked as each message arrives. The texts are collected rather than compared
    // here, so that a second warning shows up as a wrong count.
    common::SetApplicationMessageHandler([&](QMessageBox::Icon icon, QWidget*, const QString& text) {
        EXPECT_EQ(icon, QMessageBox::Warning);
        said.push_back(text.toStdString());
    });
    screen->SlotOpenCompositionPanel(damaged->ID());
    // The handler holds a reference to the local said, so it is taken away before the first
    // ASSERT: a failed ASSERT returns from the test at once and would leave the handler pointing
    // at a dead vector.
    common::SetApplicationMessageHandler({});
    ASSERT_EQ(said.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the sentence must open the message, and whatever detail follows it is left free.
    EXPECT_EQ(said[0].rfind("The composite shot cannot be opened.", 0), 0u) << said[0];
    EXPECT_TRUE(Manager()->CompositionPanelId(damaged->ID()).IsNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is taken back";
    // The sound shot beside it still opens.
    EXPECT_NE(Open(alpha), nullptr);
}

TEST_F(EffectsPanels, DockingFlagsTitlesAndTabs) {
    CompositionTimelinePanel* shot = Open(alpha);
    ASSERT_NE(shot, nullptr);
    struct Case {
        common::PanelType type;
        bool floatable, movable, closable;
        QString title;
    };
    // The sequence timeline and the controls may float and move, while the viewer and the layer
    // panel stay where they are. None of the four can be closed, which sets them apart from the
    // shot's timeline below, where all three flags are true.
    const std::vector<Case> cases = {
        {common::PanelTypeSequenceTimeline, true, true, false, "Edit"},
        {common::PanelTypeViewer, false, false, false, "Viewer"},
        {common::PanelTypeLayer, false, false, false, "Layer"},
        {common::PanelTypeControls, true, true, false, "Controls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        AbstractPanel* panel = Manager()->Panel(c.type);
        EXPECT_EQ(panel->IsFloatable(), c.floatable);
        EXPECT_EQ(panel->IsMovable(), c.movable);
        EXPECT_EQ(panel->IsClosable(), c.closable);
        EXPECT_EQ(panel->PanelTitle(), c.title);
    }
    EXPECT_TRUE(shot->IsFloatable() && shot->IsMovable() && shot->IsClosable());
    EXPECT_EQ(shot->PanelTitle(), "Alpha");
    // A timeline panel carries the ID of the object it shows: the shot's panel that of the
    // composition, the edit panel that of the sequence. The container and tab lookups below rely
    // on this when they pass project IDs as panel IDs.
    EXPECT_EQ(shot->GetPanelID(), alpha->ID());
    EXPECT_EQ(Manager()->PanelId(common::PanelTypeSequenceTimeline), sequence->ID());

    // The timelines keep 10 pixels above their content.
    EXPECT_EQ(shot->layout()->contentsMargins(), QMargins(0, 10, 0, 0));
    // In the shared container, the shot's tab can be closed and the sequence's cannot.
    Container* container = screen->GetContainerManager()->FindContainerOfPanel(shot->GetPanelID());
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(kittest::ShowExposed(*screen));
    // Tabs are matched by panel ID and not by title or position, so neither a rename nor another
    // tab order changes the result.
    const auto tabOf = [&](const KtID& id) {
        for (Tab* tab : container->GetTabBar()->findChildren<Tab*>())
            if (tab->PanelId() == id)
                return tab;
        // The cast is needed for the lambda's return type: the loop returns a Tab*, and a bare
        // nullptr here would be deduced as another type and not compile.
        return static_cast<Tab*>(nullptr);
    };
    ASSERT_NE(tabOf(shot->GetPanelID()), nullptr);
    // isVisibleTo asks whether the button would show if its tab did. A tab that is itself hidden
    // at the moment therefore still gives the right answer, which isVisible would not.
    EXPECT_TRUE(tabOf(shot->GetPanelID())->CloseButton()->isVisibleTo(tabOf(shot->GetPanelID())));
    EXPECT_FALSE(tabOf(sequence->ID())->CloseButton()->isVisibleTo(tabOf(sequence->ID())));

    // The viewer's tab bar carries its tools, whose options offer "Export Frame"; the layer's do not.
    auto* viewer = Panel<ViewerPanel>(common::PanelTypeViewer);
    Container* viewers = screen->GetContainerManager()->FindContainerOfPanel(viewer->GetPanelID());
    ASSERT_NE(viewer->ToolsWidget(), nullptr);
    // The panel hands out its tools widget, but the widget sits inside the tab bar of the
    // container that holds the panel, so it is looked for there and not under the panel.
    EXPECT_TRUE(viewers->GetTabBar()->isAncestorOf(viewer->ToolsWidget()));
    auto* options = viewer->ToolsWidget()->findChild<common::Button*>("ViewerOptionsButton");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->GetMenu()->actions().contains(viewer->Tools()->ExportFrameAction()));
    // Both panels name their button "ViewerOptionsButton", so each search starts from that panel's
    // own tools widget; a search from the screen could return the other panel's button.
    QWidget* layerTools = Panel<LayerPanel>(common::PanelTypeLayer)->ToolsWidget();
    ASSERT_NE(layerTools, nullptr);
    auto* layerOptions = layerTools->findChild<common::Button*>("ViewerOptionsButton");
    ASSERT_NE(layerOptions, nullptr);
    // The layer panel has no export action at all: the getter returns null, not a disabled action,
    // so code that serves both kinds of tools has to check for it.
    EXPECT_EQ(Panel<LayerPanel>(common::PanelTypeLayer)->Tools()->ExportFrameAction(), nullptr);
}

// Two things decide whether the sequence timeline's keys are bound: which panel is active, and,
// when that is the viewer, which kind of timeline is current.
TEST_F(EffectsPanels, TheSequenceTimelineShortcutsFollowTheActivePanelAndTheCurrentTimeline) {
    auto* timeline = Panel<SequenceTimelinePanel>(common::PanelTypeSequenceTimeline);
    // The exact count makes a new or dropped edit action show up here, before the on and off
    // checks, which would not notice a change in the length of the list.
    ASSERT_EQ(timeline->Editor()->Actions()->EditShortcutActions().size(), 18);
    struct Case {
        const char* name;
        common::PanelType active;
        int kind;
        std::string keys;
    };
    // The first row sets the composition kind on purpose: the timeline's own activity wins over
    // it. The two viewer rows differ only in the kind, and so does their result. The media and
    // controls rows keep the sequence kind and still give "off", so the kind alone is not enough.
    const std::vector<Case> cases = {
        {"itself", common::PanelTypeSequenceTimeline, TimelineComposition, "on"},
        {"viewer on the sequence", common::PanelTypeViewer, TimelineSequence, "on"},
        {"viewer on a shot", common::PanelTypeViewer, TimelineComposition, "off"},
        {"media", common::PanelTypeMedia, TimelineSequence, "off"},
        {"controls", common::PanelTypeControls, TimelineSequence, "off"},
    };
    // The ruler's "Set To Timeline View", "Composite Shot Settings..." and "Create Preset" have no
    // key by default.
    const auto keyed = [](QList<QAction*> actions) {
        // The list is taken by value, so removing from it leaves the panel's own list as it was.
        // Without this step, actions that have no key even when enabled would keep a fully bound
        // list from reading as "on".
        actions.removeIf([](const QAction* action) {
            return action->text() == "Set To Timeline View" ||
                   action->text() == "Composite Shot Settings..." || action->text() == "Create Preset";
        });
        return actions;
    };
    const auto bound = [timeline, keyed] { return keyed(timeline->TimelineShortcutActions()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is written before the activation, so that it is already in place when the
        // panels hear the notice and decide about their keys.
        SetMeta(MetadataTimelineKind, c.kind);
        Activate(c.active);
        EXPECT_EQ(Keys(bound()), c.keys);
    }
    // Its own tool actions follow its own activity.
    Activate(common::PanelTypeSequenceTimeline);
    EXPECT_EQ(Keys(keyed(timeline->PanelActions())), "on");
    Activate(common::PanelTypeMedia);
    EXPECT_EQ(Keys(keyed(timeline->PanelActions())), "off");
}

TEST_F(EffectsPanels, TheTimelinesAnnounceThemselvesInModeZeroWhenActivated) {
    CompositionTimelinePanel* shot = Open(alpha);
    // Opening the shot may have left notices of its own. They are dropped so that the count below
    // covers the one activation that follows.
    notices.seen.clear();
    Activate(common::PanelTypeSequenceTimeline);
    // An ASSERT, because the next lines index the first entry. The exact count also catches a
    // timeline that announces itself twice for one activation.
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_EQ(notices.seen[0].first, "1500 mode 0");
    EXPECT_EQ(notices.seen[0].second, sequence->ID());
    EXPECT_EQ(Meta(MetadataTimelineKind), TimelineSequence);

    notices.seen.clear();
    screen->SlotSetPanelActive(shot);
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_EQ(notices.seen[0].first, "1501 mode 0");
    EXPECT_EQ(notices.seen[0].second, alpha->ID());
    // Activating a timeline also makes it the current one in the project's metadata: the kind
    // changes, and for a shot its ID is written too, since the kind alone does not tell alpha from
    // beta.
    EXPECT_EQ(Meta(MetadataTimelineKind), TimelineComposition);
    EXPECT_EQ(MetadataId(project, MetadataTimelineId), alpha->ID());
}

TEST_F(EffectsPanels, CompositeShotShortcutsFollowTheActivePanelAndTheCurrentShot) {
    CompositionTimelinePanel* a = Open(alpha);
    CompositionTimelinePanel* b = Open(beta);
    ASSERT_TRUE(a && b);
    // The shot the viewer and the controls show.
    const auto showAlpha = [&] {
        // The ID and the kind together name the current shot, so both are written. Opening beta
        // after alpha must not decide which shot the cases below start from.
        SetMetadataId(project, MetadataTimelineId, alpha->ID());
        SetMeta(MetadataTimelineKind, TimelineComposition);
    };
    struct Case {
        const char* name;
        common::PanelType active;
        std::string aShared, aTimeline, bShared, bTimeline;
    };
    // Both shots are open but alpha is the current one, so beta's columns stay "off" throughout.
    // In the sequence timeline and media rows alpha goes off as well: being current does not help
    // while a panel unrelated to shots is active.
    const std::vector<Case> cases = {
        {"viewer", common::PanelTypeViewer, "on", "on", "off", "off"},
        {"layer", common::PanelTypeLayer, "on", "on", "off", "off"},
        {"sequence timeline", common::PanelTypeSequenceTimeline, "off", "off", "off", "off"},
        {"media", common::PanelTypeMedia, "off", "off", "off", "off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each row, because an activation can itself rewrite this metadata: the
        // sequence timeline makes the sequence current, and that would carry over into the row
        // after it.
        showAlpha();
        Activate(c.active);
        EXPECT_EQ(Keys(a->SharedActions()), c.aShared);
        EXPECT_EQ(Keys(a->TimelineActions()), c.aTimeline);
        EXPECT_EQ(Keys(b->SharedActions()), c.bShared);
        EXPECT_EQ(Keys(b->TimelineActions()), c.bTimeline);
    }
    // The controls switch the shared actions (and the time bar's) but not the timeline's.
    showAlpha();
    // The media panel comes first because it turns both of alpha's lists off, as the last row
    // showed. The "on" below is then the work of the controls panel and not something left from
    // before.
    Activate(common::PanelTypeMedia);
    Activate(common::PanelTypeControls);
    EXPECT_EQ(Keys(a->SharedActions()), "on");
    EXPECT_EQ(Keys(a->TimelineActions()), "off");
    EXPECT_EQ(Keys(b->SharedActions()), "off");

    // A timeline itself: its own lists on, the other's off, whichever shot was current.
    screen->SlotSetPanelActive(b);
    // The three lists are joined so that one answer covers them: a single list in the wrong state
    // would give "mixed". Alpha is still the current shot in the metadata at this point, yet
    // activating beta's own timeline outweighs that.
    EXPECT_EQ(Keys(b->SharedActions() + b->TimelineActions() + b->PanelActions()), "on");
    EXPECT_EQ(Keys(a->SharedActions() + a->TimelineActions() + a->PanelActions()), "off");
}

TEST_F(EffectsPanels, TextEditingSuspendsTheShotShortcutsButTheClipboard) {
    CompositionTimelinePanel* a = Open(alpha);
    CompositionTimelinePanel* b = Open(beta);
    SetMetadataId(project, MetadataTimelineId, alpha->ID());
    SetMeta(MetadataTimelineKind, TimelineComposition);
    Activate(common::PanelTypeViewer);
    ASSERT_EQ(Keys(a->SharedActions()), "on");

    common::SignalSlotController::EmitTextEditingBegin(Hub());
    // Alpha is the current shot and beta is not, yet both panels go through the same change: the
    // begin signal puts beta's clipboard keys on as well, without regard to which shot is current.
    for (CompositionTimelinePanel* panel : {a, b}) {
        SCOPED_TRACE(panel->PanelTitle().toStdString());
        EXPECT_TRUE(panel->IsTextEditing());
        EXPECT_EQ(Keys(panel->ClipboardActions()), "on");
        EXPECT_EQ(Keys(panel->SharedActions()), "mixed") << "only the clipboard among them";
        EXPECT_EQ(Keys(panel->TimelineActions()), "off");
    }
    // Activating the viewer while typing keeps exactly the four clipboard actions.
    Activate(common::PanelTypeText);
    // The viewer was already the active panel when typing began. Going by way of the text panel
    // makes this a real change of panel, the moment at which the shared keys would otherwise all
    // come back.
    Activate(common::PanelTypeViewer);
    QList<QAction*> live;
    for (QAction* action : a->SharedActions())
        if (!action->shortcuts().isEmpty())
            live << action;
    // List equality compares the order too, so the clipboard actions must stand in the same order
    // in both lists. An extra live key and a missing one both fail here.
    EXPECT_EQ(live, a->ClipboardActions());
    EXPECT_EQ(Keys(a->TimelineActions()), "off");

    common::SignalSlotController::EmitTextEditingEnd(Hub());
    for (CompositionTimelinePanel* panel : {a, b}) {
        EXPECT_FALSE(panel->IsTextEditing());
        // Ending the edit puts both lists back on in both panels, beta's included although alpha
        // is current. Sorting the keys by shot is the work of an activation, as the test before
        // this one shows.
        EXPECT_EQ(Keys(panel->SharedActions() + panel->TimelineActions()), "on");
    }
}

// The viewer turns a change of active panel into a text editing signal, and it does so only while
// the stored tool mode is the text tool's.
TEST_F(EffectsPanels, TheViewerTellsTheTimelinesWhenTextEditingStartsOrEnds) {
    struct Case {
        const char* name;
        std::optional<int> toolMode;
        common::PanelType active;
        int begins, ends;
    };
    // With the text tool chosen, activating the viewer or the text panel begins editing and
    // activating the media panel ends it. The second row follows the first with no end between
    // them and still expects a begin, so listeners have to bear the signal twice in a row. Another
    // tool, or none, sends neither signal.
    const std::vector<Case> cases = {
        {"text tool, viewer", kTextToolMode, common::PanelTypeViewer, 1, 0},
        {"text tool, text panel", kTextToolMode, common::PanelTypeText, 1, 0},
        {"text tool, media", kTextToolMode, common::PanelTypeMedia, 0, 1},
        {"selection tool", 1001, common::PanelTypeViewer, 0, 0},
        {"no tool mode", std::nullopt, common::PanelTypeViewer, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent value is a case of its own, different from a stored one, so the entry is
        // removed rather than set to some number. It also keeps the previous row's tool mode from
        // reaching this one.
        if (c.toolMode)
            SetMeta(MetadataViewerToolMode, *c.toolMode);
        else
            project->Metadata().RemoveIntegerValue(project->ID(), MetadataViewerToolMode);
        // The spies are made inside the loop and just before the activation, so the counts start
        // from zero in each case and hold nothing from the metadata change above.
        QSignalSpy begins(Hub(), &common::SignalSlotController::SignalTextEditingBegin);
        QSignalSpy ends(Hub(), &common::SignalSlotController::SignalTextEditingEnd);
        Activate(c.active);
        EXPECT_EQ(begins.count(), c.begins);
        EXPECT_EQ(ends.count(), c.ends);
    }
}

TEST_F(EffectsPanels, TheViewerAndTheLayerPanelRememberWhichWasInFront) {
    auto* viewer = Panel<ViewerPanel>(common::PanelTypeViewer);
    auto* layer = Panel<LayerPanel>(common::PanelTypeLayer);
    // They share a container: bringing one to the front sends the other back.
    ASSERT_EQ(screen->GetContainerManager()->FindContainerOfPanel(viewer->GetPanelID()),
              screen->GetContainerManager()->FindContainerOfPanel(layer->GetPanelID()));
    screen->SlotSetCurrentPanel(common::PanelTypeLayer);
    EXPECT_EQ(Meta(MetadataFrontViewerPanel), common::PanelTypeLayer);
    screen->SlotSetCurrentPanel(common::PanelTypeViewer);
    EXPECT_EQ(Meta(MetadataFrontViewerPanel), common::PanelTypeViewer);
    // A value put there by hand: if either call below wrote the panel's type, it would show as a
    // change from it.
    SetMeta(MetadataFrontViewerPanel, 7);
    // StoreActiveState is called directly, because sending a panel back through the screen brings
    // the other one to the front, and that one does write.
    layer->StoreActiveState(false);
    viewer->StoreActiveState(false);
    EXPECT_EQ(Meta(MetadataFrontViewerPanel), 7) << "sending either to the back writes nothing";
}

TEST_F(EffectsPanels, TheViewerHandsOnOnlyAnotherObject) {
    auto* viewer = Panel<ViewerPanel>(common::PanelTypeViewer);
    // A controller per shown object: the same object again keeps it (and its panes).
    viewer->SetCompositionModel(ShotModel(alpha));
    // The address serves as a mark of identity: as long as it stays the same, the viewer has not
    // built a new controller. The pointer does not keep the controller alive, so it is not used
    // once another object has been handed over.
    const auto* first = viewer->Widget()->Controller();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Kind(), viewer::ViewModelType::Composition);
    viewer->SetCompositionModel(ShotModel(alpha));
    EXPECT_EQ(viewer->Widget()->Controller(), first);
    viewer->SetSequenceModel(
        Manager()->Model(EffectsPanelManager::ModelSequence).value<sequence::SequenceModelPtr>());
    // The change is told by the controller's kind and not by comparing addresses, since a new
    // object may be given the address of one just freed.
    const auto* second = viewer->Widget()->Controller();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Kind(), viewer::ViewModelType::Sequence);
    viewer->SetSequenceModel(
        Manager()->Model(EffectsPanelManager::ModelSequence).value<sequence::SequenceModelPtr>());
    EXPECT_EQ(viewer->Widget()->Controller(), second);
    // From the sequence to a second shot, so the viewer has to change the kind of its controller
    // back as well as the object shown.
    viewer->SetCompositionModel(ShotModel(beta));
    ASSERT_NE(viewer->Widget()->Controller(), nullptr);
    EXPECT_EQ(viewer->Widget()->Controller()->Kind(), viewer::ViewModelType::Composition);
    // The tools keep a controller of their own to work on. If the panel replaced only the
    // widget's, the tools would go on acting on the object shown before.
    ASSERT_NE(viewer->Tools()->Controller(), nullptr);
    EXPECT_EQ(viewer->Tools()->Controller()->Kind(), viewer::ViewModelType::Composition)
        << "the tools edit the shown shot's views";
    EXPECT_EQ(viewer->ShownId(), beta->ID());
    EXPECT_TRUE(viewer->Tools()->ToolsEnabled());

    // Without a playback engine the hub's play/pause requests start nothing.
    Hub()->EmitSequencePlayForwardsPauseViewer();
    EXPECT_FALSE(viewer->Widget()->IsPlaying());
    // Its shortcuts are the tool bar's, under its own identifier: the timeline it shows serves the
    // transport keys.
    EXPECT_EQ(viewer->PanelActions().size(), 7);
}

TEST_F(EffectsPanels, TheLayerPanelSwitchesPagesAndAttachesOnce) {
    auto* layer = Panel<LayerPanel>(common::PanelTypeLayer);
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->EmptyPage());
    EXPECT_FALSE(layer->Tools()->ToolsEnabled());
    const auto shot = ShotModel(alpha);
    layer->SetCompositionModel(shot);
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->LayerPage());
    EXPECT_TRUE(layer->Tools()->ToolsEnabled());
    EXPECT_EQ(layer->Widget()->Model(), shot);
    // The pane's address shows whether the widget was attached anew: the same shot must keep it
    // and another shot must replace it.
    const auto* pane = layer->Widget()->Pane().get();
    ASSERT_NE(pane, nullptr);
    // The empty page covers the shot without detaching it. The tools go off, but the pane lives
    // on, so coming back to the same shot is only a change of page.
    layer->ShowEmptyPage();
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->EmptyPage());
    EXPECT_FALSE(layer->Tools()->ToolsEnabled());
    layer->SetCompositionModel(shot);
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->LayerPage());
    EXPECT_EQ(layer->Widget()->Pane().get(), pane) << "the same shot does not attach again";
    layer->SetCompositionModel(ShotModel(beta));
    // ShotModel gives the same model each time it is asked for a shot, which is what lets this
    // compare pointers.
    EXPECT_EQ(layer->Widget()->Model(), ShotModel(beta));
    EXPECT_NE(layer->Widget()->Pane().get(), pane);
}

TEST_F(EffectsPanels, SnapshotFailuresAndCancelsLeaveTheFolderAndTheCursor) {
    apptest::SettingsSandbox sandbox;
    apptest::ScriptedPrompts prompts;
    QTemporaryDir folder;
    auto* viewer = Panel<ViewerPanel>(common::PanelTypeViewer);
    QAction* exportFrame = viewer->Tools()->ExportFrameAction();

    // Cancelled: the dialog opened on the desktop (or home), and nothing else happened.
    exportFrame->trigger();
    // No file was queued in prompts.files, so the scripted dialog answers as cancelled. A single
    // entry in asked means that no failure box came after it.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].file.caption, "Export Frame");
    EXPECT_EQ(prompts.asked[0].file.filter, "PNG Image (*.png)");
    EXPECT_EQ(prompts.asked[0].file.defaultSuffix, "png");
    EXPECT_EQ(prompts.asked[0].file.folder, common::DesktopOrHomeFolder());

    // Every case that cannot render fails with the one message, the folder kept and the cursor back.
    struct Case {
        const char* name;
        std::optional<int> kind;
        KtID shot;
    };
    // The export gives up for a different reason in each row: no kind stored, a kind that is
    // neither of the two timelines, an ID generated here that belongs to no shot, and a known kind
    // with nothing to render it.
    const std::vector<Case> cases = {
        {"no timeline kind", std::nullopt, KtID()},
        {"another kind", 1300, KtID()},
        {"a shot that is gone", TimelineComposition, KtID::Generate()},
        {"the sequence without an engine", TimelineSequence, KtID()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind)
            SetMeta(MetadataTimelineKind, *c.kind);
        else
            project->Metadata().RemoveIntegerValue(project->ID(), MetadataTimelineKind);
        // The ID is written in the rows without a shot too, as a null one, so that the generated
        // ID of an earlier row does not remain.
        SetMetadataId(project, MetadataTimelineId, c.shot);
        prompts.Clear();
        // With a file queued the dialog is accepted, so the failure below comes from the rendering
        // and not from a cancel.
        prompts.files << QDir(folder.path()).filePath("frame.png");
        exportFrame->trigger();
        // The last line is the one compared, because the file dialog itself was asked before the
        // failure box.
        EXPECT_EQ(prompts.Lines().back(),
                  "critical|" + common::PromptTitle().toStdString() + "|Failed to save snapshot to disk.");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // A folder is remembered only once a picture has been saved there; after a failed export
        // the next dialog must not open somewhere new.
        EXPECT_TRUE(SettingsString("RecentFolders", "Snapshot").isEmpty());
    }
}

// The GL path: a solid-colour composite shot through the real engine on the program's context.
TEST_F(EffectsPanels, ASnapshotOfTheCurrentShotIsWrittenAndItsFolderRemembered) {
    apptest::SettingsSandbox sandbox;
    apptest::ScriptedPrompts prompts;
    QTemporaryDir folder;
    // The shot's own size is what the picture must have: 32 by 18, while the solid is 64 by 36. A
    // picture of the solid's size would mean that the layer was exported and not the shot.
    alpha->Settings().SetWidth(32);
    alpha->Settings().SetHeight(18);
    // Larger than the shot, so that it covers it whatever the shot's pixel aspect.
    auto solid = project::SolidAsset::Create(L"Teal", {0.0f, 0.5f, 0.25f, 1.0f}, 64, 36, project::PAR_Square);
    project->Assets().AddAsset(solid);
    auto layer = project::AssetLayer::Create(solid);
    layer->SetParentComposition(alpha);
    // Frames 0 to 25 give the layer a length, so that the solid is there at the frame that is
    // exported.
    layer->SetStartFrame(0);
    layer->SetEndFrame(25);
    alpha->AddLayer(layer);
    // GL calls act on the context that is current on the thread, so the render context is made
    // current before an engine is built on it.
    document->GetRenderContext()->MakeCurrent();
    document->SetGlaro(
        common::MakeEngine(document->GetRenderContext(), project, document->GetFontCache(), L"", false));
    SetMeta(MetadataTimelineKind, TimelineComposition);
    SetMetadataId(project, MetadataTimelineId, alpha->ID());

    const QString file = QDir(folder.path()).filePath("teal.png");
    prompts.files << file;
    Panel<ViewerPanel>(common::PanelTypeViewer)->Tools()->ExportFrameAction()->trigger();
    // The engine is given up before the first check, so that an ASSERT that returns early cannot
    // leave it in the document for the teardown. The context is made current again afterwards for
    // whatever follows.
    document->SetGlaro(nullptr);
    document->GetRenderContext()->MakeCurrent();

    EXPECT_EQ(prompts.asked.size(), 1u) << "no failure box";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const QImage image(file, "png");
    // A file that is missing or unreadable gives a null image of size 0 by 0, so this catches it
    // as well. It has to be an ASSERT: the pixels below would lie outside such an image.
    ASSERT_EQ(image.size(), QSize(32, 18));
    // Two opposite corners and the middle show that the solid covers the whole shot; (31, 17) is
    // the last pixel of 32 by 18. The colour follows from the solid's parts: 0.5 × 255 = 127.5 and
    // 0.25 × 255 = 63.75, expected as 128 and 64 with one step allowed for rounding.
    for (const QPoint at : {QPoint(0, 0), QPoint(16, 9), QPoint(31, 17)})
        EXPECT_TRUE(kittest::PixelIs(image, at, QColor(0, 128, 64), 1, "effects-snapshot"));
    EXPECT_EQ(SettingsString("RecentFolders", "Snapshot"), QDir(folder.path()).absolutePath());

    // The next dialog opens on the folder last used.
    prompts.Clear();
    // The engine is gone and no file is queued, but neither matters here: the dialog is cancelled,
    // and only the folder it was offered is looked at.
    Panel<ViewerPanel>(common::PanelTypeViewer)->Tools()->ExportFrameAction()->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].file.folder, QDir(folder.path()).absolutePath());
}

TEST_F(EffectsPanels, TheControlsPanelShowsPagesByCodeAndKeepsItsShortcutsApart) {
    auto* controls = Panel<ControlsPanel>(common::PanelTypeControls);
    // With an owner apart from the panel's ID, the tree's keys can be switched by the page shown
    // while the panel's own keys follow its activity.
    EXPECT_NE(controls->ShortcutOwner(), controls->GetPanelID());
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->EmptyPage());
    struct Case {
        int code;
        QWidget* page;
    };
    // No clip is selected and the layer tree has no shot yet: both show the empty page.
    const std::vector<Case> cases = {{ControlsPanel::SelectionMultiple, controls->MultiplePage()},
                                     {ControlsPanel::SelectionSequence, controls->EmptyPage()},
                                     {ControlsPanel::SelectionMultiple, controls->MultiplePage()},
                                     {ControlsPanel::SelectionLayer, controls->EmptyPage()},
                                     {ControlsPanel::SelectionEmpty, controls->EmptyPage()}};
    // The order of the rows matters: the page for several objects comes before both the sequence
    // and the layer code, so the empty page they lead to is a real switch and not the page already
    // there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        controls->ShowSelection(c.code);
        EXPECT_EQ(controls->Stack()->currentWidget(), c.page);
        EXPECT_FALSE(controls->Crumbs()->isVisibleTo(controls)) << "no trail over a note";
    }
    // The sequence tree's actions go under the panel's own shortcut owner, and stay off while the
    // tree is not shown, even when the panel becomes active.
    const QList<QAction*> treeActions = controls->SequenceTree()->actions();
    // An empty list would make the key checks below meaningless, so it ends the test here.
    ASSERT_FALSE(treeActions.isEmpty());
    Activate(common::PanelTypeControls);
    EXPECT_EQ(Keys(treeActions), "off");
    const auto shortcuts = document->GetShortcutsController();
    // Turned on by hand, because the panel does not do it while the tree is hidden. The media
    // panel's activation then takes the keys off, whoever turned them on.
    shortcuts->EnableShortcuts(treeActions, true, controls->ShortcutOwner());
    EXPECT_EQ(Keys(treeActions), "on") << "registered under the shortcut owner";
    Activate(common::PanelTypeMedia);
    EXPECT_EQ(Keys(treeActions), "off") << "an inactive panel takes them off";
}

TEST_F(EffectsPanels, TheControlsPanelFollowsTheCurrentShotsLayerSelectionAndItsNames) {
    auto solid = project::SolidAsset::Create(L"Plate", {1, 1, 1, 1}, 64, 36, project::PAR_Square);
    project->Assets().AddAsset(solid);
    auto layer = project::AssetLayer::Create(solid);
    layer->SetName(L"Plate layer");
    const auto mask = project::Mask::Create(L"Matte");
    layer->AddMask(mask);
    layer->SetParentComposition(alpha);
    alpha->AddLayer(layer);
    // The solid, the layer and its mask were put straight into the project, so the media model is
    // populated again before the shot is opened.
    Manager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>()->Populate();
    // Its timeline starts the shot's model, and makes the shot the current timeline.
    Open(alpha);
    const auto shot = ShotModel(alpha);
    auto* controls = Panel<ControlsPanel>(common::PanelTypeControls);

    controls->SetCompositionModel(shot);
    EXPECT_EQ(controls->LayerTree()->Model(), shot);
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->EmptyPage()) << "nothing selected yet";

    // The layer tree follows the shot's selection and tells the panel; that counts only while its
    // shot is the current timeline.
    common::CommonModel::DataRecord selection;
    // The record names the layer twice: in the set of selected IDs under its type, and through
    // type and id as the current object. Both have to agree.
    selection.selection[common::DataTypeAssetLayer] = {layer->ID()};
    selection.type = common::DataTypeAssetLayer;
    selection.id = layer->ID();
    SetMeta(MetadataTimelineKind, TimelineComposition);
    SetMetadataId(project, MetadataTimelineId, beta->ID());
    shot->SetSelection(selection);
    // The model has taken the selection although beta is the current shot. So the empty page below
    // comes from the panel's own check of the current timeline and not from a selection that was
    // lost.
    ASSERT_NE(shot->CurrentLayerItem(), nullptr);
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->EmptyPage()) << "another shot is current";
    SetMetadataId(project, MetadataTimelineId, alpha->ID());
    // The same record is set a second time, so that the tree tells the panel of it again now that
    // alpha is current.
    shot->SetSelection(selection);
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->LayerTree());
    // A valid selection of the sequence while a shot is current changes nothing.
    emit controls->SequenceTree()->SignalValidSelection();
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->LayerTree());
    EXPECT_TRUE(controls->Crumbs()->isVisibleTo(controls));
    EXPECT_EQ(CrumbTexts(controls->Crumbs()), (QStringList{"Alpha", "Plate layer"}));

    // A renamed shot shows in the first crumb once the window system tells of it.
    alpha->SetName(L"Alpha 2");
    // SetName changes the project's object alone; the panel learns of the new name from this
    // notice, which carries the shot's ID and the renamed field.
    model->NotifyDataChanged(static_cast<common::DataType>(DataTypeTimeline), alpha->ID(),
                             static_cast<common::DataField>(FieldCompositionRenamed), 1, QVariant());
    // Deferred deletes are carried out before the trail is read, so that crumbs already replaced
    // are not counted among its texts.
    FlushDeletes();
    EXPECT_EQ(CrumbTexts(controls->Crumbs()), (QStringList{"Alpha 2", "Plate layer"}));

    // Showing an object opens the rows above it in the model.
    ASSERT_FALSE(shot->FindObjectInfo(layer->ID())->IsExpanded());
    controls->ShowObject(mask->ID());
    // The mask's row lies under the layer's, which was checked to be collapsed just before, so
    // only ShowObject can have opened it.
    EXPECT_TRUE(shot->FindObjectInfo(layer->ID())->IsExpanded());

    // The tree's signals move the panel between the pages.
    emit controls->LayerTree()->SignalMultiSelection();
    // The signal is sent without changing the selection in the model, so this tests the link from
    // tree to panel by itself.
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->MultiplePage());
    EXPECT_FALSE(controls->Crumbs()->isVisibleTo(controls));
    emit controls->LayerTree()->SignalEmptySelection();
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->EmptyPage());
    // Away from the layer tree, showing an object does nothing.
    shot->FindObjectInfo(layer->ID())->SetExpanded(false);
    // The layer's row was collapsed by hand just above, since the earlier call had left it open.
    // The same call with the same mask must now leave it closed, because the empty page is shown.
    controls->ShowObject(mask->ID());
    EXPECT_FALSE(shot->FindObjectInfo(layer->ID())->IsExpanded());
}

TEST_F(EffectsPanels, TheControlsPanelShowsTheSelectedClipWithItsShortcutsLiveWhileActive) {
    auto plate = project::SolidAsset::Create(L"Plate", {1, 1, 1, 1}, 64, 36, project::PAR_Square);
    project->Assets().AddAsset(plate);
    auto clip = project::VisualObject::Create(plate, sequence);
    clip->SetName(L"Opening");
    clip->SetEndFrame(50);
    project::AbstractSequenceTrack& track = *sequence->VideoTracks()[0];
    // Three links tie the clip in: the track holds it from frame 0, the clip names its track, and
    // the solid lists it as an instance. They are set by hand here because no editing command does
    // it.
    track.Objects().Insert(clip, 0);
    clip->SetParentTrackID(track.ID());
    plate->AddInstance(project::AssetInstanceWeakPtr(clip));
    // This local hides the fixture's member of the same name, through which the test before this
    // one sends its window-system notice.
    const auto model =
        Manager()->Model(EffectsPanelManager::ModelSequence).value<sequence::SequenceModelPtr>();
    // The clip went straight into the track, so the model is refreshed to learn of it. The check
    // of CurrentItem further down depends on this.
    model->Refresh();

    auto* controls = Panel<ControlsPanel>(common::PanelTypeControls);
    common::CommonModel::DataRecord selection;
    selection.selection[common::DataTypeVisualObject] = {clip->ID()};
    selection.type = common::DataTypeVisualObject;
    selection.id = clip->ID();
    model->SetSelection(selection);
    ASSERT_NE(model->CurrentItem(), nullptr);

    // As when the sequence becomes the current timeline.
    SetMeta(MetadataTimelineKind, TimelineSequence);
    // The same code showed the empty page in the earlier test, where no clip was selected; a
    // current clip in the model is what makes the difference.
    controls->ShowSelection(ControlsPanel::SelectionSequence);
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->SequenceTree());
    EXPECT_EQ(CrumbTexts(controls->Crumbs()), (QStringList{"Edit", "Opening"}));

    // The tree's shortcuts follow the panel's activity while the tree is shown, under their owner.
    const QList<QAction*> treeActions = controls->SequenceTree()->actions();
    Activate(common::PanelTypeControls);
    EXPECT_EQ(Keys(treeActions), "on");
    Activate(common::PanelTypeMedia);
    EXPECT_EQ(Keys(treeActions), "off");
    // Shown again while the panel is active: on at once; a note page takes them off.
    Activate(common::PanelTypeControls);
    // The panel stays active here and only its page changes, yet the keys must go: otherwise they
    // would act on a tree the user cannot see. Going back to the tree binds them again without a
    // new activation.
    controls->ShowSelection(ControlsPanel::SelectionMultiple);
    EXPECT_EQ(Keys(treeActions), "off");
    controls->ShowSelection(ControlsPanel::SelectionSequence);
    EXPECT_EQ(Keys(treeActions), "on");
}
