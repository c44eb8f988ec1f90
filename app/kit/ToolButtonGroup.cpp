#include <kit/ToolButtonGroup.h>

#include <kit/ToolButton.h>

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>

namespace oxel::ui::common {

struct ToolButtonGroup::Private {
    int orientation = Qt::Horizontal;
    int borderSides = 15;
    bool exclusive = false;
    int spacing = 0;
    QList<ToolButton*> buttons;
    QBoxLayout* layout = nullptr;
};

ToolButtonGroup::ToolButtonGroup(int orientation, int borderSides, bool exclusive, int spacing,
                                 QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->orientation = orientation;
    m_d->borderSides = borderSides;
    m_d->exclusive = exclusive;
    m_d->spacing = spacing;
    if (orientation == Qt::Horizontal)
        m_d->layout = new QHBoxLayout(this);
    else
        m_d->layout = new QVBoxLayout(this);
    m_d->layout->setContentsMargins(0, 0, 0, 0);
    m_d->layout->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

ToolButtonGroup::~ToolButtonGroup() = default;

void ToolButtonGroup::AddActions(QActionGroup* actions) {
    for (QAction* action : actions->actions())
        AddAction(action);
}

void ToolButtonGroup::AddAction(QAction* action) {
    int options = ToolButton::KeepIcon;
    if (action->isCheckable())
        options |= ToolButton::Checkable;
    auto* button = new ToolButton(action->icon(), options, this);
    button->setToolTip(action->toolTip());
    button->setAutoExclusive(m_d->exclusive);
    button->setChecked(action->isChecked());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());

    int sides = m_d->borderSides;
    // The first shown button of a gapless group draws no leading edge: the group's frame does.
    if (m_d->layout->isEmpty() && m_d->spacing == 0)
        sides &= ~(m_d->orientation == Qt::Horizontal ? 1 : 4);
    button->SetBorderSides(sides);

    connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    connect(action, &QAction::changed, button, &ToolButton::SlotActionChanged);
    m_d->layout->addWidget(button);
    m_d->buttons.append(button);
}

void ToolButtonGroup::UncheckAll() {
    for (ToolButton* button : m_d->buttons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

QList<ToolButton*> ToolButtonGroup::Buttons() const {
    return m_d->buttons;
}

} // namespace oxel::ui::common
