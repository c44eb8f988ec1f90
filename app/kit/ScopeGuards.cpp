#include <kit/ScopeGuards.h>

namespace oxel::ui::common {

SignalBlocker::SignalBlocker(QObject* object) {
    Add(object);
}

SignalBlocker::SignalBlocker(std::initializer_list<QObject*> objects) {
    for (QObject* object : objects)
        Add(object);
}

SignalBlocker::~SignalBlocker() {
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (!it->object.isNull())
            it->object->blockSignals(it->wasBlocked);
}

void SignalBlocker::Add(QObject* object) {
    if (object == nullptr)
        return;
    m_entries.append({object, object->blockSignals(true)});
}

// A widget's updates read as disabled while an ancestor's are (a stacked widget holds its pages while
// it switches them, and a page builds its rows as it is shown), and disabling them on the widget
// itself would outlast the ancestor's hold: such a panel would never paint again. So a guard holds
// only a widget that no one holds by name, and its end hands the widget back to its ancestors' state.
UpdatesBlocker::UpdatesBlocker(QWidget* widget)
    : m_widget(widget), m_holds(widget != nullptr && !widget->testAttribute(Qt::WA_ForceUpdatesDisabled)) {
    if (m_holds)
        widget->setUpdatesEnabled(false);
}

UpdatesBlocker::~UpdatesBlocker() {
    if (m_holds && !m_widget.isNull())
        m_widget->setUpdatesEnabled(true);
}

} // namespace oxel::ui::common
