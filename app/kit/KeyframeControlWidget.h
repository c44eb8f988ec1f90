#pragma once
// The three buttons beside an animatable property: go to the previous keyframe, set or remove the
// keyframe at the current time, go to the next keyframe. The panel that makes it connects the
// buttons and decides what they do.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class ToolButton;

class KeyframeControlWidget : public QWidget {
public:
    enum ToggleStateCode : int {
        AddKeyFrame = 1000,    // no keyframe at the current time
        RemoveKeyFrame = 1001, // a keyframe at the current time
    };

    LORVEX_APP_API explicit KeyframeControlWidget(QWidget* parent = nullptr);
    ~KeyframeControlWidget() override;

    LORVEX_APP_API ToolButton* PreviousButton() const;
    LORVEX_APP_API ToolButton* NextButton() const;
    LORVEX_APP_API ToolButton* ToggleButton() const;
    // Any other value changes nothing.
    LORVEX_APP_API void SetToggleState(int state);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
