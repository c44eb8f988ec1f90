/*
 * Builds the common part of a tree row: from the item's object type and the tree mode it decides
 * on indent, expand button, editable or fixed name and reset button, and lays them out from left
 * to right. Types that match no case get an empty layout, which a subclass can fill through
 * RowLayout. Button clicks go to the tree item or out as SignalResetGroup. Mouse events are
 * filtered by the tree item's flags before they can travel on to the tree.
 */
#include <propertytree/PropertyTreeWidget.h>

#include <kit/AbstractControl.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/PropertyTreeLabel.h>
#include <propertytree/TreeItemHelpers.h>

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

namespace oxel::ui::common {

// The item is held through its TreeItemPtr; the tree and the tree item are plain pointers that may
// be null, so methods test them before use. The widgets are children of the row and stay null when
// its type does not call for them.
struct PropertyTreeWidget::Private {
    QTreeWidget* tree = nullptr;
    QWidget* owner = nullptr;
    TreeItemPtr item;
    QTreeWidgetItem* treeItem = nullptr;
    QHBoxLayout* layout = nullptr;
    PropertyTreeLabel* nameLabel = nullptr;
    PropertyTreeInlineEdit* nameEdit = nullptr;
    ToolButton* expandButton = nullptr;
    ToolButton* resetButton = nullptr;
    int treeMode = 1000;
};

namespace {

// The object rows with a name the user edits: masks, emitter systems, particle systems,
// deflectors, forces, free particle systems and effects.
bool IsRenamedObjectRow(int type) {
    return CodeIn(type, {DataTypeMask,
                         DataTypeEmitterSystem,
                         DataTypeParticleSystem,
                         {DataTypeDeflector, DataTypeFreeParticleSystem},
                         DataTypeVisualEffect,
                         DataTypeAudioEffect});
}

// The rows with a fixed name under their object: the particle effect's parts and the group and
// container rows.
bool IsLabelledPartRow(int type) {
    return CodeIn(type, {DataTypeEmitterShape,
                         DataTypeDirectionStrategy,
                         {DataTypeDeflectorCollider, DataTypeForceStrategy},
                         DataTypeLayerPropertiesGroup,
                         {DataTypeMasksGroup, DataTypeMobileEmittersGroup},
                         DataTypeTracksGroup});
}

// The parents under which a transition, 3D effect or property group row offers a reset.
bool IsResettingParent(int type) {
    return CodeIn(type, {DataTypeNone,
                         DataTypeVisualObject,
                         DataTypeAudioObject,
                         {DataTypeAssetLayer, DataTypeTextLayer},
                         DataTypeEffect3D,
                         DataTypeAudioEffect});
}

// The disabled pictures are the right arrow in both states, so a row without children never looks
// expanded. NoFocus leaves the keyboard focus where it was when the button is pressed.
ToolButton* MakeExpandButton() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/Icons/16/arrow_down.png"), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral(":/Icons/16/arrow_right.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Icons/16/arrow_right_disabled.png"), QSize(), QIcon::Disabled, QIcon::On);
    icon.addFile(QStringLiteral(":/Icons/16/arrow_right_disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
    auto* button = new ToolButton(icon, ToolButton::NoBackground | ToolButton::Checkable, QSize(20, 19), 0,
                                  BorderGreyColor());
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(PropertyTreeWidget::tr("Toggle Item Expansion"));
    return button;
}

// Starts disabled, and becomes usable only when UpdateResetButton finds that the item allows it.
ToolButton* MakeResetButton() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/Icons/16/reset.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Icons/16/reset_pressed.png"), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral(":/Icons/16/reset_disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(QStringLiteral(":/Icons/16/reset_over.png"), QSize(), QIcon::Active, QIcon::Off);
    auto* button = new ToolButton(icon, ToolButton::NoBackground, QSize(20, 19), 0, BorderGreyColor());
    button->setEnabled(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(PropertyTreeWidget::tr("Reset To Defaults"));
    return button;
}

} // namespace

// The item must not be null, as it is read here without a test. A null treeItem is accepted and
// leaves the row without a tree.
PropertyTreeWidget::PropertyTreeWidget(const TreeItemPtr& item, QTreeWidgetItem* treeItem, int treeMode,
                                       QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    // The tree is looked up once, so the tree item has to be in its tree before the row widget is
    // made; otherwise TreeWidget() stays null and selection does nothing.
    m_d->tree = treeItem != nullptr ? treeItem->treeWidget() : nullptr;
    m_d->owner = this;
    m_d->item = item;
    m_d->treeItem = treeItem;
    m_d->treeMode = treeMode;
    m_d->layout = new QHBoxLayout(this);
    m_d->layout->setContentsMargins(0, 0, 0, 0);
    m_d->layout->setSpacing(0);
    setAutoFillBackground(true);
    setFixedHeight(20);

    const int depth = Depth(treeItem);
    // At depth 1 a row in list mode is indented by 40, in the other modes by 20.
    const int indent = treeMode == TreeModeList ? 20 * (depth + 1) : 20 * depth;
    const int type = item->ObjectType();

    bool expand = false, nameEdit = false, nameLabel = false, reset = false;
    // -1 means that no spacing is added. Layer rows keep it, so their expand button sits at the
    // left edge whatever their depth.
    int spacing = -1;
    if (IsLayerType(type)) {
        expand = nameEdit = true;
    } else if (IsRenamedObjectRow(type)) {
        spacing = indent;
        expand = nameEdit = true;
        reset = treeMode == TreeModeControls;
    } else if (type == DataTypeTransition || type == DataTypeEffect3D || type == DataTypePropertyGroup) {
        spacing = indent;
        expand = nameLabel = true;
        if (treeMode == TreeModeControls) {
            // The parent is reached through a weak pointer, so an item with no living parent gets
            // no reset button.
            const TreeItemPtr parentItem = item->Parent().lock();
            reset = parentItem && IsResettingParent(parentItem->ObjectType());
        }
    } else if (type == DataTypeTrackingPoint) {
        spacing = indent;
        expand = nameLabel = true;
        reset = treeMode == TreeModeControls;
    } else if (type == DataTypeTracker) {
        spacing = indent;
        expand = nameEdit = true;
    } else if (type == DataTypeParticleSystemLifeTime) {
        // This row has no expand button. The extra 20 stands in for the button's width, so its
        // name lines up with those of its neighbours: at depth 1 in a panel, 40 of spacing equals
        // 20 plus a button.
        spacing = indent + 20;
        nameLabel = true;
    } else if (IsLabelledPartRow(type)) {
        spacing = indent;
        expand = nameLabel = true;
    }

    if (spacing >= 0)
        m_d->layout->addSpacing(spacing);
    if (expand) {
        m_d->expandButton = MakeExpandButton();
        connect(m_d->expandButton, &QAbstractButton::clicked, this,
                &PropertyTreeWidget::SlotExpansionChanged);
        m_d->layout->addWidget(m_d->expandButton, 0);
    }
    // No case above sets both nameEdit and nameLabel. SetHighlighted relies on this, as it passes
    // the state to just one of them.
    if (nameEdit) {
        m_d->nameEdit = new PropertyTreeInlineEdit(this);
        // This is a placeholder. SetName does nothing in this class, so the real name must be set
        // on the edit itself or by an override.
        m_d->nameEdit->SetText(QStringLiteral("<No Data>"));
        m_d->layout->addWidget(m_d->nameEdit, 0);
    }
    if (nameLabel) {
        m_d->nameLabel = new PropertyTreeLabel(item->Name(), HeadingFont(12), this);
        m_d->nameLabel->SetColor(QColor(255, 255, 255, 192), true);
        m_d->layout->addWidget(m_d->nameLabel, 0);
        // Lets eventFilter see presses on the label before the label does.
        m_d->nameLabel->installEventFilter(this);
    }
    if (reset) {
        m_d->resetButton = MakeResetButton();
        connect(m_d->resetButton, &QAbstractButton::clicked, this, &PropertyTreeWidget::SlotResetGroup);
        m_d->layout->addWidget(m_d->resetButton, 0);
    }
}

PropertyTreeWidget::~PropertyTreeWidget() = default;

void PropertyTreeWidget::SetName(const QString&) {}

void PropertyTreeWidget::SetControlMode(int) {}

// Asks the model item, not the tree widget item, so children count even when no rows exist for
// them yet.
bool PropertyTreeWidget::HasChildren() const {
    return !m_d->item->Children().isEmpty();
}

void PropertyTreeWidget::SetHighlighted(bool highlighted) {
    if (m_d->nameEdit != nullptr)
        m_d->nameEdit->SetHighlighted(highlighted);
    else if (m_d->nameLabel != nullptr)
        m_d->nameLabel->SetHighlighted(highlighted);
}

// The method has the same name as the item class. Inside row classes the bare name finds the
// method, and the class is found only in front of "::", as in TreeItem::Control.
const TreeItemPtr& PropertyTreeWidget::TreeItem() const {
    return m_d->item;
}

QHBoxLayout* PropertyTreeWidget::RowLayout() const {
    return m_d->layout;
}

QTreeWidgetItem* PropertyTreeWidget::TreeWidgetItem() const {
    return m_d->treeItem;
}

QTreeWidget* PropertyTreeWidget::TreeWidget() const {
    return m_d->tree;
}

PropertyTreeLabel* PropertyTreeWidget::NameLabel() const {
    return m_d->nameLabel;
}

PropertyTreeInlineEdit* PropertyTreeWidget::NameWidget() const {
    return m_d->nameEdit;
}

ToolButton* PropertyTreeWidget::ExpandButton() const {
    return m_d->expandButton;
}

ToolButton* PropertyTreeWidget::ResetButton() const {
    return m_d->resetButton;
}

int PropertyTreeWidget::TreeMode() const {
    return m_d->treeMode;
}

// setChecked does not emit clicked, so the button can follow the tree's expansion without
// SlotExpansionChanged running in return.
void PropertyTreeWidget::SetExpandButtonChecked(bool checked) {
    if (m_d->expandButton != nullptr)
        m_d->expandButton->setChecked(checked);
}

// The button keeps its last state until this runs, so call it after the item's children have
// changed.
void PropertyTreeWidget::UpdateExpandButton() {
    if (m_d->expandButton != nullptr)
        m_d->expandButton->setEnabled(HasChildren());
}

void PropertyTreeWidget::UpdateResetButton() {
    if (m_d->resetButton != nullptr)
        m_d->resetButton->setEnabled(m_d->item->IsAnimatable());
}

// Looks in column 0 of the parent item. The result is null for a top-level row and when the widget
// there is not a property row.
PropertyTreeWidget* PropertyTreeWidget::ParentRowWidget() const {
    if (m_d->tree == nullptr || m_d->treeItem == nullptr || m_d->treeItem->parent() == nullptr)
        return nullptr;
    return qobject_cast<PropertyTreeWidget*>(m_d->tree->itemWidget(m_d->treeItem->parent(), 0));
}

void PropertyTreeWidget::SlotExpansionChanged(bool isExpanded) {
    if (m_d->treeItem != nullptr)
        m_d->treeItem->setExpanded(isExpanded);
}

void PropertyTreeWidget::SelectRow() {
    QTreeWidgetItem* row = m_d->treeItem;
    // An already selected row is left alone, which keeps a multiple selection whole. A row that
    // cannot be selected returns before clearSelection, so the present selection survives.
    if (row == nullptr || m_d->tree == nullptr || !(row->flags() & Qt::ItemIsSelectable) || row->isSelected())
        return;
    m_d->tree->clearSelection();
    row->setSelected(true);
}

void PropertyTreeWidget::SlotResetGroup() {
    // Comes before the signal, so a receiver that reads the selection finds this row in it,
    // provided the row is selectable.
    SelectRow();
    emit SignalResetGroup();
}

// Returning true here ends the event, while QWidget's own handlers ignore mouse events and so let
// them pass to the tree's viewport. Presses on rows that are not selectable and moves on rows that
// cannot be dragged therefore never reach the tree. Without a tree item the flags are empty and
// both kinds are held back.
bool PropertyTreeWidget::event(QEvent* event) {
    const Qt::ItemFlags flags = m_d->treeItem != nullptr ? m_d->treeItem->flags() : Qt::ItemFlags();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!(flags & Qt::ItemIsSelectable))
            return true;
        break;
    case QEvent::MouseMove:
        if (!(flags & Qt::ItemIsDragEnabled))
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PropertyTreeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_d->nameLabel && event->type() == QEvent::MouseButtonPress && m_d->treeItem != nullptr &&
        (m_d->treeItem->flags() & Qt::ItemIsSelectable)) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // With a text rectangle from x 0 to 49, a press at x 60 clears the selection and stops
        // here, so neither the label nor the tree can select the row. A press at x 30 goes on as
        // usual.
        if (!m_d->nameLabel->TextRect().contains(pos)) {
            if (m_d->tree != nullptr)
                m_d->tree->clearSelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyTreeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, QColor(70, 70, 70, 255));
    painter.setPen(BorderGreyColor());
    // bottom() is the last pixel row inside the widget, 19 for the fixed height of 20, so the
    // separator is not clipped.
    painter.drawLine(0, r.bottom(), r.width(), r.bottom());
    painter.drawLine(0, r.top(), 0, r.bottom());
}

} // namespace oxel::ui::common
