#pragma once
// The check box of the file menu's pages, drawn with its own light pictures; the row that holds it
// can highlight it while the pointer is over the row.

#include <kit/CheckBox.h>
#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

class FileMenuCheckBox : public PicturedCheckBox {
    Q_OBJECT

public:
    LORVEX_APP_API explicit FileMenuCheckBox(QWidget* parent = nullptr);
    LORVEX_APP_API FileMenuCheckBox(const QString& text, QWidget* parent = nullptr);
    LORVEX_APP_API ~FileMenuCheckBox() override;

    // Moves the box to the point with the indicator's size.
    LORVEX_APP_API void PlaceAt(const QPoint& point);
    LORVEX_APP_API void SetHighlighted(bool highlighted);
    QPixmap CurrentPicture() const override;

private:
    bool m_highlighted = false;
};

} // namespace oxel::ui::common
