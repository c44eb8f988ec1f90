#pragma once
// The base of every tree view of the program: one dark look, the same selection and key rules, a
// rubber band that stays anchored on the content while the view scrolls under it, automatic
// scrolling near the edges during a rubber band or a drag, and a green frame over the whole tree
// that a tree shows while it accepts a drag.

#include <settings/LorvexAppApi.h>

#include <QTreeWidget>

#include <memory>

namespace oxel::ui::common {

class AbstractTreeWidget;

// The tree's viewport: filled with the tree's dark grey.
class TreeWidgetViewport : public QWidget {
    Q_OBJECT

public:
    explicit TreeWidgetViewport(AbstractTreeWidget* tree);
    AbstractTreeWidget* Tree() const { return m_tree; }

private:
    AbstractTreeWidget* m_tree;
};

// The green frame, above the tree's other children; never takes the mouse.
class TreeWidgetOverlay : public QWidget {
    Q_OBJECT

public:
    explicit TreeWidgetOverlay(QWidget* parent);
    void SetShown(bool shown);
    bool IsShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_shown = false;
};

class LORVEX_APP_API AbstractTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit AbstractTreeWidget(QWidget* parent = nullptr);
    ~AbstractTreeWidget() override;

    virtual bool IsOverlayShown() const;
    // The rows under rect (viewport coordinates) are for the derived tree to select.
    virtual void RubberBandChanged(const QRect& rect);
    virtual bool CanStartRubberBand(const QPoint& pos);

    void SetOverlayShown(bool shown);
    int SortColumn() const;
    int SortOrder() const;
    void SetSortOrder(int order);
    void SetRubberBandEnabled(bool enabled);
    void SetDropReleasesOutside(bool withheld);
    // Brings the item into view, and its right end too when the view scrolls sideways.
    void ScrollToItem(QTreeWidgetItem* item);
    void AutoScroll(const QPoint& pos);
    void UpdateRubberBand(const QPoint& pos);

    QRubberBand* RubberBand() const;
    TreeWidgetOverlay* Overlay() const;
    bool IsAutoScrollActive() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int VisibleVerticalBarWidth() const;
    int VisibleHorizontalBarHeight() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
