/*
 * Checks what callers may assume about copying, comparing and locking the small shared types.
 * Points and vectors compare with a relative tolerance whereas colours compare exactly. Lists
 * behave the same over either storage, and copying one copies its elements, which for pointers
 * means shared targets. The lock may be retaken by its holder, is released during unwinding and
 * keeps other threads out.
 */
#include <kcore/KtColor.h>
#include <kcore/KtList.h>
#include <kcore/matl/KtPoint.h>
#include <kcore/thread/KtCriticalSection.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace kcore;
using P2 = KtPoint<2, float>;
using V2 = KtVector<2, float>;
using V3 = KtVector<3, float>;

TEST(KtPoint, EqualityIsRelativeWithinOneHundredThousandth) {
    struct Case {
        float a, b;
        bool equal;
    } cases[] = {
        {0.0f, 0.0f, true},         {0.0f, 1e-5f, true},          {0.0f, 2e-5f, false},
        {1000.0f, 1000.005f, true}, {1000.0f, 1000.02f, false},   {-5.0f, -5.00004f, true},
        {-5.0f, 5.0f, false},       {12345.678f, 12345.6f, true}, {12345.678f, 12345.5f, false},
    };
    // For 12345.678 the allowance is about 0.123, so a gap of 0.078 passes and one of 0.178 fails.
    // The varied component comes first in the point and last in the vector, so a comparison that
    // stops early is caught.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(P2(c.a, 1.0f) == P2(c.b, 1.0f), c.equal);
        EXPECT_EQ(V3(1.0f, 2.0f, c.a) == V3(1.0f, 2.0f, c.b), c.equal);
    }
}

TEST(KtVector, LengthDotCrossNormalise) {
    const V3 v(3.0f, 4.0f, 12.0f);
    EXPECT_FLOAT_EQ(v.Length(), 13.0f);
    EXPECT_FLOAT_EQ(V2(3.0f, 4.0f).Length(), 5.0f);
    EXPECT_TRUE((V3(1, 0, 0).Cross(V3(0, 1, 0)) == V3(0, 0, 1)));
    EXPECT_FLOAT_EQ(v.Dot(V3(1, 1, 1)), 19.0f);
    V3 n = v;
    n.Normalise();
    EXPECT_FLOAT_EQ(n.Length(), 1.0f);
    V3 zero;
    // Dividing by a length of zero would give NaN, so a zero vector has to stay zero.
    zero.Normalise();
    EXPECT_TRUE(zero.IsZero());
}

TEST(KtColor, EqualityIsExact) {
    EXPECT_EQ((KtColorRGBA_32f{1, 0.5f, 0, 1}), (KtColorRGBA_32f{1, 0.5f, 0, 1}));
    // The two values are only a couple of float steps apart, which the tolerance used for points
    // would accept.
    EXPECT_NE((KtColorRGBA_32f{1, 0.5f, 0, 1}), (KtColorRGBA_32f{1, 0.5000001f, 0, 1}));
}

// One body runs over both storages, so any difference between them fails the same assertion. The
// steps build on each other and must keep their order.
template <typename List> void ExerciseList() {
    List list;
    for (int i : {10, 20, 30})
        list.Append(i);
    list.Insert(0, 5);
    // An index equal to Count() is valid for Insert and appends, while At rejects it.
    list.Insert(list.Count(), 40);
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(list.At(4), 40);
    EXPECT_THROW(list.At(5), std::out_of_range);
    EXPECT_THROW(list.Insert(7, 1), std::out_of_range);

    std::size_t index = 99;
    EXPECT_TRUE(list.IndexOf(30, index));
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(list.IndexOf(31, index));
    EXPECT_EQ(index, 3u) << "a failed search leaves the index untouched";
    unsigned u = 0;
    EXPECT_TRUE(list.Find([](int x) { return x > 15; }, u));
    EXPECT_EQ(u, 2u) << "the first match wins";

    list.RemoveAt(0);
    EXPECT_TRUE(list.Remove(30));
    EXPECT_FALSE(list.Remove(30));
    std::vector<int> seen;
    list.ForEach([&seen](int x) { seen.push_back(x); });
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 40}));

    // The copy has its own storage: appending 50 and clearing it leave the three elements of the
    // original.
    List copy = list;
    copy.Append(50);
    EXPECT_EQ(list.Count(), 3u);
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(KtList, VectorAndListStorageBehaveAlike) {
    ExerciseList<KtList<int>>();
    ExerciseList<KtList<int, std::list>>();
}

TEST(KtList, CopiesShareElementsNotClones) {
    KtList<std::shared_ptr<int>> a;
    a.Append(std::make_shared<int>(1));
    KtList<std::shared_ptr<int>> b = a;
    *b[0] = 7;
    EXPECT_EQ(*a[0], 7);
}

TEST(KtCriticalSection, IsRecursiveAndReleasedOnException) {
    thread::KtCriticalSection cs;
    {
        thread::KtScopedLock outer(cs);
        thread::KtScopedLock inner(cs); // the holder may lock again
    }
    try {
        thread::KtScopedLock guard(cs);
        throw 1;
    } catch (int) {
    }
    bool acquired = false;
    // The probe needs another thread, because a recursive lock would let this one in even if the
    // guard had never released it.
    std::thread([&] {
        acquired = cs.TryLock();
        if (acquired)
            cs.Unlock();
    }).join();
    EXPECT_TRUE(acquired);
}

TEST(KtCriticalSection, SerialisesThreads) {
    thread::KtCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                thread::KtScopedLock lock(cs);
                // The counter is a plain long, so without mutual exclusion increments could be
                // lost and the total fall short of 4 * 20000.
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}
