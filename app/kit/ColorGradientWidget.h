#pragma once
// The colour-over-life control of the particle editors: a gradient bar above a row of editors for
// the selected stop (a swatch and a colour picker in colour mode, a grey-level slider in grey mode,
// and its location). As a value control it reads and writes the whole gradient as a
// ColorGradientValue in a QVariant; it reports every finished edit by a signal that names the stop.

#include <kit/AbstractControl.h>
#include <kit/ColorGradient.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class ColorBlockWidget;
class Label;
class LabelScrubber;
class PipetteButton;
class Slider;

class LORVEX_APP_API ColorGradientWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // controlCode is accepted for the control factories and not used.
    ColorGradientWidget(int controlCode, int mode, const QColor& startColor, const QColor& endColor,
                        QWidget* parent = nullptr);
    ~ColorGradientWidget() override;

    void SelectStop(int location);
    void ClearSelection();

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    QVariant Value() const override;
    // The gradient before the last edit step.
    QVariant CommittedValue() const override;
    // Shows the gradient; the selection, the committed value and the signals are left alone. A
    // variant of another type is ignored.
    void SetValue(const QVariant& value) override;

    ColorGradient* Gradient() const;
    // Null in grey mode.
    ColorBlockWidget* Swatch() const;
    PipetteButton* Picker() const;
    // Null in colour mode.
    Slider* GreySlider() const;
    LabelScrubber* LocationField() const;
    Label* ColorLabel() const;
    Label* LocationLabel() const;

signals:
    void SignalEditingFinished();
    void SignalColorChanged(const QColor& color, int32_t location);
    void SignalInsertStop(int32_t location, const QColor& color);
    void SignalDeleteStop(int32_t location);
    void SignalMoveStop(int32_t from, int32_t to);

public slots:
    // The row of editors is usable only while a stop is selected.
    void SlotSelectedStop(bool selected);
    void SlotSelectedLocationValueChanged(int32_t);
    void SlotSelectedLocationEditingFinished();
    // Only the release of the slider (change type 1) recolours the stop.
    void SlotChannelSliderValueChanged(int32_t changeType);
    void SlotSetChannelCurrentColor(const QColor& color);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
