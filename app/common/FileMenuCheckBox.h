#pragma once
// The check box of the file menu's pages, drawn with its own light pictures; the row that holds it
// can highlight it while the pointer is over the row.

#include <QCheckBox>

#include <memory>

namespace oxel::ui::common {

class FileMenuCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit FileMenuCheckBox(QWidget* parent = nullptr);
    FileMenuCheckBox(const QString& text, QWidget* parent = nullptr);
    ~FileMenuCheckBox() override;

    void SetTextColor(const QColor& color);
    // Moves the box to the point with the indicator's size.
    void PlaceAt(const QPoint& point);
    void SetHighlighted(bool highlighted);
    // The picture painted now.
    QPixmap CurrentPicture() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUp();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
