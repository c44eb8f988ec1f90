#pragma once
// A push button that shows a picture with a caption under it, for picture choices.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class Label;

class ImageButton : public QPushButton {
public:
    LORVEX_APP_API ImageButton(const QPixmap& picture, const QString& caption, QWidget* parent = nullptr);
    ~ImageButton() override;

    LORVEX_APP_API Label* CaptionLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
