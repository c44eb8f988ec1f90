#pragma once
// What a const object hands out of a list of children it owns: the list read in place, each child
// as a pointer to const, so that a reader holding the owner const (a snapshot's copy, shared with
// other threads) cannot write a child without the compiler stopping it. A view copies no list: it
// refers to its owner's and lives no longer than that owner does unchanged. The children are held
// by shared pointers, or by plain ones where the owner alone keeps them.

#include <cstddef>
#include <iterator>
#include <memory>

namespace oxel::project {

namespace detail {
template <typename Ptr> struct ConstPointer;
template <typename T> struct ConstPointer<std::shared_ptr<T>> {
    using element_type = const T;
    using type = std::shared_ptr<const T>;
};
template <typename T> struct ConstPointer<T*> {
    using element_type = const T;
    using type = const T*;
};
} // namespace detail

template <typename List> class ConstPtrView {
    using Ptr = typename List::value_type;
    using Base = typename List::const_iterator;

public:
    using element_type = typename detail::ConstPointer<Ptr>::element_type;
    using value_type = typename detail::ConstPointer<Ptr>::type;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ConstPtrView::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        explicit const_iterator(Base at) : at_(at) {}
        value_type operator*() const { return *at_; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++at_;
            return was;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        Base at_{};
    };
    using iterator = const_iterator;

    explicit ConstPtrView(const List& list) : list_(&list) {}

    const_iterator begin() const { return const_iterator(list_->begin()); }
    const_iterator end() const { return const_iterator(list_->end()); }
    std::size_t size() const { return list_->Count(); }
    std::size_t Count() const { return list_->Count(); }
    bool empty() const { return list_->IsEmpty(); }
    bool IsEmpty() const { return list_->IsEmpty(); }
    value_type At(std::size_t index) const { return list_->At(index); }
    value_type operator[](std::size_t index) const { return list_->At(index); }
    value_type Front() const { return list_->Front(); }
    value_type Back() const { return list_->Back(); }
    bool Contains(const value_type& item) const {
        for (const auto& own : *list_) {
            if (own == item) {
                return true;
            }
        }
        return false;
    }
    bool IndexOf(const value_type& item, std::size_t& index) const {
        std::size_t at = 0;
        for (const auto& own : *list_) {
            if (own == item) {
                index = at;
                return true;
            }
            ++at;
        }
        return false;
    }

private:
    const List* list_;
};

} // namespace oxel::project
