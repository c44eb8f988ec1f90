#pragma once
// A cache of GL resources with a budget in mebibytes: textures and render buffers that a pass has
// finished with are handed to the next request that fits instead of being deleted and made again.
// An entry is free while the cache holds the only reference. The two instances walk their entries
// by different rules, so each has its own lookup: textures use Acquire, render buffers Get.
//
// What a Resource and a Request must offer, found by argument-dependent lookup:
//   Cost(const Request&), Cost(const Resource&)   size in MiB, 64-bit
//   Fits(const Resource&, const Request&, int exact)
//   Create(const Request&) -> std::shared_ptr<Resource>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kcore::gl {

template <typename Resource, typename Request> class KtResourceCache {
public:
    using ResourcePtr = std::shared_ptr<Resource>;

    struct Entry {
        ResourcePtr resource; // empty when the slot was emptied
        std::uint32_t stamp = 0;
        std::uint32_t exportMark = 0;
    };

    explicit KtResourceCache(std::uint32_t budget) : budget_(budget) {}

    std::uint32_t Budget() const { return budget_; }
    // Entries beyond a smaller budget stay until released: the rules only stop adding to them.
    void SetBudget(std::uint32_t budget) { budget_ = budget; }
    const std::vector<Entry>& Entries() const { return entries_; }
    std::uint32_t CurrentStamp() const { return currentStamp_; }
    void AdvanceStamp() { ++currentStamp_; }
    std::uint32_t ExportMark() const { return exportMark_; }
    void SetExportMark(std::uint32_t mark) { exportMark_ = mark; }

    // Empties every slot that holds a resource (all of them, or only those carrying the mark
    // `mark` when onlyMarked is set), clearing the slot's mark; the slots stay for reuse.
    void ReleaseEntries(bool onlyMarked = false, std::uint32_t mark = 1) {
        for (Entry& entry : entries_) {
            if (!entry.resource || (onlyMarked && entry.exportMark != mark))
                continue;
            entry.resource.reset();
            entry.exportMark = 0;
        }
    }

    // The texture rule: refills the first empty slot found while under budget, else the last free
    // slot that was large enough but did not match; a fitting free entry is returned as it is.
    // Requests above the budget, and requests that find no slot once the budget is reached, get a
    // resource the cache does not keep. A failed creation leaves a chosen slot empty.
    ResourcePtr Acquire(const Request& request, int exactSize) {
        const std::uint64_t need = Cost(request);
        if (budget_ < need)
            return Create(request);
        const std::uint64_t sum = need + CachedCost();
        std::optional<std::size_t> chosen;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& entry = entries_[i];
            if (!entry.resource) {
                if (sum < budget_) {
                    chosen = i;
                    break;
                }
                continue;
            }
            if (entry.resource.use_count() > 1)
                continue;
            if (Cost(*entry.resource) < need)
                continue;
            chosen = i;
            if (Fits(*entry.resource, request, exactSize))
                return entry.resource;
        }
        if (chosen)
            return Refill(*chosen, request);
        if (sum >= budget_)
            return Create(request);
        return Append(request);
    }

    // The render-buffer rule: a fitting free entry is returned; else the first empty slot found
    // while the prospective total is under budget is refilled; else a new entry is appended while
    // under budget. Once the budget is reached, the last free entry at least as costly that did not
    // fit is refilled (the total never grows), so that a full cache of unsuitable buffers does not
    // make every later request an uncached creation; only when there is none is an uncached
    // resource made.
    ResourcePtr Get(const Request& request, int exact) {
        const std::uint64_t cost = Cost(request);
        if (budget_ < cost)
            return Create(request);
        const std::uint64_t total = cost + CachedCost();
        std::optional<std::size_t> replaceable;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            Entry& entry = entries_[i];
            if (!entry.resource) {
                if (total < budget_)
                    return Refill(i, request);
                continue;
            }
            if (entry.resource.use_count() > 1)
                continue;
            if (Cost(*entry.resource) < cost)
                continue;
            if (Fits(*entry.resource, request, exact)) {
                entry.stamp = currentStamp_;
                return entry.resource;
            }
            replaceable = i;
        }
        if (total < budget_)
            return Append(request);
        if (replaceable)
            return Refill(*replaceable, request);
        return Create(request);
    }

private:
    std::uint64_t CachedCost() const {
        std::uint64_t sum = 0;
        for (const Entry& entry : entries_)
            if (entry.resource)
                sum += Cost(*entry.resource);
        return sum;
    }

    ResourcePtr Refill(std::size_t slot, const Request& request) {
        entries_[slot].resource.reset();
        ResourcePtr made = Create(request);
        entries_[slot] = Entry{made, currentStamp_, exportMark_};
        return made;
    }

    ResourcePtr Append(const Request& request) {
        ResourcePtr made = Create(request);
        entries_.push_back(Entry{made, currentStamp_, exportMark_});
        return made;
    }

    std::uint32_t budget_;
    std::vector<Entry> entries_;
    std::uint32_t currentStamp_ = 0;
    std::uint32_t exportMark_ = 0;
};

} // namespace kcore::gl
