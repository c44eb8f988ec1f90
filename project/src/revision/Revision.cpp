/*
 * Stamps nodes of a parent tree with numbers from one process-wide clock, so that a change in a
 * node also marks its ancestors as changed.
 */
#include <project/Revision.h>

namespace oxel::project {

namespace {

std::atomic<std::uint64_t> clock{0};

std::uint64_t Tick() {
    return clock.fetch_add(1, std::memory_order_acq_rel) + 1;
}

} // namespace

RevisionNode::RevisionNode() : revision_(Tick()) {}

RevisionNodePtr RevisionNode::Create() {
    return std::make_shared<RevisionNode>();
}

std::uint64_t RevisionNode::Latest() {
    return clock.load(std::memory_order_acquire);
}

// Gives the node and its ancestors the same new number, then calls the topmost node's observer
// with the node that changed. Observers set lower down are not called.
std::uint64_t RevisionNode::Raise() {
    const std::uint64_t revision = Tick();
    revision_.store(revision, std::memory_order_release);
    RevisionNode* root = this;
    RevisionNodePtr up = parent_.lock();
    while (up) {
        up->revision_.store(revision, std::memory_order_release);
        root = up.get();
        up = up->parent_.lock();
    }
    if (root->observer_)
        root->observer_(*this, revision);
    return revision;
}

void RevisionNode::SetParent(const RevisionNodePtr& parent) {
    // A parent that has this node in its own chain is refused without notice; the cycle would make
    // the climb in Raise endless.
    for (RevisionNodePtr up = parent; up; up = up->parent_.lock())
        if (up.get() == this)
            return;
    parent_ = parent;
    parentRaw_ = parent.get();
}

void RevisionNode::SetObserver(Observer observer) {
    observer_ = std::move(observer);
}

} // namespace oxel::project
