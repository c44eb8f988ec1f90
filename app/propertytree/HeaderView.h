#pragma once
// The header of every property tree. In a layer list (mode 1000) a 25-pixel bar with "Layer Name"
// and "Parent"; in a controls tree (mode 1001) a 10-pixel strip without texts. In both the second
// column stays narrow while the first takes the rest of the width.

#include <settings/LorvexAppApi.h>

#include <QHeaderView>
#include <QPixmap>

namespace oxel::ui::common {

class PropertyTree;

class LORVEX_APP_API HeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit HeaderView(PropertyTree* tree);

    QSize sizeHint() const override;
    int MinimumFirstWidth() const { return m_minimumFirstWidth; }
    int SecondWidth() const { return m_secondWidth; }
    const QPixmap& EyeIcon() const { return m_eyeIcon; }
    const QPixmap& ThreeDIcon() const { return m_3dIcon; }

public slots:
    void SlotSectionResized(int logicalIdx, int oldSize, int newSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int LimitedFirstWidth(int width) const;

    PropertyTree* m_tree;
    int m_minimumFirstWidth;
    int m_height;
    int m_secondWidth;
    QPixmap m_eyeIcon;
    QPixmap m_3dIcon;
    bool m_shownOnce = false;
};

} // namespace oxel::ui::common
