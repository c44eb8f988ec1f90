/*
 * Keeps one tool widget per panel id in a single row and shows at most the current panel's.
 */
#include <docking/TabWidgetStack.h>

#include <model/KtIDMetaType.h>

#include <QHBoxLayout>

namespace oxel::ui {

TabWidgetStack::TabWidgetStack(QWidget* parent) : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Maximum makes the size hint the upper limit, so the stack does not take spare room from its
    // neighbours.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

TabWidgetStack::~TabWidgetStack() = default;

void TabWidgetStack::AddWidget(const kcore::KtID& panelId, QWidget* widget) {
    m_widgets.insert(panelId, widget);
    m_layout->addWidget(widget);
    widget->hide();
}

// Visits every widget, so an id without a registered widget hides them all and leaves the current
// widget null.
void TabWidgetStack::SetCurrent(const kcore::KtID& panelId) {
    m_current = nullptr;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        if (it.key() == panelId) {
            it.value()->show();
            m_current = it.value();
        } else {
            it.value()->hide();
        }
    }
}

void TabWidgetStack::RemoveWidget(const kcore::KtID& panelId) {
    const auto it = m_widgets.find(panelId);
    if (it == m_widgets.end())
        return;
    m_layout->removeWidget(it.value());
    // Has to come before the erase, which invalidates the iterator. The widget itself is not
    // deleted here.
    if (m_current == it.value())
        m_current = nullptr;
    m_widgets.erase(it);
}

} // namespace oxel::ui
