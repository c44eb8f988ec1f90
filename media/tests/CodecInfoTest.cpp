/*
 * Checks the small value objects that describe a codec, and the text form of a duration. The codec
 * tests build each kind directly and read back its name and bit rate, partly through the common
 * base pointer; the DV kind is also copied and assigned. The duration test feeds sample counts and
 * rates to one function and compares the exact text, with cases picked for rounding, carry and
 * overflow. The tests share no state and need no media files.
 */
#include <media/KtDVCodecInfo.h>

#include "core/CodecInfo.h"
#include "core/DurationTimeCode.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kstw::media;

TEST(DVCodecInfo, CopiesCarryEveryFieldAndOwnTheirName) {
    // Held by pointer so that the original can be destroyed before its copies are examined.
    auto original = std::make_unique<KtDVCodecInfo>("DV", DVAVIType2, DVMode25_625_50, 144000, false);
    EXPECT_EQ(original->BitRate(), 0.0);

    KtDVCodecInfo copy(*original);
    // Every argument differs from the original's, so a field that assignment forgot would show up
    // below.
    KtDVCodecInfo assigned("other", DVAVIType1, DVMode100, 1, true);
    assigned = *original;
    // Must come before the checks: a copy that only pointed at the original's name would now refer
    // to freed memory.
    original.reset();

    for (const KtDVCodecInfo* info : {&copy, &assigned}) {
        EXPECT_EQ(info->Name(), "DV");
        EXPECT_EQ(info->DVAVIType(), DVAVIType2);
        EXPECT_EQ(info->CompressionMode(), DVMode25_625_50);
        EXPECT_EQ(info->DIFFrameSize(), 144000);
        EXPECT_FALSE(info->HasMuxedAudio());
        EXPECT_EQ(info->BitRate(), 0.0);
    }
    // The original has no muxed audio, so this object covers the other value of the flag.
    const KtDVCodecInfo muxed("DV", DVAVIType1, DVMode25_525_60, 120000, true);
    EXPECT_TRUE(muxed.HasMuxedAudio());
    EXPECT_EQ(muxed.BitRate(), 0.0);
}

TEST(CodecInfo, MPEGNamesFollowTheTypeCode) {
    struct Case {
        int type;
        const char* name;
    } cases[] = {
        {0, "MPEG-1"},
        {2, "MPEG-2"},
        {4, "MPEG-2 DVD-Video"},
        {18, "HDV (MPEG-2)"},
        {19, "HDV (MPEG-2)"},
        {1, "MPEG (Unknown Type)"},
        {7, "MPEG (Unknown Type)"},
        {-1, "MPEG (Unknown Type)"},
    };
    // Codes outside the known set, including a negative one and the gap at 1, must give the
    // fallback name, and the bit rate passes through whatever the code is.
    for (const Case& c : cases) {
        const MPEGCodecInfo info(c.type, 8.0e6);
        EXPECT_EQ(info.Name(), c.name) << c.type;
        EXPECT_EQ(info.BitRate(), 8.0e6);
    }
}

TEST(CodecInfo, NamesAndBitRatesOfTheInternalKinds) {
    // Held through the base pointer, so name and bit rate are reached as the library's users reach
    // them. The two kinds built without a bit rate report 0.
    const KtCodecInfoPtr infos[] = {
        std::make_shared<H264CodecInfo>(1.5e6),
        std::make_shared<GenericCodecInfo>("MPEG-4 Video", 2.5e5),
        std::make_shared<UncompressedCodecInfo>("Uncompressed PCM"),
        std::make_shared<UnknownCodecInfo>("XVID"),
    };
    EXPECT_EQ(infos[0]->Name(), "AVC / H.264");
    EXPECT_EQ(infos[0]->BitRate(), 1.5e6);
    EXPECT_EQ(infos[1]->Name(), "MPEG-4 Video");
    EXPECT_EQ(infos[1]->BitRate(), 2.5e5);
    EXPECT_EQ(infos[2]->Name(), "Uncompressed PCM");
    EXPECT_EQ(infos[2]->BitRate(), 0.0);
    EXPECT_EQ(infos[3]->Name(), "XVID");
    EXPECT_EQ(infos[3]->BitRate(), 0.0);
}

// Rounding the total first lets a carry run through all fields: 599995 at 10000 Hz is 59999.5 ms,
// rounds to 60000 and prints as one minute, while 599994 rounds down to 59999. For UINT64_MAX
// seconds, the total in milliseconds would not fit in 64 bits; 5124095576030431 hours leave 15
// seconds over.
TEST(DurationTimeCode, RoundsToTheMillisecondBeforeSplitting) {
    struct Case {
        std::uint64_t samples;
        std::uint32_t rate;
        const char* text;
    } cases[] = {
        {0, 48000, "00:00:00.000"},
        {4344000, 48000, "00:01:30.500"},   // 90.5 s
        {178812000, 48000, "01:02:05.250"}, // 3725.25 s
        {99996, 10000, "00:00:10.000"},     // 9.9996 s: no "010.000"
        {599995, 10000, "00:01:00.000"},    // 59.9995 s carries into the minute
        {599994, 10000, "00:00:59.999"},
        {95, 100000, "00:00:00.001"}, // 0.95 ms
        {44100, 44100, "00:00:01.000"},
        {1, 3, "00:00:00.333"},
        {360000ull * 48000, 48000, "100:00:00.000"},   // hours keep growing past two digits
        {UINT64_MAX, 1, "5124095576030431:00:15.000"}, // no overflow on huge counts
        {48000, 0, "00:00:00.000"},                    // a rate of 0 does not divide by zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationTimeCode(c.samples, c.rate), c.text) << c.samples << "/" << c.rate;
}
