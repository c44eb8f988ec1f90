// Evaluation runs for every animated property of every layer on every frame: once a property's
// pieces are worked out, reading it must not allocate. This program counts every allocation.
#include <project/AbstractExpressionEngine.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {
// Both are per thread, so work done on other threads never reaches the count and no atomics are
// needed.
thread_local bool counting = false;
thread_local long long allocations = 0;

void* Allocate(std::size_t size, std::size_t alignment) {
    if (counting)
        ++allocations;
    // malloc(0) may return null, which the check below would take for exhausted memory; asking for
    // one byte keeps null meaning failure.
    size = size ? size : 1;
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 40
    // bytes aligned to 32 become (40 + 31) / 32 * 32 = 64.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace

// The default array and nothrow forms of operator new call these replacements, so arrays are
// counted without replacing those forms too.
void* operator new(std::size_t size) {
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, std::size_t(alignment));
}
// free releases blocks from malloc and from aligned_alloc alike, so the sized and aligned deletes
// can do the same.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

using namespace oxel::project;
using PM = PropertyManager;

namespace {
// Allocations made by the calls of sweep on this thread.
long long Allocations(const std::function<void()>& sweep) {
    // The caller has already built the std::function, so an allocation made for its captures falls
    // before counting starts.
    allocations = 0;
    counting = true;
    sweep();
    counting = false;
    return allocations;
}
} // namespace

TEST(PropertyEvaluation, ReadingWorkedOutPiecesAllocatesNothing) {
    PM manager;
    // The type and the outgoing handle go on every key, and the first key's value fixes the kind
    // the property is created with.
    const auto keyed = [&manager](const char* name, std::vector<std::pair<int, PropertyValue>> keys,
                                  bool spatial = false, int type = 1, KtPoint2_32f out = {}) {
        if (spatial)
            manager.CreateSpatialProperty(name, keys.front().second, PM::Animatable);
        else
            manager.CreateProperty(name, keys.front().second, PM::Animatable);
        for (const auto& [time, value] : keys) {
            KeyFrame key(time, value);
            key.SetType(type);
            key.SetOutgoingPoint(out);
            manager.AddKeyFrame(name, key);
        }
    };
    keyed("linear", {{0, 0.0f}, {1000, 1.0f}});
    keyed("eased", {{0, 0.0f}, {1000, 1.0f}, {2000, -3.0f}}, false, 3, KtPoint2_32f(300, 0.5f));
    keyed("held", {{0, 5}, {1000, 9}}, false, 2);
    keyed("flat", {{0, 2.0}, {1000, 2.0}});
    keyed("scale", {{0, Scale3D{100, 100, 100}}, {1000, Scale3D{50, 20, 10}}});
    keyed("orientation", {{0, Orientation3D{0, 0, 0}}, {1000, Orientation3D{0, 90, 30}}});
    keyed("colour", {{0, KtColorRGBA_32f{0, 0, 0, 1}}, {1000, KtColorRGBA_32f{1, 0.5f, 0, 1}}});
    keyed("path", {{0, KtPoint2_32f(0, 0)}, {1000, KtPoint2_32f(100, 0)}, {2000, KtPoint2_32f(100, 100)}},
          true);
    keyed("easedPath",
          {{0, KtPoint3_32f(0, 0, 0)}, {1000, KtPoint3_32f(100, 0, 9)}, {2000, KtPoint3_32f(0, 50, 0)}}, true,
          3, KtPoint2_32f(250, 0));
    keyed("identifier", {{0, KtID::Generate()}, {1000, KtID::Generate()}});
    std::vector<std::pair<int, PropertyValue>> many;
    // The 500 keys, 4 ms apart, end at 1996, inside the swept range of -10 to 2010.
    for (int i = 0; i < 500; ++i)
        many.push_back({i * 4, KtVector2_32f(float(i % 7), float(i % 5))});
    keyed("long", many);
    manager.CreateProperty("static", 1.0f, PM::Animatable);

    std::shared_ptr<AbstractExpressionEngine> none;
    const auto sweep = [&] {
        // IDs are plain indices from 0, so the loop also reaches "static", which has no keys.
        for (std::uint32_t i = 0; i < manager.PropertyCount(); ++i)
            for (int t = -10; t <= 2010; t += 3)
                manager.ValueAtTime(PM::PropertyID{i}, t, none, nullptr);
    };
    // Without this, a counter that never counted would let the zero check pass.
    EXPECT_GT(Allocations(sweep), 0) << "the first sweep works the pieces out";
    EXPECT_EQ(Allocations(sweep), 0);

    // An edit makes the next sweep work its list out again, and the one after that read it.
    manager.EditKeyFrameAt("path", 1000, [&](KeyFrame& key) { key.SetValue(KtPoint2_32f(120, -40)); });
    // The edit ran outside Allocations, so this count comes from evaluation alone.
    EXPECT_GT(Allocations(sweep), 0);
    EXPECT_EQ(Allocations(sweep), 0);
}
