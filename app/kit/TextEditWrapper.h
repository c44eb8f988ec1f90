#pragma once
// A frame around a multi-line text editor that draws its focus and "invalid" states: the blue frame
// while focused, the red one while the state is invalid (focused or not).

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class TextEdit;

class LORVEX_APP_API TextEditWrapper : public QWidget {
    Q_OBJECT

public:
    enum FrameFlag : int {
        FillBackground = 1,
        OutlineUnfocused = 2,
        StateFrame = 4, // the focus or invalid frame
        BottomLine = 8,
    };
    enum InputStateCode : int { NormalInput = 1000, InvalidInput = 1001 };

    explicit TextEditWrapper(const QString& text, QWidget* parent = nullptr);
    ~TextEditWrapper() override;

    TextEdit* EditWidget() const;
    void SetFrameFlags(int flags);
    int FrameFlags() const;
    int InputState() const;
    void SetInputState(int state);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SignalTextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
