#pragma once
// The edits every owned list of the document offers (layers, effects, masks, assets, tracks),
// done once here so that each owner's setters only add their linking and raising. Indices out of
// range throw std::out_of_range, as the lists' own accessors do; nothing is changed then.

#include <cstddef>
#include <stdexcept>
#include <utility>

namespace oxel::project::edits {

template <typename List> void InsertAt(List& list, std::size_t index, const typename List::value_type& item) {
    list.Insert(index, item);
}

template <typename List> bool RemoveItem(List& list, const typename List::value_type& item) {
    return list.Remove(item);
}

template <typename List> typename List::value_type RemoveAt(List& list, std::size_t index) {
    typename List::value_type item = list.At(index);
    list.RemoveAt(index);
    return item;
}

// The item at from ends at position to of the list as it stands after the move.
template <typename List> void MoveItem(List& list, std::size_t from, std::size_t to) {
    if (from >= list.Count() || to >= list.Count())
        throw std::out_of_range("move index out of range");
    if (from == to)
        return;
    typename List::value_type item = list.At(from);
    list.RemoveAt(from);
    list.Insert(to, item);
}

template <typename List>
typename List::value_type Replace(List& list, std::size_t index, const typename List::value_type& item) {
    typename List::value_type old = list.At(index);
    list.At(index) = item;
    return old;
}

} // namespace oxel::project::edits

#include <project/Revision.h>

namespace oxel::project::edits {

// A list whose items (shared pointers to objects with a revision node) sit below an owner: every
// edit links what it puts in, unlinks what it takes out (kept by an undo step, say, it no longer
// raises the owner; put back, it is linked again) and raises the owner once.
template <typename List> class Owned {
public:
    using Item = typename List::value_type;
    Owned(List& list, const RevisionNodePtr& owner) : list_(list), owner_(owner) {}

    void Add(const Item& item) { Insert(list_.Count(), item); }
    void Insert(std::size_t index, const Item& item) {
        InsertAt(list_, index, item);
        Link(item);
        owner_->Raise();
    }
    bool Remove(const Item& item) {
        if (!RemoveItem(list_, item))
            return false;
        Unlink(item);
        owner_->Raise();
        return true;
    }
    Item RemoveAt(std::size_t index) {
        Item removed = edits::RemoveAt(list_, index);
        Unlink(removed);
        owner_->Raise();
        return removed;
    }
    void Move(std::size_t from, std::size_t to) {
        MoveItem(list_, from, to);
        owner_->Raise();
    }
    Item Replace(std::size_t index, const Item& item) {
        Item old = edits::Replace(list_, index, item);
        if (old != item)
            Unlink(old);
        Link(item);
        owner_->Raise();
        return old;
    }
    void Set(const List& items) {
        for (const Item& old : list_)
            if (!items.Contains(old))
                Unlink(old);
        list_ = items;
        LinkAll();
        owner_->Raise();
    }
    void LinkAll() const {
        for (const Item& item : list_)
            Link(item);
    }

private:
    void Link(const Item& item) const {
        if (item)
            item->RevisionNodeOf()->LinkTo(owner_);
    }
    // Only from this owner: an item already put into another list stays below that one.
    void Unlink(const Item& item) const {
        if (item && item->RevisionNodeOf()->Parent() == owner_)
            item->RevisionNodeOf()->SetParent(nullptr);
    }

    List& list_;
    const RevisionNodePtr& owner_;
};

template <typename List> Owned<List> OwnedBy(List& list, const RevisionNodePtr& owner) {
    return Owned<List>(list, owner);
}

} // namespace oxel::project::edits
