#pragma once
// The thin time bar under media previews and the viewer's transport: a dark strip with the in/out
// range as a blue bar and the current frame as a small white marker. A left press jumps to the
// pointer and scrubs from there. SignalValueChanged carries a finished flag, not the frame: 0 while
// the user drags, 1 at the release; the owner reads the frame with Position. Positions set by the
// owner report nothing.

#include <settings/LorvexAppApi.h>

#include <QSlider>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class TrimmerSlider : public QSlider {
    Q_OBJECT

public:
    explicit TrimmerSlider(QWidget* parent = nullptr);
    ~TrimmerSlider() override;

    // Fractions of the maximum.
    void SetInOutFractions(double in, double out);
    double InFraction() const;
    double OutFraction() const;
    // The marker is drawn only for a valid position.
    void SetPositionValid(bool valid);
    bool IsPositionValid() const;

signals:
    void SignalEditingStarted();
    void SignalValueChanged(int32_t finished);

public slots:
    void SlotInternalValueChanged(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    double m_in = 0.0;
    double m_out = 1.0;
    bool m_positionValid = true;
};

class LORVEX_APP_API TrimmerWidget : public QWidget {
    Q_OBJECT

public:
    explicit TrimmerWidget(QWidget* parent = nullptr);
    ~TrimmerWidget() override;

    // Ignored while the maximum is 0.
    void SetInOutPoints(int in, int out);
    void SetMaximum(int maximum);
    int Maximum() const;
    // Outside 0 ... maximum hides the marker. Emits nothing.
    void SetPosition(int position);
    int Position() const;
    TrimmerSlider* Slider() const;

signals:
    void SignalEditingStarted();
    void SignalValueChanged(int32_t finished);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
