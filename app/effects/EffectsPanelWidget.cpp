/*
 * Builds the effects panel and keeps its controls in step with two settings held in the project's
 * metadata. A slot writes the new value there and then sends a notification that names the field
 * but carries no value; OnDataChanged reads the value back and applies it to the tree and the
 * buttons, so the slots themselves leave the controls alone. The constructor restores a saved
 * project along the same path, which works because it registers as an observer first. The search
 * text goes straight to the tree and is not stored.
 */
#include <effects/EffectsPanelWidget.h>

#include <effects/EffectsTreeWidget.h>

#include <kit/Button.h>
#include <kit/Placard.h>
#include <kit/RoundedLabel.h>
#include <kit/SearchLineEdit.h>
#include <model/DataType.h>

#include <kit/UiTheme.h>

#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QFontMetrics>

#include <algorithm>
#include <array>

namespace oxel::ui::effects {

using namespace oxel::ui::common;

namespace {

// The filter values run from 0 to 7, so this is 8; it sizes the action array and bounds a stored
// value before it is used as an index.
constexpr int kShowCount = ResourceShowLast + 1;

} // namespace

// The pointers here do not own the widgets: Qt's parents delete them, after this struct has gone
// with the panel's members.
struct EffectsPanelWidget::Private {
    EffectsModelPtr model;
    SearchLineEdit* search = nullptr;
    EffectsTreeWidget* tree = nullptr;
    Button* arrangeBy = nullptr;
    Button* direction = nullptr;
    Button* show = nullptr;
    RoundedLabel* count = nullptr;
    QActionGroup* showGroup = nullptr;
    std::array<QAction*, kShowCount> showActions{};
    // Captions by ResourceShow value; the constructor also measures them to size the show button.
    QHash<int, QString> showNames;
    bool active = false;
};

EffectsPanelWidget::EffectsPanelWidget(const EffectsModelPtr& model, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    RegisterResourceMetaTypes();
    Private& d = *m_d;
    d.model = model;

    // 1. The children.
    d.search = new SearchLineEdit(tr("Find in Effects"), this);
    // The tree has no parent yet; it gets the panel as its parent when the column is added to the
    // outer layout in step 3.
    d.tree = new EffectsTreeWidget(model, nullptr);
    d.arrangeBy = new Button(tr("Arrange By: Name"), QPixmap(), Button::Expanding, this);
    d.direction = new Button(tr("Ascending"), QPixmap(), 0, this);
    d.show = new Button(tr("Show All"), QPixmap(), Button::Expanding, this);
    d.showNames = {{ResourceShowAll, tr("Show All")},
                   {int(ResourceType::Effect3D), tr("3D Effects")},
                   {int(ResourceType::VisualEffect), tr("2D Effects")},
                   {int(ResourceType::AudioEffect), tr("Audio Effects")},
                   {int(ResourceType::Preset), tr("Presets")},
                   {int(ResourceType::Preset3D), tr("3D Presets")},
                   {int(ResourceType::VisualTransition), tr("2D Transitions")},
                   {int(ResourceType::AudioTransition), tr("Audio Transitions")}};
    // The tree fills its rows in its own constructor, so it must exist before this line; no filter
    // is applied yet and all resource rows are counted.
    d.count = new RoundedLabel(tr("%1 items").arg(d.tree->VisibleResourceCount()), this);

    // 2. The buttons and the show menu.
    d.arrangeBy->SetBorderSides(2 | 4 | 8);
    // No slot is connected to this button: the direction can be changed, the sort key cannot.
    d.arrangeBy->setEnabled(false);
    d.direction->SetBorderSides(4 | 8);
    d.direction->SetTextCandidates({tr("Ascending"), tr("Descending")});
    d.show->SetBorderSides(2 | 4);
    const QFontMetrics metrics(HeadingFont(12));
    int widest = 0;
    for (const QString& name : std::as_const(d.showNames))
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // Wide enough for the longest caption, so the footer does not shift when the filter changes: a
    // widest text of 110 pixels gives a button of 170.
    d.show->setFixedWidth(widest + 60);
    d.showGroup = new QActionGroup(d.show);
    d.showGroup->setExclusive(true);
    // The loop counter is at once the ResourceShow value, the menu index and the array index.
    // OnDataChanged relies on this when it selects an entry by the stored number.
    for (int value = 0; value < kShowCount; ++value) {
        auto* action = new QAction(d.showNames.value(value), d.showGroup);
        // Stored as a ResourceShow, the type SlotResourceShowActionTriggered takes out again.
        action->setData(QVariant::fromValue(static_cast<ResourceShow>(value)));
        action->setCheckable(true);
        action->setChecked(value == ResourceShowAll);
        d.show->AddMenuAction(action, value);
        d.showActions[value] = action;
    }

    // 3. Layout.
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(0);
    searchRow->setContentsMargins(10, 0, 10, 0);
    searchRow->addWidget(d.search);
    auto* arrangeRow = new QHBoxLayout;
    arrangeRow->setSpacing(0);
    arrangeRow->setContentsMargins(0, 0, 0, 0);
    arrangeRow->addWidget(d.arrangeBy);
    arrangeRow->addWidget(d.direction);
    auto* footer = new Placard(4, nullptr);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setSpacing(0);
    footerRow->setContentsMargins(0, 0, 10, 0);
    d.show->setParent(footer);
    d.count->setParent(footer);
    footerRow->addWidget(d.show);
    footerRow->addStretch();
    footerRow->addWidget(d.count);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 10, 0, 0);
    column->addLayout(searchRow);
    column->addSpacing(10);
    column->addLayout(arrangeRow);
    column->addWidget(d.tree);
    column->addWidget(footer);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(column, 3);

    // 4. The tree hears first, then the panel.
    d.tree->SetModel(model, {DataTypeEffectsPanelState});
    SetModel(model, {DataTypeEffectsPanelState});

    // 5. Connections.
    connect(d.search, &QLineEdit::textChanged, this, &EffectsPanelWidget::SlotSearchTextChanged);
    connect(d.direction, &QPushButton::clicked, this, &EffectsPanelWidget::SlotArrangeDirectionClicked);
    connect(d.showGroup, &QActionGroup::triggered, this,
            &EffectsPanelWidget::SlotResourceShowActionTriggered);
    connect(d.tree, &EffectsTreeWidget::SignalPresetsReloaded, this,
            &EffectsPanelWidget::SlotPresetsReloaded);

    // 6. The stored state, the defaults only where a value is missing, announced so that every
    // panel of the model applies it.
    if (const std::shared_ptr<project::Project> project = model ? model->Project() : nullptr) {
        project->Metadata().GetOrSetIntegerValue(project->ID(), DataFieldEffectsPanelSortOrder, 0);
        project->Metadata().GetOrSetIntegerValue(project->ID(), DataFieldEffectsPanelShow, ResourceShowAll);
        // These calls bring the stored state into the widgets; the constructor does not apply it
        // otherwise. They have to follow step 4, since a notification reaches just the observers
        // registered by then, and the defaults, since the receiver reads the metadata.
        Notify(DataFieldEffectsPanelSortOrder);
        Notify(DataFieldEffectsPanelShow);
    }
}

// Both registrations end while m_d and the tree still exist. The tree is a child widget and is
// destroyed later, by the QWidget base.
EffectsPanelWidget::~EffectsPanelWidget() {
    SetModel(nullptr);
    m_d->tree->SetModel(nullptr);
}

EffectsModelPtr EffectsPanelWidget::GetModel() const {
    return m_d->model;
}

void EffectsPanelWidget::SetPanelActive(bool active) {
    m_d->active = active;
    m_d->tree->SetPanelActive(active);
}

bool EffectsPanelWidget::IsPanelActive() const {
    return m_d->active;
}

QList<QAction*> EffectsPanelWidget::Actions() const {
    return m_d->tree->actions() + actions();
}

EffectsTreeWidget* EffectsPanelWidget::Tree() const {
    return m_d->tree;
}
SearchLineEdit* EffectsPanelWidget::SearchField() const {
    return m_d->search;
}
Button* EffectsPanelWidget::ArrangeByButton() const {
    return m_d->arrangeBy;
}
Button* EffectsPanelWidget::DirectionButton() const {
    return m_d->direction;
}
Button* EffectsPanelWidget::ShowButton() const {
    return m_d->show;
}
RoundedLabel* EffectsPanelWidget::CountLabel() const {
    return m_d->count;
}
QList<QAction*> EffectsPanelWidget::ShowActions() const {
    return {m_d->showActions.begin(), m_d->showActions.end()};
}

// Sends the field without its value, so the metadata must be written before this is called.
// Without a model or an open project nothing is sent.
void EffectsPanelWidget::Notify(DataField field) {
    if (const std::shared_ptr<project::Project> project = m_d->model ? m_d->model->Project() : nullptr)
        m_d->model->NotifyDataChanged(DataTypeEffectsPanelState, project->ID(), field, 1, QVariant());
}

// The count follows the show filter and ignores the search text, which is why a search does not
// call this.
void EffectsPanelWidget::UpdateCount() {
    m_d->count->setText(tr("%1 items").arg(m_d->tree->VisibleResourceCount()));
}

// Applies a stored setting to this panel, whichever panel of the model changed it.
void EffectsPanelWidget::OnDataChanged(const CommonModel::Notification& notification) {
    if (notification.type != DataTypeEffectsPanelState)
        return;
    const std::shared_ptr<project::Project> project = m_d->model ? m_d->model->Project() : nullptr;
    if (!project)
        return;
    // Read inside the two cases below, so a field this panel does not know is not looked up.
    const auto value = [&] { return project->Metadata().IntegerValue(project->ID(), notification.field); };
    switch (notification.field) {
    case DataFieldEffectsPanelSortOrder: {
        const int direction = value();
        // 0 is ascending and every other number descending, the same reading as in
        // SlotArrangeDirectionClicked.
        m_d->tree->SetSortOrder(direction == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
        m_d->direction->setText(direction != 0 ? tr("Descending") : tr("Ascending"));
        break;
    }
    case DataFieldEffectsPanelShow: {
        const int show = value();
        // The caption follows a filter restored from the project too, so that every panel of the
        // model names the filter it applies.
        if (show >= 0 && show < kShowCount) {
            // The number comes from the project and indexes an array of eight, hence the range
            // check. Setting the check mark in code does not emit the group's triggered signal, so
            // this does not write the metadata again.
            m_d->showActions[show]->setChecked(true);
            m_d->show->SelectMenuAction(show);
        }
        m_d->tree->SetResourceShow(show);
        // Has to follow SetResourceShow, which rewrites the flags that are counted.
        UpdateCount();
        break;
    }
    default:
        break;
    }
}

void EffectsPanelWidget::SlotSearchTextChanged(const QString& text) {
    m_d->tree->SetSearchText(text);
}

// Flips the stored direction: 0 becomes 1, anything else becomes 0. The button's text changes when
// the notification comes back to OnDataChanged.
void EffectsPanelWidget::SlotArrangeDirectionClicked() {
    const std::shared_ptr<project::Project> project = m_d->model ? m_d->model->Project() : nullptr;
    if (!project)
        return;
    project::ProjectMetadata& metadata = project->Metadata();
    const int direction = metadata.IntegerValue(project->ID(), DataFieldEffectsPanelSortOrder);
    metadata.SetIntegerValue(project->ID(), DataFieldEffectsPanelSortOrder, direction == 0 ? 1 : 0);
    Notify(DataFieldEffectsPanelSortOrder);
}

// Stores the chosen filter first and announces it second; the tree, the caption and the count
// follow from the notification.
void EffectsPanelWidget::SlotResourceShowActionTriggered(QAction* action) {
    const std::shared_ptr<project::Project> project = m_d->model ? m_d->model->Project() : nullptr;
    if (!project || action == nullptr)
        return;
    project->Metadata().SetIntegerValue(project->ID(), DataFieldEffectsPanelShow,
                                        action->data().value<ResourceShow>());
    Notify(DataFieldEffectsPanelShow);
}

// By the time the tree emits this signal it has put the filter on its new rows, so the count is
// already right.
void EffectsPanelWidget::SlotPresetsReloaded() {
    UpdateCount();
}

} // namespace oxel::ui::effects
