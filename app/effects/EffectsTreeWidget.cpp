/*
 * Shows the model's resources as a tree of folders, filters it by type and by search text, and
 * turns the selected rows into drag data. The rows are built once for all resources; filtering
 * hides rows instead of rebuilding them, and a preset reload replaces just the presets branch. The
 * type filter and the search each keep their own flag on a row, and a resource shows when both let
 * it through. The resource itself is held by the row's widget, so code that starts from a row goes
 * through that widget. A press beside a row's content starts a rubber band, and one on the content
 * can start a drag.
 */
#include <effects/EffectsTreeWidget.h>

#include <effects/EffectDragFormats.h>
#include <effects/EffectsItemWidgets.h>

#include <kit/ApplicationConstants.h>
#include <kit/ModalRunners.h>
#include <kit/ScopedActionHider.h>
#include <model/SignalSlotController.h>
#include <propertytree/TreeItemHelpers.h>
#include <settings/ApplicationSettings.h>

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace oxel::ui::effects {

namespace {

// Pixels at the left of a row that do not count as its content; a press there behaves like one on
// empty space.
constexpr int kRowMargin = 22;

// Meant for resource rows. Folder rows store no type and would read as 0, but they are not
// selectable, so the selection holds none of them.
int RowType(const QTreeWidgetItem* row) {
    return row->data(RowData::Type, Qt::UserRole).toInt();
}

bool IsPresetType(int type) {
    return type == static_cast<int>(ResourceType::Preset) || type == static_cast<int>(ResourceType::Preset3D);
}

// Each flag has a column of its own under Qt::UserRole. A flag that was not set reads as false, as
// ExpandedBySearch does on resource rows.
bool Flag(const QTreeWidgetItem* row, int column) {
    return row->data(column, Qt::UserRole).toBool();
}

void SetFlag(QTreeWidgetItem* row, int column, bool value) {
    row->setData(column, Qt::UserRole, value);
}

// The user's own preset files only: never a shipped preset, nor anything a link leads out of the
// folder to.
bool IsDeletablePresetFile(const QString& path) {
    // Canonical paths have their links resolved and are empty for a file or folder that does not
    // exist.
    const QString folder = QFileInfo(common::GetUserContentPath(common::ContentPresets)).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // An empty folder must be refused, because the prefix would then be just "/" and match any
    // absolute Unix path. The added slash keeps neighbours out: with the folder /u/Presets,
    // /u/Presets/x/a.lvqr passes and /u/Presets2/a.lvqr does not.
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/')) &&
           file.endsWith(QStringLiteral(".lvqr"), Qt::CaseInsensitive);
}

// The flags a preset group's records share.
struct PresetGroup {
    QStringList paths;
    bool visual = false;
    bool audio = false;

    // A flag is set as soon as one preset of the group has that kind of effect.
    void Add(const Preset& preset) {
        paths.append(preset.FilePath());
        visual = visual || preset.HasVisualEffects();
        audio = audio || preset.HasAudioEffects();
    }
    // Both formats carry the whole path list: a visual preset dragged with an audio one gives two
    // formats, each naming both files. An empty group adds no format.
    void WriteTo(QMimeData& data, const QString& visualFormat, const QString& audioFormat) const {
        if (paths.isEmpty())
            return;
        const QByteArray bytes = WriteListPayload(paths);
        if (visual)
            data.setData(visualFormat, bytes);
        if (audio)
            data.setData(audioFormat, bytes);
    }
};

} // namespace

// The row pointers refer to items owned by the tree, so whatever deletes rows must also clear the
// pointers to them.
struct EffectsTreeWidget::Private {
    EffectsModelPtr model;
    QTreeWidgetItem* presetsRow = nullptr;
    QTreeWidgetItem* pressedRow = nullptr;
    // False from a press outside a row's content until the button is released; mouseMoveEvent then
    // knows that the pressed row may be disabled.
    bool released = true;
    // The modifiers of the last mouse event, for the rubber band's timer-driven updates.
    Qt::KeyboardModifiers modifiers;
    // The top-level folders by name; the map's sorting gives the order in which rows are created.
    QMap<QString, CategoryPtr> categories;
    QString searchText;
    int show = ResourceShowAll;
    QMenu menu;
    QAction* collapseAll = nullptr;
    QAction* deletePresets = nullptr;

    // Gives null for folder rows and for rows without a widget.
    ResourcePtr ResourceOf(const QTreeWidget& tree, QTreeWidgetItem* row) const {
        auto* widget = dynamic_cast<ResourceWidget*>(tree.itemWidget(row, 0));
        return widget != nullptr ? widget->GetResource() : nullptr;
    }
};

EffectsTreeWidget::EffectsTreeWidget(const EffectsModelPtr& model, QWidget* parent)
    : AbstractTreeWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    // Built for all types whatever the project's filter is, because SetResourceShow can hide rows
    // but not create them.
    m_d->categories = BuildCategories(model, ResourceShowAll);
    // The row widgets draw the selection; the view would paint it into the indentation too.
    setStyleSheet(styleSheet() +
                  QStringLiteral(" QTreeView { selection-background-color: rgb(77, 77, 77); }"));

    // The same two actions serve the context menu and the widget's action list, which the panel
    // passes on through Actions().
    m_d->collapseAll = new QAction(tr("Collapse All"), this);
    m_d->deletePresets = new QAction(tr("Delete Preset(s)"), this);
    for (QAction* action : {m_d->collapseAll, m_d->deletePresets}) {
        addAction(action);
        m_d->menu.addAction(action);
    }
    connect(m_d->collapseAll, &QAction::triggered, this, &EffectsTreeWidget::SlotCollapseAllAction);
    connect(m_d->deletePresets, &QAction::triggered, this, &EffectsTreeWidget::SlotDeletePresetsAction);

    connect(this, &QTreeWidget::itemExpanded, this, &EffectsTreeWidget::SlotItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &EffectsTreeWidget::SlotItemCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &EffectsTreeWidget::SlotItemSelectionChanged);

    PopulateRows(m_d->categories, nullptr);

    if (model && model->Document())
        connect(model->Document()->GetSignalSlotController().get(),
                &common::SignalSlotController::SignalReloadPreset, this,
                &EffectsTreeWidget::SlotReloadPresetsAction);
}

// Takes the tree off the model's observers before its members are destroyed.
EffectsTreeWidget::~EffectsTreeWidget() {
    SetModel(nullptr);
}

// --- building ------------------------------------------------------------------------------------

QMap<QString, CategoryPtr> EffectsTreeWidget::BuildCategories(const EffectsModelPtr& model, int show) {
    // Turns the flat resource list into nested folders. A 3D effect with the category "Blur|Soft"
    // ends up under the 3D effects folder, then Blur, then Soft, while a 2D effect with the same
    // category starts at a top-level Blur.
    QMap<QString, CategoryPtr> top;
    if (!model)
        return top;
    for (const ResourcePtr& resource : model->Resources(show)) {
        // Parts are names: "|A|B" and "A|B" are the same folder.
        QStringList path = resource->Category().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        switch (resource->Type()) {
        case ResourceType::Effect3D:
            path.prepend(common::Effects3DCategory());
            break;
        case ResourceType::VisualTransition:
            path.prepend(common::VideoTransitionsCategory());
            break;
        case ResourceType::AudioTransition:
            path.prepend(common::AudioTransitionsCategory());
            break;
        case ResourceType::Preset:
        case ResourceType::Preset3D:
            path.prepend(common::PresetsCategory());
            break;
        case ResourceType::VisualEffect:
        case ResourceType::AudioEffect:
            break;
        }
        // Can happen just for plain 2D and audio effects, as the other types have a folder put in
        // front. An effect without a category gets no row.
        if (path.isEmpty())
            continue;
        // Walks down one map per path part. The pointer into a folder's children stays valid
        // because the map above holds that folder by shared pointer.
        QMap<QString, CategoryPtr>* level = &top;
        CategoryPtr category;
        for (const QString& name : path) {
            // An existing folder is reused, so resources with the same path end up together.
            CategoryPtr next = level->value(name);
            if (!next) {
                next = std::make_shared<Category>(kcore::KtID::Generate(), name, category);
                level->insert(name, next);
            }
            category = next;
            level = &category->Children();
        }
        // The loop leaves the innermost folder here. A folder can hold both resources and
        // subfolders.
        category->AddResource(resource);
    }
    return top;
}

// Creates the rows of one level and calls itself for the subfolders. All flags start as visible
// and matching, so after adding rows to a filtered tree the search and the filter must be applied
// again.
void EffectsTreeWidget::PopulateRows(const QMap<QString, CategoryPtr>& categories, QTreeWidgetItem* parent) {
    for (const CategoryPtr& category : categories) {
        auto* row = new QTreeWidgetItem(kCategoryRowType);
        // Without the selectable flag a folder does not enter the selection; deleting and dragging
        // rely on that.
        row->setFlags(Qt::ItemIsEnabled);
        // The text differs from the folder's name: Blur becomes "0Blur", which a plain text
        // comparison puts before names that begin with a letter. Lookups therefore compare the
        // Category's name.
        row->setText(0, QStringLiteral("0%1").arg(category->Name()));
        SetFlag(row, RowData::HiddenByShow, false);
        SetFlag(row, RowData::PanelActive, true);
        SetFlag(row, RowData::ExpandedBySearch, false);
        SetFlag(row, RowData::MatchesSearch, true);
        row->setData(RowData::TreeOrder, Qt::UserRole, 0);
        if (parent != nullptr)
            parent->addChild(row);
        else
            addTopLevelItem(row);
        // Just the top-level folder counts; a deeper folder of the same name is an ordinary one.
        if (parent == nullptr && category->Name() == common::PresetsCategory())
            m_d->presetsRow = row;
        // The row has to be in the tree by now, since a QTreeWidget attaches a widget through the
        // item's index. The resource rows below keep the same order.
        setItemWidget(row, 0, new CategoryWidget(row, category));

        // Done before the resources are added, so subfolders are created above them.
        PopulateRows(category->Children(), row);

        for (const ResourcePtr& resource : category->Resources()) {
            auto* leaf = new QTreeWidgetItem(kResourceRowType);
            leaf->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
            leaf->setText(0, resource->Name());
            SetFlag(leaf, RowData::HiddenByShow, false);
            SetFlag(leaf, RowData::PanelActive, true);
            SetFlag(leaf, RowData::MatchesSearch, true);
            leaf->setData(RowData::Type, Qt::UserRole, static_cast<int>(resource->Type()));
            // A placeholder; the real position is written when a drag starts.
            leaf->setData(RowData::TreeOrder, Qt::UserRole, 0);
            row->addChild(leaf);
            setItemWidget(leaf, 0, new ResourceWidget(leaf, resource));
        }
    }
}

// --- filtering -----------------------------------------------------------------------------------

void EffectsTreeWidget::SetSearchText(const QString& text) {
    // Kept so that a preset reload can apply the search to the new rows.
    m_d->searchText = text;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        QTreeWidgetItem* row = *it;
        if (text.isEmpty()) {
            // An emptied search closes the folders it had opened and leaves alone those the user
            // opened.
            if (Flag(row, RowData::ExpandedBySearch)) {
                row->setExpanded(false);
                SetFlag(row, RowData::ExpandedBySearch, false);
            }
            SetFlag(row, RowData::MatchesSearch, true);
            // A row the type filter rules out stays hidden.
            if (!Flag(row, RowData::HiddenByShow))
                row->setHidden(false);
            continue;
        }
        QWidget* widget = itemWidget(row, 0);
        if (auto* resource = dynamic_cast<ResourceWidget*>(widget)) {
            const bool match = resource->GetResource()->Name().contains(text, Qt::CaseInsensitive);
            row->setHidden(!match || Flag(row, RowData::HiddenByShow));
            SetFlag(row, RowData::MatchesSearch, match);
        } else if (auto* category = dynamic_cast<CategoryWidget*>(widget)) {
            if (category->GetCategory()->ContainsMatch(text)) {
                // Marks a folder just when the search is what opens it. A closed folder opened for
                // "bl" is already open at "blu" but keeps its mark, so it closes when the text is
                // cleared; a folder that was open before gets no mark.
                if (!row->isExpanded())
                    SetFlag(row, RowData::ExpandedBySearch, true);
                row->setHidden(Flag(row, RowData::HiddenByShow));
                SetFlag(row, RowData::MatchesSearch, true);
                row->setExpanded(true);
            } else {
                // A folder that no longer matches goes back to closed, so it does not reappear
                // open later.
                if (Flag(row, RowData::ExpandedBySearch)) {
                    row->setExpanded(false);
                    SetFlag(row, RowData::ExpandedBySearch, false);
                }
                row->setHidden(true);
                SetFlag(row, RowData::MatchesSearch, false);
            }
        }
    }
}

// Works in two rounds: the first sets the filter flags on all rows, the second derives visibility
// from those flags and the search. A folder starts hidden and comes back through a resource below
// it.
void EffectsTreeWidget::SetResourceShow(int show) {
    m_d->show = show;
    QList<QTreeWidgetItem*> resources;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        QTreeWidgetItem* row = *it;
        if (row->type() == kCategoryRowType) {
            SetFlag(row, RowData::HiddenByShow, true);
            row->setHidden(true);
        } else if (itemWidget(row, 0) != nullptr) {
            resources.append(row);
        }
    }
    for (QTreeWidgetItem* row : std::as_const(resources)) {
        // Compares the exact type, so 3D presets do not pass under Preset here, although
        // EffectsModel::Resources returns them for it.
        const bool passes = show == ResourceShowAll || RowType(row) == show;
        SetFlag(row, RowData::HiddenByShow, !passes);
        // Clears the flag on the whole chain of folders above, so a nested resource keeps its
        // path.
        if (passes)
            for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent())
                SetFlag(up, RowData::HiddenByShow, false);
    }
    for (QTreeWidgetItem* row : std::as_const(resources)) {
        // With the audio filter and the search "blur", a folder holding the 2D effect Blur and the
        // audio effect Echo stays hidden: Blur fails the filter and Echo fails the search.
        const bool shown = !Flag(row, RowData::HiddenByShow) && Flag(row, RowData::MatchesSearch);
        row->setHidden(!shown);
        if (shown)
            for (QTreeWidgetItem* up = row->parent(); up != nullptr; up = up->parent())
                up->setHidden(false);
    }
}

// Counts what the type filter lets through, also in closed folders and regardless of the search:
// with ten presets of which two match the text, the result is still ten. The cast is there because
// the iterator takes a non-const tree; nothing is changed.
int EffectsTreeWidget::VisibleResourceCount() const {
    int count = 0;
    for (QTreeWidgetItemIterator it(const_cast<EffectsTreeWidget*>(this)); *it != nullptr; ++it)
        if ((*it)->type() == kResourceRowType && !Flag(*it, RowData::HiddenByShow))
            ++count;
    return count;
}

void EffectsTreeWidget::SetPanelActive(bool active) {
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        if ((*it)->isHidden())
            continue;
        SetFlag(*it, RowData::PanelActive, active);
        if (QWidget* widget = itemWidget(*it, 0))
            widget->update();
    }
}

QString EffectsTreeWidget::SearchText() const {
    return m_d->searchText;
}

int EffectsTreeWidget::ResourceShowValue() const {
    return m_d->show;
}

QMenu* EffectsTreeWidget::ContextMenu() const {
    return &m_d->menu;
}

QAction* EffectsTreeWidget::CollapseAllAction() const {
    return m_d->collapseAll;
}

QAction* EffectsTreeWidget::DeletePresetsAction() const {
    return m_d->deletePresets;
}

QTreeWidgetItem* EffectsTreeWidget::PresetsRow() const {
    return m_d->presetsRow;
}

// An exact, case-sensitive comparison; with duplicate names the first row in tree order wins, and
// null means none was found.
QTreeWidgetItem* EffectsTreeWidget::ResourceRow(const QString& name) const {
    for (QTreeWidgetItemIterator it(const_cast<EffectsTreeWidget*>(this)); *it != nullptr; ++it) {
        const ResourcePtr resource = m_d->ResourceOf(*this, *it);
        if (resource && resource->Name() == name)
            return *it;
    }
    return nullptr;
}

// Looks at the top level alone, so a subfolder's name gives null.
QTreeWidgetItem* EffectsTreeWidget::CategoryRow(const QString& name) const {
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (auto* widget = dynamic_cast<CategoryWidget*>(itemWidget(topLevelItem(i), 0));
            widget != nullptr && widget->GetCategory()->Name() == name)
            return topLevelItem(i);
    return nullptr;
}

// --- slots ---------------------------------------------------------------------------------------

void EffectsTreeWidget::SlotItemSelectionChanged() {
    // The row widgets paint the selection themselves and the signal does not say which rows
    // changed, so all rows that are not hidden are repainted.
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
        if (!(*it)->isHidden())
            if (QWidget* widget = itemWidget(*it, 0))
                widget->update();
}

// Keeps the folder widget in step whether the user, the search or code expanded the row.
void EffectsTreeWidget::SlotItemExpanded(QTreeWidgetItem* row) {
    if (auto* widget = dynamic_cast<CategoryWidget*>(itemWidget(row, 0)))
        widget->SetExpanded(true);
}

void EffectsTreeWidget::SlotItemCollapsed(QTreeWidgetItem* row) {
    if (auto* widget = dynamic_cast<CategoryWidget*>(itemWidget(row, 0)))
        widget->SetExpanded(false);
}

// Folders hidden by the filter or the search keep their expansion.
void EffectsTreeWidget::SlotCollapseAllAction() {
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
        if ((*it)->type() == kCategoryRowType && !(*it)->isHidden())
            (*it)->setExpanded(false);
}

// Swaps the presets branch and leaves the other rows, with their expansion and selection, in
// place.
void EffectsTreeWidget::SlotReloadPresetsAction() {
    if (!m_d->model)
        return;
    m_d->model->ReloadPresets();
    // The model returns both kinds of preset for this value and both go under the presets folder,
    // so the result has one top-level folder, or none when no preset is left.
    const QMap<QString, CategoryPtr> fresh =
        BuildCategories(m_d->model, static_cast<int>(ResourceType::Preset));
    const QString presets = common::PresetsCategory();
    m_d->categories.remove(presets);
    if (const CategoryPtr category = fresh.value(presets))
        m_d->categories.insert(presets, category);
    // Deleting the row deletes everything below it. The pressed row may be among those, so both
    // pointers are cleared; PopulateRows sets presetsRow again if there are presets.
    if (m_d->presetsRow != nullptr) {
        // The row widgets go with the rows, later, as the view releases them.
        delete takeTopLevelItem(indexOfTopLevelItem(m_d->presetsRow));
        m_d->presetsRow = nullptr;
        m_d->pressedRow = nullptr;
    }
    PopulateRows(fresh, nullptr);
    // The search goes first, because SetResourceShow reads the match flags it writes.
    SetSearchText(m_d->searchText);
    SetResourceShow(m_d->show);
    // Sent last, since the panel counts the rows as soon as it hears this.
    emit SignalPresetsReloaded();
}

// The action can also be reached outside the context menu, so the selection may hold other types;
// those are skipped, as are presets whose file is gone or lies outside the user's folder.
void EffectsTreeWidget::SlotDeletePresetsAction() {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    if (rows.isEmpty())
        return;
    for (QTreeWidgetItem* row : rows) {
        if (!IsPresetType(RowType(row)))
            continue;
        const PresetPtr preset = AsPreset(m_d->ResourceOf(*this, row));
        if (preset && QFileInfo::exists(preset->FilePath()) && IsDeletablePresetFile(preset->FilePath()))
            QFile::remove(preset->FilePath());
    }
    // Must stay after the loop, because the reload deletes the rows the list points to. It also
    // runs when no file was removed.
    SlotReloadPresetsAction();
}

// --- mouse ---------------------------------------------------------------------------------------

QRect EffectsTreeWidget::RowRect(QTreeWidgetItem* row) const {
    // The row's rectangle without the margin, shared by press, rubber band start and band
    // selection so that they agree on what counts as a hit.
    return visualItemRect(row).adjusted(kRowMargin, 0, 0, 0);
}

void EffectsTreeWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* row = itemAt(pos);
    m_d->pressedRow = row;
    m_d->modifiers = event->modifiers();
    // A press on the content takes the view's normal course of selecting and dragging; released
    // stays true.
    if (row != nullptr && RowRect(row).contains(pos)) {
        AbstractTreeWidget::mousePressEvent(event);
        return;
    }
    if (row != nullptr) {
        // The row is disabled below and the press will not select it, so the old selection is
        // cleared here unless Ctrl is held to extend it.
        if (!(event->modifiers() & Qt::ControlModifier))
            clearSelection();
        // The press in the margin neither selects the row nor drags it.
        row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
    }
    // Set for the margin and for empty space alike, before the base class handles the press.
    m_d->released = false;
    AbstractTreeWidget::mousePressEvent(event);
}

void EffectsTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    m_d->modifiers = event->modifiers();
    // The first move after a margin press enables the row again, so the rubber band can select it.
    // Clearing the pointer makes this happen once per press.
    if (!m_d->released && m_d->pressedRow != nullptr) {
        m_d->pressedRow->setFlags(m_d->pressedRow->flags() | Qt::ItemIsEnabled);
        m_d->pressedRow = nullptr;
    }
    AbstractTreeWidget::mouseMoveEvent(event);
}

void EffectsTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Covers a click without movement, where the row disabled by the press would otherwise stay
    // disabled.
    if (m_d->pressedRow != nullptr) {
        if (!(m_d->pressedRow->flags() & Qt::ItemIsEnabled))
            m_d->pressedRow->setFlags(m_d->pressedRow->flags() | Qt::ItemIsEnabled);
        m_d->pressedRow = nullptr;
    }
    m_d->released = true;
    AbstractTreeWidget::mouseReleaseEvent(event);
}

// The exact opposite of the content test in mousePressEvent, so one press cannot mean both a drag
// and a rubber band.
bool EffectsTreeWidget::CanStartRubberBand(const QPoint& pos) {
    QTreeWidgetItem* row = itemAt(pos);
    return row == nullptr || !RowRect(row).contains(pos);
}

void EffectsTreeWidget::RubberBandChanged(const QRect& band) {
    // With Ctrl held, rows outside the band keep their selection; without it the band alone
    // decides.
    const bool adding = m_d->modifiers & Qt::ControlModifier;
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        QTreeWidgetItem* row = *it;
        // Rows in a closed folder are not on screen, so the band leaves their selection as it is.
        if (row->type() != kResourceRowType || row->parent() == nullptr || !row->parent()->isExpanded())
            continue;
        if (RowRect(row).intersects(band))
            row->setSelected(true);
        else if (row->isSelected() && !adding)
            row->setSelected(false);
    }
}

bool EffectsTreeWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here, so the view's own drag-leave handling does not run.
    if (watched == viewport() && event->type() == QEvent::DragLeave) {
        event->accept();
        return true;
    }
    return AbstractTreeWidget::eventFilter(watched, event);
}

void EffectsTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
    common::ScopedActionHider hider(m_d->menu.actions());
    m_d->collapseAll->setVisible(true);
    const QList<QTreeWidgetItem*> rows = selectedItems();
    // Offered when presets alone are selected. The check for an empty selection is needed because
    // all_of is true for an empty range.
    m_d->deletePresets->setVisible(!rows.isEmpty() &&
                                   std::all_of(rows.begin(), rows.end(), [](const QTreeWidgetItem* row) {
                                       return IsPresetType(RowType(row));
                                   }));
    common::ExecMenu(m_d->menu, event->globalPos());
}

// --- dragging ------------------------------------------------------------------------------------

void EffectsTreeWidget::startDrag(Qt::DropActions) {
    // Packs the selection under formats that tell a drop target what it may take. A drag holds one
    // type of resource; a selection that breaks the rules still starts a drag, but one without any
    // format.
    if (QGuiApplication::mouseButtons() & Qt::RightButton)
        return;
    QList<QTreeWidgetItem*> rows = selectedItems();
    if (rows.isEmpty())
        return;
    // The drag object may be gone when ExecDrag returns, hence the QPointer and the check before
    // deleteLater. The same holds for the real drag at the end.
    const auto emptyDrag = [this] {
        QPointer<QDrag> drag = new QDrag(this);
        drag->setMimeData(new QMimeData);
        common::ExecDrag(*drag, Qt::CopyAction, Qt::CopyAction);
        if (drag)
            drag->deleteLater();
    };
    const int kind = RowType(rows.first());
    const auto one = [](ResourceType type) { return static_cast<int>(type); };
    const bool several = kind == one(ResourceType::VisualEffect) || kind == one(ResourceType::AudioEffect) ||
                         kind == one(ResourceType::Preset);
    // 3D effects, 3D presets and transitions travel one at a time; their payload has room for a
    // single entry.
    if (!several && rows.size() > 1) {
        emptyDrag();
        return;
    }
    // Has to run before the sort: until then a row may still hold the 0 from its creation or an
    // outdated position.
    common::NumberItems(this, RowData::TreeOrder);
    for (const QTreeWidgetItem* row : std::as_const(rows)) {
        if (RowType(row) != kind) {
            emptyDrag();
            return;
        }
    }
    // Payload lists follow the order in the tree, not the order in which rows were selected.
    std::sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return a->data(RowData::TreeOrder, Qt::UserRole).toInt() <
               b->data(RowData::TreeOrder, Qt::UserRole).toInt();
    });

    auto* data = new QMimeData;
    // For the types that go singly, this is the whole selection.
    const ResourcePtr first = m_d->ResourceOf(*this, rows.first());
    switch (static_cast<ResourceType>(kind)) {
    case ResourceType::Effect3D:
        data->setData(Effect3DMimeType(),
                      WriteSinglePayload(QString::fromStdString(first->ID().ToStdString())));
        break;
    case ResourceType::Preset3D:
        if (const PresetPtr preset = AsPreset(first))
            data->setData(Preset3DMimeType(), WriteSinglePayload(preset->FilePath()));
        break;
    case ResourceType::VisualTransition:
        data->setData(VisualTransitionMimeType(),
                      WriteSinglePayload(QString::fromStdString(first->ID().ToStdString())));
        break;
    case ResourceType::AudioTransition:
        data->setData(AudioTransitionMimeType(),
                      WriteSinglePayload(QString::fromStdString(first->ID().ToStdString())));
        break;
    case ResourceType::Preset: {
        PresetGroup plain;
        PresetGroup layersOnly;
        // Splits the presets in two groups; one that is not limited to composite shots and has no
        // effects is left out. With a visual A, an audio B and a composite-only visual C, the
        // visual and audio formats both list A and B, and the composite-only visual format lists
        // C.
        for (QTreeWidgetItem* row : std::as_const(rows)) {
            const PresetPtr preset = AsPreset(m_d->ResourceOf(*this, row));
            if (!preset)
                continue;
            if (preset->HasCompositeShotOnly())
                layersOnly.Add(*preset);
            else if (preset->HasVisualEffects() || preset->HasAudioEffects())
                plain.Add(*preset);
        }
        plain.WriteTo(*data, VisualPresetMimeType(), AudioPresetMimeType());
        layersOnly.WriteTo(*data, VisualPresetCompOnlyMimeType(), AudioPresetCompOnlyMimeType());
        break;
    }
    case ResourceType::VisualEffect:
    case ResourceType::AudioEffect: {
        // Without a plug-in manager, or for an identifier it does not know, the effect counts as
        // plain.
        const std::shared_ptr<project::AbstractPluginManager> plugins =
            m_d->model && m_d->model->Document() ? m_d->model->Document()->GetPluginManager() : nullptr;
        QStringList plain;
        QStringList layersOnly;
        for (QTreeWidgetItem* row : std::as_const(rows)) {
            const ResourcePtr resource = m_d->ResourceOf(*this, row);
            const std::shared_ptr<project::AbstractPlugin> plugin =
                plugins ? plugins->PluginByID(resource->ID()) : nullptr;
            const QString id = QString::fromStdString(resource->ID().ToStdString());
            // Effects that read layers get the composite-only format. A mixed selection carries
            // both formats at once, each with its own identifiers.
            if (plugin && (plugin->RequiredFeatures() & project::AbstractPlugin::FeatureReadsLayers))
                layersOnly.append(id);
            else
                plain.append(id);
        }
        const bool visual = kind == one(ResourceType::VisualEffect);
        if (!plain.isEmpty())
            data->setData(visual ? VisualEffectMimeType() : AudioEffectMimeType(), WriteListPayload(plain));
        if (!layersOnly.isEmpty())
            data->setData(visual ? VisualEffectCompOnlyMimeType() : AudioEffectCompOnlyMimeType(),
                          WriteListPayload(layersOnly));
        break;
    }
    }

    QPointer<QDrag> drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    common::ExecDrag(*drag, Qt::CopyAction, Qt::CopyAction);
    if (drag)
        drag->deleteLater();
    // Sent once ExecDrag has returned, whatever the drop's result, as that is not looked at. The
    // empty drags above return before this and send nothing.
    if (m_d->model && m_d->model->Document())
        m_d->model->Document()->GetSignalSlotController()->EmitExternalDragComplete();
}

} // namespace oxel::ui::effects
