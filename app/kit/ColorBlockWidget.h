#pragma once
// A colour swatch that opens the colour dialog on a click or on Space. A fully transparent colour
// shows a checked box; a selection of several colours shows the undefined picture.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API ColorBlockWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    ColorBlockWidget(const QSize& size, const QColor& color, QWidget* parent = nullptr);
    ~ColorBlockWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A QColor.
    QVariant Value() const override;
    // The colour before the last change.
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    void SetUndefined(bool undefined);
    bool IsUndefined() const;
    const QColor& CurrentColor() const;
    // Opens the modal colour dialog; a chosen colour becomes the current one and is reported.
    void ChooseColor();

signals:
    void SignalColorChosen(const QColor& newColor);

public slots:
    // Emits nothing.
    void SlotSetCurrentColor(const QColor& color);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
