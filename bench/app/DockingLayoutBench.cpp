// One geometry pass of the docking box layout over 10 and over 1,000 items with mixed stretches and
// hints, in a width that gives the items the same room above their hints at both sizes (the work of
// every resize of the effects screen, and of every step of a splitter drag). The layout shares the
// width by its rules (an unstretched item keeps its hint, a stretched one grows from its minimum by
// its part of the room, none past its maximum), places the items one after another with their gaps
// and hands each its rectangle. The bare baseline does the least any such sharing must: one pass that
// sums the same items' starting sizes and stretches from plain arrays, and one that gives each item
// its starting size and its part of the room by its stretch, and its place, and hands it the
// rectangle. The ratio is the cost of the layout's rules and bookkeeping per pass.

#include "InterleavedRuns.h"

#include <docking/BaseLayout.h>

#include <benchmark/benchmark.h>

#include <QRect>

#include <algorithm>
#include <cstdint>

#include <vector>

namespace {

constexpr int kHeight = 300;

// The width that gives the items the same room above their hints at every size.
int WidthFor(int items) {
    return items * 1900 / 30;
}

struct Shape {
    int minimum;
    int hint;
    bool expanding;
    double stretch;
};

Shape ShapeOf(int i) {
    return {10 + i % 7, 40 + 3 * (i % 30), i % 3 != 0, (i % 4 == 0) ? 0.0 : 0.5 + 0.25 * (i % 5)};
}
class Item : public QLayoutItem {
public:
    Item(int minimum, int hint, bool expanding) : m_minimum(minimum), m_hint(hint), m_expanding(expanding) {}
    QSize sizeHint() const override { return {m_hint, 20}; }
    QSize minimumSize() const override { return {m_minimum, 10}; }
    QSize maximumSize() const override { return {16777215, 16777215}; }
    Qt::Orientations expandingDirections() const override {
        return m_expanding ? Qt::Horizontal | Qt::Vertical : Qt::Orientations();
    }
    bool isEmpty() const override { return false; }
    void setGeometry(const QRect& r) override {
        m_rect = r;
        benchmark::DoNotOptimize(m_rect);
    }
    QRect geometry() const override { return m_rect; }

private:
    int m_minimum, m_hint;
    bool m_expanding;
    QRect m_rect;
};

class BenchLayout : public oxel::ui::BaseLayout {
public:
    explicit BenchLayout(int items) : BaseLayout(nullptr, QMargins(5, 5, 5, 5)) {
        m_spacing = 5;
        for (int i = 0; i < items; ++i) {
            const Shape shape = ShapeOf(i);
            addItem(new Item(shape.minimum, shape.hint, shape.expanding));
            m_items.back()->stretch = shape.stretch;
        }
    }
};

void BaseLayoutGeometryPass(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    BenchLayout layout(items);
    // Two widths in turn, so that no pass is skipped as unchanged.
    const QRect rects[2] = {QRect(0, 0, WidthFor(items), kHeight), QRect(0, 0, WidthFor(items) + 1, kHeight)};
    layout.setGeometry(rects[1]);
    int turn = 0;
    for (auto _ : state) {
        layout.setGeometry(rects[turn]);
        turn ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void AssignRectangles(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    BenchLayout layout(items);
    std::vector<QLayoutItem*> targets;
    std::vector<int> starts;
    std::vector<double> stretches;
    for (int i = 0; i < items; ++i) {
        targets.push_back(layout.itemAt(i));
        const Shape shape = ShapeOf(i);
        // A stretched item grows from its minimum, as the layout's rule says.
        starts.push_back(shape.stretch > 0.0 ? shape.minimum : shape.hint);
        stretches.push_back(shape.stretch);
    }
    const int widths[2] = {WidthFor(items), WidthFor(items) + 1};
    const int spacing = 5;
    int turn = 0;
    for (auto _ : state) {
        const int space = widths[turn] - 10 - spacing * (items - 1);
        turn ^= 1;
        std::int64_t startSum = 0;
        double stretchSum = 0.0;
        for (int i = 0; i < items; ++i) {
            startSum += starts[static_cast<size_t>(i)];
            stretchSum += stretches[static_cast<size_t>(i)];
        }
        const double room = static_cast<double>(std::max<std::int64_t>(0, space - startSum));
        int pos = 5;
        for (int i = 0; i < items; ++i) {
            const int size = starts[static_cast<size_t>(i)] +
                             static_cast<int>(room * stretches[static_cast<size_t>(i)] / stretchSum);
            targets[static_cast<size_t>(i)]->setGeometry(QRect(pos, 5, size, kHeight - 10));
            pos += size + spacing;
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
}

BENCHMARK(BaseLayoutGeometryPass)->Arg(10)->Arg(1000);
BENCHMARK(AssignRectangles)->Arg(10)->Arg(1000);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
