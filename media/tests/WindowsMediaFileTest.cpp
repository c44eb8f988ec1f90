// The Windows Media reader end to end: files written by FFmpeg's own ASF muxer and WMV/WMA
// encoders, opened through KtMediaFileCreate.
#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "shim/MediaPaths.h"
#include "wm/WindowsMediaFile.h"

#include "TestMedia.h"
#include "WidePath.h"

#include <codec/FFmpegHandles.h>
#include <wintypes/MediaRecords.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace kstw::media;

namespace {

constexpr int kWidth = 18; // 54-byte rows: not a multiple of four
constexpr int kHeight = 14;
constexpr int kFrames = 30; // key frames at 0, 12 and 24

using mediatest::Wide;

// The picture size stays fixed because DistanceFromPattern assumes it. An aspect of 0:0 stands for
// a file without aspect attributes.
mediatest::VideoFixture Wmv(int frames = kFrames, int aspectNum = 0, int aspectDen = 0) {
    mediatest::VideoFixture video;
    video.codec = "wmv2";
    video.width = kWidth;
    video.height = kHeight;
    video.frames = frames;
    video.aspectNum = aspectNum;
    video.aspectDen = aspectDen;
    return video;
}

// The default of 22050 samples a channel is half a second of stereo sound.
mediatest::AudioFixture Wma(int samples = 22050) {
    return mediatest::AudioFixture{"wmav2", 44100, 2, samples};
}

// The reader and the folder its decoded audio goes to.
struct Opened {
    // Owned by this struct. The destructor also runs when an ASSERT leaves the test early, so the
    // file is released before the scratch folder declared above it goes away.
    KtAbstractMediaFile* file = nullptr;
    ~Opened() { KtMediaFileRelease(file); }
    // Gives access to Indexed(), which the tests ask of the concrete reader. The result is null
    // for a reader of another kind.
    WindowsMediaFile* wm() const { return dynamic_cast<WindowsMediaFile*>(file); }
};

// Fills a reference instead of returning a value, because ASSERT macros need a void function. The
// outcome of Open() is not checked here: tests of refused files use this helper too and look at
// Status() themselves.
void OpenFile(const std::filesystem::path& path, const std::filesystem::path& temp, Opened& opened) {
    ASSERT_EQ(KtMediaFileCreate(Wide(path).c_str(), &opened.file, Wide(temp).c_str()), kMediaOk);
    ASSERT_EQ(opened.file->Type(), FileTypeWindowsMedia);
    opened.file->Open();
}

// Null when the file has no video stream. The returned pointer shares ownership, so a test can
// keep a stream longer than its reader.
std::shared_ptr<KtAbstractVideoStream> Video(const KtAbstractMediaFile& file) {
    return std::dynamic_pointer_cast<KtAbstractVideoStream>(file.FindStream(StreamVideo));
}

std::shared_ptr<KtAbstractAudioStream> Audio(const KtAbstractMediaFile& file) {
    return std::dynamic_pointer_cast<KtAbstractAudioStream>(file.FindStream(StreamAudio));
}

// Looks at the folder itself, not at subfolders. Calling rfind with position 0 tries a match at
// the start of the name alone, which makes it a prefix test.
std::vector<std::filesystem::path> TempFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("KtM", 0) == 0)
            found.push_back(entry.path());
    return found;
}

// Uses EXPECT rather than ASSERT because it returns a value; after a failed read the caller still
// gets a buffer of full size.
std::vector<std::uint8_t> Frame(KtAbstractVideoStream& video, int frame, KtImageChannels channels) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(video.FrameBufferSize(channels)));
    // Starts at a value no buffer size can have, so a GetFrame that leaves it untouched fails the
    // comparison below.
    int written = -1;
    EXPECT_EQ(video.GetFrame(frame, channels, buffer.data(), static_cast<int>(buffer.size()), &written, 0),
              kMediaOk)
        << "frame " << frame;
    EXPECT_EQ(written, static_cast<int>(buffer.size()));
    return buffer;
}

// Mean difference of a packed B, G, R frame from the test pattern's frame number pattern.
double DistanceFromPattern(const std::vector<std::uint8_t>& bgr, int pattern) {
    // The result is in colour levels, from 0 for an exact match up to 255, because the sum is
    // divided by the 18 x 14 x 3 = 756 values that were compared.
    double sum = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const mediatest::Rgb c = mediatest::PatternPixel(x, y, pattern);
            // Rows follow each other without padding, so pixel (2, 1) starts at byte (1 * 18 + 2)
            // * 3 = 60.
            const std::uint8_t* p = bgr.data() + (y * kWidth + x) * 3;
            sum += std::abs(p[0] - c.b) + std::abs(p[1] - c.g) + std::abs(p[2] - c.r);
        }
    return sum / (kWidth * kHeight * 3);
}

// Tells which frame a picture really shows, so a reader that returns a neighbouring frame is
// caught even though the lossy codec rules out an exact comparison. On a tie the lower number
// wins.
int ClosestPattern(const std::vector<std::uint8_t>& bgr) {
    int best = -1;
    // Larger than any possible distance, so pattern 0 is accepted as the first candidate.
    double bestDistance = 1e9;
    for (int pattern = 0; pattern < kFrames; ++pattern) {
        const double distance = DistanceFromPattern(bgr, pattern);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = pattern;
        }
    }
    return best;
}

// Every sample of the file's first audio stream, decoded by FFmpeg directly and converted to
// interleaved signed 16-bit.
std::vector<std::uint8_t> DecodeAllAudio(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty result, which the caller asserts against before
    // comparing.
    const codec::FormatContextPtr input = codec::OpenLocalInput(path.string());
    if (!input)
        return {};
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodecParameters* par = input->streams[index]->codecpar;
    const AVCodec* found = avcodec_find_decoder(par->codec_id);
    const codec::CodecContextPtr decoder(avcodec_alloc_context3(found));
    avcodec_parameters_to_context(decoder.get(), par);
    avcodec_open2(decoder.get(), found, nullptr);
    const codec::PacketPtr packet = codec::MakePacket();
    const codec::FramePtr frame = codec::MakeFrame();
    codec::SwrPtr swr;
    std::vector<std::uint8_t> pcm;
    // One packet can yield no frame or several, so frames are taken until the decoder has none
    // ready.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // Made on the first decoded frame, since the frame itself tells the sample format,
            // layout and rate to convert from.
            if (!swr) {
                SwrContext* made = nullptr;
                // Layout and rate are the same on both sides. Just the sample format changes, so
                // the sample count stays comparable with the reader's.
                swr_alloc_set_opts2(&made, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                    &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                    frame->sample_rate, 0, nullptr);
                // The raw pointer from the allocation passes to the owning handle at once, which
                // frees it on return.
                swr.reset(made);
                swr_init(swr.get());
            }
            const int channels = frame->ch_layout.nb_channels;
            // Two bytes for each 16-bit value: a stereo frame of 2048 samples needs 2048 * 2 * 2 =
            // 8192 bytes.
            std::vector<std::uint8_t> block(static_cast<std::size_t>(frame->nb_samples * channels * 2));
            std::uint8_t* out = block.data();
            const int got =
                swr_convert(swr.get(), &out, frame->nb_samples,
                            const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            // swr_convert counts samples per channel, so the count is turned back into bytes.
            // Appending the whole block instead would add silence if fewer samples came out.
            pcm.insert(pcm.end(), block.begin(), block.begin() + got * channels * 2);
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder.get(), packet.get());
            drain();
        }
        // The same packet object is filled again by the next read, so its data is released here,
        // also for packets of other streams.
        av_packet_unref(packet.get());
    }
    // A null packet puts the decoder into draining mode. Without it, frames it still holds back
    // would be missing from the end of the expected samples.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return pcm;
}

class WindowsMediaFileTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(temp); }

    // Must stay declared before temp, whose initialiser uses it; members are initialised in order
    // of declaration.
    mediatest::ScratchDir dir;
    const std::filesystem::path temp = dir / "tmp";
};

} // namespace

// Checks what the other tests rely on, so an FFmpeg built without one of these codecs is reported
// by codec name here. Encoders are asked for just the two formats the fixtures write by default.
TEST(WindowsMediaEncoders, ThisFFmpegWritesAndReadsWindowsMedia) {
    for (const char* name : {"wmv2", "wmav2"})
        EXPECT_NE(avcodec_find_encoder_by_name(name), nullptr) << name;
    for (const char* name : {"wmv1", "wmv2", "wmv3", "wmav1", "wmav2", "wmapro"})
        EXPECT_NE(avcodec_find_decoder_by_name(name), nullptr) << name;
}

TEST_F(WindowsMediaFileTest, WmaGivesOneAudioStreamWithEveryDecodedSample) {
    mediatest::WriteMovie(dir / "tone.wma", {"asf", std::nullopt, Wma()});
    Opened reader;
    OpenFile(dir / "tone.wma", temp, reader);
    ASSERT_EQ(reader.file->Status(), kMediaOk);
    ASSERT_EQ(reader.file->Streams().size(), 1u);
    const auto audio = Audio(*reader.file);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->Codec(), AudioWMA);
    ASSERT_NE(audio->CodecInfo(), nullptr);
    EXPECT_EQ(audio->CodecInfo()->Name(), "Windows Media Audio");
    // The writer asked the encoder for 64 kbit/s a channel.
    EXPECT_NEAR(audio->CodecInfo()->BitRate(), 128000.0, 128000.0 * 0.05);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->SampleRate(), 44100u);

    const std::vector<std::uint8_t> expected = DecodeAllAudio(dir / "tone.wma");
    ASSERT_FALSE(expected.empty());
    // A sample here means one value for each channel: 2 channels x 2 bytes = 4 bytes. SampleCount,
    // the start position and the read count use this unit, while buffer lengths are in bytes.
    ASSERT_EQ(audio->SampleCount(), expected.size() / 4);
    std::vector<std::uint8_t> all(expected.size());
    int read = 0;
    ASSERT_EQ(audio->GetSamples(0, static_cast<int>(audio->SampleCount()), all.data(),
                                static_cast<int>(all.size()), &read),
              kMediaOk);
    EXPECT_EQ(read, static_cast<int>(audio->SampleCount()));
    EXPECT_EQ(all, expected);

    // A slice from the middle is the same slice of the full decode.
    std::vector<std::uint8_t> slice(100 * 4);
    // Sample 1001 starts at byte 4004 of the decoded sound. The null last argument shows that the
    // count of samples read is optional.
    ASSERT_EQ(audio->GetSamples(1001, 100, slice.data(), static_cast<int>(slice.size()), nullptr), kMediaOk);
    EXPECT_TRUE(std::equal(slice.begin(), slice.end(), expected.begin() + 1001 * 4));
}

TEST_F(WindowsMediaFileTest, DecodedAudioLivesInATempFileAsLongAsTheStream) {
    mediatest::WriteMovie(dir / "tone.wma", {"asf", std::nullopt, Wma()});
    // Declared outside the block so that it outlives the reader. Each temporary file lives as long
    // as its stream object, and this pointer holds the first one.
    std::shared_ptr<KtAbstractAudioStream> kept;
    {
        Opened reader;
        OpenFile(dir / "tone.wma", temp, reader);
        kept = Audio(*reader.file);
        ASSERT_NE(kept, nullptr);
        const auto first = TempFiles(temp);
        ASSERT_EQ(first.size(), 1u);
        // The file holds bare samples with no header, so its size is exactly 4 bytes for each
        // stereo sample.
        EXPECT_EQ(std::filesystem::file_size(first[0]), kept->SampleCount() * 4);

        // Sleep and Wake decode into a new file; the old one stays with the old stream.
        reader.file->Sleep();
        // The reader has let go of its streams, but kept still holds the first one, so its file
        // must stay.
        EXPECT_EQ(TempFiles(temp).size(), 1u);
        ASSERT_EQ(reader.file->Wake(), kMediaOk);
        EXPECT_EQ(TempFiles(temp).size(), 2u);
        EXPECT_NE(Audio(*reader.file), kept);
    }
    // The reader is gone; the stream still reads from its own file.
    EXPECT_EQ(TempFiles(temp).size(), 1u);
    std::uint8_t pair[4];
    EXPECT_EQ(kept->GetSamples(0, 1, pair, 4, nullptr), kMediaOk);
    // Drops the last owner of the stream, which must delete the file with it.
    kept.reset();
    EXPECT_TRUE(TempFiles(temp).empty());
}

TEST_F(WindowsMediaFileTest, AShortReadOfTheDecodedFileAnswers17) {
    mediatest::WriteMovie(dir / "tone.wma", {"asf", std::nullopt, Wma()});
    Opened reader;
    OpenFile(dir / "tone.wma", temp, reader);
    const auto audio = Audio(*reader.file);
    ASSERT_NE(audio, nullptr);
    const auto files = TempFiles(temp);
    ASSERT_EQ(files.size(), 1u);
    // Cuts the file behind the stream's back to half its length. The stream goes on reporting the
    // full sample count, so its last sample now lies beyond the end of the file.
    std::filesystem::resize_file(files[0], audio->SampleCount() * 4 / 2);
    std::uint8_t pair[4];
    EXPECT_EQ(audio->GetSamples(static_cast<std::int64_t>(audio->SampleCount()) - 1, 1, pair, 4, nullptr),
              kMediaAudioUnreadable);
    // The first half is still there, and the failed read before must not spoil later ones.
    EXPECT_EQ(audio->GetSamples(0, 1, pair, 4, nullptr), kMediaOk);
}

// PCM passes through without loss, so the samples can be compared with the pattern one by one. A
// downmix to stereo or a change in channel order would show at once.
TEST_F(WindowsMediaFileTest, SixChannelPcmIsDeliveredDiscretelyAndExactly) {
    mediatest::WriteMovie(dir / "six.wma",
                          {"asf", std::nullopt, mediatest::AudioFixture{"pcm_s16le", 48000, 6, 4800}});
    Opened reader;
    OpenFile(dir / "six.wma", temp, reader);
    ASSERT_EQ(reader.file->Status(), kMediaOk);
    const auto audio = Audio(*reader.file);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->Codec(), AudioPCM);
    EXPECT_EQ(audio->CodecInfo()->Name(), "Uncompressed PCM");
    // Uncompressed sound reports no bit rate, unlike the WMA stream above.
    EXPECT_EQ(audio->CodecInfo()->BitRate(), 0.0);
    ASSERT_EQ(audio->ChannelCount(), 6);
    ASSERT_EQ(audio->SampleCount(), 4800u);
    std::vector<std::int16_t> pcm(4800 * 6);
    ASSERT_EQ(audio->GetSamples(0, 4800, reinterpret_cast<std::uint8_t*>(pcm.data()),
                                static_cast<int>(pcm.size() * 2), nullptr),
              kMediaOk);
    // Samples are interleaved by channel: sample 10 of channel 3 is at index 10 * 6 + 3 = 63.
    for (int n = 0; n < 4800; ++n)
        for (int ch = 0; ch < 6; ++ch)
            ASSERT_EQ(pcm[static_cast<std::size_t>(n * 6 + ch)], mediatest::PatternSample(n, ch))
                << n << " " << ch;
}

TEST_F(WindowsMediaFileTest, WmvDescribesItsStreamsInFileOrder) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(), Wma()});
    Opened reader;
    OpenFile(dir / "clip.wmv", temp, reader);
    ASSERT_EQ(reader.file->Status(), kMediaOk);
    ASSERT_EQ(reader.file->Streams().size(), 2u);
    EXPECT_EQ(reader.file->Streams()[0]->Type(), StreamVideo);
    EXPECT_EQ(reader.file->Streams()[1]->Type(), StreamAudio);

    const auto video = Video(*reader.file);
    EXPECT_EQ(video->Codec(), VideoWMV);
    EXPECT_EQ(video->CodecInfo()->Name(), "Windows Media Video 8");
    EXPECT_EQ(video->Width(), kWidth);
    EXPECT_EQ(video->Height(), kHeight);
    EXPECT_EQ(video->FrameCount(), kFrames);
    EXPECT_DOUBLE_EQ(video->FrameRate(), 25.0);
    EXPECT_EQ(video->Fields(), FieldsProgressive);
    EXPECT_EQ(video->PixelChannelOrder(), BGR);
    EXPECT_EQ(video->PixelBitCount(), 24);
    // The fixture sets no aspect attributes, so the picture shape falls back to 1:1 with square
    // pixels.
    EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{1, 1}));
    EXPECT_EQ(video->PixelAspectRatio(), 1.0);
    // Packed rows, although 3 x 18 is no multiple of four.
    EXPECT_EQ(video->FrameBufferSize(ThreeChannels), 3 * kWidth * kHeight);
    // For 18 x 14 pixels this is 1008 bytes, against 756 with three channels. Rows padded to four
    // bytes would have made the latter 56 * 14 = 784.
    EXPECT_EQ(video->FrameBufferSize(FourChannels), 4 * kWidth * kHeight);
    EXPECT_EQ(Audio(*reader.file)->Codec(), AudioWMA);
}

TEST_F(WindowsMediaFileTest, FramesComeByNumberInAnyOrder) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(), std::nullopt});
    Opened reader;
    OpenFile(dir / "clip.wmv", temp, reader);
    ASSERT_EQ(reader.file->Status(), kMediaOk);
    const auto video = Video(*reader.file);
    ASSERT_NE(video, nullptr);

    // Frames read in sequence serve as the reference. They are checked against the pattern first,
    // so the jumps below can then be compared byte for byte.
    std::vector<std::vector<std::uint8_t>> inOrder;
    for (int n = 0; n < kFrames; ++n) {
        inOrder.push_back(Frame(*video, n, ThreeChannels));
        EXPECT_EQ(ClosestPattern(inOrder.back()), n) << "frame " << n;
        // A lossy codec: within 20 of its own pattern, while neighbouring frames lie 40 or more away.
        EXPECT_LT(DistanceFromPattern(inOrder.back(), n), 20.0) << "frame " << n;
    }
    // Forward and backward jumps across key frames, repeats and single steps.
    for (const int n : {29, 0, 13, 14, 12, 11, 11, 5, 24, 25, 23, 1, 28}) {
        // Going from 25 to 23 steps back over the key frame at 24, so frame 23 depends on the
        // chain that starts at key frame 12. Asking for 11 twice must not advance to 12.
        SCOPED_TRACE(n);
        // Equality is exact although the codec is lossy: the way a frame is reached must not
        // change its pixels.
        EXPECT_EQ(Frame(*video, n, ThreeChannels), inOrder[static_cast<std::size_t>(n)]);
    }
}

TEST_F(WindowsMediaFileTest, FourChannelFramesAreOpaqueBgra) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(5), std::nullopt});
    Opened reader;
    OpenFile(dir / "clip.wmv", temp, reader);
    const auto video = Video(*reader.file);
    ASSERT_NE(video, nullptr);
    const auto bgr = Frame(*video, 3, ThreeChannels);
    const auto bgra = Frame(*video, 3, FourChannels);
    ASSERT_EQ(bgra.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    // The fourth byte is the alpha value. The three before it must equal the packed three-channel
    // picture, which has a stride of 3 bytes instead of 4.
    for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(kWidth * kHeight); ++pixel) {
        ASSERT_EQ(bgra[pixel * 4 + 3], 255) << pixel;
        ASSERT_EQ(std::memcmp(&bgra[pixel * 4], &bgr[pixel * 3], 3), 0) << pixel;
    }
}

// Video frames are decoded from the open file on request, so they need the reader. Audio was
// decoded into a temporary file of its own and does not.
TEST_F(WindowsMediaFileTest, VideoReadsStopWithTheReaderButAudioGoesOn) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(5), Wma()});
    std::shared_ptr<KtAbstractVideoStream> video;
    std::shared_ptr<KtAbstractAudioStream> audio;
    std::vector<std::uint8_t> buffer(3 * kWidth * kHeight);
    std::uint8_t pair[4];
    {
        Opened reader;
        OpenFile(dir / "clip.wmv", temp, reader);
        video = Video(*reader.file);
        audio = Audio(*reader.file);
        ASSERT_NE(video, nullptr);
        reader.file->Sleep();
        EXPECT_EQ(
            video->GetFrame(0, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
            kMediaNotOpen);
        // A stream of an earlier opening stays closed after the reader opens again.
        ASSERT_EQ(reader.file->Wake(), kMediaOk);
        EXPECT_EQ(
            video->GetFrame(0, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
            kMediaNotOpen);
        // The reader made new stream objects on waking, so streams have to be fetched again after
        // each Wake.
        const auto fresh = Video(*reader.file);
        EXPECT_EQ(
            fresh->GetFrame(0, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
            kMediaOk);
    }
    // The reader object has been released by now. The stream must notice this and answer with a
    // status instead of reaching for the reader.
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0),
              kMediaNotOpen);
    EXPECT_EQ(audio->GetSamples(0, 1, pair, 4, nullptr), kMediaOk);
}

TEST_F(WindowsMediaFileTest, TheFileIsIndexedOncePerReaderObject) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(10), std::nullopt});
    Opened reader;
    // Creates the reader without OpenFile, because Indexed() has to be looked at before Open()
    // runs.
    ASSERT_EQ(KtMediaFileCreate(Wide(dir / "clip.wmv").c_str(), &reader.file, Wide(temp).c_str()), kMediaOk);
    EXPECT_FALSE(reader.wm()->Indexed());
    reader.file->Open();
    EXPECT_TRUE(reader.wm()->Indexed());
    EXPECT_EQ(Video(*reader.file)->FrameCount(), 10);

    // The file changes while the reader sleeps; waking does not index it again.
    reader.file->Sleep();
    EXPECT_TRUE(reader.wm()->Indexed());
    // The new file has 4 frames where the old one had 10. A count that stays at 10 after waking
    // proves that the first index was kept.
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(4), std::nullopt});
    ASSERT_EQ(reader.file->Wake(), kMediaOk);
    EXPECT_EQ(Video(*reader.file)->FrameCount(), 10);
    reader.file->Close();
    // Closing keeps the index too; it belongs to the reader object and not to one opening.
    EXPECT_TRUE(reader.wm()->Indexed());

    // A new reader object indexes for itself.
    Opened second;
    OpenFile(dir / "clip.wmv", temp, second);
    EXPECT_EQ(Video(*second.file)->FrameCount(), 4);
}

TEST_F(WindowsMediaFileTest, PixelAspectAttributesChooseThePictureShape) {
    // The shape goes by the pixel ratio and is not calculated from the picture size: 12:11 and
    // 10:11 both give 4:3 for the same 18 x 14 picture. A ratio without a shape of its own, such
    // as 3:2, gives 1:1 while the pixel ratio is still reported as 1.5.
    struct Case {
        int x, y;
        KtDisplayAspectRatio display;
        double pixel;
    } cases[] = {
        {12, 11, {4, 3}, 12.0 / 11.0}, {16, 11, {16, 9}, 16.0 / 11.0},
        {10, 11, {4, 3}, 10.0 / 11.0}, {40, 33, {16, 9}, 40.0 / 33.0},
        {4, 3, {16, 9}, 4.0 / 3.0},    {3, 2, {1, 1}, 1.5},
        {1, 1, {1, 1}, 1.0},           {0, 0, {1, 1}, 1.0}, // no attributes at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ":" + std::to_string(c.y));
        const auto path = dir / ("aspect" + std::to_string(c.x) + "_" + std::to_string(c.y) + ".wmv");
        mediatest::WriteMovie(path, {"asf", Wmv(2, c.x, c.y), std::nullopt});
        Opened reader;
        OpenFile(path, temp, reader);
        ASSERT_EQ(reader.file->Status(), kMediaOk);
        const auto video = Video(*reader.file);
        EXPECT_EQ(video->DisplayAspectRatio(), c.display);
        EXPECT_DOUBLE_EQ(video->PixelAspectRatio(), c.pixel);
    }
}

namespace {

// Offset of the first object with this identifier in a file's bytes.
std::size_t FindObject(const std::vector<std::uint8_t>& bytes, const std::uint8_t (&guid)[16]) {
    // Yields the size of the buffer when nothing matches. The match is on raw bytes, without
    // walking the object structure.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(guid), std::end(guid));
    return static_cast<std::size_t>(at - bytes.begin());
}

// Overwrites four bytes in place, lowest byte first: 0x12345678 becomes 78 56 34 12. The caller
// must make sure they lie inside the buffer.
void PutLE32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutLE64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The identifiers are kept in the byte order they have in a file, because FindObject compares them
// directly.
constexpr std::uint8_t kStreamPropertiesGuid[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kExtendedContentEncryptionGuid[16] = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                                             0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};

// Marks the first stream of the file as encrypted, as its stream properties' flags can.
std::vector<std::uint8_t> WithEncryptedStreamFlag(std::vector<std::uint8_t> bytes) {
    const std::size_t at = FindObject(bytes, kStreamPropertiesGuid);
    // The 16-bit flags follow 72 bytes of identifiers, sizes and offsets: 16 + 8 + 16 + 16 + 8 + 4
    // + 4. They are little-endian, so the top bit, which marks encryption, is in byte 73. Using
    // at() throws if the object was not found.
    bytes.at(at + 73) |= 0x80;
    return bytes;
}

// Puts an extended content-encryption object (with a few bytes of licence data) first in the
// header, keeping the header's size, object count and the file size right.
std::vector<std::uint8_t> WithContentEncryptionObject(std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> object(std::begin(kExtendedContentEncryptionGuid),
                                     std::end(kExtendedContentEncryptionGuid));
    // The 36 bytes are the identifier (16), the object size (8), the data length (4) and 8 data
    // bytes. The filler stays in the data part alone, as the next two lines overwrite both number
    // fields.
    object.resize(16 + 8 + 4 + 8, 0x5A);
    PutLE64(object, 16, object.size());
    PutLE32(object, 24, 8);
    // The header object opens with 30 bytes: identifier, size at 16, object count at 24 and two
    // reserved bytes. Inserting there puts the new object before the existing ones.
    bytes.insert(bytes.begin() + 30, object.begin(), object.end());
    PutLE64(bytes, 16, wintypes::ReadLE64(bytes.data() + 16) + object.size());
    PutLE32(bytes, 24, wintypes::ReadLE32(bytes.data() + 24) + 1);
    // Searched after the insertion, which has moved this object 36 bytes on. Its file size field
    // lies at 40, behind the identifier (16), the object size (8) and the file identifier (16).
    const std::size_t file = FindObject(bytes, kFilePropertiesGuid);
    PutLE64(bytes, file + 40, bytes.size());
    return bytes;
}

// The first occurrence of from in bytes replaced by to (of the same length).
std::vector<std::uint8_t> Replaced(std::vector<std::uint8_t> bytes, const std::string& from,
                                   const std::string& to) {
    const std::vector<std::uint8_t> pattern(from.begin(), from.end());
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // Reports a missing pattern as a failure but goes on, returning the bytes unchanged. Otherwise
    // a test could pass on a file that was never altered.
    EXPECT_NE(at, bytes.end()) << from;
    if (at != bytes.end())
        std::copy(to.begin(), to.end(), at);
    return bytes;
}

} // namespace

TEST_F(WindowsMediaFileTest, VideoCodecsAreNamedByTheirFourCC) {
    mediatest::VideoFixture wmv1 = Wmv(2);
    wmv1.codec = "wmv1";
    mediatest::WriteMovie(dir / "v7.wmv", {"asf", wmv1, std::nullopt});
    mediatest::WriteMovie(dir / "v8.wmv", {"asf", Wmv(2), std::nullopt});
    // The stored FourCC alone names the codec; the stream is not decoded to describe it.
    mediatest::WriteBytes(dir / "v9.wmv", Replaced(mediatest::ReadBytes(dir / "v8.wmv"), "WMV2", "WMV3"));
    mediatest::VideoFixture mpeg4 = Wmv(2);
    mpeg4.codec = "mpeg4";
    mpeg4.codecTag = "XVID";
    mediatest::WriteMovie(dir / "xvid.asf", {"asf", mpeg4, std::nullopt});
    // A FourCC that is not one of the Windows Media codecs still opens: the codec is reported as
    // unknown and the FourCC itself becomes its name.
    struct Case {
        const char* name;
        KtVideoCodec codec;
        const char* info;
    } cases[] = {
        {"v7.wmv", VideoWMV, "Windows Media Video 7"},
        {"v8.wmv", VideoWMV, "Windows Media Video 8"},
        {"v9.wmv", VideoWMV, "Windows Media Video 9"},
        {"xvid.asf", VideoUnknown, "XVID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened reader;
        OpenFile(dir / c.name, temp, reader);
        ASSERT_EQ(reader.file->Status(), kMediaOk);
        const auto video = Video(*reader.file);
        EXPECT_EQ(video->Codec(), c.codec);
        EXPECT_EQ(video->CodecInfo()->Name(), c.info);
    }
}

TEST_F(WindowsMediaFileTest, ProtectedContentIsRefused) {
    mediatest::WriteMovie(dir / "plain.wma", {"asf", std::nullopt, Wma()});
    mediatest::WriteMovie(dir / "plain.wmv", {"asf", Wmv(5), std::nullopt});
    const auto wma = mediatest::ReadBytes(dir / "plain.wma");
    const auto wmv = mediatest::ReadBytes(dir / "plain.wmv");
    // Both kinds of marking are tried on a file with sound alone and on one with pictures alone,
    // so neither stream type can slip past the check.
    const std::map<std::string, std::vector<std::uint8_t>> files = {
        {"flagged.wma", WithEncryptedStreamFlag(wma)},
        {"flagged.wmv", WithEncryptedStreamFlag(wmv)},
        {"licensed.wma", WithContentEncryptionObject(wma)},
        {"licensed.wmv", WithContentEncryptionObject(wmv)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        mediatest::WriteBytes(dir / name, bytes);
        // FFmpeg itself still reads the file: the refusal is the reader's own.
        ASSERT_TRUE(codec::OpenLocalInput((dir / name).string()));

        Opened reader;
        OpenFile(dir / name, temp, reader);
        EXPECT_EQ(reader.file->Status(), kMediaCannotOpen);
        EXPECT_TRUE(reader.file->Streams().empty());
    }
    // A refused file must leave no decoded sound behind.
    EXPECT_TRUE(TempFiles(temp).empty());
}

TEST_F(WindowsMediaFileTest, FilesThatAreNotUsableWindowsMediaGiveClearStatuses) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(), Wma()});
    const auto whole = mediatest::ReadBytes(dir / "clip.wmv");
    mediatest::WriteBytes(dir / "empty.wmv", {});
    mediatest::WriteBytes(dir / "noise.wmv", std::vector<std::uint8_t>(4096, 0xA7));
    // These 100 bytes hold the start of a real header, so the file is recognised but its header
    // cannot be read to the end.
    mediatest::WriteBytes(dir / "header.wmv", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 100));
    mediatest::WriteWav(dir / "tone.wma");
    mediatest::WriteMovie(dir / "mp3.asf",
                          {"asf", std::nullopt, mediatest::AudioFixture{"libmp3lame", 44100, 2, 5000}});
    // The only stream turned into a command stream: neither sound nor picture.
    mediatest::WriteMovie(dir / "tone.asf", {"asf", std::nullopt, Wma()});
    // Built from single characters because the identifier contains a zero byte, at which a string
    // made from a plain literal would end.
    const std::string audioType{'\x40', '\x9E', '\x69', '\xF8', '\x4D', '\x5B', '\xCF', '\x11',
                                '\xA8', '\xFD', '\x00', '\x80', '\x5F', '\x5C', '\x44', '\x2B'};
    const std::string commandType{'\xC0', '\xCF', '\xDA', '\x59', '\xE6', '\x59', '\xD0', '\x11',
                                  '\xA3', '\xAC', '\x00', '\xA0', '\xC9', '\x03', '\x48', '\xF6'};
    mediatest::WriteBytes(dir / "commands.asf",
                          Replaced(mediatest::ReadBytes(dir / "tone.asf"), audioType, commandType));
    // The last case differs from the others: its container is readable but holds neither sound nor
    // picture, which gives kMediaUnsupported instead of kMediaCannotOpen.
    struct Case {
        const char* name;
        int status;
    } cases[] = {
        {"empty.wmv", kMediaCannotOpen},                                       // nothing at all
        {"noise.wmv", kMediaCannotOpen},     {"header.wmv", kMediaCannotOpen}, // cut inside the header
        {"mp3.asf", kMediaCannotOpen}, // audio of a codec the reader does not take
        {"commands.asf", kMediaUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened reader;
        // OpenFile also asserts the type, so even an empty file by this name gets the Windows
        // Media reader, and the failure appears in Status() after opening.
        OpenFile(dir / c.name, temp, reader);
        EXPECT_EQ(reader.file->Status(), c.status);
        EXPECT_TRUE(reader.file->Streams().empty());
    }
    // A WAV file by a Windows Media name is read by the reader its bytes name.
    {
        Opened reader;
        // OpenFile cannot be used here, as it insists on the Windows Media type.
        ASSERT_EQ(KtMediaFileCreate(Wide(dir / "tone.wma").c_str(), &reader.file, Wide(temp).c_str()),
                  kMediaOk);
        EXPECT_EQ(reader.file->Type(), FileTypeWAV);
        reader.file->Open();
        EXPECT_EQ(reader.file->Status(), kMediaOk);
    }
    EXPECT_TRUE(TempFiles(temp).empty());
}

TEST_F(WindowsMediaFileTest, ATruncatedFileReadsWhatItHolds) {
    mediatest::WriteMovie(dir / "clip.wmv", {"asf", Wmv(), Wma()});
    const auto whole = mediatest::ReadBytes(dir / "clip.wmv");
    // One cut loses half the file, the other just its last 7 bytes, so both a large loss and a
    // barely damaged end are covered.
    for (const std::size_t keep : {whole.size() / 2, whole.size() - 7}) {
        SCOPED_TRACE(keep);
        mediatest::WriteBytes(dir / "cut.wmv",
                              std::vector<std::uint8_t>(whole.begin(), whole.begin() + keep));
        Opened reader;
        OpenFile(dir / "cut.wmv", temp, reader);
        ASSERT_EQ(reader.file->Status(), kMediaOk);
        const auto video = Video(*reader.file);
        ASSERT_NE(video, nullptr);
        EXPECT_GT(video->FrameCount(), 0);
        EXPECT_LE(video->FrameCount(), kFrames);
        // Runs backwards, so the frames nearest the cut are asked for first and a failure there
        // must not keep the earlier ones from being answered.
        for (int n = video->FrameCount() - 1; n >= 0; --n) {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
            const int result =
                video->GetFrame(n, ThreeChannels, buffer.data(), static_cast<int>(buffer.size()), nullptr, 0);
            // A frame that is indexed but cut short may be reported as unreadable. No other
            // failure status is accepted.
            EXPECT_TRUE(result == kMediaOk || result == kMediaFrameUnreadable) << n << ": " << result;
        }
    }
}
