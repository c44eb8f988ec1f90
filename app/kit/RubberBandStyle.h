#pragma once
// The style of the kit's trees: its rubber band is a white outline over a faint white veil, so
// that the band reads on the dark rows. Everything else is the Fusion style's.

#include <settings/LorvexAppApi.h>

#include <QProxyStyle>

namespace oxel::ui::common {

class LORVEX_APP_API RubberBandStyle : public QProxyStyle {
    Q_OBJECT

public:
    RubberBandStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace oxel::ui::common
