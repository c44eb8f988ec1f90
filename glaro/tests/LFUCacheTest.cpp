// The least-recently-used cache: admission and eviction, the character cache's protocol of items
// that grow while cached, removal, and the size rules of the image caches.

#include "GlTest.h"

#include <caches/ImageCaches.h>
#include <caches/LFUCache.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands for a font file's item of outlines: its size is its outline count.
struct Item {
    // The cache holds a shared pointer to the item, so a user can lengthen this vector while the
    // item is cached, without the cache being told.
    std::vector<int> outlines;
};
using ItemPtr = std::shared_ptr<Item>;

ItemPtr NewItem(int outlines) {
    return std::make_shared<Item>(Item{std::vector<int>(std::size_t(outlines))});
}

} // namespace

// The cache weighs its entries through this specialization. It has to be declared before the first
// use of LFUCache<ItemPtr>, as the language requires of an explicit specialization.
template <> struct oxel::glaro::lib::LFUCacheSize<ItemPtr> {
    // The length is read at the moment of the call and the pointer is not checked, so cached items
    // must not be null.
    static std::int32_t Of(const ItemPtr& item) { return static_cast<std::int32_t>(item->outlines.size()); }
};

using oxel::glaro::lib::LFUCache;

TEST(LFUCache, CapacityIsClampedInclusively) {
    // Capacities are held within 64..2000, both limits allowed: 10 and -3 become 64, 5000 becomes
    // 2000.
    const std::pair<int, int> cases[] = {{10, 64},     {64, 64},     {65, 65},     {200, 200},
                                         {1999, 1999}, {2000, 2000}, {5000, 2000}, {-3, 64}};
    for (const auto& [given, kept] : cases)
        EXPECT_EQ(LFUCache<ItemPtr>(given).Capacity(), kept) << given;
}

TEST(LFUCache, AnEntryIsAdmittedWhenItFitsAfterEviction) {
    LFUCache<ItemPtr> cache(200);
    // An item of 201 can't fit into 200 even when the cache is empty, so it is refused and leaves
    // neither a count nor a size behind.
    EXPECT_FALSE(cache.Add(L"big", NewItem(201)));
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_TRUE(cache.Add(L"exact", NewItem(200))) << "n + size = capacity is admitted";
    EXPECT_EQ(cache.Size(), 200);

    LFUCache<ItemPtr> two(200);
    const ItemPtr a = NewItem(100);
    ASSERT_TRUE(two.Add(L"A", a));
    ASSERT_TRUE(two.Add(L"B", NewItem(50)));
    // A and B take 150, and 60 more would make 210, above 200. Dropping A alone is enough and
    // leaves 50 + 60 = 110.
    ASSERT_TRUE(two.Add(L"C", NewItem(60)));
    ItemPtr out;
    EXPECT_FALSE(two.Get(L"A", out)) << "the least recently used entry goes first";
    EXPECT_FALSE(out);
    EXPECT_TRUE(two.Get(L"B", out));
    EXPECT_TRUE(two.Get(L"C", out));
    EXPECT_EQ(two.Size(), 110);
    // A count of 1 shows that the cache has let go of every pointer it held to the item, in its
    // order as well as under its key.
    EXPECT_EQ(a.use_count(), 1) << "an evicted item lives on only with its other owners";
}

TEST(LFUCache, GetMakesAnEntryTheMostRecentlyUsed) {
    LFUCache<ItemPtr> cache(200);
    ASSERT_TRUE(cache.Add(L"A", NewItem(100)));
    ASSERT_TRUE(cache.Add(L"B", NewItem(50)));
    ItemPtr out;
    // This read moves A ahead of B. Adding C would bring the size to 210, so B is now the oldest
    // and goes, leaving 100 + 60 = 160.
    ASSERT_TRUE(cache.Get(L"A", out));
    ASSERT_TRUE(cache.Add(L"C", NewItem(60)));
    EXPECT_TRUE(cache.Find(L"A", out));
    EXPECT_FALSE(cache.Find(L"B", out));
    EXPECT_EQ(cache.Size(), 160);
}

TEST(LFUCache, GrowthOfACachedItemCountsAtTheNextRecalculation) {
    LFUCache<ItemPtr> cache(200);
    ASSERT_TRUE(cache.Add(L"font", NewItem(150)));
    ItemPtr item;
    ASSERT_TRUE(cache.Get(L"font", item));
    item->outlines.resize(201);
    EXPECT_EQ(cache.Size(), 150);
    // Trim compares the stored size, still 150, with the capacity. Growth therefore evicts nothing
    // until the size has been recalculated, and the two calls are needed in that order.
    cache.Trim(0);
    EXPECT_EQ(cache.Count(), 1u) << "the stored size still says it fits";
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 201);
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 201) << "recalculation is idempotent";
    cache.Trim(0);
    EXPECT_EQ(cache.Count(), 0u) << "the only entry, now too large, is dropped";
    EXPECT_EQ(cache.Size(), 0);
    EXPECT_EQ(item->outlines.size(), 201u) << "the current user keeps its item";
}

TEST(LFUCache, RemoveDropsTheKeyAndItsSize) {
    LFUCache<ItemPtr> cache(200);
    ASSERT_TRUE(cache.Add(L"/media/a.png", NewItem(30)));
    ASSERT_TRUE(cache.Add(L"/media/b.png", NewItem(20)));
    EXPECT_FALSE(cache.Remove(L"/media/A.png")) << "keys differing in case are different keys";
    EXPECT_TRUE(cache.Remove(L"/media/a.png"));
    EXPECT_FALSE(cache.Remove(L"/media/a.png"));
    ItemPtr out;
    EXPECT_FALSE(cache.Find(L"/media/a.png", out));
    EXPECT_EQ(cache.Size(), 20);
    EXPECT_EQ(cache.Count(), 1u);

    // Adding a key again replaces it: one entry, counted once.
    ASSERT_TRUE(cache.Add(L"/media/b.png", NewItem(5)));
    EXPECT_EQ(cache.Count(), 1u);
    // The old 20 must leave the total when the key is replaced. The recalculation below gives 5 as
    // well, so no pair of the old item stays behind in the order, which would make it 25.
    EXPECT_EQ(cache.Size(), 5);
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 5);
}

TEST(LFUCache, RemoveFromOrderUnlinksOnlyThePairWithTheSameValue) {
    LFUCache<ItemPtr> cache(200);
    const ItemPtr cached = NewItem(10);
    ASSERT_TRUE(cache.Add(L"k", cached));
    // Key and size both match the cached entry, but the pointer is to another object, so nothing
    // is unlinked.
    cache.RemoveFromOrder({L"k", NewItem(10)});
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 10) << "another object under the same key is not the cached pair";
    cache.RemoveFromOrder({L"k", cached});
    cache.RecalculateCacheSize();
    // Recalculation adds up the entries in the order, so once the pair is unlinked its 10 no
    // longer counts.
    EXPECT_EQ(cache.Size(), 0);
}

TEST(ImageCacheSizes, DecodedPixelsCountWholeMebibytes) {
    using oxel::glaro::lib::LFUCacheSize;
    using oxel::glaro::lib::PixelData;
    // The division rounds down: 8355840 bytes are about 7.97 MiB and count as 7. An image one byte
    // short of a mebibyte counts as 0 and uses up none of the capacity.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1048575, 0}, {1048576, 1}, {8355840, 7}};
    for (const auto& [bytes, mib] : cases) {
        auto data = std::make_shared<PixelData>();
        data->byteSize = bytes;
        EXPECT_EQ(LFUCacheSize<oxel::glaro::lib::PixelDataPtr>::Of(data), mib) << bytes;
    }
}

// Real textures need a GL context, hence the GL fixture. The suite has its own name because
// GoogleTest does not allow TEST and TEST_F in one suite.
class ImageTextureCacheSizes : public glaro::testing::GlTest {};

TEST_F(ImageTextureCacheSizes, TexturesCountTheirBytesPerFormat) {
    using kcore::gl::KtTexture;
    struct Case {
        GLint format;
        int mib;
    };
    // 1920 x 1080 is 2073600 pixels. At 4 bytes each that is 7.9 MiB, counted as 7, and at 8 bytes
    // 15.8 MiB, counted as 15. The depth format counts as 0, so such a texture is admitted without
    // adding to the size.
    for (const Case& c : {Case{GL_RGBA, 7}, Case{GL_RGBA16F_ARB, 15}, Case{GL_DEPTH_COMPONENT24, 0}}) {
        // GL accepts a depth internal format only together with a depth pixel format, so the two
        // have to change together.
        const GLenum pixelFormat = c.format == GL_DEPTH_COMPONENT24 ? GL_DEPTH_COMPONENT : GL_RGBA;
        auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, c.format, 1920, 1080, pixelFormat,
                                                   GL_UNSIGNED_BYTE, GL_LINEAR);
        oxel::glaro::lib::ImageTextureCache cache(128);
        ASSERT_TRUE(cache.Add(L"frame", texture));
        EXPECT_EQ(cache.Size(), c.mib) << c.format;
        EXPECT_TRUE(cache.Remove(L"frame"));
        EXPECT_EQ(cache.Size(), 0);
    }
}
