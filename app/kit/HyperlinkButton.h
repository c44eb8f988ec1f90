#pragma once
// A flat push button that reads as a link: white text whose brightness follows the button's state,
// underlined while hovered, pressed or on, a pointing hand while the pointer is over it, and no
// focus frame. Empty panels use it for texts that lead to another view.

#include <settings/LorvexAppApi.h>

#include <QIcon>
#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class HyperlinkButton : public QPushButton {
    Q_OBJECT

public:
    LORVEX_APP_API HyperlinkButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    ~HyperlinkButton() override;

public slots:
    // The click usually opens another view: the hand must not stay.
    void SlotClicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<QStyle> m_style;
};

} // namespace oxel::ui::common
