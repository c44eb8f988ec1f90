// The DShowReader C interface over real files written by the test-media helper: stream
// description, frame and sample delivery, positioning, audio extraction, and what bad input gets.

#include "TestMedia.h"

// The library's own internals: the positioning arithmetic and its seek counter.
#include "DSReader.h"

#include <codec/FFmpegHandles.h>
#include <dshow/DShowReader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace wintypes;

namespace {

// Turns each byte of the path into one UTF-16 unit without decoding UTF-8, so it holds only for
// ASCII paths.
std::u16string U16(const std::filesystem::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// Owns a handle for the length of a test.
class Reader {
public:
    // A failed open is not reported here: handle_ stays null and the test has to check Result()
    // before it goes on.
    explicit Reader(const std::filesystem::path& path) {
        const std::u16string name = U16(path);
        result_ = DS_Open(name.c_str(), &handle_);
    }
    // DS_Close answers E_FAIL for a null handle, so a reader whose open failed has nothing to
    // close.
    ~Reader() {
        if (handle_ != nullptr)
            DS_Close(handle_);
    }
    // A copy would close the same handle a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    HRESULT Result() const { return result_; }
    DSHandle Get() const { return handle_; }
    // Lets a Reader be passed straight to the DS_ functions and to the helpers below, which take a
    // DSHandle.
    operator DSHandle() const { return handle_; }

private:
    DSHandle handle_ = nullptr;
    HRESULT result_ = E_FAIL;
};

// Returns the zeroed type when the call fails. The failed expectation is recorded, but the test
// runs on.
DSMediaType TypeOf(DSHandle handle, int stream) {
    DSMediaType type{};
    EXPECT_EQ(DS_GetStreamType(handle, stream, &type), S_OK);
    return type;
}

// Gives the first stream of that major type in container order, or -1 when there is none.
// DS_GetNextFrame refuses -1 as a stream number, so a caller that goes on regardless gets no
// samples.
int FindStream(DSHandle handle, std::uint32_t major) {
    for (int i = 0; i < DS_GetStreamCount(handle); ++i)
        if (TypeOf(handle, i).majortype == major)
            return i;
    return -1;
}

struct Taken {
    std::vector<std::uint8_t> bytes;
    // -1 cannot be confused with the time of the first sample, which is 0.
    std::int64_t time = -1;
};

// Takes the next sample whole; nullopt at the end of the stream.
std::optional<Taken> Take(DSHandle handle, int stream) {
    std::int32_t size = 0;
    std::int64_t time = 0;
    // A null buffer of size 0 makes this call a peek: it reports the size and time and leaves the
    // sample queued. Every failure becomes nullopt, so a disabled stream or a bad stream number
    // looks like the end here; tests that care about the code call DS_GetNextFrame themselves.
    if (DS_GetNextFrame(handle, stream, nullptr, 0, &size, &time) != S_OK)
        return std::nullopt;
    Taken taken;
    taken.bytes.resize(static_cast<std::size_t>(size));
    // This second call removes the sample from the queue. The capacity is passed by value before
    // the call, so the same variable can also receive the number of bytes written.
    EXPECT_EQ(DS_GetNextFrame(handle, stream, taken.bytes.data(), size, &size, &taken.time), S_OK);
    EXPECT_EQ(static_cast<std::size_t>(size), taken.bytes.size());
    return taken;
}

// Every byte of a stream from its start, the reference for positioned reads.
std::vector<std::uint8_t> DecodeAll(const std::filesystem::path& path, std::uint32_t major) {
    // Uses a reader of its own, so the reference does not depend on the positions, queue or seeks
    // of the reader under test. If the open fails the result is empty, which is why callers do
    // well to check its size.
    Reader reader(path);
    const int stream = FindStream(reader, major);
    std::vector<std::uint8_t> all;
    while (auto taken = Take(reader, stream))
        all.insert(all.end(), taken->bytes.begin(), taken->bytes.end());
    return all;
}

// Largest difference between a B,G,R(,A) frame and the test pattern (the mean one when mean is
// set: the pattern's colour ramps wrap around, which lossy codecs blur).
int PatternDistance(const std::vector<std::uint8_t>& frame, int width, int height, int index,
                    int bytesPerPixel, bool mean = false) {
    // Expects packed top-down rows and at least width x height x bytesPerPixel bytes. With four
    // bytes per pixel the alpha byte is left out and has to be compared separately.
    int worst = 0;
    long total = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
            const mediatest::Rgb c = mediatest::PatternPixel(x, y, index);
            for (const int d : {std::abs(p[0] - c.b), std::abs(p[1] - c.g), std::abs(p[2] - c.r)}) {
                worst = std::max(worst, d);
                total += d;
            }
        }
    // The mean is taken over the three colour channels and cut to a whole number. A 16 x 6 frame
    // has 288 values, so a total of 2500 gives 8, and a mean just below 9 still passes a tolerance
    // of 8.
    return mean ? static_cast<int>(total / (3L * width * height)) : worst;
}

// Builds the expected bytes for count sample frames from number first on, with the channels
// interleaved: 4 bytes per sample frame in stereo, 2 in mono.
std::vector<std::uint8_t> PatternPcm(std::int64_t first, std::int64_t count, int channels) {
    std::vector<std::uint8_t> bytes;
    for (std::int64_t n = first; n < first + count; ++n)
        for (int ch = 0; ch < channels; ++ch) {
            // Going through an unsigned type keeps the bit pattern while the value is split, low
            // byte first: -2 becomes 0xFFFE and is stored as FE FF.
            const auto sample = static_cast<std::uint16_t>(mediatest::PatternSample(n, ch));
            bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
    return bytes;
}

// Copies every stream of the inputs into one file, so a test can have two audio streams.
void Remux(const std::filesystem::path& output, const char* container,
           const std::vector<std::filesystem::path>& inputs) {
    // Works in two passes: first all inputs are opened and their streams declared, then the header
    // is written and the packets copied. The header needs the complete list of streams, so the
    // passes cannot be merged.
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, container, output.c_str()) < 0)
        throw std::runtime_error("remux: output");
    std::vector<codec::FormatContextPtr> sources;
    for (const auto& input : inputs) {
        codec::FormatContextPtr in = codec::OpenLocalInput(input.string());
        if (!in || avformat_find_stream_info(in.get(), nullptr) < 0)
            throw std::runtime_error("remux: input");
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            AVStream* stream = avformat_new_stream(out, nullptr);
            avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar);
            // A codec tag belongs to the source container and may be refused by another one; 0
            // lets the muxer choose its own.
            stream->codecpar->codec_tag = 0;
            // This is only a wish: writing the header may replace the time base, so the packet
            // loop reads the value back from the output stream.
            stream->time_base = in->streams[i]->time_base;
        }
        // The inputs stay open because their packets are read after the header has been written.
        sources.push_back(std::move(in));
    }
    if (avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0)
        throw std::runtime_error("remux: header");
    // Output number of the current input's first stream. With two single-stream WAV files it is 0
    // and then 1, so stream 0 of the second file becomes stream 1.
    int base = 0;
    const codec::PacketPtr packet = codec::MakePacket();
    for (const codec::FormatContextPtr& in : sources) {
        while (av_read_frame(in.get(), packet.get()) >= 0) {
            const int index = base + packet->stream_index;
            // Has to run before stream_index is overwritten, since that index still selects the
            // source stream whose time base the stamps are in.
            av_packet_rescale_ts(packet.get(), in->streams[packet->stream_index]->time_base,
                                 out->streams[index]->time_base);
            packet->stream_index = index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same
            // packet can be filled again by the next read.
            av_interleaved_write_frame(out, packet.get());
        }
        base += static_cast<int>(in->nb_streams);
    }
    // Flushes the packets still held for interleaving, so it must come before the output is closed
    // and the context freed.
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

class DSReaderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so tests do not share a directory and
    // can reuse file names such as clip.avi.
    mediatest::ScratchDir dir;
};

// The output arguments are valid throughout, so that the null handle or the stream number is the
// one thing left to refuse.
TEST_F(DSReaderTest, NullHandleAndBadArgumentsAreRefused) {
    DSMediaType type{};
    std::int64_t length = 0;
    std::int32_t size = 0;
    std::int64_t time = 0;
    std::uint8_t byte = 0;
    EXPECT_EQ(DS_GetStreamCount(nullptr), 0);
    EXPECT_EQ(DS_GetStreamType(nullptr, 0, &type), E_FAIL);
    EXPECT_EQ(DS_EnableStream(nullptr, 0, 1), E_FAIL);
    EXPECT_EQ(DS_SetPosition(nullptr, 0, 0, 1), E_FAIL);
    EXPECT_EQ(DS_GetStreamLength(nullptr, 0, &length), E_FAIL);
    EXPECT_EQ(DS_GetFrameBufferSize(nullptr, 0, &size), E_FAIL);
    EXPECT_EQ(DS_GetNextFrame(nullptr, 0, &byte, 1, &size, &time), E_FAIL);
    EXPECT_EQ(DS_GetAudio(nullptr, 0, 1, &byte, 1, &size), E_FAIL);
    EXPECT_EQ(DS_GetAudioForFrames(nullptr, 0, 1, &byte, 1, &size), E_FAIL);
    EXPECT_EQ(DS_Stop(nullptr), E_FAIL);
    EXPECT_EQ(DS_Close(nullptr), E_FAIL);

    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    // The clip has streams 0 and 1, so these are the numbers just below and just above the range
    // and one far outside it.
    for (int stream : {-1, 2, 100}) {
        EXPECT_EQ(DS_GetStreamType(reader, stream, &type), E_INVALIDARG) << stream;
        EXPECT_EQ(DS_EnableStream(reader, stream, 1), E_INVALIDARG) << stream;
        EXPECT_EQ(DS_GetNextFrame(reader, stream, &byte, 1, &size, &time), E_INVALIDARG) << stream;
        EXPECT_EQ(DS_GetFrameBufferSize(reader, stream, &size), E_INVALIDARG) << stream;
        EXPECT_EQ(DS_GetStreamLength(reader, stream, &length), E_INVALIDARG) << stream;
    }
    // -1 is a legal stream for positioning, where it means the first video stream, so -2 is the
    // first negative number to be refused.
    EXPECT_EQ(DS_SetPosition(reader, -2, 0, 1), E_INVALIDARG);
}

TEST_F(DSReaderTest, UnreadableFilesFailToOpenAndLeaveTheHandleAlone) {
    const auto text = dir / "notes.mp3";
    // The name promises MP3 but the content is plain text, so the open must fail on what the file
    // holds and not pass on its extension.
    mediatest::WriteBytes(text, std::vector<std::uint8_t>(4000, 'x'));
    const auto empty = dir / "empty.avi";
    mediatest::WriteBytes(empty, {});
    for (const auto& path : {dir / "missing.avi", text, empty}) {
        // A marker that is never used as a handle. It shows that a failed open does not write to
        // the output, not even a null.
        DSHandle handle = reinterpret_cast<DSHandle>(0x1234);
        const std::u16string name = U16(path);
        EXPECT_TRUE(Failed(DS_Open(name.c_str(), &handle))) << path;
        EXPECT_EQ(handle, reinterpret_cast<DSHandle>(0x1234)) << path;
    }
    DSHandle handle = nullptr;
    EXPECT_EQ(DS_Open(nullptr, &handle), E_POINTER);
    // A lone surrogate names no file.
    const char16_t broken[] = {u'/', 0xD800, u'a', 0};
    // 0xD800 opens a surrogate pair that the letter after it does not complete, so the string is
    // invalid UTF-16 and is refused as an argument before it could be taken for a missing file.
    EXPECT_EQ(DS_Open(broken, &handle), E_INVALIDARG);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(DSReaderTest, StreamsAreDescribedInContainerOrder) {
    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    ASSERT_EQ(DS_GetStreamCount(reader), 2);

    const DSMediaType video = TypeOf(reader, 0);
    EXPECT_EQ(video.majortype, DS_MEDIATYPE_Video);
    EXPECT_EQ(video.subtype, DS_MEDIASUBTYPE_RGB24);
    EXPECT_EQ(video.formattype, DS_FORMAT_VideoInfo);
    // In 100-ns units: 400000 is 40 ms, or 25 frames per second.
    EXPECT_EQ(video.videoInfo.AvgTimePerFrame, 400000);
    EXPECT_EQ(video.videoInfo.bmiHeader.biWidth, 16);
    // In a bitmap header a negative height means that the rows run from top to bottom.
    EXPECT_EQ(video.videoInfo.bmiHeader.biHeight, -16);
    EXPECT_EQ(video.videoInfo.bmiHeader.biBitCount, 24);
    EXPECT_EQ(video.videoInfo.bmiHeader.biSizeImage, 16u * 16u * 3u);

    const DSMediaType audio = TypeOf(reader, 1);
    EXPECT_EQ(audio.majortype, DS_MEDIATYPE_Audio);
    EXPECT_EQ(audio.subtype, DS_MEDIASUBTYPE_PCM);
    EXPECT_EQ(audio.formattype, DS_FORMAT_WaveFormatEx);
    EXPECT_EQ(audio.waveFormat.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(audio.waveFormat.nChannels, 2);
    EXPECT_EQ(audio.waveFormat.nSamplesPerSec, 48000u);
    EXPECT_EQ(audio.waveFormat.wBitsPerSample, 16);
    // Two channels of 2 bytes make 4 bytes per sample frame, and 48000 of those per second give
    // the 192000 checked next.
    EXPECT_EQ(audio.waveFormat.nBlockAlign, 4);
    EXPECT_EQ(audio.waveFormat.nAvgBytesPerSec, 192000u);

    // The handle points to the library's own reader object, whose fields are visible here through
    // DSReader.h.
    EXPECT_EQ(reader.Get()->videoStream, 0);
    EXPECT_EQ(reader.Get()->audioStream, 1);

    std::int64_t length = 0;
    // The length of a video stream is counted in frames, not in time units.
    EXPECT_EQ(DS_GetStreamLength(reader, 0, &length), S_OK);
    EXPECT_EQ(length, 3);
}

TEST_F(DSReaderTest, TwoAudioStreamsAreBothReadableButNoneIsTheAudioStream) {
    const auto first = dir / "a.wav";
    const auto second = dir / "b.wav";
    // The two files differ in rate and channel count but both last 0.1 s, so a mix-up of the
    // streams shows in the type and in the samples.
    mediatest::WriteWav(first, 48000, 2, 4800);
    mediatest::WriteWav(second, 22050, 1, 2205);
    const auto path = dir / "two.mkv";
    Remux(path, "matroska", {first, second});

    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    ASSERT_EQ(DS_GetStreamCount(reader), 2);
    // -2 reports more than one audio stream, and -1 on the next line reports that there is no
    // video at all.
    EXPECT_EQ(reader.Get()->audioStream, -2);
    EXPECT_EQ(reader.Get()->videoStream, -1);
    EXPECT_EQ(TypeOf(reader, 1).waveFormat.nSamplesPerSec, 22050u);

    auto block = Take(reader, 1);
    ASSERT_TRUE(block);
    // The second file is mono, so 8 bytes are its first four samples.
    EXPECT_EQ(std::vector<std::uint8_t>(block->bytes.begin(), block->bytes.begin() + 8), PatternPcm(0, 4, 1));
    std::uint8_t buffer[64] = {};
    std::int32_t written = 0;
    // DS_GetAudio takes no stream number, so it relies on there being a single audio stream. The
    // 64-byte buffer would hold four stereo sample frames (16 bytes), so the refusal is not about
    // its size.
    EXPECT_EQ(DS_GetAudio(reader, 0, 4, buffer, sizeof buffer, &written), E_INVALIDARG);
}

TEST_F(DSReaderTest, FramesArePackedTopDownBgrWithTheirTimes) {
    struct Case {
        const char* name;
        const char* codec;
        int width;
        // Largest difference for lossless codecs, mean difference for lossy ones.
        int tolerance;
        bool lossy;
    };
    // Width 5 checks that rows come packed (15 bytes), without DIB padding.
    for (const Case& c : {Case{"raw16", "rawvideo", 16, 0, false}, Case{"raw5", "rawvideo", 5, 0, false},
                          Case{"mjpeg", "mjpeg", 16, 8, true}}) {
        const auto path = dir / (std::string(c.name) + ".avi");
        mediatest::VideoFixture video;
        video.codec = c.codec;
        video.width = c.width;
        video.height = 6;
        mediatest::WriteMovie(path, mediatest::MovieFixture{"avi", video, std::nullopt});
        Reader reader(path);
        ASSERT_EQ(reader.Result(), S_OK) << c.name;
        for (int frame = 0; frame < 3; ++frame) {
            auto taken = Take(reader, 0);
            ASSERT_TRUE(taken) << c.name << " frame " << frame;
            // Width 5 gives 5 x 6 x 3 = 90 bytes. Rows padded to a multiple of four would take 16
            // bytes each and 96 in all.
            ASSERT_EQ(taken->bytes.size(), static_cast<std::size_t>(c.width * 6 * 3)) << c.name;
            EXPECT_EQ(taken->time, frame * 400000) << c.name;
            // The lossy flag selects the mean difference, so the tolerance means something
            // different in the two modes: 0 demands identical pixels, 8 bounds an average.
            EXPECT_LE(PatternDistance(taken->bytes, c.width, 6, frame, 3, c.lossy), c.tolerance)
                << c.name << " frame " << frame;
        }
        EXPECT_FALSE(Take(reader, 0)) << c.name;
    }
}

TEST_F(DSReaderTest, AlphaSourcesComeAsBgraPixels) {
    const auto path = dir / "alpha.mov";
    mediatest::VideoFixture video;
    video.codec = "png";
    video.pixelFormat = "rgba";
    video.width = 7;
    video.height = 4;
    mediatest::WriteMovie(path, mediatest::MovieFixture{"mov", video, std::nullopt});
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    const DSMediaType type = TypeOf(reader, 0);
    EXPECT_EQ(type.subtype, DS_MEDIASUBTYPE_ARGB32);
    EXPECT_EQ(type.videoInfo.bmiHeader.biBitCount, 32);

    auto frame = Take(reader, 0);
    ASSERT_TRUE(frame);
    // 7 x 4 pixels of 4 bytes, 112 in all.
    ASSERT_EQ(frame->bytes.size(), 7u * 4u * 4u);
    // Covers blue, green and red only; the loop below compares the alpha byte at offset 3 of each
    // pixel.
    EXPECT_EQ(PatternDistance(frame->bytes, 7, 4, 0, 4), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(frame->bytes[(static_cast<std::size_t>(y) * 7 + x) * 4 + 3],
                      mediatest::PatternAlpha(x, y));
}

TEST_F(DSReaderTest, PeekLeavesTheSampleAndShortBuffersGetItsFirstBytes) {
    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path, "rawvideo", false);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);

    std::int32_t size = 0;
    std::int64_t time = -1;
    // Nothing has been read yet, so this peek has to decode the first frame to learn its size.
    ASSERT_EQ(DS_GetNextFrame(reader, 0, nullptr, 0, &size, &time), S_OK);
    EXPECT_EQ(size, 16 * 16 * 3);
    EXPECT_EQ(time, 0);
    std::int32_t queued = 0;
    // Reports the size of the frame that is already queued and, like the peek, does not remove it.
    EXPECT_EQ(DS_GetFrameBufferSize(reader, 0, &queued), S_OK);
    EXPECT_EQ(queued, size);

    // The peeked frame is the one taken next.
    std::vector<std::uint8_t> full(static_cast<std::size_t>(size));
    ASSERT_EQ(DS_GetNextFrame(reader, 0, full.data(), size, &size, &time), S_OK);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(PatternDistance(full, 16, 16, 0, 3), 0);

    // Three bytes more than the capacity passed below; their 0xEE filling shows whether the call
    // writes past the 7 it was given.
    std::vector<std::uint8_t> part(10, 0xEE);
    ASSERT_EQ(DS_GetNextFrame(reader, 0, part.data(), 7, &size, &time), S_OK);
    // For a short buffer the size returned is the number of bytes copied, not the size of the
    // frame.
    EXPECT_EQ(size, 7);
    EXPECT_EQ(time, 400000);
    const mediatest::Rgb first = mediatest::PatternPixel(0, 0, 1);
    // Bytes 0 and 2 are the blue and red of the first pixel of frame 1, so the copy starts at the
    // front of the frame.
    EXPECT_EQ(part[0], first.b);
    EXPECT_EQ(part[2], first.r);
    EXPECT_EQ(part[7], 0xEE);
    // The rest of that frame is gone; the next one follows.
    ASSERT_EQ(DS_GetNextFrame(reader, 0, nullptr, 0, &size, &time), S_OK);
    // Frame 2 at 2 x 400000: the short read used up frame 1 as a whole. Audio reads behave
    // differently where a partial take keeps the rest queued, as DS_GetAudio does.
    EXPECT_EQ(time, 800000);
}

TEST_F(DSReaderTest, EndOfStreamFailsAtOnceUntilTheNextPositioning) {
    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path, "rawvideo", false);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    while (Take(reader, 0)) {
    }
    std::uint8_t byte = 0;
    std::int32_t size = 0;
    std::int64_t time = 0;
    // A real read and a peek must both fail, and so must the size query, since no frame is left to
    // describe.
    EXPECT_EQ(DS_GetNextFrame(reader, 0, &byte, 1, &size, &time), E_FAIL);
    EXPECT_EQ(DS_GetNextFrame(reader, 0, nullptr, 0, &size, &time), E_FAIL);
    EXPECT_EQ(DS_GetFrameBufferSize(reader, 0, &size), E_FAIL);

    // Positioning clears the end of the stream. A count of -1 means up to the end, and frame 2 is
    // the last of the three.
    ASSERT_EQ(DS_SetPosition(reader, 0, 2, -1), S_OK);
    auto frame = Take(reader, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->time, 800000);
    EXPECT_EQ(PatternDistance(frame->bytes, 16, 16, 2, 3), 0);
}

TEST_F(DSReaderTest, PositioningSelectsFramesAndCounts) {
    const auto path = dir / "clip.avi";
    mediatest::VideoFixture video;
    video.frames = 6;
    mediatest::WriteMovie(path, mediatest::MovieFixture{"avi", video, std::nullopt});
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);

    struct Case {
        std::int64_t position;
        std::int32_t count;
        std::vector<int> frames;
    };
    // A count of 0 or less runs to the end, so position 4 with count 0 gives frames 4 and 5. A
    // count that reaches too far is cut: position 5 with count 3 gives frame 5 alone. Position 6
    // is one past the last frame and gives none.
    for (const Case& c : {Case{1, 1, {1}}, Case{4, 0, {4, 5}}, Case{3, -5, {3, 4, 5}}, Case{0, 2, {0, 1}},
                          Case{5, 3, {5}}, Case{6, 1, {}}, Case{2, 2, {2, 3}}}) {
        // Must succeed for position 6 as well: being past the end shows up when reading, not when
        // positioning.
        ASSERT_EQ(DS_SetPosition(reader, 0, c.position, c.count), S_OK);
        std::vector<int> got;
        while (auto frame = Take(reader, 0)) {
            // The index comes from the reported time and then selects the pattern to compare with,
            // so a frame delivered under another frame's time fails.
            const int index = static_cast<int>(frame->time / 400000);
            EXPECT_EQ(PatternDistance(frame->bytes, 16, 16, index, 3), 0);
            got.push_back(index);
        }
        EXPECT_EQ(got, c.frames) << "position " << c.position << " count " << c.count;
    }
    // Stream -1 counts in the first video stream's frames.
    ASSERT_EQ(DS_SetPosition(reader, -1, 3, 1), S_OK);
    auto frame = Take(reader, 0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->time, 3 * 400000);
    EXPECT_FALSE(Take(reader, 0));
}

TEST_F(DSReaderTest, SeekingIntoCompressedVideoGivesTheFramesOfAFullDecode) {
    const auto path = dir / "movie.mp4";
    mediatest::WriteH264AacMp4(path, 30);
    const std::vector<std::uint8_t> all = DecodeAll(path, DS_MEDIATYPE_Video);
    // 9216 bytes per frame; frame n of the reference starts at n x 9216.
    const std::size_t frameBytes = 64 * 48 * 3;
    ASSERT_EQ(all.size(), 30 * frameBytes);

    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    const int video = FindStream(reader, DS_MEDIATYPE_Video);
    ASSERT_GE(video, 0);
    // Forward and backward, across key frames, one frame each.
    for (int index : {17, 3, 29, 0, 13, 12}) {
        ASSERT_EQ(DS_SetPosition(reader, video, index, 1), S_OK);
        auto frame = Take(reader, video);
        ASSERT_TRUE(frame) << index;
        EXPECT_EQ(frame->time, index * 400000LL);
        // Compares with a straight decode and not with the test pattern, because H.264 is lossy; a
        // seek must still reproduce the same bytes exactly.
        EXPECT_TRUE(std::equal(frame->bytes.begin(), frame->bytes.end(), all.begin() + index * frameBytes))
            << index;
        // The count of 1 ends the segment after this frame, although the file goes on for most of
        // these positions.
        EXPECT_FALSE(Take(reader, video)) << index;
    }
}

TEST_F(DSReaderTest, FrameAfterFrameDecodesOnInsteadOfSeeking) {
    const auto path = dir / "movie.mp4";
    mediatest::WriteH264AacMp4(path, 60); // key frames every 12 frames
    const std::vector<std::uint8_t> all = DecodeAll(path, DS_MEDIATYPE_Video);
    const std::size_t frameBytes = 64 * 48 * 3;

    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    const int video = FindStream(reader, DS_MEDIATYPE_Video);
    ASSERT_EQ(DS_SetPosition(reader, video, 20, 1), S_OK);
    ASSERT_TRUE(Take(reader, video));
    // Read after the first frame has been taken, so the seek that reached frame 20 is already in
    // the number.
    const int seeks = dshow::SeekCount(reader, video);
    // One frame per positioning, with and without a count, as a frame-by-frame reader asks.
    for (int index = 21; index < 30; ++index) {
        // Odd positions ask up to the end and even ones for a single frame. Changing the stop must
        // not force a seek either.
        ASSERT_EQ(DS_SetPosition(reader, video, index, index % 2 == 0 ? 1 : -1), S_OK);
        auto frame = Take(reader, video);
        ASSERT_TRUE(frame) << index;
        EXPECT_EQ(frame->time, index * 400000LL);
        EXPECT_TRUE(std::equal(frame->bytes.begin(), frame->bytes.end(), all.begin() + index * frameBytes))
            << index;
    }
    // The run from 21 to 29 passes the key frame at 24, so meeting a key frame is not by itself a
    // reason to seek.
    EXPECT_EQ(dshow::SeekCount(reader, video), seeks);
    // Skipping two frames ahead within the key-frame interval decodes on as well.
    ASSERT_EQ(DS_SetPosition(reader, video, 26, 1), S_OK);
    // Checked before a frame is taken: DS_SetPosition performs the seek itself and does not leave
    // it to the next read.
    EXPECT_GT(dshow::SeekCount(reader, video), seeks); // backwards: a seek
    const int back = dshow::SeekCount(reader, video);
    ASSERT_TRUE(Take(reader, video));
    ASSERT_EQ(DS_SetPosition(reader, video, 28, 1), S_OK);
    auto frame = Take(reader, video);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(std::equal(frame->bytes.begin(), frame->bytes.end(), all.begin() + 28 * frameBytes));
    // Going from 26 to 28 needs two more decodes, with both frames in the group that starts at 24.
    EXPECT_EQ(dshow::SeekCount(reader, video), back);
    // Across a key frame that decoding has not reached (a frame-threaded decoder reads up to a
    // packet per thread ahead), it seeks.
    ASSERT_EQ(DS_SetPosition(reader, video, 2, 1), S_OK);
    ASSERT_TRUE(Take(reader, video));
    const int early = dshow::SeekCount(reader, video);
    ASSERT_EQ(DS_SetPosition(reader, video, 50, 1), S_OK);
    frame = Take(reader, video);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(std::equal(frame->bytes.begin(), frame->bytes.end(), all.begin() + 50 * frameBytes));
    // Decoding on from frame 2 would cost 48 frames (3 to 50), while the key frame at 48 leaves
    // three (48 to 50), so here the seek is the shorter way.
    EXPECT_GT(dshow::SeekCount(reader, video), early);
}

TEST_F(DSReaderTest, AudioPositionsAreExactToTheSample) {
    const auto path = dir / "tone.wav";
    mediatest::WriteWav(path, 48000, 2, 48000);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    // Covers the very start, one sample after it, and two odd positions further in, so that starts
    // need not fall on a block boundary.
    for (std::int64_t first : {0, 1, 4095, 30001}) {
        ASSERT_EQ(DS_SetPosition(reader, 0, first, 1000), S_OK);
        std::vector<std::uint8_t> got;
        std::int64_t firstTime = -1;
        while (auto block = Take(reader, 0)) {
            // The range may arrive in several blocks; the time of the first one is the time of the
            // requested position.
            if (firstTime < 0)
                firstTime = block->time;
            got.insert(got.end(), block->bytes.begin(), block->bytes.end());
        }
        EXPECT_EQ(got, PatternPcm(first, 1000, 2)) << first;
        // The time is cut to whole 100-ns units: sample 1 lies at 208.33 and is reported as 208,
        // sample 30001 at 6250208.
        EXPECT_EQ(firstTime, first * 10000000 / 48000) << first;
    }
}

TEST_F(DSReaderTest, SegmentArithmetic) {
    // These units are filled in by hand, so the arithmetic is tested without a file.
    dshow::PositionUnits pal;
    pal.frameDuration = 400000;
    pal.frameRate = AVRational{25, 1};
    dshow::PositionUnits ntsc;
    ntsc.frameDuration = 333667;
    ntsc.frameRate = AVRational{30000, 1001};
    const dshow::PositionUnits unknown; // no frame rate: 40 ms frames
    dshow::PositionUnits audio;
    audio.audio = true;
    audio.sampleRate = 44100;

    struct Case {
        dshow::PositionUnits units;
        std::int64_t position;
        std::int32_t count;
        std::int64_t start;
        std::int64_t stop;
    };
    const std::int64_t end = dshow::kEndOfTime;
    for (const Case& c : {
             Case{pal, 3, 1, 1200000, 1600000},
             Case{pal, 3, 0, 1200000, end},
             Case{pal, 3, -1, 1200000, end},
             Case{unknown, 2, 3, 800000, 2000000},
             // Frame times are exact: 900000 x 1001 / 30000 s, not 900000 x 333667 units.
             Case{ntsc, 900000, 1, 300300000000, 300300333667},
             // Each quotient is truncated: 10^7 / 44100 = 226.757...
             Case{audio, 1, 1, 226, 452},
             Case{audio, 44100, 441, 10000000, 10100000},
             Case{audio, 7, -1, 1587, end},
         }) {
        const dshow::Segment segment = dshow::SegmentFor(c.units, c.position, c.count);
        EXPECT_EQ(segment.start, c.start) << c.position << " " << c.count;
        // For audio the stop is the start plus the count's own truncated length: position 1 with
        // count 1 ends at 226 + 226 = 452, where converting sample 2 directly would give 453. An
        // open end stays kEndOfTime and has nothing added to it.
        EXPECT_EQ(segment.stop, c.stop) << c.position << " " << c.count;
    }
}

TEST_F(DSReaderTest, GetAudioReturnsExactRangesAndContinuesWithoutSeeking) {
    const auto path = dir / "tone.wav";
    mediatest::WriteWav(path, 48000, 2, 48000);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    const int audio = 0;

    // Room for 4000 stereo sample frames of 4 bytes, filled with a marker that shows whether a
    // refused call wrote anything.
    std::vector<std::uint8_t> buffer(4000 * 4, 0xAB);
    std::int32_t written = -1;
    // Too small for the count: refused, nothing written.
    EXPECT_EQ(DS_GetAudio(reader, 100, 1000, buffer.data(), 3999, &written), E_INVALIDARG);
    // Starting from -1 proves that the refusal itself sets the count to 0.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(buffer[0], 0xAB);

    // Starts inside a decoded block.
    ASSERT_EQ(
        DS_GetAudio(reader, 1001, 1500, buffer.data(), static_cast<std::int32_t>(buffer.size()), &written),
        S_OK);
    EXPECT_EQ(written, 1500 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 6000), PatternPcm(1001, 1500, 2));
    // Taken after the first range, so the comparisons below count only the seeks that later calls
    // cause.
    const int seeks = dshow::SeekCount(reader, audio);

    // The adjoining range continues where the first ended, mid-block, without a seek.
    ASSERT_EQ(
        DS_GetAudio(reader, 2501, 3000, buffer.data(), static_cast<std::int32_t>(buffer.size()), &written),
        S_OK);
    // 2501 is 1001 + 1500, the sample right after the first range. The rest of the block that
    // range ended in must have stayed queued for this to match.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + written), PatternPcm(2501, 3000, 2));
    EXPECT_EQ(dshow::SeekCount(reader, audio), seeks);

    // Going back seeks.
    ASSERT_EQ(DS_GetAudio(reader, 10, 20, buffer.data(), static_cast<std::int32_t>(buffer.size()), &written),
              S_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + written), PatternPcm(10, 20, 2));
    EXPECT_GT(dshow::SeekCount(reader, audio), seeks);
}

TEST_F(DSReaderTest, GetAudioOfCompressedAudioMatchesAFullDecode) {
    const auto path = dir / "song.mp3";
    mediatest::WriteMovie(
        path, mediatest::MovieFixture{"mp3", std::nullopt,
                                      mediatest::AudioFixture{"libmp3lame", 44100, 2, 3 * 44100}});
    const std::vector<std::uint8_t> all = DecodeAll(path, DS_MEDIATYPE_Audio);
    // At least the three seconds written, at 4 bytes per sample frame. The decode may be longer,
    // since MP3 codes whole frames.
    ASSERT_GE(all.size(), 3u * 44100u * 4u);

    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    std::vector<std::uint8_t> buffer(20000 * 4);
    std::int32_t written = 0;
    // Far enough in that the half-second lead-in seeks into the file.
    for (std::int32_t first : {80000, 100000, 700, 0}) {
        // 100000 adjoins the range before it (80000 + 20000). The last two go back: 700 is about
        // 16 ms in, nearer to the start than the lead-in is long, and 0 leaves no room for a
        // lead-in at all.
        ASSERT_EQ(DS_GetAudio(reader, first, 20000, buffer.data(), static_cast<std::int32_t>(buffer.size()),
                              &written),
                  S_OK);
        ASSERT_EQ(written, 20000 * 4);
        // Compared with the decoded stream because MP3 is lossy; sample frame n starts at byte 4 x
        // n of the reference.
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), all.begin() + first * 4)) << first;
    }
}

TEST_F(DSReaderTest, AudioForFramesCoversTheFramesDuration) {
    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    // A frame of 40 ms at 48000 Hz spans 1920 sample frames, so two frames need 15360 bytes.
    std::vector<std::uint8_t> buffer(2 * 1920 * 4);
    std::int32_t written = 0;
    ASSERT_EQ(
        DS_GetAudioForFrames(reader, 1, 2, buffer.data(), static_cast<std::int32_t>(buffer.size()), &written),
        S_OK);
    EXPECT_EQ(written, 2 * 1920 * 4);
    // Frame 1 begins at sample 1920, so the expected range is 1920 to 5759.
    EXPECT_EQ(buffer, PatternPcm(1920, 2 * 1920, 2));

    // The audio mode disabled the video; enabling it ends the mode and frames flow again.
    std::int32_t size = 0;
    std::int64_t time = 0;
    // Frames 0 to 2 have not been read, so this failure comes from the disabled stream and not
    // from its end.
    EXPECT_EQ(DS_GetNextFrame(reader, 0, nullptr, 0, &size, &time), E_FAIL);
    ASSERT_EQ(DS_EnableStream(reader, 0, 1), S_OK);
    ASSERT_EQ(DS_SetPosition(reader, 0, 0, 1), S_OK);
    EXPECT_TRUE(Take(reader, 0));
}

TEST_F(DSReaderTest, DisabledStreamsDeliverNothingAndOthersAreUnaffected) {
    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    ASSERT_EQ(DS_EnableStream(reader, 0, 0), S_OK);
    // Only the low byte of the flag counts.
    ASSERT_EQ(DS_EnableStream(reader, 1, 0x100), S_OK);
    EXPECT_FALSE(Take(reader, 1));
    ASSERT_EQ(DS_EnableStream(reader, 1, 1), S_OK);
    std::vector<std::uint8_t> pcm;
    while (auto block = Take(reader, 1))
        pcm.insert(pcm.end(), block->bytes.begin(), block->bytes.end());
    // All 5760 sample frames (3 x 1920) from number 0: the failed read while the stream was
    // disabled used up nothing.
    EXPECT_EQ(pcm, PatternPcm(0, 3 * 1920, 2));
    // Enabling and reading stream 1 must not switch stream 0 back on.
    EXPECT_FALSE(Take(reader, 0));
}

TEST_F(DSReaderTest, StopDropsQueuedSamples) {
    const auto path = dir / "clip.avi";
    mediatest::WriteSmallAvi(path, "rawvideo", false);
    Reader reader(path);
    ASSERT_EQ(reader.Result(), S_OK);
    std::int32_t size = 0;
    std::int64_t time = 0;
    // The peek decodes frame 0 and leaves it in the queue, which gives DS_Stop something to drop.
    ASSERT_EQ(DS_GetNextFrame(reader, 0, nullptr, 0, &size, &time), S_OK);
    EXPECT_EQ(DS_Stop(reader), S_OK);
    auto frame = Take(reader, 0);
    ASSERT_TRUE(frame);
    // Stopping does not rewind: decoding resumes where it stood, so frame 0 is lost and frame 1
    // comes next.
    EXPECT_EQ(frame->time, 400000);
}

TEST_F(DSReaderTest, DamagedFilesEndTheirStreamsWithoutFailingOpenedReaders) {
    const auto path = dir / "clip.avi";
    mediatest::VideoFixture video;
    video.codec = "mjpeg";
    video.frames = 8;
    mediatest::WriteMovie(
        path, mediatest::MovieFixture{"avi", video, mediatest::AudioFixture{"mp2", 48000, 2, 8 * 1920}});
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(path);
    // Scramble the middle of the data and cut the tail off.
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 2; i += 7)
        bytes[i] ^= 0x5A;
    // Keeps the first three quarters. The scrambled stretch ends at the half, so the first third
    // and the part between a half and three quarters keep their bytes.
    bytes.resize(bytes.size() * 3 / 4);
    const auto damaged = dir / "damaged.avi";
    mediatest::WriteBytes(damaged, bytes);

    Reader reader(damaged);
    // The damage starts a third of the way in, behind the headers at the front of the file, so
    // opening must still succeed and describe both streams.
    ASSERT_EQ(reader.Result(), S_OK);
    ASSERT_EQ(DS_GetStreamCount(reader), 2);
    for (int stream = 0; stream < DS_GetStreamCount(reader); ++stream) {
        int taken = 0;
        // How many samples survive is left open; the bound only keeps a reader that never ends
        // from hanging the test, and the check below reports that case.
        while (Take(reader, stream) && taken < 1000)
            ++taken;
        EXPECT_LT(taken, 1000);
        std::int32_t size = 0;
        std::int64_t time = 0;
        // The failure has to last: asking again after the end must not start delivering samples.
        EXPECT_EQ(DS_GetNextFrame(reader, stream, nullptr, 0, &size, &time), E_FAIL);
    }
}

} // namespace
