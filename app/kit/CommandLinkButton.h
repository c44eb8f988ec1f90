#pragma once
// A large choice button of a dialog: an icon at the left, a title in the heading font and a
// wrapped description under it. Its texts are measured once, when it is made. Its own style draws
// the keyboard-focus frame.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class CommandLinkButton : public QPushButton {
public:
    LORVEX_APP_API CommandLinkButton(const QString& title, const QString& description, const QPixmap& icon,
                                     int width, QWidget* parent = nullptr);
    LORVEX_APP_API ~CommandLinkButton() override;

    LORVEX_APP_API QRect TitleRect() const;
    LORVEX_APP_API QRect DescriptionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
