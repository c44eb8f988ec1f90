#pragma once
// The three buttons beside an animatable property: go to the previous keyframe, set or remove the
// keyframe at the current time, go to the next keyframe. The panel that makes it connects the
// buttons and decides what they do.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class ToolButton;

class LORVEX_APP_API KeyframeControlWidget : public QWidget {
public:
    enum ToggleStateCode : int {
        AddKeyFrame = 1000,    // no keyframe at the current time
        RemoveKeyFrame = 1001, // a keyframe at the current time
    };

    explicit KeyframeControlWidget(QWidget* parent = nullptr);
    ~KeyframeControlWidget() override;

    ToolButton* PreviousButton() const;
    ToolButton* NextButton() const;
    ToolButton* ToggleButton() const;
    // Any other value changes nothing.
    void SetToggleState(int state);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
