#pragma once
// The flag control of the property rows and dialogs: a check box drawn with the theme's 13 x 13
// pictures (checked, unchecked and partly checked, each plain, disabled, hovered and pressed). Its
// users connect QCheckBox's own signals; it commits on clicked(bool).

#include <common/AbstractControl.h>

#include <QCheckBox>

#include <memory>

namespace oxel::ui::common {

class CheckBox : public QCheckBox, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    explicit CheckBox(QWidget* parent = nullptr);
    CheckBox(const QString& text, QWidget* parent = nullptr);
    ~CheckBox() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    QVariant Value() const override;
    // The state before the last press, double-click or focus-in.
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    void SetTextColor(const QColor& color);
    // Puts the indicator, alone, at the point.
    void MoveIndicatorTo(const QPoint& point);
    // The picture painted now.
    QPixmap CurrentPicture() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUp();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
