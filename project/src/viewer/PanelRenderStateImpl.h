#pragma once
// The record behind PanelRenderState, shared by its operations and its XML reader and writer.

#include <project/PanelRenderState.h>

#include <array>
#include <cstdint>
#include <map>

namespace oxel::project {

struct PanelRenderState::Impl {
    static constexpr int kLayoutCount = 5;
    static constexpr int kSplitterCount = 3;

    // Positions per layout; 0 for a value outside the layouts, so no position is ever valid there.
    static int PositionCount(std::int32_t layout);
    static bool HasSplitters(std::int32_t layout) { return layout >= LayoutTwo && layout <= LayoutFour; }
    static std::array<double, kSplitterCount> DefaultSplitters(std::int32_t layout);

    Impl();
    // Deep copy; the copy's list points at its own records, in the source's list order.
    Impl(const Impl& other);
    Impl& operator=(const Impl&) = delete;

    const State* Find(const kcore::KtID& id) const;
    State* Find(const kcore::KtID& id);
    bool IsListed(const State* record) const { return viewList.Contains(const_cast<State*>(record)); }
    // The record under key, created with key as its own identifier when missing.
    State& RecordFor(const kcore::KtID& key, bool listCreated);
    State& Add(const State& record);
    void Place(const kcore::KtID& id, std::int32_t layout, int position, bool listCreated);
    void Remove(const kcore::KtID& id);

    LayoutType currentLayout = LayoutFixed;
    std::array<std::array<double, kSplitterCount>, kLayoutCount> splitterPositions{};
    // layout -> position -> view; an entry's identifier need not have a record.
    std::map<std::int32_t, std::map<std::int32_t, kcore::KtID>> positionTables;
    // Node-based, so the list's pointers stay valid while records come and go.
    std::map<kcore::KtID, State> records;
    kcore::KtList<State*> viewList;
};

} // namespace oxel::project
