#pragma once
// One of the large checkable tabs, a picture and an upper-cased title, with which the project and
// export screens switch between their pages. Among the tabs of one parent exactly one stays
// checked: clicking the checked tab does nothing.

#include <settings/LorvexAppApi.h>

#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class Label;

class ScreenTab : public QPushButton {
    Q_OBJECT

public:
    LORVEX_APP_API ScreenTab(const QString& title, const QPixmap& picture, int tabType,
                             QWidget* parent = nullptr);
    ~ScreenTab() override;

    LORVEX_APP_API int TabType() const;
    // The width of the title in the title's font.
    LORVEX_APP_API int TitleWidth() const;
    // Fixes the title's width (the screens give all their tabs the widest title's width).
    LORVEX_APP_API void SetTitleWidth(int width);
    LORVEX_APP_API Label* TitleLabel() const;

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
