#pragma once
// An angle in degrees shown as whole turns and a degree part, and, in the property panels, a row of
// its own below with a dial and the absolute angle. The arithmetic is single precision where the
// turn fraction is taken, as the document's angles are floats.

#include <kit/AbstractControl.h>
#include <kit/Dial.h>
#include <model/ControlFactoryData.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class Label;
class LabelScrubber;

// The detail row: the dial and, for angles with turns, "Absolute:" and the whole angle.
class RotationControlRichWidget : public QWidget {
    Q_OBJECT

public:
    explicit RotationControlRichWidget(const RotationControlFactoryData& data, QWidget* parent = nullptr);
    ~RotationControlRichWidget() override;

    oxel::ui::common::Dial* Dial() const;
    // None without turns.
    LORVEX_APP_API Label* ValueLabel() const;
    LORVEX_APP_API Label* AbsoluteLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API RotationControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    RotationControlWidget(int treeMode, const RotationControlFactoryData& data, QWidget* parent = nullptr);
    ~RotationControlWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A float, in degrees.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    // None unless made in tree mode 1001 for a range above 359 degrees.
    RotationControlRichWidget* RichWidget() const;
    oxel::ui::common::Dial* RichDial() const;
    // None without turns.
    LabelScrubber* TurnsScrubber() const;
    LabelScrubber* DegreesScrubber() const;

signals:
    void SignalEditingFinished();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotDialValueChanged(double value, oxel::ui::common::Dial::DialChangedState state);
    void SlotDegreeValueChanged(int32_t notifyChangedType);
    void SlotTurnsValueChanged(int32_t notifyChangedType);
    void SlotDialEditingFinished();
    void SlotDegreeSlideModeFinished();
    void SlotTurnsSlideModeFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetAbsolute(double x, bool keepTurns);
    void UpdateDisplay();
    void SetTurns(int turns);
    void OnDegreesChanged(double x);
    void OnDialChanged(double value, Dial::DialChangedState state);
    void ShowAbsolute();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
