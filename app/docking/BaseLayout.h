#pragma once
// The box layout of the docking system: one row or one column whose items share the space by
// fractional stretch factors. Container and tab layouts derive from it and work on its fields.

#include <settings/LorvexAppApi.h>

#include <QLayout>
#include <QMargins>
#include <QSize>

#include <vector>

namespace oxel::ui {

// One item of a BaseLayout; deleting the entry deletes its item unless the item was detached.
struct LayoutEntry {
    LayoutEntry(QLayoutItem* item, double stretch) : item(item), stretch(stretch) {}
    ~LayoutEntry() { delete item; }
    LayoutEntry(const LayoutEntry&) = delete;
    LayoutEntry& operator=(const LayoutEntry&) = delete;
    // Hands the item to the caller; the entry then deletes nothing.
    QLayoutItem* Detach() {
        QLayoutItem* taken = item;
        item = nullptr;
        return taken;
    }

    QLayoutItem* item;
    double stretch;
};

// The working record of one item during a geometry pass.
struct LayoutSlot {
    double stretch = 0.0;
    int sizeHint = 0;
    int minimumSize = 0;
    int maximumSize = 524287;
    bool expansive = false;
    bool empty = true;
    int spacing = 0;
    bool done = false;
    int pos = 0;
    int size = 0;

    // An item with a positive stretch grows from its minimum, any other from its preferred size.
    int SmartHint() const { return stretch > 0.0 ? minimumSize : sizeHint; }
};

class LORVEX_APP_API BaseLayout : public QLayout {
    Q_OBJECT

public:
    static constexpr int kMaximumLength = 524287;

    BaseLayout(QWidget* parent, const QMargins& margins);
    ~BaseLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return false; }
    // Any change of an item's sizes reaches the layout through here, so the cached slots go too.
    void invalidate() override;

    void AddWidget(QWidget* widget, double stretch);
    void InsertWidget(int index, QWidget* widget, double stretch);
    // A negative index appends.
    void InsertItem(int index, QLayoutItem* item);
    void SetMargins(int left, int top, int right, int bottom);
    // Takes every item out, schedules its widget for deletion and deletes the item.
    void DeleteAllItems();
    // Ends every change of entries, stretches, orientation, spacing or margins.
    void MarkDirty();

    // Lays out n slots along one direction so that they fill space pixels from pos.
    static void DistributeSpace(std::vector<LayoutSlot>& slotList, int n, int pos, int space);

protected:
    void SetupGeometry() const;

    std::vector<LayoutEntry*> m_items;
    int m_orientation = 1;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    int m_spacing = -1;
    // The size queries are const to the toolkit but rebuild the cache when it is stale.
    mutable bool m_dirty = true;
    mutable QSize m_sizeHint{-1, -1};
    mutable QSize m_minimumSize{-1, -1};
    mutable QSize m_maximumSize{-1, -1};
    mutable Qt::Orientations m_expanding;
    mutable std::vector<LayoutSlot> m_slots;
};

} // namespace oxel::ui
