/*
 * Keeps the views of a panel as records by identifier, with a list of pointers that gives their
 * order and a table per layout that says which identifier sits at which position. The public calls
 * check layouts and positions and leave changes of records to Impl, whose helpers keep records and
 * list in step. Tables name views by identifier rather than by pointer, so removing a record can
 * leave an entry that finds nothing, and lookups through the tables allow for that.
 */
#include "viewer/PanelRenderStateImpl.h"

#include <set>
#include <unordered_map>

namespace oxel::project {

namespace {
using Point3 = kcore::KtPoint<3, float>;

// Single-precision literals, one unit in the last place below the float nearest to pi and pi/2;
// views saved by earlier versions hold exactly these angles.
constexpr float kPi = 3.1415926f;
constexpr float kHalfPi = 1.5707963f;

struct ViewCamera {
    Point3 position;
    Point3 rotation;
};

// Gives the camera a new view starts with. The six axis views sit a million units out on their
// axis, and the rotation turns them from the unrotated front view: back is the same distance on
// the other side, turned by kPi. A type not listed gets default-constructed points.
ViewCamera CameraForType(std::int32_t type) {
    switch (type) {
    case PanelRenderState::ViewPerspective:
        return {{0.0f, 100.0f, 1000.0f}, {}};
    case PanelRenderState::ViewFront:
        return {{0.0f, 0.0f, 1000000.0f}, {}};
    case PanelRenderState::ViewBack:
        return {{0.0f, 0.0f, -1000000.0f}, {0.0f, kPi, 0.0f}};
    case PanelRenderState::ViewLeft:
        return {{-1000000.0f, 0.0f, 0.0f}, {0.0f, -kHalfPi, 0.0f}};
    case PanelRenderState::ViewRight:
        return {{1000000.0f, 0.0f, 0.0f}, {0.0f, kHalfPi, 0.0f}};
    case PanelRenderState::ViewTop:
        return {{0.0f, 1000000.0f, 0.0f}, {-kHalfPi, 0.0f, 0.0f}};
    case PanelRenderState::ViewBottom:
        return {{0.0f, -1000000.0f, 0.0f}, {kHalfPi, 0.0f, -kPi}};
    default:
        return {};
    }
}
} // namespace

// --- Impl ----------------------------------------------------------------------------------------

int PanelRenderState::Impl::PositionCount(std::int32_t layout) {
    static constexpr int counts[kLayoutCount] = {1, 1, 2, 3, 4};
    // The table is indexed by the layout's number: 4 gives 4 positions, while 7 or -1 gives 0.
    return layout >= 0 && layout < kLayoutCount ? counts[layout] : 0;
}

std::array<double, PanelRenderState::Impl::kSplitterCount>
PanelRenderState::Impl::DefaultSplitters(std::int32_t layout) {
    // Slots a layout has no default for hold 0.0, such as the middle one of LayoutThree.
    switch (layout) {
    case LayoutTwo:
        return {0.5, 0.0, 0.0};
    case LayoutThree:
        return {0.5, 0.0, 0.5};
    case LayoutFour:
        return {0.5, 0.5, 0.5};
    default:
        return {0.0, 0.0, 0.0};
    }
}

PanelRenderState::Impl::Impl() {
    for (int layout = 0; layout < kLayoutCount; ++layout)
        splitterPositions[layout] = DefaultSplitters(layout);
}

PanelRenderState::Impl::Impl(const Impl& other)
    : currentLayout(other.currentLayout), splitterPositions(other.splitterPositions),
      positionTables(other.positionTables), records(other.records) {
    // Copying the list itself would leave pointers into the source's records. The source's
    // addresses are mapped back to keys instead, and the keys looked up in the records copied
    // above. The position tables hold identifiers and need no such step.
    std::unordered_map<const State*, const kcore::KtID*> keyOf;
    for (const auto& [key, record] : other.records)
        keyOf.emplace(&record, &key);
    std::set<const State*> listed;
    for (const State* source : other.viewList) {
        const auto found = keyOf.find(source);
        if (found == keyOf.end())
            continue;
        State* own = &records.at(*found->second);
        // The set keeps a record from being listed twice, and tells the loop below which ones are
        // still to be added.
        if (listed.insert(own).second)
            viewList.Append(own);
    }
    // A copy lists every record it holds.
    for (auto& [key, record] : records)
        if (listed.insert(&record).second)
            viewList.Append(&record);
}

const PanelRenderState::State* PanelRenderState::Impl::Find(const kcore::KtID& id) const {
    const auto it = records.find(id);
    return it == records.end() ? nullptr : &it->second;
}

PanelRenderState::State* PanelRenderState::Impl::Find(const kcore::KtID& id) {
    const auto it = records.find(id);
    return it == records.end() ? nullptr : &it->second;
}

// listCreated matters just for a record made here; one that exists is returned as it is, listed or
// not. The XML reader passes false to put off listing until it knows the order of the views.
PanelRenderState::State& PanelRenderState::Impl::RecordFor(const kcore::KtID& key, bool listCreated) {
    if (State* existing = Find(key))
        return *existing;
    State created;
    created.id = key;
    State& stored = records.emplace(key, created).first->second;
    if (listCreated)
        viewList.Append(&stored);
    return stored;
}

PanelRenderState::State& PanelRenderState::Impl::Add(const State& record) {
    const auto [it, inserted] = records.emplace(record.id, record);
    // Assigning into the existing record keeps its address, so the list's pointer and its place in
    // the order stay good.
    if (!inserted)
        it->second = record;
    // Also catches a record that Place created earlier without listing it.
    if (!IsListed(&it->second))
        viewList.Append(&it->second);
    return it->second;
}

void PanelRenderState::Impl::Place(const kcore::KtID& id, std::int32_t layout, int position,
                                   bool listCreated) {
    // A position the layout does not have changes nothing, and no record is created for it.
    if (position < 0 || position >= PositionCount(layout))
        return;
    positionTables[layout][position] = id;
    // The record's layout follows its latest placement. An identifier placed in two layouts stays
    // in both tables, but its record names the second.
    RecordFor(id, listCreated).layout = static_cast<LayoutType>(layout);
}

void PanelRenderState::Impl::Remove(const kcore::KtID& id) {
    const auto it = records.find(id);
    if (it == records.end())
        return;
    // Unlisted before the erase, while the record's address is still valid. The position tables
    // are not touched, so an entry may go on naming the removed view.
    viewList.Remove(&it->second);
    records.erase(it);
}

// --- PanelRenderState ----------------------------------------------------------------------------

PanelRenderState PanelRenderState::Create() {
    return PanelRenderState();
}

PanelRenderState::PanelRenderState() : impl_(std::make_unique<Impl>()) {}

PanelRenderState::PanelRenderState(const PanelRenderState& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}

// The by-value parameter is already the new state, so a copy that throws leaves this object as it
// was, and self-assignment needs no special case. The old state is destroyed with the parameter.
PanelRenderState& PanelRenderState::operator=(PanelRenderState other) {
    impl_.swap(other.impl_);
    return *this;
}

PanelRenderState::~PanelRenderState() = default;

PanelRenderState::LayoutType PanelRenderState::Layout() const {
    return impl_->currentLayout;
}

void PanelRenderState::SetLayout(LayoutType layout) {
    impl_->currentLayout = layout;
}

double PanelRenderState::LayoutSplitterPosition(LayoutType layout, SplitterType splitter) const {
    // HasSplitters is tested first because the layout goes on to index the array; a layout without
    // splitters reads as 0.0 and ignores writes.
    if (!Impl::HasSplitters(layout) || splitter < 0 || splitter >= Impl::kSplitterCount)
        return 0.0;
    return impl_->splitterPositions[layout][splitter];
}

void PanelRenderState::SetLayoutSplitterPosition(LayoutType layout, SplitterType splitter, double value) {
    if (!Impl::HasSplitters(layout) || splitter < 0 || splitter >= Impl::kSplitterCount)
        return;
    impl_->splitterPositions[layout][splitter] = value;
}

const kcore::KtList<PanelRenderState::State*>& PanelRenderState::ViewStates() {
    return impl_->viewList;
}

ConstPtrView<kcore::KtList<PanelRenderState::State*>> PanelRenderState::ViewStates() const {
    return ConstPtrView<kcore::KtList<State*>>(impl_->viewList);
}

bool PanelRenderState::HasViewState(const kcore::KtID& id) const {
    return impl_->Find(id) != nullptr;
}

PanelRenderState::State& PanelRenderState::ViewState(const kcore::KtID& id) {
    return impl_->RecordFor(id, true);
}

// The const overload creates a missing record too, since constness does not reach through impl_.
// HasViewState asks without adding.
const PanelRenderState::State& PanelRenderState::ViewState(const kcore::KtID& id) const {
    return impl_->RecordFor(id, true);
}

kcore::KtID PanelRenderState::AddViewState() {
    return impl_->Add(State()).id;
}

kcore::KtID PanelRenderState::AddViewState(ViewType type, LayoutType layout) {
    State record;
    record.type = type;
    record.layout = layout;
    const ViewCamera camera = CameraForType(type);
    record.cameraPosition = camera.position;
    record.cameraRotation = camera.rotation;
    record.cameraStartPosition = camera.position;
    return impl_->Add(record).id;
}

// Looks for a listed view of this type and layout that no position of the layout holds, and adds
// one if there is none. With two front views, one at position 0 and one unplaced, the unplaced one
// is returned.
kcore::KtID PanelRenderState::GetOrAddViewState(ViewType type, LayoutType layout) {
    const int count = Impl::PositionCount(layout);
    const State* match = nullptr;
    for (const State* record : impl_->viewList) {
        if (record->layout != layout || record->type != type)
            continue;
        bool placed = false;
        for (int position = 0; position < count && !placed; ++position)
            placed = ViewStateForPosition(layout, position) == record->id;
        // The search goes on after a match, so among several unplaced views the last in list order
        // is taken.
        if (!placed)
            match = record;
    }
    return match ? match->id : AddViewState(type, layout);
}

void PanelRenderState::RemoveViewState(const kcore::KtID& id) {
    impl_->Remove(id);
}

bool PanelRenderState::HasViewStateForPosition(LayoutType layout, int position) const {
    if (position < 0 || position >= Impl::PositionCount(layout))
        return false;
    const auto table = impl_->positionTables.find(layout);
    return table != impl_->positionTables.end() && table->second.count(position) != 0;
}

kcore::KtID PanelRenderState::ViewStateForPosition(LayoutType layout, int position) const {
    // With this check passed, both at() calls below find their entry. An empty position yields a
    // default-constructed identifier.
    if (!HasViewStateForPosition(layout, position))
        return kcore::KtID();
    return impl_->positionTables.at(layout).at(position);
}

void PanelRenderState::SetViewStateForPosition(const kcore::KtID& id, LayoutType layout, int position) {
    impl_->Place(id, layout, position, true);
}

kcore::KtID PanelRenderState::ActiveViewInLayout(LayoutType layout) const {
    const auto table = impl_->positionTables.find(layout);
    if (table == impl_->positionTables.end())
        return kcore::KtID();
    // The map is ordered by position, so if several views are marked active the lowest position is
    // returned. Entries whose record is gone are skipped.
    for (const auto& [position, id] : table->second) {
        const State* record = impl_->Find(id);
        if (record && record->active)
            return id;
    }
    return kcore::KtID();
}

int PanelRenderState::ActivePositionInLayout(LayoutType layout) const {
    const auto table = impl_->positionTables.find(layout);
    if (table == impl_->positionTables.end())
        return -1;
    for (const auto& [position, id] : table->second) {
        const State* record = impl_->Find(id);
        if (record && record->active)
            return position;
    }
    return -1;
}

void PanelRenderState::SetActiveViewInLayout(LayoutType layout, const kcore::KtID& id) {
    const auto table = impl_->positionTables.find(layout);
    if (table == impl_->positionTables.end())
        return;
    // Sets the flag on the views the table names and leaves other views of the layout alone. An
    // identifier that is not placed here clears them all.
    for (const auto& [position, placed] : table->second)
        if (State* record = impl_->Find(placed))
            record->active = placed == id;
}

void PanelRenderState::SetActivePositionInLayout(LayoutType layout, int position) {
    const auto table = impl_->positionTables.find(layout);
    if (table == impl_->positionTables.end())
        return;
    // A position without an entry, such as -1, leaves no placed view active.
    for (const auto& [placedAt, placed] : table->second)
        if (State* record = impl_->Find(placed))
            record->active = placedAt == position;
}

void PanelRenderState::ResetLayout(LayoutType layout) {
    const auto table = impl_->positionTables.find(layout);
    if (table != impl_->positionTables.end()) {
        // Remove changes records and list but not the tables, so the loop can run over this one;
        // the table goes afterwards, as the identifiers in use live in it.
        for (const auto& [position, id] : table->second)
            impl_->Remove(id);
        impl_->positionTables.erase(table);
    }
    // Runs even when the layout had no table, so the splitters are reset in that case as well.
    if (layout >= 0 && layout < Impl::kLayoutCount)
        impl_->splitterPositions[layout] = Impl::DefaultSplitters(layout);
}

void PanelRenderState::Clear() {
    // The list goes first because it points into the records. The current layout and the splitter
    // positions are kept.
    impl_->viewList.Clear();
    impl_->records.clear();
    impl_->positionTables.clear();
}

} // namespace oxel::project
