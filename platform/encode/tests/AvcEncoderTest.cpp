// The H.264 encoder writes the same stream for the same pictures and settings whatever the process
// did before: an export must not change because of the work that came before it in the program.
#include "encode/AvcEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Takes the whole stream in memory, in the order the encoder writes it.
class MemorySink : public encode::ByteSink {
public:
    std::vector<std::uint8_t> bytes;

    std::size_t Usable() const override { return std::size_t(1) << 24; }
    std::uint8_t* Request(std::size_t n) override {
        room_.resize(n);
        return room_.data();
    }
    void Confirm(std::size_t n) override { bytes.insert(bytes.end(), room_.begin(), room_.begin() + n); }
    std::size_t Write(const std::uint8_t* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
        return n;
    }
    int AuxiliaryInfo(std::uint32_t, void*, std::size_t) override { return 0; }

private:
    std::vector<std::uint8_t> room_;
};

// Leaves the heap's free blocks holding value, as the work before an export leaves them holding
// whatever it wrote.
void FillFreedHeap(std::uint8_t value) {
    std::vector<void*> blocks;
    for (int k = 0; k < 4000; ++k) {
        const std::size_t size = 16 + static_cast<std::size_t>(k) * 37 % 8192;
        void* block = std::malloc(size);
        if (block == nullptr)
            break;
        std::memset(block, value, size);
        // The stores must reach memory although the block is freed unread.
        asm volatile("" : : "r"(block) : "memory");
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
}

struct Job {
    int width;
    int height;
    int preset; // 5 High, 0 Baseline
    bool constantRate;
};

void PrintTo(const Job& job, std::ostream* out) {
    *out << job.width << " x " << job.height << (job.preset == 0 ? " Baseline" : " High")
         << (job.constantRate ? " constant rate" : " variable rate");
}

// A short H.264 export of a moving pattern, as the export screen sets it up for a small movie.
std::vector<std::uint8_t> Encode(const Job& job, int frames) {
    encode::AvcSettings settings;
    encode::AvcDefaults(settings, job.preset, 1);
    settings.levelCode = 40;
    settings.width = job.width;
    settings.height = job.height;
    settings.frameRate = 25.0;
    settings.bitRate = 2000000;
    settings.maxBitRate = 2400000;
    if (job.constantRate) {
        settings.rateControl = encode::AvcConstantRate;
        settings.constantRate = 1;
        settings.bufferSize = 480000;
        settings.initialFill = 360000;
    }
    auto encoder = encode::AvcEncoder::Create(settings);
    MemorySink sink;
    if (!encoder || encoder->Init(sink) != 0)
        return {};
    const int width = job.width;
    const int height = job.height;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(
                        x * 7 + y * 3 + f * 5 * (c + 1) + ((x + f) / 8 + y / 8) % 2 * 90);
        if (encoder->PutFrame(pixels.data(), width * 3, width, height, codec::PixelLayout::RGB) != 0)
            return {};
    }
    if (encoder->Done(false) != 0)
        return {};
    return sink.bytes;
}

class AvcEncoderHeap : public testing::TestWithParam<Job> {};

// Pictures at most three rows of blocks high, which libx264 codes on one thread, so that only what
// the encoder reads decides its stream. The widths that are whole eights of 16-pixel blocks (128,
// 640, 1280, 1920, and 1912, coded as 1920) are left to libx264's own choice of routines; those each
// side of them are not.
TEST_P(AvcEncoderHeap, WritesTheSameStreamWhateverTheHeapHeldBefore) {
    std::vector<std::uint8_t> first;
    for (const std::uint8_t fill : {0x00, 0xff, 0x80}) {
        SCOPED_TRACE(static_cast<int>(fill));
        FillFreedHeap(fill);
        const std::vector<std::uint8_t> stream = Encode(GetParam(), 12);
        ASSERT_FALSE(stream.empty());
        if (first.empty())
            first = stream;
        else
            EXPECT_TRUE(stream == first) << stream.size() << " bytes against " << first.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AvcEncoderHeap,
                         testing::Values(Job{64, 36, 5, false}, Job{112, 48, 5, false},
                                         Job{128, 48, 5, false}, Job{144, 48, 5, false},
                                         Job{320, 36, 5, false}, Job{640, 48, 5, false},
                                         Job{1280, 48, 5, false}, Job{1904, 48, 5, false},
                                         Job{1912, 48, 5, false}, Job{1920, 48, 5, false},
                                         Job{1936, 48, 5, false}, Job{720, 48, 0, true},
                                         Job{1920, 48, 0, true}),
                         [](const testing::TestParamInfo<Job>& info) {
                             const Job& job = info.param;
                             return std::to_string(job.width) + "x" + std::to_string(job.height) +
                                    (job.preset == 0 ? "Baseline" : "High") +
                                    (job.constantRate ? "Constant" : "");
                         });

} // namespace
