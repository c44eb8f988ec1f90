#pragma once
// The per-particle update behind SimulationHelper::UpdateParticle: integration under the over-life
// curves, force accelerations, attachment to the parent and the deflector contacts. The simulation
// runs it from parallel tasks with a context that holds the step's property snapshots; the exported
// entry runs it with an empty context, reading the managers directly.

#include "PropertySnapshot.h"

#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <pyrel/lib/Contact.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace oxel::pyrel {
class Deflector;
class Force;
struct Particle;
} // namespace oxel::pyrel

namespace oxel::pyrel::detail {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// What every update of one step reads besides the particle.
struct UpdateContext {
    UpdateContext(const kcore::KtList<std::shared_ptr<Deflector>>& deflectorList,
                  const kcore::KtList<std::shared_ptr<Force>>& forceList)
        : deflectors(deflectorList), forces(forceList) {}

    // The "active" switches of the deflectors and forces at one whole millisecond, in list order,
    // and the pushes of the directional forces (pushed[i] = 0 where there is none).
    struct Switches {
        int time = 0;
        std::vector<std::uint8_t> deflectors;
        std::vector<std::uint8_t> forces;
        std::vector<std::uint8_t> pushed;
        std::vector<KtVector3_32f> pushes;
        // Where a push is the force on every particle: a directional law over a global collider.
        std::vector<std::uint8_t> everywhere;
        // The deflectors that are on and not global, in list order: those that take part in the
        // update of a particle whose system is deflected.
        std::vector<std::size_t> deflecting;
    };
    // Reads the switches and pushes at that time now; the updates then find them instead of
    // reading.
    void AddSwitches(int time);
    bool DeflectorActive(std::size_t index, int time) const;
    bool ForceActive(std::size_t index, int time) const;
    // The switches read at that time, else null.
    const Switches* SwitchesAt(int time) const {
        for (std::size_t i = 0; i < switchCount; ++i)
            if (switches[i].time == time)
                return &switches[i];
        return nullptr;
    }
    // The push of force index at that time when it was worked out, else null.
    const KtVector3_32f* DirectionalPush(std::size_t index, int time) const;

    SystemReader Reader(const Particle& particle) const;

    // Makes the carriers in that list known as parents: they must live and stay where they are
    // while the context is used. The particles of a carrier follow it from every thread at once,
    // and a lock of its count for each of them passed the count's line from thread to thread.
    void AddParents(const std::vector<std::shared_ptr<Particle>>& carriers);
    // The parent of that link when it is a known one, else null (the link may still be alive).
    const Particle* KnownParent(const std::weak_ptr<Particle>& link) const;

    const kcore::KtList<std::shared_ptr<Deflector>>& deflectors;
    const kcore::KtList<std::shared_ptr<Force>>& forces;
    const SnapshotSet* snapshots = nullptr;
    std::array<Switches, 2> switches;
    std::size_t switchCount = 0;
    // The known parents, in owner order.
    std::vector<const std::shared_ptr<Particle>*> parents;
};

void UpdateParticle(const UpdateContext& context, Particle& particle, double time, double propertyTime);
// The same with the particle's reader (UpdateContext::Reader) found already.
void UpdateParticle(const UpdateContext& context, const SystemReader& reader, Particle& particle, double time,
                    double propertyTime);

// Fetches every cache line of [begin, end) for writing.
inline void PrefetchLines(const void* begin, const void* end) {
    constexpr std::uintptr_t line = 64;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(end) - 1) & ~(line - 1);
    for (std::uintptr_t at = reinterpret_cast<std::uintptr_t>(begin) & ~(line - 1); at <= last; at += line)
        __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
}

// Loops over a population fetch the lines of a particle that the step reads and writes some
// particles ahead: the particles are separate allocations, which the processor does not fetch ahead
// by itself. Ageing needs its four times only, the update and the direction the whole record (the
// details block is not read).
template <typename List>
inline void PrefetchForUpdate(const List& particles, std::size_t i, std::size_t end) {
    constexpr std::size_t distance = 8;
    if (i + distance < end) {
        const auto* p = particles[i + distance].get();
        PrefetchLines(p, p + 1);
    }
}
template <typename List>
inline void PrefetchForAgeing(const List& particles, std::size_t i, std::size_t end) {
    constexpr std::size_t distance = 16;
    if (i + distance < end) {
        const auto* p = particles[i + distance].get();
        PrefetchLines(&p->Life, &p->LifeSpan + 1);
    }
}

KtVector3_32f CalculateAccelerationDueToForces(const UpdateContext& context, const Particle& particle);
// The velocity after meeting a surface of unit normal n with friction f and bounce b.
KtVector3_32f DeflectVelocity(const KtVector3_32f& n, const KtVector3_32f& v, float f, float b);

// A list that holds its first N items in place: the lists of one update are short. The places are
// left unmade until an item is put there, so that an empty list costs nothing to set up.
template <typename T, std::size_t N> class InlineList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    InlineList() = default;
    InlineList(const InlineList& other) : spill_(other.spill_), count_(other.count_) {
        std::memcpy(inline_, other.inline_, (count_ < N ? count_ : N) * sizeof(T));
    }
    InlineList& operator=(const InlineList&) = delete;

    [[gnu::always_inline]] void push_back(const T& item) {
        if (count_ < N)
            std::construct_at(Inline() + count_, item);
        else
            spill_.push_back(item);
        if (count_ == N)
            spill_.insert(spill_.begin(), Inline(), Inline() + N);
        ++count_;
    }
    const T* data() const { return count_ <= N ? Inline() : spill_.data(); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T& operator[](std::size_t i) const { return data()[i]; }

private:
    T* Inline() { return std::launder(reinterpret_cast<T*>(inline_)); }
    const T* Inline() const { return std::launder(reinterpret_cast<const T*>(inline_)); }

    alignas(T) unsigned char inline_[N * sizeof(T)];
    std::vector<T> spill_;
    std::size_t count_ = 0;
};

// The deflectors that take part in one update ("active" and the system's "isDeflected" on, not
// global), in list order. The update's property time and system do not change during it, so they
// are found once for its four contact tests.
using Participants = InlineList<std::size_t, 8>;
Participants TakingPart(const UpdateContext& context, const Particle& particle);

// The contacts of the deflectors that take part, in list order.
void CollectSweptContacts(const UpdateContext& context, const Particle& particle,
                          std::vector<lib::Contact>& contacts);
void CollectSegmentContacts(const UpdateContext& context, const KtPoint3_32f& point, const Particle& particle,
                            std::vector<lib::Contact>& contacts);

} // namespace oxel::pyrel::detail
