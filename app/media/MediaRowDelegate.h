#pragma once
// Draws a media bin row that has no row widget of its own: its background, selection, icon and
// name, from the row's data, at the height its widget would have. A long bin keeps row widgets
// for the rows in view only; every other row costs an item and this painting.

#include <settings/LorvexAppApi.h>

#include <QStyledItemDelegate>

namespace oxel::ui::media {

class MediaTreeWidget;

class LORVEX_APP_API MediaRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MediaRowDelegate(MediaTreeWidget* tree);
    ~MediaRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many rows it has drawn since it was made.
    int PaintedRows() const { return m_painted; }

private:
    MediaTreeWidget* m_tree;
    mutable int m_painted = 0;
};

} // namespace oxel::ui::media
