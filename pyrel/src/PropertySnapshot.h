#pragma once
// What one evaluation knows of a particle system's properties before its parallel sections: each
// property without keyframes as its constant value, and each keyed over-life curve as the table of
// its values at the whole milliseconds 0 to 1000 (the life fractions of a live particle). The values
// come from PropertyManager::ValueAtTime at the same whole milliseconds, so that reading a snapshot
// gives the same bits as reading the manager. A snapshot is valid while the document is not edited,
// which never overlaps an evaluation.
//
// SystemReader reads through a snapshot when it has one and straight from the manager otherwise
// (the exported operations, which have no evaluation around them).

#include "ElementSupport.h"

#include <pyrel/ParticleSystem.h>

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace oxel::pyrel::detail {

inline constexpr int kCurveTableLast = 1000;

class SystemSnapshot {
public:
    explicit SystemSnapshot(const ParticleSystem& system);

    const ParticleSystem& System() const { return system_; }

    // The property at a whole millisecond, as ValueAt<T> of the manager gives it (a value of another
    // kind throws boost::bad_get).
    template <typename T> [[gnu::always_inline]] T Value(ParticleSystemProperty property, int time) const {
        const Entry& entry = entries_[static_cast<std::uint32_t>(property)];
        if constexpr (std::is_same_v<T, float>) {
            if (entry.kind == Entry::ConstantFloat)
                return entry.number;
        }
        if constexpr (std::is_same_v<T, bool>) {
            if (entry.kind == Entry::ConstantBool)
                return entry.flag;
        }
        if (entry.kind != Entry::Keyed)
            return boost::get<T>(entry.value);
        if constexpr (std::is_same_v<T, float>) {
            if (entry.table && time >= 0 && time <= kCurveTableLast)
                return entry.table[time];
        }
        return ValueAt<T>(system_.Animation(), entry.id, time);
    }

    // The properties x, x + 1 and x + 2 (the three axes of an over-life vector) at a whole
    // millisecond. Three constants are one read: most systems key none of their axes.
    [[gnu::always_inline]] kcore::matl::KtVector3_32f Floats3(ParticleSystemProperty x, int time) const {
        const auto i = static_cast<std::uint32_t>(x);
        if (constant3_[i])
            return axes3_[i];
        // In axis order, so that a curve that cannot be read fails where it did.
        const float fx = Value<float>(x, time);
        const float fy = Value<float>(static_cast<ParticleSystemProperty>(i + 1), time);
        const float fz = Value<float>(static_cast<ParticleSystemProperty>(i + 2), time);
        return kcore::matl::KtVector3_32f(fx, fy, fz);
    }

    // Whether a particle frame whose origin is its position before the over-life scaling keeps it
    // after (see FrameOriginIsPosition): the factors of the orientation and of the centre of mass
    // are constants, those of the orientation within [-1, 1], so that a finite turn stays finite,
    // and those of the centre of mass finite, so that a zero centre stays zero.
    bool FrameScalingKeepsOrigin() const { return frameScalingKeepsOrigin_; }

private:
    struct Entry {
        enum Kind : std::uint8_t { Keyed, Constant, ConstantFloat, ConstantBool };
        Kind kind = Keyed;
        float number = 0.0f;
        bool flag = false;
        const float* table = nullptr; // keyed float curves: the values at 0..1000 ms
        project::PropertyValue value;
        project::PropertyManager::PropertyID id;
    };

    const ParticleSystem& system_;
    std::array<Entry, kParticleSystemPropertyCount> entries_;
    std::vector<float> tables_;
    // At i: whether properties i to i + 2 are constant floats, and their numbers.
    std::array<std::uint8_t, kParticleSystemPropertyCount> constant3_{};
    std::array<kcore::matl::KtVector3_32f, kParticleSystemPropertyCount> axes3_{};
    bool frameScalingKeepsOrigin_ = false;
};

// The snapshots of the particle systems of one effect, found by system.
class SnapshotSet {
public:
    // Adds a snapshot of the system unless it has one.
    void Add(const ParticleSystem& system);
    // The system's snapshot, or null for a system that was not added.
    [[gnu::always_inline]] const SystemSnapshot* Find(const ParticleSystem* system) const {
        for (const auto& [key, snapshot] : index_)
            if (key == system)
                return snapshot;
        return nullptr;
    }
    std::size_t size() const { return snapshots_.size(); }

private:
    std::vector<std::unique_ptr<SystemSnapshot>> snapshots_;
    // The systems beside their snapshots, so that a look-up reads one small array.
    std::vector<std::pair<const ParticleSystem*, const SystemSnapshot*>> index_;
};

class SystemReader {
public:
    SystemReader(const ParticleSystem& system, const SystemSnapshot* snapshot)
        : system_(system), snapshot_(snapshot) {}

    const ParticleSystem& System() const { return system_; }
    template <typename T> [[gnu::always_inline]] T Value(ParticleSystemProperty property, int time) const {
        if (snapshot_)
            return snapshot_->Value<T>(property, time);
        return ValueAt<T>(system_.Animation(), system_.GetPropertyID(property), time);
    }
    [[gnu::always_inline]] float Float(ParticleSystemProperty property, int time) const {
        return Value<float>(property, time);
    }
    [[gnu::always_inline]] bool Bool(ParticleSystemProperty property, int time) const {
        return Value<bool>(property, time);
    }
    // The properties x, x + 1 and x + 2 in that order.
    [[gnu::always_inline]] kcore::matl::KtVector3_32f Floats3(ParticleSystemProperty x, int time) const {
        if (snapshot_)
            return snapshot_->Floats3(x, time);
        const auto i = static_cast<std::uint32_t>(x);
        const float fx = Float(x, time);
        const float fy = Float(static_cast<ParticleSystemProperty>(i + 1), time);
        const float fz = Float(static_cast<ParticleSystemProperty>(i + 2), time);
        return kcore::matl::KtVector3_32f(fx, fy, fz);
    }
    // SystemSnapshot::FrameScalingKeepsOrigin; false without a snapshot.
    [[gnu::always_inline]] bool FrameScalingKeepsOrigin() const {
        return snapshot_ && snapshot_->FrameScalingKeepsOrigin();
    }

private:
    const ParticleSystem& system_;
    const SystemSnapshot* snapshot_;
};

// Evaluates every keyed property of the manager once per curve piece, so that the curve data that
// evaluation keeps are made now, on this thread, instead of under the keyframe lists' locks inside a
// parallel loop. A piece that cannot be evaluated is left for the read that meets it to report.
void WarmCurves(const project::PropertyManager& manager);

} // namespace oxel::pyrel::detail
