// What the effects screen does that is not docking, on the real screen over a small real project:
// the program's window messages, sent through the real senders to a window that hands them to the
// screen as the main window does; the current timeline with its re-pointing of the panels; the
// window system's notices; the saved layout, the open composite shots and the workspaces; and the
// settings edits it forwards to the media model.

#include "EffectsProjectFixture.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <common/formats/WorkspaceFiles.h>
#include <composition/FeatureTrackingPanelWidget.h>
#include <composition/LayerPropertyTree.h>
#include <docking/Container.h>
#include <docking/ContainerGroup.h>
#include <docking/ContainerLayout.h>
#include <docking/ContainerManager.h>
#include <docking/ScreenDropEdgeOverlay.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <kit/Label.h>
#include <media/AssetPreviewWidget.h>
#include <media/MediaPanelWidget.h>
#include <media/PreviewPlayback.h>
#include <model/AssetInfo.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/LayerMetaTypes.h>
#include <model/WindowMessages.h>
#include <panels/ControlsPanel.h>
#include <panels/FeatureTrackingPanel.h>
#include <panels/LayerPanel.h>
#include <panels/LifeTimePanel.h>
#include <panels/MediaPanel.h>
#include <panels/SequenceTimelinePanel.h>
#include <panels/TextPanel.h>
#include <panels/ViewerPanel.h>
#include <screens/EffectsLayoutMarshall.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/SequenceModel.h>
#include <viewer/LayerPanelWidget.h>
#include <viewer/ViewerPanelWidget.h>

#include <appmessages/AppMessages.h>
#include <project/AssetLayer.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>

#include <QApplication>
#include <QDomDocument>
#include <QStackedWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>

using namespace effectstest;

namespace {

// A media preview that is playing, and counts the stops it is asked for.
class PlayingPreview : public media::PreviewPlayback {
public:
    int Initialize(const project::ProjectPtr&, const project::MediaAssetPtr&) override { return 0; }
    int Play(FinishedCallback, void*, int) override { return 0; }
    int PlayFrame(int) override { return 0; }
    int Stop() override {
        ++stops;
        return 0;
    }
    // A constant, not a state: the preview still claims to play after Stop(). Code that asks
    // before stopping would therefore stop it again on a second request, and the counter would
    // show both.
    bool IsPlaying() const override { return true; }
    int InitializedType() const override { return kMediaType; }
    kcore::KtID InitializedObjectID() const override { return {}; }
    int CurrentPlaybackVideoFrame() const override { return 0; }
    int stops = 0;
};

// A window that hands the program's messages to the screen, as the main window does.
class MessageWindow : public QWidget, public appmessages::Receiver {
public:
    // Registers under the native window handle. QWidget::winId() creates the native window if
    // there is none yet, so the handle is valid here although the widget is never shown.
    explicit MessageWindow(EffectsScreen& screen) : m_screen(screen) {
        appmessages::RegisterReceiver(Handle(), this, this);
    }
    // Unregisters in the destructor body, while the QWidget base still exists and winId() still
    // gives the handle that was registered.
    ~MessageWindow() override { appmessages::UnregisterReceiver(Handle(), this); }
    appmessages::WindowHandle Handle() { return winId(); }
    // Passes the three raw values on untouched. The parameters can carry addresses of the sender's
    // locals, so they are handed over during the call and not kept.
    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        m_screen.HandleNotification(message, wParam, lParam);
    }

private:
    EffectsScreen& m_screen;
};

// A model's notifications, one line each.
struct ModelLog : common::CommonModel::Observer {
    // Codes are written as plain numbers, so an expected line such as "changed 4000 field 1101
    // mode 1" fixes type, field and mode in one comparison.
    std::vector<std::string> lines;
    static std::string Head(const char* what, const common::CommonModel::Notification& n) {
        return std::string(what) + " " + std::to_string(int(n.type));
    }
    // QVariant::toString() gives an empty string for a type it cannot convert. A layer pointer is
    // thus logged as "inserted 1500 value " with a trailing space, and the expected text has to
    // keep that space.
    void OnInserted(const common::CommonModel::Notification& n) override {
        lines.push_back(Head("inserted", n) + " value " + n.value.toString().toStdString());
    }
    // Adds "with value" when the notification carries a valid one. An expectation of plain
    // "removed 4000" therefore also says that the value given to the sender was not passed on.
    void OnRemoved(const common::CommonModel::Notification& n) override {
        lines.push_back(Head("removed", n) + (n.value.isValid() ? " with value" : ""));
    }
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        lines.push_back(Head("changed", n) + " field " + std::to_string(int(n.field)) + " mode " +
                        std::to_string(n.mode));
    }
    void OnPropertyChanged(const common::CommonModel::Notification& n) override {
        lines.push_back(Head("property", n) + " " + n.key + " field " + std::to_string(int(n.field)) +
                        " mode " + std::to_string(n.mode));
    }
};

// Adds a message window to the project fixture, so a test can drive the screen in two ways: by
// program messages sent to Handle(), or by notices posted on the window-system model.
class EffectsScreenMessages : public EffectsProject {
protected:
    // The base class goes first, because the window takes a reference to the screen and so
    // dereferences the pointer at once.
    void SetUp() override {
        EffectsProject::SetUp();
        window = std::make_unique<MessageWindow>(*screen);
    }
    // The window goes before the base teardown, so that its handle is unregistered before the rest
    // of the fixture is taken down.
    void TearDown() override {
        window.reset();
        EffectsProject::TearDown();
    }
    appmessages::WindowHandle Handle() { return window->Handle(); }
    // The window system has its own codes for timeline notices, while the notifying call takes the
    // common enums, hence the casts. The mode goes through unchanged; the tests use 0 for a
    // timeline that is merely activated and 1 for a change that must be followed.
    void PostTimeline(int field, const KtID& id, int mode) {
        model->NotifyDataChanged(static_cast<common::DataType>(DataTypeTimeline), id,
                                 static_cast<common::DataField>(field), mode, QVariant());
    }
    // The manager hands models out as QVariant. value<>() gives a null pointer if the variant
    // holds another type, so the pointer type here must be exactly the one that was stored.
    media::MediaModelPtr Media() const {
        return Manager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>();
    }
    // Goes from the panel to its container and from there through the tabs of that container's bar
    // until the panel ID matches. The panel must sit in a container when this is called; a bar
    // without a matching tab gives an empty string.
    QString TabTitle(const AbstractPanel* panel) const {
        Container* container = screen->GetContainerManager()->FindContainerOfPanel(panel->GetPanelID());
        for (const Tab* tab : container->GetTabBar()->findChildren<Tab*>())
            if (tab->PanelId() == panel->GetPanelID())
                return tab->TitleLabel()->text();
        return QString();
    }

    std::unique_ptr<MessageWindow> window;
};

} // namespace

// Sends one table of changes to the media model and then to the sequence model, and compares the
// whole log after each message, so a notification too many fails as surely as a missing one.
TEST_F(EffectsScreenMessages, MediaAndSequenceChangesBecomeNotificationsByTheirKind) {
    // The sender takes the ID, the value and the field code by address. These locals therefore
    // have to live until the send returns, which holds as they belong to the test body.
    const KtID object = KtID::Generate();
    const QVariant inserted(42);
    const std::int32_t field = common::DataFieldProjectColorBitDepth;
    // A code of no data type: the message passes it on as it is.
    constexpr std::int32_t kDataType = 4000;
    struct Case {
        const char* name;
        std::int32_t operation;
        const void* value;
        std::string line; // empty: nothing is posted
    };
    // The meaning of the value pointer depends on the operation: a QVariant for an insertion, a
    // 32-bit field code for a field change. A null pointer with a field change stands for no
    // particular field and comes out as -1.
    const std::vector<Case> cases = {
        {"inserted", common::ModelChangeInserted, &inserted, "inserted 4000 value 42"},
        {"removed", common::ModelChangeRemoved, &inserted, "removed 4000"},
        {"a field changed", common::ModelChangeDataChanged, &field, "changed 4000 field 1101 mode 1"},
        {"no particular field", common::ModelChangeDataChanged, nullptr, "changed 4000 field -1 mode 1"},
        {"a property: composite shots only", common::ModelChangePropertyChanged, nullptr, ""},
        {"no change kind", std::int32_t(common::kNoOperation), nullptr, ""},
    };
    const auto sequenceModel =
        Manager()->Model(EffectsPanelManager::ModelSequence).value<sequence::SequenceModelPtr>();
    // The model kind in the message picks the receiver. Each pass listens to just the model its
    // kind names, so a message that went to the other one would leave the log empty and fail.
    for (const auto& [kind, target] : std::vector<std::pair<std::int32_t, common::CommonModelPtr>>{
             {common::ModelKindMedia, Media()}, {common::ModelKindSequence, sequenceModel}}) {
        ModelLog log;
        log.SetModel(target);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == common::ModelKindMedia ? " (media)" : " (sequence)"));
            log.lines.clear();
            // The log is read on the next line without running an event loop, so the test relies
            // on the message being handled before the send returns.
            common::SendModelChangeMessage(Handle(), kind, c.operation, kDataType, &object, c.value);
            EXPECT_EQ(log.lines,
                      c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        }
        // Detaches the observer while it is still alive, since the log goes out of scope at the
        // end of this pass and the model lives on.
        log.SetModel(nullptr);
    }
}

TEST_F(EffectsScreenMessages, CompositionChangesReachTheShotsModelAndAnUnknownShotIsIgnored) {
    auto solid = project::SolidAsset::Create(L"Plate", {1, 1, 1, 1}, 64, 36, project::PAR_Square);
    project->Assets().AddAsset(solid);
    // The asset was added straight to the project, so the media model is filled anew before the
    // shot and its layer are used.
    Media()->Populate();
    Open(alpha); // which starts the shot's model
    // The layer is put into the composition directly, which stands for the work of a command. The
    // message sent afterwards announces a change that has already taken place.
    auto layer = project::AssetLayer::Create(solid);
    layer->SetParentComposition(alpha);
    alpha->AddLayer(layer);
    const auto shot = ShotModel(alpha);
    ModelLog log;
    log.SetModel(shot);

    // Told as a command tells of a new layer: the model takes it into its rows.
    const QVariant value = QVariant::fromValue(std::static_pointer_cast<project::AbstractLayer>(layer));
    // The first ID names the shot whose model is to be told, the second the object that changed
    // within it. A failed send ends the test here, as the checks that follow would have nothing to
    // look at.
    ASSERT_TRUE(common::SendCompositionModelChangeMessage(Handle(), &alpha->ID(), common::ModelChangeInserted,
                                                          common::DataTypeAssetLayer, &layer->ID(), &value));
    EXPECT_NE(shot->FindObjectInfo(layer->ID()), nullptr);
    // For a property change the value pointer leads to a std::string with the property's key, not
    // to a field code. The key returns in the logged line as "opacity".
    const std::string key = project::keys::kOpacity;
    common::SendCompositionModelChangeMessage(Handle(), &alpha->ID(), common::ModelChangePropertyChanged,
                                              common::DataTypeAssetLayer, &layer->ID(), &key);
    common::SendCompositionModelChangeMessage(Handle(), &alpha->ID(), common::ModelChangeDataChanged,
                                              common::DataTypeCompositionAsset, &alpha->ID(), nullptr);
    // The model adds its own notices on the way; ours come in order among them.
    const std::vector<std::string> ours = {"inserted 1500 value ", "property 1500 opacity field 1000 mode 1",
                                           "changed 1404 field -1 mode 1"};
    // Each search starts where the last one ended, so the three lines must appear in this order
    // with any others between them. The iterator stays on the line it found; as the three texts
    // differ, one entry cannot serve twice.
    auto next = log.lines.cbegin();
    for (const std::string& line : ours) {
        next = std::find(next, log.lines.cend(), line);
        // Has to be fatal: going on from the end of the log would make the lines after the missing
        // one fail as well and hide which was lost first.
        ASSERT_NE(next, log.lines.cend()) << line;
    }

    // A shot the media model does not know: nothing is posted and nothing escapes.
    log.lines.clear();
    const KtID unknown = KtID::Generate();
    EXPECT_NO_THROW(
        common::SendCompositionModelChangeMessage(Handle(), &unknown, common::ModelChangeDataChanged,
                                                  common::DataTypeCompositionAsset, &unknown, nullptr));
    // The log still listens to alpha's model, so this shows that a message for an unknown shot is
    // not delivered to the shot that happens to be open.
    EXPECT_TRUE(log.lines.empty());
    log.SetModel(nullptr);
}

TEST_F(EffectsScreenMessages, StopAndCancelMessagesReachOnlyOpenPanels) {
    auto* viewer = Panel<ViewerPanel>(common::PanelTypeViewer);
    auto* media = Panel<MediaPanel>(common::PanelTypeMedia);
    auto* timeline = Panel<SequenceTimelinePanel>(common::PanelTypeSequenceTimeline);
    // Shared with the panel, so the test keeps its own pointer and can read the stop count after
    // the message.
    auto preview = std::make_shared<PlayingPreview>();
    media->Widget()->Preview()->SetPlayback(preview);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(common::SendStopPlaybackMessage(Handle()));
    EXPECT_FALSE(viewer->Widget()->IsPlaying());
    // Exactly one stop for one message. Since the preview goes on reporting that it plays, a
    // second request within the same message would raise this to 2.
    EXPECT_EQ(preview->stops, 1);
    ASSERT_TRUE(common::SendTimelineViewsMessage(Handle()));
    // Compares the editor's whole list of calls, so the message must lead to the cancellation and
    // to nothing else the editor records.
    EXPECT_EQ(timeline->Editor()->Calls(), QStringList{"CancelPreviewRequests()"});

    // Screen switches are the main window's own.
    const QString layout = screen->SaveXml();
    // Notices from building the screen and from the messages above are dropped, so anything seen
    // after the next send comes from that send.
    notices.seen.clear();
    common::SendShowScreenMessage(Handle(), 3);
    EXPECT_EQ(screen->SaveXml(), layout);
    EXPECT_TRUE(notices.seen.empty());

    // Closed panels are not made again by a message.
    for (const common::PanelType type :
         {common::PanelTypeViewer, common::PanelTypeMedia, common::PanelTypeSequenceTimeline})
        screen->SlotClosePanel(Manager()->PanelId(type));
    // Lets pending deletions run first. The messages below then meet a manager whose panels are
    // really gone, not ones that are still on their way out.
    FlushDeletes();
    common::SendStopPlaybackMessage(Handle());
    common::SendTimelineViewsMessage(Handle());
    for (const common::PanelType type :
         {common::PanelTypeViewer, common::PanelTypeMedia, common::PanelTypeSequenceTimeline})
        EXPECT_FALSE(Manager()->HasPanel(type)) << type;
}

// Follows one chain of states: shot, the same shot again, sequence, sequence again, unknown shot.
// Each step starts from what the one before left behind, so the blocks cannot be reordered on
// their own.
TEST_F(EffectsScreenMessages, ACurrentShotRepointsTheTimelinePanelsUnlessItIsAlreadyCurrent) {
    auto* controls = Panel<ControlsPanel>(common::PanelTypeControls);
    auto* tracking = Panel<FeatureTrackingPanel>(common::PanelTypeFeatureTracking);
    auto* lifetime = Panel<LifeTimePanel>(common::PanelTypeLifeTime);
    auto* viewer = Panel<ViewerPanel>(common::PanelTypeViewer);
    auto* text = Panel<TextPanel>(common::PanelTypeText);
    auto* layer = Panel<LayerPanel>(common::PanelTypeLayer);
    const auto shot = ShotModel(alpha);
    // Checks all six panels, since each keeps the current shot in its own way: some hold the
    // model, some just the ID, and the layer panel also has to switch its page.
    const auto pointedAtAlpha = [&] {
        EXPECT_EQ(controls->LayerTree()->Model(), shot);
        EXPECT_EQ(tracking->Widget()->Model(), shot);
        EXPECT_EQ(lifetime->CompositionId(), alpha->ID());
        EXPECT_EQ(viewer->ShownId(), alpha->ID());
        EXPECT_EQ(text->CompositionId(), alpha->ID());
        EXPECT_EQ(layer->Stack()->currentWidget(), layer->LayerPage());
        EXPECT_EQ(layer->Widget()->Model(), shot);
    };

    PostTimeline(FieldCompositionTimelineCurrent, alpha->ID(), 1);
    EXPECT_EQ(Meta(MetadataTimelineKind), TimelineComposition);
    EXPECT_EQ(MetadataId(project, MetadataTimelineId), alpha->ID());
    pointedAtAlpha();

    // The same shot announced again in mode 0 (a timeline activated) changes nothing; mode 1 does.
    layer->ShowEmptyPage();
    PostTimeline(FieldCompositionTimelineCurrent, alpha->ID(), 0);
    // The empty page was set by hand as a marker. Had the notice re-pointed the panels, the layer
    // page would be back, as it is after the mode 1 notice that follows.
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->EmptyPage());
    PostTimeline(FieldCompositionTimelineCurrent, alpha->ID(), 1);
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->LayerPage());

    // The editor sequence: the shot is forgotten and every panel follows.
    PostTimeline(FieldSequenceTimelineCurrent, KtID::Generate(), 1);
    EXPECT_EQ(Meta(MetadataTimelineKind), TimelineSequence);
    // The notice carried a freshly generated ID, yet the stored one is null: for the sequence the
    // kind alone says what is current. The viewer likewise shows the project's own sequence rather
    // than the ID in the notice.
    EXPECT_TRUE(MetadataId(project, MetadataTimelineId).IsNull());
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->EmptyPage())
        << "nothing selected in the sequence";
    EXPECT_EQ(viewer->ShownId(), sequence->ID());
    EXPECT_TRUE(text->CompositionId().IsNull());
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->EmptyPage());
    EXPECT_EQ(tracking->Widget()->Model(), nullptr);
    // Again in mode 0 it re-points nothing.
    viewer->SetCompositionModel(shot);
    PostTimeline(FieldSequenceTimelineCurrent, sequence->ID(), 0);
    // The viewer was put back on the shot by hand, as a marker again. That alpha is still shown
    // means the repeated sequence notice was passed over.
    EXPECT_EQ(viewer->ShownId(), alpha->ID());

    // A shot the media model does not know: the metadata is written, no panel moves, nothing escapes.
    const KtID unknown = KtID::Generate();
    // Metadata and panels part ways here: the unknown ID is stored first, and then no model is
    // found to point the panels at. The viewer keeps alpha from the step above and the layer panel
    // its empty page from the sequence.
    EXPECT_NO_THROW(PostTimeline(FieldCompositionTimelineCurrent, unknown, 1));
    EXPECT_EQ(MetadataId(project, MetadataTimelineId), unknown);
    EXPECT_EQ(viewer->ShownId(), alpha->ID());
    EXPECT_EQ(layer->Stack()->currentWidget(), layer->EmptyPage());
}

TEST_F(EffectsScreenMessages, PanelNoticesStoreTheActiveTypeAndRaiseTheEdgeStrips) {
    screen->SlotSetPanelActive(common::PanelTypeText);
    EXPECT_EQ(Meta(MetadataActivePanelType), common::PanelTypeText);
    // A second, different type shows that the stored value is replaced with each activation and
    // does not stay at the first.
    screen->SlotSetPanelActive(common::PanelTypeViewer);
    EXPECT_EQ(Meta(MetadataActivePanelType), common::PanelTypeViewer);

    // isVisible() is true for a child widget only when its ancestors are visible too, so without a
    // shown screen the checks on the strips would fail even when they had been raised.
    ASSERT_TRUE(kittest::ShowExposed(*screen));
    // Posts with a generated ID that belongs to no panel, as the strips react to the drag field
    // and do not depend on which panel is being dragged.
    const auto post = [&](WindowSystemField field) {
        model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), KtID::Generate(),
                                 static_cast<common::DataField>(field), 1, QVariant());
    };
    post(FieldDockingDragStart);
    for (int edge = 0; edge < 4; ++edge) {
        EXPECT_TRUE(screen->EdgeOverlay(edge)->isVisible()) << edge;
        // While something is dragged the strips must receive the mouse to act as drop targets.
        // After the drag they are hidden and let mouse events through again, so they cannot catch
        // input meant for the panels beneath.
        EXPECT_FALSE(screen->EdgeOverlay(edge)->testAttribute(Qt::WA_TransparentForMouseEvents)) << edge;
    }
    post(FieldDockingDragEnd);
    for (int edge = 0; edge < 4; ++edge) {
        EXPECT_FALSE(screen->EdgeOverlay(edge)->isVisible()) << edge;
        EXPECT_TRUE(screen->EdgeOverlay(edge)->testAttribute(Qt::WA_TransparentForMouseEvents)) << edge;
    }
}

TEST_F(EffectsScreenMessages, RenamedTimelinesGetTheirNewTabTitles) {
    CompositionTimelinePanel* shot = Open(alpha);
    ASSERT_NE(shot, nullptr);
    // Changes just the name in the project. The tab follows when the notice below arrives, which
    // is why each rename here is a pair of SetName() and a notification.
    alpha->SetName(L"Night shot");
    PostTimeline(FieldCompositionRenamed, alpha->ID(), 1);
    // Both sides are compared in capitals, so the check does not depend on the letter case in
    // which a tab shows its title.
    EXPECT_EQ(TabTitle(shot).toUpper(), "NIGHT SHOT");

    auto* timeline = Panel<SequenceTimelinePanel>(common::PanelTypeSequenceTimeline);
    sequence->SetName(L"Cut two");
    // A sequence rename arrives under the common sequence type and name field, not as a timeline
    // notice, so PostTimeline() cannot be used for it.
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceName, 1,
                             QVariant());
    EXPECT_EQ(TabTitle(timeline).toUpper(), "CUT TWO");

    // A rename of a sequence whose timeline is closed makes no panel.
    screen->GetPanelManager()->ClosePanel(common::PanelTypeSequenceTimeline);
    FlushDeletes();
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceName, 1,
                             QVariant());
    EXPECT_FALSE(Manager()->HasPanel(common::PanelTypeSequenceTimeline));
}

TEST_F(EffectsScreenMessages, TheOpenCompositeShotsAndTheSavedLayout) {
    SetMeta(MetadataTimelineKind, TimelineSequence);
    QDomDocument none;
    ASSERT_TRUE(none.setContent(screen->WriteOpenCompositeShots()));
    // With the sequence current and no shot open, the root element still carries its full set of
    // attributes: the timeline kind as a number and a null ID written out as zeros.
    const QDomElement empty = none.documentElement();
    EXPECT_EQ(empty.tagName(), "OpenCompositeShots");
    EXPECT_EQ(empty.attribute("Version"), "0");
    EXPECT_EQ(empty.attribute("TimelineType"), "1200");
    EXPECT_EQ(empty.attribute("TimelineId"), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(empty.hasChildNodes());

    Open(alpha);
    QDomDocument one;
    ASSERT_TRUE(one.setContent(screen->WriteOpenCompositeShots()));
    const QDomElement shot = one.documentElement().firstChildElement("CompositeShot");
    EXPECT_EQ(shot.attribute("Name"), "Alpha");
    EXPECT_EQ(shot.attribute("CompositionId"), QString::fromStdString(alpha->ID().ToStdString()));
    // One open shot gives exactly one element; a timeline that was listed twice would show up as a
    // sibling.
    EXPECT_TRUE(shot.nextSiblingElement().isNull());

    // The layout: the screen element, the top layout's attributes, then a floating window.
    screen->SlotUndockPanel(Manager()->PanelId(common::PanelTypeHistory));
    QDomDocument saved;
    ASSERT_TRUE(saved.setContent(screen->SaveXml()));
    const QDomElement root = saved.documentElement();
    EXPECT_EQ(root.tagName(), "Screen");
    EXPECT_EQ(root.attribute("Type"), "Effects");
    EXPECT_EQ(root.attribute("Version"), "1");
    const QDomElement layout = root.firstChildElement();
    EXPECT_EQ(layout.tagName(), "ScreenLayout");
    for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{{"Orientation", "1"},
                                                                              {"Spacing", "0"},
                                                                              {"MarginsLeft", "5"},
                                                                              {"MarginsTop", "5"},
                                                                              {"MarginsRight", "5"},
                                                                              {"MarginsBottom", "5"}})
        EXPECT_EQ(layout.attribute(name), value) << name.toStdString();
    // A floating window is written beside the top layout, as its next sibling, and not inside it.
    // Its panel is the one undocked above, with 256 as the number of the history type.
    const QDomElement floating = layout.nextSiblingElement();
    EXPECT_EQ(floating.tagName(), "FloatingWindow");
    EXPECT_EQ(floating.firstChildElement("Panel").attribute("Type"), "256");
    // The text builds the same screen again.
    model->SetEffectsScreenText(screen->SaveXml());
    // A second screen over the same model takes the text that was just set, and the history panel
    // must come up in a floating container again, not merely be present.
    EffectsScreen again(nullptr, model);
    EXPECT_NE(again.GetContainerManager()
                  ->FindContainerOfPanel(again.GetPanelManager()->PanelId(common::PanelTypeHistory))
                  ->IsFloating(),
              false);
}

TEST_F(EffectsScreenMessages, AWorkspaceIsStoredWithoutShotsAndOpensAgainAroundThem) {
    // Stands before the first write to the settings. The test expects exactly one stored
    // workspace, which holds only if none from elsewhere is listed.
    apptest::SettingsSandbox sandbox;
    // Two shots are open on purpose: without them the missing type 64 in the stored text would
    // prove nothing.
    Open(alpha);
    Open(beta);
    screen->SlotCreateWorkspace("Grading");
    const QList<common::WorkspaceInfo> stored = common::ListWorkspaces();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, L"Grading");
    EXPECT_FALSE(stored[0].isDefault) << "the user's own";
    const QString text = QString::fromStdWString(stored[0].layout);
    EXPECT_FALSE(text.contains("Type=\"64\"")) << "no composite-shot timeline";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    // Finds the sequence timeline, type 16. It has to be both active and current in the stored
    // text, because the shot timelines, one of which may have been in front, are left out.
    QDomElement sequencePanel;
    const QDomNodeList panels = document.elementsByTagName("Panel");
    for (int i = 0; i < panels.size(); ++i)
        if (panels.at(i).toElement().attribute("Type") == "16")
            sequencePanel = panels.at(i).toElement();
    EXPECT_EQ(sequencePanel.attribute("IsActive"), "1");
    EXPECT_EQ(sequencePanel.attribute("IsCurrentPanel"), "1");

    // A workspace without the history panel: that panel is closed, the open shots are placed again
    // and the current shot is announced anew (mode 1).
    common::WorkspaceInfo lean = stored[0];
    QDomElement history;
    for (int i = 0; i < panels.size(); ++i)
        if (panels.at(i).toElement().attribute("Type") == "256")
            history = panels.at(i).toElement();
    // Checked before the removal: if the panel were not in the stored text, the lean workspace
    // would equal the full one and the test would no longer cover the closing of a panel.
    ASSERT_FALSE(history.isNull());
    // A QDomNodeList is live and changes with the document, so the element is picked out in the
    // loop and removed after it.
    history.parentNode().removeChild(history);
    lean.layout = document.toString(1).toStdWString();
    // Writes the current timeline straight into the metadata, without a notice, so the
    // announcement checked below can come only from opening the workspace.
    SetMetadataId(project, MetadataTimelineId, alpha->ID());
    SetMeta(MetadataTimelineKind, TimelineComposition);
    notices.seen.clear();
    screen->SlotOpenWorkspace(lean);
    FlushDeletes();
    // No override cursor may be left on the stack once the workspace is open; a leftover one would
    // stay over the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(Manager()->HasPanel(common::PanelTypeHistory));
    for (const auto& shot : {alpha, beta})
        EXPECT_NE(screen->GetContainerManager()->FindContainerOfPanel(shot->ID()), nullptr);
    ASSERT_FALSE(notices.seen.empty());
    // Looks at the last notice alone. Others may come while the layout is rebuilt, but the
    // announcement has to follow them, when the panels it addresses are in place.
    EXPECT_EQ(notices.seen.back().first, "1501 mode 1");
    EXPECT_EQ(notices.seen.back().second, alpha->ID());

    // With the sequence current, the project is announced.
    SetMeta(MetadataTimelineKind, TimelineSequence);
    // The sequence is current with a null ID, the same pair of values that the timeline notices
    // leave behind for it.
    SetMetadataId(project, MetadataTimelineId, KtID());
    notices.seen.clear();
    screen->SlotOpenWorkspace(lean);
    FlushDeletes();
    ASSERT_FALSE(notices.seen.empty());
    EXPECT_EQ(notices.seen.back().first, "1500 mode 1");
    EXPECT_EQ(notices.seen.back().second, project->ID());
}

TEST_F(EffectsScreenMessages, SettingsEditsReachTheMediaModel) {
    auto plate = project::SolidAsset::Create(L"Plate", {1, 0, 0, 1}, 64, 36, project::PAR_Square);
    project->Assets().AddAsset(plate);
    // The bin takes a weak pointer, so it does not own the plate; the asset list and the local
    // variable keep it alive.
    project->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(plate));
    Media()->Populate();
    QUndoStack* undo = common::CommandProcessor::Instance().GetUndoStack();
    // The undo stack belongs to the process-wide command processor and may already hold steps, so
    // the test counts from here and not from zero.
    const int before = undo->count();

    // Colour and size repeat what the plate already has, so the name is the one difference and the
    // edit amounts to a single step.
    common::SolidAssetInfo solid;
    solid.name = L"Backdrop";
    solid.color = {1, 0, 0, 1};
    solid.width = 64;
    solid.height = 36;
    emit Hub()->SignalUpdatePlaneSettings(plate->ID(), solid);
    EXPECT_EQ(plate->Name(), L"Backdrop");

    // Filled from the shot's present size, rate and length for the same reason: a field left at
    // its default would be a further change to the composition.
    common::CompositionAssetInfo shot;
    shot.name = L"Alpha renamed";
    shot.width = alpha->Width();
    shot.height = alpha->Height();
    shot.frameRate = alpha->Settings().FrameRate();
    shot.duration = alpha->Settings().FrameCount();
    emit Hub()->SignalUpdateCompositionSettings(alpha->ID(), shot);
    EXPECT_EQ(alpha->Name(), L"Alpha renamed");
    EXPECT_EQ(undo->count(), before + 2) << "each an undoable step";

    // Assets the media model does not hold change nothing.
    emit Hub()->SignalUpdateImageSettings(KtID::Generate(), common::ImageAssetInfo{});
    // Neither edit may add a step. An empty entry on the stack would give the user an undo that
    // does nothing.
    emit Hub()->SignalUpdateMediaSettings(KtID::Generate(), common::MediaAssetInfo{});
    EXPECT_EQ(undo->count(), before + 2);
    // The stack outlives the test, so its commands are dropped here, before the project they were
    // made for is torn down.
    undo->clear();
}

TEST_F(EffectsScreenMessages, PanelsOpenedLaterFollowTheCurrentTimelineAndMakeNoTimelineForIt) {
    // The metadata is written without any notice, so panels opened afterwards can learn of the
    // shot only by reading it.
    SetMeta(MetadataTimelineKind, TimelineComposition);
    SetMetadataId(project, MetadataTimelineId, alpha->ID());
    for (const common::PanelType type : {common::PanelTypeControls, common::PanelTypeFeatureTracking})
        screen->SlotClosePanel(Manager()->PanelId(type));
    // The closed panels must be gone before they are opened again, so that the checks look at
    // newly made ones and not at those that existed before.
    FlushDeletes();
    screen->SlotOpenPanelFromType(common::PanelTypeControls);
    screen->SlotOpenPanelFromType(common::PanelTypeFeatureTracking);
    EXPECT_EQ(Panel<ControlsPanel>(common::PanelTypeControls)->LayerTree()->Model(), ShotModel(alpha));
    EXPECT_EQ(Panel<FeatureTrackingPanel>(common::PanelTypeFeatureTracking)->Widget()->Model(),
              ShotModel(alpha));
    EXPECT_TRUE(Manager()->CompositionPanelId(alpha->ID()).IsNull()) << "the shot's timeline stays closed";

    // With the sequence current, the controls show its selection: nothing is selected.
    SetMeta(MetadataTimelineKind, TimelineSequence);
    screen->SlotClosePanel(Manager()->PanelId(common::PanelTypeControls));
    FlushDeletes();
    screen->SlotOpenPanelFromType(common::PanelTypeControls);
    auto* controls = Panel<ControlsPanel>(common::PanelTypeControls);
    EXPECT_EQ(controls->Stack()->currentWidget(), controls->EmptyPage());
    // Being on the empty page is not enough: the layer tree must hold no model either, or it would
    // keep following a shot that is no longer current.
    EXPECT_EQ(controls->LayerTree()->Model(), nullptr);
}

TEST_F(EffectsScreenMessages, DockingNestsGroupsNoDeeperThanAProjectFileHolds) {
    // A layout the user could have docked: a container at every level and two in the deepest group,
    // each with one panel (the ten kinds of their own, then composite-shot timelines), the first
    // container holding Media and Controls.
    const int deepest = common::kMaxContainerGroupLevel;
    // Writes one saved panel. Type 16, the sequence timeline, is the only one marked active, so
    // the layout has a single active panel; a composite-shot timeline also needs the ID of its
    // shot.
    const auto panel = [](int type, const KtID& shot = KtID()) {
        QString text =
            QString("<Panel Type=\"%1\" IsCurrentPanel=\"1\" IsActive=\"%2\"").arg(type).arg(type == 16);
        if (type == common::PanelTypeCompositionTimeline)
            text += " CompositionId=\"" + QString::fromStdString(shot.ToStdString()) + "\"";
        return text + "/>";
    };
    // Controls shares the first container with Media and gives up being current there, as a
    // container has one current panel. Sharing also matters later: when Controls is taken out,
    // Media keeps that container in place.
    QStringList contents{panel(1) + panel(2).replace("IsCurrentPanel=\"1\"", "IsCurrentPanel=\"0\"")};
    for (int type : {4, 16, 32, 128, 256, 512, 1024, 2048})
        contents << panel(type);
    std::vector<project::CompositionAssetPtr> shots;
    // One entry for the top layout, one for each level and one more for the deepest group. With a
    // limit of 11 that is 13: nine are there already and four shots are added. At least three
    // shots are needed, as shots.size() - 3 is used as an index below.
    while (contents.size() < deepest + 2) {
        shots.push_back(AddShot(L"Shot " + std::to_wstring(shots.size())));
        contents << panel(common::PanelTypeCompositionTimeline, shots.back()->ID());
    }
    const auto container = [](const QString& panels) {
        return "<Container IsUndocked=\"0\" HasFocus=\"0\" Stretch=\"1\">" + panels + "</Container>";
    };
    QString text = "<Screen Type=\"Effects\" Version=\"1\"><ScreenLayout Orientation=\"1\" Spacing=\"0\">" +
                   container(contents[0]);
    // Odd levels get orientation 2 and even ones 1, so each group lies across its parent, starting
    // from the top layout's 1. The sides used in the docking steps below count on the deepest
    // level being an odd one.
    for (int level = 1; level <= deepest; ++level)
        text += QString("<ContainerGroup Stretch=\"1\"><ContainerLayout Orientation=\"%1\" Spacing=\"0\" "
                        "MarginsLeft=\"0\" MarginsTop=\"0\" MarginsRight=\"0\" MarginsBottom=\"0\">")
                    .arg(level % 2 == 1 ? 2 : 1) +
                container(contents[level]);
    // The second container of the deepest group goes in before any closing tag. Each repeated pair
    // then closes one layout and its group, so there are as many pairs as levels.
    text += container(contents[deepest + 1]) +
            QString("</ContainerLayout></ContainerGroup>").repeated(deepest) + "</ScreenLayout></Screen>";
    screen.reset();
    FlushDeletes();
    model->SetEffectsScreenText(text);
    screen = std::make_unique<EffectsScreen>(nullptr, model);
    screen->resize(1400, 800);
    ASSERT_TRUE(kittest::ShowExposed(*screen));
    ContainerLayout* top = screen->TopLayout();
    // Fatal, because all that follows relies on this exact nesting; with a default layout the
    // containers looked up below would not be at the expected depth.
    ASSERT_EQ(top->GroupLevels(), deepest) << "the layout was built, not the default";
    const auto containers = screen->GetContainerManager();
    const auto containerOf = [&](const KtID& panelId) { return containers->FindContainerOfPanel(panelId); };
    // Counts the groups between a widget and the screen: a container directly in the top layout
    // gives 0, one in the deepest group gives the limit. The walk ends at the screen, so the
    // widget must lie inside it.
    const auto groupLevel = [&](const QWidget* widget) {
        int level = 0;
        for (; widget != screen.get(); widget = widget->parentWidget())
            level += qobject_cast<const ContainerGroup*>(widget) != nullptr ? 1 : 0;
        return level;
    };
    AbstractPanel* controls = Manager()->Panel(common::PanelTypeControls);
    // Takes the panel out of whichever container holds it at the moment, so the same panel can be
    // docked anew in every step. It belongs to no container until the next docking call.
    const auto take = [&] {
        screen->SlotRemovePanel(containerOf(controls->GetPanelID())->GetID(), controls);
    };
    // Delivers the layout requests waiting for the screen and then the pending deletions, so
    // containers and groups are looked at in their final state.
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents(screen.get(), QEvent::LayoutRequest);
        FlushDeletes();
    };

    // Across the innermost container (in a vertical layout: right) a group would be one too deep:
    // the panel joins that container's tabs.
    Container* innermost = containerOf(Manager()->FindPanel(shots.back()->ID())->GetPanelID());
    // The last shot is in contents[deepest + 1], the extra container of the deepest group, which
    // makes it the innermost one.
    ASSERT_EQ(groupLevel(innermost), deepest);
    take();
    screen->SlotCreateNewContainer(innermost->GetID(), 1, controls);
    settle();
    EXPECT_EQ(containerOf(controls->GetPanelID()), innermost);
    EXPECT_TRUE(controls->IsActivePanel());
    EXPECT_EQ(top->GroupLevels(), deepest);

    // One level up (a horizontal layout: below) there is room for the deepest group.
    Container* above = containerOf(Manager()->FindPanel(shots[shots.size() - 3]->ID())->GetPanelID());
    // The third shot from the end is contents[deepest - 1], one level above the deepest group. A
    // new group around its container thus comes out exactly at the limit.
    ASSERT_EQ(groupLevel(above), deepest - 1);
    take();
    screen->SlotCreateNewContainer(above->GetID(), 2, controls);
    settle();
    Container* made = containerOf(controls->GetPanelID());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, above);
    EXPECT_EQ(groupLevel(made), deepest);
    // The depth is unchanged although a group was added: it stands beside the existing deepest
    // group, at the same level.
    EXPECT_EQ(top->GroupLevels(), deepest);

    // The top edge lies across the horizontal top layout: wrapping it in a group would push every
    // group one level down, so a panel docks along it at the start, and a container stays.
    take();
    screen->SlotDroppedPanelOntoScreenEdge(0, controls);
    settle();
    made = containerOf(controls->GetPanelID());
    ASSERT_NE(made, nullptr);
    // The container's parent is the screen itself, so no group was put around it; index 0 and the
    // unchanged orientation show that it became the first item of the old top layout.
    EXPECT_EQ(made->parentWidget(), screen.get());
    EXPECT_EQ(top->IndexOfId(made->GetID()), 0);
    EXPECT_EQ(top->Orientation(), 1);
    const QString before = screen->SaveXml();
    screen->SlotDroppedContainerOntoScreenEdge(2, made->GetID());
    settle();
    // Compares the complete saved text, so a refused drop must leave everything as it was: order,
    // stretch factors and the active panel as well as the nesting.
    EXPECT_EQ(screen->SaveXml(), before);
    EXPECT_EQ(top->GroupLevels(), deepest);
}
