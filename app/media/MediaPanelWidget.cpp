/*
 * Builds the media panel, with its preview, tree, search field and buttons, and keeps its view
 * settings in the project's metadata. A click on a view, arrange, group or direction control does
 * not restyle the panel directly: the slot goes through StoreState, which writes the value and
 * sends a notice, and OnDataChanged reads the value back and updates the buttons. The constructor
 * uses the same route to show the stored settings at start-up. The construction steps depend on
 * each other's results and must keep their order. Without a model or project the panel is still
 * built, but its settings are neither stored nor applied.
 */
#include <media/MediaPanelWidget.h>

#include <media/AssetPreviewWidget.h>
#include <media/MediaActions.h>
#include <media/ToolBoxWidget.h>

#include <kit/Button.h>
#include <kit/Placard.h>
#include <kit/RoundedLabel.h>
#include <kit/SearchLineEdit.h>
#include <kit/ShortcutsController.h>
#include <kit/SplitButton.h>
#include <kit/ToolButton.h>

#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QHash>
#include <QSplitter>

#include <array>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

void RegisterPanelMetaTypes() {
    // The static is initialised by the first call alone, so later panels skip the registration.
    // The names are spelled with the full namespace, as queued connections look types up by the
    // name in the signature.
    static const bool registered = [] {
        qRegisterMetaType<MediaTreeArrangeBy>("oxel::ui::common::MediaTreeArrangeBy");
        qRegisterMetaType<MediaTreeGroupBy>("oxel::ui::common::MediaTreeGroupBy");
        return true;
    }();
    (void)registered;
}

QIcon WithDisabled(const QString& normal, const QString& disabled) {
    QIcon icon(normal);
    // Without a pixmap of its own for the disabled mode, QIcon would derive a greyed one from the
    // normal image.
    icon.addPixmap(QPixmap(disabled), QIcon::Disabled);
    return icon;
}

// Writes the panel's defaults into the project's metadata where it holds no value yet.
void StoreDefaultState(project::Project& project) {
    // GetOrSet leaves a stored value as it is, so opening a panel on a project with saved settings
    // does not reset them. The values are kept under the project's own ID, the same key that
    // StoreState and OnDataChanged use.
    project::ProjectMetadata& metadata = project.Metadata();
    const kcore::KtID& owner = project.ID();
    metadata.GetOrSetIntegerValue(owner, DataFieldMediaPanelGroupMode, GroupByFolder);
    metadata.GetOrSetIntegerValue(owner, DataFieldMediaPanelViewMode, ViewAsIcons);
    metadata.GetOrSetIntegerValue(owner, DataFieldMediaPanelArrangeMode, ArrangeByName);
    metadata.GetOrSetIntegerValue(owner, DataFieldMediaPanelSortOrder, 0);
    metadata.GetOrSetBooleanValue(owner, DataFieldMediaPanelSearching, false);
}

} // namespace

// Plain pointers to the panel's parts, filled in by the construction steps. The struct deletes
// none of them: they belong to their Qt parents. As a member of the panel, m_d is freed before the
// QWidget base destructor deletes the child widgets.
struct MediaPanelWidget::Private {
    MediaActions* actions = nullptr;
    AssetPreviewWidget* preview = nullptr;
    Button* newButton = nullptr;
    SplitButton* importButton = nullptr;
    SearchLineEdit* search = nullptr;
    MediaTreeWidget* tree = nullptr;
    Button* groupByButton = nullptr;
    ToolButton* listViewButton = nullptr;
    ToolButton* iconViewButton = nullptr;
    Button* arrangeByButton = nullptr;
    Button* directionButton = nullptr;
    Button* newFolderButton = nullptr;
    Button* deleteButton = nullptr;
    RoundedLabel* countLabel = nullptr;
    QActionGroup* arrangeGroup = nullptr;
    QActionGroup* groupGroup = nullptr;
    // Entry i belongs to row i of the tables in BuildPreviewActions.
    std::array<QAction*, kPreviewActionCount> previewActions{};
    // Position 0 is by name and 1 is by type; OnDataChanged picks entries by these positions, so
    // SetUpButtons has to fill them the same way.
    std::array<QAction*, 2> arrangeActions{};
    // Position 0 is by folder and 1 is by media, again relied on by OnDataChanged.
    std::array<QAction*, 2> groupActions{};
    QHash<int, QString> arrangeTexts;
    ToolBoxWidget* toolBox = nullptr;
    QSplitter* splitter = nullptr;
};

// BuildChildren comes first because the other steps use its pointers. AttachModel and
// ConnectChildren precede Populate, so the observers are registered and any count the tree emits
// while filling reaches the label. The notices come last, when the defaults are stored and the
// rows exist.
MediaPanelWidget::MediaPanelWidget(const MediaModelPtr& model, const kcore::KtID& panelId, QWidget* parent)
    : QWidget(parent), m_model(model), m_panelId(panelId), m_d(std::make_unique<Private>()) {
    RegisterPanelMetaTypes();
    const std::shared_ptr<OxelDocument> document = model ? model->Document() : nullptr;

    BuildChildren(model, panelId);
    SetUpButtons();
    LayOut(document);
    AttachModel(model);
    BuildPreviewActions(document, panelId);
    ConnectChildren();

    // The stored state, the defaults only where a value is missing.
    const project::ProjectPtr project = model ? model->Project() : nullptr;
    // Defaults must be in place before the notices below, since OnDataChanged reads the metadata
    // and not the notice. The searching flag needs no notice of its own: the one for the group
    // mode runs ApplyNewFolderRule, which reads that flag too.
    if (project)
        StoreDefaultState(*project);

    // The bin, then the tree's type groups.
    if (model) {
        model->Populate();
        m_d->tree->CreateTypeGroups();
    }

    // Announce the stored state so that the panel and the tree apply it.
    if (project)
        for (DataField field : {DataFieldMediaPanelGroupMode, DataFieldMediaPanelViewMode,
                                DataFieldMediaPanelArrangeMode, DataFieldMediaPanelSortOrder})
            model->NotifyDataChanged(DataTypeMediaPanelState, project->ID(), field, 1, QVariant());
}

void MediaPanelWidget::BuildChildren(const MediaModelPtr& model, const kcore::KtID& panelId) {
    Private& d = *m_d;
    // The parts start as children of the panel itself; LayOut then moves them into the panes,
    // where the layouts give them new parents.
    d.preview = new AssetPreviewWidget(model, this);
    d.newButton = new Button(tr("New"), QPixmap(), Button::Large | Button::KeepText, this);
    d.importButton = new SplitButton(
        tr("Import..."), QPixmap(QStringLiteral(":/Icons/24/folder_medium_open.png")), Button::Large, this);
    d.search = new SearchLineEdit(tr("Find in Project Media"), this);
    d.tree = new MediaTreeWidget(model, this);
    d.groupByButton = new Button(tr("Group by Folder"), QPixmap(), Button::Translucent, this);
    d.listViewButton = new ToolButton(WithDisabled(QStringLiteral(":/Icons/16/view_list.png"),
                                                   QStringLiteral(":/Icons/16/view_list_disabled.png")),
                                      ToolButton::Checkable | ToolButton::AutoExclusive, this);
    d.iconViewButton = new ToolButton(WithDisabled(QStringLiteral(":/Icons/16/view_icon.png"),
                                                   QStringLiteral(":/Icons/16/view_icon_disabled.png")),
                                      ToolButton::Checkable | ToolButton::AutoExclusive, this);
    d.arrangeByButton = new Button(tr("Arrange By: Name"), QPixmap(),
                                   Button::Expanding | Button::BrightText | Button::Emphasised, this);
    d.directionButton = new Button(tr("Ascending"), QPixmap(), Button::Emphasised, this);
    d.newFolderButton = new Button(tr("New Folder"), QPixmap(QStringLiteral(":/Icons/16/folder_plus.png")),
                                   Button::BrightText | Button::Emphasised, this);
    d.deleteButton = new Button(tr("Delete"), QPixmap(QStringLiteral(":/Icons/16/cross.png")),
                                Button::BrightText | Button::Emphasised, this);
    // This replaces the icon made from the pixmap above with one that also has an image for the
    // disabled state.
    d.deleteButton->setIcon(WithDisabled(QStringLiteral(":/Icons/16/cross.png"),
                                         QStringLiteral(":/Icons/16/cross_disabled.png")));
    d.countLabel = new RoundedLabel(tr("0 items"), this);
    // Keyed by the enum value; SetUpButtons takes the menu texts from here.
    d.arrangeTexts.insert(ArrangeByName, tr("Arrange By: Name"));
    d.arrangeTexts.insert(ArrangeByType, tr("Arrange By: Type"));
    // Must come after the tree, whose pointer it is given, and before SetUpButtons, which asks it
    // for the menu actions.
    d.actions = new MediaActions(model, d.tree, panelId, this);
}

// Menus, groups and the buttons' set-up.
void MediaPanelWidget::SetUpButtons() {
    Private& d = *m_d;
    d.newButton->AddMenuAction(d.actions->CompositeShotAction(), 0);
    d.newButton->AddMenuAction(d.actions->PlaneAction(), 1);
    d.importButton->SetMenuButtonWidth(26);
    d.importButton->AddMenuAction(d.actions->MediaAction());
    d.importButton->AddMenuAction(d.actions->ImageSequenceAction());
    d.importButton->AddMenuAction(d.actions->CameraTrackingAction());
    // Matches the default ViewAsIcons, so the panel looks right even when there is no project to
    // send a notice.
    d.iconViewButton->setChecked(true);
    d.iconViewButton->SetBorderSides(2 | 4 | 8);

    d.arrangeGroup = new QActionGroup(d.arrangeByButton);
    d.arrangeGroup->setExclusive(true);
    // Each pair holds the enum value and the position in arrangeActions. The enum value itself is
    // not used as an array index.
    const std::pair<MediaTreeArrangeBy, int> arrangements[] = {{ArrangeByName, 0}, {ArrangeByType, 1}};
    for (const auto& [value, index] : arrangements) {
        auto* action = new QAction(d.arrangeTexts.value(value), d.arrangeGroup);
        // The slot reads this back with value<MediaTreeArrangeBy>(), so the enum type has to be
        // stored here; a QVariant that cannot be converted would give a default value instead.
        action->setData(QVariant::fromValue(value));
        action->setCheckable(true);
        action->setChecked(value == ArrangeByName);
        // The action is added under its enum value, the same number that OnDataChanged passes to
        // SelectMenuAction.
        d.arrangeByButton->AddMenuAction(action, value);
        d.arrangeActions[index] = action;
    }
    // These are the two texts OnDataChanged switches between.
    d.directionButton->SetTextCandidates({tr("Ascending"), tr("Descending")});
    d.groupGroup = new QActionGroup(d.groupByButton);
    d.groupGroup->setExclusive(true);
    const std::tuple<MediaTreeGroupBy, QString, int> groupings[] = {{GroupByFolder, tr("Group by Folder"), 0},
                                                                    {GroupByMedia, tr("Group by Media"), 1}};
    for (const auto& [value, text, index] : groupings) {
        auto* action = new QAction(text, d.groupGroup);
        // As with the arrangements, the data must hold the enum type that
        // SlotGroupByActionTriggered asks for.
        action->setData(QVariant::fromValue(value));
        action->setCheckable(true);
        action->setChecked(value == GroupByFolder);
        d.groupByButton->AddMenuAction(action, value);
        d.groupActions[index] = action;
    }
    // Off until ApplyNewFolderRule has run with a project; with none, this code leaves it off.
    d.newFolderButton->setEnabled(false);
    d.newFolderButton->setObjectName(QStringLiteral("MediaPanelNewFolderButton"));
    // Qt sends drag and drop events only to widgets that accept drops. Without this, and the same
    // call on the delete button, the tree's event filter from ConnectChildren would see no drops
    // there.
    d.newFolderButton->setAcceptDrops(true);
    d.deleteButton->setObjectName(QStringLiteral("MediaPanelTrashButton"));
    d.deleteButton->setAcceptDrops(true);
}

void MediaPanelWidget::LayOut(const std::shared_ptr<OxelDocument>& document) {
    Private& d = *m_d;
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 10, 0, 0);
    d.splitter = new QSplitter(Qt::Vertical, this);
    d.splitter->setObjectName(QStringLiteral("CustomSplitter"));
    // Neither pane can be dragged shut, so the preview keeps at least its minimum height of 60.
    d.splitter->setChildrenCollapsible(false);
    column->addWidget(d.splitter);

    auto* top = new QWidget(d.splitter);
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setSpacing(0);
    topColumn->setContentsMargins(10, 0, 10, 10);
    d.preview->setParent(top);
    d.preview->setMinimumHeight(60);
    topColumn->addWidget(d.preview);

    auto* bottom = new QWidget(d.splitter);
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setSpacing(0);
    bottomColumn->setContentsMargins(0, 10, 0, 0);
    // The stretches on both sides keep the two buttons centred at any panel width.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(d.importButton);
    buttons->addWidget(d.newButton);
    buttons->addStretch();
    bottomColumn->addLayout(buttons);
    bottomColumn->addSpacing(10);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(0);
    searchRow->setContentsMargins(10, 0, 10, 0);
    searchRow->addWidget(d.search);
    searchRow->addSpacing(10);
    searchRow->addWidget(d.listViewButton);
    searchRow->addWidget(d.iconViewButton);
    bottomColumn->addLayout(searchRow);
    bottomColumn->addSpacing(10);
    auto* arrangeRow = new QHBoxLayout;
    arrangeRow->setSpacing(0);
    arrangeRow->setContentsMargins(0, 0, 0, 0);
    arrangeRow->addWidget(d.arrangeByButton);
    arrangeRow->addWidget(d.directionButton);
    bottomColumn->addLayout(arrangeRow);
    d.toolBox = new ToolBoxWidget(bottom);
    d.toolBox->AddItem(d.tree, tr("Project Media"), document, d.groupByButton);
    // The stretch of 1 gives the tool box the spare height, while the rows above it and the bar
    // below keep their own.
    bottomColumn->addWidget(d.toolBox, 1);
    auto* bar = new Placard(4, bottom);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setSpacing(0);
    barRow->setContentsMargins(0, 0, 10, 0);
    barRow->addWidget(d.newFolderButton);
    barRow->addWidget(d.deleteButton);
    barRow->addStretch();
    barRow->addWidget(d.countLabel);
    bottomColumn->addWidget(bar);

    // The order of these two calls fixes the indexes used below: 0 is the preview pane and 1 the
    // tree pane.
    d.splitter->addWidget(top);
    d.splitter->addWidget(bottom);
    d.splitter->setStretchFactor(0, 1);
    d.splitter->setStretchFactor(1, 3);
    // QSplitter treats the sizes as proportions when they do not add up to the real height: at
    // about 390 pixels the panes get roughly 90 and 300.
    d.splitter->setSizes({180, 600});
}

// The tree and the panel hear at once, the preview in the second list.
void MediaPanelWidget::AttachModel(const MediaModelPtr& model) {
    m_d->tree->SetModel(model, {DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
                                DataTypeCompositionAsset, DataTypeMediaPanelState});
    // The preview does not register for the panel state, so OnDataChanged has to hand it the asset
    // to show.
    m_d->preview->SetModel(model, {DataTypeMediaAsset, DataTypeImageAsset}, CommonModel::kDeferredObserver);
    // The panel registers for its state alone, which fits the type check at the top of
    // OnDataChanged.
    SetModel(model, {DataTypeMediaPanelState});
}

void MediaPanelWidget::BuildPreviewActions(const std::shared_ptr<OxelDocument>& document,
                                           const kcore::KtID& panelId) {
    Private& d = *m_d;
    // The texts, the slots and the shortcut numbers are matched by position. Index 2, for example,
    // joins "Move scrubber to left", SlotMoveLScrub and kFirstPreviewShortcut + 2. A new action
    // needs a row at the same place in both tables and a higher kPreviewActionCount, as missing
    // rows would be filled with an empty text and a null slot.
    const QString previewTexts[kPreviewActionCount] = {tr("Set In point"),
                                                       tr("Set Out point"),
                                                       tr("Move scrubber to left"),
                                                       tr("Move scrubber to right"),
                                                       tr("Jump scrubber to left"),
                                                       tr("Jump scrubber to right"),
                                                       tr("Move scrubber to first frame"),
                                                       tr("Move scrubber to last frame")};
    void (AssetPreviewWidget::*const previewSlots[kPreviewActionCount])() = {
        &AssetPreviewWidget::SlotSetInAction, &AssetPreviewWidget::SlotSetOutAction,
        &AssetPreviewWidget::SlotMoveLScrub,  &AssetPreviewWidget::SlotMoveRScrub,
        &AssetPreviewWidget::SlotJumpLScrub,  &AssetPreviewWidget::SlotJumpRScrub,
        &AssetPreviewWidget::SlotStartScrub,  &AssetPreviewWidget::SlotEndScrub};
    // Without a document the actions are still made and connected, just not registered as
    // shortcuts.
    const std::shared_ptr<ShortcutsController> shortcuts =
        document ? document->GetShortcutsController() : nullptr;
    for (int i = 0; i < kPreviewActionCount; ++i) {
        auto* action = new QAction(previewTexts[i], this);
        if (shortcuts)
            shortcuts->RegisterAction(kFirstPreviewShortcut + i, action, panelId);
        // Adding the action to the widget also makes it part of actions(), from which Actions()
        // builds its list.
        addAction(action);
        connect(action, &QAction::triggered, d.preview, previewSlots[i]);
        d.previewActions[i] = action;
    }
}

void MediaPanelWidget::ConnectChildren() {
    Private& d = *m_d;
    // Drops on the two buttons go to the tree; the tree's context menu to the actions.
    d.newFolderButton->installEventFilter(d.tree);
    d.deleteButton->installEventFilter(d.tree);
    // In a scroll area the mouse and context menu events arrive at the viewport, so a filter on
    // the tree itself would miss them.
    d.tree->viewport()->installEventFilter(d.actions);

    // Connections.
    connect(d.tree, &MediaTreeWidget::SignalRenameCompositionPanel, this,
            &MediaPanelWidget::SignalRenameCompositionPanel);
    connect(d.tree, &MediaTreeWidget::SignalAssetCountChanged, this,
            &MediaPanelWidget::SlotAssetCountChanged);
    connect(d.importButton, &SplitButton::SignalClicked, d.actions, &MediaActions::SlotAddMediaAction);
    connect(d.search, &QLineEdit::textChanged, this, &MediaPanelWidget::SlotSearchTextChanged);
    // The view buttons use clicked and the two groups use triggered, which setChecked does not
    // emit. OnDataChanged can therefore check a button or action without storing the value again.
    connect(d.listViewButton, &QPushButton::clicked, this, &MediaPanelWidget::SlotViewByChanged);
    connect(d.iconViewButton, &QPushButton::clicked, this, &MediaPanelWidget::SlotViewByChanged);
    connect(d.arrangeGroup, &QActionGroup::triggered, this, &MediaPanelWidget::SlotArrangeByActionTriggered);
    connect(d.directionButton, &QPushButton::clicked, this, &MediaPanelWidget::SlotArrangeDirectionClicked);
    connect(d.groupGroup, &QActionGroup::triggered, this, &MediaPanelWidget::SlotGroupByActionTriggered);
    connect(d.newFolderButton, &QPushButton::clicked, d.actions, &MediaActions::SlotNewFolderAction);
    // The lambda drops the bool that clicked carries, so it cannot end up as an argument of
    // SlotRemoveAction.
    connect(d.deleteButton, &QPushButton::clicked, d.actions,
            [actions = d.actions] { actions->SlotRemoveAction(); });
}

// The model is shared and may outlive the panel, so the panel's registration is taken back here,
// while its members still exist.
MediaPanelWidget::~MediaPanelWidget() {
    // The tree and the preview take their own registrations away as they go with the children.
    SetModel(nullptr);
}

// --- readers -------------------------------------------------------------------------------------

AssetPreviewWidget* MediaPanelWidget::Preview() const {
    return m_d->preview;
}
MediaTreeWidget* MediaPanelWidget::Tree() const {
    return m_d->tree;
}
MediaActions* MediaPanelWidget::GetMediaActions() const {
    return m_d->actions;
}
ToolBoxWidget* MediaPanelWidget::ToolBox() const {
    return m_d->toolBox;
}
QSplitter* MediaPanelWidget::Splitter() const {
    return m_d->splitter;
}
Button* MediaPanelWidget::NewButton() const {
    return m_d->newButton;
}
SplitButton* MediaPanelWidget::ImportButton() const {
    return m_d->importButton;
}
SearchLineEdit* MediaPanelWidget::SearchField() const {
    return m_d->search;
}
Button* MediaPanelWidget::GroupByButton() const {
    return m_d->groupByButton;
}
ToolButton* MediaPanelWidget::ListViewButton() const {
    return m_d->listViewButton;
}
ToolButton* MediaPanelWidget::IconViewButton() const {
    return m_d->iconViewButton;
}
Button* MediaPanelWidget::ArrangeByButton() const {
    return m_d->arrangeByButton;
}
Button* MediaPanelWidget::DirectionButton() const {
    return m_d->directionButton;
}
Button* MediaPanelWidget::NewFolderButton() const {
    return m_d->newFolderButton;
}
Button* MediaPanelWidget::DeleteButton() const {
    return m_d->deleteButton;
}
RoundedLabel* MediaPanelWidget::ItemCountLabel() const {
    return m_d->countLabel;
}
// In position order: by name, then by type.
QList<QAction*> MediaPanelWidget::ArrangeByActions() const {
    return {m_d->arrangeActions.begin(), m_d->arrangeActions.end()};
}
QList<QAction*> MediaPanelWidget::GroupByActions() const {
    return {m_d->groupActions.begin(), m_d->groupActions.end()};
}
QList<QAction*> MediaPanelWidget::PreviewActions() const {
    return {m_d->previewActions.begin(), m_d->previewActions.end()};
}

// The preview actions added to the panel itself, followed by the tree's own actions.
QList<QAction*> MediaPanelWidget::Actions() const {
    return actions() + m_d->tree->actions();
}

// --- activation ----------------------------------------------------------------------------------

void MediaPanelWidget::SetActive(bool active) {
    m_active = active;
    m_d->tree->SetPanelActive(active);
    // The import and new-item keys stay on whichever panel is active: they clash with no other.
    if (m_model && m_model->Document())
        m_model->Document()->GetShortcutsController()->EnableShortcuts(m_d->actions->ShortcutActions(), true,
                                                                       m_panelId);
    // The paste action is checked again each time the panel becomes active; deactivating skips
    // this.
    if (active)
        m_d->actions->SlotCheckPasteAction();
}

void MediaPanelWidget::StopPreviewPlayback() {
    m_d->preview->StopPlayback();
}

// --- the stored state ----------------------------------------------------------------------------

void MediaPanelWidget::StoreState(DataField field, int value) {
    // The value must be written before the notice goes out, because the notice carries an empty
    // QVariant and OnDataChanged fetches the value from the metadata. Without a project nothing is
    // written or announced, and the call has no effect.
    const project::ProjectPtr project = m_model ? m_model->Project() : nullptr;
    if (!project)
        return;
    project->Metadata().SetIntegerValue(project->ID(), field, value);
    m_model->NotifyDataChanged(DataTypeMediaPanelState, project->ID(), field, 1, QVariant());
}

void MediaPanelWidget::SlotViewByChanged() {
    // sender() is set only while a signal is being delivered, so this slot has to be reached
    // through a connection; a direct call would take the second value.
    StoreState(DataFieldMediaPanelViewMode, sender() == m_d->listViewButton ? 1000 : 1001);
}

void MediaPanelWidget::SlotArrangeByActionTriggered(QAction* action) {
    StoreState(DataFieldMediaPanelArrangeMode, action->data().value<MediaTreeArrangeBy>());
}

void MediaPanelWidget::SlotGroupByActionTriggered(QAction* action) {
    StoreState(DataFieldMediaPanelGroupMode, action->data().value<MediaTreeGroupBy>());
}

void MediaPanelWidget::SlotArrangeDirectionClicked() {
    const project::ProjectPtr project = m_model ? m_model->Project() : nullptr;
    if (!project)
        return;
    const int direction = project->Metadata().IntegerValue(project->ID(), DataFieldMediaPanelSortOrder);
    // Flips the stored order: 0 becomes 1 and anything else becomes 0. From 0, StoreState writes 1
    // and the notice makes OnDataChanged show "Descending".
    StoreState(DataFieldMediaPanelSortOrder, direction == 0 ? 1 : 0);
}

void MediaPanelWidget::SlotSearchTextChanged(const QString& text) {
    // The text goes straight to the tree and is not stored by the panel. The new-folder button
    // reacts separately, on a notice for DataFieldMediaPanelSearching.
    m_d->tree->SetSearchText(text);
}

void MediaPanelWidget::SlotAssetCountChanged(size_t assetCount) {
    if (m_d->countLabel == nullptr)
        return;
    // Only 1 takes the singular: 0 gives "0 items", 1 gives "1 item" and 2 gives "2 items".
    const QString text = assetCount == 1 ? QStringLiteral("%1 item") : QStringLiteral("%1 items");
    m_d->countLabel->setText(text.arg(assetCount));
}

// New folders can be made only while the tree is grouped by folder and no search is on. Both
// values are read afresh, so it does not matter which of them changed. Grouped by media, or by
// folder with a search running, the button is off.
void MediaPanelWidget::ApplyNewFolderRule() {
    const project::ProjectPtr project = m_model ? m_model->Project() : nullptr;
    if (!project)
        return;
    const project::ProjectMetadata& metadata = project->Metadata();
    const bool byFolder = metadata.IntegerValue(project->ID(), DataFieldMediaPanelGroupMode) == GroupByFolder;
    const bool searching = metadata.BooleanValue(project->ID(), DataFieldMediaPanelSearching);
    m_d->newFolderButton->setEnabled(byFolder && !searching);
}

void MediaPanelWidget::OnDataChanged(DataType type, const kcore::KtID& id, DataField field) {
    if (type != DataTypeMediaPanelState)
        return;
    // For this field the ID names the asset to preview, not the project. The branch must therefore
    // stay above the project check below, which would turn the notice away.
    if (field == DataFieldMediaPanelPreviewAsset) {
        m_d->preview->SetAsset(id);
        return;
    }
    if (field == DataFieldMediaPanelClearPreview) {
        // A default-constructed ID stands for no asset.
        m_d->preview->SetAsset(kcore::KtID());
        return;
    }
    // From here on the ID has to be that of the open project, so notices about another project's
    // panel state are ignored.
    const project::ProjectPtr project = m_model ? m_model->Project() : nullptr;
    if (!project || id != project->ID())
        return;
    const project::ProjectMetadata& metadata = project->Metadata();
    switch (static_cast<int>(field)) {
    case DataFieldMediaPanelViewMode: {
        // A stored value that is neither mode leaves both buttons as they are.
        const int mode = metadata.IntegerValue(id, field);
        if (mode == ViewAsIcons)
            m_d->iconViewButton->setChecked(true);
        else if (mode == ViewAsList)
            m_d->listViewButton->setChecked(true);
        break;
    }
    case DataFieldMediaPanelArrangeMode: {
        const int mode = metadata.IntegerValue(id, field);
        // The check matters because the index below sends everything but ArrangeByName to position
        // 1: an unknown value would otherwise be shown as "by type".
        if (mode == ArrangeByName || mode == ArrangeByType) {
            // The group is exclusive, so checking one action unchecks the other.
            m_d->arrangeActions[mode == ArrangeByName ? 0 : 1]->setChecked(true);
            m_d->arrangeByButton->SelectMenuAction(mode);
        }
        break;
    }
    case DataFieldMediaPanelGroupMode: {
        const int mode = metadata.IntegerValue(id, field);
        if (mode == GroupByFolder || mode == GroupByMedia) {
            m_d->groupActions[mode == GroupByFolder ? 0 : 1]->setChecked(true);
            m_d->groupByButton->SelectMenuAction(mode);
        }
        // Runs even for an unknown mode, which does not equal GroupByFolder and so turns the
        // button off.
        ApplyNewFolderRule();
        break;
    }
    case DataFieldMediaPanelSortOrder:
        // Any value other than 0 counts as descending, in line with the flip in
        // SlotArrangeDirectionClicked.
        m_d->directionButton->setText(metadata.IntegerValue(id, field) != 0 ? tr("Descending")
                                                                            : tr("Ascending"));
        break;
    case DataFieldMediaPanelSearching:
        // Starting or ending a search changes no control here except the new-folder button.
        ApplyNewFolderRule();
        break;
    default:
        break;
    }
}

} // namespace oxel::ui::media
