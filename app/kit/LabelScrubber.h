#pragma once
// A number shown as text that the user changes by dragging across it (right and up increase) and
// types after a click or a Tab into it. The building block of the numeric property rows, the 3D,
// colour, angle and orientation controls. Typed values are bounded to the range before they are
// stored; Escape brings back the value held when the interaction began.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QLineEdit;

namespace oxel::ui::common {

class LORVEX_APP_API LabelScrubber : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum ValueTypeCode : int {
        IntType = 1000,
        UnsignedType = 1001,
        FloatType = 1002,
        DoubleType = 1003,
    };
    enum Option : int {
        EvenOnly = 1, // whole even numbers only
    };
    // The last key handled in the inline editor.
    enum KeyCode : int {
        OtherKey = 1000,
        EscapeKey = 1001,
        ReturnKey = 1002, // Return or Enter
        TabKey = 1004,
    };
    // How the focus-out of the inline editor ended an edit in a control made of scrubbers.
    enum class InlineEditEnd {
        Untouched, // a popup took the focus: the edit goes on
        Finished,  // closed without a commit
        Committed, // closed, and the control commits
    };

    LabelScrubber(int valueType, double minimum, double maximum, int options, QWidget* parent = nullptr);
    ~LabelScrubber() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // As an int (truncated), unsigned, float or double by the value type.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    // Read by the value type; shown, the committed value and the editor left alone.
    void SetValue(const QVariant& value) override;

    int ValueType() const;
    void SetValueType(int valueType);
    // Stores the range; the validator keeps the range it was made with.
    void SetRange(double minimum, double maximum);
    double Minimum() const;
    double Maximum() const;
    // Whole-number types always show 0 decimals.
    void SetDecimals(int decimals);
    int Decimals() const;
    // The text behind the number, and in front of it.
    void SetLabel(const QString& text);
    void SetLeadingLabel(const QString& text);
    void SetLabelColor(const QColor& color);
    void SetValueColor(const QColor& color);
    void SetLabelFont(const QFont& font);
    // Shows "-" for a value that differs between the objects edited; ends an edit.
    void SetIndeterminate(bool indeterminate);
    void ShowUnavailable();

    void StoreCommittedValue();
    // Takes the typed entry as the editor's end of editing would, and closes the editor.
    void FinishInlineEdit();
    // Whether the value and the committed value differ when printed with three decimals.
    bool IsValueChanged() const;
    // The one rule of the controls made of scrubbers for an inline edit left by focus: a popup
    // leaves it open; otherwise it is finished, and it commits after Return or Enter, or after Tab
    // or a mouse click that changed the value.
    InlineEditEnd EndInlineEditOnFocusOut(Qt::FocusReason reason);

    QLineEdit* InlineEditor() const;
    bool IsEditing() const;
    double DoubleValue() const;
    double DoubleCommittedValue() const;
    int LastKey() const;
    // The text shown for the value.
    QString ShownText() const;

signals:
    void SignalEditingFinished();
    void SignalMouseRelease();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotEditingFinished();
    void SlotSetValue(double value);
    void SlotSetValue(int32_t value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InstallValidator();
    void ShowValue();
    void OpenEditor();
    void CloseEditor();
    void ParseEditorText();
    double Bounded(double value) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

// A scrubber for one component of a composite control: one decimal, 19 pixels high, the kit's
// scrubber font, and the text behind the number.
LabelScrubber* MakeComponentScrubber(int valueType, double minimum, double maximum, const QString& label);

// The x, y and z scrubbers of a composite control. The control watches each scrubber and its inline
// editor, so it can keep the value held when an interaction began and end a typed edit on focus out.
using ComponentScrubbers = std::array<LabelScrubber*, 3>;

// Three component scrubbers with the given texts; `owner` becomes a row 20 pixels high and at least
// 120 wide.
ComponentScrubbers MakeComponentScrubbers(QWidget* owner, int valueType, double minimum, double maximum,
                                          const std::array<QString, 3>& labels);
void WatchComponentScrubbers(QObject* filter, const ComponentScrubbers& scrubbers);
// The index of the scrubber that is `object`, or -1.
int ComponentIndexOf(const ComponentScrubbers& scrubbers, const QObject* object);
// A press, double click or focus in: the value held before it is the one an Escape brings back.
bool StartsComponentInteraction(const QEvent* event);
// When `event` is the focus leaving the inline editor of one of the scrubbers, ends that edit and
// returns the scrubber if its value was touched (`committed` tells whether the edit was kept rather
// than cancelled); nullptr otherwise.
LabelScrubber* EndComponentEditOnFocusOut(const ComponentScrubbers& scrubbers, const QObject* watched,
                                          QEvent* event, bool* committed);

} // namespace oxel::ui::common
