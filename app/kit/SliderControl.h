#pragma once
// One number over a range shown by a label scrubber alone, or by a slider and a scrubber side by
// side, each following the other. The slider always runs 0 to 100 over the range.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class LabelScrubber;
class Slider;

class LORVEX_APP_API SliderControl : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum LayoutKind : int {
        ScrubberOnly = 1000,
        SliderAndScrubber = 1001,
    };

    SliderControl(int valueType, int layoutKind, double minimum, double maximum, const QString& leadingText,
                  const QString& trailingText, const QList<double>& ticks, const QColor& startColor,
                  const QColor& endColor, QWidget* parent = nullptr);
    ~SliderControl() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A double.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    LabelScrubber* Scrubber() const;
    // None for a scrubber alone.
    Slider* SliderWidget() const;

signals:
    void SignalValueChanged(int32_t notifyChangedType);
    void SignalEditingFinished();

public slots:
    void SlotLabelValueChanged(int32_t notifyChangedType);
    void SlotSliderValueChanged(int32_t notifyChangedType);
    void SlotSlideModeFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SliderFollowsValue();
    void ValueFromSlider();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
