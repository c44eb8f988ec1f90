#pragma once
// A push button that shows a picture with a caption under it, for picture choices.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class Label;

class LORVEX_APP_API ImageButton : public QPushButton {
public:
    ImageButton(const QPixmap& picture, const QString& caption, QWidget* parent = nullptr);
    ~ImageButton() override;

    Label* CaptionLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
