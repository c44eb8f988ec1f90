#pragma once
// The small picture button of title bars (dock, maximise, close): faint until the mouse is over it.

#include <settings/LorvexAppApi.h>

#include <QPushButton>

namespace oxel::ui::common {

class LORVEX_APP_API WindowStateButton : public QPushButton {
    Q_OBJECT

public:
    explicit WindowStateButton(const QPixmap& picture, QWidget* parent = nullptr);

    // Replaces the picture (the ribbon switches between maximise and restore with it).
    void SetPixmap(const QPixmap& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace oxel::ui::common
