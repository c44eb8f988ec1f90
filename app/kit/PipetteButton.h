#pragma once
// A tool button that picks a colour from anywhere on the screen while it is dragged: each move
// reports the pixel under the pointer, and the release commits the last one picked during that
// press. A click without a pick commits nothing.

#include <kit/ToolButton.h>
#include <settings/LorvexAppApi.h>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API PipetteButton : public ToolButton {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    explicit PipetteButton(QWidget* parent = nullptr);
    ~PipetteButton() override;

    bool IsPicking() const;
    // The colour picked during the current or last press; invalid when none was.
    QColor SampledColor() const;

    // The screen's pixel at a global position, opaque; invalid where there is no screen.
    static QColor SampleScreen(const QPoint& globalPosition);

signals:
    void SignalCurrentColor(const QColor& color);
    void SignalCommitColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
