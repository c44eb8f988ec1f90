/*
 * Builds the name cell of a property row on top of the base row's layout: a detail button or an
 * equal gap, an indent, a keyframe toggle or a substitute picture, then the name. Which buttons
 * exist is settled once in the constructor from the item's options and the value cell, so the
 * value cell has to be built first. Clicks travel from here to the value cell or the tree item,
 * while SetKeyFrameState and SetDetailButtonChecked bring the state back to the buttons.
 */
#include <propertytree/PropertyTreeTitleWidget.h>

#include <kit/Icon.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/UiTheme.h>
#include <propertytree/PropertyTreeControlWidget.h>
#include <propertytree/PropertyTreeLabel.h>
#include <propertytree/TreeItemHelpers.h>

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <initializer_list>

namespace oxel::ui::common {

// The widgets in here belong to the Qt parent chain, not to this struct. controlRow is a plain
// pointer to the row's other cell, which must stay alive as long as this cell can be clicked or
// painted.
struct PropertyTreeTitleWidget::TitlePrivate {
    QWidget* controlRow = nullptr;
    PropertyTreeLabel* label = nullptr;
    ToolButton* keyFrameToggle = nullptr;
    ToolButton* detailButton = nullptr;
    Icon* notAnimatable = nullptr;
    QIcon toggleIcon;
    QIcon keyFrameOnFrameIcon;
};

namespace {

// Gives null for a null pointer and for a control row of another class, so callers must check the
// result.
PropertyTreeControlWidget* ValueCell(QWidget* controlRow) {
    return qobject_cast<PropertyTreeControlWidget*>(controlRow);
}

struct IconFile {
    const char* path;
    QIcon::Mode mode;
    QIcon::State state;
};

QIcon MakeIcon(std::initializer_list<IconFile> files) {
    QIcon icon;
    for (const IconFile& file : files)
        icon.addFile(QString::fromLatin1(file.path), QSize(), file.mode, file.state);
    return icon;
}

// Every title row shows the same few icons: each is made once, on the first row that needs it, and
// shared by all (never destroyed, as the pixmaps must not outlive the application object).
const QIcon& KeyFrameOnFrameIcon() {
    // There are pictures for the On state only, so this icon is meant for a checked toggle;
    // SetKeyFrameState keeps to that.
    static const QIcon* icon = new QIcon(MakeIcon({
        {":/Icons/16/keyframe_on_frame.png", QIcon::Normal, QIcon::On},
        {":/Icons/16/keyframe_on_frame_hover.png", QIcon::Active, QIcon::On},
    }));
    return *icon;
}

const QIcon& DetailIcon() {
    static const QIcon* icon = new QIcon(MakeIcon({
        {":/Icons/16/detailed_display_on.png", QIcon::Normal, QIcon::On},
        {":/Icons/16/detailed_display_off.png", QIcon::Normal, QIcon::Off},
    }));
    return *icon;
}

// A disabled toggle shows the off picture even while it is checked.
const QIcon& KeyFrameToggleIcon() {
    static const QIcon* icon = new QIcon(MakeIcon({
        {":/Icons/16/keyframes_on.png", QIcon::Normal, QIcon::On},
        {":/Icons/16/keyframes_on_hover.png", QIcon::Active, QIcon::On},
        {":/Icons/16/keyframes_off.png", QIcon::Normal, QIcon::Off},
        {":/Icons/16/keyframes_off_hover.png", QIcon::Active, QIcon::Off},
        {":/Icons/16/keyframes_off.png", QIcon::Disabled, QIcon::On},
        {":/Icons/16/keyframes_off.png", QIcon::Disabled, QIcon::Off},
    }));
    return *icon;
}

} // namespace

PropertyTreeTitleWidget::PropertyTreeTitleWidget(QWidget* controlRow, const TreeItemPtr& item,
                                                 QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
    : PropertyTreeWidget(item, treeItem, treeMode, parent), m_t(std::make_unique<TitlePrivate>()) {
    m_t->controlRow = controlRow;
    m_t->keyFrameOnFrameIcon = KeyFrameOnFrameIcon();

    m_t->label = new PropertyTreeLabel(item->Name(), HeadingFont(11), this);
    m_t->label->SetColor(QColor(128, 128, 128, 255), true);
    m_t->label->setContentsMargins(0, 0, 5, 0);
    m_t->label->setFixedHeight(20);

    const TreeItem::Control type = item->ControlType();
    PropertyTreeControlWidget* cell = ValueCell(controlRow);
    // The detail widget must already be set on the value cell at this point: one that is set later
    // gets no button, as no other place creates it.
    if (treeMode == TreeModeControls && type != TreeItem::ControlHistogramLevels &&
        type != TreeItem::ControlColorCorrection && type != TreeItem::ControlNoControl && cell != nullptr &&
        cell->DetailWidget() != nullptr) {
        m_t->detailButton = new ToolButton(DetailIcon(), ToolButton::NoBackground | ToolButton::Checkable,
                                           QSize(30, 20), 0, BorderGreyColor());
        // Connected to clicked, which setChecked does not emit, so SetDetailButtonChecked can
        // mirror the tree's state without calling the slot again. The keyframe toggle below relies
        // on the same.
        connect(m_t->detailButton, &QAbstractButton::clicked, this,
                &PropertyTreeWidget::SlotExpansionChanged);
    }

    const int depth = Depth(treeItem);
    // Property panels indent one level less: at depth 2 the indent is 20 there and 40 in the other
    // modes. Depth 0 would give -20 in a panel, which the max below turns into 0.
    const int indent = treeMode == TreeModeControls ? 20 * (depth - 1) : 20 * depth;

    const std::uint32_t options = item->RowOptions();
    // NoKeyFrameToggle wins over CanKeyFrame: with both set, the row gets the substitute picture
    // and keyFrameToggle stays null.
    if ((options & TreeItem::CanKeyFrame) && !(options & TreeItem::NoKeyFrameToggle)) {
        m_t->toggleIcon = KeyFrameToggleIcon();
        m_t->keyFrameToggle =
            new ToolButton(m_t->toggleIcon, ToolButton::NoBackground | ToolButton::Checkable, QSize(20, 20),
                           0, BorderGreyColor());
        connect(m_t->keyFrameToggle, &QAbstractButton::clicked, this,
                &PropertyTreeTitleWidget::SlotSetPropertyIsAnimated);
    }

    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Column 0 is 30 wide with or without the button, so toggles and names of rows at the same
    // depth line up.
    if (treeMode == TreeModeControls && m_t->detailButton != nullptr)
        grid->addWidget(m_t->detailButton, 0, 0);
    else
        grid->setColumnMinimumWidth(0, 30);
    grid->setColumnMinimumWidth(1, std::max(0, indent));
    if (m_t->keyFrameToggle != nullptr) {
        grid->addWidget(m_t->keyFrameToggle, 0, 2);
    } else {
        m_t->notAnimatable = new Icon(QPixmap(QStringLiteral(":/Icons/16/property_not_animatable_icon.png")),
                                      QSize(20, 19), 0);
        grid->addWidget(m_t->notAnimatable, 0, 2);
    }

    // The buttons were created without a parent. Joining the grid to the row layout makes them
    // children of this widget, which then deletes them.
    RowLayout()->addLayout(grid, 0);
    RowLayout()->addWidget(m_t->label, 0);
    RowLayout()->addStretch(0);
    setMinimumWidth(RowLayout()->sizeHint().width());
}

PropertyTreeTitleWidget::~PropertyTreeTitleWidget() = default;

void PropertyTreeTitleWidget::SetName(const QString& name) {
    if (m_t->label == nullptr)
        return;
    // Setting the text does not refresh the label's cached rectangle or this cell's minimum width.
    // Without the two calls after it, the selection block and the room reserved for the name would
    // still fit the old text.
    m_t->label->setText(name);
    m_t->label->UpdateTextRect();
    setMinimumWidth(RowLayout()->sizeHint().width());
}

void PropertyTreeTitleWidget::SetControlMode(int mode) {
    // Casts to the base row class rather than to the value cell, so any kind of row widget in that
    // place receives the mode.
    if (auto* cell = qobject_cast<PropertyTreeWidget*>(m_t->controlRow))
        cell->SetControlMode(mode);
}

void PropertyTreeTitleWidget::SetDetailButtonChecked(bool checked) {
    if (m_t->detailButton != nullptr)
        m_t->detailButton->setChecked(checked);
}

PropertyTreeLabel* PropertyTreeTitleWidget::TitleLabel() const {
    return m_t->label;
}

QWidget* PropertyTreeTitleWidget::ControlRow() const {
    return m_t->controlRow;
}

ToolButton* PropertyTreeTitleWidget::KeyFrameToggle() const {
    return m_t->keyFrameToggle;
}

ToolButton* PropertyTreeTitleWidget::DetailButton() const {
    return m_t->detailButton;
}

Icon* PropertyTreeTitleWidget::NotAnimatableIcon() const {
    return m_t->notAnimatable;
}

void PropertyTreeTitleWidget::SetKeyFrameState(int flags) {
    if (m_t->keyFrameToggle == nullptr)
        return;
    // Every time change asks every row: a button already showing the state is not touched, so
    // that it neither relays out nor repaints. Read from the button, as a click changes it too.
    const bool animated = (flags & Animated) != 0;
    // KeyFrameOnFrame counts only together with Animated: flags 3 choose the on-frame icon, flags
    // 1 the plain one, and flags 2 alone the plain one on an unchecked button.
    const QIcon& icon = animated && (flags & KeyFrameOnFrame) ? m_t->keyFrameOnFrameIcon : m_t->toggleIcon;
    // Copies of one QIcon share their cacheKey, so this compares icons without looking at pixels.
    if (m_t->keyFrameToggle->isChecked() == animated &&
        m_t->keyFrameToggle->icon().cacheKey() == icon.cacheKey())
        return;
    // The order of the calls differs between the branches on purpose: the toggle is checked before
    // it gets the on-frame icon and gets the plain icon back before it is unchecked, so this
    // method never leaves it unchecked with an icon that has no Off pictures.
    if (flags & Animated) {
        m_t->keyFrameToggle->setChecked(true);
        m_t->keyFrameToggle->setIcon((flags & KeyFrameOnFrame) ? m_t->keyFrameOnFrameIcon : m_t->toggleIcon);
    } else {
        m_t->keyFrameToggle->setIcon(m_t->toggleIcon);
        m_t->keyFrameToggle->setChecked(false);
    }
}

void PropertyTreeTitleWidget::SlotSetPropertyIsAnimated(bool isAnimatad) {
    QTreeWidgetItem* row = TreeWidgetItem();
    // A row that is already selected keeps the whole selection, so a click on one of several
    // selected rows does not drop the others.
    if (row != nullptr && TreeWidget() != nullptr && !row->isSelected()) {
        TreeWidget()->clearSelection();
        row->setSelected(true);
    }
    // Without a value cell the click changes the selection and the button, and no property.
    if (PropertyTreeControlWidget* cell = ValueCell(m_t->controlRow))
        cell->SetPropertyAnimated(isAnimatad);
}

void PropertyTreeTitleWidget::paintEvent(QPaintEvent*) {
    PropertyTreeControlWidget* cell = ValueCell(m_t->controlRow);
    const bool expandedDetail = cell != nullptr && cell->DetailWidget() != nullptr &&
                                TreeWidgetItem() != nullptr && TreeWidgetItem()->isExpanded();
    QPainter painter(this);
    const QRect r = rect();
    // With the detail row unfolded, the last pixel row is left out of the fill and gets the softer
    // grey line below instead, in place of the normal border.
    painter.fillRect(expandedDetail ? r.adjusted(0, 0, 0, -1) : r, QColor(84, 84, 84, 255));
    painter.setPen(BorderGreyColor());
    painter.drawLine(0, r.top(), 0, r.bottom());
    painter.setPen(expandedDetail ? QColor(77, 77, 77, 255) : BorderGreyColor());
    painter.drawLine(0, r.bottom(), r.width(), r.bottom());
}

} // namespace oxel::ui::common
