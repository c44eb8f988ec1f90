// The walks of the two cache instances and the cost rules, on plain records: which entry a request
// gets, when an entry is refilled, when the budget sends a request past the cache.

#include <gl/KtRenderBuffer.h>
#include <gl/KtResourceCache.h>
#include <glaro/gl/KtTexture.h>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace cachetest {

// A resource whose cost is given directly, so that budgets are easy to read.
struct Resource {
    int format;
    int width;
    int height;
    std::uint64_t cost;
    int serial;
};

struct Request {
    int format;
    int width;
    int height;
    std::uint64_t cost;
};

int& Created() {
    static int created = 0;
    return created;
}
bool& FailNext() {
    static bool fail = false;
    return fail;
}

std::uint64_t Cost(const Request& r) {
    return r.cost;
}
std::uint64_t Cost(const Resource& r) {
    return r.cost;
}
bool Fits(const Resource& r, const Request& q, int exact) {
    if (r.format != q.format)
        return false;
    return exact ? (r.width == q.width && r.height == q.height)
                 : (r.width >= q.width && r.height >= q.height);
}
std::shared_ptr<Resource> Create(const Request& q) {
    if (FailNext()) {
        FailNext() = false;
        throw std::runtime_error("creation failed");
    }
    return std::make_shared<Resource>(Resource{q.format, q.width, q.height, q.cost, ++Created()});
}

using Cache = kcore::gl::KtResourceCache<Resource, Request>;

class CacheRules : public ::testing::Test {
protected:
    void SetUp() override {
        Created() = 0;
        FailNext() = false;
    }
    static std::size_t Filled(const Cache& cache) {
        std::size_t n = 0;
        for (const auto& e : cache.Entries())
            n += e.resource ? 1 : 0;
        return n;
    }
};

TEST_F(CacheRules, TexturesReuseAFreeLargerEntryUnlessTheExactSizeIsAsked) {
    Cache cache(100);
    const int first = cache.Acquire({1, 1920, 1088, 7}, 0)->serial; // dropped at once: free
    EXPECT_EQ(cache.Acquire({1, 1280, 720, 3}, 0)->serial, first);
    // Exact size: the free entry is large enough but does not match, so its slot is refilled.
    const auto exact = cache.Acquire({1, 1280, 720, 3}, 1);
    EXPECT_NE(exact->serial, first);
    ASSERT_EQ(cache.Entries().size(), 1u);
    EXPECT_EQ(cache.Entries()[0].resource, exact);
}

TEST_F(CacheRules, TexturesNeverHandOutAnEntrySomebodyHolds) {
    Cache cache(100);
    const auto held = cache.Acquire({1, 64, 64, 1}, 0);
    const auto second = cache.Acquire({1, 64, 64, 1}, 0);
    EXPECT_NE(held, second);
    EXPECT_EQ(cache.Entries().size(), 2u);
}

TEST_F(CacheRules, TexturesOfAnotherFormatRefillTheLastFreeSlotLargeEnough) {
    Cache cache(100);
    const int halfFloat = cache.Acquire({2, 1920, 1088, 15}, 0)->serial; // free at once
    const auto rgba = cache.Acquire({1, 1920, 1088, 7}, 0);
    EXPECT_NE(rgba->serial, halfFloat);
    ASSERT_EQ(cache.Entries().size(), 1u);
    EXPECT_EQ(cache.Entries()[0].resource, rgba);
}

TEST_F(CacheRules, CostZeroRequestsTakeTheLastFreeEntryOfAnySize) {
    Cache cache(100);
    {
        const auto a = cache.Acquire({1, 100, 100, 5}, 0);
        const auto b = cache.Acquire({1, 100, 100, 5}, 0);
    }
    const Resource* first = cache.Entries()[0].resource.get();
    const int secondSerial = cache.Entries()[1].resource->serial;
    // A depth request (another format, cost 0) matches neither free entry and refills the last.
    const auto depth = cache.Acquire({3, 4, 4, 0}, 0);
    EXPECT_EQ(cache.Entries()[1].resource, depth);
    EXPECT_NE(depth->serial, secondSerial);
    EXPECT_EQ(cache.Entries()[0].resource.get(), first);
}

TEST_F(CacheRules, TexturesOverTheBudgetOrPastAFullCacheAreNotKept) {
    Cache cache(10);
    EXPECT_TRUE(cache.Acquire({1, 4096, 4096, 11}, 0));
    EXPECT_TRUE(cache.Entries().empty()) << "a request above the budget bypasses the cache";

    const auto held = cache.Acquire({1, 64, 64, 6}, 0);
    const auto second = cache.Acquire({1, 64, 64, 4}, 0); // 6 + 4 reaches the budget: uncached
    EXPECT_EQ(cache.Entries().size(), 1u);
    EXPECT_TRUE(second);
}

TEST_F(CacheRules, AFailedRefillLeavesTheChosenSlotEmpty) {
    Cache cache(100);
    cache.Acquire({1, 1920, 1088, 7}, 0);
    FailNext() = true;
    EXPECT_THROW(cache.Acquire({1, 1280, 720, 3}, 1), std::runtime_error);
    ASSERT_EQ(cache.Entries().size(), 1u);
    EXPECT_FALSE(cache.Entries()[0].resource);
    // The empty slot is the first choice of the next request while under budget.
    const auto next = cache.Acquire({1, 16, 16, 1}, 0);
    EXPECT_EQ(cache.Entries()[0].resource, next);
    // A failure before anything is stored leaves the slots as they were.
    FailNext() = true;
    EXPECT_THROW(cache.Acquire({1, 16, 16, 200}, 0), std::runtime_error);
    EXPECT_EQ(cache.Entries().size(), 1u);
}

TEST_F(CacheRules, RenderBuffersReuseAFreeFitAndStampIt) {
    Cache cache(70);
    const int first = cache.Get({1, 1920, 1088, 7}, 0)->serial;
    cache.AdvanceStamp();
    cache.AdvanceStamp();
    EXPECT_EQ(cache.Get({1, 800, 600, 1}, 0)->serial, first);
    EXPECT_EQ(cache.Entries()[0].stamp, 2u);
    // Exact: a larger free buffer never serves, and Get does not refill its slot either.
    EXPECT_NE(cache.Get({1, 800, 600, 1}, 1)->serial, first);
    EXPECT_EQ(cache.Entries().size(), 2u);
    EXPECT_EQ(cache.Entries()[0].resource->serial, first);
}

TEST_F(CacheRules, RenderBuffersHeldTwiceAreTwoBuffers) {
    Cache cache(70);
    const auto a = cache.Get({1, 64, 64, 1}, 0);
    const auto b = cache.Get({1, 64, 64, 1}, 0);
    EXPECT_NE(a, b);
}

TEST_F(CacheRules, RenderBuffersWithBudgetZeroAreAlwaysFresh) {
    Cache cache(0);
    const int a = cache.Get({1, 64, 64, 1}, 0)->serial;
    const int b = cache.Get({1, 64, 64, 1}, 0)->serial;
    EXPECT_NE(a, b);
    EXPECT_TRUE(cache.Entries().empty());
}

TEST_F(CacheRules, RenderBuffersPastTheBudgetAreMadeUncachedAndNothingIsEvicted) {
    Cache cache(70);
    const auto big = cache.Get({2, 1920, 1080, 63}, 0); // held
    const auto other = cache.Get({2, 1920, 1080, 63}, 0);
    EXPECT_EQ(Filled(cache), 1u);
    EXPECT_NE(other, big);
    // Cost 0 (depth-stencil) never presses on the budget: it is cached even now.
    cache.Get({3, 64, 64, 0}, 0);
    EXPECT_EQ(Filled(cache), 2u);
}

TEST_F(CacheRules, RenderBuffersPastTheBudgetReplaceAFreeUnsuitableEntryAndKeepIt) {
    Cache cache(70);
    cache.Get({2, 1920, 1088, 63}, 0); // free at once, in a format nobody asks for again
    // 31 + 63 reaches the budget: the free 63 is replaced instead of making an uncached buffer.
    const int first = cache.Get({1, 1920, 1088, 31}, 0)->serial;
    ASSERT_EQ(cache.Entries().size(), 1u);
    EXPECT_EQ(cache.Entries()[0].resource->serial, first);
    EXPECT_EQ(cache.Get({1, 1920, 1088, 31}, 0)->serial, first) << "the next request reuses it";
    EXPECT_EQ(Created(), 2);

    // Held entries and cheaper ones are never replaced: past the budget the request goes uncached.
    const auto held = cache.Get({1, 1920, 1088, 31}, 0);
    cache.Get({3, 64, 64, 20}, 0); // 20 + 31 under budget: appended, then free
    const auto other = cache.Get({4, 1920, 1088, 31}, 0);
    EXPECT_EQ(cache.Entries()[0].resource, held);
    EXPECT_EQ(cache.Entries()[1].resource->format, 3);
    EXPECT_EQ(cache.Entries().size(), 2u);
    EXPECT_NE(other, held);
}

TEST(ResourceCosts, TexturesCountWholeMebibytesOfTheirTwoColourFormats) {
    using kcore::gl::Cost;
    using kcore::gl::KtTextureProxy;
    struct Row {
        int format, width, height;
        std::uint64_t cost;
    };
    const Row rows[] = {
        {GL_RGBA, 1920, 1088, 7},
        {GL_RGBA16F_ARB, 1920, 1088, 15},
        {GL_RGBA16F_ARB, 4096, 3112, 97},
        {GL_RGBA, 511, 512, 0},
        {GL_RGBA16F_ARB, 4096, 4096, 128},
        {GL_RGBA16F_ARB, 16384, 16384, 2048}, // would wrap to 0 in 32 bits
        {GL_DEPTH_COMPONENT24, 4096, 4096, 0},
        {GL_RGBA, -1, 4, 65535}, // a negative size counts as a huge one and bypasses the cache
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height << " format " << row.format);
        EXPECT_EQ(Cost(KtTextureProxy{row.format, row.width, row.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr}),
                  row.cost);
    }
}

TEST(ResourceCosts, RenderBuffersCountTheirSamples) {
    using kcore::gl::Cost;
    using kcore::gl::RenderBufferRequest;
    EXPECT_EQ(Cost(RenderBufferRequest{4, GL_RGBA16F_ARB, 1920, 1080}), 63u);
    EXPECT_EQ(Cost(RenderBufferRequest{4, GL_RGBA, 1920, 1088}), 31u);
    EXPECT_EQ(Cost(RenderBufferRequest{0, GL_RGBA, 1920, 1088}), 0u);
    EXPECT_EQ(Cost(RenderBufferRequest{4, GL_DEPTH24_STENCIL8_EXT, 4096, 4096}), 0u);
    EXPECT_EQ(Cost(RenderBufferRequest{16, GL_RGBA16F_ARB, 16384, 16384}), 32768u);
}

} // namespace cachetest
