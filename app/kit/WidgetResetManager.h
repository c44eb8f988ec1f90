#pragma once
// Lets a dialog or panel offer one reset button for a group of value controls: it tells whether
// any registered control differs from its default and puts them all back, calling a named method
// of another object after each control it reset so that the owner applies the restored value.
// The owner keeps the controls, the receiver and the member text alive as long as the manager.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QObject>
#include <QVariant>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API WidgetResetManager : public QObject {
    Q_OBJECT

public:
    explicit WidgetResetManager(QObject* parent = nullptr);
    ~WidgetResetManager() override;

    // controlType: the control-type code under which values are compared. Registering a control
    // again replaces its entry. member: a method name without signature; receiver and member may
    // be null.
    void AddControl(AbstractControl* control, int controlType, const QVariant& defaultValue,
                    QObject* receiver, const char* member);
    // Emits true at once when control differs from its default, else whether any control does. A
    // control never registered counts as differing.
    void CheckValue(AbstractControl* control);
    void ResetValue(AbstractControl* control);

public slots:
    void SlotCheckValues();
    // Resets every control in the order they were registered, then emits false.
    void SlotResetAll();

signals:
    void SignalEnableReset(bool enable);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
