#pragma once
// The zoom slider of a timeline panel: a decrement button, a 0 to 100 slider and an increment
// button on a placard. The panels derive their own scale controls from it and append widgets to
// its inner layout.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QHBoxLayout;

namespace oxel::ui::common {

class Slider;
class ToolButton;

class LORVEX_APP_API ScaleControlWidget : public QWidget {
    Q_OBJECT

public:
    explicit ScaleControlWidget(QWidget* parent = nullptr);
    ~ScaleControlWidget() override;
    ScaleControlWidget(const ScaleControlWidget&) = delete;
    ScaleControlWidget& operator=(const ScaleControlWidget&) = delete;

    // The slider value / 100.
    double ScaleFactor() const;
    QHBoxLayout* ControlsLayout() const;
    Slider* ScaleSlider() const;
    ToolButton* DecrementButton() const;
    ToolButton* IncrementButton() const;

signals:
    void SignalScaleWasChanged(double scale);
    void SignalScaleEditingFinished();

public slots:
    // The slider takes (int)(scale x 100), truncated.
    void SlotSetScale(double scale);
    void SlotIncScale();
    void SlotDecScale();
    void SlotScaleChanged(int value);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
