#pragma once
// The revision links of an effect's element tree: every part sits below the element that holds it
// and every element below its list's owner, so that a write anywhere in the tree raises the effect
// and the layer and composition above it. Linking is done on the thread that edits the document,
// when a tree is made, read or copied and when a setter puts a part in; readers never link.

#include <project/ListEdits.h>
#include <project/Revision.h>

namespace oxel::pyrel {
class Deflector;
class EmitterSystem;
class Force;
class ParticleSystem;
} // namespace oxel::pyrel

namespace oxel::pyrel::detail {

// Links every part of the element, down the whole tree, below the element.
void LinkTree(const EmitterSystem& system);
void LinkTree(const ParticleSystem& system);
void LinkTree(const Force& force);
void LinkTree(const Deflector& deflector);

// The element below owner, and its tree below it.
template <typename Element> void LinkElement(const Element& element, const project::RevisionNodePtr& owner) {
    if (!element)
        return;
    element->RevisionNodeOf()->LinkTo(owner);
    LinkTree(*element);
}

// Puts part in place of held, below owner, and raises owner. The part replaced leaves owner, so
// that an undo step keeping it raises nothing of the element.
template <typename PartPtr>
void SwapPart(PartPtr& held, const PartPtr& part, const project::RevisionNodePtr& owner) {
    if (held && held != part && held->RevisionNodeOf()->Parent() == owner)
        held->RevisionNodeOf()->SetParent(nullptr);
    held = part;
    if (part)
        part->RevisionNodeOf()->LinkTo(owner);
    owner->Raise();
}

// The edits of an owned list of elements: the one template's, with each element put in linked down
// its whole tree.
template <typename List> class ElementListEdits {
public:
    using Item = typename List::value_type;
    ElementListEdits(List& list, const project::RevisionNodePtr& owner) : list_(list), owner_(owner) {}

    void Add(const Item& item) { Insert(list_.Count(), item); }
    void Insert(std::size_t index, const Item& item) {
        LinkTreeOf(item);
        project::edits::OwnedBy(list_, owner_).Insert(index, item);
    }
    bool Remove(const Item& item) { return project::edits::OwnedBy(list_, owner_).Remove(item); }
    Item RemoveAt(std::size_t index) { return project::edits::OwnedBy(list_, owner_).RemoveAt(index); }
    void Move(std::size_t from, std::size_t to) { project::edits::OwnedBy(list_, owner_).Move(from, to); }
    Item Replace(std::size_t index, const Item& item) {
        LinkTreeOf(item);
        return project::edits::OwnedBy(list_, owner_).Replace(index, item);
    }
    void Set(const List& items) {
        for (const Item& item : items)
            LinkTreeOf(item);
        project::edits::OwnedBy(list_, owner_).Set(items);
    }

private:
    static void LinkTreeOf(const Item& item) {
        if (item)
            LinkTree(*item);
    }

    List& list_;
    const project::RevisionNodePtr& owner_;
};

template <typename List>
ElementListEdits<List> EditElements(List& list, const project::RevisionNodePtr& owner) {
    return ElementListEdits<List>(list, owner);
}

} // namespace oxel::pyrel::detail
