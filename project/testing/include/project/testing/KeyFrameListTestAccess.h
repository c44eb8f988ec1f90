/*
 * Forwards to private parts of KeyFrameList so that tests can run a curve builder and then look at
 * its table. The struct holds no state: its functions are static and take the list, key or XML
 * node they work on. BuildTemporal and BuildSpatial run the builders for a pair of keys, while
 * Times and Lengths merely look up what the two caches already hold.
 */
#pragma once
// White-box access to a keyframe list's curve tables and its private builders, for the tests.

#include "property/KeyFrameListImpl.h"

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

struct KeyFrameListTestAccess {
    static const KeyFrameList::Impl& State(const KeyFrameList& list) { return *list.impl_; }
    // A pair of times with no stored table gives null, and nothing is built for it. A hit points
    // into the list's own cache, so the pointer must not be used once that entry or the list is
    // gone. The lookup takes no lock.
    static const TimeTable* Times(const KeyFrameList& list, int t0, int t1) {
        const auto& cache = list.impl_->temporalCache;
        const auto it = cache.find({t0, t1});
        return it == cache.end() ? nullptr : &it->second;
    }
    static const LengthTable* Lengths(const KeyFrameList& list, int t0, int t1) {
        const auto& cache = list.impl_->spatialCache;
        const auto it = cache.find({t0, t1});
        return it == cache.end() ? nullptr : &it->second;
    }
    static void BuildTemporal(const KeyFrameList& list, const KeyFrame& a, const KeyFrame& b) {
        list.CreateTemporalCurveCache(a, b);
    }
    static double ParamT(const KeyFrameList& list, const KeyFrame& a, const KeyFrame& b, int time) {
        return list.ParamTforTemporalCurveTime(a, b, time);
    }
    static void BuildSpatial(const KeyFrameList& list, const KeyFrame& a, const KeyFrame& b) {
        list.CreateSpatialCurveCache(a, b);
    }
    static void ConfigureAutoBezier(const KeyFrameList& list, const KeyFrame& key) {
        list.ConfigureAutoBezierSpatialKeyFrame(key);
    }
    // The lock the curve builders and evaluation's first pass over a piece take.
    static kcore::thread::KtCriticalSection& Lock(const KeyFrameList& list) { return list.impl_->lock; }
    static void WriteKey(const KeyFrame& key, QDomDocument& doc, QDomNode& parent) {
        KeyFrameList::SerializeKeyFrame(key, &doc, &parent);
    }
    static KeyFrame ReadKey(const QDomElement& element) {
        return KeyFrameList::DeserializeKeyFrame(static_cast<const void*>(&element));
    }
};

} // namespace oxel::project
