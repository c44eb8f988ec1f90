/*
 * Switches signals or widget updates off for a scope and then puts back the state it found, not
 * simply on, so that guards can nest.
 */
#include <common/kit/ScopeGuards.h>

namespace oxel::ui::common {

SignalBlocker::SignalBlocker(QObject* object) {
    Add(object);
}

SignalBlocker::SignalBlocker(std::initializer_list<QObject*> objects) {
    for (QObject* object : objects)
        Add(object);
}

SignalBlocker::~SignalBlocker() {
    // Backwards, so that an object listed twice ends right: its entries hold false, then true, and
    // the false is restored last.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (!it->object.isNull())
            it->object->blockSignals(it->wasBlocked);
}

void SignalBlocker::Add(QObject* object) {
    if (object == nullptr)
        return;
    m_entries.append({object, object->blockSignals(true)});
}

UpdatesBlocker::UpdatesBlocker(QWidget* widget)
    : m_widget(widget), m_wasEnabled(widget != nullptr && widget->updatesEnabled()) {
    if (widget != nullptr)
        widget->setUpdatesEnabled(false);
}

UpdatesBlocker::~UpdatesBlocker() {
    if (!m_widget.isNull())
        m_widget->setUpdatesEnabled(m_wasEnabled);
}

} // namespace oxel::ui::common
