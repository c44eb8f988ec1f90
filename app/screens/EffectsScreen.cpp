/*
 * Runs the effects screen, a tree of containers in which panels are docked, undocked, opened,
 * closed, saved and rebuilt from text. Requests arrive mainly as signals of the document's
 * controller hub. The slots change containers through the container manager, get panels from the
 * panel manager and then announce the outcome on the window system model. OnDataChanged answers
 * such notifications by storing the active panel's type and pointing open panels at the current
 * timeline. The timeline kind and id in the project metadata are shared state: closing code reads
 * them before it removes a panel.
 */
#include <screens/EffectsScreen.h>

#include <common/application/OxelApplication.h>
#include <common/application/ProjectFile.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <common/formats/WorkspaceFiles.h>
#include <composition/LifeTimeWidget.h>
#include <docking/AbstractPanel.h>
#include <docking/Container.h>
#include <docking/ContainerGroup.h>
#include <docking/ContainerLayout.h>
#include <docking/ContainerManager.h>
#include <docking/ScreenDropEdgeOverlay.h>
#include <docking/TabBar.h>
#include <kit/Theme.h>
#include <media/MediaModel.h>
#include <media/MediaPanelWidget.h>
#include <model/ApplicationMessage.h>
#include <model/SignalSlotController.h>
#include <model/WindowMessages.h>
#include <panels/CompositionTimelinePanel.h>
#include <panels/ControlsPanel.h>
#include <panels/EffectsPanelManager.h>
#include <panels/EffectsScreenMetadata.h>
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
#include <viewer/ViewerPanelWidget.h>

#include <project/Project.h>

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QXmlStreamWriter>

namespace oxel::ui {

namespace {

// Null when there is no application instance. The constructor tests the result before connecting
// to the hub, so a screen made without a document gets no hub signals but still goes on to build
// its layout.
std::shared_ptr<common::OxelDocument> Document() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app ? app->GetDocument() : nullptr;
}

// Tells whether a drop can extend the layout in its own direction or needs a group turned the
// other way. With orientation 1, zones 1 and 3 give true and zones 0 and 2 give false; any other
// orientation reverses this. Screen edges use the same numbering, so DockAtEdge passes its edge as
// the zone.
bool AlongLayout(int orientation, int zone) {
    return orientation == 1 ? (zone == 1 || zone == 3) : (zone == 0 || zone == 2);
}

// Gives null for a null widget and for a widget with another kind of layout. DockBeside uses this
// to leave a target alone when its parent does not hold a ContainerLayout.
ContainerLayout* LayoutOf(QWidget* widget) {
    return widget ? qobject_cast<ContainerLayout*>(widget->layout()) : nullptr;
}

// The level of the group that widget is or lies in below screen: 0 in the screen's own layout.
int GroupLevel(const QWidget* widget, const QWidget* screen) {
    // Counts the widget itself as well as its ancestors. A group placed directly in the screen
    // gives 1 and a group inside that one gives 2; for the screen itself the loop does not run and
    // the level is 0.
    int level = 0;
    for (; widget != nullptr && widget != screen; widget = widget->parentWidget())
        if (qobject_cast<const ContainerGroup*>(widget) != nullptr)
            ++level;
    return level;
}

} // namespace

// The managers are shared because each marshall is handed them as well and builds into them. The
// layout and the overlays are plain pointers because they are created with the screen as their
// parent, and Qt deletes them with it.
struct EffectsScreen::Private {
    WindowSystemModelPtr model;
    std::shared_ptr<ContainerManager> containerManager;
    std::shared_ptr<EffectsPanelManager> panelManager;
    ContainerLayout* layout = nullptr;
    std::array<ScreenDropEdgeOverlay*, 4> edgeOverlays{};
};

EffectsScreen::EffectsScreen(QWidget* parent, const WindowSystemModelPtr& model)
    : AbstractScreen(parent), m_d(std::make_unique<Private>()) {
    // The managers and the layout must exist before BuildLayout runs: the marshall receives both
    // managers, and TearDownLayout uses both and the layout if a build fails.
    m_d->model = model;
    m_d->containerManager = std::make_shared<ContainerManager>(model);
    m_d->panelManager = std::make_shared<EffectsPanelManager>(this, model);
    m_d->layout = new ContainerLayout(this, QMargins(0, 0, 0, 0));
    // The index in the array is the edge number the overlay is made with, and the one EdgeOverlay
    // takes.
    for (int edge = 0; edge < 4; ++edge)
        m_d->edgeOverlays[edge] = new ScreenDropEdgeOverlay(edge, this);

    for (ScreenDropEdgeOverlay* overlay : m_d->edgeOverlays) {
        connect(overlay, &ScreenDropEdgeOverlay::SignalDroppedPanelOntoScreenEdge, this,
                &EffectsScreen::SlotDroppedPanelOntoScreenEdge);
        connect(overlay, &ScreenDropEdgeOverlay::SignalDroppedContainerOntoScreenEdge, this,
                &EffectsScreen::SlotDroppedContainerOntoScreenEdge);
    }
    const auto document = Document();
    if (document) {
        using Hub = common::SignalSlotController;
        Hub* hub = document->GetSignalSlotController().get();
        // The signal and the slot each have three overloads, by panel, by identifier and by type.
        // qOverload picks the matching pair; without it the member pointers are ambiguous and the
        // connection does not compile.
        connect(hub, qOverload<AbstractPanel*>(&Hub::SignalSetPanelActive), this,
                qOverload<AbstractPanel*>(&EffectsScreen::SlotSetPanelActive));
        connect(hub, qOverload<kcore::KtID>(&Hub::SignalSetPanelActive), this,
                qOverload<kcore::KtID>(&EffectsScreen::SlotSetPanelActive));
        connect(hub, qOverload<common::PanelType>(&Hub::SignalSetPanelActive), this,
                qOverload<common::PanelType>(&EffectsScreen::SlotSetPanelActive));
        connect(hub, &Hub::SignalSetCurrentPanel, this, &EffectsScreen::SlotSetCurrentPanel);
        connect(hub, &Hub::SignalRemovePanel, this, &EffectsScreen::SlotRemovePanel);
        connect(hub, &Hub::SignalInsertPanel, this, &EffectsScreen::SlotInsertPanel);
        connect(hub, &Hub::SignalOpenComposition, this, &EffectsScreen::SlotOpenCompositionPanel);
        connect(hub, &Hub::SignalOpenPanelFromType, this, &EffectsScreen::SlotOpenPanelFromType);
        connect(hub, &Hub::SignalCreateNewContainer, this, &EffectsScreen::SlotCreateNewContainer);
        connect(hub, &Hub::SignalMoveContainer, this, &EffectsScreen::SlotMoveContainer);
        connect(hub, &Hub::SignalCreateWorkspace, this, &EffectsScreen::SlotCreateWorkspace);
        connect(hub, &Hub::SignalOpenWorkspace, this, &EffectsScreen::SlotOpenWorkspace);
        connect(hub, &Hub::SignalPanelMenuClicked, this, &EffectsScreen::SlotPanelMenuClicked);
        connect(hub, &Hub::SignalClosePanel, this, &EffectsScreen::SlotClosePanel);
        connect(hub, &Hub::SignalCloseCompositionPanel, this, &EffectsScreen::SlotCloseCompositionPanel);
        connect(hub, &Hub::SignalUndockPanel, this, &EffectsScreen::SlotUndockPanel);
        connect(hub, &Hub::SignalUndockContainer, this, &EffectsScreen::SlotUndockContainer);
        connect(hub, &Hub::SignalWindowDocked, this, &EffectsScreen::SlotWindowDocked);
        connect(hub, &Hub::SignalWindowClosed, this, &EffectsScreen::SlotWindowClosed);
        connect(hub, &Hub::SignalSetControlPanelActiveItem, this,
                &EffectsScreen::SlotSetControlPanelActiveItem);
        connect(hub, &Hub::SignalUpdateCompositionSettings, this,
                &EffectsScreen::SlotUpdateCompositionSettings);
        connect(hub, &Hub::SignalUpdatePlaneSettings, this, &EffectsScreen::SlotUpdatePlaneSettings);
        connect(hub, &Hub::SignalUpdateImageSettings, this, &EffectsScreen::SlotUpdateImageSettings);
        connect(hub, &Hub::SignalUpdateMediaSettings, this, &EffectsScreen::SlotUpdateMediaSettings);
    }

    {
        // The marshall lives only for this block, so its node tree is gone before the active panel
        // is announced. What it built stays with the screen and the two managers.
        EffectsLayoutMarshall marshall(document, model, m_d->containerManager, m_d->panelManager);
        marshall.Load();
        BuildLayout(marshall);
    }
    if (AbstractPanel* active = m_d->containerManager->ActivePanel()) {
        PostPanel(FieldPanelActive, active->GetPanelID());
        // The type is written here directly too, so the metadata agrees with the built layout
        // without depending on the notification being handled.
        SetMetadataInt(MetadataActivePanelType, active->GetPanelType());
    }
}

EffectsScreen::~EffectsScreen() {
    // Members are destroyed after this body, so the panels are closed while both managers still
    // exist. The values() call yields a separate list, which keeps the loop off the container's
    // own map while its panels are being closed.
    for (Container* container : m_d->containerManager->Containers())
        for (AbstractPanel* panel : container->Panels().values())
            panel->ClosePanel(m_d->panelManager);
}

void EffectsScreen::BuildLayout(EffectsLayoutMarshall& marshall) {
    try {
        // Build can throw when a panel cannot be made, with some containers already in place.
        // These must be torn down first, or the built-in layout would be added to the remains. The
        // second Build is outside the try block, so an exception from it reaches the caller: the
        // constructor or SlotOpenWorkspace.
        marshall.Build(this);
        return;
    } catch (const std::exception&) {
    }
    TearDownLayout();
    marshall.LoadBuiltIn();
    marshall.Build(this);
}

void EffectsScreen::TearDownLayout() {
    // Empties the screen so that the same managers and layout can be filled again. No panel is
    // closed by a call from here, unlike in the destructor; SlotOpenWorkspace closes the unplaced
    // ones after the new layout stands.
    m_d->containerManager->RemoveAll();
    m_d->layout->DeleteAllItems();
    m_d->panelManager->DetachPanels();
}

common::ScreenType EffectsScreen::GetScreenType() const {
    return common::ScreenTypeEffects;
}

void EffectsScreen::Activated() {}

void EffectsScreen::LoadXml(const QString&) {}

ContainerLayout* EffectsScreen::TopLayout() const {
    return m_d->layout;
}

const std::shared_ptr<ContainerManager>& EffectsScreen::GetContainerManager() const {
    return m_d->containerManager;
}

const std::shared_ptr<EffectsPanelManager>& EffectsScreen::GetPanelManager() const {
    return m_d->panelManager;
}

ScreenDropEdgeOverlay* EffectsScreen::EdgeOverlay(int edge) const {
    // Valid edges are 0 to 3; any other number gives null instead of an access outside the array.
    return edge >= 0 && edge < 4 ? m_d->edgeOverlays[edge] : nullptr;
}

void EffectsScreen::SetLayoutProperties(const QMargins& margins, int orientation, int spacing) {
    // The marshall sets the root layout's values through this method. The calls to invalidate make
    // the layout drop what it has cached, so the new margins, orientation and spacing count at the
    // next layout pass.
    m_d->layout->SetMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
    m_d->layout->invalidate();
    m_d->layout->SetOrientation(orientation);
    m_d->layout->SetSpacing(spacing);
    m_d->layout->invalidate();
}

void EffectsScreen::PostPanel(int field, const kcore::KtID& panelId) {
    // Panel types and fields are the screen's own numbers, not members of the common enums, hence
    // the casts; OnDataChanged casts back to int to compare them. The slots do not mark a panel
    // active themselves beyond its stored flag: they post here and leave the rest to whoever
    // listens on the model.
    m_d->model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), panelId,
                                  static_cast<common::DataField>(field), 1, QVariant());
}

int EffectsScreen::MetadataInt(std::uint32_t key, int fallback) const {
    // The ui:: prefix is needed because this member hides the free function of the same name. The
    // fallback stands in when the metadata holds no value for the key.
    return ui::MetadataInt(OpenProject(), key).value_or(fallback);
}

kcore::KtID EffectsScreen::MetadataId(std::uint32_t key) const {
    return ui::MetadataId(OpenProject(), key);
}

void EffectsScreen::SetMetadataInt(std::uint32_t key, int value) {
    ui::SetMetadataInt(OpenProject(), key, value);
}

template <class PanelClass> PanelClass* EffectsScreen::OpenPanel(common::PanelType type) const {
    // The HasPanel test comes first because Panel makes a panel that does not exist yet, and one
    // made here would have no container. The result is null both for a closed panel and for one of
    // another class, so callers test it before use.
    return m_d->panelManager->HasPanel(type) ? qobject_cast<PanelClass*>(m_d->panelManager->Panel(type))
                                             : nullptr;
}

// ---- Active and current ------------------------------------------------------------------------

void EffectsScreen::SlotSetPanelActive(AbstractPanel* panel) {
    if (panel != nullptr)
        PostPanel(FieldPanelActive, panel->GetPanelID());
}

void EffectsScreen::SlotSetPanelActive(kcore::KtID panelID) {
    PostPanel(FieldPanelActive, panelID);
}

void EffectsScreen::SlotSetPanelActive(common::PanelType panelType) {
    PostPanel(FieldPanelActive, m_d->panelManager->PanelId(panelType));
}

void EffectsScreen::SlotSetCurrentPanel(common::PanelType panelType) {
    PostPanel(FieldPanelCurrent, m_d->panelManager->PanelId(panelType));
}

void EffectsScreen::SlotEnableActivePanelActions(bool enable) {
    // With no active panel there is nothing to switch, so the request is dropped.
    if (AbstractPanel* active = m_d->containerManager->ActivePanel())
        active->ActivateShortcuts(enable);
}

// ---- Taking out and putting in -----------------------------------------------------------------

void EffectsScreen::SlotRemovePanel(kcore::KtID containerId, AbstractPanel* panel) {
    Container* container = m_d->containerManager->FindContainer(containerId);
    if (container == nullptr || panel == nullptr)
        return;
    // The container goes with its last panel, so that no empty tab area is left. An unknown
    // container or a null panel changes nothing.
    container->RemovePanel(panel);
    if (container->Panels().isEmpty())
        m_d->containerManager->RemoveContainer(containerId);
}

void EffectsScreen::SlotInsertPanel(int position, kcore::KtID containerId, AbstractPanel* panel) {
    if (panel == nullptr)
        return;
    Container* container = m_d->containerManager->FindContainer(containerId);
    // A missing target must not leave the panel inside a container that is going away.
    if (container == nullptr) {
        // Edge 1 is the common fallback when the place asked for no longer exists. DockAtEdge sets
        // the flags and posts the activation itself, so this path returns at once.
        SlotDroppedPanelOntoScreenEdge(1, panel);
        return;
    }
    // Both flags are set before the panel is added, so the container receives it already marked as
    // current and active. The notification follows once the panel is in place.
    panel->SetCurrent(true);
    panel->StoreActiveState(true);
    container->AddPanel(position, panel);
    PostPanel(FieldPanelActive, panel->GetPanelID());
}

// ---- Docking beside a container ----------------------------------------------------------------

void EffectsScreen::SlotCreateNewContainer(kcore::KtID containerId, int32_t zone, AbstractPanel* panel) {
    if (panel == nullptr)
        return;
    // The target is checked here because DockBeside uses it without a test of its own.
    if (m_d->containerManager->FindContainer(containerId) == nullptr) {
        SlotDroppedPanelOntoScreenEdge(1, panel);
        return;
    }
    DockBeside(containerId, zone, panel, nullptr);
}

void EffectsScreen::SlotMoveContainer(kcore::KtID droppedContainerId, int32_t zone,
                                      kcore::KtID movingContainerId) {
    Container* moving = m_d->containerManager->FindContainer(movingContainerId);
    // A container dropped on itself is ignored. DockBeside would otherwise move its panels out,
    // remove it and then look for it as the target. If only the target is gone, the moving
    // container docks at edge 1.
    if (moving == nullptr || droppedContainerId == movingContainerId)
        return;
    if (m_d->containerManager->FindContainer(droppedContainerId) == nullptr) {
        DockAtEdge(1, nullptr, moving);
        return;
    }
    DockBeside(droppedContainerId, zone, nullptr, moving);
}

void EffectsScreen::DockBeside(kcore::KtID targetId, int zone, AbstractPanel* panel, Container* moving) {
    // Callers must pass the identifier of an existing container and exactly one of panel and
    // moving. The panel is the thing docked when it is set; otherwise the moving container's
    // panels are taken over by a new container.
    Container* target = m_d->containerManager->FindContainer(targetId);
    QWidget* targetParent = target->parentWidget();
    ContainerLayout* layout = LayoutOf(targetParent);
    if (layout == nullptr)
        return;
    if (panel != nullptr) {
        panel->SetCurrent(true);
        panel->StoreActiveState(true);
    }
    // Read after the flags above are stored, since the new container is constructed with this
    // value. For a dragged container the focus is taken from the old one.
    const bool focus = panel != nullptr ? panel->IsActivePanel() : moving->HasFocusFlag();
    const auto fill = [&](Container* made) {
        if (panel != nullptr) {
            made->AddPanel(-1, panel);
        } else {
            // The panels leave the old container before it is removed, so they are not in it when
            // it goes. Only the new container lives on, which means the dragged container's
            // identifier is no longer valid afterwards.
            moving->MovePanelsTo(made);
            m_d->containerManager->RemoveContainer(moving->GetID());
        }
    };
    Container* made = nullptr;
    ContainerGroup* group = nullptr;
    const bool along = AlongLayout(layout->Orientation(), zone);
    // A drop across the layout's direction makes one more group below targetParent. A target in
    // the screen's own layout is at level 0, so the new group has level 1. A target already at the
    // deepest allowed level is refused, while a drop along the layout adds no level and is not
    // limited here.
    if (!along && GroupLevel(targetParent, this) + 1 > common::kMaxContainerGroupLevel) {
        // A group deeper than a project file can hold would make the next save unreadable: a
        // dropped panel joins the target's tabs instead, a dragged container stays where it was.
        if (panel != nullptr) {
            target->AddPanel(-1, panel);
            PostPanel(FieldPanelActive, panel->GetPanelID());
        }
        return;
    }
    if (along) {
        made = new Container(m_d->model, m_d->panelManager, focus, false, targetParent);
        fill(made);
        // The index is looked up after fill, because fill may have removed the dragged container
        // from this same layout and shifted the target. In [A, B, C], moving A beside C with zone
        // 1 finds C at index 1 once A is gone, and the new container goes in after it.
        const int index = layout->IndexOfId(targetId);
        if (zone == 1 || zone == 2)
            layout->InsertWidgetAfter(index, made, 1.0);
        else
            layout->InsertWidgetBefore(index, made, 1.0);
    } else {
        const int index = layout->IndexOfId(targetId);
        // The target's entry is taken out and a crosswise group takes its index, so the neighbours
        // keep their order. With orientation 1 and [A, B, C], a drop on B in zone 2 gives [A,
        // group, C]. The group gets orientation 2 and holds B and then the new container; zone 0
        // would put the new one first.
        std::unique_ptr<LayoutEntry> entry = layout->TakeEntryById(targetId);
        group = new ContainerGroup(targetParent);
        group->Layout()->SetOrientation(layout->Orientation() == 1 ? 2 : 1);
        group->SetMargins(0, 0, 0, 0);
        group->Layout()->SetSpacing(0);
        layout->InsertWidget(index, group, 1.0);
        made = new Container(m_d->model, m_d->panelManager, focus, false, group);
        // The index was used before this call, so removing a dragged container here can no longer
        // misplace the group. The taken entry is owned by the local pointer until it is appended
        // below.
        fill(made);
        if (zone == 1 || zone == 2) {
            group->Layout()->AppendEntry(std::move(entry), group);
            group->Layout()->AppendWidget(made, group, 1.0);
        } else {
            group->Layout()->AppendWidget(made, group, 1.0);
            group->Layout()->AppendEntry(std::move(entry), group);
        }
    }
    m_d->containerManager->AddContainer(made);
    // The splitters are refreshed after the entries are in their final order. A new group has a
    // layout of its own, so it needs the same step separately.
    layout->ShowSplitters();
    made->show();
    if (group != nullptr) {
        group->show();
        group->Layout()->ShowSplitters();
    }
    // Posted last, when the container is registered and shown, so that a listener asking the
    // container manager for the panel's container can find it.
    if (panel != nullptr)
        PostPanel(FieldPanelActive, panel->GetPanelID());
    else if (AbstractPanel* current = made->CurrentPanel())
        PostPanel(FieldPanelActive, current->GetPanelID());
}

// ---- Docking along a screen edge ---------------------------------------------------------------

void EffectsScreen::SlotDroppedPanelOntoScreenEdge(int edge, AbstractPanel* panel) {
    if (panel != nullptr)
        DockAtEdge(edge, panel, nullptr);
}

void EffectsScreen::SlotDroppedContainerOntoScreenEdge(int edge, kcore::KtID movingContainerId) {
    // An identifier that no longer names a container is ignored. SlotWindowDocked comes through
    // here too, so docking a floating window back is the same as dropping it on edge 1.
    if (Container* moving = m_d->containerManager->FindContainer(movingContainerId))
        DockAtEdge(edge, nullptr, moving);
}

void EffectsScreen::SlotWindowDocked(kcore::KtID containerId) {
    SlotDroppedContainerOntoScreenEdge(1, containerId);
}

void EffectsScreen::DockAtEdge(int edge, AbstractPanel* panel, Container* moving) {
    if (panel != nullptr) {
        panel->SetCurrent(true);
        panel->StoreActiveState(true);
    }
    ContainerLayout* layout = m_d->layout;
    const bool wasEmpty = layout->count() == 0;
    // An empty layout counts as along whatever its orientation, since there is nothing to wrap in
    // a group. Otherwise edges are judged like zones: with orientation 1, edge 3 is along and edge
    // 0 is not.
    bool along = wasEmpty || AlongLayout(layout->Orientation(), edge);
    if (!along && layout->GroupLevels() + 1 > common::kMaxContainerGroupLevel) {
        // Wrapping the screen's layout in a group would put its deepest group deeper than a project
        // file can hold: a dragged container stays where it was, a panel docks along the layout at
        // the end nearest that edge.
        if (panel == nullptr)
            return;
        // The edge still decides the end: edges 1 and 2 append, edges 0 and 3 put the panel first.
        // With orientation 1 and a full nesting depth, a panel dropped on edge 2 therefore becomes
        // the last item of the existing row of entries.
        along = true;
    }
    const bool focus = panel != nullptr ? panel->IsActivePanel() : moving->HasFocusFlag();
    auto* made = new Container(m_d->model, m_d->panelManager, focus, false, this);
    if (panel != nullptr) {
        // A panel can come from a floating window, so the floating mark is cleared on docking. The
        // other branch does the same for each panel it takes over.
        panel->SetInFloatingWindow(false);
        made->AddPanel(-1, panel);
    } else {
        moving->MovePanelsTo(made);
        for (AbstractPanel* moved : made->Panels())
            moved->SetInFloatingWindow(false);
        m_d->containerManager->RemoveContainer(moving->GetID());
    }
    if (wasEmpty) {
        layout->AppendWidget(made, this, 1.0);
    } else if (along) {
        if (edge == 1 || edge == 2)
            layout->InsertWidgetAfter(layout->count() - 1, made, 1.0);
        else
            layout->InsertWidgetBefore(0, made, 1.0);
    } else {
        auto* group = new ContainerGroup(this);
        // The group copies the orientation before the screen's layout is turned on the step below;
        // in the other order it would get the turned one. With orientation 1, entries [A, B] and
        // edge 0, the group keeps A and B with orientation 1, and the screen then holds the new
        // container followed by the group, with orientation 2.
        group->Layout()->SetOrientation(layout->Orientation());
        group->SetMargins(0, 0, 0, 0);
        group->Layout()->SetSpacing(0);
        layout->SetOrientation(layout->Orientation() == 1 ? 2 : 1);
        // The old entries move before the group is appended to the screen's layout, so the group
        // cannot be among the items moved into itself.
        layout->MoveAllTo(group->Layout(), group);
        if (edge == 1 || edge == 2) {
            layout->AppendWidget(group, this, 1.0);
            layout->AppendWidget(made, this, 1.0);
        } else {
            layout->AppendWidget(made, this, 1.0);
            layout->AppendWidget(group, this, 1.0);
        }
        group->show();
        group->Layout()->ShowSplitters();
    }
    m_d->containerManager->AddContainer(made);
    layout->ShowSplitters();
    made->show();
    if (panel != nullptr) {
        // A panel docked into an empty layout posts neither notification. A dragged container, in
        // the branch below, has its current panel activated in either case.
        if (!wasEmpty) {
            PostPanel(FieldGhostTabsEnd, panel->GetPanelID());
            PostPanel(FieldPanelActive, panel->GetPanelID());
        }
    } else if (AbstractPanel* current = made->CurrentPanel()) {
        PostPanel(FieldPanelActive, current->GetPanelID());
    }
}

// ---- Undocking ---------------------------------------------------------------------------------

void EffectsScreen::SlotUndockPanel(kcore::KtID panelId) {
    Container* old = m_d->containerManager->FindContainerOfPanel(panelId);
    AbstractPanel* panel = m_d->panelManager->FindPanel(panelId);
    if (old == nullptr || panel == nullptr)
        return;
    // The size is taken while the panel still has its docked geometry. A panel of 400 by 300 gives
    // a window of 406 by 366.
    const QSize size(panel->width() + 6, panel->height() + 66);
    m_d->containerManager->RemovePanelFromContainer(old->GetID(), panel);
    panel->SetCurrent(true);
    panel->StoreActiveState(true);
    // A floating container is made with the fourth argument true and is not put into the screen's
    // layout. The container manager alone tracks it, so SaveXml gets it from WriteFloatingWindows
    // and event shows and hides it through the manager.
    auto* made = new Container(m_d->model, m_d->panelManager, panel->IsActivePanel(), true, this);
    panel->SetInFloatingWindow(true);
    made->AddPanel(-1, panel);
    m_d->containerManager->AddContainer(made);
    made->show();
    made->activateWindow();
    Container::CentreOverMainWindow(made, size);
    made->updateGeometry();
    PostPanel(FieldPanelActive, panel->GetPanelID());
}

void EffectsScreen::SlotUndockContainer(kcore::KtID containerId) {
    Container* old = m_d->containerManager->FindContainer(containerId);
    if (old == nullptr)
        return;
    // Measured before the panels move out. The height added is smaller than for a single panel
    // because the container's own height is the base here: 400 by 330 gives 406 by 366.
    const QSize size(old->width() + 6, old->height() + 36);
    auto* made = new Container(m_d->model, m_d->panelManager, old->HasFocusFlag(), true, this);
    old->MovePanelsTo(made);
    for (AbstractPanel* moved : made->Panels())
        moved->SetInFloatingWindow(true);
    m_d->containerManager->RemoveContainer(containerId);
    m_d->containerManager->AddContainer(made);
    made->show();
    made->activateWindow();
    Container::CentreOverMainWindow(made, size);
    made->updateGeometry();
    if (AbstractPanel* current = made->CurrentPanel())
        PostPanel(FieldPanelActive, current->GetPanelID());
}

// ---- Closing -----------------------------------------------------------------------------------

void EffectsScreen::ClosePanelInto(AbstractPanel* panel, int kind, const kcore::KtID& currentShot,
                                   bool& wasCurrentShot) {
    // Composite-shot timelines can be open several at a time, so they are closed by composition;
    // other panels are closed by type. wasCurrentShot is only ever set here and not cleared, which
    // lets SlotWindowClosed pass the same flag for each panel and learn whether one of them was
    // the current shot.
    if (panel->GetPanelType() == common::PanelTypeCompositionTimeline) {
        const auto* timeline = qobject_cast<CompositionTimelinePanel*>(panel);
        const kcore::KtID composition = timeline ? timeline->CompositionId() : kcore::KtID();
        if (kind == TimelineComposition && composition == currentShot)
            wasCurrentShot = true;
        m_d->panelManager->CloseCompositionPanel(composition);
    } else {
        m_d->panelManager->ClosePanel(panel->GetPanelType());
    }
}

void EffectsScreen::SlotClosePanel(kcore::KtID panelId) {
    Container* container = m_d->containerManager->FindContainerOfPanel(panelId);
    AbstractPanel* panel = container ? container->Panels().value(panelId, nullptr) : nullptr;
    if (panel == nullptr)
        return;
    // Kind, shot and active state are read before the panel leaves its container. Another timeline
    // becoming current rewrites the metadata, and the comparison in ClosePanelInto must be with
    // the shot that was current when the close was asked for.
    const int kind = MetadataInt(MetadataTimelineKind, TimelineSequence);
    const kcore::KtID shot = MetadataId(MetadataTimelineId);
    const bool wasActive = panel->IsActivePanel();
    container->RemovePanel(panel);
    bool wasCurrentShot = false;
    ClosePanelInto(panel, kind, shot, wasCurrentShot);
    // A container that still has tabs stays, and no other panel is activated from here.
    if (!container->Panels().isEmpty())
        return;
    m_d->containerManager->RemoveContainer(container->GetID());
    // Closing the current shot's timeline leads back to the sequence timeline. For other panels a
    // replacement is picked only if the closed one was active, so closing an inactive panel does
    // not move the activation.
    if (wasCurrentShot) {
        if (AbstractPanel* sequence = m_d->panelManager->Panel(common::PanelTypeSequenceTimeline))
            PostPanel(FieldPanelActive, sequence->GetPanelID());
    } else if (wasActive) {
        if (AbstractPanel* any = m_d->containerManager->AnyPanel())
            PostPanel(FieldPanelActive, any->GetPanelID());
    }
}

void EffectsScreen::SlotWindowClosed(kcore::KtID containerId) {
    Container* container = m_d->containerManager->FindContainer(containerId);
    if (container == nullptr)
        return;
    const int kind = MetadataInt(MetadataTimelineKind, TimelineSequence);
    const kcore::KtID shot = MetadataId(MetadataTimelineId);
    bool wasActive = false;
    bool wasCurrentShot = false;
    // The identifiers are walked and each panel is looked up afresh, because the container's panel
    // map shrinks as the loop removes them. One active panel among them is enough to set wasActive
    // for the whole window.
    for (const kcore::KtID& id : container->PanelIdsInTabOrder()) {
        AbstractPanel* panel = container->Panels().value(id, nullptr);
        if (panel == nullptr)
            continue;
        wasActive = wasActive || panel->IsActivePanel();
        panel->SetInFloatingWindow(false);
        container->RemovePanel(panel);
        ClosePanelInto(panel, kind, shot, wasCurrentShot);
    }
    // The container is removed after its panels are closed, and the activation follows that, so
    // AnyPanel cannot pick a panel of the closed window.
    m_d->containerManager->RemoveContainer(containerId);
    if (wasCurrentShot) {
        if (AbstractPanel* sequence = m_d->panelManager->Panel(common::PanelTypeSequenceTimeline))
            PostPanel(FieldPanelActive, sequence->GetPanelID());
    } else if (wasActive) {
        if (AbstractPanel* any = m_d->containerManager->AnyPanel())
            PostPanel(FieldPanelActive, any->GetPanelID());
    }
}

// ---- Opening by type ---------------------------------------------------------------------------

void EffectsScreen::SlotOpenPanelFromType(int32_t type) {
    const auto panelType = common::PanelType(type);
    // Must be asked before Panel is called, since that call makes a missing panel and the answer
    // would then always be true. It decides below whether the panel still needs a place.
    const bool existed = m_d->panelManager->HasPanel(panelType);
    AbstractPanel* panel = m_d->panelManager->Panel(panelType);
    if (panel == nullptr)
        return;
    // A panel made just now was not there when the current timeline was announced, so it is
    // pointed at the sequence or the current composition here. If no composition model can be had,
    // the panel is left as it is.
    const int kind = MetadataInt(MetadataTimelineKind, TimelineSequence);
    if (kind == TimelineSequence) {
        if (auto* controls = qobject_cast<ControlsPanel*>(panel))
            controls->ShowSelection(ControlsPanel::SelectionSequence);
    } else if (const auto model = CurrentCompositionModel()) {
        if (auto* controls = qobject_cast<ControlsPanel*>(panel))
            controls->SetCompositionModel(model);
        else if (auto* tracking = qobject_cast<FeatureTrackingPanel*>(panel))
            tracking->SetCompositionModel(model);
        else if (auto* lifetime = qobject_cast<LifeTimePanel*>(panel))
            lifetime->SetCompositionModel(model);
    }
    if (existed)
        return;
    // A reopened panel goes back to the container remembered for its type. That container may have
    // been removed since; the lookup then gives null and the panel docks at edge 1.
    const kcore::KtID last = m_d->panelManager->LastContainer(panelType);
    Container* container = last.IsNull() ? nullptr : m_d->containerManager->FindContainer(last);
    if (container != nullptr) {
        panel->SetCurrent(true);
        panel->StoreActiveState(true);
        container->AddPanel(-1, panel);
        PostPanel(FieldPanelActive, panel->GetPanelID());
    } else {
        SlotDroppedPanelOntoScreenEdge(1, panel);
    }
}

void EffectsScreen::SlotPanelMenuClicked(oxel::ui::common::PanelMenuInfo info) {
    if (common::OxelApplication* app = common::OxelApplication::Instance())
        if (QWidget* popup = app->GetWorkspacesWidget())
            popup->hide();
    // Runs the pending events so that the popup disappears before a panel is opened or closed. The
    // popup is hidden even when the chosen entry is disabled.
    QCoreApplication::processEvents();
    if (!info.enabled)
        return;
    const auto type = common::PanelType(info.type);
    // The menu entry works as a switch: an existing panel is closed, a missing one is opened.
    if (m_d->panelManager->HasPanel(type)) {
        const kcore::KtID id = m_d->panelManager->PanelId(type);
        if (!id.IsNull())
            SlotClosePanel(id);
    } else {
        SlotOpenPanelFromType(info.type);
    }
}

void EffectsScreen::SlotSetControlPanelActiveItem(kcore::KtID itemID) {
    if (!m_d->panelManager->HasPanel(common::PanelTypeControls))
        SlotOpenPanelFromType(common::PanelTypeControls);
    PostPanel(FieldPanelActive, m_d->panelManager->PanelId(common::PanelTypeControls));
    // The object is shown last, because opening the panel points it at the sequence selection or
    // the current composition and would replace what was shown before.
    if (auto* controls = OpenPanel<ControlsPanel>(common::PanelTypeControls))
        controls->ShowObject(itemID);
}

composition::CompositionModelPtr EffectsScreen::CurrentCompositionModel() const {
    // The model, not the timeline panel: a panel made here would be left unplaced.
    try {
        // Failure to get a model becomes null, which SlotOpenPanelFromType takes as nothing to
        // point the panel at.
        return m_d->panelManager->CompositionModel(MetadataId(MetadataTimelineId))
            .value<composition::CompositionModelPtr>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---- Composite-shot timelines ------------------------------------------------------------------

void EffectsScreen::SlotOpenCompositionPanel(kcore::KtID compositionId) {
    common::SetOverrideCursorShape(Qt::BusyCursor);
    try {
        // Asked before CompositionPanel, which makes the timeline if needed. Only a new timeline
        // is placed, preferably as a tab beside the sequence timeline; one that is already open
        // keeps its place and is just activated.
        const bool existed = !m_d->panelManager->CompositionPanelId(compositionId).IsNull();
        CompositionTimelinePanel* panel = m_d->panelManager->CompositionPanel(compositionId);
        if (!existed && panel != nullptr) {
            panel->SetCurrent(true);
            panel->StoreActiveState(true);
            panel->SetInFloatingWindow(false);
            if (Container* sequence = m_d->containerManager->SequenceContainer())
                sequence->AddPanel(-1, panel);
            else
                SlotDroppedPanelOntoScreenEdge(1, panel);
        }
        if (panel != nullptr)
            PostPanel(FieldPanelActive, panel->GetPanelID());
    } catch (const std::exception& e) {
        // A shot whose layers point at assets the project lacks (a damaged file) cannot be
        // edited; say so rather than leave the double click unanswered.
        common::RestoreOverrideCursor();
        common::ShowApplicationMessage(
            QMessageBox::Warning, this,
            tr("The composite shot cannot be opened.\n\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    common::RestoreOverrideCursor();
}

void EffectsScreen::SlotCloseCompositionPanel(kcore::KtID compositionId) {
    const kcore::KtID id = m_d->panelManager->CompositionPanelId(compositionId);
    if (!id.IsNull())
        SlotClosePanel(id);
}

// ---- Events ------------------------------------------------------------------------------------

bool EffectsScreen::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // Floating containers are windows of their own, and Qt does not hide child windows along
        // with their parent widget. They are therefore shown and hidden with the screen
        // explicitly.
        m_d->containerManager->ShowFloating(true);
        if (const auto project = OpenProject())
            project->Metadata().SetBooleanValue(project->ID(), MetadataEffectsScreenShown, true);
        break;
    case QEvent::Hide:
        m_d->containerManager->ShowFloating(false);
        break;
    case QEvent::LayoutRequest:
        // Docking and closing do not call Simplify themselves; it runs when Qt delivers the layout
        // request that follows such changes. Containers created later lie above older siblings, so
        // the overlays are raised again to stay on top during a drag.
        m_d->layout->Simplify();
        for (ScreenDropEdgeOverlay* overlay : m_d->edgeOverlays)
            overlay->raise();
        break;
    default:
        break;
    }
    return AbstractScreen::event(event);
}

void EffectsScreen::resizeEvent(QResizeEvent* event) {
    // The overlays are not items of the layout, so nothing else sizes them. Each one gets the full
    // size of the screen, not a strip along its edge.
    if (event->size().isValid())
        for (ScreenDropEdgeOverlay* overlay : m_d->edgeOverlays)
            overlay->resize(event->size());
    AbstractScreen::resizeEvent(event);
}

// ---- Saved layout, workspaces, messages ------------------------------------------------------------

QString EffectsScreen::SaveXml() {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("Screen"));
    writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("Effects"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    writer.writeStartElement(QStringLiteral("ScreenLayout"));
    const ContainerLayout* layout = m_d->layout;
    // The attributes must be written before WriteXml adds child elements, since the stream writer
    // accepts attributes only straight after the start element.
    writer.writeAttribute(QStringLiteral("Orientation"), QString::number(layout->Orientation()));
    writer.writeAttribute(QStringLiteral("Spacing"), QString::number(layout->Spacing()));
    writer.writeAttribute(QStringLiteral("MarginsLeft"), QString::number(layout->MarginLeft()));
    writer.writeAttribute(QStringLiteral("MarginsTop"), QString::number(layout->MarginTop()));
    writer.writeAttribute(QStringLiteral("MarginsRight"), QString::number(layout->MarginRight()));
    writer.writeAttribute(QStringLiteral("MarginsBottom"), QString::number(layout->MarginBottom()));
    layout->WriteXml(writer);
    // Ends ScreenLayout, so the floating windows are written as its siblings inside Screen and not
    // as part of the docked tree. The text still contains composite-shot timelines;
    // SlotCreateWorkspace strips them.
    writer.writeEndElement();
    m_d->containerManager->WriteFloatingWindows(writer);
    writer.writeEndElement();
    return text;
}

QString EffectsScreen::WriteOpenCompositeShots() const {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("OpenCompositeShots"));
    writer.writeAttribute(QStringLiteral("Version"), QStringLiteral("0"));
    // With no stored kind the sequence is recorded as the current timeline, the same fallback the
    // closing slots use.
    writer.writeAttribute(QStringLiteral("TimelineType"),
                          QString::number(MetadataInt(MetadataTimelineKind, TimelineSequence)));
    writer.writeAttribute(QStringLiteral("TimelineId"),
                          QString::fromStdString(MetadataId(MetadataTimelineId).ToStdString()));
    for (const kcore::KtID& id : m_d->panelManager->CompositionPanelIds()) {
        // The manager lists compositions, so each identifier is mapped to its panel first. A
        // composition with no panel to be found is left out of the record.
        const kcore::KtID panelId = m_d->panelManager->CompositionPanelId(id);
        AbstractPanel* panel = panelId.IsNull() ? nullptr : m_d->panelManager->FindPanel(panelId);
        if (panel == nullptr)
            continue;
        writer.writeStartElement(QStringLiteral("CompositeShot"));
        writer.writeAttribute(QStringLiteral("Name"), panel->PanelTitle());
        writer.writeAttribute(QStringLiteral("CompositionId"), QString::fromStdString(id.ToStdString()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return text;
}

void EffectsScreen::SlotCreateWorkspace(QString name) {
    common::WorkspaceInfo info;
    info.id = kcore::KtID::Generate();
    info.name = name.toStdWString();
    // Stripping comes first because it can remove the active or current panel, if that was a
    // composite-shot timeline. Marking the Sequence panel afterwards gives the stored workspace an
    // active panel that does not depend on any composite shot.
    info.layout = MarkSequencePanelActive(StripLayoutForStorage(SaveXml())).toStdWString();
    common::SaveWorkspace(info);
}

void EffectsScreen::SlotOpenWorkspace(oxel::ui::common::WorkspaceInfo info) {
    if (common::OxelApplication* app = common::OxelApplication::Instance())
        if (QWidget* popup = app->GetWorkspacesWidget())
            popup->hide();
    QCoreApplication::processEvents();
    common::SetOverrideCursorShape(Qt::BusyCursor);
    // The open timelines and the current one are noted before the teardown, because a workspace
    // text does not carry them. LoadWorkspace gets the record so that they can be put into the new
    // layout.
    OpenCompositeShotsRecord record;
    record.TimelineType = MetadataInt(MetadataTimelineKind, TimelineSequence);
    record.TimelineId = MetadataId(MetadataTimelineId);
    record.compositions = m_d->panelManager->CompositionPanelIds();
    TearDownLayout();
    {
        EffectsLayoutMarshall marshall(Document(), m_d->model, m_d->containerManager, m_d->panelManager);
        marshall.LoadWorkspace(record, info);
        BuildLayout(marshall);
    }
    m_d->layout->ShowAll();
    // Comes after the build, when it is known which panels the new layout uses. Run earlier, after
    // the teardown, it would meet panels that simply had no place yet.
    m_d->panelManager->CloseUnplacedPanels();
    if (AbstractPanel* active = m_d->containerManager->ActivePanel())
        PostPanel(FieldPanelActive, active->GetPanelID());
    const int kind = MetadataInt(MetadataTimelineKind, TimelineSequence);
    const auto project = OpenProject();
    const auto timelineType = static_cast<common::DataType>(DataTypeTimeline);
    // Mode 1 makes the current timeline be applied again even though it has not changed. With mode
    // 0, SequenceBecameCurrent would find the kind already stored as the sequence and return, and
    // panels made for this workspace would not be pointed at it.
    if (kind == TimelineComposition)
        m_d->model->NotifyDataChanged(timelineType, MetadataId(MetadataTimelineId),
                                      static_cast<common::DataField>(FieldCompositionTimelineCurrent), 1,
                                      QVariant());
    else
        m_d->model->NotifyDataChanged(timelineType, project ? project->ID() : kcore::KtID(),
                                      static_cast<common::DataField>(FieldSequenceTimelineCurrent), 1,
                                      QVariant());
    common::RestoreOverrideCursor();
}

namespace {

// Posts a change of a model window message on the model, by the message's change kind.
void PostModelChange(common::CommonModel& model, std::int32_t operation, std::int32_t dataType,
                     const kcore::KtID& object, const QVariant& inserted, std::int32_t field,
                     const std::string& propertyKey, bool properties) {
    const auto type = static_cast<common::DataType>(dataType);
    // An insertion carries its value, a removal an empty one, and a data change names its field.
    // Property changes are passed on only if the caller asks for them, which the composition
    // messages do and the media and sequence messages do not. Unknown kinds are ignored.
    switch (operation) {
    case common::ModelChangeInserted:
        model.NotifyInserted(type, object, inserted);
        break;
    case common::ModelChangeRemoved:
        model.NotifyRemoved(type, object, QVariant());
        break;
    case common::ModelChangeDataChanged:
        model.NotifyDataChanged(type, object, static_cast<common::DataField>(field), 1, QVariant());
        break;
    case common::ModelChangePropertyChanged:
        if (properties)
            model.NotifyPropertyChanged(type, object, propertyKey, kcore::KtID(), common::DataFieldNone, 1);
        break;
    default:
        break;
    }
}

} // namespace

void EffectsScreen::HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The word parameter holds the kind of change and the long parameter leads to the change
    // record. Both are given a meaning only in the model-change cases; the other messages need no
    // more than their number.
    const auto operation = static_cast<std::int32_t>(wParam);
    switch (message) {
    case common::AppMessageStopPlayback:
        // A closed panel has nothing playing, so only existing ones are asked to stop and none is
        // made.
        if (auto* viewer = OpenPanel<ViewerPanel>(common::PanelTypeViewer))
            viewer::StopViewerPlayback(viewer->Widget());
        if (auto* media = OpenPanel<MediaPanel>(common::PanelTypeMedia))
            media->Widget()->StopPreviewPlayback();
        break;
    case common::AppMessageMediaModelChange:
    case common::AppMessageSequenceModelChange: {
        const common::ModelChangeRecord* record = common::ModelChangeRecordOf(lParam);
        if (record == nullptr || record->object == nullptr)
            return;
        const bool media = message == common::AppMessageMediaModelChange;
        // The variant is kept in a local because target below is a raw pointer taken from a
        // temporary shared pointer. The share held in the variant keeps the model alive until the
        // change has been posted.
        const QVariant model = m_d->panelManager->Model(media ? EffectsPanelManager::ModelMedia
                                                              : EffectsPanelManager::ModelSequence);
        common::CommonModel* target =
            media ? static_cast<common::CommonModel*>(model.value<media::MediaModelPtr>().get())
                  : model.value<sequence::SequenceModelPtr>().get();
        if (target != nullptr)
            PostModelChange(*target, operation, record->dataType, *record->object,
                            record->InsertedValue(operation), record->ChangedField(operation), std::string(),
                            false);
        break;
    }
    case common::AppMessageCompositionModelChange: {
        const common::CompositionChangeRecord* record = common::CompositionChangeRecordOf(lParam);
        if (record == nullptr || record->composition == nullptr || record->object == nullptr)
            return;
        // Declared outside the try block so that only the lookup is guarded. An exception thrown
        // while the change is posted is not mistaken for an unknown composite shot.
        composition::CompositionModelPtr model;
        // A composite shot the media model does not know has no model to tell.
        try {
            model = m_d->panelManager->CompositionModel(*record->composition)
                        .value<composition::CompositionModelPtr>();
        } catch (const std::exception&) {
            return;
        }
        if (model)
            PostModelChange(*model, operation, record->dataType, *record->object,
                            record->InsertedValue(operation), record->ChangedField(operation),
                            record->PropertyKey(operation), true);
        break;
    }
    case common::AppMessageTimelineViews:
        // Only an open sequence timeline has requests to cancel; none is made for the purpose.
        if (auto* timeline = OpenPanel<SequenceTimelinePanel>(common::PanelTypeSequenceTimeline))
            timeline->Editor()->CancelPreviewRequests();
        break;
    default:
        break;
    }
}

void EffectsScreen::OnDataChanged(const common::CommonModel::Notification& notification) {
    // The numbers are compared as int because the panel and timeline types are the screen's own
    // values, which PostPanel and SlotOpenWorkspace cast into the common enums.
    const int type = static_cast<int>(notification.type);
    const int field = static_cast<int>(notification.field);
    if (type == DataTypePanel) {
        if (field == FieldPanelActive) {
            // The type is stored only when the identifier belongs to a known panel, so a
            // notification with another identifier leaves the last stored type in place.
            if (AbstractPanel* panel = m_d->panelManager->FindPanel(notification.id))
                SetMetadataInt(MetadataActivePanelType, panel->GetPanelType());
        } else if (field == FieldDockingDragStart || field == FieldDockingDragEnd) {
            // The overlays show only while a docking drag is under way: the start field passes
            // true, the end field false.
            for (ScreenDropEdgeOverlay* overlay : m_d->edgeOverlays)
                overlay->ShowOverlay(field == FieldDockingDragStart);
        }
    } else if (type == DataTypeTimeline) {
        if (field == FieldSequenceTimelineCurrent)
            SequenceBecameCurrent(notification.mode);
        else if (field == FieldCompositionTimelineCurrent)
            CompositionBecameCurrent(notification.id, notification.mode);
        else if (field == FieldCompositionRenamed)
            RetitlePanel(
                m_d->panelManager->FindPanel(m_d->panelManager->CompositionPanelId(notification.id)));
    } else if (type == common::DataTypeSequence && field == common::DataFieldSequenceName) {
        // Only an open timeline has a tab: none is made for a rename.
        if (m_d->panelManager->HasPanel(common::PanelTypeSequenceTimeline))
            RetitlePanel(m_d->panelManager->Panel(common::PanelTypeSequenceTimeline));
    }
}

void EffectsScreen::RetitlePanel(AbstractPanel* panel) {
    // Null is a normal input here: a renamed composite shot may have no open timeline. A panel
    // outside any container has no tab, so nothing happens for it either.
    if (panel == nullptr)
        return;
    if (Container* container = m_d->containerManager->FindContainerOfPanel(panel->GetPanelID()))
        container->GetTabBar()->SetTabTitle(panel->PanelTitle(), panel->GetPanelID());
}

void EffectsScreen::SequenceBecameCurrent(int mode) {
    const auto project = OpenProject();
    // Read before the metadata is overwritten, since it decides whether anything changed. If no
    // kind was stored yet, the empty optional differs from TimelineSequence, so the first
    // announcement goes through even in mode 0.
    const std::optional<int> previous = ui::MetadataInt(project, MetadataTimelineKind);
    SetMetadataId(project, MetadataTimelineId, kcore::KtID());
    ui::SetMetadataInt(project, MetadataTimelineKind, TimelineSequence);
    // The timeline panels announce themselves in mode 0 on every activation; the screen in mode 1.
    if (previous == TimelineSequence && mode == 0)
        return;
    if (auto* controls = OpenPanel<ControlsPanel>(common::PanelTypeControls))
        controls->ShowSelection(ControlsPanel::SelectionSequence);
    if (auto* viewer = OpenPanel<ViewerPanel>(common::PanelTypeViewer))
        viewer->SetSequenceModel(
            m_d->panelManager->Model(EffectsPanelManager::ModelSequence).value<sequence::SequenceModelPtr>());
    // The text, layer, lifetime and tracking panels work on a composition, so they are emptied
    // here, while the controls and the viewer switch to the sequence.
    if (auto* text = OpenPanel<TextPanel>(common::PanelTypeText))
        text->Reset();
    if (auto* layer = OpenPanel<LayerPanel>(common::PanelTypeLayer))
        layer->ShowEmptyPage();
    if (auto* lifetime = OpenPanel<LifeTimePanel>(common::PanelTypeLifeTime))
        lifetime->Widget()->ShowPrompt();
    if (auto* tracking = OpenPanel<FeatureTrackingPanel>(common::PanelTypeFeatureTracking))
        tracking->SetCompositionModel(nullptr);
}

void EffectsScreen::CompositionBecameCurrent(const kcore::KtID& compositionId, int mode) {
    const auto project = OpenProject();
    const std::optional<int> previousKind = ui::MetadataInt(project, MetadataTimelineKind);
    // Kind alone does not tell whether the timeline changed, as two composite shots share it.
    // Going from shot A to shot B in mode 0 finds the same kind but another identifier, so the
    // panels are pointed at B; announcing B again in mode 0 returns early.
    const kcore::KtID previousShot = ui::MetadataId(project, MetadataTimelineId);
    SetMetadataId(project, MetadataTimelineId, compositionId);
    ui::SetMetadataInt(project, MetadataTimelineKind, TimelineComposition);
    if (previousKind == TimelineComposition && previousShot == compositionId && mode == 0)
        return;
    composition::CompositionModelPtr model;
    // A composite shot the media model does not know re-points nothing; the metadata stays written.
    try {
        model = m_d->panelManager->CompositionModel(compositionId).value<composition::CompositionModelPtr>();
    } catch (const std::exception&) {
        return;
    }
    if (!model)
        return;
    // Each open panel gets the same model, so they all edit one composition. Closed panels are
    // skipped and catch up when SlotOpenPanelFromType opens them, if they are of a kind it
    // handles.
    if (auto* controls = OpenPanel<ControlsPanel>(common::PanelTypeControls))
        controls->SetCompositionModel(model);
    if (auto* tracking = OpenPanel<FeatureTrackingPanel>(common::PanelTypeFeatureTracking))
        tracking->SetCompositionModel(model);
    if (auto* lifetime = OpenPanel<LifeTimePanel>(common::PanelTypeLifeTime))
        lifetime->SetCompositionModel(model);
    if (auto* viewer = OpenPanel<ViewerPanel>(common::PanelTypeViewer))
        viewer->SetCompositionModel(model);
    if (auto* text = OpenPanel<TextPanel>(common::PanelTypeText))
        text->SetCompositionModel(model);
    if (auto* layer = OpenPanel<LayerPanel>(common::PanelTypeLayer))
        layer->SetCompositionModel(model);
}

void EffectsScreen::SlotUpdateCompositionSettings(kcore::KtID id, common::CompositionAssetInfo info) {
    // The settings slots edit the asset through the media model and touch no panel.
    media::MediaModel::EditComposition(
        m_d->panelManager->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>(), id, info,
        true);
}

void EffectsScreen::SlotUpdatePlaneSettings(kcore::KtID id, common::SolidAssetInfo info) {
    media::MediaModel::EditPlane(
        m_d->panelManager->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>(), id, info);
}

void EffectsScreen::SlotUpdateImageSettings(kcore::KtID id, common::ImageAssetInfo info) {
    media::MediaModel::EditImage(
        m_d->panelManager->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>(), id, info);
}

void EffectsScreen::SlotUpdateMediaSettings(kcore::KtID id, common::MediaAssetInfo info) {
    media::MediaModel::EditMedia(
        m_d->panelManager->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>(), id, info);
}

} // namespace oxel::ui
