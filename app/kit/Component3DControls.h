#pragma once
// The controls of values with three (or two) numeric components in one property row: a 3D scale
// in percent whose chain button links the components, a 3D vector of floats, and a 2D or 3D
// point. Each shows one label scrubber per component and keeps the composite value and the value
// held when the interaction began.

#include <kit/AbstractControl.h>
#include <model/ControlFactoryData.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class LabelScrubber;
class ToolButton;

class LORVEX_APP_API Scale3DControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum LayoutKind : int {
        ButtonBesideNumbers = 1000, // everything at the right
        ButtonAtLeft = 1001,
    };

    Scale3DControlWidget(int layoutKind, double minimum, double maximum, QWidget* parent = nullptr);
    ~Scale3DControlWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A Scale3DLinked.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    // 1000 shows x and y, 1001 all three.
    void SetDimensions(int dimensions);
    ToolButton* LinkButton() const;
    LabelScrubber* ScrubberX() const;
    LabelScrubber* ScrubberY() const;
    LabelScrubber* ScrubberZ() const;

signals:
    void SignalEditingFinished();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotLinkedButtonChanged();
    void SlotScaleValueChanged(int32_t notifyChangedType);
    void SlotScaleSlideModeFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFrom(LabelScrubber* scrubber);

    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API Vector3DControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // The leading number is not used.
    Vector3DControlWidget(int unused, const Vector3DControlFactoryData& range, QWidget* parent = nullptr);
    ~Vector3DControlWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A KtVector3_32f.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    LabelScrubber* ScrubberX() const;
    LabelScrubber* ScrubberY() const;
    LabelScrubber* ScrubberZ() const;

signals:
    void SignalValueCommitted();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotValueChanged(int32_t notifyChangedType);
    void SlotValueCommitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFrom(LabelScrubber* scrubber);

    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API Point3DControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum Mode : int {
        TwoComponents = 1000,
        ThreeComponents = 1001,
    };

    // The leading number is not used.
    Point3DControlWidget(int unused, const Point3DControlFactoryData& range, QWidget* parent = nullptr);
    ~Point3DControlWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A KtPoint3_32f in value mode 1001, a KtPoint2_32f otherwise.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    void SetValueMode(int mode);
    int ValueMode() const;
    // 1000 shows x and y, 1001 all three.
    void SetDimensions(int dimensions);
    int Dimensions() const;
    LabelScrubber* ScrubberX() const;
    LabelScrubber* ScrubberY() const;
    LabelScrubber* ScrubberZ() const;

signals:
    void SignalEditingFinished();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotPointValueChanged(int32_t notifyChangedType);
    void SlotPointSlideModeFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFrom(LabelScrubber* scrubber);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
