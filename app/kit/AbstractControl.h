#pragma once
// What every widget that edits one value of a project object offers beside its Qt base: the
// current value, the committed value (the one held when the edit under way began, which an undo
// restores) and a setter for values coming from the model, which never emits the control's own
// change or commit signals. Compound controls with named sub-fields replace the keyed forms.
//
// Not a QObject: implementers derive from their Qt widget first and declare Q_INTERFACES, so that
// qobject_cast finds the interface. A control is always deleted as its widget, never through this
// interface, which therefore has no public destructor.

#include <QVariant>
#include <QtPlugin>

#include <string>

namespace oxel::ui::common {

// The tree a control's row is built for, which decides its layout: a list tree beside a timeline
// or the wider controls tree of the selected object. The property trees run in these modes.
enum TreeMode : int {
    TreeModeList = 1000,
    TreeModeControls = 1001,
};

class AbstractControl {
public:
    virtual QVariant Value(const std::string& field) const {
        (void)field;
        return Value();
    }
    virtual QVariant Value() const = 0;
    virtual QVariant CommittedValue(const std::string& field) const {
        (void)field;
        return CommittedValue();
    }
    virtual QVariant CommittedValue() const = 0;
    virtual void SetValue(const std::string& field, const QVariant& value) {
        (void)field;
        SetValue(value);
    }
    virtual void SetValue(const QVariant& value) = 0;

protected:
    AbstractControl() = default;
    ~AbstractControl() = default;
    AbstractControl(const AbstractControl&) = default;
    AbstractControl& operator=(const AbstractControl&) = default;
};

} // namespace oxel::ui::common

Q_DECLARE_INTERFACE(oxel::ui::common::AbstractControl, "AbstractControl")
