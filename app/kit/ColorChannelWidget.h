#pragma once
// One colour channel as a number: 0 to 255 in the 8-bit display, 0 to 1 with one decimal in the
// float display. The value is the channel as a float.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class LabelScrubber;

class LORVEX_APP_API ColorChannelWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // The tree mode is kept and has no effect; the depth is a project BPC code.
    ColorChannelWidget(int treeMode, int colorDepth, QWidget* parent = nullptr);
    ~ColorChannelWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A float, nominally 0 to 1.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    // 1000 for 8 bits per channel, 1001 for floats; another depth is stored and changes nothing.
    void SetColorBitDepth(int colorDepth);
    int ColorBitDepth() const;
    LabelScrubber* Field() const;

signals:
    void SignalEditingFinished();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotChannelValueChanged(int32_t notifyChangedType);
    void SlotChannelSlideModeFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValue();
    void ReadField();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
