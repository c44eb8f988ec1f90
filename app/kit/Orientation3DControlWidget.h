#pragma once
// The three rotation angles of a 3D orientation, about x, y and z in degrees, one scrubber each.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class LabelScrubber;

class LORVEX_APP_API Orientation3DControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // The tree mode is not used.
    Orientation3DControlWidget(int treeMode, double minimum, double maximum, QWidget* parent = nullptr);
    ~Orientation3DControlWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A project::Orientation3D.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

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
