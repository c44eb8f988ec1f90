#include <composition/LifeTimeWidget.h>

namespace oxel::ui::composition {

LifeTimeWidget::LifeTimeWidget(const kcore::KtID& panelId, QWidget* parent)
    : QWidget(parent), m_panelId(panelId) {}

LifeTimeWidget::~LifeTimeWidget() = default;

QList<QAction*> LifeTimeWidget::Actions() const {
    return actions();
}

void LifeTimeWidget::ShowEmptyPage() {
    update();
}

} // namespace oxel::ui::composition
