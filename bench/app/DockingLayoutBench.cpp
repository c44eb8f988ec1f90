// One geometry pass of the docking box layout over 30 items with mixed stretches (the work of
// every resize of the effects screen), against the bare baseline: a loop that hands the same 30
// rectangles to the same items. The ratio is the cost of sharing the space.

#include "InterleavedRuns.h"

#include <BaseLayout.h>

#include <benchmark/benchmark.h>

#include <QRect>

#include <vector>

namespace {

constexpr int kItems = 30;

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
    BenchLayout() : BaseLayout(nullptr, QMargins(5, 5, 5, 5)) {
        m_spacing = 5;
        for (int i = 0; i < kItems; ++i) {
            addItem(new Item(10 + i % 7, 40 + 3 * i, i % 3 != 0));
            m_items.back()->stretch = (i % 4 == 0) ? 0.0 : 0.5 + 0.25 * (i % 5);
        }
    }
};

void BaseLayoutGeometryPass(benchmark::State& state) {
    BenchLayout layout;
    // Two widths in turn, so that no pass is skipped as unchanged.
    const QRect rects[2] = {QRect(0, 0, 1900, 300), QRect(0, 0, 1901, 300)};
    layout.setGeometry(rects[1]);
    int turn = 0;
    for (auto _ : state) {
        layout.setGeometry(rects[turn]);
        turn ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void AssignRectangles(benchmark::State& state) {
    BenchLayout layout;
    layout.setGeometry(QRect(0, 0, 1900, 300));
    std::vector<QRect> rects;
    std::vector<QLayoutItem*> items;
    for (int i = 0; i < kItems; ++i) {
        items.push_back(layout.itemAt(i));
        rects.push_back(items.back()->geometry());
    }
    benchmark::DoNotOptimize(items.data());
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i)
            items[static_cast<size_t>(i)]->setGeometry(rects[static_cast<size_t>(i)]);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BaseLayoutGeometryPass);
BENCHMARK(AssignRectangles);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunInterleaved(argc, argv);
}
