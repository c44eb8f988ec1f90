#include <propertytree/PropertyTree.h>

#include <common/document/PluginHostServices.h>
#include <kit/ColorChannelWidget.h>
#include <kit/ColorControlWidget.h>
#include <kit/RowWidgetsInView.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <model/DragMimeType.h>
#include <model/GuardedCall.h>
#include <model/KtIDMetaType.h>
#include <propertytree/HeaderView.h>
#include <propertytree/HistogramLevelsWidget.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/PropertyTreeControlWidget.h>
#include <propertytree/PropertyTreeLabel.h>
#include <propertytree/PropertyTreeTitleWidget.h>
#include <propertytree/PropertyTreeWidget.h>
#include <propertytree/TreeItemHelpers.h>
#include <settings/ApplicationSettings.h>

#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <utility>

namespace oxel::ui::common {

namespace {

constexpr int kControlLineType = 3112;
constexpr int kControlLineObjectType = DataTypeControlLine;

bool IsWideControl(TreeItem::Control type) {
    return type == TreeItem::ControlHistogramLevels || type == TreeItem::ControlColorCorrection ||
           type == TreeItem::ControlNoControl;
}

Qt::ItemFlags RowFlags(int type, Qt::ItemFlags defaults) {
    const Qt::ItemFlags selectable = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Rows that are selected but stay where they are.
    if (CodeIn(type, {DataTypeTransition,
                      DataTypeEmitterShape,
                      DataTypeDirectionStrategy,
                      DataTypeParticleSystemLifeTime,
                      {DataTypeDeflectorCollider, DataTypeForceStrategy},
                      DataTypeLayerPropertiesGroup,
                      DataTypePropertyGroup,
                      DataTypePropertyRow,
                      {DataTypeTracker, DataTypeTracksGroup}}))
        return selectable;
    // Objects that are dragged and take drops.
    if (CodeIn(type, {{DataTypeAssetLayer, DataTypeTextLayer},
                      DataTypeMask,
                      DataTypeEffect3D,
                      DataTypeEmitterSystem,
                      DataTypeParticleSystem,
                      {DataTypeDeflector, DataTypeFreeParticleSystem},
                      DataTypeVisualEffect,
                      DataTypeAudioEffect}))
        return selectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (IsContainerRowType(type))
        return selectable | Qt::ItemIsDropEnabled;
    if (type == DataTypeFieldRow)
        return Qt::ItemIsEnabled;
    return defaults;
}

void ForEachRow(QTreeWidgetItem* row, const std::function<void(QTreeWidgetItem*)>& visit) {
    visit(row);
    for (int i = 0; i < row->childCount(); ++i)
        ForEachRow(row->child(i), visit);
}

struct DragGroup {
    QList<int> types;
    const char* kind;
};

const DragGroup kLayers{{DataTypeAssetLayer, DataType3DEffectLayer, DataTypeCameraLayer, DataTypeLightLayer,
                         DataTypeGradeLayer, DataTypePointLayer, DataTypeTextLayer},
                        DragKind::CompositionLayer};
const DragGroup kMasks{{DataTypeMask}, DragKind::CompositionMask};
const DragGroup kVisualEffects{{DataTypeVisualEffect}, DragKind::CompositionVisualEffect};
const DragGroup kAudioEffects{{DataTypeAudioEffect}, DragKind::CompositionAudioEffect};
const DragGroup kParticleGroups[] = {{{DataTypeForce}, DragKind::CompositionForce},
                                     {{DataTypeDeflector}, DragKind::CompositionDeflector},
                                     {{DataTypeEmitterSystem}, DragKind::CompositionEmitterSystem},
                                     {{DataTypeParticleSystem}, DragKind::CompositionParticleSystem}};

// Draws a row that waits for its widget as the widget would look: its background, selection and
// name, at the widget's height; every other row as before.
class AwaitedRowDelegate : public QStyledItemDelegate {
public:
    explicit AwaitedRowDelegate(PropertyTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    // The tree's own part is gone while its base still lays out and draws.
    void Detach() { m_tree = nullptr; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QTreeWidgetItem* row = m_tree != nullptr ? m_tree->itemFromIndex(index) : nullptr;
        if (row == nullptr || !m_tree->AwaitsRowWidget(row) || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        // The view asks every row's height at each layout: the name's width is estimated, not shaped.
        return QSize(option.fontMetrics.averageCharWidth() * static_cast<int>(row->toolTip(0).size()),
                     PropertyTree::kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QTreeWidgetItem* row = m_tree != nullptr ? m_tree->itemFromIndex(index) : nullptr;
        if (row == nullptr || !m_tree->AwaitsRowWidget(row)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect r = option.rect;
        QColor fill(70, 70, 70);
        if (option.state & QStyle::State_Selected)
            fill = m_tree->IsActive() ? HighlightBlueColor() : MidGreyColor();
        painter->save();
        painter->fillRect(r, fill);
        painter->setPen(BorderGreyColor());
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        if (index.column() == 0) {
            // Past the indent, the eye and the expand button of the row widget.
            const int depth = Depth(const_cast<QTreeWidgetItem*>(row));
            const int left = r.left() + PropertyTree::kRowHeight * (depth + 2);
            const QRect text(left, r.top(), std::max(0, r.right() - left), r.height());
            painter->setPen(QColor(255, 255, 255, 192));
            painter->setFont(option.font);
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                              option.fontMetrics.elidedText(row->toolTip(0), Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

private:
    PropertyTree* m_tree;
};

} // namespace

DelayedDelete::DelayedDelete(QTreeWidgetItem*& item) : QObject(nullptr), m_item(item) {
    item = nullptr;
    deleteLater();
}

DelayedDelete::~DelayedDelete() {
    delete m_item;
}

struct PropertyTree::Private {
    int mode = ListMode;
    kcore::KtID treeId;
    QHash<kcore::KtID, QTreeWidgetItem*> rows;
    QHash<kcore::KtID, QWidget*> titleWidgets;
    QHash<kcore::KtID, PropertyTreeWidget*> valueWidgets;
    std::uint64_t rowWidgetsVersion = 0;
    QList<TreeItemPtr> builtObjects;
    QList<kcore::KtID> colorRows;
    QList<kcore::KtID> histogramRows;
    TreeItemPtr currentObject;
    QWidget* dropIndicator = nullptr;
    bool active = true;
    bool deferConstruction = true;
    QSet<kcore::KtID> selectedProperties;
    QSet<kcore::KtID> highlightedOwners;
    // Spanning a row lays out the whole view at once when rows wait to be laid out: while rows
    // are being added, the rows to span wait here and are spanned together when the outermost
    // AddItem returns, after one layout.
    int addingDepth = 0;
    bool spansHeld = false;
    QList<QTreeWidgetItem*> pendingSpans;
    // The rows whose widgets come when they come into view and go far out of view, with their
    // items, and those of them that wait for their widgets now.
    QHash<kcore::KtID, TreeItemPtr> deferred;
    QSet<const QTreeWidgetItem*> awaiting;
    std::unique_ptr<RowWidgetsInView> rowWidgets;
    AwaitedRowDelegate* delegate = nullptr;

    void SpanFirstColumn(QTreeWidgetItem* row) {
        if (addingDepth > 0 || spansHeld)
            pendingSpans.append(row);
        else
            row->setFirstColumnSpanned(true);
    }
};

kcore::KtID PropertyTree::RowID(const QTreeWidgetItem* row) {
    return row->data(1, Qt::UserRole).value<kcore::KtID>();
}

int PropertyTree::RowObjectType(const QTreeWidgetItem* row) {
    return row->data(0, Qt::UserRole).value<DataType>();
}

PropertyTree::PropertyTree(int mode, const kcore::KtID& treeId, QWidget* parent)
    : AbstractTreeWidget(parent), m_d(std::make_unique<Private>()) {
    RegisterTreeItemMetaType();
    m_d->mode = mode;
    m_d->treeId = treeId;
    m_d->deferConstruction = GetDeferPropertyTreeWidgetConstruction();
    m_d->dropIndicator = new QWidget(viewport());
    m_d->dropIndicator->setAutoFillBackground(true);
    m_d->dropIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_d->dropIndicator->setObjectName(QStringLiteral("PropertyTreeDropIndicator"));
    m_d->dropIndicator->hide();
    m_d->delegate = new AwaitedRowDelegate(this);
    setItemDelegate(m_d->delegate);

    setColumnCount(2);
    setIndentation(0);
    setHeader(new HeaderView(this));
    header()->show();
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    setSortingEnabled(false);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTreeWidget::itemExpanded, this, &PropertyTree::SlotItemExpansionChanged);
    connect(this, &QTreeWidget::itemCollapsed, this, &PropertyTree::SlotItemExpansionChanged);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &PropertyTree::SlotSelectionChanged);
    connect(this, &QTreeWidget::currentItemChanged, this, &PropertyTree::SlotCurrentItemChanged);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &PropertyTree::SlotItemDoubleClicked);
}

PropertyTree::~PropertyTree() {
    m_d->delegate->Detach();
}

void PropertyTree::ModelSelectionChanged(const Selection&, DataType, const kcore::KtID&) {}
void PropertyTree::ItemExpansionChanged(const TreeItemPtr&, bool) {}
void PropertyTree::SelectionChanged() {}
void PropertyTree::PropertySelectionChanged(const QList<kcore::KtID>&) {}
bool PropertyTree::DefersRowWidget(const TreeItemPtr&) const {
    return false;
}

bool PropertyTree::CanStartRubberBand(const QPoint&) {
    return false;
}

int PropertyTree::TreeMode() const {
    return m_d->mode;
}

const kcore::KtID& PropertyTree::TreeID() const {
    return m_d->treeId;
}

QTreeWidgetItem* PropertyTree::TreeWidgetItem(const kcore::KtID& id) const {
    return m_d->rows.value(id, nullptr);
}

QWidget* PropertyTree::RowWidget(const kcore::KtID& id, int column) const {
    if (column == 0)
        return m_d->titleWidgets.value(id, nullptr);
    if (column == 1)
        return m_d->valueWidgets.value(id, nullptr);
    return nullptr;
}

PropertyTreeWidget* PropertyTree::ValueWidget(const kcore::KtID& id) const {
    return m_d->valueWidgets.value(id, nullptr);
}

bool PropertyTree::AwaitsRowWidget(const QTreeWidgetItem* row) const {
    return m_d->awaiting.contains(row);
}

PropertyTreeWidget* PropertyTree::EnsureRowWidget(const kcore::KtID& id) {
    QTreeWidgetItem* row = m_d->rows.value(id, nullptr);
    if (row != nullptr && m_d->awaiting.contains(row))
        MakeAwaitedRowWidget(row);
    return qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(id, nullptr));
}

int PropertyTree::RowWidgetCount() const {
    return static_cast<int>(m_d->titleWidgets.size());
}

std::uint64_t PropertyTree::RowWidgetsVersion() const {
    return m_d->rowWidgetsVersion;
}

const QList<TreeItemPtr>& PropertyTree::BuiltObjectItems() const {
    return m_d->builtObjects;
}

TreeItemPtr PropertyTree::CurrentObjectItem() const {
    return m_d->currentObject;
}

bool PropertyTree::IsActive() const {
    return m_d->active;
}

bool PropertyTree::DeferConstruction() const {
    return m_d->deferConstruction;
}

const QSet<kcore::KtID>& PropertyTree::SelectedProperties() const {
    return m_d->selectedProperties;
}

const QSet<kcore::KtID>& PropertyTree::HighlightedOwners() const {
    return m_d->highlightedOwners;
}

QWidget* PropertyTree::DropIndicator() const {
    return m_d->dropIndicator;
}

QTreeWidgetItem* PropertyTree::ParentRow(const TreeItemPtr& item) const {
    const TreeItemPtr parent = item->Parent().lock();
    if (!parent)
        return nullptr;
    if (parent->ItemKind() == TreeItem::KindRoot)
        return invisibleRootItem();
    return m_d->rows.value(parent->ObjectID(), nullptr);
}

QTreeWidgetItem* PropertyTree::CreateRow(const TreeItemPtr& item) {
    auto* row = new QTreeWidgetItem(static_cast<int>(item->ObjectType()) + 1000);
    row->setText(0, item->Name() + QStringLiteral(" [") + item->CacheKey() + QStringLiteral("]"));
    row->setToolTip(0, item->Name());
    row->setData(0, Qt::UserRole, QVariant::fromValue(item->ObjectType()));
    row->setData(1, Qt::UserRole, QVariant::fromValue(item->ObjectID()));
    row->setData(2, Qt::UserRole, QVariant::fromValue(item->OwnerID()));
    row->setFlags(RowFlags(item->ObjectType(), row->flags()));
    return row;
}

void PropertyTree::AddControlLine(const TreeItemPtr& item, QTreeWidgetItem* row, QWidget* detail) {
    auto* line = new QTreeWidgetItem(kControlLineType);
    line->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<DataType>(kControlLineObjectType)));
    line->setData(1, Qt::UserRole, QVariant::fromValue(kcore::KtID::Generate()));
    line->setData(4, Qt::UserRole, QVariant::fromValue(detail));
    line->setToolTip(0, item->Name());
    line->setFlags(Qt::NoItemFlags);
    row->addChild(line);
    if (IsWideControl(item->ControlType())) {
        // A spanned line shows its first column only, across the whole width.
        m_d->SpanFirstColumn(line);
        setItemWidget(line, 0, detail);
    } else {
        auto* filler = new QWidget();
        filler->setStyleSheet(QStringLiteral("background-color: rgb(77, 77, 77);"
                                             "border-style: solid;"
                                             "border-left-width: 1px;"
                                             "border-bottom-width: 1px;"
                                             "border-color: rgb(64,64,64);"));
        line->setData(3, Qt::UserRole, QVariant::fromValue(filler));
        setItemWidget(line, 0, filler);
        setItemWidget(line, 1, detail);
    }
}

void PropertyTree::ApplyRowVisibility(const TreeItemPtr& item, QTreeWidgetItem* row, bool visible) {
    if (itemWidget(row, 0) != nullptr || m_d->awaiting.contains(row)) {
        row->setHidden(!visible);
        return;
    }
    if (item->Children().isEmpty() && row->childCount() == 0) {
        row->setHidden(true);
    } else {
        row->setSizeHint(0, QSize(0, 0));
        row->setSizeHint(1, QSize(0, 0));
    }
}

void PropertyTree::ApplyPendingSpans() {
    if (m_d->addingDepth > 0 || m_d->spansHeld || m_d->pendingSpans.isEmpty())
        return;
    for (QTreeWidgetItem* row : std::exchange(m_d->pendingSpans, {}))
        row->setFirstColumnSpanned(true);
    // The spans came after the layout that placed the rows' widgets: place them again.
    scheduleDelayedItemsLayout();
}

void PropertyTree::HoldSpans(bool held) {
    m_d->spansHeld = held;
    ApplyPendingSpans();
}

void PropertyTree::UpdateExpandButtonOf(QTreeWidgetItem* row) {
    if (row == nullptr || row == invisibleRootItem())
        return;
    if (auto* widget = qobject_cast<PropertyTreeWidget*>(itemWidget(row, 0)))
        widget->UpdateExpandButton();
}

void PropertyTree::AddItem(const TreeItemPtr& item) {
    struct Adding {
        PropertyTree& tree;
        Private& d;
        Adding(PropertyTree& t, Private& p) : tree(t), d(p) { ++d.addingDepth; }
        ~Adding() {
            if (--d.addingDepth == 0)
                tree.ApplyPendingSpans();
        }
    } adding(*this, *m_d);
    const std::uint32_t bit =
        m_d->mode == ListMode ? TreeItem::ShownInListTree : TreeItem::ShownInControlsTree;
    if (!item || !(item->RowOptions() & bit))
        return;
    const kcore::KtID id = item->ObjectID();
    const TreeItemPtr top = item->TopLevelItem().lock();
    QTreeWidgetItem* parentRow = ParentRow(item);
    if (parentRow == nullptr)
        return;
    if (m_d->deferConstruction && parentRow != invisibleRootItem() && !parentRow->isExpanded())
        return;

    const int type = item->ObjectType();
    // Clips, transitions and layers are the objects whose subtrees a controls tree keeps built.
    if (m_d->mode == ControlsMode &&
        CodeIn(type, {{DataTypeVisualObject, DataTypeTransition}, {DataTypeAssetLayer, DataTypeTextLayer}})) {
        m_d->builtObjects.removeOne(item);
        m_d->builtObjects.append(item);
        if (m_d->builtObjects.size() > kMaximumBuiltObjects) {
            // The object shown is never the one trimmed.
            for (int i = 0; i < m_d->builtObjects.size(); ++i) {
                const TreeItemPtr oldest = m_d->builtObjects.at(i);
                if (oldest == m_d->currentObject || oldest == item)
                    continue;
                m_d->builtObjects.removeAt(i);
                qDebug().noquote() << QStringLiteral("Destroying tree for object ") +
                                          QString::fromStdString(oldest->ObjectID().ToStdString());
                RemoveItem(oldest);
                break;
            }
        }
    }

    QTreeWidgetItem* row = m_d->rows.value(id, nullptr);
    bool isNew = false;
    if (row == nullptr) {
        row = CreateRow(item);
        if (item->ControlType() == TreeItem::ControlColor ||
            item->ControlType() == TreeItem::ControlColorChannel)
            m_d->colorRows.append(id);
        else if (item->ControlType() == TreeItem::ControlHistogramLevels)
            m_d->histogramRows.append(id);
        const int index = item->Row();
        if (index < parentRow->childCount())
            parentRow->insertChild(index, row);
        else
            parentRow->addChild(row);
        if (type != DataTypeFieldRow && type != DataTypePropertyRow)
            m_d->SpanFirstColumn(row);
        isNew = true;
        m_d->rows.insert(id, row);
    }

    QWidget* existing = m_d->titleWidgets.value(id, nullptr);
    PropertyTreeWidget* rowWidget = qobject_cast<PropertyTreeWidget*>(existing);
    bool gotWideLine = false;
    const bool awaits = m_d->awaiting.contains(row) || (isNew && DefersRowWidget(item));
    if (awaits) {
        m_d->deferred.insert(id, item);
        m_d->awaiting.insert(row);
        ScheduleRowWidgets();
    } else if (rowWidget != nullptr) {
        rowWidget->SetName(item->Name());
        rowWidget->SetControlMode(item->ControlMode());
    } else if (existing == nullptr) {
        rowWidget = MakeRowWidgets(item, row, gotWideLine);
    }

    const bool visible =
        m_d->mode == ControlsMode ? item->IsVisible() && top && top == m_d->currentObject : item->IsVisible();
    ApplyRowVisibility(item, row, visible);

    if (isNew) {
        if (m_d->mode == ControlsMode) {
            if (gotWideLine)
                row->setExpanded(true);
        } else if (item->IsExpanded()) {
            row->setExpanded(true);
        }
        UpdateExpandButtonOf(row->parent());
    }
    if (!awaits && rowWidget == nullptr && type != DataTypeFieldRow && type != DataTypePropertyRow &&
        type != kControlLineObjectType)
        row->setExpanded(true);
    if (auto* widget = qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(id, nullptr))) {
        widget->UpdateExpandButton();
        widget->UpdateResetButton();
        widget->SetExpandButtonChecked(row->isExpanded());
    }
    const QList<TreeItemPtr> children = item->Children();
    for (const TreeItemPtr& child : children)
        AddItem(child);
}

PropertyTreeWidget* PropertyTree::MakeRowWidgets(const TreeItemPtr& item, QTreeWidgetItem* row,
                                                 bool& gotWideLine) {
    const kcore::KtID id = item->ObjectID();
    const int type = item->ObjectType();
    PropertyTreeWidget* rowWidget = CreateRowWidget(item, row, nullptr);
    if (rowWidget == nullptr)
        return nullptr;
    rowWidget->SetName(item->Name());
    rowWidget->SetControlMode(item->ControlMode());
    if (type == DataTypeFieldRow || type == DataTypePropertyRow) {
        auto* title = new PropertyTreeTitleWidget(rowWidget, item, row, m_d->mode);
        if (type == DataTypePropertyRow)
            title->installEventFilter(this);
        setItemWidget(row, 0, title);
        setItemWidget(row, 1, rowWidget);
        if (auto* cell = qobject_cast<PropertyTreeControlWidget*>(rowWidget)) {
            if (QWidget* detail = cell->DetailWidget()) {
                AddControlLine(item, row, detail);
                gotWideLine = IsWideControl(item->ControlType());
            }
        }
        m_d->titleWidgets.insert(id, title);
        m_d->valueWidgets.insert(id, rowWidget);
    } else {
        m_d->titleWidgets.insert(id, rowWidget);
        setItemWidget(row, 0, rowWidget);
    }
    ++m_d->rowWidgetsVersion;
    return rowWidget;
}

void PropertyTree::MakeAwaitedRowWidget(QTreeWidgetItem* row) {
    if (!m_d->awaiting.remove(row))
        return;
    const kcore::KtID id = RowID(row);
    const TreeItemPtr item = m_d->deferred.value(id);
    if (!item)
        return;
    bool gotWideLine = false;
    PropertyTreeWidget* rowWidget = MakeRowWidgets(item, row, gotWideLine);
    if (rowWidget == nullptr) {
        // It has no widget after all: a row of its own kind without one.
        m_d->deferred.remove(id);
        const TreeItemPtr top = item->TopLevelItem().lock();
        ApplyRowVisibility(item, row,
                           m_d->mode == ControlsMode ? item->IsVisible() && top && top == m_d->currentObject
                                                     : item->IsVisible());
        if (item->ObjectType() != DataTypeFieldRow && item->ObjectType() != DataTypePropertyRow)
            row->setExpanded(true);
        return;
    }
    const TreeItem::Control control = item->ControlType();
    if ((control == TreeItem::ControlColor || control == TreeItem::ControlColorChannel) &&
        !m_d->colorRows.contains(id))
        m_d->colorRows.append(id);
    else if (control == TreeItem::ControlHistogramLevels && !m_d->histogramRows.contains(id))
        m_d->histogramRows.append(id);
    auto* title = qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(id, nullptr));
    if (title != nullptr) {
        title->UpdateExpandButton();
        title->UpdateResetButton();
        title->SetExpandButtonChecked(row->isExpanded());
        title->SetHighlighted(m_d->highlightedOwners.contains(id));
    }
    RefreshItem(item);
}

void PropertyTree::ReleaseRowWidget(QTreeWidgetItem* row) {
    const kcore::KtID id = RowID(row);
    if (!m_d->deferred.contains(id) || m_d->awaiting.contains(row))
        return;
    RevertRowInteraction(id);
    m_d->titleWidgets.remove(id);
    m_d->valueWidgets.remove(id);
    ++m_d->rowWidgetsVersion;
    for (int column = 0; column < columnCount(); ++column)
        removeItemWidget(row, column);
    m_d->awaiting.insert(row);
}

void PropertyTree::ScheduleRowWidgets() {
    if (!m_d->rowWidgets) {
        RowWidgetsInView::Rows rows;
        rows.settled = [this](QTreeWidgetItem* row) { return !m_d->awaiting.contains(row); };
        rows.make = [this](QTreeWidgetItem* row) { MakeAwaitedRowWidget(row); };
        rows.releasable = [this] {
            QList<std::pair<QTreeWidgetItem*, QWidget*>> held;
            QWidget* focus = QApplication::focusWidget();
            for (auto it = m_d->deferred.constBegin(); it != m_d->deferred.constEnd(); ++it) {
                QTreeWidgetItem* row = m_d->rows.value(it.key(), nullptr);
                QWidget* title = m_d->titleWidgets.value(it.key(), nullptr);
                if (row == nullptr || title == nullptr || m_d->awaiting.contains(row))
                    continue;
                // A row with a control line keeps its widgets: the line's widget is its cell's.
                bool line = false;
                for (int i = 0; i < row->childCount() && !line; ++i)
                    line = row->child(i)->type() == kControlLineType;
                QWidget* value = m_d->valueWidgets.value(it.key(), nullptr);
                if (line ||
                    (focus != nullptr && value != nullptr && (value == focus || value->isAncestorOf(focus))))
                    continue;
                held.append({row, title});
            }
            return held;
        };
        rows.release = [this](QTreeWidgetItem* row) { ReleaseRowWidget(row); };
        m_d->rowWidgets =
            std::make_unique<RowWidgetsInView>(this, std::move(rows), RowWidgetsInView::kDefaultSpare);
    }
    m_d->rowWidgets->Schedule();
}

void PropertyTree::RevertRowInteraction(const kcore::KtID& id) {
    if (auto* cell = qobject_cast<PropertyTreeControlWidget*>(m_d->valueWidgets.value(id, nullptr)))
        cell->RevertInteraction();
}

void PropertyTree::RemoveItem(const TreeItemPtr& item) {
    if (!item)
        return;
    const QList<TreeItemPtr> children = item->Children();
    for (const TreeItemPtr& child : children)
        RemoveItem(child);
    const kcore::KtID id = item->ObjectID();
    QTreeWidgetItem* row = m_d->rows.value(id, nullptr);
    if (row == nullptr)
        return;
    RevertRowInteraction(id);
    QTreeWidgetItem* parentRow = row->parent() != nullptr ? row->parent() : invisibleRootItem();
    m_d->rows.remove(id);
    m_d->deferred.remove(id);
    m_d->awaiting.remove(row);
    m_d->titleWidgets.remove(id);
    m_d->valueWidgets.remove(id);
    ++m_d->rowWidgetsVersion;
    m_d->builtObjects.removeOne(item);
    m_d->colorRows.removeAll(id);
    m_d->histogramRows.removeAll(id);
    if (m_d->currentObject == item)
        m_d->currentObject.reset();
    // A row that goes before its span was applied, or its control line, must not be spanned.
    m_d->pendingSpans.removeIf([row](QTreeWidgetItem* r) { return r == row || r->parent() == row; });
    parentRow->removeChild(row);
    new DelayedDelete(row);
    if (parentRow != invisibleRootItem())
        if (auto* widget =
                qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(RowID(parentRow), nullptr)))
            widget->UpdateExpandButton();
}

void PropertyTree::MoveItem(const TreeItemPtr& item) {
    if (!item)
        return;
    QTreeWidgetItem* row = m_d->rows.value(item->ObjectID(), nullptr);
    if (row == nullptr)
        return;
    ++m_d->rowWidgetsVersion;
    QTreeWidgetItem* oldParent = row->parent() != nullptr ? row->parent() : invisibleRootItem();
    UpdateExpandButtonOf(oldParent);
    QTreeWidgetItem* newParent = ParentRow(item);
    if (newParent == nullptr) {
        RemoveItem(item);
        return;
    }
    struct RowState {
        bool spanned = false;
        bool hidden = false;
        bool expanded = false;
    };
    QHash<kcore::KtID, RowState> states;
    ForEachRow(row, [&](QTreeWidgetItem* r) {
        for (int column = 0; column < columnCount(); ++column)
            if (QWidget* widget = itemWidget(r, column))
                editorDestroyed(widget);
        states.insert(RowID(r), RowState{r->isFirstColumnSpanned(), r->isHidden(), r->isExpanded()});
    });
    oldParent->removeChild(row);
    const int index = item->Row();
    if (index < newParent->childCount())
        newParent->insertChild(index, row);
    else
        newParent->addChild(row);
    UpdateExpandButtonOf(newParent);
    ForEachRow(row, [&](QTreeWidgetItem* r) {
        const kcore::KtID id = RowID(r);
        const RowState state = states.value(id);
        r->setFirstColumnSpanned(state.spanned);
        if (r->type() == kControlLineType) {
            auto* detail = r->data(4, Qt::UserRole).value<QWidget*>();
            auto* filler = r->data(3, Qt::UserRole).value<QWidget*>();
            if (filler != nullptr) {
                setItemWidget(r, 0, filler);
                setItemWidget(r, 1, detail);
            } else {
                setItemWidget(r, 0, detail);
            }
        } else {
            if (QWidget* title = m_d->titleWidgets.value(id, nullptr))
                setItemWidget(r, 0, title);
            if (QWidget* value = m_d->valueWidgets.value(id, nullptr))
                setItemWidget(r, 1, value);
        }
        r->setHidden(state.hidden);
        r->setExpanded(state.expanded);
    });
}

void PropertyTree::Clear() {
    SignalBlocker blocker(this);
    for (const kcore::KtID& id : m_d->valueWidgets.keys())
        RevertRowInteraction(id);
    QList<QWidget*> widgets = m_d->titleWidgets.values();
    for (PropertyTreeWidget* widget : m_d->valueWidgets)
        widgets.append(widget);
    for (QWidget* widget : widgets) {
        // The view forgets the widget first, so that clearing the rows does not release it again.
        editorDestroyed(widget);
        delete widget;
    }
    m_d->rows.clear();
    m_d->deferred.clear();
    m_d->awaiting.clear();
    m_d->pendingSpans.clear();
    m_d->titleWidgets.clear();
    m_d->valueWidgets.clear();
    ++m_d->rowWidgetsVersion;
    m_d->builtObjects.clear();
    m_d->colorRows.clear();
    m_d->histogramRows.clear();
    m_d->currentObject.reset();
    clear();
}

void PropertyTree::UpdateRowVisibility(const TreeItemPtr& item, bool visible) {
    if (!item)
        return;
    if (QTreeWidgetItem* row = m_d->rows.value(item->ObjectID(), nullptr))
        ApplyRowVisibility(item, row, item->IsVisible() && visible);
}

void PropertyTree::SetSubtreeVisible(const TreeItemPtr& item, bool visible) {
    if (!item)
        return;
    UpdateRowVisibility(item, visible);
    for (const TreeItemPtr& child : item->Children())
        SetSubtreeVisible(child, visible);
}

void PropertyTree::SetCurrentObjectItem(const TreeItemPtr& item) {
    m_d->currentObject = item;
    for (const TreeItemPtr& built : m_d->builtObjects)
        if (built != item)
            SetSubtreeVisible(built, false);
    SetSubtreeVisible(item, true);
}

void PropertyTree::ClearCurrentObjectItem() {
    m_d->currentObject.reset();
}

void PropertyTree::SetColorBitDepth(int depth) {
    for (int i = m_d->colorRows.size() - 1; i >= 0; --i) {
        auto* cell =
            qobject_cast<PropertyTreeControlWidget*>(m_d->valueWidgets.value(m_d->colorRows.at(i), nullptr));
        if (cell == nullptr) {
            m_d->colorRows.removeAt(i);
            continue;
        }
        QWidget* control = dynamic_cast<QWidget*>(cell->ValueControl());
        if (auto* color = qobject_cast<ColorControlWidget*>(control))
            color->SetColorBitDepth(depth);
        else if (auto* channel = qobject_cast<ColorChannelWidget*>(control))
            channel->SetColorBitDepth(depth);
    }
}

void PropertyTree::SetHistogramControlValue(const TreeItemPtr& item, int kind, const QVariant& value) {
    if (!item)
        return;
    auto* cell = qobject_cast<PropertyTreeControlWidget*>(m_d->valueWidgets.value(item->ObjectID(), nullptr));
    auto* levels = cell != nullptr
                       ? qobject_cast<HistogramLevelsWidget*>(dynamic_cast<QWidget*>(cell->ValueControl()))
                       : nullptr;
    if (levels == nullptr)
        return;
    if (kind == PluginHostServices::DataCodeInteger) {
        levels->SetChannel(value.toInt());
    } else if (kind == PluginHostServices::DataCodeHistogram) {
        const auto data = value.value<PluginHostServices::HistogramDataPtr>();
        if (data)
            levels->SetHistogram(*data);
    }
}

void PropertyTree::SlotItemExpansionChanged(QTreeWidgetItem* row) {
    auto* widget = qobject_cast<PropertyTreeWidget*>(itemWidget(row, 0));
    const bool expanded = row->isExpanded();
    if (widget == nullptr) {
        // A row drawn until it comes into view shows its state when its widget is made.
        const TreeItemPtr item = m_d->awaiting.contains(row) ? m_d->deferred.value(RowID(row)) : nullptr;
        if (!item)
            return;
        if (expanded && m_d->deferConstruction) {
            AddItem(item);
            RefreshItem(item);
        }
        ItemExpansionChanged(item, expanded);
        return;
    }
    {
        SignalBlocker blocker(this);
        widget->SetExpandButtonChecked(expanded);
        if (auto* title = qobject_cast<PropertyTreeTitleWidget*>(widget))
            title->SetDetailButtonChecked(expanded);
        widget->repaint();
    }
    const TreeItemPtr item = widget->TreeItem();
    if (QWidget* value = itemWidget(row, 1))
        value->repaint();
    if (expanded && m_d->deferConstruction) {
        AddItem(item);
        RefreshItem(item);
    }
    ItemExpansionChanged(item, expanded);
}

void PropertyTree::scrollContentsBy(int dx, int dy) {
    AbstractTreeWidget::scrollContentsBy(dx, dy);
    scheduleDelayedItemsLayout();
}

bool PropertyTree::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Paint && !m_d->deferred.isEmpty())
        ScheduleRowWidgets();
    return AbstractTreeWidget::viewportEvent(event);
}

Qt::DropActions PropertyTree::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

// --- selection ---------------------------------------------------------------------------------

bool PropertyTree::eventFilter(QObject* watched, QEvent* event) {
    auto* title = qobject_cast<PropertyTreeTitleWidget*>(watched);
    if (title == nullptr || event->type() != QEvent::MouseButtonPress || title->TreeWidgetItem() == nullptr ||
        !(title->TreeWidgetItem()->flags() & Qt::ItemIsSelectable))
        return AbstractTreeWidget::eventFilter(watched, event);
    const kcore::KtID id = title->TreeItem()->ObjectID();
    PropertyTreeLabel* label = title->TitleLabel();
    const QPoint pos = label->mapFrom(title, static_cast<QMouseEvent*>(event)->position().toPoint());
    if (label->TextRect().contains(pos)) {
        m_d->selectedProperties.insert(id);
        return AbstractTreeWidget::eventFilter(watched, event);
    }
    clearSelection();
    m_d->selectedProperties.remove(id);
    return true;
}

void PropertyTree::SlotSelectionChanged() {
    const bool grown =
        !m_d->selectedProperties.isEmpty() && m_d->selectedProperties.size() != selectedItems().size();
    QList<kcore::KtID> properties;
    QSet<kcore::KtID> owners;
    ForEachRow(invisibleRootItem(), [&](QTreeWidgetItem* row) {
        if (!(row->flags() & Qt::ItemIsSelectable))
            return;
        auto* widget = qobject_cast<PropertyTreeWidget*>(itemWidget(row, 0));
        const kcore::KtID id = RowID(row);
        const TreeItemPtr item = widget != nullptr             ? widget->TreeItem()
                                 : m_d->awaiting.contains(row) ? m_d->deferred.value(id)
                                                               : TreeItemPtr();
        if (!item)
            return;
        if (widget != nullptr)
            widget->repaint();
        if (row->isSelected()) {
            if (RowObjectType(row) == DataTypePropertyRow && (m_d->selectedProperties.contains(id) || grown))
                properties.append(id);
            owners.insert(item->OwnerID());
        } else {
            m_d->selectedProperties.remove(id);
        }
    });
    UpdateOwnerHighlight(owners);
    SelectionChanged();
    PropertySelectionChanged(properties);
}

void PropertyTree::UpdateOwnerHighlight(const QSet<kcore::KtID>& owners) {
    SignalBlocker blocker(this);
    for (const kcore::KtID& id : std::as_const(m_d->highlightedOwners))
        if (auto* widget = qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(id, nullptr)))
            widget->SetHighlighted(false);
    for (const kcore::KtID& id : owners)
        if (auto* widget = qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(id, nullptr)))
            widget->SetHighlighted(true);
    m_d->highlightedOwners = owners;
}

void PropertyTree::ApplyModelSelection(const Selection& selection, DataType type, const kcore::KtID& id) {
    if (selection.size() == 1 && !selection.value(DataTypeKeyFrame).isEmpty())
        return;
    UpdatesBlocker updates(this);
    ModelSelectionChanged(selection, type, id);
    SignalBlocker blocker(this);
    clearSelection();
    bool first = true;
    for (auto it = selection.cbegin(); it != selection.cend(); ++it) {
        for (const kcore::KtID& selected : it.value()) {
            QTreeWidgetItem* row = m_d->rows.value(selected, nullptr);
            if (row == nullptr)
                continue;
            if (first) {
                setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
                first = false;
            }
            row->setSelected(true);
        }
    }
    ForEachRow(invisibleRootItem(), [&](QTreeWidgetItem* row) {
        if (!(row->flags() & Qt::ItemIsSelectable) || row->isHidden())
            return;
        if (QWidget* widget = itemWidget(row, 0))
            widget->repaint();
    });
}

std::optional<PropertyTree::Focus> PropertyTree::SelectionFocus(const Selection& selection, DataType type,
                                                                const kcore::KtID& id) const {
    if (type != DataTypeNone)
        return Focus{type, id};
    if (selection.size() != 1)
        return std::nullopt;
    const QList<kcore::KtID>& ids = selection.cbegin().value();
    if (ids.isEmpty() || (ids.size() >= 2 && CurrentObjectItem()))
        return std::nullopt;
    return Focus{selection.cbegin().key(), ids.first()};
}

void PropertyTree::ShowRowSelected(QTreeWidgetItem* row, const TreeItemPtr& item, const CommonModel& model) {
    if (!model.Selection().selection.value(DataType(item->ObjectType())).contains(item->ObjectID()))
        return;
    SignalBlocker blocker(this);
    row->setSelected(true);
}

void PropertyTree::PublishRowSelection(
    CommonModel& model, CommonModel::Observer& observer,
    const std::function<void(const CommonModel::DataRecord&)>& publishing) {
    if (observer.IsBlocked())
        return;
    GuardedCall("Property tree row selection", [&] {
        SignalBlocker quiet(this);
        ObserverBlocker blocker(observer);
        CommonModel::DataRecord record;
        for (QTreeWidgetItem* row : selectedItems())
            record.selection[DataType(row->type() - 1000)].append(RowID(row));
        if (publishing)
            publishing(record);
        model.SetSelection(record);
    });
}

void PropertyTree::SlotCurrentItemChanged(QTreeWidgetItem*, QTreeWidgetItem* previousItem) {
    if (previousItem == nullptr)
        return;
    auto* widget = qobject_cast<PropertyTreeWidget*>(m_d->titleWidgets.value(RowID(previousItem), nullptr));
    if (widget != nullptr && widget->NameWidget() != nullptr && !widget->NameWidget()->isReadOnly())
        widget->NameWidget()->RevertEdit();
}

void PropertyTree::SlotRenameAction() {
    if (!m_d->active || currentItem() == nullptr || selectedItems().size() != 1)
        return;
    // A row selected out of view comes into view with its widget for the edit.
    QTreeWidgetItem* row = selectedItems().first();
    scrollToItem(row);
    PropertyTreeWidget* widget = EnsureRowWidget(RowID(row));
    if (widget != nullptr && widget->NameWidget() != nullptr)
        widget->NameWidget()->StartEditing(InLineEdit::Edit | InLineEdit::SelectAll);
}

void PropertyTree::SlotItemDoubleClicked(QTreeWidgetItem* item, int) {
    SlotSelectionChanged();
    if (m_d->mode == ListMode || item == nullptr)
        return;
    if (!IsLayerType(RowObjectType(item)) && item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
}

void PropertyTree::SetActive(bool active) {
    UpdatesBlocker updates(this);
    m_d->active = active;
    ForEachRow(invisibleRootItem(), [&](QTreeWidgetItem* row) {
        if (!(row->flags() & Qt::ItemIsSelectable) || row->isHidden())
            return;
        for (int column = 0; column < columnCount(); ++column)
            if (QWidget* widget = itemWidget(row, column))
                widget->repaint();
    });
}

// --- drag and drop -----------------------------------------------------------------------------

QMimeData* PropertyTree::CreateDragMimeData() {
    auto* mime = new QMimeData();
    const QList<QTreeWidgetItem*> selected = [this] {
        QList<QTreeWidgetItem*> rows;
        ForEachRow(invisibleRootItem(), [&](QTreeWidgetItem* row) {
            if (row->isSelected())
                rows.append(row);
        });
        return rows;
    }();
    const auto addGroup = [&](const DragGroup& group) {
        QList<int> typeOrder;
        QHash<int, QList<kcore::KtID>> ids;
        for (QTreeWidgetItem* row : selected) {
            const int type = RowObjectType(row);
            if (!group.types.contains(type))
                continue;
            if (!ids.contains(type))
                typeOrder.append(type);
            ids[type].append(RowID(row));
        }
        if (ids.isEmpty())
            return false;
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_6);
        for (int type : typeOrder) {
            const QList<kcore::KtID>& list = ids[type];
            stream << static_cast<quint32>(list.size());
            for (const kcore::KtID& id : list)
                stream << static_cast<qint32>(type) << QString::fromStdString(id.ToStdString());
        }
        mime->setData(DragMimeType(group.kind), bytes);
        mime->setText(QString::fromStdString(m_d->treeId.ToStdString()));
        return true;
    };
    if (addGroup(kLayers) || addGroup(kMasks))
        return mime;
    addGroup(kVisualEffects);
    addGroup(kAudioEffects);
    for (const DragGroup& group : kParticleGroups)
        if (addGroup(group))
            return mime;
    if (!mime->formats().isEmpty())
        return mime;
    delete mime;
    return nullptr;
}

void PropertyTree::startDrag(Qt::DropActions) {
    QTreeWidgetItem* row = itemAt(viewport()->mapFromGlobal(QCursor::pos()));
    if (row == nullptr || !(row->flags() & Qt::ItemIsDragEnabled))
        return;
    QMimeData* mime = CreateDragMimeData();
    if (mime == nullptr)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void PropertyTree::ShowDropIndicatorOf(DropManager* manager) {
    connect(manager, &DropManager::SignalDragMoved, this, &PropertyTree::SlotShowDropIndicator);
    connect(manager, &DropManager::SignalDragAccepted, this, &PropertyTree::SlotHideDropIndicator);
    connect(manager, &DropManager::SignalDragRejected, this, &PropertyTree::SlotHideDropIndicator);
}

void PropertyTree::SlotShowDropIndicator(const DropManager::DropData& data) {
    const QPoint pos = viewport()->mapFromGlobal(data.IndicatorPosition);
    m_d->dropIndicator->raise();
    m_d->dropIndicator->setGeometry(1, static_cast<int>(pos.y() - 5.5), viewport()->width() - 1, 11);
    m_d->dropIndicator->show();
}

void PropertyTree::SlotHideDropIndicator() {
    m_d->dropIndicator->hide();
}

} // namespace oxel::ui::common
