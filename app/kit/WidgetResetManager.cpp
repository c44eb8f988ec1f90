/*
 * Keeps a table of controls with their default values and tells listeners, through
 * SignalEnableReset, whether a reset would change anything. AddControl fills the table; the checks
 * and resets look a control up by its pointer and compare its current value with the stored
 * default under the stored control type. The signal goes out after the work is done, so a listener
 * hears of the state that a reset left behind.
 */
#include <kit/WidgetResetManager.h>

#include <model/PropertyValues.h>

#include <QMetaObject>

#include <utility>
#include <vector>

namespace oxel::ui::common {

namespace {

struct ResetEntry {
    int controlType = TreeItem::ControlNone;
    QVariant defaultValue;
    QObject* receiver = nullptr;
    const char* member = nullptr;
};

} // namespace

struct WidgetResetManager::Private {
    // In registration order, so that a reset calls the receivers in a predictable order.
    std::vector<std::pair<AbstractControl*, ResetEntry>> entries;

    // A control that was never added gets a fresh entry: ControlNone, an invalid default and no
    // receiver.
    ResetEntry EntryOf(AbstractControl* control) const {
        for (const auto& [registered, entry] : entries)
            if (registered == control)
                return entry;
        return ResetEntry();
    }
    bool IsAtDefault(AbstractControl* control) const {
        const ResetEntry entry = EntryOf(control);
        return DataUtilities::ValuesEqual(static_cast<TreeItem::Control>(entry.controlType),
                                          entry.defaultValue, control->Value());
    }
    bool AllAtDefault() const {
        for (const auto& entry : entries)
            if (!IsAtDefault(entry.first))
                return false;
        return true;
    }
    // A control already at its default is left alone, and its receiver is not called either. The
    // value is set before the member is invoked, so that the receiver finds the restored value in
    // the control.
    void Reset(AbstractControl* control) const {
        if (IsAtDefault(control))
            return;
        const ResetEntry entry = EntryOf(control);
        control->SetValue(entry.defaultValue);
        if (entry.receiver != nullptr && entry.member != nullptr)
            QMetaObject::invokeMethod(entry.receiver, entry.member);
    }
};

WidgetResetManager::WidgetResetManager(QObject* parent) : QObject(parent), m_d(new Private) {}

WidgetResetManager::~WidgetResetManager() = default;

void WidgetResetManager::AddControl(AbstractControl* control, int controlType, const QVariant& defaultValue,
                                    QObject* receiver, const char* member) {
    const ResetEntry entry{controlType, defaultValue, receiver, member};
    for (auto& registered : m_d->entries)
        if (registered.first == control) {
            // Replacing the entry in place keeps the control's position in the reset order.
            registered.second = entry;
            return;
        }
    m_d->entries.emplace_back(control, entry);
}

void WidgetResetManager::CheckValue(AbstractControl* control) {
    if (!m_d->IsAtDefault(control)) {
        emit SignalEnableReset(true);
        return;
    }
    // This control being at its default says nothing about the others, so the whole table is
    // compared.
    emit SignalEnableReset(!m_d->AllAtDefault());
}

void WidgetResetManager::ResetValue(AbstractControl* control) {
    m_d->Reset(control);
    emit SignalEnableReset(!m_d->AllAtDefault());
}

void WidgetResetManager::SlotCheckValues() {
    emit SignalEnableReset(!m_d->AllAtDefault());
}

void WidgetResetManager::SlotResetAll() {
    for (const auto& entry : m_d->entries)
        m_d->Reset(entry.first);
    emit SignalEnableReset(false);
}

} // namespace oxel::ui::common
