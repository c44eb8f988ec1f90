/*
 * Draws the rows of the effects tree and ties category rows to the opening and closing of their
 * tree items. The base class handles hover, selection and background for both kinds of row, while
 * the derived classes add the pictures and the name. A click on the arrow or a double click
 * changes only the tree item; the pictures follow when SetExpanded is called in return. The
 * widgets keep plain pointers to their items, so an item must outlive its widget's use of it.
 */
#include <effects/EffectsItemWidgets.h>

#include <kit/Label.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/TreeRowHover.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidgetItem>

namespace oxel::ui::effects {

namespace {

const QColor kInactiveSelection(126, 126, 126);

common::Label* NameLabelFor(const QString& text, QWidget* parent) {
    auto* label = new common::Label(text, HeadingFont(12), parent);
    label->SetColor(common::WhiteColor(), true);
    return label;
}

} // namespace

struct EffectsWidget::Private {
    // Not owned: the widget never deletes it, yet reads it on every paint.
    QTreeWidgetItem* row = nullptr;
    Kind kind = CategoryKind;
    common::TreeRowHover hover;
};

EffectsWidget::EffectsWidget(QTreeWidgetItem* row, Kind kind, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->row = row;
    m_d->kind = kind;
    // Makes Qt send hover events to the widget, which event passes to the hover helper.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(22);
    setAutoFillBackground(true);
}

EffectsWidget::~EffectsWidget() = default;

QTreeWidgetItem* EffectsWidget::Row() const {
    return m_d->row;
}

EffectsWidget::Kind EffectsWidget::GetKind() const {
    return m_d->kind;
}

bool EffectsWidget::IsHovered() const {
    return m_d->hover.IsHovered();
}

bool EffectsWidget::event(QEvent* event) {
    // Moves over a category row never reach the view: only resource rows start drags.
    if (m_d->hover.Event(*this, *m_d->row, event))
        return true;
    return QWidget::event(event);
}

void EffectsWidget::paintEvent(QPaintEvent*) {
    // Stays an invalid colour while the row is not selected.
    QColor selection;
    // The active flag is read from the row's data on each paint, so whoever changes it must also
    // have the row repainted. A flag that was never set reads as false and gives the grey.
    if (m_d->row->isSelected())
        selection = m_d->row->data(RowData::PanelActive, Qt::UserRole).toBool() ? common::HighlightBlueColor()
                                                                                : kInactiveSelection;
    m_d->hover.Paint(*this, selection, m_d->kind == ResourceKind);
}

QPixmap ResourceIcon(ResourceType type) {
    switch (type) {
    case ResourceType::Effect3D:
        return QPixmap(QStringLiteral(":/Icons/16/layer_3d.png"));
    case ResourceType::VisualEffect:
        return QPixmap(QStringLiteral(":/Icons/16/2d_effect.png"));
    case ResourceType::AudioEffect:
        return QPixmap(QStringLiteral(":/Icons/16/audio_effect.png"));
    case ResourceType::Preset:
        return QPixmap(QStringLiteral(":/Icons/16/preset.png"));
    case ResourceType::Preset3D:
        return QPixmap(QStringLiteral(":/Icons/16/preset_3d.png"));
    // Both kinds of transition share one picture.
    case ResourceType::VisualTransition:
    case ResourceType::AudioTransition:
        return QPixmap(QStringLiteral(":/Icons/16/transition.png"));
    }
    return QPixmap();
}

// The derived class has its own m_d, which hides the private one of the base; the row and kind are
// reached through Row() and GetKind().
struct ResourceWidget::Private {
    ResourcePtr resource;
    common::Label* name = nullptr;
    QLabel* icon = nullptr;
};

// The resource must not be null, as its type and name are read at once. They are read only here,
// so a later change of name would not reach the label.
ResourceWidget::ResourceWidget(QTreeWidgetItem* row, const ResourcePtr& resource, QWidget* parent)
    : EffectsWidget(row, ResourceKind, parent), m_d(std::make_unique<Private>()) {
    m_d->resource = resource;
    m_d->icon = new QLabel(this);
    m_d->icon->setPixmap(ResourceIcon(resource->Type()));
    m_d->name = NameLabelFor(resource->Name(), this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // With 16-pixel pictures the name starts at 25 + 16 + 8 = 49, which is also where a category's
    // name starts: 6 + 16 + 1 + 16 + 10 = 49. Change the margins and spacings of both rows
    // together.
    layout->setContentsMargins(25, 0, 4, 1);
    layout->addWidget(m_d->icon);
    layout->addSpacing(8);
    layout->addWidget(m_d->name);
    layout->addStretch();
}

ResourceWidget::~ResourceWidget() = default;

const ResourcePtr& ResourceWidget::GetResource() const {
    return m_d->resource;
}

common::Label* ResourceWidget::NameLabel() const {
    return m_d->name;
}

QLabel* ResourceWidget::IconLabel() const {
    return m_d->icon;
}

struct CategoryWidget::Private {
    CategoryPtr category;
    common::ToolButton* arrow = nullptr;
    common::Label* name = nullptr;
    QLabel* folder = nullptr;
    QPixmap arrowRight{QStringLiteral(":/Icons/16/arrow_right.png")};
    QPixmap arrowDown{QStringLiteral(":/Icons/16/arrow_down.png")};
    QPixmap folderClosed{QStringLiteral(":/Icons/16/folder.png")};
    QPixmap folderOpen{QStringLiteral(":/Icons/16/folder_open.png")};
};

CategoryWidget::CategoryWidget(QTreeWidgetItem* row, const CategoryPtr& category, QWidget* parent)
    : EffectsWidget(row, CategoryKind, parent), m_d(std::make_unique<Private>()) {
    setObjectName(QStringLiteral("CategoryWidget"));
    m_d->category = category;
    // Checkable because the checked state stands for the open row; mouseDoubleClickEvent reads it
    // back.
    m_d->arrow = new common::ToolButton(QIcon(m_d->arrowRight),
                                        common::ToolButton::NoBackground | common::ToolButton::Checkable |
                                            common::ToolButton::SizedByIcon,
                                        this);
    m_d->arrow->setFixedSize(16, 16);
    m_d->folder = new QLabel(this);
    m_d->folder->setPixmap(m_d->folderClosed);
    m_d->name = NameLabelFor(category->Name(), this);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 0, 4, 1);
    layout->addWidget(m_d->arrow);
    layout->addSpacing(1);
    layout->addWidget(m_d->folder);
    layout->addSpacing(10);
    layout->addWidget(m_d->name);
    layout->addStretch();
    // A checkable button changes its state before it emits clicked, so the slot receives the state
    // wanted: true opens the row.
    connect(m_d->arrow, &QAbstractButton::clicked, this, &CategoryWidget::SlotExpandCategory);
}

CategoryWidget::~CategoryWidget() = default;

const CategoryPtr& CategoryWidget::GetCategory() const {
    return m_d->category;
}

common::ToolButton* CategoryWidget::ArrowButton() const {
    return m_d->arrow;
}

QLabel* CategoryWidget::FolderLabel() const {
    return m_d->folder;
}

common::Label* CategoryWidget::NameLabel() const {
    return m_d->name;
}

// Setting the check mark in code does not emit clicked, so this does not call back into
// SlotExpandCategory. Skipping it would leave the next click or double click working from an
// outdated state.
void CategoryWidget::SetExpanded(bool expanded) {
    m_d->arrow->setIcon(QIcon(expanded ? m_d->arrowDown : m_d->arrowRight));
    m_d->folder->setPixmap(expanded ? m_d->folderOpen : m_d->folderClosed);
    m_d->arrow->setChecked(expanded);
}

void CategoryWidget::SlotExpandCategory(bool expand) {
    Row()->setExpanded(expand);
}

void CategoryWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Asks for the opposite of the arrow's state, which holds as long as SetExpanded has followed
    // each change of the row. Other buttons only reach the base class.
    if (event->button() == Qt::LeftButton)
        Row()->setExpanded(!m_d->arrow->isChecked());
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace oxel::ui::effects
