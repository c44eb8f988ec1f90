// Frames of the codec-SDK reader: the picture for each frame number in every container, the kept
// picture and decoding on, the idle release on the timer thread, and the read contract.
#include "MCTestFiles.h"

#include <codec/Decoder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <malloc.h>
#include <unistd.h>

using namespace kstw::media;
using mctest::Audio;
using mctest::Video;
using Clock = std::chrono::steady_clock;

namespace {

// Mean absolute difference between a decoded frame and the test pattern of frame number pattern.
// The pattern frame a decoded picture shows: the one it differs least from.
int ShownFrame(const std::vector<std::uint8_t>& pixels, int width, int height, int bytesPerPixel,
               int frames) {
    int best = -1;
    double bestError = 1e9;
    for (int f = 0; f < frames; ++f) {
        const double error = mediatest::PatternError(pixels, width, height, f, bytesPerPixel);
        if (error < bestError) {
            bestError = error;
            best = f;
        }
    }
    return best;
}

struct Frame {
    int result;
    std::vector<std::uint8_t> pixels;
};

Frame Get(KtAbstractVideoStream& video, int frame, KtImageChannels channels = ThreeChannels, int flag = 0) {
    Frame out;
    out.pixels.assign(static_cast<std::size_t>(video.FrameBufferSize(channels)), 0);
    int written = -1;
    out.result = video.GetFrame(frame, channels, out.pixels.data(), static_cast<int>(out.pixels.size()),
                                &written, flag);
    if (out.result == kMediaOk) {
        EXPECT_EQ(written, static_cast<int>(out.pixels.size()));
    }
    return out;
}

} // namespace

TEST(MCVideoStream, EachFrameNumberGivesItsPictureInEveryContainer) {
    mediatest::ScratchDir dir;
    struct Case {
        const char* name;
        mediatest::MovieFixture spec;
    } cases[] = {
        {"movie.mp4", {"mp4", Video("libx264", 64, 48, 12), Audio("aac")}},
        {"part2.mp4", {"mp4", Video("mpeg4", 64, 48, 12), std::nullopt}},
        {"prog.mpg", {"vob", Video("mpeg2video", 64, 48, 12), Audio("mp2")}},
        {"old.mpg", {"mpeg", Video("mpeg1video", 64, 48, 12), Audio("mp2")}},
        {"cam.mts", {"mpegts", Video("libx264", 64, 48, 12), Audio("ac3")}},
        {"pictures.m2v", {"mpeg2video", Video("mpeg2video", 64, 48, 12), std::nullopt}},
        {"clip.mxf", {"mxf", Video("mpeg2video", 720, 576, 4), Audio("pcm_s16le", 2, 7680)}},
        {"tape.dv", {"dv", Video("dvvideo", 720, 576, 4), Audio("pcm_s16le", 2, 7680)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.spec.video->codec == "dvvideo")
            c.spec.video->pixelFormat = "yuv420p";
        mediatest::WriteMovie(dir / c.name, c.spec);
        const auto file = mctest::OpenMC(dir / c.name);
        ASSERT_EQ(file->Status(), kMediaOk);
        const auto video = mctest::VideoOf(*file);
        ASSERT_NE(video, nullptr);
        const int frames = c.spec.video->frames;
        ASSERT_EQ(video->FrameCount(), frames);
        const int w = video->Width();
        const int h = video->Height();
        // Backwards, forwards, jumps and runs, ending with the last frame.
        const int order[] = {frames / 2, 0, frames - 2, 1, 2, frames / 2 - 1, frames - 1};
        for (const int n : order) {
            SCOPED_TRACE(n);
            const Frame three = Get(*video, n);
            ASSERT_EQ(three.result, kMediaOk);
            EXPECT_EQ(ShownFrame(three.pixels, w, h, 3, frames), n);
            EXPECT_LT(mediatest::PatternError(three.pixels, w, h, n, 3), 20.0);
        }
        const Frame four = Get(*video, 1, FourChannels);
        ASSERT_EQ(four.result, kMediaOk);
        EXPECT_EQ(ShownFrame(four.pixels, w, h, 4, frames), 1);
        for (std::size_t i = 3; i < four.pixels.size(); i += 4)
            ASSERT_EQ(four.pixels[i], 255);
    }
}

TEST(MCVideoStream, TheKeptPictureAndDecodingOnSpareTheDecoder) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 10);
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    const auto video = mctest::VideoOf(*file);
    ASSERT_NE(video, nullptr);

    // A fresh decoder stands at the start: frame 3 is decoded to, not sought.
    const Frame three = Get(*video, 3);
    ASSERT_EQ(three.result, kMediaOk);
    MCDecodeStatistics s = video->DecodeStatistics();
    EXPECT_EQ(s.seeks, 0);
    EXPECT_EQ(s.framesDelivered, 1);
    const int decoded = s.decoded;

    // n + 1 continues the decoder: one more picture.
    const Frame four = Get(*video, 4);
    ASSERT_EQ(four.result, kMediaOk);
    s = video->DecodeStatistics();
    EXPECT_EQ(s.seeks, 0);
    EXPECT_EQ(s.decoded, decoded + 1);

    // n again, with either channel value, comes from the kept picture, byte for byte.
    const Frame again = Get(*video, 4);
    ASSERT_EQ(again.result, kMediaOk);
    EXPECT_EQ(again.pixels, four.pixels);
    const Frame wide = Get(*video, 4, FourChannels);
    ASSERT_EQ(wide.result, kMediaOk);
    for (std::size_t p = 0; p < four.pixels.size() / 3; ++p)
        ASSERT_EQ(wide.pixels[4 * p + 1], four.pixels[3 * p + 1]);
    s = video->DecodeStatistics();
    EXPECT_EQ(s.decoded, decoded + 1);
    EXPECT_EQ(s.seeks, 0);

    // n - 1 repositions.
    ASSERT_EQ(Get(*video, 3).pixels, three.pixels);
    EXPECT_EQ(video->DecodeStatistics().seeks, 1);
}

TEST(MCVideoStream, AFailedDecodeLeavesNoFrameInTheCache) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 10);
    const std::vector<std::uint8_t> original = mediatest::ReadBytes(dir / "movie.mp4");
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    const auto video = mctest::VideoOf(*file);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(Get(*video, 2, ThreeChannels, 1).result, kMediaOk);

    // The idle release closes the decoder's file; then the file goes bad under the reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(video->DecodeStatistics().releases, 1);
    mediatest::WriteBytes(dir / "movie.mp4", {});
    EXPECT_EQ(Get(*video, 5).result, kMediaFrameUnreadable);
    // Asked again, the frame is decoded again (and still fails): nothing stale is served.
    EXPECT_EQ(Get(*video, 5).result, kMediaFrameUnreadable);
    EXPECT_EQ(Get(*video, 2).result, kMediaFrameUnreadable);

    mediatest::WriteBytes(dir / "movie.mp4", original);
    const Frame five = Get(*video, 5);
    ASSERT_EQ(five.result, kMediaOk);
    EXPECT_EQ(ShownFrame(five.pixels, 64, 48, 3, 10), 5);
}

TEST(MCVideoStream, IdleReleaseDropsDecoderAndCache) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 6);
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    const auto video = mctest::VideoOf(*file);
    ASSERT_NE(video, nullptr);

    // Flag bit 0 clear: the decoder stays for seconds, so a repeat soon after costs no decoding.
    ASSERT_EQ(Get(*video, 2).result, kMediaOk);
    const int decoded = video->DecodeStatistics().decoded;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Get(*video, 2).result, kMediaOk);
    MCDecodeStatistics s = video->DecodeStatistics();
    EXPECT_EQ(s.decoded, decoded);
    EXPECT_EQ(s.releases, 0);

    // Flag bit 0 set: 100 ms after the request the decoder and its picture are gone, and the same
    // frame is decoded again.
    ASSERT_EQ(Get(*video, 3, ThreeChannels, 1).result, kMediaOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    s = video->DecodeStatistics();
    EXPECT_EQ(s.releases, 1);
    const int beforeRelease = s.decoded;
    const Frame three = Get(*video, 3);
    ASSERT_EQ(three.result, kMediaOk);
    s = video->DecodeStatistics();
    EXPECT_GT(s.decoded, beforeRelease);
    EXPECT_EQ(ShownFrame(three.pixels, 64, 48, 3, 6), 3);
}

namespace {
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
} // namespace

// The idle release gives the decoders' memory back: a shot's few decoders, each with its frame
// threads, closed after a pause in a drag and opened again at the next, kept what their threads had
// freed resident in those threads' heaps, more or less from one run to the next.
TEST(MCVideoStream, TheIdleReleaseGivesTheDecodersMemoryBack) {
    // The program's allocator thresholds (buffers below 32 MB in the heaps, a heap's free top given
    // back past 128 KB), and frame threads whatever the machine's cores.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    codec::SetDecoderThreads(8);
    mediatest::ScratchDir dir;
    mediatest::MovieFixture movie;
    movie.container = "mp4";
    movie.video = mctest::Video("libx264", 1280, 720, 24);
    mediatest::WriteMovie(dir / "movie.mp4", movie);
    std::vector<std::unique_ptr<MCFile>> files;
    std::vector<std::shared_ptr<MCVideoStream>> streams;
    for (int i = 0; i < 4; ++i) {
        files.push_back(mctest::OpenMC(dir / "movie.mp4"));
        streams.push_back(mctest::VideoOf(*files.back()));
        ASSERT_NE(streams.back(), nullptr);
    }
    const auto decodeAndRelease = [&](int round) {
        // Each decoder decodes on from the start, as after a seek; the flag releases it 100 ms after.
        for (const auto& stream : streams)
            EXPECT_EQ(Get(*stream, 20, ThreeChannels, 1).result, kMediaOk);
        const double decoding = ResidentMiB();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        const auto released = [&] {
            for (const auto& stream : streams)
                if (stream->DecodeStatistics().releases < round)
                    return false;
            return true;
        };
        while (!released() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(released());
        return decoding;
    };
    // The first rounds load the decoder's code and tables, give the frame threads their heaps and
    // fill the threads' stack cache, which stay whatever is given back.
    decodeAndRelease(1);
    decodeAndRelease(2);
    malloc_trim(0);
    const double before = ResidentMiB();
    const double decoding = decodeAndRelease(3);
    // The memory goes back on the timer's thread once the last decoder is released; on a busy
    // machine a while after.
    const auto kept = [&] { return ResidentMiB() - before; };
    const auto givenUpAt = Clock::now() + std::chrono::seconds(3);
    while (kept() >= 0.2 * (decoding - before) && Clock::now() < givenUpAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double after = ResidentMiB();
    codec::SetDecoderThreads(0);
    ASSERT_GT(decoding - before, 40.0);
    EXPECT_LT(after - before, 0.2 * (decoding - before))
        << "resident " << before << " MiB before, " << decoding << " decoding, " << after
        << " after the release";
}

TEST(MCVideoStream, DestroyingAStreamWhileItsTimerWaitsDoesNotBlock) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 4);

    // A timer still pending.
    {
        auto file = mctest::OpenMC(dir / "movie.mp4");
        auto video = mctest::VideoOf(*file);
        ASSERT_EQ(Get(*video, 0).result, kMediaOk);
        const auto started = Clock::now();
        file.reset();
        video.reset();
        EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(200));
    }
    // A timer whose callback is running and waiting for the lock, which the destroying thread
    // holds: the callback gives up and the destruction finishes.
    {
        auto file = mctest::OpenMC(dir / "movie.mp4");
        auto video = mctest::VideoOf(*file);
        ASSERT_EQ(Get(*video, 0, ThreeChannels, 1).result, kMediaOk);
        const auto lock = file->SharedLock();
        lock->Lock();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const auto started = Clock::now();
        file->Close();
        video.reset();
        EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(200));
        lock->Unlock();
    }
}

TEST(MCVideoStream, PictureAndSoundReadOnTwoThreadsGiveWhatOneThreadGets) {
    mediatest::ScratchDir dir;
    mediatest::WriteH264AacMp4(dir / "movie.mp4", 20);
    const auto file = mctest::OpenMC(dir / "movie.mp4");
    const auto video = mctest::VideoOf(*file);
    const auto audio = mctest::AudioOf(*file);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);

    std::vector<std::vector<std::uint8_t>> frames(20);
    for (int n = 0; n < 20; ++n)
        frames[static_cast<std::size_t>(n)] = Get(*video, n).pixels;
    const int total = static_cast<int>(audio->SampleCount());
    std::vector<std::uint8_t> sound(static_cast<std::size_t>(total) * 4);
    ASSERT_EQ(audio->GetSamples(0, total, sound.data(), static_cast<int>(sound.size()), nullptr), kMediaOk);

    std::atomic<int> mismatches{0};
    std::thread pictures([&] {
        for (int round = 0; round < 3; ++round)
            for (int n = 0; n < 20; ++n)
                if (Get(*video, (n * 7 + round) % 20).pixels !=
                    frames[static_cast<std::size_t>((n * 7 + round) % 20)])
                    ++mismatches;
    });
    std::thread samples([&] {
        std::vector<std::uint8_t> chunk(400);
        for (int round = 0; round < 3; ++round)
            for (int start = 0; start + 100 <= total; start += 100)
                if (audio->GetSamples(start, 100, chunk.data(), 400, nullptr) != kMediaOk ||
                    !std::equal(chunk.begin(), chunk.end(), sound.begin() + start * 4))
                    ++mismatches;
    });
    pictures.join();
    samples.join();
    EXPECT_EQ(mismatches, 0);
}
