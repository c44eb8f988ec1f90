#pragma once
// The check box of the file menu's pages, drawn with its own light pictures; the row that holds it
// can highlight it while the pointer is over the row.

#include <kit/CheckBox.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

class LORVEX_APP_API FileMenuCheckBox : public PicturedCheckBox {
    Q_OBJECT

public:
    explicit FileMenuCheckBox(QWidget* parent = nullptr);
    FileMenuCheckBox(const QString& text, QWidget* parent = nullptr);
    ~FileMenuCheckBox() override;

    // Moves the box to the point with the indicator's size.
    void PlaceAt(const QPoint& point);
    void SetHighlighted(bool highlighted);
    QPixmap CurrentPicture() const override;

private:
    bool m_highlighted = false;
};

} // namespace oxel::ui::common
