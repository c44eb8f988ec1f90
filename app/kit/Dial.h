#pragma once
// A round angle control drawn with pictures: the pointer's direction from the centre sets the
// value directly, in whole degrees clockwise from 12 o'clock. Every change reports why it happened,
// so that the rotation control can add up turns across 12 o'clock.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QDial>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API Dial : public QDial, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum DialChangedState : int {
        DialMoved = 1,  // follows a drag with the left button held
        DialJumped = 2, // jumped to the pointer at a press or a release
        DialSet = 4,    // set from outside
    };
    Q_ENUM(DialChangedState)

    explicit Dial(QWidget* parent = nullptr);
    ~Dial() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    QVariant Value() const override;
    // The value at the last focus-in.
    QVariant CommittedValue() const override;
    // Emits nothing.
    void SetValue(const QVariant& value) override;

    DialChangedState ChangedState() const;
    // The position under a point of the widget: 0 at 12 o'clock, 90 at 3 o'clock.
    int AngleAt(const QPointF& point) const;

signals:
    void SignalValueChanged(double value, oxel::ui::common::Dial::DialChangedState state);
    void SignalEditingFinished();

public slots:
    void SlotInternalValueChanged(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The direction of a point from the centre of a w x h area, in whole degrees clockwise from 12
// o'clock (truncated), as the dial and the colour wheels read the pointer.
LORVEX_APP_API int AngleFromPosition(const QPointF& point, double width, double height);

} // namespace oxel::ui::common
