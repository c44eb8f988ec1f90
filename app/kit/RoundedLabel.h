#pragma once
// A pill-shaped count or tag label: its text shows as see-through letters in a translucent white
// pill.

#include <settings/LorvexAppApi.h>

#include <QLabel>

namespace oxel::ui::common {

class RoundedLabel : public QLabel {
public:
    LORVEX_APP_API explicit RoundedLabel(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace oxel::ui::common
