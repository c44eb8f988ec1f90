/*
 * Checks the conversions between frame numbers, time code fields and text, at drop-frame and plain
 * rates. FromFrame splits a frame into fields that ToString and ToWideString write, while
 * FromString parses text into the same fields and ToFrame turns them back into a number. The rate
 * stored with the fields decides both the separator and whether labels are skipped. Tables hold
 * the edge cases, and a loop over a full day confirms that the two frame conversions undo each
 * other.
 */
#include <project/TimeCode.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using oxel::project::TimeCode;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(TimeCode, FromFrameWritesDropAndNonDropLabels) {
    // At 29.97 two labels are skipped each minute except every tenth: frame 1800 becomes
    // 00;01;00;02, and ten minutes hold 18000 - 9 * 2 = 17982 frames. At 59.94 four labels are
    // skipped, at 23.976 one. Drop-frame labels wrap after 24 hours, while at other rates the
    // hours run on past 24. A rate of 0.5, NaN or infinity gives zero fields but keeps the sign.
    struct Case {
        std::int32_t frame;
        double rate;
        const char* text;
    } cases[] = {
        {1799, 29.97, "00;00;59;29"},
        {1800, 29.97, "00;01;00;02"},
        {17982, 29.97, "00;10;00;00"},
        {107892, 29.97, "01;00;00;00"},
        {2589407, 29.97, "23;59;59;29"},
        {2589408, 29.97, "00;00;00;00"},
        {-1800, 29.97, "-00;01;00;02"},
        {3596, 59.94, "00;00;59;56"},
        {3600, 59.94, "00;01;00;04"},
        {215784, 59.94, "01;00;00;00"},
        {1439, 23.976, "00;00;59;23"},
        {1440, 23.976, "00;01;00;01"},
        {14391, 23.976, "00;10;00;00"},
        {86346, 23.976, "01;00;00;00"},
        {-45, 25, "-00:00:01:20"},
        {2250000, 25, "25:00:00:00"},
        {9000000, 25, "100:00:00:00"},
        {1800, 30, "00:01:00:00"},
        {0, 30, "00:00:00:00"},
        {7, 12.5, "00:00:00:07"},
        {100, 0.5, "00:00:00:00"},
        {100, kNaN, "00:00:00:00"},
        {-100, std::numeric_limits<double>::infinity(), "-00:00:00:00"},
        {std::numeric_limits<std::int32_t>::min(), 25, "-23860:55:45:23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " @ " + std::to_string(c.rate));
        const TimeCode tc = TimeCode::FromFrame(c.frame, c.rate);
        EXPECT_EQ(tc.ToString(), c.text);
        // The labels are plain ASCII, so widening them character by character gives the exact wide
        // text.
        const std::string narrow = c.text;
        EXPECT_EQ(tc.ToWideString(), std::wstring(narrow.begin(), narrow.end()));
    }
}

TEST(TimeCode, DropFrameRatesAreRecognisedNearly) {
    // The accepted relative deviation lies between 1e-13 and 1e-9. The exact fraction 30000/1001
    // is about 3e-5 away from 29.97 and so counts as a plain rate.
    for (double r : {23.976, 29.97, 59.94, 29.97 * (1 + 1e-13)})
        EXPECT_TRUE(TimeCode::IsDropTimeCode(r)) << r;
    for (double r : {24.0, 30.0, 60.0, 29.97 * (1 + 1e-9), 30000.0 / 1001.0, kNaN})
        EXPECT_FALSE(TimeCode::IsDropTimeCode(r)) << r;
}

TEST(TimeCode, FromStringReadsWholeTextsOnly) {
    // Fields are not range-checked: 99:99:99:99 at rate 1 is 356400 + 5940 + 99 + 99 = 362538.
    // Separators may be mixed on input, but the rate picks the one written. The skipped label
    // 00;01;00;00 counts as 1800 - 2 = 1798 and is still written as typed.
    struct Case {
        const wchar_t* text;
        double rate;
        std::int32_t frame;
        const char* written;
    } good[] = {
        {L"00:00:01:00", 25, 25, "00:00:01:00"},      {L"-01;00;00;00", 29.97, -107892, "-01;00;00;00"},
        {L"1:2:3:4", 30, 111694, "01:02:03:04"},      {L"00|00|10|00", 25, 250, "00:00:10:00"},
        {L"00;00:10|00", 25, 250, "00:00:10:00"},     {L"99:99:99:99", 1, 362538, "99:99:99:99"},
        {L"00;01;00;00", 29.97, 1798, "00;01;00;00"}, // a dropped label typed by hand
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.written);
        TimeCode tc;
        // Set beforehand so that text without a minus sign is shown to clear it.
        tc.Negative = true;
        ASSERT_TRUE(TimeCode::FromString(c.text, c.rate, tc));
        EXPECT_EQ(tc.FrameRate, c.rate);
        EXPECT_EQ(tc.ToFrame(), c.frame);
        EXPECT_EQ(tc.ToString(), c.written);
    }

    TimeCode sign;
    ASSERT_TRUE(TimeCode::FromString(L"-00:01:02:10", 25, sign));
    EXPECT_TRUE(sign.Negative);
    // The sign lives in its own flag, since an hours field of 0 could not carry it. The total is
    // 60 + 2, without sign or frames.
    EXPECT_EQ(sign.TotalSeconds(), 62);

    const std::pair<const wchar_t*, double> bad[] = {
        {L"001:00:00:00", 25},
        {L"00:00:00", 25},
        {L" 00:00:00:00", 25},
        {L"00:00:00:00 ", 25},
        {L"00 :00:00:00", 25},
        {L"+00:00:00:00", 25},
        {L"--0:00:00:00", 25},
        {L"", 25},
        {L"00:00:00:0a", 25},
        {L"00.00.00.00", 25},
        {L"\u0661\u0662:00:00:00", 25},
        {L"00:00:00:00", 0},
        {L"00:00:00:00", -1},
        {L"00:00:00:00", kNaN},
        {nullptr, 25},
    };
    for (const auto& [text, rate] : bad) {
        // Shows the text's length, and avoids building a string from the null entry.
        SCOPED_TRACE(text ? std::wstring(text).size() : 0);
        TimeCode target;
        // Each field gets a value of its own, so a parse that fails halfway and has already
        // written something is noticed.
        target.Hours = 1;
        target.Minutes = 2;
        target.Seconds = 3;
        target.Frames = 4;
        target.FrameRate = 50;
        target.Negative = true;
        EXPECT_FALSE(TimeCode::FromString(text, rate, target));
        EXPECT_EQ(target.Hours, 1);
        EXPECT_EQ(target.Minutes, 2);
        EXPECT_EQ(target.Seconds, 3);
        EXPECT_EQ(target.Frames, 4);
        EXPECT_EQ(target.FrameRate, 50);
        EXPECT_TRUE(target.Negative);
    }
}

// Every frame of a day, both directions, at the common rates. The loop stays tight: one failure is
// reported with its frame, not millions.
TEST(TimeCode, FromFrameAndToFrameAreInversesForADay) {
    // Frames in a day of labels; at 23.976 that is 24 hours of 86346 frames.
    const std::pair<double, std::int32_t> rates[] = {
        {25.0, 2160000}, {30.0, 2592000}, {29.97, 2589408}, {59.94, 5178816}, {23.976, 2072304}};
    for (const auto& [rate, day] : rates) {
        // Also ends the inner loop once it holds a frame.
        std::int32_t firstBad = -1;
        for (std::int32_t frame = 0; frame < day && firstBad < 0; ++frame)
            if (TimeCode::FromFrame(frame, rate).ToFrame() != frame)
                firstBad = frame;
        EXPECT_EQ(firstBad, -1) << "rate " << rate;
        // The last frame of the day, negated, is the largest magnitude that does not wrap at
        // drop-frame rates.
        EXPECT_EQ(TimeCode::FromFrame(-(day - 1), rate).ToFrame(), -(day - 1)) << rate;
        if (TimeCode::IsDropTimeCode(rate)) {
            EXPECT_EQ(TimeCode::FromFrame(day + 5, rate).ToFrame(), 5) << rate;
        }
    }
    EXPECT_EQ(TimeCode::FromFrame(15826, 23.976).ToFrame(), 15826);
    for (std::int32_t extreme :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(TimeCode::FromFrame(extreme, 25).ToFrame(), extreme);
    // The magnitude 2147483648 does not fit in 32 bits, so the expected value is computed in 64:
    // 829 whole days drop out and -864416 remains.
    EXPECT_EQ(TimeCode::FromFrame(std::numeric_limits<std::int32_t>::min(), 29.97).ToFrame(),
              -(2147483648LL % 2589408));
}
