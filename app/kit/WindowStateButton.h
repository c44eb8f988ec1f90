#pragma once
// The small picture button of title bars (dock, maximise, close): faint until the mouse is over it.

#include <settings/LorvexAppApi.h>

#include <QPushButton>

namespace oxel::ui::common {

class WindowStateButton : public QPushButton {
    Q_OBJECT

public:
    LORVEX_APP_API explicit WindowStateButton(const QPixmap& picture, QWidget* parent = nullptr);

    // Replaces the picture (the ribbon switches between maximise and restore with it).
    LORVEX_APP_API void SetPixmap(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace oxel::ui::common
