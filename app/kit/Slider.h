#pragma once
// The hand-drawn horizontal slider: a flat or two-colour groove, optional tick marks and a picture
// handle. A press jumps the handle to the pointer and drags it from there; it reports 0 while
// dragged and 1 at the release, and nothing for keyboard steps or values set from outside.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QSlider>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API Slider : public QSlider, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum Option : int {
        Gradient = 1,      // the groove runs from the start to the end colour
        WheelToParent = 2, // the wheel scrolls the panel instead of the value
    };

    Slider(int minimum, int maximum, int value, const QList<double>& ticks, const QColor& startColor,
           const QColor& endColor, QWidget* parent = nullptr);
    ~Slider() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    void SetOptions(int options);
    int Options() const;
    // Stores both without repainting.
    void SetColors(const QColor& start, const QColor& end);
    QColor StartColor() const;
    QColor EndColor() const;
    int Position() const;
    int Committed() const;

signals:
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    // The nearest whole position, halves upward.
    void SlotSetValue(double value);
    void SlotSetStartColor(const QColor& color);
    void SlotSetEndColor(const QColor& color);
    void SlotInternalValueChanged(int value);
    void SlotInternalReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect HandleRect() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
