// The read-ahead of playback with its real worker threads over a file that Debian's ffmpeg wrote:
// the pictures a lane hands out are the stream's own for every order of requests (as packed rows, or
// as the decoder's planes where the lane reads them), a frame is read from the stream once however
// the requests skip, the queue stays within its bound and forgets
// what lies behind a jump; and the lanes of the renderer end when a render stops using them.

#include "FreedHeapBlocks.h"
#include <prefetch/PlaybackReadAhead.h>

#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>

#include <ToolMedia.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace oxel::glaro::lib;
using namespace oxel::project;
using namespace std::chrono_literals;

namespace {

constexpr int kFrames = 60;
constexpr int kWidth = 160;
constexpr int kHeight = 96;

// The real stream's frames through a test's wrapper, which adds to the reads what it overrides.
class WrappedStream : public VideoFrameSource {
public:
    explicit WrappedStream(VideoFrameSourcePtr stream) : stream_(std::move(stream)) {}
    std::int32_t Width() const override { return stream_->Width(); }
    std::int32_t Height() const override { return stream_->Height(); }
    std::int32_t FrameCount(double rate) const override { return stream_->FrameCount(rate); }
    std::int32_t PixelBitCount() const override { return stream_->PixelBitCount(); }
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const override {
        return stream_->GetFrame(rate, frame, maxWidth, maxHeight, scratch, scratchSize, destination,
                                 destinationSize, width, height, singleFrame);
    }

protected:
    VideoFrameSourcePtr stream_;
};

// The real stream, with a count of the reads asked of it per frame.
class CountingStream : public WrappedStream {
public:
    explicit CountingStream(VideoFrameSourcePtr stream) : WrappedStream(std::move(stream)) {}
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const override {
        {
            std::lock_guard lock(mutex_);
            ++reads_[frame];
        }
        return WrappedStream::GetFrame(rate, frame, maxWidth, maxHeight, scratch, scratchSize, destination,
                                       destinationSize, width, height, singleFrame);
    }
    std::map<int, int> Reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<int, int> reads_;
};

// The real stream, whose own readers note every frame asked of them in order; the asset's shared
// reader notes its own reads under the name "shared".
class ReaderLog {
public:
    void Note(const std::string& reader, int frame) {
        std::lock_guard lock(mutex_);
        reads_[reader].push_back(frame);
    }
    std::map<std::string, std::vector<int>> Reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    std::string NextName() {
        std::lock_guard lock(mutex_);
        return "own " + std::to_string(++opened_);
    }
    void Opened(const std::shared_ptr<VideoFrameSource>& reader) {
        std::lock_guard lock(mutex_);
        readers_.push_back(reader);
    }
    // Own readers not closed yet.
    int Open() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(readers_.begin(), readers_.end(),
                                              [](const auto& reader) { return !reader.expired(); }));
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<int>> reads_;
    int opened_ = 0;
    std::vector<std::weak_ptr<VideoFrameSource>> readers_;
};

class LoggedStream : public WrappedStream {
public:
    LoggedStream(VideoFrameSourcePtr stream, std::shared_ptr<ReaderLog> log, std::string name)
        : WrappedStream(std::move(stream)), log_(std::move(log)), name_(std::move(name)) {}
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const override {
        log_->Note(name_, frame);
        return WrappedStream::GetFrame(rate, frame, maxWidth, maxHeight, scratch, scratchSize, destination,
                                       destinationSize, width, height, singleFrame);
    }
    VideoFrameSourcePtr OwnReader() const override {
        VideoFrameSourcePtr own = stream_->OwnReader();
        if (!own)
            return nullptr;
        auto reader = std::make_shared<LoggedStream>(std::move(own), log_, log_->NextName());
        log_->Opened(reader);
        return reader;
    }
    bool ReadsAs(const VideoFrameSource& other) const override {
        const auto* that = dynamic_cast<const LoggedStream*>(&other);
        return that != nullptr && stream_->ReadsAs(*that->stream_);
    }

private:
    std::shared_ptr<ReaderLog> log_;
    std::string name_;
};

// The real stream, whose frame bad fails (with kMediaFrameUnreadable, or by throwing), through its
// own readers too.
class FailingStream : public WrappedStream {
public:
    FailingStream(VideoFrameSourcePtr stream, int bad, bool throws)
        : WrappedStream(std::move(stream)), bad_(bad), throws_(throws) {}
    int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                 boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                 const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize, int* width,
                 int* height, int singleFrame) const override {
        if (frame == bad_ && throws_)
            throw std::runtime_error("the reader failed");
        if (frame == bad_)
            return kstw::media::kMediaFrameUnreadable;
        return WrappedStream::GetFrame(rate, frame, maxWidth, maxHeight, scratch, scratchSize, destination,
                                       destinationSize, width, height, singleFrame);
    }
    VideoFrameSourcePtr OwnReader() const override {
        VideoFrameSourcePtr own = stream_->OwnReader();
        return own ? std::make_shared<FailingStream>(std::move(own), bad_, throws_) : nullptr;
    }
    bool ReadsAs(const VideoFrameSource& other) const override {
        const auto* that = dynamic_cast<const FailingStream*>(&other);
        return that != nullptr && stream_->ReadsAs(*that->stream_);
    }

private:
    int bad_;
    bool throws_;
};

class ReadAheadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("lorvex-readahead-" + std::to_string(::getpid()) + ".mp4"));
        std::string errors;
        ASSERT_TRUE(
            mediatest::RunFfmpegTool({"-f", "lavfi", "-i",
                                      "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                          ":r=25:d=" + std::to_string(kFrames / 25.0),
                                      "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p", path->string()},
                                     &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
        delete path;
    }
    void SetUp() override {
        ASSERT_EQ(played->MediaFileStatus(), 0);
        ASSERT_EQ(reference->MediaFileStatus(), 0);
        ASSERT_EQ(StreamFrameSource(reference->VideoStream())->FrameCount(25.0), kFrames);
    }
    // The frame as the stream gives it, read through an asset of its own.
    std::vector<std::uint8_t> Expected(int frame) {
        const boost::shared_array<std::uint8_t> pixels(new std::uint8_t[kWidth * kHeight * 4]);
        boost::shared_array<std::uint8_t> scratch;
        unsigned scratchSize = 0;
        int w = 0, h = 0;
        EXPECT_EQ(StreamFrameSource(reference->VideoStream())
                      ->GetFrame(25.0, frame, 1920, 1088, scratch, scratchSize, pixels, kWidth * kHeight * 4,
                                 &w, &h, 0),
                  0);
        return {pixels.get(), pixels.get() + kWidth * kHeight * 4};
    }
    static ::testing::AssertionResult Holds(const ReadAheadLane& lane, const std::vector<int>& frames) {
        for (int i = 0; i < 300; ++i) {
            if (lane.HeldFrames() == frames)
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(10ms);
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure() << "holds";
        for (const int frame : lane.HeldFrames())
            failure << " " << frame;
        return failure;
    }

    static std::filesystem::path* path;
    std::shared_ptr<Project> project = std::make_shared<Project>();
    MediaAssetPtr played = project->Media().CreateMediaAsset(path->wstring());
    MediaAssetPtr reference = project->Media().CreateMediaAsset(path->wstring());
};

std::filesystem::path* ReadAheadTest::path = nullptr;

TEST_F(ReadAheadTest, EveryOrderOfRequestsGetsTheStreamsOwnPicturesEachReadOnceGoingForward) {
    const struct {
        const char* name;
        std::vector<int> requests;
        // Frames a request behind the worker moves it back to, which are read again.
        std::vector<int> readTwice;
    } cases[] = {
        {"forward by one", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
        {"late frames skipped", {0, 1, 3, 6, 10, 11, 17}, {}},
        {"the same frame twice", {5, 5, 6, 6}, {}},
        {"across a key frame", {22, 23, 24, 25, 26, 27}, {}},
        {"a jump past the queue and past a key frame", {2, 3, 40, 41}, {}},
        {"the last frame", {kFrames - 2, kFrames - 1}, {}},
        {"backward into what was read", {20, 21, 18, 19}, {20, 21, 22, 23, 24, 25, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stream = std::make_shared<CountingStream>(StreamFrameSource(played->VideoStream()));
        ReadAheadLane lane(stream, 25.0, 1920, 1088);
        for (const int frame : c.requests) {
            const ReadAheadLane::Picture picture = lane.Take(frame);
            ASSERT_EQ(picture.result, 0) << frame;
            ASSERT_EQ(picture.width, kWidth);
            ASSERT_EQ(picture.height, kHeight);
            const std::vector<std::uint8_t> expected = Expected(frame);
            EXPECT_EQ(std::memcmp(picture.pixels, expected.data(), expected.size()), 0) << "frame " << frame;
        }
        for (const auto& [frame, reads] : stream->Reads()) {
            const bool again = std::find(c.readTwice.begin(), c.readTwice.end(), frame) != c.readTwice.end();
            EXPECT_LE(reads, again ? 2 : 1) << "frame " << frame;
        }
    }
}

TEST_F(ReadAheadTest, ALaneThatReadsPlanesHandsTheDecodersOwnPlanesWhileItDecodesAhead) {
    const auto plane = [](const kstw::media::KtFramePlanes& planes, int i) {
        const int w = i == 0 ? planes.width : (planes.width + 1) >> planes.chromaShiftX;
        const int h = i == 0 ? planes.height : (planes.height + 1) >> planes.chromaShiftY;
        std::vector<std::uint8_t> rows;
        for (int y = 0; y < h; ++y)
            rows.insert(rows.end(), planes.data[i] + std::ptrdiff_t(y) * planes.stride[i],
                        planes.data[i] + std::ptrdiff_t(y) * planes.stride[i] + w);
        return rows;
    };
    for (const ReadAheadLane::Mode mode : {ReadAheadLane::Mode::Ahead, ReadAheadLane::Mode::InStep}) {
        SCOPED_TRACE(mode == ReadAheadLane::Mode::Ahead ? "ahead" : "in step");
        ReadAheadLane lane(StreamFrameSource(played->VideoStream()), 25.0, 1920, 1088, mode, 0, true);
        // Planes taken earlier stay the decoder's samples of their frame while the worker decodes
        // past them.
        std::vector<std::shared_ptr<const kstw::media::KtFramePlanes>> held;
        for (const int frame : {0, 1, 2, 7, 8, 30, 31, 5}) {
            const ReadAheadLane::Picture picture = lane.Take(frame);
            ASSERT_EQ(picture.result, 0) << frame;
            ASSERT_NE(picture.planes, nullptr) << frame;
            EXPECT_EQ(picture.pixels, nullptr);
            EXPECT_EQ(picture.width, kWidth);
            EXPECT_EQ(picture.height, kHeight);
            held.push_back(picture.planes);
        }
        EXPECT_TRUE(Holds(lane, mode == ReadAheadLane::Mode::Ahead ? std::vector<int>{5, 6, 7, 8, 9, 10}
                                                                   : std::vector<int>{5}));
        const std::vector<int> frames = {0, 1, 2, 7, 8, 30, 31, 5};
        for (std::size_t i = 0; i < held.size(); ++i) {
            kstw::media::KtFramePlanes expected;
            ASSERT_EQ(StreamFrameSource(reference->VideoStream())
                          ->GetFramePlanes(25.0, frames[i], 1920, 1088, expected, 0),
                      0);
            for (int p = 0; p < 3; ++p)
                EXPECT_TRUE(plane(*held[i], p) == plane(expected, p))
                    << "frame " << frames[i] << ", plane " << p;
        }
    }
}

TEST_F(ReadAheadTest, TheQueueStaysWithinItsBoundAndForgetsWhatAJumpLeavesBehind) {
    ReadAheadLane lane(StreamFrameSource(played->VideoStream()), 25.0, 1920, 1088);
    EXPECT_TRUE(lane.HeldFrames().empty()) << "nothing is read before the first request";
    ASSERT_EQ(lane.Take(10).result, 0);
    // The worker fills the queue and then waits for the next request, however long it is idle.
    EXPECT_TRUE(Holds(lane, {10, 11, 12, 13, 14, 15}));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(lane.HeldFrames(), (std::vector<int>{10, 11, 12, 13, 14, 15}));
    ASSERT_EQ(lane.Take(12).result, 0);
    EXPECT_TRUE(Holds(lane, {12, 13, 14, 15, 16, 17})) << "a skipped picture is dropped";
    ASSERT_EQ(lane.Take(45).result, 0);
    EXPECT_TRUE(Holds(lane, {45, 46, 47, 48, 49, 50})) << "nothing from before the jump stays";
    ASSERT_EQ(lane.Take(kFrames - 2).result, 0);
    EXPECT_TRUE(Holds(lane, {kFrames - 2, kFrames - 1})) << "the worker stops at the end of the stream";
    EXPECT_NE(lane.Take(kFrames).result, 0) << "past the end";
    EXPECT_NE(lane.Take(-1).result, 0);
}

TEST_F(ReadAheadTest, ALaneEndsAfterTheFirstRenderThatNoLongerUsesItAndAPrimedOneWaitsForItsClip) {
    PlaybackReadAhead readAhead;
    const VideoFrameSourcePtr stream = StreamFrameSource(played->VideoStream());
    const PlaybackReadAhead::LaneKey playing{kcore::KtID::Generate(), 0};
    const PlaybackReadAhead::LaneKey upcoming{kcore::KtID::Generate(), 30};

    readAhead.BeginRender();
    ASSERT_EQ(readAhead.Lane(playing, stream, 25.0, 1920, 1088)->Take(3).result, 0);
    readAhead.EndRender();
    readAhead.Prime(upcoming, StreamFrameSource(reference->VideoStream()), 25.0, 1920, 1088, 0);
    EXPECT_EQ(readAhead.LaneCount(), 2u);
    for (int i = 0; i < 300 && readAhead.HeldPictures() < 11; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(readAhead.HeldPictures(), 11u)
        << "the playing lane's shown picture and 5 ahead, the primed lane's 5";

    // A render asking again gets the same lane; asking at another size replaces it.
    readAhead.BeginRender();
    const std::shared_ptr<ReadAheadLane> lane = readAhead.Lane(playing, stream, 25.0, 1920, 1088);
    EXPECT_EQ(readAhead.Lane(playing, stream, 25.0, 1920, 1088), lane);
    EXPECT_NE(readAhead.Lane(playing, stream, 25.0, 960, 544), lane);
    readAhead.EndRender();
    EXPECT_EQ(readAhead.LaneCount(), 2u);

    // The playing clip was deleted: the next render does not use it.
    readAhead.BeginRender();
    readAhead.EndRender();
    EXPECT_EQ(readAhead.LaneCount(), 1u) << "the primed lane waits for its clip";
    EXPECT_EQ(readAhead.HeldPictures(), 5u);

    // Its clip starts, the cut passes.
    readAhead.BeginRender();
    ASSERT_EQ(readAhead.Lane(upcoming, stream, 25.0, 1920, 1088)->Take(0).result, 0);
    readAhead.EndRender();
    readAhead.BeginRender();
    readAhead.EndRender();
    EXPECT_EQ(readAhead.LaneCount(), 0u);
    EXPECT_EQ(readAhead.HeldPictures(), 0u);

    readAhead.Prime(upcoming, stream, 25.0, 1920, 1088, 0);
    readAhead.Clear();
    EXPECT_EQ(readAhead.LaneCount(), 0u) << "playback stopped";
}

TEST_F(ReadAheadTest, TwoPlacementsOfOneFileReadForwardThroughTwoDecodersAndOneAloneThroughTheStreams) {
    // A same-file dissolve: the outgoing clip shows source frames 30 on, the incoming one 0 on, both
    // from the asset's one stream, and the render takes one picture of each per frame.
    const auto log = std::make_shared<ReaderLog>();
    const VideoFrameSourcePtr shared =
        std::make_shared<LoggedStream>(StreamFrameSource(played->VideoStream()), log, "shared");
    PlaybackReadAhead readAhead;
    const PlaybackReadAhead::LaneKey outgoing{kcore::KtID::Generate(), -30};
    const PlaybackReadAhead::LaneKey incoming{kcore::KtID::Generate(), 0};
    for (int frame = 0; frame < 12; ++frame) {
        readAhead.BeginRender();
        for (const auto& [key, sourceFrame] : {std::pair{outgoing, 30 + frame}, std::pair{incoming, frame}}) {
            const ReadAheadLane::Picture picture =
                readAhead.Lane(key, shared, 25.0, 1920, 1088)->Take(sourceFrame);
            ASSERT_EQ(picture.result, 0) << sourceFrame;
            const std::vector<std::uint8_t> expected = Expected(sourceFrame);
            ASSERT_EQ(std::memcmp(picture.pixels, expected.data(), expected.size()), 0)
                << "frame " << sourceFrame;
        }
        readAhead.EndRender();
    }
    readAhead.Clear();

    const std::map<std::string, std::vector<int>> reads = log->Reads();
    // The first placement reads on through the asset's decoder, where the still left it; the
    // second through a decoder of its own.
    ASSERT_EQ(reads.size(), 2u) << "one reader per placement";
    EXPECT_EQ(reads.count("shared"), 1u);
    EXPECT_EQ(reads.count("own 1"), 1u);
    std::vector<int> firsts;
    for (const auto& [reader, frames] : reads) {
        SCOPED_TRACE(reader);
        ASSERT_FALSE(frames.empty());
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()) &&
                    std::adjacent_find(frames.begin(), frames.end()) == frames.end())
            << "each reader only goes forward";
        firsts.push_back(frames.front());
    }
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, (std::vector<int>{0, 30}));

    // Played alone, a placement opens no decoder: opening one and decoding from the key frame
    // before its first picture would hold that picture up.
    const auto alone = std::make_shared<ReaderLog>();
    const VideoFrameSourcePtr stream =
        std::make_shared<LoggedStream>(StreamFrameSource(played->VideoStream()), alone, "shared");
    const PlaybackReadAhead::LaneKey only{kcore::KtID::Generate(), 0};
    for (int frame = 0; frame < 6; ++frame) {
        readAhead.BeginRender();
        ASSERT_EQ(readAhead.Lane(only, stream, 25.0, 1920, 1088)->Take(frame).result, 0) << frame;
        readAhead.EndRender();
    }
    readAhead.Clear();
    const std::map<std::string, std::vector<int>> aloneReads = alone->Reads();
    ASSERT_EQ(aloneReads.size(), 1u);
    EXPECT_EQ(aloneReads.count("shared"), 1u);
}

TEST_F(ReadAheadTest, AnExportsEnginesTakeEachPlacementsPicturesFromOneForwardDecode) {
    // Four engines render the frames of a same-file dissolve side by side, the next free one taking
    // the next frame, with no more than kApart frames under way, as an export's lanes do. The
    // outgoing clip shows source frames 30 on; the incoming one holds its first picture for four
    // frames, then plays.
    constexpr int kEngines = 4;
    constexpr int kApart = kEngines + 3;
    constexpr int kRendered = 24;
    constexpr int kOutgoingLast = 30 + kRendered - 1;
    constexpr int kIncomingLast = kRendered - 1 - 3;
    const auto log = std::make_shared<ReaderLog>();
    const VideoFrameSourcePtr shared =
        std::make_shared<LoggedStream>(StreamFrameSource(played->VideoStream()), log, "shared");
    std::vector<std::vector<std::uint8_t>> expected(kFrames);
    for (int f = 0; f < kFrames; ++f)
        expected[f] = Expected(f);
    PlaybackReadAhead readAhead(kEngines);
    const PlaybackReadAhead::LaneKey outgoing{kcore::KtID::Generate(), 0};
    const PlaybackReadAhead::LaneKey incoming{kcore::KtID::Generate(), 0};

    std::mutex mutex;
    std::condition_variable changed;
    int nextFrame = 0;
    std::set<int> underWay;
    std::vector<std::string> faults;
    const auto engine = [&] {
        for (;;) {
            int frame = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return nextFrame >= kRendered || underWay.empty() ||
                           nextFrame < *underWay.begin() + kApart;
                });
                if (nextFrame >= kRendered)
                    return;
                frame = nextFrame++;
                underWay.insert(frame);
            }
            readAhead.BeginRender();
            for (const auto& [key, sourceFrame] :
                 {std::pair{outgoing, 30 + frame}, std::pair{incoming, std::max(frame - 3, 0)}}) {
                const std::shared_ptr<ReadAheadLane> lane =
                    readAhead.Lane(key, shared, 25.0, 1920, 1088, ReadAheadLane::Mode::Shared, kApart);
                // Each engine tells the lane the placement's last frame, as the clip's material does.
                lane->SetLastFrame(key == outgoing ? kOutgoingLast : kIncomingLast);
                const ReadAheadLane::Picture picture = lane->Take(sourceFrame);
                // Uploaded a little later, while the other engines move the lane on.
                std::this_thread::sleep_for(2ms);
                const bool right = !picture.elsewhere && picture.result == 0 && picture.pixels &&
                                   picture.width == kWidth && picture.height == kHeight &&
                                   std::memcmp(picture.pixels, expected[sourceFrame].data(),
                                               expected[sourceFrame].size()) == 0;
                if (!right) {
                    std::lock_guard lock(mutex);
                    faults.push_back("frame " + std::to_string(frame) + ", source frame " +
                                     std::to_string(sourceFrame) +
                                     (picture.elsewhere ? " not kept" : " wrong"));
                }
            }
            readAhead.EndRender();
            {
                std::lock_guard lock(mutex);
                underWay.erase(frame);
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> engines;
    for (int i = 0; i < kEngines; ++i)
        engines.emplace_back(engine);
    for (std::thread& t : engines)
        t.join();
    EXPECT_EQ(faults, std::vector<std::string>{});

    const std::map<std::string, std::vector<int>> reads = log->Reads();
    EXPECT_EQ(reads.count("shared"), 0u) << "the asset's shared decoder is left to the rest of the program";
    ASSERT_EQ(reads.size(), 2u) << "one reader per placement, for every engine";
    for (const auto& [reader, frames] : reads) {
        SCOPED_TRACE(reader);
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()) &&
                    std::adjacent_find(frames.begin(), frames.end()) == frames.end())
            << "each picture is decoded once, going forward";
        EXPECT_LE(frames.size(), std::size_t(kApart + kRendered + ReadAheadLane::SharedAheadFrames))
            << "and no further back or ahead than the engines may ask";
        // The outgoing clip's reader starts at most kApart frames before its first frame, 30.
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), frames.front() >= 30 - kApart ? kOutgoingLast : kIncomingLast)
            << "nothing decoded past the placement's last frame";
    }
    EXPECT_LE(readAhead.HeldPictures(), std::size_t(2 * (kApart + 1 + ReadAheadLane::SharedAheadFrames)));
    for (int i = 0; i < 3 * kEngines && readAhead.LaneCount() > 0; ++i) {
        readAhead.BeginRender();
        readAhead.EndRender();
    }
    EXPECT_EQ(readAhead.LaneCount(), 0u) << "a placement no render uses any more ends";
}

TEST_F(ReadAheadTest, WhenTheReadsOfSeveralEnginesEndAPlacementTheHeapGivesItsMemoryBack) {
    if (!glaro::testing::FreedHeapBlocks::kTrimmedByTheCLibrary)
        GTEST_SKIP() << "the sanitizer's heap is not the one the C library trims";
    // Engines    blocks freed beside the placement's pictures
    //   1        stay resident (playback's reads, which end a clip at every cut, leave the heap be;
    //            and the blocks are not given back by anything else in the test)
    //   4        are given back with the placement that ends
    for (const int engines : {1, 4}) {
        SCOPED_TRACE(engines);
        PlaybackReadAhead readAhead(engines);
        const PlaybackReadAhead::LaneKey key{kcore::KtID::Generate(), 0};
        readAhead.BeginRender();
        const auto mode = engines > 1 ? ReadAheadLane::Mode::Shared : ReadAheadLane::Mode::InStep;
        ASSERT_EQ(readAhead.Lane(key, StreamFrameSource(played->VideoStream()), 25.0, 1920, 1088, mode, 2)
                      ->Take(3)
                      .result,
                  0);
        readAhead.EndRender();
        const glaro::testing::FreedHeapBlocks blocks;
        const std::size_t freed = blocks.ResidentBytes();
        for (int i = 0; i < 3 * engines + 1 && readAhead.LaneCount() > 0; ++i) {
            readAhead.BeginRender();
            readAhead.EndRender();
        }
        ASSERT_EQ(readAhead.LaneCount(), 0u);
        const std::size_t after = blocks.ResidentBytes();
        EXPECT_GT(freed, glaro::testing::FreedHeapBlocks::kBytes / 2);
        if (engines > 1)
            EXPECT_LT(after, freed / 4)
                << "resident before " << freed / 1024 << " KiB, after " << after / 1024 << " KiB";
        else
            EXPECT_GT(after, freed / 2);
    }
}

TEST_F(ReadAheadTest, ASharedLanesPictureStaysWithItsTakerAndAFrameLeftBehindIsReadElsewhere) {
    ReadAheadLane lane(StreamFrameSource(played->VideoStream()), 25.0, 1920, 1088,
                       ReadAheadLane::Mode::Shared, 2);
    const ReadAheadLane::Picture taken = lane.Take(10);
    ASSERT_EQ(taken.result, 0);
    ASSERT_TRUE(taken.keep);
    ASSERT_EQ(lane.Take(20).result, 0);
    EXPECT_TRUE(Holds(lane, {18, 19, 20, 21, 22})) << "two behind the latest asked, two ahead";
    const std::vector<std::uint8_t> expected = Expected(10);
    EXPECT_EQ(std::memcmp(taken.pixels, expected.data(), expected.size()), 0)
        << "the lane moved on without reusing the picture its taker still holds";
    const ReadAheadLane::Picture behind = lane.Take(12);
    EXPECT_TRUE(behind.elsewhere);
    EXPECT_EQ(behind.pixels, nullptr);
    const ReadAheadLane::Picture kept = lane.Take(19);
    EXPECT_FALSE(kept.elsewhere);
    ASSERT_EQ(kept.result, 0);
    EXPECT_EQ(std::memcmp(kept.pixels, Expected(19).data(), expected.size()), 0);
    EXPECT_NE(lane.Take(kFrames).result, 0) << "past the end";
}

TEST_F(ReadAheadTest, ASharedLaneDecodesNothingPastThePlacementsLastFrameYetGivesAFrameAskedBeyondIt) {
    // An engine takes a clip's frames up to the last one asked; the lane is told the last frame the
    // placement shows (or nothing). What its reader decodes, and what the taker gets.
    const struct {
        const char* name;
        int lastFrame; // -1: not told
        int lastTaken;
        std::vector<int> held; // once the worker rests
    } cases[] = {
        {"the clip ends at its last frame", 20, 20, {18, 19, 20}},
        {"a clip ending a frame before the file does",
         kFrames - 2,
         kFrames - 2,
         {kFrames - 4, kFrames - 3, kFrames - 2}},
        {"a dissolve shows the clip past the end it was told", 20, 23, {21, 22, 23}},
        {"not told: the worker reads ahead of the takers", -1, 20, {18, 19, 20, 21, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = std::make_shared<ReaderLog>();
        ReadAheadLane lane(
            std::make_shared<LoggedStream>(StreamFrameSource(played->VideoStream()), log, "shared"), 25.0,
            1920, 1088, ReadAheadLane::Mode::Shared, 2);
        if (c.lastFrame >= 0)
            lane.SetLastFrame(c.lastFrame);
        std::vector<std::string> faults;
        for (int f = 10; f <= c.lastTaken; ++f) {
            const ReadAheadLane::Picture picture = lane.Take(f);
            const std::vector<std::uint8_t> expected = Expected(f);
            if (picture.elsewhere || picture.result != 0 || !picture.pixels ||
                std::memcmp(picture.pixels, expected.data(), expected.size()) != 0)
                faults.push_back("frame " + std::to_string(f));
        }
        EXPECT_EQ(faults, std::vector<std::string>{}) << "every frame asked for is the stream's own";
        EXPECT_TRUE(Holds(lane, c.held));
        const std::map<std::string, std::vector<int>> reads = log->Reads();
        ASSERT_EQ(reads.size(), 1u);
        const std::vector<int>& decoded = reads.begin()->second;
        ASSERT_FALSE(decoded.empty());
        EXPECT_EQ(decoded.back(), c.held.back()) << "the last picture decoded";
        EXPECT_TRUE(std::is_sorted(decoded.begin(), decoded.end()) &&
                    std::adjacent_find(decoded.begin(), decoded.end()) == decoded.end())
            << "each picture once, going forward";
    }
}

TEST_F(ReadAheadTest, AnExportsNextPlacementOfAFileGoesOnWithTheDecoderOfOneThatEnded) {
    // An export renders three clips of one file one after the other, then a clip of the same file at
    // another rate: on one engine reading in step, and on two sharing the reads.
    MediaAssetPtr faster = project->Media().CreateMediaAsset(path->wstring());
    MediaAsset::OverrideOptions rate;
    rate.OverrideFrameRate = true;
    rate.FrameRate = 50.0;
    faster->SetOverride(rate);
    ASSERT_EQ(faster->MediaFileStatus(), 0);
    const std::vector<std::uint8_t> first = Expected(0);
    for (const int engines : {1, 2}) {
        SCOPED_TRACE(engines);
        const auto mode = engines > 1 ? ReadAheadLane::Mode::Shared : ReadAheadLane::Mode::InStep;
        const auto log = std::make_shared<ReaderLog>();
        const auto stream = [&](const MediaAssetPtr& asset) -> VideoFrameSourcePtr {
            return std::make_shared<LoggedStream>(StreamFrameSource(asset->VideoStream()), log, "shared");
        };
        PlaybackReadAhead readAhead(engines);
        const auto play = [&](const VideoFrameSourcePtr& source, int frames) {
            const PlaybackReadAhead::LaneKey key{kcore::KtID::Generate(), 0};
            for (int f = 0; f < frames; ++f) {
                readAhead.BeginRender();
                const ReadAheadLane::Picture picture =
                    readAhead.Lane(key, source, 25.0, 1920, 1088, mode, 2, false)->Take(f);
                EXPECT_EQ(picture.result, 0) << f;
                if (f == 0) {
                    ASSERT_TRUE(picture.pixels != nullptr && picture.width == kWidth &&
                                picture.height == kHeight);
                    EXPECT_EQ(std::memcmp(picture.pixels, first.data(), first.size()), 0)
                        << "a clip starts on its own first picture, wherever the decoder it took was";
                }
                readAhead.EndRender();
            }
            // The placement ends a few renders after its last.
            for (int i = 0; i < 4; ++i) {
                readAhead.BeginRender();
                readAhead.EndRender();
            }
        };
        play(stream(played), 12);
        play(stream(played), 12);
        play(stream(reference), 12);
        EXPECT_EQ(log->Reads().size(), 1u) << "one decoder, opened once, for the three clips of one file";
        EXPECT_EQ(log->Open(), 1) << "kept for the next placement";

        play(stream(faster), 6);
        EXPECT_EQ(log->Reads().size(), 2u) << "a clip that reads the file at another rate opens its own";
        EXPECT_EQ(readAhead.LaneCount(), 0u);
        readAhead.Clear();
        EXPECT_EQ(log->Open(), 0) << "the decoders kept close with the reads";
    }
}

TEST_F(ReadAheadTest, AnExportsNextPlacementsPicturesGoIntoTheBuffersOfTheOnesThatEnded) {
    // Three clips of one file one after the other, then one read at another size: on one engine
    // reading in step, and on two sharing the reads. A taker keeps one shared picture past the end of
    // its clip, as an engine still uploading it would.
    for (const int engines : {1, 2}) {
        SCOPED_TRACE(engines);
        const auto mode = engines > 1 ? ReadAheadLane::Mode::Shared : ReadAheadLane::Mode::InStep;
        PlaybackReadAhead readAhead(engines);
        ReadAheadLane::Picture keptByTaker;
        const auto play = [&](int maxWidth, int maxHeight, bool keep) {
            const PlaybackReadAhead::LaneKey key{kcore::KtID::Generate(), 0};
            for (int f = 0; f < 12; ++f) {
                readAhead.BeginRender();
                const ReadAheadLane::Picture picture =
                    readAhead
                        .Lane(key, StreamFrameSource(played->VideoStream()), 25.0, maxWidth, maxHeight, mode,
                              2, false)
                        ->Take(f);
                EXPECT_EQ(picture.result, 0) << f;
                if (keep && f == 11)
                    keptByTaker = picture;
                readAhead.EndRender();
            }
            for (int i = 0; i < 4; ++i) {
                readAhead.BeginRender();
                readAhead.EndRender();
            }
            ASSERT_EQ(readAhead.LaneCount(), 0u);
        };
        // What one lane holds at most: in step its picture; shared, the pictures from two behind the
        // latest frame asked for to two ahead, two spares and the one being decoded.
        const std::size_t oneLane = engines > 1 ? 2 + 1 + ReadAheadLane::SharedAheadFrames + 2 + 1 : 1;
        play(1920, 1088, engines > 1);
        EXPECT_GT(readAhead.BuffersMade(), 0u);
        play(1920, 1088, false);
        play(1920, 1088, false);
        const std::size_t three = readAhead.BuffersMade();
        EXPECT_LE(three, oneLane + (engines > 1 ? 1u : 0u))
            << "the next clips read into the buffers the first one left, but for the one its taker keeps";
        if (engines > 1) {
            const std::vector<std::uint8_t> expected = Expected(11);
            ASSERT_TRUE(keptByTaker.keep);
            EXPECT_EQ(std::memcmp(keptByTaker.pixels, expected.data(), expected.size()), 0)
                << "the picture its taker keeps is no other clip's buffer";
        }
        play(kWidth / 2, kHeight / 2, false);
        EXPECT_GT(readAhead.BuffersMade(), three) << "a clip read at another size makes its own";
    }
}

// A lane primed ahead of its clip, as an export starts it: the render that gets there takes the
// lane primed, its first picture already decoded and the stream's own; a primed frame whose read
// fails is not kept, so that the render meets the failure as it would have without the prime.
TEST_F(ReadAheadTest, APrimedExportLaneHandsItsFirstPictureOnAndLeavesAFailureToTheRender) {
    const std::vector<std::uint8_t> expected = Expected(7);
    for (const auto mode : {ReadAheadLane::Mode::InStep, ReadAheadLane::Mode::Shared}) {
        SCOPED_TRACE(mode == ReadAheadLane::Mode::Shared ? "shared" : "in step");
        const int engines = mode == ReadAheadLane::Mode::Shared ? 2 : 1;
        const auto log = std::make_shared<ReaderLog>();
        const VideoFrameSourcePtr stream =
            std::make_shared<LoggedStream>(StreamFrameSource(played->VideoStream()), log, "shared");
        PlaybackReadAhead readAhead(engines);
        const PlaybackReadAhead::LaneKey key{kcore::KtID::Generate(), 0};
        readAhead.Prime(key, stream, 25.0, 1920, 1088, 7, mode, 2, false);
        const std::vector<int> first =
            mode == ReadAheadLane::Mode::Shared ? std::vector<int>{7, 8} : std::vector<int>{7};
        for (int i = 0; i < 300 && readAhead.HeldFrames(key) != first; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(readAhead.HeldFrames(key), first) << "decoded before the render asks";
        // Renders that do not ask for it yet leave it be.
        for (int i = 0; i < 12; ++i) {
            readAhead.BeginRender();
            readAhead.EndRender();
        }
        ASSERT_EQ(readAhead.LaneCount(), 1u);
        readAhead.BeginRender();
        const std::shared_ptr<ReadAheadLane> lane =
            readAhead.Lane(key, stream, 25.0, 1920, 1088, mode, 2, false);
        for (int f = 7; f < 10; ++f) {
            const ReadAheadLane::Picture picture = lane->Take(f);
            ASSERT_EQ(picture.result, 0);
            ASSERT_TRUE(picture.pixels != nullptr && picture.width == kWidth && picture.height == kHeight);
            if (f == 7)
                EXPECT_EQ(std::memcmp(picture.pixels, expected.data(), expected.size()), 0);
            else
                EXPECT_EQ(std::vector<std::uint8_t>(picture.pixels, picture.pixels + expected.size()),
                          Expected(f))
                    << f;
        }
        readAhead.EndRender();
        const auto reads = log->Reads();
        EXPECT_EQ(reads.count("shared"), 0u) << "the render's stream is not read from the lane's thread";
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(std::count(reads.begin()->second.begin(), reads.begin()->second.end(), 7), 1)
            << "the first picture is decoded once, ahead";
        readAhead.Clear();
    }
    // In step, a primed frame that fails, or whose reader throws, fails the Take as it would unprimed.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "fails");
        const VideoFrameSourcePtr stream =
            std::make_shared<FailingStream>(StreamFrameSource(played->VideoStream()), 7, throws);
        PlaybackReadAhead readAhead;
        const PlaybackReadAhead::LaneKey key{kcore::KtID::Generate(), 0};
        readAhead.Prime(key, stream, 25.0, 1920, 1088, 7, ReadAheadLane::Mode::InStep, 0, false);
        readAhead.BeginRender();
        const std::shared_ptr<ReadAheadLane> lane =
            readAhead.Lane(key, stream, 25.0, 1920, 1088, ReadAheadLane::Mode::InStep, 0, false);
        if (throws)
            EXPECT_THROW(lane->Take(7), std::runtime_error);
        else
            EXPECT_EQ(lane->Take(7).result, kstw::media::kMediaFrameUnreadable);
        EXPECT_EQ(lane->Take(8).result, 0) << "the lane reads on";
        readAhead.EndRender();
    }
}

} // namespace
