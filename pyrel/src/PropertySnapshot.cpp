#include "PropertySnapshot.h"

#include "ParallelLoop.h"

#include <project/KeyFrameList.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace oxel::pyrel::detail {

namespace {

bool IsOverlifeCurve(std::uint32_t index) {
    return index >= static_cast<std::uint32_t>(ParticleSystemProperty::ScaleOverlife) &&
           index <= static_cast<std::uint32_t>(ParticleSystemProperty::AlphaOverlife);
}

} // namespace

SystemSnapshot::SystemSnapshot(const ParticleSystem& system) : system_(system) {
    const project::PropertyManager& pm = system.Animation();
    constexpr std::size_t kTableSize = std::size_t(kCurveTableLast) + 1;
    std::vector<std::uint32_t> keyed; // the keyed over-life curves, each with its table's place
    for (std::uint32_t i = 0; i < kParticleSystemPropertyCount; ++i) {
        const auto property = static_cast<ParticleSystemProperty>(i);
        Entry& entry = entries_[i];
        entry.id = system.GetPropertyID(property);
        if (pm.KeyFrames(ParticleSystemPropertyKey(property)).IsEmpty()) {
            entry.value = pm.StaticValue(entry.id);
            if (const float* number = boost::get<float>(&entry.value)) {
                entry.kind = Entry::ConstantFloat;
                entry.number = *number;
            } else if (const bool* flag = boost::get<bool>(&entry.value)) {
                entry.kind = Entry::ConstantBool;
                entry.flag = *flag;
            } else {
                entry.kind = Entry::Constant;
            }
            continue;
        }
        if (IsOverlifeCurve(i))
            keyed.push_back(i);
    }
    // The tables are filled by stretches of milliseconds, all curves at once: a snapshot is made for
    // every evaluation, and thousands of curve reads on one thread held up the step's threads. The
    // curves were warmed first (WarmCurves), so the reads only read. A curve that gives something
    // other than a float somewhere is read from the manager whenever it is needed, so that the
    // failure surfaces where the value is used.
    constexpr std::size_t kTimesPerTask = 128;
    const std::size_t tasksPerCurve = (kTableSize + kTimesPerTask - 1) / kTimesPerTask;
    tables_.resize(keyed.size() * kTableSize);
    // Whether each task met a value that is no float; a curve is tabled when none of its tasks did.
    std::vector<std::uint8_t> failed(keyed.size() * tasksPerCurve, 0);
    ForEachIndexInParallel(
        keyed.size() * tasksPerCurve,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t task = begin; task != end; ++task) {
                const std::size_t curve = task / tasksPerCurve;
                const std::size_t first = (task % tasksPerCurve) * kTimesPerTask;
                const std::size_t last = std::min(kTableSize, first + kTimesPerTask);
                const Entry& entry = entries_[keyed[curve]];
                for (std::size_t t = first; t != last; ++t) {
                    const std::size_t at = curve * kTableSize + t;
                    try {
                        const project::PropertyValue value = ValueAt(pm, entry.id, static_cast<int>(t));
                        if (const float* number = boost::get<float>(&value)) {
                            tables_[at] = *number;
                            continue;
                        }
                    } catch (const std::exception&) {
                    }
                    failed[task] = 1;
                    break;
                }
            }
        },
        1);
    for (std::size_t curve = 0; curve < keyed.size(); ++curve) {
        const auto tasks = failed.begin() + static_cast<std::ptrdiff_t>(curve * tasksPerCurve);
        if (std::find(tasks, tasks + static_cast<std::ptrdiff_t>(tasksPerCurve), std::uint8_t(1)) ==
            tasks + static_cast<std::ptrdiff_t>(tasksPerCurve))
            entries_[keyed[curve]].table = tables_.data() + curve * kTableSize;
    }
    for (std::uint32_t i = 0; i + 2 < kParticleSystemPropertyCount; ++i) {
        const auto constant = [&](std::uint32_t k) { return entries_[k].kind == Entry::ConstantFloat; };
        if (!constant(i) || !constant(i + 1) || !constant(i + 2))
            continue;
        constant3_[i] = 1;
        axes3_[i] =
            kcore::matl::KtVector3_32f(entries_[i].number, entries_[i + 1].number, entries_[i + 2].number);
    }
    const auto factors = [&](ParticleSystemProperty x, auto&& keeps) {
        const auto i = static_cast<std::uint32_t>(x);
        const kcore::matl::KtVector3_32f& f = axes3_[i];
        return constant3_[i] && keeps(f.x) && keeps(f.y) && keeps(f.z);
    };
    // NaN fails both tests.
    frameScalingKeepsOrigin_ =
        factors(ParticleSystemProperty::OrientationOverlifeX, [](float f) { return std::fabs(f) <= 1.0f; }) &&
        factors(ParticleSystemProperty::CenterOfMassOverlifeX, [](float f) { return std::isfinite(f); });
}

void SnapshotSet::Add(const ParticleSystem& system) {
    if (Find(&system))
        return;
    snapshots_.push_back(std::make_unique<SystemSnapshot>(system));
    index_.emplace_back(&system, snapshots_.back().get());
}

void WarmCurves(const project::PropertyManager& manager) {
    for (const std::string& name : manager.PropertyNames()) {
        const project::KeyFrameList& keys = manager.KeyFrames(name.c_str());
        if (keys.Count() < 2)
            continue;
        const std::vector<int> times = keys.Locations();
        for (std::size_t i = 1; i < times.size(); ++i) {
            const std::int64_t first = times[i - 1], second = times[i];
            if (second - first < 2)
                continue;
            try {
                ValueAt(manager, name.c_str(), static_cast<int>(first + (second - first) / 2));
            } catch (const std::exception&) {
            }
        }
    }
}

} // namespace oxel::pyrel::detail
