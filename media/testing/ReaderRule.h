#pragma once
// The request orders by which every reader that decodes through the decode layer is checked (the
// suites of the readers include this header, with GoogleTest): on a clip of 100 frames with a key
// frame every 25, each frame asked for is the picture a decode from start to end gives, going
// forward inside a group of pictures never seeks and decodes exactly the pictures passed, the same
// frame twice decodes nothing, and a frame behind the decoder or past a key frame it has not read
// seeks and decodes no more than the way from a key frame before it.

#include <codec/PictureReader.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mediatest {

inline constexpr int kRuleFrames = 100;
inline constexpr int kRuleGop = 25;

struct RuleStep {
    const char* what;
    int frame;
    bool seeks;
    // Pictures decoded: exactly these without a seek; with one at least these (from the key frame
    // before), at most the way from the start.
    int decoded;
    // At most decoded: a reader may have decoded the first picture while opening the file.
    bool atMost = false;
};

inline const std::vector<RuleStep>& RuleSteps() {
    static const std::vector<RuleStep> steps = {
        {"the first frame", 0, false, 1, true},
        {"forward by one", 1, false, 1},
        {"forward by a few inside the group", 4, false, 3},
        {"the same frame twice", 4, false, 0},
        {"forward to the end of the group", 24, false, 20},
        {"forward onto the next key frame", 25, false, 1},
        {"across a key frame not yet read", 80, true, 6},
        {"backward", 52, true, 3},
        {"the last frame", kRuleFrames - 1, true, kRuleGop},
        {"the last frame again", kRuleFrames - 1, false, 0},
        {"back from the end", kRuleFrames - 2, true, kRuleGop - 1},
    };
    return steps;
}

// Runs the steps: read(frame) gives the frame's pixels as the reader delivers them (empty when the
// read fails); expected holds the pictures of a decode from start to end in the same layout. exact:
// the container's index names the key frames, so that a seek is one seek to the key frame before
// the frame and decodes from there.
inline void CheckReaderRule(const std::function<std::vector<std::uint8_t>(int)>& read,
                            const std::vector<std::vector<std::uint8_t>>& expected, bool exact = false) {
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRuleFrames));
    for (const RuleStep& step : RuleSteps()) {
        SCOPED_TRACE(std::string(step.what) + ", frame " + std::to_string(step.frame));
        const codec::PictureReaderStatistics before = codec::PictureReaderTotals();
        const std::vector<std::uint8_t> pixels = read(step.frame);
        const codec::PictureReaderStatistics after = codec::PictureReaderTotals();
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(pixels == expected[static_cast<std::size_t>(step.frame)]);
        const int seeks = after.seeks - before.seeks;
        const int decoded = after.decoded - before.decoded;
        if (step.seeks && exact) {
            EXPECT_EQ(seeks, 1);
            EXPECT_EQ(decoded, step.decoded);
        } else if (step.seeks) {
            EXPECT_GE(seeks, 1);
            EXPECT_GE(decoded, step.decoded);
            EXPECT_LE(decoded, step.frame + 1);
        } else {
            EXPECT_EQ(seeks, 0);
            if (step.atMost)
                EXPECT_LE(decoded, step.decoded);
            else
                EXPECT_EQ(decoded, step.decoded);
        }
    }
}

} // namespace mediatest
