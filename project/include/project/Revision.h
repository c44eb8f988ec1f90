#pragma once
// Revisions: every object of the document that can change holds a node whose revision rises on
// each write through the model. A node is linked to the node of the object that holds it (a
// property manager to its layer or clip, a layer to its composition, an asset to its project), and
// a write raises every node up to the root, whose observer hears it: the one path every change of
// a document takes. Revisions come from one process-wide clock, so a revision is never handed out
// twice and a higher one is always later; they are never written into a file.
//
// Threads: revisions may be read on any thread; raising and linking happen on the thread that
// edits the document.

#include <project/ProjectApi.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace oxel::project {

class RevisionNode;
using RevisionNodePtr = std::shared_ptr<RevisionNode>;

class PROJECT_API RevisionNode {
public:
    // Hears every raise that reaches the root: the node first raised and the new revision.
    using Observer = std::function<void(const RevisionNode& changed, std::uint64_t revision)>;

    // A node starts at a fresh revision: a new object is newer than anything seen before it.
    RevisionNode();
    RevisionNode(const RevisionNode&) = delete;
    RevisionNode& operator=(const RevisionNode&) = delete;

    static RevisionNodePtr Create();

    std::uint64_t Revision() const { return revision_.load(std::memory_order_acquire); }
    // Takes a fresh revision for this node and every node above it, then tells the root's observer.
    // Returns the revision.
    std::uint64_t Raise();

    // The node above: held weakly, so that an object outliving its holder (kept by an undo step,
    // say) raises nothing of what is gone. A node is never its own ancestor: a link that would make
    // a cycle is refused.
    void SetParent(const RevisionNodePtr& parent);
    // Links only when the parent differs, so that walks relinking children cost a compare each.
    void LinkTo(const RevisionNodePtr& parent) {
        if (parentRaw_ != parent.get() || parent_.expired())
            SetParent(parent);
    }
    RevisionNodePtr Parent() const { return parent_.lock(); }
    void SetObserver(Observer observer);

    // The revision the clock last handed out.
    static std::uint64_t Latest();

private:
    std::atomic<std::uint64_t> revision_;
    std::weak_ptr<RevisionNode> parent_;
    // Only compared, never followed: the weak link says whether the parent lives.
    const RevisionNode* parentRaw_ = nullptr;
    Observer observer_;
};

// The revision of one object of the document, for the classes that hold one.
class PROJECT_API Revisioned {
public:
    std::uint64_t Revision() const { return node_->Revision(); }
    const RevisionNodePtr& RevisionNodeOf() const { return node_; }

protected:
    Revisioned() = default;
    // A copy is another object: it gets a node of its own, linked to nothing.
    Revisioned(const Revisioned&) {}
    Revisioned& operator=(const Revisioned&) { return *this; }
    ~Revisioned() = default;
    std::uint64_t RaiseRevision() const { return node_->Raise(); }
    // Puts a part's node below this object's.
    void LinkBelow(const RevisionNodePtr& part) const {
        if (part)
            part->LinkTo(node_);
    }

private:
    RevisionNodePtr node_ = RevisionNode::Create();
};

} // namespace oxel::project
