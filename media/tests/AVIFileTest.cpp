// The AVI reader with uncompressed video and PCM audio: what it reports, the pixel layouts it
// reads, its read contracts and status rules, and streams that outlive their reader.
#include "AVITestFiles.h"
#include "TestMedia.h"

#include "avi/AVIFile.h"
#include "shim/MediaPaths.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <thread>

using namespace kstw::media;
using namespace avitest;

namespace {

// Colour of pixel (x, y) of frame f in the hand-built files, as B, G, R, A.
std::array<std::uint8_t, 4> Pixel(int x, int y, int f) {
    // The frame number enters blue alone, so frames of one size differ in their blue bytes and
    // nowhere else. Alpha is 200 - x, which never equals the 255 filled in for sources without
    // alpha. Pixel (2, 1) of frame 3 is 23, 21, 103, 198. The casts wrap modulo 256, so much
    // larger pictures would repeat colours.
    return {static_cast<std::uint8_t>(10 * x + f), static_cast<std::uint8_t>(20 * y + 1),
            static_cast<std::uint8_t>(100 + x + y), static_cast<std::uint8_t>(200 - x)};
}

// One uncompressed frame as stored: bottom-up unless topDown, DIB rows padded to 4 bytes unless
// packed.
Bytes StoredFrame(int width, int height, int bits, int f, bool topDown, bool packed) {
    const int bytesPerPixel = bits / 8;
    const int row = width * bytesPerPixel;
    // Rounds the row up to a multiple of 4. At width 5 and 24 bits a row is 15 bytes and the
    // stride 16; at width 4 the row is 12 bytes and needs no padding.
    const int stride = packed ? row : (row + 3) / 4 * 4;
    // Padding bytes keep the fill value 0x5A, so a reader that took them for pixels would give a
    // frame that differs from ExpectedFrame.
    Bytes frame(static_cast<std::size_t>(stride * height), 0x5A);
    for (int y = 0; y < height; ++y) {
        // Bottom-up storage puts picture row 0 last: with height 3, y = 0 goes to stored row 2 and
        // y = 2 to stored row 0.
        const int storedRow = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const auto p = Pixel(x, y, f);
            // Copies the first 3 or 4 bytes of the pixel, so 24-bit frames simply lose the alpha.
            // Pixel gives four bytes, so depths above 32 would read past its array.
            std::memcpy(frame.data() + storedRow * stride + x * bytesPerPixel, p.data(),
                        static_cast<std::size_t>(bytesPerPixel));
        }
    }
    return frame;
}

// What GetFrame should give: packed rows, top row first, 3 (B, G, R) or 4 bytes (B, G, R, A) per
// pixel; A is 255 unless the source has it.
Bytes ExpectedFrame(int width, int height, int sourceBits, int f, int channels) {
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = Pixel(x, y, f);
            out.insert(out.end(), p.begin(), p.begin() + 3);
            // A 32-bit source must hand its own alpha through, while a 24-bit source has none and
            // gets 255.
            if (channels == 4)
                out.push_back(sourceBits == 32 ? p[3] : 255);
        }
    return out;
}

// A negative height goes into the bitmap header unchanged and marks the rows as stored top-down.
// The frame rate is rate / scale, so the defaults give 25 frames per second. None of the values is
// checked here, which lets StatusRules build headers that must be refused.
AviStreamFixture VideoStreamFixture(int width, int height, int bits, std::uint32_t compression = 0,
                                    std::uint32_t rate = 25, std::uint32_t scale = 1) {
    return {"vids", "", scale,
            rate,   0,  BitmapHeader(width, height, static_cast<std::uint16_t>(bits), compression)};
}

AviStreamFixture PcmStreamFixture(std::uint16_t channels = 2, std::uint32_t rate = 48000,
                                  std::uint16_t bits = 16) {
    // One sample frame across all channels: 2 channels of 16 bits make 4 bytes. The stream header
    // counts in these blocks, with scale 4 and rate 192000 by default, so that rate / scale is
    // again the 48000 Hz sample rate.
    const auto block = static_cast<std::uint16_t>(channels * bits / 8);
    return {"auds", "", block, rate * block, block, WaveFormat(1, channels, rate, bits, block)};
}

// Each test gets a fixture of its own and with it a fresh dir_. GoogleTest destroys the fixture
// after the test body has ended, so readers and streams held in the body's local variables are
// gone before dir_ is.
class AVIFileTest : public ::testing::Test {
protected:
    // Writes the bytes and opens them with a fresh reader.
    std::unique_ptr<AVIFile> Open(const Bytes& bytes, const std::string& name = "clip.avi") {
        // The same name writes the same path again. A test that keeps one reader open while it
        // opens another file passes a second name, as the "leading.avi" case does.
        const auto path = dir_ / name;
        mediatest::WriteBytes(path, bytes);
        return OpenPath(path);
    }
    std::unique_ptr<AVIFile> OpenPath(const std::filesystem::path& path) {
        auto reader = std::make_unique<AVIFile>(shim::WidePath(path), shim::WidePath(dir_.Path()));
        // Open returns nothing that is checked here; the outcome is in Status(). A file that
        // cannot be opened still gives a non-null reader, which the status tests depend on.
        reader->Open();
        return reader;
    }
    static KtVideoStreamPtr Video(const AVIFile& reader) {
        // The cast gives null if the stream is not of the video class, so tests that dereference
        // the result depend on the file having opened with such a stream. The returned pointer
        // shares ownership, so the stream object can outlive the reader.
        return std::dynamic_pointer_cast<KtAbstractVideoStream>(reader.FindStream(StreamVideo));
    }
    static KtAudioStreamPtr Audio(const AVIFile& reader) {
        return std::dynamic_pointer_cast<KtAbstractAudioStream>(reader.FindStream(StreamAudio));
    }
    // Reads one frame in either of two ways. Without result, anything but kMediaOk is a test
    // failure; with result, the code is handed to the caller to judge, which is how the tests ask
    // for frames that must fail. The returned bytes are meaningful after success alone.
    static Bytes Frame(KtAbstractVideoStream& video, int frame, KtImageChannels channels,
                       int* result = nullptr) {
        // Filled with 0xCC so that bytes GetFrame leaves unwritten show up when the frame is
        // compared.
        Bytes out(static_cast<std::size_t>(video.FrameBufferSize(channels)), 0xCC);
        // Starts at -1, which no buffer size equals, so a successful call that leaves the count
        // unset fails the check below.
        int written = -1;
        const int got =
            video.GetFrame(frame, channels, out.data(), static_cast<int>(out.size()), &written, 0);
        if (result != nullptr) {
            *result = got;
        } else {
            // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
            // function that returns a value.
            EXPECT_EQ(got, kMediaOk) << "frame " << frame;
        }
        if (got == kMediaOk) {
            EXPECT_EQ(written, static_cast<int>(out.size()));
        }
        return out;
    }

    mediatest::ScratchDir dir_;
};

} // namespace

TEST_F(AVIFileTest, ReadsUncompressedVideoAndPCMWrittenByFFmpeg) {
    mediatest::WriteSmallAvi(dir_ / "small.avi");
    const auto reader = OpenPath(dir_ / "small.avi");
    ASSERT_EQ(reader->Status(), kMediaOk);
    EXPECT_EQ(reader->Type(), FileTypeAVI);
    ASSERT_EQ(reader->Streams().size(), 2u);
    EXPECT_EQ(reader->Streams()[0]->Type(), StreamVideo);
    EXPECT_EQ(reader->Streams()[1]->Type(), StreamAudio);

    const auto video = Video(*reader);
    EXPECT_EQ(video->Width(), 16);
    EXPECT_EQ(video->Height(), 16);
    EXPECT_EQ(video->FrameCount(), 3);
    EXPECT_EQ(video->FrameRate(), 25.0);
    EXPECT_EQ(video->Codec(), VideoUncompressed);
    EXPECT_EQ(video->CodecInfo()->Name(), "Uncompressed");
    EXPECT_EQ(video->CodecInfo()->BitRate(), 0.0);
    EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{4, 3}));
    EXPECT_EQ(video->PixelAspectRatio(), 1.0);
    EXPECT_EQ(video->Fields(), FieldsProgressive);
    EXPECT_EQ(video->PixelBitCount(), 24);
    EXPECT_EQ(video->PixelChannelOrder(), BGR);
    for (int f = 0; f < 3; ++f) {
        const Bytes bgr = Frame(*video, f, ThreeChannels);
        const Bytes bgra = Frame(*video, f, FourChannels);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const mediatest::Rgb c = mediatest::PatternPixel(x, y, f);
                // Row-major pixel index in a packed 16-pixel-wide picture: pixel (3, 2) is number
                // 35 and starts at byte 105 of the three-channel buffer and at byte 140 of the
                // four-channel one.
                const std::size_t i = static_cast<std::size_t>(y * 16 + x);
                ASSERT_EQ(bgr[i * 3], c.b) << x << "," << y;
                ASSERT_EQ(bgr[i * 3 + 1], c.g);
                ASSERT_EQ(bgr[i * 3 + 2], c.r);
                ASSERT_EQ(bgra[i * 4], c.b);
                ASSERT_EQ(bgra[i * 4 + 3], 255);
            }
    }

    const auto audio = Audio(*reader);
    EXPECT_EQ(audio->Codec(), AudioPCM);
    EXPECT_EQ(audio->CodecInfo()->Name(), "Uncompressed PCM");
    EXPECT_EQ(audio->SampleRate(), 48000u);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    // At 25 frames per second and 48000 Hz each frame has 1920 samples beside it, so three frames
    // have 5760, which last the 0.120 s expected below.
    EXPECT_EQ(audio->SampleCount(), 3u * 1920u);
    EXPECT_EQ(audio->DurationTimeCode(), "00:00:00.120");
    std::vector<std::int16_t> pcm(2 * 1000);
    int read = 0;
    // Positions and counts are in sample frames, the buffer size in bytes: 1000 sample frames of
    // two 16-bit channels fill exactly 4000 bytes. Starting at 2500 shows that the position is
    // honoured, since the pattern is compared from that sample on.
    ASSERT_EQ(audio->GetSamples(2500, 1000, reinterpret_cast<std::uint8_t*>(pcm.data()), 4000, &read),
              kMediaOk);
    EXPECT_EQ(read, 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(pcm[static_cast<std::size_t>(2 * i)], mediatest::PatternSample(2500 + i, 0)) << i;
        ASSERT_EQ(pcm[static_cast<std::size_t>(2 * i + 1)], mediatest::PatternSample(2500 + i, 1)) << i;
    }
}

TEST_F(AVIFileTest, UncompressedLayoutsComeOutTopDownAndPacked) {
    // The cases vary row order, padding and depth separately. The packed one stores 30 bytes for 5
    // x 2 pixels, where padded rows would take 32, so the reader cannot assume the padded stride
    // for every file.
    const struct {
        const char* name;
        int width, height, bits;
        bool topDown, packed;
    } layouts[] = {
        {"24-bit bottom-up", 4, 3, 24, false, false},
        {"24-bit bottom-up, width 5 with DIB row padding", 5, 3, 24, false, false},
        {"24-bit top-down, width 5 with packed rows", 5, 2, 24, true, true},
        {"32-bit bottom-up", 3, 4, 32, false, false},
        {"32-bit top-down", 3, 1, 32, true, false},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        std::vector<DataChunk> chunks;
        for (int f = 0; f < 2; ++f)
            chunks.push_back({0, "db", StoredFrame(l.width, l.height, l.bits, f, l.topDown, l.packed)});
        // The sign of the header's height carries the row order, while the stream must report the
        // height as a positive number, as checked below.
        const auto reader = Open(
            BuildAvi({VideoStreamFixture(l.width, l.topDown ? -l.height : l.height, l.bits)}, chunks).bytes);
        ASSERT_EQ(reader->Status(), kMediaOk);
        const auto video = Video(*reader);
        EXPECT_EQ(video->Height(), l.height);
        EXPECT_EQ(video->PixelBitCount(), l.bits);
        EXPECT_EQ(video->PixelChannelOrder(), l.bits == 32 ? BGRA : BGR);
        // The output has no row padding: 5 x 3 pixels take 45 bytes here although the stored frame
        // takes 48.
        EXPECT_EQ(video->FrameBufferSize(ThreeChannels), 3 * l.width * l.height);
        // Frame 1 is asked for first, so the result cannot depend on reading the frames in file
        // order.
        for (int f : {1, 0}) {
            EXPECT_EQ(Frame(*video, f, ThreeChannels), ExpectedFrame(l.width, l.height, l.bits, f, 3));
            EXPECT_EQ(Frame(*video, f, FourChannels), ExpectedFrame(l.width, l.height, l.bits, f, 4));
        }
    }
}

TEST_F(AVIFileTest, DepthsOtherThan24And32AreNotDecoded) {
    for (int bits : {8, 16}) {
        // The 64-byte chunks are large enough for 4 x 4 pixels at either depth (16 and 32 bytes),
        // so a short chunk cannot be the reason for the failure. The file itself opens with
        // kMediaOk, and the refusal comes with each GetFrame call.
        const auto reader = Open(
            BuildAvi({VideoStreamFixture(4, 4, bits)}, {{0, "db", Bytes(64, 1)}, {0, "db", Bytes(64, 2)}})
                .bytes);
        ASSERT_EQ(reader->Status(), kMediaOk) << bits;
        const auto video = Video(*reader);
        for (int f = 0; f < 2; ++f)
            for (KtImageChannels channels : {ThreeChannels, FourChannels}) {
                int result = 0;
                Frame(*video, f, channels, &result);
                EXPECT_EQ(result, kMediaUnexpected) << bits;
            }
    }
}

TEST_F(AVIFileTest, AnEmptyFrameChunkRepeatsThePreviousFrame) {
    const auto reader =
        Open(BuildAvi({VideoStreamFixture(2, 2, 24)}, {{0, "db", StoredFrame(2, 2, 24, 0, false, false)},
                                                       {0, "db", {}},
                                                       {0, "db", {}},
                                                       {0, "db", StoredFrame(2, 2, 24, 3, false, false)}})
                 .bytes);
    const auto video = Video(*reader);
    // The empty chunks count as frames, which keeps later frames at their place in time. Frame 2
    // has to go back over two of them to reach the picture of frame 0.
    ASSERT_EQ(video->FrameCount(), 4);
    EXPECT_EQ(Frame(*video, 1, FourChannels), ExpectedFrame(2, 2, 24, 0, 4));
    EXPECT_EQ(Frame(*video, 2, ThreeChannels), ExpectedFrame(2, 2, 24, 0, 3));
    EXPECT_EQ(Frame(*video, 3, ThreeChannels), ExpectedFrame(2, 2, 24, 3, 3));

    // With nothing before it there is nothing to repeat.
    const auto leading = Open(BuildAvi({VideoStreamFixture(2, 2, 24)},
                                       {{0, "db", {}}, {0, "db", StoredFrame(2, 2, 24, 1, false, false)}})
                                  .bytes,
                              "leading.avi");
    // Set to kMediaOk's rival only by the call: passing the address keeps Frame from reporting the
    // expected failure itself. The unreadable first frame must not spoil the one after it.
    int result = 0;
    Frame(*Video(*leading), 0, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaFrameUnreadable);
    EXPECT_EQ(Frame(*Video(*leading), 1, ThreeChannels), ExpectedFrame(2, 2, 24, 1, 3));
}

TEST_F(AVIFileTest, AChunkLongerThanAFrameGivesItsFirstFrame) {
    // Some writers round chunks up; the rows start at the chunk's first byte all the same.
    Bytes padded = StoredFrame(5, 2, 24, 0, false, false);
    // The 32 stored bytes grow to 132, more than four frames' worth. The reader therefore cannot
    // derive the row stride from the chunk length alone, nor count rows back from the chunk's end,
    // where it would meet the 0xEE bytes.
    padded.resize(padded.size() + 100, 0xEE);
    const auto reader = Open(BuildAvi({VideoStreamFixture(5, 2, 24)}, {{0, "db", padded}}).bytes);
    EXPECT_EQ(Frame(*Video(*reader), 0, FourChannels), ExpectedFrame(5, 2, 24, 0, 4));
}

TEST_F(AVIFileTest, ChunksTheFileDoesNotHoldWhollyAreNotRead) {
    // The argument checks of GetFrame and GetSamples are in ReaderContractTest, for every reader.
    const auto reader =
        Open(BuildAvi({VideoStreamFixture(4, 2, 24)},
                      {{0, "db", StoredFrame(4, 2, 24, 0, false, false)}, {0, "db", Bytes(10, 1)}})
                 .bytes);
    const auto video = Video(*reader);
    Bytes buffer(64, 0);
    // A 4 x 2 frame of 24 bits needs 24 bytes and this chunk has 10. It is not empty, so it does
    // not count as a repeat of frame 0.
    EXPECT_EQ(video->GetFrame(1, ThreeChannels, buffer.data(), 64, nullptr, 0), kMediaFrameUnreadable)
        << "a chunk shorter than a frame";
    // A buffer of exactly one frame, 4 x 2 x 3 = 24 bytes, is enough.
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, buffer.data(), 24, nullptr, 0), kMediaOk);

    // 10 sample frames of 4 bytes in chunks of 6 and 4; then a chunk the index places outside the file.
    AviLayout layout = BuildAvi({PcmStreamFixture()},
                                {{0, "wb", Bytes(24, 1)}, {0, "wb", Bytes(16, 2)}, {0, "wb", Bytes(8, 3)}});
    // Skips the 'idx1' tag and size (8 bytes) and two 16-byte entries, then changes the offset
    // field, 8 bytes into the third entry. Its length field stays as it was, so the sample count
    // is still (24 + 16 + 8) / 4 = 12.
    Patch32(layout.bytes, Find(layout.bytes, "idx1") + 8 + 2 * 16 + 8, 0x7FFFFF00u);
    const auto sound = Open(layout.bytes);
    ASSERT_EQ(sound->Status(), kMediaOk);
    const auto audio = Audio(*sound);
    ASSERT_EQ(audio->SampleCount(), 12u);
    // Sample 9 is readable, but sample 10 lies in the misplaced chunk, and the whole request fails
    // instead of returning one sample.
    EXPECT_EQ(audio->GetSamples(9, 2, buffer.data(), 64, nullptr), kMediaAudioUnreadable);
    int read = -1;
    // Samples 4 and 5 end the first chunk and give eight bytes of 1; samples 6 to 9 are the whole
    // second chunk and give sixteen bytes of 2.
    ASSERT_EQ(audio->GetSamples(4, 6, buffer.data(), 24, &read), kMediaOk); // across two chunks
    EXPECT_EQ(read, 6);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 24),
              (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST_F(AVIFileTest, StatusRules) {
    const Bytes frame = StoredFrame(2, 2, 24, 0, false, false);
    const std::vector<DataChunk> oneFrame{{0, "db", frame}};
    const auto withVideo = [&](AviStreamFixture spec) { return BuildAvi({spec}, oneFrame).bytes; };
    // The video beside the audio is well formed, so the audio format alone decides the status: one
    // bad stream is enough to refuse the whole file.
    const auto withAudio = [&](Bytes format) {
        return BuildAvi({VideoStreamFixture(2, 2, 24), {"auds", "", 1, 8000, 0, format}},
                        {{0, "db", frame}, {1, "wb", Bytes(8, 0)}})
            .bytes;
    };
    Bytes notAvi = withVideo(VideoStreamFixture(2, 2, 24));
    // Offset 8 holds the form type, after the 'RIFF' tag and the size, so the file stays RIFF but
    // is no longer an AVI.
    Patch32(notAvi, 8, Code("AVIX"));
    AviStreamFixture shortFormat = VideoStreamFixture(2, 2, 24);
    shortFormat.format.resize(39);
    AviStreamFixture noFormat = VideoStreamFixture(2, 2, 24);
    noFormat.format.clear();

    // INT_MIN is listed because it has no positive counterpart to serve as a height. 40000 x 40000
    // x 4 is 6.4 billion, beyond int but harmless in 64 bits. 1694498818 x 1869377656 x 4 is about
    // 1.27e19, beyond the signed 64-bit limit of about 9.22e18, so a limit tested after
    // multiplying could be passed by a wrapped value. A rate of 24 / 4294967292 is positive yet
    // rounds to 0.00.
    const struct {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"not RIFF 'AVI '", notAvi, kMediaCannotOpen},
        {"no video or audio stream",
         BuildAvi({{"txts", "", 1, 1, 0, Bytes(4, 0)}}, {{0, "tx", Bytes(2, 0)}}).bytes, kMediaCannotOpen},
        {"no index, frames in 'movi'",
         BuildAvi({VideoStreamFixture(2, 2, 24), PcmStreamFixture()}, oneFrame, IndexKind::None).bytes,
         kMediaOk},
        {"no index and no frame or block",
         BuildAvi({VideoStreamFixture(2, 2, 24), PcmStreamFixture()}, {}, IndexKind::None).bytes,
         kMediaUnsupported},
        {"video format shorter than 40 bytes", withVideo(shortFormat), kMediaCannotOpen},
        {"video without 'strf'", withVideo(noFormat), kMediaCannotOpen},
        {"width 0", withVideo(VideoStreamFixture(0, 2, 24)), kMediaCannotOpen},
        {"height 0", withVideo(VideoStreamFixture(2, 0, 24)), kMediaCannotOpen},
        {"height INT_MIN", withVideo(VideoStreamFixture(2, INT_MIN, 24)), kMediaCannotOpen},
        {"4 x width x height beyond int", withVideo(VideoStreamFixture(40000, 40000, 24)), kMediaCannotOpen},
        // Sizes whose 64-bit product overflows before any comparison could catch it.
        {"0x7FFFFFFF x 0x7FFFFFFF", withVideo(VideoStreamFixture(0x7FFFFFFF, 0x7FFFFFFF, 24)),
         kMediaCannotOpen},
        {"0x7FFFFFFF x -0x7FFFFFFF (top-down)", withVideo(VideoStreamFixture(0x7FFFFFFF, -0x7FFFFFFF, 32)),
         kMediaCannotOpen},
        {"1694498818 x 1869377656", withVideo(VideoStreamFixture(1694498818, 1869377656, 24)),
         kMediaCannotOpen},
        {"compressed 0x7FFFFFFF x 0x7FFFFFFF",
         withVideo(VideoStreamFixture(0x7FFFFFFF, 0x7FFFFFFF, 24, Code("XVID"))), kMediaCannotOpen},
        {"dwScale 0", withVideo(VideoStreamFixture(2, 2, 24, 0, 25, 0)), kMediaCannotOpen},
        {"dwRate 0", withVideo(VideoStreamFixture(2, 2, 24, 0, 0, 1)), kMediaCannotOpen},
        {"a rate that rounds to 0.00", withVideo(VideoStreamFixture(2, 2, 24, 0, 24, 0xFFFFFFFCu)),
         kMediaCannotOpen},
        {"audio format of 14 bytes", withAudio(Bytes(14, 1)), kMediaCannotOpen},
        {"audio format of 17 bytes", withAudio(Bytes(17, 1)), kMediaCannotOpen},
        {"PCM with 0 channels", withAudio(WaveFormat(1, 0, 8000, 16, 4)), kMediaCannotOpen},
        {"PCM at rate 0", withAudio(WaveFormat(1, 2, 0, 16, 4)), kMediaCannotOpen},
        {"PCM of 4 bits", withAudio(WaveFormat(1, 2, 8000, 4, 1)), kMediaCannotOpen},
        {"PCM of 12 bits", withAudio(WaveFormat(1, 2, 8000, 12, 4)), kMediaCannotOpen},
        {"PCM block size 0", withAudio(WaveFormat(1, 2, 8000, 16, 0)), kMediaCannotOpen},
        {"PCM block size not one sample frame", withAudio(WaveFormat(1, 2, 8000, 16, 8)), kMediaCannotOpen},
        {"good video and PCM", withAudio(WaveFormat(1, 2, 8000, 16, 4)), kMediaOk},
        {"video only", withVideo(VideoStreamFixture(2, 2, 24)), kMediaOk},
    };
    // Every case overwrites the same clip.avi. The reader is a temporary that is destroyed at the
    // end of its statement, so no earlier reader still holds the file when the next case is
    // written.
    for (const auto& c : cases)
        EXPECT_EQ(Open(c.bytes)->Status(), c.status) << c.name;
    EXPECT_EQ(OpenPath(dir_ / "missing.avi")->Status(), kMediaCannotOpen);
}

TEST_F(AVIFileTest, FrameRateIsRoundedToTwoDecimals) {
    // 30000 / 1001 is 29.97003 and becomes 29.97; 24000 / 1001 is 23.97602 and becomes 23.98. The
    // comparison is exact, so the reader must return the very double nearest to the two-decimal
    // value.
    const struct {
        std::uint32_t rate, scale;
        double fps;
    } rates[] = {{30000, 1001, 29.97}, {24000, 1001, 23.98}, {25, 1, 25.0}, {2997, 100, 29.97}, {1, 3, 0.33}};
    for (const auto& r : rates) {
        const auto reader = Open(BuildAvi({VideoStreamFixture(2, 2, 24, 0, r.rate, r.scale)},
                                          {{0, "db", StoredFrame(2, 2, 24, 0, false, false)}})
                                     .bytes);
        EXPECT_EQ(Video(*reader)->FrameRate(), r.fps) << r.rate << "/" << r.scale;
    }
}

TEST_F(AVIFileTest, AFrameCountBeyondIntIsClamped) {
    // Read natively, and handed to the decoding library (RLE), whose dropped-frame rule walks back
    // over empty chunks: a frame the index cannot place is unreadable at once in both, where the
    // walk stepped through two billion frames of a damaged index.
    for (const std::uint32_t compression : {0u, 2u}) {
        SCOPED_TRACE(compression);
        AviLayout layout = BuildAvi({VideoStreamFixture(2, 2, 24, compression)},
                                    {{0, "db", StoredFrame(2, 2, 24, 0, false, false)},
                                     {0, "db", StoredFrame(2, 2, 24, 1, false, false)}},
                                    IndexKind::OpenDML, 2);
        // Two super entries of 0xFFFFFFFF frames each.
        const std::size_t indx = Find(layout.bytes, "indx") + 8;
        // Super index entries start 24 bytes into the chunk's data and take 16 bytes each, with
        // the frame count in the last 4. The two counts add up to 8589934590, which must come out
        // as INT_MAX and not as a wrapped number.
        Patch32(layout.bytes, indx + 24 + 12, 0xFFFFFFFFu);
        Patch32(layout.bytes, indx + 40 + 12, 0xFFFFFFFFu);
        const auto reader = Open(layout.bytes);
        ASSERT_EQ(reader->Status(), kMediaOk);
        const auto video = Video(*reader);
        EXPECT_EQ(video->FrameCount(), INT_MAX);
        // StoredFrame writes raw pixels, which are not RLE data, so the picture is compared in the
        // uncompressed case alone.
        if (compression == 0) {
            EXPECT_EQ(Frame(*video, 0, ThreeChannels), ExpectedFrame(2, 2, 24, 0, 3));
        }
        int result = 0;
        Frame(*video, 1, ThreeChannels, &result); // promised by the super entry, missing from its ix
        EXPECT_EQ(result, kMediaFrameUnreadable);
        // The last frame number that FrameCount allows, and so the longest way back for anything
        // that searches earlier frames one by one.
        Frame(*video, INT_MAX - 1, ThreeChannels, &result);
        EXPECT_EQ(result, kMediaFrameUnreadable);
    }
}

TEST_F(AVIFileTest, StreamsKeptPastCloseAnswerNotOpen) {
    mediatest::WriteSmallAvi(dir_ / "small.avi");
    KtAbstractMediaFile* file = nullptr;
    ASSERT_EQ(KtMediaFileCreate(shim::WidePath(dir_ / "small.avi").c_str(), &file), kMediaOk);
    ASSERT_NE(file, nullptr);
    // Creating the file object does not open it; the caller must call Open before asking for
    // streams, and give the object back with KtMediaFileRelease.
    EXPECT_EQ(file->Status(), kMediaClosed);
    file->Open();
    ASSERT_EQ(file->Status(), kMediaOk);
    auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
    auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(file->FindStream(StreamAudio));

    // Sleep cuts off the streams handed out so far. Wake reopens the file, but the old stream
    // objects stay unusable, so callers must fetch new ones with FindStream, as done for fresh.
    file->Sleep();
    Bytes buffer(16 * 16 * 4);
    EXPECT_EQ(video->GetFrame(0, FourChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
              kMediaNotOpen);
    EXPECT_EQ(audio->GetSamples(0, 1, buffer.data(), 4, nullptr), kMediaNotOpen);
    EXPECT_EQ(file->Wake(), kMediaOk);
    auto fresh = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
    EXPECT_EQ(fresh->GetFrame(0, FourChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
              kMediaOk);
    EXPECT_EQ(video->GetFrame(0, FourChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
              kMediaNotOpen);

    EXPECT_EQ(KtMediaFileRelease(file), kMediaOk);
    // The shared pointer keeps the stream object alive after the file is released, so the call
    // still returns a status instead of reaching freed memory.
    EXPECT_EQ(fresh->GetFrame(0, FourChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
              kMediaNotOpen);
    EXPECT_EQ(audio->GetSamples(0, 1, buffer.data(), 4, nullptr), kMediaNotOpen);
}

TEST_F(AVIFileTest, StreamsReadOnDifferentThreadsAtOnce) {
    // The video and audio of one file share its handle; positional reads keep them apart.
    std::vector<DataChunk> chunks;
    for (int f = 0; f < 40; ++f) {
        chunks.push_back({0, "db", StoredFrame(8, 8, 24, f, false, false)});
        // 400 bytes are 100 sample frames of 4 bytes, all with the value f, so block f covers
        // samples 100 * f to 100 * f + 99 and any mix-up with another chunk is visible.
        chunks.push_back({1, "wb", Bytes(400, static_cast<std::uint8_t>(f))});
    }
    const auto reader = Open(
        BuildAvi({VideoStreamFixture(8, 8, 24), PcmStreamFixture()}, chunks, IndexKind::OpenDML, 4).bytes);
    const auto video = Video(*reader);
    const auto audio = Audio(*reader);
    bool videoOk = true;
    // Each thread writes its own flag, and the flags are read after join. Keep fatal assertions
    // out of the stretch from here to join: an early return would destroy a joinable std::thread,
    // which ends the process.
    std::thread pictures([&] {
        for (int round = 0; round < 20; ++round)
            for (int f = 39; f >= 0; --f) {
                Bytes out(8 * 8 * 3);
                // Once a read has failed, && skips the remaining ones, so the flag stays false and
                // a later good frame cannot hide the failure.
                videoOk = videoOk &&
                          video->GetFrame(f, ThreeChannels, out.data(), static_cast<int>(out.size()), nullptr,
                                          0) == kMediaOk &&
                          out == ExpectedFrame(8, 8, 24, f, 3);
            }
    });
    bool audioOk = true;
    for (int round = 0; round < 20; ++round)
        for (int block = 0; block < 40; ++block) {
            Bytes out(400);
            audioOk = audioOk && audio->GetSamples(block * 100, 100, out.data(), 400, nullptr) == kMediaOk &&
                      out == Bytes(400, static_cast<std::uint8_t>(block));
        }
    // Must come before the checks and before the captured locals go out of scope; it also makes
    // the thread's last write to videoOk visible here.
    pictures.join();
    EXPECT_TRUE(videoOk);
    EXPECT_TRUE(audioOk);
}
