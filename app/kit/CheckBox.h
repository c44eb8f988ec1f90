#pragma once
// The flag control of the property rows and dialogs: a check box drawn with the theme's 13 x 13
// pictures (checked, unchecked and partly checked, each plain, disabled, hovered and pressed). Its
// users connect QCheckBox's own signals; it commits on clicked(bool).

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QCheckBox>

#include <initializer_list>
#include <vector>

namespace oxel::ui::common {

// A check box drawn with pictures of the special icons, four for each state (plain, disabled, hovered,
// pressed), its text beside the indicator and a focus frame inside it.
class PicturedCheckBox : public QCheckBox {
    Q_OBJECT

public:
    ~PicturedCheckBox() override;

    void SetTextColor(const QColor& color);
    // The picture painted now.
    virtual QPixmap CurrentPicture() const = 0;

    LORVEX_APP_API QSize sizeHint() const override;

protected:
    // `pictureNames` are four for the unchecked state, then four for each further state.
    PicturedCheckBox(const QString& text, QSize indicatorSize,
                     std::initializer_list<const char*> pictureNames, QWidget* parent);

    // The face of the state whose four pictures begin at `group`.
    QPixmap Face(int group, bool over) const;
    bool Hovered() const;
    // Puts the indicator, alone, at the point.
    void PlaceIndicatorAt(const QPoint& point);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPixmap> m_pictures;
    QSize m_indicatorSize;
    bool m_hovered = false;
};

class LORVEX_APP_API CheckBox : public PicturedCheckBox, public AbstractControl {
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

    // Puts the indicator, alone, at the point.
    void MoveIndicatorTo(const QPoint& point);
    QPixmap CurrentPicture() const override;

protected:
    bool event(QEvent* event) override;

private:
    bool m_committedChecked = false;
};

} // namespace oxel::ui::common
