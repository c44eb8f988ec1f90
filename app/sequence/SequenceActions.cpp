/*
 * Builds one set of QActions and routes each to a slot that passes the edit to the model or to
 * SequenceTools. The constructor creates the actions and files them by untranslated name, and
 * FindAction later serves menus and slots from that list. Property tree and timeline share a
 * single context menu: eventFilter picks TreeMenu or TimelineMenu, which hides all entries and
 * shows those that fit the click. TimelineMenu also stores what was clicked, and the paste and
 * ripple-delete slots read it afterwards. Pasting and nudging span several calls, so their target
 * and agent live in Private between them.
 */
#include <sequence/SequenceActions.h>

#include <sequence/MoveObjectAgent.h>
#include <sequence/SequenceMimeTypes.h>
#include <sequence/SequenceTools.h>
#include <sequence/TimelineGpxView.h>

#include <common/dialogs/ConvertToCompositionDialog.h>
#include <common/dialogs/PresetDialog.h>
#include <common/document/OxelDocument.h>
#include <common/timeline/TimelineConversions.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/Action.h>
#include <kit/ModalRunners.h>
#include <kit/ScopedActionHider.h>
#include <kit/ShortcutsController.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/GuardedCall.h>
#include <model/SequenceMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <sequence/PasteConflictsDialog.h>

#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/VisualObject.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace oxel::ui::sequence {

namespace {

// Shortcut identifiers of the built-in shortcut table.
constexpr int kSelectionToolKeys = 2005;
constexpr int kHandToolKeys = 2006;
constexpr int kSnapKeys = 2007;
constexpr int kSliceToolKeys = 2008;
constexpr int kRippleDeleteKeys = 2012;
constexpr int kJumpToTimeKeys = 1006;
// First of eight consecutive identifiers, 1111 to 1118. They are handed out by position in the
// constructor's table of move codes, so the order there must match the order of the shortcut
// table.
constexpr int kFirstNudgeKeys = 1111;

} // namespace

// State kept out of the header. Apart from the menus, the stored click and the nudge agent, the
// pointers here are plain references: the QActions and groups are Qt children of SequenceActions
// or of one of its groups.
struct SequenceActions::Private {
    QWidget* propertyTree = nullptr;
    QWidget* videoView = nullptr;
    QWidget* audioView = nullptr;
    QActionGroup* toolGroup = nullptr;
    QAction* snap = nullptr;
    QActionGroup* nudgeGroup = nullptr;
    QActionGroup* transformGroup = nullptr;
    // Owned here because QMenu::addMenu does not take ownership of a submenu it is given.
    std::unique_ptr<QMenu> transformMenu;
    // Every action passed through the constructor's add helper, in creation order. FindAction
    // searches this list, so an action left out of it cannot be found by name.
    QList<QAction*> all;
    QList<QAction*> toolShortcuts;
    QList<QAction*> editShortcuts;
    QAction* makeCompositeShot = nullptr;
    // Exists just while a nudge is in progress: the first key press creates it and
    // SlotMoveObjectCommit destroys it.
    std::unique_ptr<MoveObjectAgent> nudge;
    // Where the next paste lands.
    int pasteFrame = 0;
    // Null means no track was chosen by a click. Held from SlotPasteAction until Paste has run,
    // because a conflict dialog may be answered in between.
    project::SequenceTrackPtr pasteTrack;
    // What lay under the pointer at the last timeline menu.
    struct ContextPosition {
        int frame = 0;
        project::SequenceTrackPtr track;
        project::SequenceObjectPtr clip;
        project::TransitionPtr transition;
    };
    // Replaced at each timeline context menu and cleared after a ripple delete. Null until the
    // first such menu, so the slots that read it test it first.
    std::unique_ptr<ContextPosition> context;
    QMenu menu;
    // All entries of the shared menu, separators included, so that they can be hidden together.
    // The first one must stay the Transform submenu, since TimelineMenu reaches it with front().
    QList<QAction*> menuEntries;
    // The four dividers of the shared menu, from top to bottom. TreeMenu uses the indexes 0 to 3,
    // while TimelineMenu's Separator helper counts from 1.
    QAction* separators[4] = {};
};

SequenceActions::SequenceActions(const SequenceModelPtr& model, QWidget* propertyTree, QWidget* videoView,
                                 QWidget* audioView, const kcore::KtID& shortcutContext, QWidget* owner)
    : QObject(owner), m_d(std::make_unique<Private>()), m_model(model) {
    m_d->propertyTree = propertyTree;
    m_d->videoView = videoView;
    m_d->audioView = audioView;
    const auto document = model ? model->GetDocument() : nullptr;
    // Without a model or document there is no shortcuts controller. The actions are still created
    // and work from menus, but no key is registered for them.
    const auto shortcuts = document ? document->GetShortcutsController() : nullptr;
    // Common last step for every action: registers the key when there is one, puts the action on
    // the owner widget and files it for FindAction. A key of 0 means the action has no shortcut.
    const auto add = [&](QAction* action, int keys, bool added) {
        if (keys != 0 && shortcuts)
            shortcuts->RegisterAction(keys, action, shortcutContext);
        // Only a key needs the action on the widget; the others are reached through menus.
        if (added && keys != 0 && owner != nullptr)
            owner->addAction(action);
        m_d->all.append(action);
        return action;
    };
    // Creates a plain action, names it and wires it to its slot. A null slot leaves the action
    // unconnected, so the caller has to connect it, as is done for "Rename".
    const auto make = [&](const char* text, int keys, void (SequenceActions::*slot)(), bool added = true) {
        auto* action = new QAction(tr(text), this);
        // The name is the untranslated text, so lookups such as FindAction("Paste") work in any
        // user interface language, while the visible text goes through tr().
        action->setObjectName(QString::fromLatin1(text));
        add(action, keys, added);
        if (slot)
            connect(action, &QAction::triggered, this, slot);
        return action;
    };

    m_d->toolGroup = new QActionGroup(this);
    m_d->toolGroup->setExclusive(true);
    const struct {
        const char* text;
        const char* icon;
        int keys;
        common::SequenceToolMode mode;
    } tools[] = {
        {QT_TR_NOOP("Selection Tool"), ":/Icons/16/selection_tool.png", kSelectionToolKeys,
         common::SequenceToolSelection},
        {QT_TR_NOOP("Hand Tool"), ":/Icons/16/hand.png", kHandToolKeys, common::SequenceToolHand},
        {QT_TR_NOOP("Slice Tool"), ":/Icons/16/edit_slice.png", kSliceToolKeys, common::SequenceToolSlice},
    };
    for (const auto& tool : tools) {
        // An action whose parent is a QActionGroup joins that group by itself, so no addAction
        // call is needed here.
        auto* action = new QAction(QIcon(QString::fromLatin1(tool.icon)), tr(tool.text), m_d->toolGroup);
        action->setObjectName(QString::fromLatin1(tool.text));
        action->setCheckable(true);
        // The mode travels in the action's data: SlotSetToolMode reads it to set the model's tool,
        // and CheckToolAction compares it to find the button to check.
        action->setData(int(tool.mode));
        add(action, tool.keys, true);
        m_d->toolShortcuts.append(action);
    }
    // The selection tool starts out checked because it is first in the table. setChecked does not
    // emit triggered, so this does not write a tool mode to the model.
    m_d->toolGroup->actions().front()->setChecked(true);
    connect(m_d->toolGroup, &QActionGroup::triggered, this, &SequenceActions::SlotSetToolMode);
    m_d->snap =
        new QAction(QIcon(QStringLiteral(":/Icons/16/magnet.png")), tr("Toggle Object Snapping"), this);
    m_d->snap->setObjectName(QStringLiteral("Toggle Object Snapping"));
    m_d->snap->setCheckable(true);
    add(m_d->snap, kSnapKeys, true);
    connect(m_d->snap, &QAction::triggered, this, &SequenceActions::SlotSetSnapMode);
    m_d->toolShortcuts.append(m_d->snap);

    // Each make call creates and registers its action as the list is filled. The numbers are
    // shortcut identifiers, like the named constants at the top.
    const QList<QAction*> edits = {
        make(QT_TR_NOOP("Cut"), 11, &SequenceActions::SlotCutAction),
        make(QT_TR_NOOP("Copy"), 12, &SequenceActions::SlotCopyAction),
        make(QT_TR_NOOP("Paste"), 13, &SequenceActions::SlotPasteAction),
        make(QT_TR_NOOP("Duplicate"), 14, &SequenceActions::SlotDuplicateAction),
        make(QT_TR_NOOP("Rename"), 10, nullptr),
        make(QT_TR_NOOP("Reset"), 16, &SequenceActions::SlotResetAction),
        make(QT_TR_NOOP("Remove"), 9, &SequenceActions::SlotRemoveAction),
        make(QT_TR_NOOP("Select All"), 15, &SequenceActions::SlotSelectAllAction),
    };
    // Rename is not carried out here; it is passed on as a signal. The lookup works because make
    // has already filed the action.
    connect(FindAction(QStringLiteral("Rename")), &QAction::triggered, this,
            &SequenceActions::SignalRenameAction);
    m_d->editShortcuts = edits;
    make(QT_TR_NOOP("Link"), 0, &SequenceActions::SlotLinkAction);
    make(QT_TR_NOOP("Unlink"), 0, &SequenceActions::SlotUnlinkAction);
    m_d->makeCompositeShot =
        make(QT_TR_NOOP("Make Composite Shot"), 0, &SequenceActions::SlotConvertToComposition);
    // Three actions lead to SlotPasteAction, which compares sender() with the two menu variants to
    // choose frame and track. Renaming one of these texts means changing the lookups in that slot
    // and in the menu code too.
    make(QT_TR_NOOP("Paste Here"), 0, &SequenceActions::SlotPasteAction);
    make(QT_TR_NOOP("Paste At Playhead"), 0, &SequenceActions::SlotPasteAction);
    make(QT_TR_NOOP("Ripple Delete Gap"), 0, &SequenceActions::SlotRippleDeleteAction);
    make(QT_TR_NOOP("Ripple Delete Object(s)"), kRippleDeleteKeys, &SequenceActions::SlotRippleDeleteAction)
        ->setIcon(QIcon());

    m_d->transformGroup = new QActionGroup(this);
    // QActionGroup is exclusive by default. These entries are one-time commands rather than a
    // choice between states, so that is turned off.
    m_d->transformGroup->setExclusive(false);
    m_d->transformMenu = std::make_unique<QMenu>(tr("Transform"));
    const std::pair<const char*, int> fits[] = {
        {QT_TR_NOOP("Fit To Frame"), SequenceTools::FitFrame},
        {QT_TR_NOOP("Fit To Frame Width"), SequenceTools::FitWidth},
        {QT_TR_NOOP("Fit To Frame Height"), SequenceTools::FitHeight}};
    for (const auto& [text, mode] : fits) {
        QAction* action = make(text, 0, &SequenceActions::SlotFitToFrame, false);
        // SlotFitToFrame reads this mode back from its sender, which lets one slot serve all three
        // fits.
        action->setData(mode);
        m_d->transformGroup->addAction(action);
        m_d->transformMenu->addAction(action);
    }
    m_d->transformMenu->addSeparator();
    QAction* centre = make(QT_TR_NOOP("Center In Frame"), 0, &SequenceActions::SlotCenterInFrame, false);
    m_d->transformGroup->addAction(centre);
    m_d->transformMenu->addAction(centre);

    // The arrow keys: each press nudges, the release of the key makes the one undo step.
    m_d->nudgeGroup = new QActionGroup(this);
    m_d->nudgeGroup->setExclusive(false);
    const int codes[] = {MoveObjectAgent::MoveLeft,    MoveObjectAgent::MoveRight,
                         MoveObjectAgent::MoveUp,      MoveObjectAgent::MoveDown,
                         MoveObjectAgent::MoveLeftFar, MoveObjectAgent::MoveRightFar,
                         MoveObjectAgent::MoveUpFar,   MoveObjectAgent::MoveDownFar};
    // Position in the table decides the key: MoveLeft at index 0 gets identifier 1111, and
    // MoveLeftFar at index 4 gets 1115.
    for (int i = 0; i < 8; ++i) {
        auto* action = new common::Action(this);
        action->setObjectName(QStringLiteral("Nudge %1").arg(codes[i]));
        action->setData(codes[i]);
        m_d->nudgeGroup->addAction(action);
        add(action, kFirstNudgeKeys + i, true);
        // A press arrives through the group's triggered signal and nudges; the release signal ends
        // the nudge. Both connections are needed, or the agent would live on until the focus is
        // lost or this object is destroyed.
        connect(action, &common::Action::SignalKeyReleased, this, &SequenceActions::SlotMoveObjectCommit);
        m_d->editShortcuts.append(action);
    }
    connect(m_d->nudgeGroup, &QActionGroup::triggered, this, &SequenceActions::SlotMoveObjectAction);

    QAction* preset = make(QT_TR_NOOP("Create Preset"), 0, &SequenceActions::SlotCreatePreset);
    QAction* jump = new QAction(this);
    jump->setObjectName(QStringLiteral("Jump To Time"));
    add(jump, kJumpToTimeKeys, true);
    connect(jump, &QAction::triggered, this, &SequenceActions::SignalJumpToTimeAction);
    QAction* settings =
        make(QT_TR_NOOP("Composite Shot Settings..."), 0, &SequenceActions::SlotOpenCompositionSettings);
    // Jump To Time goes into both lists, so it belongs to the tool shortcuts as well as to the
    // edit shortcuts.
    m_d->toolShortcuts << preset << jump;
    m_d->editShortcuts << jump << settings;

    // The context menu: every entry, each shown only when it applies.
    QMenu& menu = m_d->menu;
    const auto entry = [&](const char* text) {
        if (QAction* action = FindAction(QString::fromLatin1(text))) {
            menu.addAction(action);
            m_d->menuEntries.append(action);
        }
    };
    int separators = 0;
    // Adds a divider to the menu and records it twice: among the entries to hide, and by index for
    // the code that shows it again. The array has room for four, which is the number of calls
    // below.
    const auto separator = [&] {
        QAction* line = menu.addSeparator();
        m_d->menuEntries.append(line);
        m_d->separators[separators++] = line;
    };
    // Must be the first entry recorded, because TimelineMenu shows the Transform submenu through
    // menuEntries.front().
    m_d->menuEntries.append(menu.addMenu(m_d->transformMenu.get()));
    // Rename and Reset are shown only by TreeMenu, which needs a property tree, so without one
    // they are left out of the menu.
    if (propertyTree) {
        entry("Rename");
        entry("Reset");
    }
    separator();
    for (const char* text :
         {"Cut", "Copy", "Paste", "Paste Here", "Paste At Playhead", "Duplicate", "Make Composite Shot"})
        entry(text);
    separator();
    entry("Link");
    entry("Unlink");
    separator();
    entry("Remove");
    entry("Ripple Delete Gap");
    entry("Ripple Delete Object(s)");
    separator();
    entry("Composite Shot Settings...");
    entry("Create Preset");
}

// Ends a pending nudge while the model pointer is still held. Left to member destruction, m_model
// would be released before m_d and the agent in it.
SequenceActions::~SequenceActions() {
    SlotMoveObjectCommit();
}

QActionGroup* SequenceActions::ToolActionGroup() const {
    return m_d->toolGroup;
}

QAction* SequenceActions::SnapAction() const {
    return m_d->snap;
}

QAction* SequenceActions::MakeCompositeShotAction() const {
    return m_d->makeCompositeShot;
}

QList<QAction*> SequenceActions::ToolShortcutActions() const {
    return m_d->toolShortcuts;
}

QList<QAction*> SequenceActions::EditShortcutActions() const {
    return m_d->editShortcuts;
}

// Linear search by object name, where the first match wins. The match is exact, including case and
// trailing dots, as in "Composite Shot Settings...".
QAction* SequenceActions::FindAction(const QString& text) const {
    for (QAction* action : m_d->all)
        if (action->objectName() == text)
            return action;
    return nullptr;
}

QMenu* SequenceActions::TransformMenu() const {
    return m_d->transformMenu.get();
}

// Brings the buttons in line with a mode set elsewhere. setChecked emits toggled but not
// triggered, so SlotSetToolMode is not called back, and the exclusive group unchecks the previous
// tool. A mode without a button changes nothing.
void SequenceActions::CheckToolAction(common::SequenceToolMode mode) {
    for (QAction* action : m_d->toolGroup->actions())
        if (action->data().toInt() == int(mode))
            action->setChecked(true);
}

// Any value other than on or off leaves the button as it is. As with the tools, setting the check
// mark does not trigger SlotSetSnapMode.
void SequenceActions::CheckSnapAction(project::SnapMode mode) {
    if (mode == project::SnapMode_On)
        m_d->snap->setChecked(true);
    else if (mode == project::SnapMode_Off)
        m_d->snap->setChecked(false);
}

void SequenceActions::SlotSetToolMode(QAction* action) {
    if (m_model && action)
        m_model->SetToolMode(common::SequenceToolMode(action->data().toInt()));
}

void SequenceActions::SlotSetSnapMode() {
    const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    if (!sequence)
        return;
    // Qt flips the check mark before it emits triggered, so isChecked() is already the state the
    // user wants. The sequence is updated before the notification, so listeners that read it back
    // see the new mode.
    sequence->SetTimelineSnapMode(m_d->snap->isChecked() ? project::SnapMode_On : project::SnapMode_Off);
    m_model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceSnapMode, 1,
                               QVariant());
}

bool SequenceActions::eventFilter(QObject* watched, QEvent* event) {
    // A nudge whose key release will go to another widget is committed now.
    if (event->type() == QEvent::FocusOut)
        SlotMoveObjectCommit();
    if (event->type() == QEvent::ContextMenu && m_model && m_d->propertyTree) {
        auto* tree = qobject_cast<QTreeWidget*>(m_d->propertyTree);
        // Context menu events of a scroll area arrive at its viewport, so that is the object to
        // compare with. Their positions are then in viewport coordinates, as itemAt and mapToScene
        // expect.
        if (tree && watched == tree->viewport()) {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            common::GuardedCall("Property tree menu",
                                [&] { TreeMenu(menuEvent->pos(), menuEvent->globalPos()); });
            return QObject::eventFilter(watched, event);
        }
    }
    if (event->type() == QEvent::ContextMenu && m_model && m_model->GetEditorSequence() && m_d->videoView) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QWidget* view = nullptr;
        // Returns null for a missing view or for a widget that is not a scroll area. A null never
        // equals the watched object, so such a view is simply passed over.
        const auto viewportOf = [](QWidget* widget) -> QObject* {
            auto* area = qobject_cast<QAbstractScrollArea*>(widget);
            return area ? area->viewport() : nullptr;
        };
        if (watched == viewportOf(m_d->videoView))
            view = m_d->videoView;
        else if (m_d->audioView && watched == viewportOf(m_d->audioView))
            view = m_d->audioView;
        if (view)
            common::GuardedCall("Timeline menu",
                                [&] { TimelineMenu(view, menuEvent->pos(), menuEvent->globalPos()); });
    }
    return QObject::eventFilter(watched, event);
}

// Fills the shared menu for the property tree row under the pointer. Callers must have checked
// m_model. Rows without a widget in column 0, rows whose object is not in the model's cache, and
// types not listed in the switch get no menu.
void SequenceActions::TreeMenu(const QPoint& position, const QPoint& globalPosition) {
    auto* tree = qobject_cast<QTreeWidget*>(m_d->propertyTree);
    QTreeWidgetItem* row = tree ? tree->itemAt(position) : nullptr;
    if (row == nullptr || tree->itemWidget(row, 0) == nullptr)
        return;
    // The row carries its data type in column 0 and its object ID in column 1, both under
    // Qt::UserRole.
    const int type = row->data(0, Qt::UserRole).toInt();
    const kcore::KtID id = row->data(1, Qt::UserRole).value<kcore::KtID>();
    const common::TreeItemPtr item =
        m_model->ObjectCache().Contains(id) ? m_model->FindCachedObject(id) : nullptr;
    if (!item)
        return;
    const auto action = [this](const char* text) { return FindAction(QString::fromLatin1(text)); };
    QAction* paste = action("Paste");
    QAction* reset = action("Reset");
    // Has to come before the hider, because hiding an action also disables it and the saved states
    // would then be wrong.
    const common::ScopedEnabledStates enabled({paste, reset});
    const common::ScopedActionHider hidden(m_d->menuEntries);
    paste->setEnabled(SequenceTools::CanPasteEffectsOnto(m_model, item));
    const auto show = [](QAction* a) { a->setVisible(true); };
    const auto showReset = [&] {
        reset->setVisible(true);
        reset->setEnabled(item->IsAnimatable());
    };
    switch (type) {
    case common::DataTypeTransition:
    case common::DataTypePropertyGroup:
    case common::DataTypePropertyRow:
        showReset();
        break;
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        // Rename is offered when the selection holds exactly one effect of the row's type. With
        // two visual effects selected, a visual row shows the other entries but not Rename.
        if (m_model->SelectedIds({common::DataType(type)}).size() == 1)
            show(action("Rename"));
        showReset();
        m_d->separators[0]->setVisible(true);
        // Paste is made visible without touching its enabled state, which keeps the result of
        // CanPasteEffectsOnto from above.
        for (const char* text : {"Remove", "Cut", "Copy", "Paste", "Duplicate"})
            show(action(text));
        m_d->separators[1]->setVisible(true);
        show(action("Create Preset"));
        break;
    case common::DataTypeEffectsGroup:
        show(paste);
        break;
    default:
        return;
    }
    common::ExecMenu(m_d->menu, globalPosition);
}

// Chooses the entries by what is under the pointer, in this order: a transition, a clip that
// belongs to the selection, or an empty spot on a track. A clip that is not selected, or a point
// outside the tracks, opens no menu. The hand tool has no menu at all.
void SequenceActions::TimelineMenu(QWidget* widget, const QPoint& position, const QPoint& globalPosition) {
    auto* view = qobject_cast<TimelineGpxView*>(widget);
    if (!view || m_model->ToolMode() == common::SequenceToolHand)
        return;
    const QPointF scenePoint = view->mapToScene(position);
    auto context = std::make_unique<Private::ContextPosition>();
    context->frame = common::SceneXToItemFrame(scenePoint, view->RootItem());
    context->track = view->TrackAt(scenePoint);
    context->clip = view->ObjectAt(scenePoint);
    context->transition = view->TransitionAt(scenePoint);
    // Stored before the menu opens, because the slots run from the menu and need the clicked frame
    // and track.
    m_d->context = std::move(context);
    // Refers into m_d->context, which SlotRippleDeleteAction clears. It must not be read after the
    // menu has been run.
    const Private::ContextPosition& at = *m_d->context;

    const SequenceTools::Clips visual = SequenceTools::SelectedVisualObjects(m_model);
    const SequenceTools::Clips audio = SequenceTools::SelectedAudioObjects(m_model);
    const SequenceTools::Clips selected = visual + audio;
    const auto action = [this](const char* text) { return FindAction(QString::fromLatin1(text)); };
    QAction* paste = action("Paste");
    QAction* pasteHere = action("Paste Here");
    QAction* pasteAtPlayhead = action("Paste At Playhead");
    // The enabled states the menu sets are given back after it, and every entry is hidden for its
    // life. The states are taken first: hiding an action also disables it.
    const common::ScopedEnabledStates enabled({paste, pasteHere, pasteAtPlayhead, action("Reset"),
                                               action("Link"), action("Unlink"), action("Ripple Delete Gap"),
                                               action("Ripple Delete Object(s)"), m_d->makeCompositeShot});
    const common::ScopedActionHider hidden(m_d->menuEntries);
    const QMimeData* clipboard = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Only clips count here. Effects on the clipboard leave the three paste entries disabled in
    // the timeline menu.
    const bool canPaste = clipboard && clipboard->hasFormat(SequenceObjectMimeType());
    for (QAction* p : {paste, pasteHere, pasteAtPlayhead})
        p->setEnabled(canPaste);
    // Sets visibility and enabled state together, and enables by default. Entries whose enabled
    // state was worked out earlier, such as the paste ones, call setVisible directly instead, or
    // that state would be overwritten.
    const auto show = [](QAction* a, bool enable = true) {
        if (a) {
            a->setVisible(true);
            a->setEnabled(enable);
        }
    };
    // Counts from 1, so Separator(1) is separators[0], the divider under the Transform, Rename and
    // Reset block.
    const auto Separator = [this](int n) { m_d->separators[n - 1]->setVisible(true); };
    bool any = false;
    if (at.transition) {
        show(action("Remove"));
        any = true;
    } else if (!selected.isEmpty() && at.clip && selected.contains(at.clip)) {
        any = true;
        const project::ProjectPtr project = m_model->GetProject();
        // The Transform submenu needs at least one selected visual clip, and at least one of them
        // that is not offline.
        if (!visual.isEmpty() && !SequenceTools::AllObjectsOffline(project, visual)) {
            m_d->menuEntries.front()->setVisible(true);
            Separator(1);
        }
        show(action("Cut"));
        show(action("Copy"));
        pasteAtPlayhead->setVisible(true);
        Separator(3);
        show(action("Remove"));
        // The frame -1 with a null track stands for the selection, the same arguments
        // SlotRippleDeleteAction uses for this entry. The gap variant passes a real frame and
        // track.
        show(action("Ripple Delete Object(s)"), SequenceTools::CanRippleDelete(m_model, -1, nullptr));
        const auto isShot = [](const project::SequenceObjectPtr& clip) {
            return clip->AssetType() == project::AssetType::CompositionAsset;
        };
        if (selected.size() == 1) {
            show(m_d->makeCompositeShot);
            if (isShot(selected.front())) {
                Separator(4);
                show(action("Composite Shot Settings..."));
            }
        } else {
            Separator(2);
            QAction* link = action("Link");
            QAction* unlink = action("Unlink");
            show(link);
            show(unlink);
            // With both visual and audio clips selected, Link and Unlink depend on their links.
            // One of each, linked to each other, gives Unlink; one of each, both unlinked, gives
            // Link. Any other mix gives one disabled entry: Unlink if some clip has a link,
            // otherwise Link. Two visual clips and one audio clip without links, for example, show
            // a greyed Link.
            if (!visual.isEmpty() && !audio.isEmpty()) {
                const bool pair = visual.size() == 1 && audio.size() == 1;
                if (pair && visual[0]->LinkedObjectID() == audio[0]->ID() &&
                    audio[0]->LinkedObjectID() == visual[0]->ID()) {
                    show(m_d->makeCompositeShot);
                    link->setVisible(false);
                    // The settings dialog edits one asset, so a linked pair gets this entry only
                    // if both halves are composite shots made from the same asset.
                    if (isShot(visual[0]) && isShot(audio[0]) &&
                        visual[0]->AssetID() == audio[0]->AssetID()) {
                        Separator(4);
                        show(action("Composite Shot Settings..."));
                    }
                } else if (pair && visual[0]->LinkedObjectID().IsNull() &&
                           audio[0]->LinkedObjectID().IsNull()) {
                    unlink->setVisible(false);
                } else {
                    link->setEnabled(false);
                    unlink->setVisible(false);
                    const bool linked = std::any_of(selected.begin(), selected.end(), [](const auto& clip) {
                        return !clip->LinkedObjectID().IsNull();
                    });
                    if (linked) {
                        link->setVisible(false);
                        show(unlink, false);
                    }
                }
            }
        }
    } else if (!at.clip && at.track) {
        any = true;
        pasteHere->setVisible(true);
        pasteAtPlayhead->setVisible(true);
        project::SequenceObjectPtr previous;
        project::SequenceObjectPtr next;
        // Looks up the neighbours of the clicked frame on that track. Without a following clip
        // there is nothing to pull back, so the gap entry stays hidden.
        at.track->Objects().FindAdjacentObjects(at.frame, previous, next, nullptr);
        if (next) {
            Separator(3);
            show(action("Ripple Delete Gap"), SequenceTools::CanRippleDelete(m_model, at.frame, at.track));
        }
    }
    if (any)
        common::ExecMenu(m_d->menu, globalPosition);
}

// --- edits ---------------------------------------------------------------------------------------

void SequenceActions::SlotResetAction() {
    if (m_model)
        SequenceTools::ResetSelection(m_model);
}

void SequenceActions::SlotRemoveAction() {
    if (m_model)
        SequenceTools::Remove(m_model);
}

void SequenceActions::SlotCutAction() {
    if (m_model)
        SequenceTools::Cut(m_model);
}

void SequenceActions::SlotCopyAction() {
    if (m_model)
        SequenceTools::CopyToClipboard(m_model);
}

void SequenceActions::SlotDuplicateAction() {
    if (m_model)
        SequenceTools::DuplicateEffects(m_model);
}

void SequenceActions::SlotSelectAllAction() {
    if (m_model)
        SequenceTools::SelectAll(m_model);
}

void SequenceActions::SlotLinkAction() {
    if (m_model)
        SequenceTools::Link(m_model);
}

void SequenceActions::SlotUnlinkAction() {
    if (m_model)
        SequenceTools::Unlink(m_model);
}

// Serves two actions and tells them apart by sender(), so a direct call deletes nothing and just
// clears the stored click. The gap variant also needs that click, since its frame and track say
// which gap is meant.
void SequenceActions::SlotRippleDeleteAction() {
    const QObject* by = sender();
    if (m_model && by == FindAction(QStringLiteral("Ripple Delete Object(s)")))
        SequenceTools::RippleDelete(m_model, -1, nullptr);
    else if (m_model && by == FindAction(QStringLiteral("Ripple Delete Gap")) && m_d->context)
        SequenceTools::RippleDelete(m_model, m_d->context->frame, m_d->context->track);
    m_d->context.reset();
}

// Works out where to paste and whether that spot is taken, then pastes at once or lets the user
// decide. Effects take a shorter path: they are pasted without a frame or track, and the stored
// target is left alone.
void SequenceActions::SlotPasteAction() {
    const QMimeData* mime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    if (!mime || !sequence)
        return;
    if (mime->hasFormat(VisualEffectInstanceMimeType()) || mime->hasFormat(AudioEffectInstanceMimeType())) {
        SequenceTools::PasteAssetInstances(m_model, -1, nullptr, SequenceTools::PasteOverlay);
        return;
    }
    QDataStream stream(mime->data(SequenceObjectMimeType()));
    // QDataStream's encoding depends on its version, so the reader has to be set to the version
    // the data was written with before anything is read.
    stream.setVersion(SequenceTools::kTransferStreamVersion);
    SequenceTools::Clips clips;
    QList<int> tracks;
    QList<kcore::KtID> ids;
    QList<kcore::KtID> linked;
    const int result = SequenceTools::ReadSequenceObjects(m_model, stream, clips, tracks, ids, linked);
    // Reading may fail for some objects and still deliver others. Those that were read are pasted,
    // and the warning below reports the rest.
    if (!clips.isEmpty()) {
        // "Paste" lands at the playhead on the clips' own tracks; the menu's entries keep the clicked
        // track, "Paste Here" also the clicked frame.
        const QObject* by = sender();
        const bool here = by && by == FindAction(QStringLiteral("Paste Here"));
        const bool atPlayhead = by && by == FindAction(QStringLiteral("Paste At Playhead"));
        // If the click was at frame 120 and the playhead is at 40, "Paste Here" uses 120 and the
        // clicked track, "Paste At Playhead" uses 40 and the clicked track, and "Paste" uses 40
        // with no track.
        m_d->pasteFrame = here && m_d->context ? m_d->context->frame : sequence->CurrentTimeIndicator();
        m_d->pasteTrack = (here || atPlayhead) && m_d->context ? m_d->context->track : nullptr;
        if (SequenceTools::HasPasteConflict(m_model, m_d->pasteFrame, m_d->pasteTrack, clips, tracks)) {
            const common::OxelDocumentPtr document = m_model->GetDocument();
            auto* dialog = new common::PasteConflictsDialog(document ? document->GetMainWindow() : nullptr);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog, &common::PasteConflictsDialog::SignalOverlay, this,
                    &SequenceActions::SlotPasteOverlay);
            connect(dialog, &common::PasteConflictsDialog::SignalInsert, this,
                    &SequenceActions::SlotPasteInsert);
            connect(dialog, &common::PasteConflictsDialog::SignalCreate, this,
                    &SequenceActions::SlotPasteCreate);
            // open() returns at once, so the paste happens later, when one of the three signals
            // arrives. That is why frame and track are members and not locals.
            dialog->open();
        } else {
            SlotPasteOverlay();
        }
    }
    if (result == SequenceTools::TransferFailed)
        common::ShowWarning(m_d->videoView ? m_d->videoView : m_d->propertyTree,
                            tr("One or more objects could not be pasted because the asset(s) from which they "
                               "were instantiated was not found."));
}

// Last step of a clip paste, reached directly or from the conflict dialog. It uses the target
// SlotPasteAction stored, so that slot must have run first. The track is let go afterwards, so it
// is not kept alive by this object.
void SequenceActions::Paste(int mode) {
    if (m_model)
        SequenceTools::PasteAssetInstances(m_model, m_d->pasteFrame, m_d->pasteTrack, mode);
    m_d->pasteTrack.reset();
}

void SequenceActions::SlotPasteOverlay() {
    Paste(SequenceTools::PasteOverlay);
}

void SequenceActions::SlotPasteInsert() {
    Paste(SequenceTools::PasteInsert);
}

void SequenceActions::SlotPasteCreate() {
    Paste(SequenceTools::PasteCreateTracks);
}

void SequenceActions::SlotFitToFrame() {
    if (!m_model)
        return;
    const auto* action = qobject_cast<const QAction*>(sender());
    // Called without an action as sender, the slot fits to the whole frame.
    const int mode = action ? action->data().toInt() : SequenceTools::FitFrame;
    const char* texts[] = {QT_TR_NOOP("Fit Objects(s) To Frame"), QT_TR_NOOP("Fit Objects(s) To Frame Width"),
                           QT_TR_NOOP("Fit Objects(s) To Frame Height")};
    // The label table is indexed by the mode, so its order has to follow the SequenceTools values.
    // A mode outside 0 to 2 gets the first label, but is still passed on unchanged. The
    // transaction encloses the loop, so all clips are changed under one name.
    common::ScopedTransaction transaction(tr(texts[mode >= 0 && mode <= 2 ? mode : 0]));
    for (const project::SequenceObjectPtr& clip : SequenceTools::SelectedVisualObjects(m_model))
        SequenceTools::FitObjectToFrame(m_model, std::static_pointer_cast<project::VisualObject>(clip), mode);
}

void SequenceActions::SlotCenterInFrame() {
    if (!m_model)
        return;
    common::ScopedTransaction transaction(tr("Center Objects(s) In Frame"));
    for (const project::SequenceObjectPtr& clip : SequenceTools::SelectedVisualObjects(m_model))
        SequenceTools::CenterObjectInFrame(m_model, std::static_pointer_cast<project::VisualObject>(clip));
}

void SequenceActions::SlotConvertToComposition() {
    if (!m_model)
        return;
    const SequenceTools::Clips clips = SequenceTools::SelectedObjects(m_model);
    // One clip, or a clip with its own linked partner.
    if (clips.isEmpty() || clips.size() > 2 ||
        (clips.size() == 2 && clips[0]->LinkedObjectID() != clips[1]->ID()))
        return;
    const common::OxelDocumentPtr document = m_model->GetDocument();
    auto* dialog = new common::ConvertToCompositionDialog(
        tr("%1 Composite Shot").arg(QString::fromStdWString(clips[0]->Name())), 0, common::DataTypeSequence,
        false, document ? document->GetMainWindow() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &common::ConvertToCompositionDialog::SignalConvertLayerToComp, this,
            &SequenceActions::SlotConvertLayerToComp);
    // The conversion itself waits for the dialog's signal and runs in SlotConvertLayerToComp. That
    // slot gets a name and two types but no clips; they come from the model at that moment.
    dialog->open();
}

void SequenceActions::SlotOpenCompositionSettings() {
    const SequenceTools::Clips clips =
        m_model ? SequenceTools::SelectedObjects(m_model) : SequenceTools::Clips();
    const project::ProjectPtr project = m_model ? m_model->GetProject() : nullptr;
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    if (clips.isEmpty() || !project || !document)
        return;
    // The first clip is enough, because the menu offers this entry for a single shot or for a
    // linked pair sharing one asset. If the asset is not a composite shot, the cast gives null and
    // nothing opens.
    const auto shot =
        std::dynamic_pointer_cast<project::CompositionAsset>(clips.front()->Asset(project->Assets()));
    if (!shot)
        return;
    auto* dialog = new common::CompositionSettingsDialog(project, shot, true, document->GetMainWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The settings are applied where every composite shot's settings are: the hub's listener.
    connect(dialog, &common::CompositionSettingsDialog::SignalFinished,
            document->GetSignalSlotController().get(),
            &common::SignalSlotController::SignalUpdateCompositionSettings);
    dialog->open();
}

void SequenceActions::SlotConvertLayerToComp(QString newCompName, std::int32_t convertFromType,
                                             std::int32_t convertAttributesType) {
    if (m_model)
        SequenceTools::ConvertSelectionToCompositeShot(m_model, newCompName, convertFromType,
                                                       convertAttributesType);
}

// --- nudging and presets --------------------------------------------------------------------------

void SequenceActions::SlotMoveObjectAction(QAction* action) {
    if (!m_model || !action)
        return;
    // The agent is created at the first press and reused for the following ones, so presses made
    // before the commit belong to the same nudge.
    if (!m_d->nudge)
        m_d->nudge = std::make_unique<MoveObjectAgent>(m_model);
    m_d->nudge->Nudge(action->data().toInt());
}

// Called on key release, on loss of focus and from the destructor. More than one of these can
// follow a single nudge; with no agent left, the call does nothing.
void SequenceActions::SlotMoveObjectCommit() {
    // The agent makes its one undo step as it goes.
    m_d->nudge.reset();
}

void SequenceActions::SlotCreatePreset() {
    if (!m_model)
        return;
    QList<QVariant> effects;
    // The effects are collected when the dialog opens. SlotPresetDialogFinished saves the list
    // that the dialog's signal delivers and does not look at the selection again.
    for (const kcore::KtID& id :
         m_model->SelectedIds({common::DataTypeVisualEffect, common::DataTypeAudioEffect}))
        effects.append(QVariant::fromValue(m_model->GetEffect(id)));
    if (effects.isEmpty())
        return;
    auto* dialog = new common::PresetDialog(effects, m_d->propertyTree);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &common::PresetDialog::SignalFinished, this, &SequenceActions::SlotPresetDialogFinished);
    dialog->open();
}

void SequenceActions::SlotPresetDialogFinished(QString folderPath, QString presetName,
                                               QList<QVariant> effects, bool) {
    const common::OxelDocumentPtr document = m_model ? m_model->GetDocument() : nullptr;
    if (!document)
        return;
    // A sequence preset never carries a layer, whatever the dialog offered.
    common::SaveFinishedPreset(*document, m_d->propertyTree, folderPath, presetName, effects, false, false);
}

} // namespace oxel::ui::sequence
