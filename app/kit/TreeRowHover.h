#pragma once
// What the row widgets of the browser trees (effects, preset folders) share: a 22-pixel margin at
// the left of every row that is never highlighted, a hover veil right of it, and mouse moves over a
// row that cannot be dragged kept from the view. Each row widget holds one and hands it its events
// and paints.

#include <settings/LorvexAppApi.h>

#include <QColor>

class QEvent;
class QTreeWidgetItem;
class QWidget;

namespace oxel::ui::common {

class TreeRowHover {
public:
    static constexpr int kMargin = 22;

    // Follows the hover; true when the event is consumed (a move over a row that cannot be dragged).
    LORVEX_APP_API bool Event(QWidget& row, const QTreeWidgetItem& item, QEvent* event);
    bool IsHovered() const { return m_hovered; }
    // The row's grey, the selection right of the margin when selection is valid, then the veil over
    // it while hovered, when veiled.
    LORVEX_APP_API void Paint(QWidget& row, const QColor& selection, bool veiled) const;

private:
    bool m_tracking = false;
    bool m_hovered = false;
};

} // namespace oxel::ui::common
