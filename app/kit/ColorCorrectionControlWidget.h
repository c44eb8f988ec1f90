#pragma once
// The colour-correction control: for the highlights, midtones and shadows, a colour wheel that
// edits a hue angle and a saturation, a saturation slider and a lightness slider. It edits nine
// properties through the keyed value operations and reports each by its property key.

#include <kit/AbstractControl.h>
#include <model/ControlFactoryData.h>
#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <QAbstractSlider>
#include <QHash>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace oxel::ui::common {

class SliderControl;

// One colour wheel: the value is the hue angle in whole degrees clockwise from 12 o'clock; the
// handle's distance from the centre is the saturation (49 pixels for 1). A press inside the disc
// moves the handle; a press on the ring turns the hue alone.
class LORVEX_APP_API WheelOverlay : public QAbstractSlider {
    Q_OBJECT

public:
    enum Kind : int { Highlights = 10, Midtones = 11, Shadows = 12 };
    enum DragMode : int { Idle = 10, InnerDrag = 11, RingDrag = 12 };

    WheelOverlay(int kind, QWidget* parent = nullptr);
    ~WheelOverlay() override;

    float HueAngle() const;
    // Turns the ring; the handle stays.
    void SetHueAngle(float angle);
    double Saturation() const;
    // Puts the handle at that distance in the direction of the hue.
    void SetSaturation(double saturation);
    QColor HueColor() const;
    QPointF Handle() const;
    QColor ColorUnderHandle() const;
    int Mode() const;

    static QPointF WheelCentre();

signals:
    void SignalSaturationChanged(int32_t notifyChangeType);
    void SignalSaturationCommitted();
    void SignalHueAngleChanged(int32_t notifyChangeType);
    void SignalHueAngleCommitted();

public slots:
    void SlotMoved(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateColors(int value);

    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API ColorCorrectionControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // The tree mode has no effect.
    ColorCorrectionControlWidget(int treeMode, const ColorCorrectionControlFactoryData& data,
                                 QWidget* parent = nullptr);
    ~ColorCorrectionControlWidget() override;

    // The keyed forms carry the values; the plain ones give an invalid variant and set nothing.
    QVariant Value(const std::string& field) const override;
    QVariant Value() const override;
    QVariant CommittedValue(const std::string& field) const override;
    QVariant CommittedValue() const override;
    void SetValue(const std::string& field, const QVariant& value) override;
    void SetValue(const QVariant& value) override;

    // Range 0 highlights, 1 midtones, 2 shadows.
    WheelOverlay* Wheel(int range) const;
    SliderControl* SaturationSlider(int range) const;
    SliderControl* LightnessSlider(int range) const;

signals:
    void SignalValueChanged(oxel::ui::common::TreeItem::Control controlType, const std::string& propertyName,
                            int32_t notifyChangedType);
    void SignalValueCommitted(oxel::ui::common::TreeItem::Control controlType,
                              const std::string& propertyName);

public slots:
    void SlotSaturationChanged(int32_t notifyChangedType);
    void SlotSaturationCommitted();
    void SlotLightnessChanged(int32_t notifyChangedType);
    void SlotLightnessCommitted();
    void SlotHueAngleChanged(int32_t notifyChangedType);
    void SlotHueAngleCommitted();
    void SlotWheelSaturationChanged(int32_t notifyChangedType);
    void SlotWheelSaturationCommitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int RangeOf(const QObject* sender) const;
    const std::string& KeyOf(int index) const;
    void TakeSaturationFromSlider(int range);
    void TakeLightness(int range);
    void TakeWheelSaturation(int range);
    void TakeHue(int range);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
