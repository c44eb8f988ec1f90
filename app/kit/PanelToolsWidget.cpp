#include <kit/PanelToolsWidget.h>

#include <kit/ToolButton.h>

#include <QHBoxLayout>

namespace oxel::ui::common {

struct PanelToolsWidget::Private {
    QWidget* container = nullptr;
    QHBoxLayout* toolsLayout = nullptr;
    ToolButton* overflow = nullptr;
};

PanelToolsWidget::PanelToolsWidget(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->container = new QWidget(this);
    m_d->toolsLayout = new QHBoxLayout(m_d->container);
    m_d->toolsLayout->setContentsMargins(0, 0, 0, 0);
    m_d->toolsLayout->setSpacing(0);
    m_d->overflow = new ToolButton(QIcon(QStringLiteral(":/Icons/16/arrow_right.png")), 0, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_d->container);
    layout->addWidget(m_d->overflow);
    m_d->overflow->hide();
}

PanelToolsWidget::~PanelToolsWidget() = default;

void PanelToolsWidget::AddTool(QWidget* tool) {
    m_d->toolsLayout->addWidget(tool);
}

int PanelToolsWidget::ToolsWidth() const {
    return m_d->toolsLayout->sizeHint().width();
}

void PanelToolsWidget::SetOverflowMenu(QMenu* menu) {
    m_d->overflow->setMenu(menu);
}

bool PanelToolsWidget::ShowOverflow(bool overflow) {
    // Asked of the widget's own state, so that the answer holds while the panel is not shown.
    if (m_d->overflow->isVisibleTo(this) == overflow)
        return false;
    m_d->overflow->setVisible(overflow);
    m_d->container->setVisible(!overflow);
    return true;
}

QWidget* PanelToolsWidget::ToolsContainer() const {
    return m_d->container;
}

ToolButton* PanelToolsWidget::OverflowButton() const {
    return m_d->overflow;
}

} // namespace oxel::ui::common
