/*
 * Carries property values from one property manager to another, or rewrites them where they are.
 * Most operations only supply a function from old value to new and leave the rest to Derive, which
 * handles static and key-framed sources, or to MapInPlace, which keeps the existing key frames.
 * MapToOverlife changes times instead of values and so has its own two paths. Throughout, values
 * are read and worked out before the target is cleared or assigned, because a read or a conversion
 * can throw.
 */
#include "PresetMapping.h"

#include <pyrel/lib/Numbers.h>

#include <project/AbstractExpressionEngine.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace oxel::pyrel::mapping {

using project::KeyFrame;
using project::KeyFrameList;

namespace {

constexpr std::int32_t kLinear = 1;

KeyFrame DerivedKeyFrame(const KeyFrame& source, const PropertyValue& value, int time) {
    KeyFrame key(time, value); // a new identifier and zero spatial handles
    key.SetType(source.Type());
    if (source.Type() != kLinear) {
        key.SetIncomingPoint(source.IncomingPoint());
        key.SetOutgoingPoint(source.OutgoingPoint());
    }
    return key;
}

// Works in two passes: the first only reads and may throw, the second only assigns. A key frame of
// the wrong kind, even the last one, therefore stops the change before any value is replaced.
template <typename Map> void MapInPlace(PropertyManager& properties, const char* key, Map map) {
    if (properties.IsStatic(key)) {
        PropertyValue value = map(properties.StaticValue(key));
        properties.SetStaticValue(key, std::move(value));
        return;
    }
    std::vector<PropertyValue> values;
    std::as_const(properties).KeyFrames(key).ForEach([&](const KeyFrame& frame) {
        values.push_back(map(frame.Value()));
    });
    std::size_t i = 0;
    // Values are matched to key frames by position, so this pass must visit them in the same order
    // as the reading pass, and the map must not add or remove keys.
    properties.EditKeyFrames(key, [&](KeyFrame& frame) { frame.SetValue(values[i++]); });
}

bool SameProperty(const PropertyManager& source, const char* sourceKey, const PropertyManager& target,
                  const char* targetKey) {
    // Keys are compared by their text, as equal names may sit at different addresses. The same key
    // in two managers counts as two properties.
    return &source == &target && std::strcmp(sourceKey, targetKey) == 0;
}

// Works out every new value before touching the target, so that a value of the wrong kind leaves
// the target as it was. A source that is the target itself is mapped in place: its key frames keep
// their identifiers, which key-frame selections and undo refer to.
template <typename Map>
void Derive(const PropertyManager& source, const char* sourceKey, PropertyManager& target,
            const char* targetKey, Map map) {
    if (SameProperty(source, sourceKey, target, targetKey)) {
        MapInPlace(target, targetKey, map);
        return;
    }
    if (source.IsStatic(sourceKey)) {
        PropertyValue value = map(source.StaticValue(sourceKey));
        // The old key frames go first, so that the target ends up static like its source.
        target.ClearKeyFrames(targetKey);
        target.SetStaticValue(targetKey, std::move(value));
        return;
    }
    std::vector<KeyFrame> derived;
    source.KeyFrames(sourceKey).ForEach(
        [&](const KeyFrame& key) { derived.push_back(DerivedKeyFrame(key, map(key.Value()), key.Time())); });
    // The derived frames are finished copies by now. Clearing first means that target keys at
    // times the source lacks do not survive.
    target.ClearKeyFrames(targetKey);
    for (const KeyFrame& key : derived)
        target.AddKeyFrame(targetKey, key);
}

// Accepts a float and nothing else: an int value is not converted but throws boost::bad_get.
float FloatOf(const PropertyValue& value) {
    return boost::get<float>(value);
}

KtVector3_32f Scaled(const KtVector3_32f& factor, float s) {
    return KtVector3_32f(factor.x * s, factor.y * s, factor.z * s);
}

// Gives the value at any time, between key frames too, and passes no expression engine.
PropertyValue ValueAt(const PropertyManager& properties, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return properties.ValueAtTime(key, time, noEngine, nullptr);
}

// The key of the stretch's time t on the over-life curve.
int OverlifeTime(int t, int start, int end) {
    // The subtraction is done in 64 bits, as two int times far apart could overflow an int.
    // Callers make sure that end is greater than start, so the span is never zero.
    const float span = float(std::int64_t(end) - start);
    // For a stretch from 1000 to 3000, time 1500 gives 500 / 2000 × 1000 = 250.
    return lib::TruncToInt32(float(std::int64_t(t) - start) / span * 1000.0f);
}

// MapToOverlife of a property onto itself: the keys in the stretch are moved, the others removed,
// so that the kept ones keep their identifiers.
void RetimeInPlace(PropertyManager& properties, const char* key, int start, int end) {
    // A static value already holds for the whole life, so there is nothing to re-time.
    if (properties.IsStatic(key))
        return;
    // Both ends are read before any key moves, since moving or removing keys changes the curve
    // they are read from.
    const PropertyValue first = ValueAt(properties, key, start);
    const PropertyValue last = ValueAt(properties, key, end);
    // This stays a reference to the property's own list, so the Exists tests at the end see the
    // moved keys. The identifiers and times are copied out because the list changes during the
    // loop.
    const KeyFrameList& keys = std::as_const(properties).KeyFrames(key);
    std::vector<std::pair<kcore::KtID, int>> frames;
    keys.ForEach([&](const KeyFrame& frame) { frames.emplace_back(frame.ID(), frame.Time()); });
    for (const auto& [id, time] : frames) {
        // With end ≤ start this fails for every key, so all are removed and only the two end
        // values remain.
        if (end > start && time >= start && time <= end)
            properties.MoveKeyFrame(key, id, OverlifeTime(time, start, end));
        else
            properties.RemoveKeyFrame(key, id);
    }
    if (!keys.Exists(0))
        properties.SetKeyFrame(key, 0, first);
    if (!keys.Exists(1000))
        properties.SetKeyFrame(key, 1000, last);
}

} // namespace

void CopyProperty(const PropertyManager& source, const char* sourceKey, PropertyManager& target,
                  const char* targetKey) {
    Derive(source, sourceKey, target, targetKey, [](const PropertyValue& v) { return v; });
}

void ScaleProperty(float factor, const PropertyManager& source, const char* sourceKey,
                   PropertyManager& target, const char* targetKey) {
    Derive(source, sourceKey, target, targetKey,
           [factor](const PropertyValue& v) { return PropertyValue(FloatOf(v) * factor); });
}

void ReduceProperty(float amount, const PropertyManager& source, const char* sourceKey,
                    PropertyManager& target, const char* targetKey) {
    Derive(source, sourceKey, target, targetKey,
           [amount](const PropertyValue& v) { return PropertyValue(FloatOf(v) - amount); });
}

void ScaleToPointProperty(const KtVector3_32f& factor, const PropertyManager& source, const char* sourceKey,
                          PropertyManager& target, const char* targetKey) {
    Derive(source, sourceKey, target, targetKey, [&factor](const PropertyValue& v) {
        const KtVector3_32f p = Scaled(factor, FloatOf(v));
        return PropertyValue(KtPoint3_32f(p.x, p.y, p.z));
    });
}

void ScaleToVectorProperty(const KtVector3_32f& factor, const PropertyManager& source, const char* sourceKey,
                           PropertyManager& target, const char* targetKey) {
    Derive(source, sourceKey, target, targetKey,
           [&factor](const PropertyValue& v) { return PropertyValue(Scaled(factor, FloatOf(v))); });
}

void MapProperty(const PropertyManager& source, const char* sourceKey, PropertyManager& target,
                 const char* targetKey, const std::function<PropertyValue(const PropertyValue&)>& map) {
    Derive(source, sourceKey, target, targetKey, map);
}

void OffsetProperty(float amount, PropertyManager& properties, const char* key) {
    MapInPlace(properties, key,
               [amount](const PropertyValue& v) { return PropertyValue(amount + FloatOf(v)); });
}

// Does what ScaleProperty does when source and target are the same property, as Derive hands that
// case to MapInPlace too.
void ScalePropertyInPlace(float factor, PropertyManager& properties, const char* key) {
    MapInPlace(properties, key,
               [factor](const PropertyValue& v) { return PropertyValue(FloatOf(v) * factor); });
}

void OffsetPointProperty(const KtVector3_32f& offset, PropertyManager& properties, const char* key) {
    MapInPlace(properties, key, [&offset](const PropertyValue& v) {
        const KtPoint3_32f& p = boost::get<KtPoint3_32f>(v);
        return PropertyValue(KtPoint3_32f(p.x + offset.x, p.y + offset.y, p.z + offset.z));
    });
}

// For a stretch from 1000 to 3000 and source keys at 500, 1500 and 4000, only the middle key is
// kept and moves to 250. Keys 0 and 1000 then take the values the source had at 1000 and 3000, so
// the parts of the curve cut off at either side still shape its ends.
void MapToOverlife(const PropertyManager& source, const char* sourceKey, int start, int end,
                   PropertyManager& target, const char* targetKey) {
    if (SameProperty(source, sourceKey, target, targetKey)) {
        RetimeInPlace(target, targetKey, start, end);
        return;
    }
    if (source.IsStatic(sourceKey)) {
        PropertyValue value = source.StaticValue(sourceKey);
        target.ClearKeyFrames(targetKey);
        target.SetStaticValue(targetKey, std::move(value));
        return;
    }
    std::vector<KeyFrame> retimed;
    if (end > start) {
        source.KeyFrames(sourceKey).ForEach([&](const KeyFrame& key) {
            // Both bounds belong to the stretch: a key at start lands on 0 and one at end on 1000.
            if (key.Time() < start || key.Time() > end)
                return;
            retimed.push_back(DerivedKeyFrame(key, key.Value(), OverlifeTime(key.Time(), start, end)));
        });
    }
    // The last reads of the source, made before the target is cleared, so that one that throws
    // leaves the target as it was.
    const PropertyValue first = ValueAt(source, sourceKey, start);
    const PropertyValue last = ValueAt(source, sourceKey, end);
    target.ClearKeyFrames(targetKey);
    for (const KeyFrame& key : retimed)
        target.AddKeyFrame(targetKey, key);
    const KeyFrameList& keys = std::as_const(target).KeyFrames(targetKey);
    // A re-timed key already at 0 wins, keeping its type and control points. It need not come from
    // start exactly: in a stretch from 1000 to 4000, a key at 1001 gives 0.33 and is truncated to
    // 0.
    if (!keys.Exists(0))
        target.SetKeyFrame(targetKey, 0, first);
    if (!keys.Exists(1000))
        target.SetKeyFrame(targetKey, 1000, last);
}

// Reads static values only, both before the first write. Sizes 2 and 6 give a scale of 4 with a
// variation of 2, so the extremes are met again at 4 − 2 and 4 + 2. With a minimum of 3 and a
// maximum of 1 the range is zero and the scale is 3.
void MapSizeRange(const PropertyManager& source, const char* minKey, const char* maxKey,
                  PropertyManager& target) {
    const float minSize = boost::get<float>(source.StaticValue(minKey));
    const float maxSize = boost::get<float>(source.StaticValue(maxKey));
    const float halfRange = (std::max(minSize, maxSize) - minSize) * 0.5f;
    target.SetStaticValue("scale", minSize + halfRange);
    target.SetStaticValue("scaleVariation", halfRange);
}

void SetKeys(PropertyManager& target, const char* key,
             std::initializer_list<std::pair<int, PropertyValue>> keys) {
    // Without this, earlier keys at other times would stay on the curve among the new ones.
    target.ClearKeyFrames(key);
    for (const auto& [time, value] : keys)
        target.SetKeyFrame(key, time, value);
}

} // namespace oxel::pyrel::mapping
