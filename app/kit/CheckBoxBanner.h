#pragma once
// A large checkable button that reads as a banner: a drawn check box at the left, a title over a
// line of text, and an optional icon at the right.

#include <settings/LorvexAppApi.h>

#include <QIcon>
#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class Label;

class CheckBoxBanner : public QPushButton {
public:
    LORVEX_APP_API CheckBoxBanner(const QString& title, const QString& text, const QIcon& icon,
                                  QWidget* parent = nullptr);
    ~CheckBoxBanner() override;

    // Callers may add pictures, such as one for the disabled mode.
    QIcon& BannerIcon();
    LORVEX_APP_API Label* TitleLabel() const;
    LORVEX_APP_API Label* TextLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
