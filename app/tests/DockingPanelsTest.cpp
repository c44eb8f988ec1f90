// The panel manager and the six thin panels (text, media, effects, history, tracking, life time)
// over a small real project with one composite shot, with the application's real document, hub and
// shortcuts and a real window-system model.

#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <composition/CompositionModel.h>
#include <composition/FeatureTrackingPanelWidget.h>
#include <composition/LifeTimeGraph.h>
#include <composition/LifeTimeWidget.h>
#include <composition/TextPanelWidget.h>
#include <docking/AbstractPanel.h>
#include <docking/DockingDrag.h>
#include <docking/PanelOverlay.h>
#include <docking/WindowSystemModel.h>
#include <kit/ShortcutsController.h>
#include <model/AssetMetaTypes.h>
#include <model/SignalSlotController.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/EffectsPanel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/FeatureTrackingPanel.h>
#include <panels/HistoryPanel.h>
#include <panels/LifeTimePanel.h>
#include <panels/MediaPanel.h>
#include <panels/TextPanel.h>

#include <effects/EffectsModel.h>
#include <effects/EffectsPanelWidget.h>
#include <media/MediaModel.h>
#include <media/MediaPanelWidget.h>
#include <project/TextLayer.h>
#include <sequence/SequenceModel.h>

#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

#include <QAction>
#include <QKeyEvent>
#include <QLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using kcore::KtID;

namespace {

// No event loop runs during a test body, so objects handed to deleteLater would stay alive. This
// delivers the queued deletion events, to all receivers because of the null target, and leaves
// other posted events alone.
void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window-system notifications, as "type/field id".
struct Notices : WindowSystemModelObserver {
    std::vector<std::pair<std::string, KtID>> seen;
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        seen.emplace_back(std::to_string(int(n.type)) + "/" + std::to_string(int(n.field)) + " mode " +
                              std::to_string(n.mode),
                          n.id);
    }
};

// The composite shot's notifications of a pending key, with the key the model holds then.
struct PendingKeys : common::ModelObserverAdaptor<composition::CompositionModel> {
    // The id is the one the notification carries, the int is the Qt key code read from the model
    // during delivery. Reading it at that moment matters, since the stored key can be replaced or
    // blanked by a later event.
    std::vector<std::pair<KtID, int>> seen;
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        // Both type and field have to match. Other notifications of the shot's model are dropped
        // here, so an empty list means that no key was announced, not that the model was quiet.
        if (n.type != common::DataTypePendingKeyEvent || n.field != common::DataFieldPendingKeyPress)
            return;
        const auto model = std::static_pointer_cast<composition::CompositionModel>(Model());
        seen.emplace_back(n.id, model->LastKeyEvent()->key());
    }
};

// A text editor that is editing a text layer, and counts what it is told.
class EditingTextWidget : public composition::TextPanelWidget {
public:
    EditingTextWidget() : TextPanelWidget(KtID::Generate()) {}
    // Counts first, then runs the real method, so the panel under test still drives a working
    // editor while the counter tells how often an attach got through.
    void SetCompositionModel(const composition::CompositionModelPtr& model) override {
        ++attached;
        TextPanelWidget::SetCompositionModel(model);
    }
    void ShowUnavailable() override {
        ++cleared;
        TextPanelWidget::ShowUnavailable();
    }
    // The switch for the typing test: a non-null layer stands for an edit under way, null for
    // none. The layer object stays alive either way, so editing can be turned off without
    // destroying it.
    project::TextLayerPtr CurrentTextLayer() const override { return editing ? layer : nullptr; }
    project::TextLayerPtr layer = project::TextLayer::Create(L"Text", 100, 100);
    int attached = 0;
    int cleared = 0;
    bool editing = true;
};

// Puts a project with one composite shot into the application's document and runs an
// EffectsPanelManager on a private window-system model. The document outlives a test, so the
// project has to be taken out again in TearDown.
class DockingPanelsTest : public ::testing::Test {
protected:
    // The order counts: the shot is in the project before the document gets it, and the project is
    // in the document before the manager is made and the media model populated.
    void SetUp() override {
        document = common::OxelApplication::Instance()->GetDocument();
        project = project::Project::Create(nullptr);
        shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_PAL, 25);
        project->Assets().AddAsset(shot);
        project->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(shot));
        document->SetProject(project);
        manager = std::make_shared<EffectsPanelManager>(&screen, model);
        manager->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>()->Populate();
    }
    // Takes things down backwards. The manager goes while the project is still in the document,
    // the flush then destroys panels whose deletion is queued, and the project leaves last.
    // Swapping the steps would let closing panels meet a document without a project.
    void TearDown() override {
        manager.reset();
        FlushDeletes();
        document->SetProject(nullptr);
    }
    composition::CompositionModelPtr ShotModel() {
        return manager->CompositionModel(shot->ID()).value<composition::CompositionModelPtr>();
    }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project;
    project::CompositionAssetPtr shot;
    // Parent of the typed panels the manager makes. Members are destroyed in reverse order, so the
    // manager, declared last, is gone before the window and the model it was given.
    QWidget screen;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    std::shared_ptr<EffectsPanelManager> manager;
};

} // namespace

// Asks twice where identity matters: the manager creates on the first request and hands out the
// same object afterwards. The queries HasPanel and PanelId create nothing, which is why the
// viewer's identifier is still null below.
TEST_F(DockingPanelsTest, MakesOnePanelPerTypeAndOneSharedModelPerKind) {
    AbstractPanel* media = manager->Panel(common::PanelTypeMedia);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(manager->Panel(common::PanelTypeMedia), media);
    EXPECT_EQ(media->parentWidget(), &screen);
    EXPECT_EQ(media->Model(), model) << "attached to the window-system model";
    EXPECT_TRUE(manager->HasPanel(common::PanelTypeMedia));
    EXPECT_EQ(manager->PanelId(common::PanelTypeMedia), media->GetPanelID());
    EXPECT_EQ(manager->FindPanel(media->GetPanelID()), media);
    // Two values without a typed panel: composite timelines are kept per shot through
    // CompositionPanel, and 8 is a bare number cast to the type. Panel returns null for them and
    // leaves no entry behind.
    for (const common::PanelType type :
         {common::PanelTypeCompositionTimeline, static_cast<common::PanelType>(8)}) {
        EXPECT_EQ(manager->Panel(type), nullptr);
        EXPECT_FALSE(manager->HasPanel(type));
        EXPECT_TRUE(manager->PanelId(type).IsNull());
    }
    EXPECT_TRUE(manager->CompositionPanelIds().isEmpty());
    EXPECT_TRUE(manager->PanelId(common::PanelTypeViewer).IsNull());

    EXPECT_FALSE(manager->Model(3).isValid());
    struct Kind {
        int kind;
        const char* typeName;
    };
    for (const Kind& k :
         {Kind{1, "oxel::ui::media::MediaModelPtr"}, Kind{4, "oxel::ui::effects::EffectsModelPtr"},
          Kind{16, "oxel::ui::sequence::SequenceModelPtr"}}) {
        SCOPED_TRACE(k.typeName);
        const QVariant first = manager->Model(k.kind);
        // The names the models travel under resolve to the variant's own type.
        EXPECT_EQ(QMetaType::fromName(k.typeName), first.metaType());
        // Equal variants here mean equal shared pointers, so the second request returns the same
        // model and not a new one.
        EXPECT_EQ(manager->Model(k.kind), first);
    }
    // The controls and the sequence timeline panel share the one sequence model.
    AbstractPanel* controls = manager->Panel(common::PanelTypeControls);
    AbstractPanel* timeline = manager->Panel(common::PanelTypeSequenceTimeline);
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(timeline, nullptr);
    const auto sequence = manager->Model(16).value<sequence::SequenceModelPtr>();
    EXPECT_EQ(sequence->GetDocument(), document);
    EXPECT_EQ(QMetaType::fromName("oxel::ui::composition::CompositionModelPtr"),
              manager->CompositionModel(shot->ID()).metaType());
    EXPECT_EQ(static_cast<MediaPanel*>(media)->Widget()->Model(),
              manager->Model(1).value<media::MediaModelPtr>());

    // Every panel's drop overlay lies above its content.
    for (const common::PanelType type :
         {common::PanelTypeText, common::PanelTypeHistory, common::PanelTypeLifeTime}) {
        AbstractPanel* panel = manager->Panel(type);
        // Qt keeps child widgets in stacking order, so the last child is the topmost one. Content
        // added after the overlay would cover its drop marks.
        EXPECT_EQ(panel->children().last(), panel->Overlay());
    }
}

// The manager makes the link from both sides: a new viewer is written into a text panel that is
// already open, and a new text panel is given the viewer that already exists.
TEST_F(DockingPanelsTest, LinksTheTextPanelToTheViewerWhicheverComesFirst) {
    auto* text = qobject_cast<TextPanel*>(manager->Panel(common::PanelTypeText));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->ViewerPanelId().IsNull());
    const KtID viewer = manager->Panel(common::PanelTypeViewer)->GetPanelID();
    EXPECT_EQ(text->ViewerPanelId(), viewer);

    manager->ClosePanel(common::PanelTypeText);
    auto* again = qobject_cast<TextPanel*>(manager->Panel(common::PanelTypeText));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, text);
    EXPECT_EQ(again->ViewerPanelId(), viewer);
}

TEST_F(DockingPanelsTest, ClosesPanelsRemembersTheirContainerAndForgetsTheirShortcuts) {
    AbstractPanel* history = manager->Panel(common::PanelTypeHistory);
    const KtID container = KtID::Generate();
    history->SetContainerId(container);
    auto* action = new QAction(history);
    history->addAction(action);
    const auto shortcuts = document->GetShortcutsController();
    // Registered with the panel's identifier as owner, the key under which the shortcuts are
    // switched off and on later. The assert shows that the action did get a shortcut; without it
    // the emptiness check further down would prove nothing.
    shortcuts->RegisterAction(1, action, history->GetPanelID());
    ASSERT_FALSE(action->shortcuts().isEmpty());
    const QPointer<AbstractPanel> guard(history);
    const KtID historyId = history->GetPanelID();

    // The container is remembered at closing time, not when the panel is given it.
    EXPECT_TRUE(manager->LastContainer(common::PanelTypeHistory).IsNull());
    history->ClosePanel(manager);
    EXPECT_FALSE(manager->HasPanel(common::PanelTypeHistory));
    EXPECT_EQ(manager->FindPanel(historyId), nullptr);
    EXPECT_EQ(manager->LastContainer(common::PanelTypeHistory), container);
    EXPECT_EQ(history->Model(), nullptr);
    // Unregistered: turning the owner's shortcuts on gives the action nothing back.
    shortcuts->EnableShortcuts({action}, false, historyId);
    // Switched off first so that switching on is a real change. A registration that had survived
    // under the old identifier would hand the shortcut back to the action here.
    shortcuts->EnableShortcuts({action}, true, historyId);
    EXPECT_TRUE(action->shortcuts().isEmpty());
    EXPECT_FALSE(guard.isNull()) << "deleted once the events under way are over";
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(manager->LastContainer(common::PanelTypeMedia).IsNull());
    // No media panel has been made in this test, and closing a missing one is a quiet no-op that
    // records no container.
    manager->ClosePanel(common::PanelTypeMedia);
    EXPECT_TRUE(manager->LastContainer(common::PanelTypeMedia).IsNull());

    // A reopened panel is a new one with a new identifier.
    AbstractPanel* reopened = manager->Panel(common::PanelTypeHistory);
    EXPECT_NE(reopened->GetPanelID(), historyId);
}

// Timelines are keyed by shot: the panel takes the shot's own identifier as its panel identifier,
// so the lookups can all be compared with shot->ID() directly.
TEST_F(DockingPanelsTest, KeepsOneTimelinePanelPerCompositeShot) {
    EXPECT_TRUE(manager->CompositionPanelId(shot->ID()).IsNull());
    CompositionTimelinePanel* timeline = manager->CompositionPanel(shot->ID());
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(manager->CompositionPanel(shot->ID()), timeline);
    EXPECT_EQ(timeline->GetPanelID(), shot->ID());
    EXPECT_EQ(timeline->PanelTitle(), QStringLiteral("Shot"));
    EXPECT_EQ(timeline->Model(), model);
    EXPECT_EQ(manager->CompositionPanelId(shot->ID()), shot->ID());
    EXPECT_EQ(manager->CompositionPanelIds(), QList<KtID>{shot->ID()});
    EXPECT_EQ(manager->FindPanel(shot->ID()), timeline);
    EXPECT_EQ(manager->FindPanel(KtID::Generate()), nullptr);

    const KtID unknown = KtID::Generate();
    try {
        manager->CompositionPanel(unknown);
        ADD_FAILURE() << "no exception";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Unknown comp model id");
    }
    EXPECT_EQ(manager->CompositionPanelIds().size(), 1);

    // Detached, the typed panels close and the composite shot's timeline stays.
    AbstractPanel* media = manager->Panel(common::PanelTypeMedia);
    AbstractPanel* text = manager->Panel(common::PanelTypeText);
    // Detaching takes the parent away but keeps the panels in the manager's tables. Closing the
    // unplaced ones then ends the typed panels made here and spares the shot's timeline, although
    // it has lost its parent too.
    manager->DetachPanels();
    for (AbstractPanel* panel : {media, text, static_cast<AbstractPanel*>(timeline)})
        EXPECT_EQ(panel->parentWidget(), nullptr);
    manager->CloseUnplacedPanels();
    EXPECT_FALSE(manager->HasPanel(common::PanelTypeMedia));
    EXPECT_FALSE(manager->HasPanel(common::PanelTypeText));
    EXPECT_EQ(manager->CompositionPanel(shot->ID()), timeline);

    // Closed through its own road, the timeline leaves its table.
    const QPointer<CompositionTimelinePanel> guard(timeline);
    timeline->ClosePanel(manager);
    EXPECT_TRUE(manager->CompositionPanelIds().isEmpty());
    EXPECT_TRUE(manager->LastContainer(common::PanelTypeCompositionTimeline).IsNull());
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DockingPanelsTest, TheSixThinPanelsHostTheirWidgetsEdgeToEdge) {
    struct Case {
        common::PanelType type;
        const char* title;
    };
    for (const Case& c :
         {Case{common::PanelTypeText, "Text"}, Case{common::PanelTypeMedia, "Media"},
          Case{common::PanelTypeEffects, "Effects"}, Case{common::PanelTypeHistory, "History"},
          Case{common::PanelTypeFeatureTracking, "Track"}, Case{common::PanelTypeLifeTime, "Lifetime"}}) {
        SCOPED_TRACE(c.title);
        AbstractPanel* panel = manager->Panel(c.type);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetPanelType(), c.type);
        EXPECT_EQ(panel->PanelTitle(), QString::fromLatin1(c.title));
        EXPECT_TRUE(panel->IsFloatable());
        EXPECT_TRUE(panel->IsMovable());
        EXPECT_FALSE(panel->IsClosable());
        EXPECT_STREQ(panel->metaObject()->superClass()->className(), "oxel::ui::AbstractPanel");
        QLayout* layout = panel->layout();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->count(), 1);
        EXPECT_EQ(layout->spacing(), 0);
        EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        ASSERT_NE(layout->itemAt(0)->widget(), nullptr);
        EXPECT_EQ(layout->itemAt(0)->widget()->parentWidget(), panel);
    }
}

TEST_F(DockingPanelsTest, MediaAndEffectsPanelsPassOnActivationActionsAndRenames) {
    auto* media = static_cast<MediaPanel*>(manager->Panel(common::PanelTypeMedia));
    auto* effects = static_cast<EffectsPanel*>(manager->Panel(common::PanelTypeEffects));
    auto* action = new QAction(media->Widget());
    media->Widget()->addAction(action);
    EXPECT_EQ(media->PanelActions(), media->Widget()->Actions());
    EXPECT_TRUE(media->PanelActions().contains(action));
    media->SetActive(true, media);
    effects->SetActive(true, media);
    EXPECT_TRUE(media->Widget()->IsActive());
    EXPECT_TRUE(effects->Widget()->IsPanelActive());
    media->SetActive(false, effects);
    EXPECT_FALSE(media->Widget()->IsActive());

    Notices notices;
    notices.SetModel(model);
    // The identifier belongs to no panel. It has to arrive unchanged, so the panel passes it on
    // without looking it up.
    const KtID renamed = KtID::Generate();
    emit media->Widget()->SignalRenameCompositionPanel(renamed);
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_EQ(notices.seen[0].first, "2202/1502 mode 1");
    EXPECT_EQ(notices.seen[0].second, renamed);
    // The model belongs to the fixture and outlives this local observer, so the observer is taken
    // off before it goes out of scope.
    notices.SetModel(nullptr);
}

TEST_F(DockingPanelsTest, TypingInTheTextPanelReachesTheViewersTextTool) {
    // The panel hosts the editor as its child and frees it, so the test keeps a plain pointer that
    // is valid as long as the panel is alive.
    auto* editor = new EditingTextWidget;
    TextPanel text(editor, nullptr);
    text.SetModel(model);
    const KtID viewer = KtID::Generate();
    text.SetViewerPanelId(viewer);
    const composition::CompositionModelPtr shotModel = ShotModel();
    media::InitializeCompositionModel(shotModel);
    text.SetCompositionModel(shotModel);
    text.SetCompositionModel(shotModel);
    EXPECT_EQ(editor->attached, 1) << "the same composite shot attaches once";
    EXPECT_EQ(text.CompositionId(), shot->ID());

    Notices notices;
    notices.SetModel(model);
    PendingKeys keys;
    keys.SetModel(shotModel);
    struct Case {
        Qt::Key key;
        QString text;
        bool forwarded;
    };
    // The text alone does not decide. Left and Page Up both carry an empty string, yet Left is
    // forwarded and Page Up is not; Backspace and F5 both carry a control character, yet Backspace
    // goes through and F5 does not. The key itself counts as well.
    const Case cases[] = {
        {Qt::Key_A, QStringLiteral("a"), true},       {Qt::Key_Backspace, QString(QChar(8)), true},
        {Qt::Key_Return, QStringLiteral("\r"), true}, {Qt::Key_Left, QString(""), true},
        {Qt::Key_F5, QString(QChar(0x10)), false},    {Qt::Key_Shift, QString(), false},
        {Qt::Key_PageUp, QString(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        notices.seen.clear();
        keys.seen.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QCoreApplication::sendEvent(&text, &press);
        EXPECT_TRUE(press.isAccepted());
        if (c.forwarded) {
            ASSERT_EQ(notices.seen.size(), 1u);
            EXPECT_EQ(notices.seen[0].first, "2201/1400 mode 1");
            EXPECT_EQ(notices.seen[0].second, viewer);
            // One key gives two notices: the window-system one is addressed to the viewer, the
            // shot's one carries the text panel's identifier.
            ASSERT_EQ(keys.seen.size(), 1u);
            EXPECT_EQ(keys.seen[0].first, text.GetPanelID());
            EXPECT_EQ(keys.seen[0].second, c.key);
        } else {
            EXPECT_TRUE(notices.seen.empty());
            EXPECT_TRUE(keys.seen.empty());
            // A key that is held back leaves a blank event in the shot's model, so an earlier key,
            // such as Left from the case before F5, can no longer be read there.
            const auto stored = shotModel->LastKeyEvent();
            EXPECT_EQ(stored->type(), QEvent::None);
            EXPECT_EQ(stored->key(), 0);
            EXPECT_TRUE(stored->text().isEmpty());
        }
    }

    // Without a text layer, a key does nothing at all.
    editor->editing = false;
    notices.seen.clear();
    // A marker to detect writes: with no text layer the panel leaves the model untouched, so Z is
    // still stored after B is pressed. The held-back keys above behave differently, as they blank
    // the stored event.
    shotModel->SetLastKeyEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")));
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(&text, &b);
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_EQ(shotModel->LastKeyEvent()->key(), Qt::Key_Z);

    // Reset forgets the composite shot and clears the editor; the next call attaches again.
    text.Reset();
    EXPECT_EQ(editor->cleared, 1);
    EXPECT_TRUE(text.CompositionId().IsNull());
    text.SetCompositionModel(shotModel);
    EXPECT_EQ(editor->attached, 2);
    keys.SetModel(nullptr);
    notices.SetModel(nullptr);
    text.SetModel(nullptr);
}

TEST_F(DockingPanelsTest, TrackingAndLifeTimeWidgetsFollowTheCompositeShot) {
    auto* tracking = static_cast<FeatureTrackingPanel*>(manager->Panel(common::PanelTypeFeatureTracking));
    auto* lifeTime = static_cast<LifeTimePanel*>(manager->Panel(common::PanelTypeLifeTime));
    const composition::CompositionModelPtr shotModel = ShotModel();
    // Asks the model whether it would deliver a data type to the given observer, which checks the
    // subscription without raising a notification.
    const auto accepts = [&](const common::CommonModel::Observer* observer, int type) {
        return shotModel->ObserverAccepts(static_cast<common::DataType>(type), observer);
    };

    tracking->SetCompositionModel(shotModel);
    EXPECT_EQ(tracking->Widget()->Model(), shotModel);
    for (const int type : {1404, 1500, 2400, 2401})
        EXPECT_TRUE(accepts(tracking->Widget(), type)) << type;
    // 1500 and 1501 tell the two widgets apart: the tracking widget takes 1500 and not 1501, the
    // life time widget the reverse.
    EXPECT_FALSE(accepts(tracking->Widget(), 1501));
    tracking->SetCompositionModel(nullptr);
    EXPECT_EQ(tracking->Widget()->Model(), nullptr);

    lifeTime->SetCompositionModel(shotModel);
    EXPECT_EQ(lifeTime->Widget()->Model(), shotModel);
    EXPECT_EQ(lifeTime->CompositionId(), shot->ID());
    for (const int type : {1404, 1501, 1703, 1704, 1707})
        EXPECT_TRUE(accepts(lifeTime->Widget(), type)) << type;
    EXPECT_FALSE(accepts(lifeTime->Widget(), 1500));
    // The same composite shot again attaches nothing anew.
    lifeTime->Widget()->SetModel(nullptr);
    // The widget lost its model behind the panel's back, while the panel still remembers the
    // shot's identifier. It therefore skips the call, and the widget stays without a model.
    lifeTime->SetCompositionModel(shotModel);
    EXPECT_EQ(lifeTime->Widget()->Model(), nullptr);
    auto* action = new QAction(lifeTime->Widget());
    lifeTime->Widget()->addAction(action);
    // The widget's own actions, then the curve graph's context-menu entries.
    EXPECT_EQ(lifeTime->PanelActions(), QList<QAction*>{action} + lifeTime->Widget()->Graph()->actions());
}

TEST(DockingTextEditing, TheTextToolsAnnouncementsReachTheHub) {
    const auto hub = DockingHub();
    QSignalSpy begun(hub.get(), &common::SignalSlotController::SignalTextEditingBegin);
    QSignalSpy ended(hub.get(), &common::SignalSlotController::SignalTextEditingEnd);
    common::SignalSlotController::EmitTextEditingBegin(hub.get());
    common::SignalSlotController::EmitTextEditingEnd(hub.get());
    // A null hub is ignored: of the two End calls, just the one with a hub is counted.
    common::SignalSlotController::EmitTextEditingEnd(nullptr);
    EXPECT_EQ(begun.count(), 1);
    EXPECT_EQ(ended.count(), 1);
}
