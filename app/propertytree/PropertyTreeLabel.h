#pragma once
// The name label of object rows, group headings and title cells of the property trees: a block in
// the selection colour while its row is selected, a frame while the row's owner is highlighted.

#include <kit/Label.h>

#include <QRect>

namespace oxel::ui::common {

class PropertyTreeWidget;

class PropertyTreeLabel : public Label {
public:
    PropertyTreeLabel(const QString& text, const QFont& font, PropertyTreeWidget* row,
                      QWidget* parent = nullptr);

    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return m_highlighted; }
    // Where the text lies; a press outside it picks nothing.
    QRect TextRect() const { return m_textRect; }
    void UpdateTextRect();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PropertyTreeWidget* m_row;
    QRect m_textRect;
    bool m_highlighted = false;
};

// Whether the row's tree item is selected and whether its tree is the active one; both false
// when the row is not in a property tree.
bool RowIsSelected(const PropertyTreeWidget* row);
bool RowTreeIsActive(const PropertyTreeWidget* row);

} // namespace oxel::ui::common
