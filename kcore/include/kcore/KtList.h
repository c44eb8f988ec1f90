#pragma once
// The ordered container of the document model: a thin wrapper over std::vector or std::list
// that keeps insertion order and offers index-based editing and predicate searches.

#include <cstddef>
#include <iterator>
#include <list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kcore {

template <typename T, template <typename, typename> class Container = std::vector> class KtList {
public:
    using container_type = Container<T, std::allocator<T>>;
    using value_type = T;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;

    KtList() = default;
    KtList(std::initializer_list<T> items) : items_(items) {}

    std::size_t Count() const { return items_.size(); }
    std::size_t size() const { return items_.size(); }
    bool IsEmpty() const { return items_.empty(); }
    void Reserve(std::size_t n) {
        if constexpr (requires(container_type & c) { c.reserve(n); })
            items_.reserve(n);
    }

    // Element access by position; throws std::out_of_range past the end.
    T& At(std::size_t index) { return *IteratorAt(index); }
    const T& At(std::size_t index) const { return *IteratorAt(index); }
    T& operator[](std::size_t index) { return At(index); }
    const T& operator[](std::size_t index) const { return At(index); }
    T& Front() { return At(0); }
    const T& Front() const { return At(0); }
    T& Back() { return At(Count() - 1); }
    const T& Back() const { return At(Count() - 1); }

    void Append(const T& item) { items_.push_back(item); }
    void Append(T&& item) { items_.push_back(std::move(item)); }
    void Append(const KtList& other) {
        items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }
    // Inserts before position index; index == Count() appends.
    void Insert(std::size_t index, const T& item) {
        if (index > Count())
            throw std::out_of_range("KtList::Insert index out of range");
        items_.insert(std::next(items_.begin(), static_cast<std::ptrdiff_t>(index)), item);
    }
    void RemoveAt(std::size_t index) { items_.erase(IteratorAt(index)); }
    // Removes the first element equal to item; returns whether one was found.
    bool Remove(const T& item) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (*it == item) {
                items_.erase(it);
                return true;
            }
        }
        return false;
    }
    iterator Erase(iterator first, iterator last) { return items_.erase(first, last); }
    iterator Erase(iterator pos) { return items_.erase(pos); }
    void Clear() { items_.clear(); }

    // Finds the first element for which pred holds; on a match sets index and returns true,
    // otherwise leaves index untouched.
    template <typename Pred> bool Find(Pred&& pred, std::size_t& index) const {
        std::size_t i = 0;
        for (const T& item : items_) {
            if (pred(item)) {
                index = i;
                return true;
            }
            ++i;
        }
        return false;
    }
    template <typename Pred> bool Find(Pred&& pred, unsigned& index) const {
        std::size_t i = 0;
        const bool found = Find(std::forward<Pred>(pred), i);
        if (found)
            index = static_cast<unsigned>(i);
        return found;
    }
    bool IndexOf(const T& item, std::size_t& index) const {
        return Find([&item](const T& x) { return x == item; }, index);
    }
    bool IndexOf(const T& item, unsigned& index) const {
        return Find([&item](const T& x) { return x == item; }, index);
    }
    bool Contains(const T& item) const {
        std::size_t i;
        return IndexOf(item, i);
    }

    // Calls fn with each element, in order.
    template <typename Fn> void ForEach(Fn&& fn) const {
        for (const T& item : items_)
            fn(item);
    }
    template <typename Fn> void ForEach(Fn&& fn) {
        for (T& item : items_)
            fn(item);
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    container_type& Items() { return items_; }
    const container_type& Items() const { return items_; }

    friend bool operator==(const KtList& a, const KtList& b) { return a.items_ == b.items_; }

private:
    iterator IteratorAt(std::size_t index) {
        if (index >= Count())
            throw std::out_of_range("KtList index out of range");
        return std::next(items_.begin(), static_cast<std::ptrdiff_t>(index));
    }
    const_iterator IteratorAt(std::size_t index) const {
        if (index >= Count())
            throw std::out_of_range("KtList index out of range");
        return std::next(items_.begin(), static_cast<std::ptrdiff_t>(index));
    }

    container_type items_;
};

} // namespace kcore
