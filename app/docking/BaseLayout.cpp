/*
 * Arranges items in a single row or column, sharing the room between them by minimum, hint,
 * maximum and stretch. Any change to the items or margins marks the layout dirty; the next size
 * query or setGeometry then has SetupGeometry rebuild the cached sizes and one slot per item.
 * DistributeSpace turns those slots into positions and sizes, which setGeometry passes on to the
 * items. Slots and items are matched by index, so whatever changes the item list must also
 * invalidate the slots.
 */
#include <docking/BaseLayout.h>

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace oxel::ui {

namespace {

// Fixed-point lengths carry 8 fraction bits.
int RoundFixed(std::int64_t value) {
    // Halves round up: 384 is 1.5 and gives 2, while 341 is about 1.33 and gives 1. Negative
    // values are cut toward zero, since their remainder is negative too.
    std::int64_t whole = value / 256;
    if (value % 256 > 127)
        ++whole;
    return static_cast<int>(whole);
}

bool IsZeroStretch(double stretch) {
    // A relative tolerance around zero would itself shrink to zero, so the comparison is moved to
    // around 1: a stretch of 1e-13 counts as zero, 0.5 does not.
    const double a = 1.0 + stretch;
    return std::abs(a - 1.0) <= 1e-12 * std::min(std::abs(a), 1.0);
}

int Clamp(std::int64_t value) {
    // Sums are kept in 64 bits and cut here, because a few unlimited items together exceed the
    // largest widget size.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, QWIDGETSIZE_MAX));
}

} // namespace

BaseLayout::BaseLayout(QWidget* parent, const QMargins& margins)
    : QLayout(parent), m_marginLeft(margins.left()), m_marginTop(margins.top()),
      m_marginRight(margins.right()), m_marginBottom(margins.bottom()) {}

BaseLayout::~BaseLayout() {
    // No MarkDirty here: the parent widget may be on its way out already.
    for (LayoutEntry* entry : m_items) {
        // Deleting the layout also disposes of the widgets it arranges, which stock Qt layouts
        // leave to their parent. The widget must be fetched before its item is deleted.
        QLayoutItem* item = entry->Detach();
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
        delete entry;
    }
    m_items.clear();
}

void BaseLayout::addItem(QLayoutItem* item) {
    // Items added without a stretch get 1.0, so they count as growing and share spare room
    // equally.
    m_items.push_back(new LayoutEntry(item, 1.0));
    MarkDirty();
}

QLayoutItem* BaseLayout::itemAt(int index) const {
    // Qt walks a layout by raising the index until it gets null, so an index out of range is an
    // ordinary call, not an error.
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[static_cast<size_t>(index)]->item;
}

QLayoutItem* BaseLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    LayoutEntry* entry = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    // The item is detached because it outlives its entry: the caller receives it and becomes its
    // owner.
    QLayoutItem* item = entry->Detach();
    delete entry;
    MarkDirty();
    return item;
}

int BaseLayout::count() const {
    return static_cast<int>(m_items.size());
}

QSize BaseLayout::sizeHint() const {
    // Sizes are worked out on demand, so a series of insertions costs one calculation at the next
    // query instead of one each.
    if (m_dirty)
        SetupGeometry();
    return m_sizeHint;
}

QSize BaseLayout::minimumSize() const {
    if (m_dirty)
        SetupGeometry();
    return m_minimumSize;
}

QSize BaseLayout::maximumSize() const {
    if (m_dirty)
        SetupGeometry();
    // SetupGeometry adds the margins after clamping, so the cached maximum is bounded again here.
    return m_maximumSize.boundedTo(QSize(kMaximumLength, kMaximumLength));
}

Qt::Orientations BaseLayout::expandingDirections() const {
    if (m_dirty)
        SetupGeometry();
    return m_expanding;
}

void BaseLayout::invalidate() {
    // Slots describe the old item list and would no longer match by index, so they go together
    // with the cached sizes.
    m_slots.clear();
    m_dirty = true;
    QLayout::invalidate();
}

void BaseLayout::AddWidget(QWidget* widget, double stretch) {
    // The widget keeps the parent it has. Item positions are set in the parent's coordinates, so
    // it should already be a child of the widget this layout serves.
    m_items.push_back(new LayoutEntry(new QWidgetItem(widget), stretch));
    MarkDirty();
}

void BaseLayout::InsertWidget(int index, QWidget* widget, double stretch) {
    // An index out of range means append: with three items, both -1 and 7 become 3.
    index = (index < 0 || index > count()) ? count() : index;
    m_items.insert(m_items.begin() + index, new LayoutEntry(new QWidgetItem(widget), stretch));
    MarkDirty();
}

void BaseLayout::InsertItem(int index, QLayoutItem* item) {
    index = (index < 0 || index > count()) ? count() : index;
    m_items.insert(m_items.begin() + index, new LayoutEntry(item, 1.0));
    MarkDirty();
}

void BaseLayout::SetMargins(int left, int top, int right, int bottom) {
    // These are the layout's own margins, separate from the contents margins QLayout keeps.
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
    MarkDirty();
}

void BaseLayout::DeleteAllItems() {
    // Taking the first item until none is left avoids holding an index into a list that shrinks.
    while (QLayoutItem* item = takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void BaseLayout::MarkDirty() {
    invalidate();
}

void BaseLayout::SetupGeometry() const {
    // One calculation serves both orientations: "along" is the direction in which items follow
    // each other, "across" the other one. An orientation of 1 is a row, any other value a column.
    const bool horizontal = m_orientation == 1;
    const auto along = [horizontal](const QSize& s) { return horizontal ? s.width() : s.height(); };
    const auto across = [horizontal](const QSize& s) { return horizontal ? s.height() : s.width(); };
    const Qt::Orientation alongDirection = horizontal ? Qt::Horizontal : Qt::Vertical;
    const Qt::Orientation acrossDirection = horizontal ? Qt::Vertical : Qt::Horizontal;

    std::int64_t alongMaximum = 0, alongMinimum = 0, alongHint = 0;
    int acrossMaximum = kMaximumLength, acrossMinimum = 0, acrossHint = 0;
    bool alongExpanding = false, acrossExpanding = false;
    int previous = -1;
    const int n = count();
    m_slots.assign(static_cast<size_t>(n), LayoutSlot{});

    for (int i = 0; i < n; ++i) {
        const LayoutEntry* entry = m_items[static_cast<size_t>(i)];
        QLayoutItem* item = entry->item;
        const QSize maximum = item->maximumSize();
        const QSize minimum = item->minimumSize();
        const QSize hint = item->sizeHint();
        const Qt::Orientations directions = item->expandingDirections();
        const bool empty = item->isEmpty();

        // A gap lies between two non-empty items and is stored with the earlier one. For A, an
        // empty item and B with a spacing of 4, A's slot gets 4 and the totals grow by 4 once. A
        // negative spacing adds no gap.
        int gap = 0;
        if (!empty) {
            if (m_spacing >= 0) {
                gap = previous >= 0 ? m_spacing : 0;
                if (previous >= 0)
                    m_slots[static_cast<size_t>(previous)].spacing = gap;
            }
            previous = i;
        }
        // The item of a hidden widget reports a maximum of zero, which would squeeze the whole
        // layout. Empty items without a widget, such as spacers, still count.
        const bool ignoredAcross = empty && item->widget() != nullptr;
        const bool expand = directions.testFlag(alongDirection) || entry->stretch > 0.0;
        alongExpanding = alongExpanding || expand;

        alongMaximum += gap + along(maximum);
        alongMinimum += gap + along(minimum);
        alongHint += gap + along(hint);

        const bool expandsAcross = directions.testFlag(acrossDirection);
        if (!ignoredAcross) {
            // Once an item expands across, others can raise the limit but not lower it: expanding
            // items with 300 and then 500 give 500.
            if (acrossExpanding) {
                if (expandsAcross)
                    acrossMaximum = std::max(acrossMaximum, across(maximum));
            } else if (expandsAcross || !empty || acrossMaximum == 0) {
                acrossMaximum = across(maximum);
            } else {
                acrossMaximum = std::min(acrossMaximum, across(maximum));
            }
            acrossExpanding = acrossExpanding || expandsAcross;
        }
        acrossMinimum = std::max(acrossMinimum, across(minimum));
        acrossHint = std::max(acrossHint, across(hint));

        LayoutSlot& slot = m_slots[static_cast<size_t>(i)];
        slot.sizeHint = along(hint);
        slot.maximumSize = along(maximum);
        slot.minimumSize = along(minimum);
        slot.expansive = expand;
        slot.stretch = entry->stretch;
        slot.empty = empty;
        // Stays 0 unless a later non-empty item writes its gap here, so the last visible item has
        // no gap after it.
        slot.spacing = 0;
    }

    const auto make = [horizontal](std::int64_t alongValue, int acrossValue) {
        return horizontal ? QSize(Clamp(alongValue), acrossValue) : QSize(acrossValue, Clamp(alongValue));
    };
    // Where limits conflict the minimum wins: a minimum of 100 with a maximum of 80 gives a
    // maximum of 100, and the hint is then kept between the two.
    m_minimumSize = make(alongMinimum, acrossMinimum);
    m_maximumSize = make(alongMaximum, acrossMaximum).expandedTo(m_minimumSize);
    m_sizeHint = make(alongHint, acrossHint).expandedTo(m_minimumSize).boundedTo(m_maximumSize);
    m_expanding = {};
    if (horizontal ? alongExpanding : acrossExpanding)
        m_expanding |= Qt::Horizontal;
    if (horizontal ? acrossExpanding : alongExpanding)
        m_expanding |= Qt::Vertical;

    // Margins come last, so all three sizes grow by the same amount and keep their order.
    const QSize margins(m_marginLeft + m_marginRight, m_marginTop + m_marginBottom);
    m_minimumSize += margins;
    m_maximumSize += margins;
    m_sizeHint += margins;
    m_dirty = false;
}

void BaseLayout::DistributeSpace(std::vector<LayoutSlot>& slotList, int n, int pos, int space) {
    if (n <= 0)
        return;
    std::int64_t hintSum = 0, minimumSum = 0, gapSum = 0;
    int gapCount = 0;
    double stretchSum = 0.0;
    int pendingGap = -1;
    bool wannaGrow = false;
    bool allEmptyNonstretch = true;
    for (int i = 0; i < n; ++i) {
        LayoutSlot& slot = slotList[static_cast<size_t>(i)];
        slot.done = false;
        hintSum += slot.SmartHint();
        minimumSum += slot.minimumSize;
        stretchSum += slot.stretch;
        if (!slot.empty) {
            // A gap is counted when the next non-empty item turns up, which leaves out any spacing
            // after the last one.
            if (pendingGap >= 0) {
                gapSum += pendingGap;
                ++gapCount;
            }
            pendingGap = slot.spacing;
        }
        wannaGrow = wannaGrow || slot.expansive || slot.stretch > 0.0;
        allEmptyNonstretch = allEmptyNonstretch && !wannaGrow && slot.empty;
    }

    int extraSpace = 0;
    // Not even the minimums fit, so the largest are cut to a common cap and the small ones stay
    // whole. With minimums 50, 100, 200 and room for 210, the loop stops at 100 with 250 used; the
    // excess of 40 shared by two items gives a cap of 80, hence 50, 80, 80.
    if (space < minimumSum + gapSum) {
        std::vector<int> minimums(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            minimums[static_cast<size_t>(i)] = slotList[static_cast<size_t>(i)].minimumSize;
        std::sort(minimums.begin(), minimums.end());
        const std::int64_t left = space - gapSum;
        std::int64_t used = 0, sum = 0;
        int index = 0;
        int current = 0;
        while (index < n && used < left) {
            current = minimums[static_cast<size_t>(index)];
            used = sum + static_cast<std::int64_t>(current) * (n - index);
            sum += current;
            ++index;
        }
        --index;
        const std::int64_t deficit = used - left;
        const int affected = n - index;
        const std::int64_t perItem = deficit / affected;
        const std::int64_t remainder = deficit % affected;
        const std::int64_t cap = current - perItem;
        std::int64_t rest = 0;
        for (int i = 0; i < n; ++i) {
            LayoutSlot& slot = slotList[static_cast<size_t>(i)];
            // Pixels that do not divide evenly are collected here and lower the cap by one
            // whenever a whole pixel has built up.
            rest += remainder;
            std::int64_t slotCap = cap;
            if (rest >= affected) {
                --slotCap;
                rest -= affected;
            }
            // With less room than the gaps alone nothing is left for the items, not less than nothing.
            slot.size = static_cast<int>(
                std::max<std::int64_t>(0, std::min<std::int64_t>(slot.minimumSize, slotCap)));
            slot.done = true;
        }
    } else if (space < hintSum + gapSum) {
        // The minimums fit but the hints do not, so items give up equal parts of the shortfall.
        // Those whose minimum is no smaller than their hint have nothing to give and are settled
        // first.
        std::int64_t overdraft = hintSum + gapSum - space;
        int open = n;
        for (int i = 0; i < n; ++i) {
            LayoutSlot& slot = slotList[static_cast<size_t>(i)];
            if (slot.minimumSize >= slot.SmartHint()) {
                slot.size = slot.SmartHint();
                slot.done = true;
                --open;
            }
        }
        bool changed = true;
        while (changed && open > 0) {
            changed = false;
            const std::int64_t over = overdraft * 256;
            std::int64_t w = 0;
            for (int i = 0; i < n; ++i) {
                LayoutSlot& slot = slotList[static_cast<size_t>(i)];
                if (slot.done)
                    continue;
                // Rounding errors carry over to the next item: 50 pixels taken from three items
                // become 17, 16 and 17.
                w += over / open;
                const int take = RoundFixed(w);
                slot.size = slot.SmartHint() - take;
                w -= static_cast<std::int64_t>(take) * 256;
                // An item that reaches its minimum is fixed there and the rest start again with
                // what is still missing. With hints of 100, minimums 90, 20, 20 and room for 240,
                // the first stops at 90 and the others give 25 each. Each restart closes an item,
                // so the loop ends.
                if (slot.size < slot.minimumSize) {
                    slot.size = slot.minimumSize;
                    slot.done = true;
                    overdraft -= slot.SmartHint() - slot.minimumSize;
                    --open;
                    changed = true;
                    break;
                }
            }
        }
    } else {
        // There is room for all the hints. Settling an item takes its size and stretch out of the
        // totals, so later rounds divide what remains among the open items.
        std::int64_t left = space - gapSum;
        int open = n;
        const auto settle = [&](LayoutSlot& slot, int size) {
            slot.size = size;
            slot.done = true;
            left -= size;
            stretchSum -= slot.stretch;
            --open;
        };
        for (int i = 0; i < n; ++i) {
            LayoutSlot& slot = slotList[static_cast<size_t>(i)];
            const bool zero = IsZeroStretch(slot.stretch);
            // Items that cannot grow beyond their hint, or should leave the growth to others, are
            // fixed at the hint before any sharing starts.
            if (slot.maximumSize <= slot.SmartHint() || (wannaGrow && !slot.expansive && zero) ||
                (!allEmptyNonstretch && slot.empty && !slot.expansive && zero))
                settle(slot, slot.SmartHint());
        }
        extraSpace = static_cast<int>(left);
        for (;;) {
            std::int64_t surplus = 0, deficit = 0;
            const std::int64_t fixedSpace = left * 256;
            std::int64_t w = 0;
            for (int i = 0; i < n; ++i) {
                LayoutSlot& slot = slotList[static_cast<size_t>(i)];
                if (slot.done)
                    continue;
                extraSpace = 0;
                // Without stretch the open items share equally; otherwise in proportion, so 300
                // pixels with stretches 1 and 2 become 100 and 200.
                if (stretchSum <= 0.0)
                    w += fixedSpace / open;
                else
                    w = static_cast<std::int64_t>(static_cast<double>(w) + static_cast<double>(fixedSpace) *
                                                                               slot.stretch / stretchSum);
                slot.size = RoundFixed(w);
                w -= static_cast<std::int64_t>(slot.size) * 256;
                if (slot.size < slot.SmartHint())
                    deficit += slot.SmartHint() - slot.size;
                if (slot.size > slot.maximumSize)
                    surplus += slot.size - slot.maximumSize;
            }
            // The larger of the two violations is settled first. With 300 pixels, stretches 1 and
            // 4 and a hint of 100 on the first item, the shares are 60 and 240; the first is fixed
            // at 100 and the next round gives the second 200.
            if (deficit > 0 && surplus <= deficit) {
                for (int i = 0; i < n; ++i) {
                    LayoutSlot& slot = slotList[static_cast<size_t>(i)];
                    if (!slot.done && slot.size < slot.SmartHint())
                        settle(slot, slot.SmartHint());
                }
            }
            if (surplus > 0 && surplus >= deficit) {
                for (int i = 0; i < n; ++i) {
                    LayoutSlot& slot = slotList[static_cast<size_t>(i)];
                    if (!slot.done && slot.size > slot.maximumSize)
                        settle(slot, slot.maximumSize);
                }
            }
            // Equal surplus and deficit cancel out, so the sizes already fill the room. If every
            // item is settled instead, what is left becomes extra space.
            if (open <= 0 || surplus == deficit) {
                if (open == 0)
                    extraSpace = static_cast<int>(left);
                break;
            }
        }
    }

    // Room no item can take is spread before the first item, into each gap and after the last. Two
    // items fixed at 50 in 160 pixels leave 60, so they start at 20 and 90 with 20 left at the
    // end.
    const int extra = extraSpace / (gapCount + 2);
    int p = pos + extra;
    for (int i = 0; i < n; ++i) {
        LayoutSlot& slot = slotList[static_cast<size_t>(i)];
        slot.pos = p;
        p += slot.size;
        // Empty items take no spacing or extra, so a hidden widget leaves no double gap.
        if (!slot.empty)
            p += slot.spacing + extra;
    }
}

void BaseLayout::setGeometry(const QRect& rect) {
    // An unchanged rectangle is not enough to skip the work: after an invalidation the items may
    // need other places within the same area.
    if (!m_dirty && rect == geometry())
        return;
    QLayout::setGeometry(rect);
    if (m_dirty)
        SetupGeometry();
    // The aligned area still includes the margins, as the size hint it is based on does, so they
    // are taken off afterwards.
    const QRect area = alignment() ? alignmentRect(rect) : rect;
    const int left = area.left() + m_marginLeft;
    const int right = area.right() - m_marginRight;
    const int top = area.top() + m_marginTop;
    const int bottom = area.bottom() - m_marginBottom;
    const int n = count();
    if (m_orientation == 1) {
        // QRect's right and bottom edges are inclusive: a width of 100 from 0 ends at 99, hence
        // the +1 here and the -1 when a slot becomes a rectangle.
        DistributeSpace(m_slots, n, left, right - left + 1);
        for (int i = 0; i < n; ++i) {
            const LayoutSlot& slot = m_slots[static_cast<size_t>(i)];
            m_items[static_cast<size_t>(i)]->item->setGeometry(
                QRect(QPoint(slot.pos, top), QPoint(slot.pos + slot.size - 1, bottom)));
        }
    } else {
        DistributeSpace(m_slots, n, top, bottom - top + 1);
        for (int i = 0; i < n; ++i) {
            const LayoutSlot& slot = m_slots[static_cast<size_t>(i)];
            m_items[static_cast<size_t>(i)]->item->setGeometry(
                QRect(QPoint(left, slot.pos), QPoint(right, slot.pos + slot.size - 1)));
        }
    }
}

} // namespace oxel::ui
