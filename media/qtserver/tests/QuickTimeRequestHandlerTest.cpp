// The server's request handling in-process: a pipe takes the replies and a buffer of our own plays
// the shared block, so that its size can be chosen.
#include "QuickTimeRequestHandler.h"

#include <ipc/Pipe.h>
#include <qtprotocol/QuickTimeServerProtocol.h>
#include <wintypes/WideText.h>

#include <TestMedia.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

using namespace qtprotocol;
using namespace qtserver;
using mediatest::AudioFixture;
using mediatest::MovieFixture;
using mediatest::VideoFixture;

namespace {

// Goes from UTF-8 through wide text to the UTF-16 a request carries. The result is dereferenced
// unchecked, so test paths must be convertible.
std::u16string U16(const std::filesystem::path& path) {
    return *wintypes::Utf16FromWide(wintypes::WideFromUtf8(path.string()));
}

// One frame as a client receives it, with the pixels already copied out of the block or the pipe.
// The marker stays -1 unless a successful reply announced the block.
struct Frame {
    QuickTimeFrameReply reply;
    std::vector<std::uint8_t> pixels;
    // The byte after an in-block reply.
    int marker = -1;
};

// Plays client and server on one thread: a request is encoded, decoded again and handled, which
// leaves the reply in the pipe, and only then is it read back. Nobody reads while the handler
// writes, so a reply and the pixels behind it must fit the pipe's buffer; frames meant for the
// pipe are therefore small, such as 80 or 240 bytes.
class Server {
public:
    explicit Server(std::size_t blockBytes = kSharedBlockBytes)
        : pipe_(*ipc::MakePipe()), block_(blockBytes),
          handler_(pipe_.write.Get(), block_.data(), block_.size()) {}

    std::int32_t Open(const std::filesystem::path& movie) { return OpenClose(CommandOpenMovie, U16(movie)); }
    std::int32_t Close(const std::filesystem::path& movie) {
        return OpenClose(CommandCloseMovie, U16(movie));
    }

    // Open and close share this helper because both are answered by a bare header of 8 bytes that
    // holds status and kind.
    std::int32_t OpenClose(std::int32_t command, const std::u16string& path) {
        Handle(command, path);
        std::uint8_t header[8];
        EXPECT_TRUE(ipc::ReadExactly(pipe_.read.Get(), header, 8));
        EXPECT_EQ(DecodeHeader(header).kind, KindOpenClose);
        return DecodeHeader(header).status;
    }

    // Also fills the frame times in the server's entry, so tests call it before asking for frames
    // even where they ignore the result.
    QuickTimeVideoInfo Describe(const std::filesystem::path& movie) {
        Handle(CommandDescribeVideo, U16(movie));
        VideoReplyBytes bytes;
        EXPECT_TRUE(ipc::ReadExactly(pipe_.read.Get(), bytes.data(), bytes.size()));
        return DecodeVideoInfo(bytes);
    }

    // Builds its own request, since Handle sets only the movie path. The sound goes into the
    // output file; the pipe carries just its description.
    QuickTimeAudioInfo Extract(const std::filesystem::path& movie, const std::filesystem::path& output) {
        QuickTimeServerRequest request;
        request.command = CommandExtractAudio;
        request.moviePath = U16(movie);
        request.audioPath = U16(output);
        Send(request);
        AudioReplyBytes bytes;
        EXPECT_TRUE(ipc::ReadExactly(pipe_.read.Get(), bytes.data(), bytes.size()));
        return DecodeAudioInfo(bytes);
    }

    // Reads in the order a client must: the fixed-size reply first, then, on success only, either
    // one marker byte or byteCount bytes of pixels, as inSharedBlock tells.
    Frame GetFrame(const std::filesystem::path& movie, int index, int width, int height, bool alpha) {
        QuickTimeServerRequest request;
        request.command = CommandExtractFrame;
        request.moviePath = U16(movie);
        request.frameIndex = index;
        request.width = width;
        request.height = height;
        request.alpha = alpha ? 1 : 0;
        Send(request);
        Frame frame;
        FrameReplyBytes bytes;
        EXPECT_TRUE(ipc::ReadExactly(pipe_.read.Get(), bytes.data(), bytes.size()));
        frame.reply = DecodeFrameReply(bytes);
        if (frame.reply.header.status == StatusSuccess) {
            if (frame.reply.inSharedBlock) {
                std::uint8_t marker = 0;
                EXPECT_TRUE(ipc::ReadExactly(pipe_.read.Get(), &marker, 1));
                frame.marker = marker;
                // Copied at once, because the next frame that fits is rendered over it.
                frame.pixels.assign(block_.begin(), block_.begin() + frame.reply.byteCount);
            } else {
                frame.pixels.resize(frame.reply.byteCount);
                EXPECT_TRUE(ipc::ReadExactly(pipe_.read.Get(), frame.pixels.data(), frame.pixels.size()));
            }
        }
        // Nothing may follow what the reply announced.
        EXPECT_EQ(ipc::BytesAvailable(pipe_.read.Get()), 0);
        return frame;
    }

    // Serves commands that need no more than a movie path; the other request fields keep their
    // defaults.
    void Handle(std::int32_t command, const std::u16string& path) {
        QuickTimeServerRequest request;
        request.command = command;
        request.moviePath = path;
        Send(request);
    }

    // Fatal assertions of gtest compile only in functions returning void, so this one can use
    // ASSERT_TRUE where the helpers that return a reply use EXPECT_TRUE.
    void Send(const QuickTimeServerRequest& request) {
        const auto bytes = EncodeRequest(request);
        ASSERT_TRUE(bytes);
        HandleRaw(*bytes);
    }

    // Takes the bytes as they are, so a test can hand over a request that was never encoded from a
    // valid one. They are split as the server loop splits them, 4 bytes of code and then the
    // payload. The code is copied in the machine's own byte order, which agrees with the loop's
    // reading on little-endian machines.
    void HandleRaw(const std::vector<std::uint8_t>& bytes) {
        std::int32_t command = 0;
        std::memcpy(&command, bytes.data(), 4);
        handler_.Handle(DecodeRequest(command, bytes.data() + 4));
    }

    bool Read(void* buffer, std::size_t size) { return ipc::ReadExactly(pipe_.read.Get(), buffer, size); }
    int Available() const { return static_cast<int>(ipc::BytesAvailable(pipe_.read.Get())); }
    QuickTimeMovieTable& Table() { return handler_.Table(); }
    // The movie must be open, as the lookup is dereferenced unchecked. The key is the path's plain
    // text, which is what the handler gets back after converting the request's UTF-16.
    QuickTimeMovieEntry& Entry(const std::filesystem::path& movie) {
        return *handler_.Table().Find(movie.string());
    }

private:
    // The handler keeps this pipe's raw descriptor and the block's raw pointer, so both members
    // are declared before it and outlive it, and the block must not be resized once the handler
    // exists.
    ipc::PipeEnds pipe_;
    std::vector<std::uint8_t> block_;
    QuickTimeRequestHandler handler_;
};

// Three frames at 25 per second last 0.12 s, and 3 x 1920 = 5760 samples at 48000 Hz last just as
// long. The default width of 5 makes a 24-bit row 15 bytes, so rows padded to a multiple of 4
// would be noticed.
MovieFixture SmallMovie(int width = 5, int height = 4, bool audio = true) {
    MovieFixture movie{"mov", VideoFixture{"rawvideo", width, height, 3, 25, 1, "bgr24", ""}, std::nullopt};
    if (audio)
        movie.audio = AudioFixture{"pcm_s16le", 48000, 2, 3 * 1920};
    return movie;
}

// Expects blue, green, red order and rows without gaps: pixel (2, 1) of a 24-bit picture 5 wide
// starts at (1 x 5 + 2) x 3 = byte 21. The size is asserted first, so the loops cannot read past
// the end.
void ExpectPattern(const std::vector<std::uint8_t>& pixels, int width, int height, int frame, bool alpha) {
    const int bytes = alpha ? 4 : 3;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * bytes));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const mediatest::Rgb c = mediatest::PatternPixel(x, y, frame);
            const std::uint8_t* p = pixels.data() + (y * width + x) * bytes;
            ASSERT_EQ(p[0], c.b) << x << "," << y;
            ASSERT_EQ(p[1], c.g) << x << "," << y;
            ASSERT_EQ(p[2], c.r) << x << "," << y;
            // The source has no alpha channel, so each pixel must come out opaque.
            if (alpha) {
                ASSERT_EQ(p[3], 255) << x << "," << y;
            }
        }
    }
}

TEST(QuickTimeRequestHandler, FramesArePackedRowsThatTravelInTheBlockWhenTheyFit) {
    mediatest::ScratchDir dir;
    const auto movie = dir / "small.mov";
    mediatest::WriteMovie(movie, SmallMovie());

    // The block holds the 60 bytes of a 24-bit frame of 5 x 4, not the 80 of a 32-bit one.
    Server server(70);
    ASSERT_EQ(server.Open(movie), StatusSuccess);
    ASSERT_EQ(server.Describe(movie).frameCount, 3);

    // The expected pattern is computed for the frame's own index, so asking for frames 1, 2 and 0
    // also checks that the index picks the picture.
    const Frame rgb = server.GetFrame(movie, 1, 5, 4, false);
    EXPECT_EQ(rgb.reply.header.status, StatusSuccess);
    EXPECT_EQ(rgb.reply.byteCount, 60u);
    EXPECT_TRUE(rgb.reply.inSharedBlock);
    EXPECT_EQ(rgb.marker, kFrameMarker);
    ExpectPattern(rgb.pixels, 5, 4, 1, false);

    const Frame rgba = server.GetFrame(movie, 2, 5, 4, true);
    EXPECT_EQ(rgba.reply.byteCount, 80u);
    EXPECT_FALSE(rgba.reply.inSharedBlock);
    ExpectPattern(rgba.pixels, 5, 4, 2, true);

    // Width and height count by their low 16 bits; other sizes are scaled to.
    const Frame wide = server.GetFrame(movie, 0, 0x10000 + 5, 0x20000 + 4, false);
    // 0x10005 and 0x20004 masked with 0xFFFF leave 5 and 4, so the result must equal the unscaled
    // picture.
    ExpectPattern(wide.pixels, 5, 4, 0, false);
    const Frame doubled = server.GetFrame(movie, 0, 10, 8, false);
    // 10 x 8 x 3 = 240 bytes, more than the block's 70. Only size and route are checked, as the
    // pattern is defined for the unscaled picture.
    EXPECT_EQ(doubled.reply.byteCount, 240u);
    EXPECT_FALSE(doubled.reply.inSharedBlock);
}

TEST(QuickTimeRequestHandler, TheOffscreenIsRemadeOnlyForAnotherFormatOrSize) {
    mediatest::ScratchDir dir;
    const auto movie = dir / "small.mov";
    mediatest::WriteMovie(movie, SmallMovie());
    Server server;
    ASSERT_EQ(server.Open(movie), StatusSuccess);
    // Without a description the frame times are empty, and the requests below would be refused
    // before the offscreen is looked at.
    server.Describe(movie);

    // The last number is the running total of builds after the step. Repeating a step leaves it
    // alone, while switching alpha on and off again raises it from 1 to 3, since only the latest
    // shape is kept. Width 0x10006 is 6 after masking, so the final step matches the one before it
    // and the total stays 5.
    struct Step {
        bool alpha;
        int width;
        int builds;
    } steps[] = {{false, 5, 1}, {false, 5, 1}, {true, 5, 2}, {false, 5, 3},
                 {true, 5, 4},  {true, 5, 4},  {true, 6, 5}, {true, 0x10006, 5}};
    for (const Step& step : steps) {
        const Frame frame = server.GetFrame(movie, 0, step.width, 4, step.alpha);
        EXPECT_EQ(frame.reply.header.status, StatusSuccess);
        EXPECT_EQ(server.Entry(movie).offscreenBuilds, step.builds) << step.alpha << " " << step.width;
    }
}

TEST(QuickTimeRequestHandler, DescribesTheVideoTrack) {
    mediatest::ScratchDir dir;
    // Pairs a track's field order and pixel aspect with what the reply must say: tt and tb give
    // code 2, bb and bt give 1, progressive or unset gives 0. An aspect left at 0 by 0 is reported
    // as square, 1 by 1.
    struct Case {
        std::string fieldOrder;
        int aspectNum;
        int aspectDen;
        std::int32_t fieldCode;
        std::int32_t horizontal;
        std::int32_t vertical;
    } cases[] = {
        {"", 0, 0, 0, 1, 1},       {"progressive", 0, 0, 0, 1, 1}, {"tt", 10, 11, 2, 10, 11},
        {"tb", 40, 33, 2, 40, 33}, {"bb", 16, 11, 1, 16, 11},      {"bt", 12, 11, 1, 12, 11},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own file and its own server, so no entry carries over from the case
        // before.
        const auto movie = dir / ("m" + std::to_string(n++) + ".mov");
        MovieFixture spec = SmallMovie();
        spec.video->fieldOrder = c.fieldOrder;
        spec.video->aspectNum = c.aspectNum;
        spec.video->aspectDen = c.aspectDen;
        mediatest::WriteMovie(movie, spec);
        Server server;
        ASSERT_EQ(server.Open(movie), StatusSuccess);
        const QuickTimeVideoInfo info = server.Describe(movie);
        EXPECT_EQ(info.header.status, StatusSuccess);
        EXPECT_EQ(info.fieldCode, c.fieldCode) << c.fieldOrder;
        EXPECT_EQ(info.horizontalSpacing, c.horizontal) << c.fieldOrder;
        EXPECT_EQ(info.verticalSpacing, c.vertical) << c.fieldOrder;
        EXPECT_EQ(info.width, 5);
        EXPECT_EQ(info.height, 4);
        EXPECT_EQ(info.depth, 24);
        EXPECT_EQ(info.frameCount, 3);
        EXPECT_DOUBLE_EQ(info.frameRate, 25.0);
        EXPECT_EQ(FourCharText(info.codecCode), "24BG");
        EXPECT_EQ(info.codecName, "raw video");
    }
}

TEST(QuickTimeRequestHandler, ReorderedPicturesComeOutAtTheirTimesAndInOrderWithoutSeeking) {
    mediatest::ScratchDir dir;
    const auto movie = dir / "bframes.mov";
    VideoFixture video{"libx264", 64, 48, 30, 25, 1, "", ""};
    // Up to two B-frames in a row make the stored order of the pictures differ from the order in
    // which they are shown, which is what the sorted frame times have to undo.
    video.options = "bf=2:qp=10";
    video.bars = true;
    mediatest::WriteMovie(movie, MovieFixture{"mov", video, std::nullopt});

    Server server;
    ASSERT_EQ(server.Open(movie), StatusSuccess);
    const QuickTimeVideoInfo info = server.Describe(movie);
    ASSERT_EQ(info.header.status, StatusSuccess);
    EXPECT_EQ(info.frameCount, 30);
    EXPECT_EQ(FourCharText(info.codecCode), "avc1");
    EXPECT_EQ(info.codecName, "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10");
    // Refers to the entry's own vector, so it is valid only while the movie stays open.
    const std::vector<std::int64_t>& times = server.Entry(movie).frameTimes;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // In a sorted list equal times would be neighbours, so finding no equal pair rules out
    // duplicates altogether.
    EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end());

    // The bar under the left-most column names the frame: it moves one column per frame.
    auto frameShown = [&](const Frame& frame) {
        // Looks at column 4 of row 12: (12 x 64 + 4) x 3 = byte 2316 of the packed 24-bit picture.
        const std::uint8_t* p = frame.pixels.data() + (12 * 64 + 4) * 3;
        // The bars repeat after 8 frames, so the answer is the frame number modulo 8: frame 13 is
        // recognised as 5. The tolerance of less than 24 per channel absorbs the loss of the H.264
        // coding, and -1 means that no position matched.
        for (int f = 0; f < 8; ++f) {
            const mediatest::Rgb c = mediatest::BarPixel(4, 12, f, 64, 48);
            if (std::abs(p[0] - c.b) < 24 && std::abs(p[1] - c.g) < 24 && std::abs(p[2] - c.r) < 24)
                return f;
        }
        return -1;
    };
    // A fixed seed gives the same random numbers in each run, so a failure can be repeated with
    // the same build.
    std::mt19937 random(7);
    std::vector<int> order(30);
    for (int i = 0; i < 30; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    // Jumps forward and back through the movie; what a frame index shows must not depend on what
    // was read before it.
    for (int f : order) {
        const Frame frame = server.GetFrame(movie, f, 64, 48, false);
        ASSERT_EQ(frame.reply.header.status, StatusSuccess);
        EXPECT_EQ(frameShown(frame), f % 8) << f;
    }

    // The shuffled reads may have sought already, so only the difference from here on is counted.
    const int seeksBefore = server.Entry(movie).movie->Statistics().seeks;
    for (int f = 5; f < 30; ++f)
        EXPECT_EQ(frameShown(server.GetFrame(movie, f, 64, 48, false)), f % 8) << f;
    const int seeks = server.Entry(movie).movie->Statistics().seeks - seeksBefore;
    // One positioning for frame 5; the gop of 12 may make key frames the shorter way twice.
    EXPECT_LE(seeks, 3);
}

// Sets the media duration of every track of a movie file to 0.
void ZeroMediaDurations(const std::filesystem::path& path) {
    // Edits the finished file in place: it looks for the tag of each media header box and clears
    // the duration behind it, leaving all sizes and offsets as they were.
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(path);
    const std::string tag = "mdhd";
    auto at = bytes.begin();
    while ((at = std::search(at, bytes.end(), tag.begin(), tag.end())) != bytes.end()) {
        const auto offset = static_cast<std::size_t>(at - bytes.begin());
        // The offset used next holds only for version 0 of the box, whose times are 32 bits wide;
        // version 1 has wider fields, which would move the duration.
        ASSERT_EQ(bytes[offset + 4], 0) << "version 0 box";
        // Counted from the tag: 4 bytes of tag, 4 of version and flags, then creation time,
        // modification time and time scale at 4 each, which puts the duration at 20.
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 20), 4, 0);
        // Steps past the tag just handled; otherwise the search would find the same one for ever.
        at += 4;
    }
    mediatest::WriteBytes(path, bytes);
}

TEST(QuickTimeRequestHandler, RequestsThatCannotBeServedGetTheirStatus) {
    mediatest::ScratchDir dir;
    // The two names differ only in letter case, so the test needs a file system that tells them
    // apart. The widths, 5 and 6, later show which file has answered.
    const auto movie = dir / "Movie.mov";
    const auto other = dir / "movie.mov";
    const auto sound = dir / "sound.mov";
    const auto still = dir / "still.mov";
    mediatest::WriteMovie(movie, SmallMovie(5, 4, false));
    mediatest::WriteMovie(other, SmallMovie(6, 4, false));
    mediatest::WriteMovie(sound, MovieFixture{"mov", std::nullopt, AudioFixture{}});
    mediatest::WriteMovie(still, SmallMovie());
    ZeroMediaDurations(still);
    std::filesystem::create_directory(dir / "folder.mov");

    Server server;
    EXPECT_EQ(server.Open(dir / "missing.mov"), StatusOpenFailed);
    EXPECT_EQ(server.Open(dir / "folder.mov"), StatusOpenFailed);
    EXPECT_EQ(server.Close(movie), StatusNotOpen);
    EXPECT_EQ(server.Describe(movie).header.status, StatusNotOpen);
    EXPECT_EQ(server.GetFrame(movie, 0, 5, 4, false).reply.header.status, StatusNotOpen);
    EXPECT_EQ(server.Extract(movie, dir / "out.pcm").header.status, StatusNotOpen);
    // Neither the failed opens nor the requests for a movie that is not open may leave an entry
    // behind.
    EXPECT_EQ(server.Table().Size(), 0u);

    // Paths are keys exactly as given: letter case names another file.
    ASSERT_EQ(server.Open(movie), StatusSuccess);
    ASSERT_EQ(server.Open(other), StatusSuccess);
    EXPECT_EQ(server.Table().Size(), 2u);
    EXPECT_EQ(server.Describe(other).width, 6);

    // Frames are known only after a description, and only below its count.
    EXPECT_EQ(server.GetFrame(movie, 0, 5, 4, false).reply.header.status, StatusBadFrameIndex);
    ASSERT_EQ(server.Describe(movie).frameCount, 3);
    // As unsigned numbers -1 is 4294967295 and INT32_MIN is 2147483648, so the one comparison that
    // refuses 3, the first index past the end, refuses them too.
    for (int index : {3, -1, INT32_MIN})
        EXPECT_EQ(server.GetFrame(movie, index, 5, 4, false).reply.header.status, StatusBadFrameIndex)
            << index;
    // Three sizes are refused in turn. A width of 0 gives no bytes; 65535 x 65535 x 4 gives
    // 17179344900, far above INT_MAX; 23170 x 23170 x 4 gives 2147395600, which is 88047 below
    // INT_MAX and so gets past that limit to the converter's check.
    EXPECT_EQ(server.GetFrame(movie, 0, 0, 4, false).reply.header.status, StatusNoVideo);
    // A frame no client buffer can hold is refused, not allocated.
    EXPECT_EQ(server.GetFrame(movie, 0, 0xFFFF, 0xFFFF, true).reply.header.status, StatusNoVideo);
    // So is one whose bytes fit an int but whose rows the converter cannot reach; the movie is
    // served on.
    EXPECT_EQ(server.GetFrame(movie, 0, 23170, 23170, true).reply.header.status, StatusNoVideo);
    EXPECT_EQ(server.GetFrame(movie, 1, 5, 4, true).reply.header.status, StatusSuccess);

    // No sound: no file is written.
    EXPECT_EQ(server.Extract(movie, dir / "out.pcm").header.status, StatusNoAudio);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pcm"));
    ASSERT_EQ(server.Open(sound), StatusSuccess);
    const QuickTimeVideoInfo none = server.Describe(sound);
    // The movie has opened, so the status tells of a missing video track, and the handler blanks
    // the other fields, which is why the width reads 0.
    EXPECT_EQ(none.header.status, StatusNoVideo);
    EXPECT_EQ(none.width, 0);
    // Without a media duration there is no frame rate.
    ASSERT_EQ(server.Open(still), StatusSuccess);
    EXPECT_EQ(server.Describe(still).header.status, StatusNoVideo);

    // Use counts: two opens need two closes.
    ASSERT_EQ(server.Open(movie), StatusSuccess);
    EXPECT_EQ(server.Entry(movie).useCount, 2);
    EXPECT_EQ(server.Close(movie), StatusSuccess);
    // One use is left after the first close, so the entry and its frame times survive, and frame 2
    // is served without a new description.
    EXPECT_EQ(server.GetFrame(movie, 2, 5, 4, false).reply.header.status, StatusSuccess);
    EXPECT_EQ(server.Close(movie), StatusSuccess);
    EXPECT_EQ(server.Close(movie), StatusNotOpen);
    EXPECT_EQ(server.Describe(other).header.status, StatusSuccess);

    // A path field without a terminator names no file; the reply keeps the size of its kind.
    for (std::int32_t command :
         {CommandOpenMovie, CommandCloseMovie, CommandDescribeVideo, CommandExtractFrame}) {
        // Filled with the letter a throughout, so no zero ends the path field; the command code
        // then replaces the first 4 bytes.
        std::vector<std::uint8_t> malformed(4 + static_cast<std::size_t>(PayloadBytes(command)), 'a');
        std::memcpy(malformed.data(), &command, 4);
        server.HandleRaw(malformed);
        // Checked before reading: a client reads a fixed number of bytes for each kind, so a
        // shorter error reply would leave it waiting and a longer one would spoil the next reply.
        ASSERT_EQ(server.Available(), static_cast<int>(ReplyBytes(ReplyKindOf(command)))) << command;
        std::vector<std::uint8_t> reply(ReplyBytes(ReplyKindOf(command)));
        ASSERT_TRUE(server.Read(reply.data(), reply.size()));
        EXPECT_EQ(DecodeHeader(reply.data()).status,
                  command == CommandOpenMovie ? StatusOpenFailed : StatusNotOpen)
            << command;
    }
    // The movies left are other, sound and still; the first was closed as often as it was opened,
    // and the malformed open added nothing.
    EXPECT_EQ(server.Table().Size(), 3u);
}

} // namespace

namespace {

TEST(QuickTimeRequestHandler, SoundIsExtractedWholeIntoHeaderlessPcm) {
    mediatest::ScratchDir dir;
    // The exact flag marks sources that already hold 16-bit PCM, whose samples must come out
    // unchanged. The 24-bit and AAC sources are converted to 16 bits, so their samples are not
    // compared and their count may be off by up to 2048.
    struct Case {
        AudioFixture audio;
        const char* format;
        const char* name;
        bool exact;
    } cases[] = {
        {AudioFixture{"pcm_s16le", 48000, 2, 5760}, "lpcm", "Linear PCM", true},
        {AudioFixture{"pcm_s24le", 44100, 1, 4410}, "lpcm", "Linear PCM", false},
        // Below 1000 Hz, and three channels, which no layout tag names.
        {AudioFixture{"pcm_s16le", 800, 3, 2000}, "lpcm", "Linear PCM", true},
        {AudioFixture{"aac", 48000, 2, 12 * 1920}, "aac ", "AAC", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio.codec + " " + std::to_string(c.audio.sampleRate));
        // The counter is raised only in the second name, so a0.mov goes with a0.pcm.
        const auto movie = dir / ("a" + std::to_string(n) + ".mov");
        const auto output = dir / ("a" + std::to_string(n++) + ".pcm");
        mediatest::WriteMovie(
            movie, MovieFixture{"mov", VideoFixture{"rawvideo", 4, 4, 1, 25, 1, "bgr24", ""}, c.audio});
        // Whatever the file held before is replaced.
        mediatest::WriteBytes(output, std::vector<std::uint8_t>(100000, 0x77));

        Server server;
        ASSERT_EQ(server.Open(movie), StatusSuccess);
        const QuickTimeAudioInfo info = server.Extract(movie, output);
        ASSERT_EQ(info.header.status, StatusSuccess);
        EXPECT_EQ(info.sampleRate, static_cast<std::uint32_t>(c.audio.sampleRate));
        EXPECT_EQ(info.channelCount, c.audio.channels);
        EXPECT_EQ(info.bitsPerSample, 16);
        EXPECT_EQ(FourCharText(info.formatCode), c.format);
        EXPECT_EQ(info.codecName, c.name);
        if (c.exact)
            EXPECT_EQ(info.frameCount, c.audio.samples);
        else
            EXPECT_NEAR(info.frameCount, c.audio.samples, 2048);

        const std::vector<std::uint8_t> pcm = mediatest::ReadBytes(output);
        // The size shows both that no header was put in front and that nothing remains of the
        // 100000 bytes written beforehand: the first case must give 5760 x 2 channels x 2 bytes =
        // 23040.
        ASSERT_EQ(pcm.size(),
                  static_cast<std::size_t>(info.frameCount) * static_cast<std::size_t>(c.audio.channels) * 2);
        if (!c.exact)
            continue;
        for (std::int64_t i = 0; i < info.frameCount; ++i)
            for (int ch = 0; ch < c.audio.channels; ++ch) {
                std::int16_t sample = 0;
                // Channels are interleaved: in stereo, sample 10 of channel 1 starts at (10 x 2 +
                // 1) x 2 = byte 42. Copying avoids reading a 16-bit value through a byte pointer.
                std::memcpy(&sample, pcm.data() + (i * c.audio.channels + ch) * 2, 2);
                ASSERT_EQ(sample, mediatest::PatternSample(i, ch)) << i << " " << ch;
            }
    }
}

TEST(QuickTimeRequestHandler, SoundGoesOnlyIntoARegularFile) {
    mediatest::ScratchDir dir;
    const auto movie = dir / "m.mov";
    mediatest::WriteMovie(movie, SmallMovie());
    const auto fifo = dir / "fifo.pcm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link's target does not exist, so a server that followed the link would create
    // target.pcm, and the check after the loop would find it.
    std::filesystem::create_symlink(dir / "target.pcm", dir / "link.pcm");

    Server server;
    ASSERT_EQ(server.Open(movie), StatusSuccess);
    // A FIFO without a reader would block the server; a link could lead the sound anywhere.
    for (const auto& output : {fifo, dir / "link.pcm", dir / "no-folder" / "x.pcm"})
        EXPECT_EQ(server.Extract(movie, output).header.status, StatusNoAudio) << output;
    EXPECT_FALSE(std::filesystem::exists(dir / "target.pcm"));
    // The same movie gives its sound to an ordinary path, so the refusals above came from the
    // outputs and not from the movie.
    EXPECT_EQ(server.Extract(movie, dir / "ok.pcm").header.status, StatusSuccess);
}

} // namespace
