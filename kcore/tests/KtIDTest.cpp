/*
 * Checks KtID by its text form, hash, generation and ordering. Parsing must accept upper-case hex,
 * refuse every listed malformed text with one fixed message, and give the same value from narrow
 * and wide text. The expected hashes are recomputed here with the combine rule, so a change to
 * that rule or to the field order in KtID fails the hash test.
 */
#include <kcore/KtID.h>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

using kcore::KtID;

TEST(KtID, TextFormIsLowerCaseAndRoundTrips) {
    const KtID id("01234567-89AB-CDEF-0123-456789ABCDEF");
    EXPECT_EQ(id.ToStdString(), "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(id.ToStdWString(), L"01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(id.Data1, 0x01234567u);
    EXPECT_EQ(id.Data2, 0x89ABu);
    EXPECT_EQ(id.Data3, 0xCDEFu);
    EXPECT_EQ(id.Data4[0], 0x01);
    EXPECT_EQ(id.Data4[7], 0xEF);
    EXPECT_EQ(KtID(id.ToStdWString()), id);
}

TEST(KtID, NullIdentifier) {
    const KtID id;
    EXPECT_TRUE(id.IsNull());
    EXPECT_EQ(id.ToStdString(), "00000000-0000-0000-0000-000000000000");
    KtID g = KtID::Generate();
    EXPECT_FALSE(g.IsNull());
    g.Clear();
    EXPECT_EQ(g, KtID());
}

TEST(KtID, StrictParsingRefusesEveryOtherForm) {
    const char* bad[] = {
        "",
        "{01234567-89ab-cdef-0123-456789abcdef}",
        "01234567-89ab-cdef-0123-456789abcdef ",
        " 01234567-89ab-cdef-0123-456789abcdef",
        "0123456789ab-cdef-0123-456789abcdef-",
        "01234567-89ab-cdef-0123-456789abcdeg",
        "0123456789abcdef0123456789abcdef",
        "01234567_89ab_cdef_0123_456789abcdef",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        try {
            // FAIL returns from the test at once, so the first text accepted hides the results of
            // those after it; an exception of another type is not caught here and also fails the
            // test.
            KtID id{std::string(text)};
            FAIL() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Cannot construct KtID from string");
        }
    }
    // A wide character that narrows to a hex digit must not sneak through.
    EXPECT_THROW(KtID(std::wstring(L"0123456\u0131-89ab-cdef-0123-456789abcdef")), std::runtime_error);
}

TEST(KtID, HashFollowsTheCombineRuleOverGuidFields) {
    // The digits make the eleven hashed parts 1 to 11: Data1, Data2 and Data3 give 1, 2 and 3, and
    // the eight bytes of Data4 give 4 to 11.
    const KtID id("00000001-0002-0003-0405-060708090a0b");
    std::uint32_t h = 0;
    // Each step mixes in the previous h, so the order of the parts matters; sums wrap at 32 bits.
    auto combine = [&h](std::uint32_t part) { h ^= part + 0x9E3779B9u + (h << 6) + (h >> 2); };
    for (std::uint32_t part : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u})
        combine(part);
    EXPECT_EQ(id.Hash(), h);
    EXPECT_EQ(std::hash<KtID>()(id), h);
    EXPECT_EQ(KtID().Hash(), [] {
        std::uint32_t z = 0;
        for (int i = 0; i < 11; ++i)
            z ^= 0x9E3779B9u + (z << 6) + (z >> 2);
        return z;
    }());
}

TEST(KtID, GeneratedIdentifiersAreVersion4AndDistinctAcrossThreads) {
    std::vector<std::vector<KtID>> perThread(4);
    std::vector<std::thread> threads;
    // Each thread appends to its own vector, and perThread is not resized while they run, so no
    // lock is needed.
    for (auto& ids : perThread)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i)
                ids.push_back(KtID::Generate());
        });
    for (auto& t : threads)
        t.join();
    std::unordered_set<KtID> all;
    for (const auto& ids : perThread)
        for (const KtID& id : ids) {
            EXPECT_EQ(id.Data3 >> 12, 4);
            // The top two bits must be binary 10, so the byte lies in 0x80 to 0xBF.
            EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);
            all.insert(id);
        }
    EXPECT_EQ(all.size(), 8000u);
}

TEST(KtID, OrderingIsStrictAndConsistentWithEquality) {
    std::set<KtID> ordered;
    for (int i = 0; i < 100; ++i)
        ordered.insert(KtID::Generate());
    // Inserting an element already present must leave the size at 100.
    ordered.insert(*ordered.begin());
    EXPECT_EQ(ordered.size(), 100u);
}
