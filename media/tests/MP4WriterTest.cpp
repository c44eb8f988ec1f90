// The MP4 writer with its H.264 and AAC encoders: the file's boxes, tracks and samples as FFmpeg
// and our own reader see them, the pixel orders and rate controls of the encoder, the tables and
// result codes of all three, and exports that are aborted or run out of disk.
#include "MediaProbe.h"
#include "WidePath.h"
#include "WriterTestFiles.h"

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>
#include <media/KtMediaFileWriterMP4.h>

#include <encode/InputPicture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <optional>

using namespace kstw::media;
using namespace writertest;

namespace {

using mediatest::Wide;

// Defaults shared by the exports below; a test overrides just the fields it is about. The aspect
// and size also decide what the finished file is checked against, so changing a default here moves
// the expectations of tests that spell out 640 x 360.
struct VideoSettings {
    KtEncoderH264::Profile profile = KtEncoderH264::Main;
    KtEncoderH264::Level level = KtEncoderH264::Level31;
    KtEncoderH264::BitrateMode mode = KtEncoderH264::VariableBitrate;
    int bitrate = 2000000;
    int maxBitrate = 4000000;
    int width = 640;
    int height = 360;
    KtPixelAspectRatio aspect = PixelAspectSquare;
};

// The last argument of MakePicture selects the bars, which survive lossy coding well enough to be
// compared with a small bound. The padding puts extra bytes at the end of each row, so that an
// encoder which ignores the stride shears the picture; comparisons use Packed() to drop them.
Picture BarPicture(int width, int height, int bytesPerPixel, int frame, int padding = 3) {
    return MakePicture(width, height, bytesPerPixel, frame, padding, true);
}

// An export of H.264 video (at 25 frames per second) and stereo AAC at 48 kHz.
struct Mp4Export {
    // The writer is declared before the encoders and is therefore destroyed after them. A test
    // that just lets the export go out of scope depends on this order.
    KtMediaFileWriterMP4 writer;
    KtEncoderH264 video;
    KtEncoderAAC audio;
    VideoSettings settings;
    // Pictures full of detail (which cost many bits) rather than colour bars.
    bool detailed = false;

    // The checks are EXPECTs because an ASSERT returns from its function, which a constructor does
    // not allow. A failed step therefore does not stop the ones after it.
    Mp4Export(const std::filesystem::path& path, const VideoSettings& s, bool withAudio = true)
        : settings(s) {
        EXPECT_EQ(writer.Initialize(Wide(path), KtMediaFileWriterMP4::CompatibilityDefault, 0), kMediaOk);
        // Each encoder is initialised before it is handed to the writer: an encoder without a
        // stream is answered with kMediaWrongEncoderKind.
        EXPECT_EQ(video.Initialize(s.profile, s.level, s.mode, s.bitrate, s.maxBitrate, s.width, s.height,
                                   25.0, FieldsProgressive, s.aspect),
                  kMediaOk);
        EXPECT_EQ(writer.SetVideoEncoder(&video), kMediaOk);
        if (withAudio) {
            EXPECT_EQ(audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo, KtEncoderAAC::Rate48000,
                                       KtEncoderAAC::Bitrate128k),
                      kMediaOk);
            EXPECT_EQ(writer.SetAudioEncoder(&audio), kMediaOk);
        }
    }
    // Returns the code instead of asserting on it, so that the full-disk tests can push until a
    // failure comes. The frame number f picks the picture, which lets a reader's result be
    // compared with the same picture made again.
    int PushFrame(int f) {
        Picture p = detailed ? MakePicture(settings.width, settings.height, 3, f)
                             : BarPicture(settings.width, settings.height, 3, f);
        return video.PushFrame(p.Data(), p.stride, settings.width, settings.height, BGR);
    }
    // Both first and count are in sample frames, while PushSamples counts bytes. At two channels
    // of 16 bits, 1920 sample frames are 7680 bytes.
    int PushSamples(std::int64_t first, int count) {
        Bytes s = MakeSamples(first, count, 2);
        return audio.PushSamples(s.data(), static_cast<int>(s.size()));
    }
    // frames pictures with one picture's length of sound each.
    void Push(int frames, bool withAudio = true) {
        // A failed ASSERT leaves only this method, and the calling test goes on to its next
        // statement.
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(PushFrame(f), kMediaOk) << "frame " << f;
            if (withAudio) {
                // One picture lasts 1/25 s, and 48000 / 25 = 1920 sample frames, so picture f
                // begins together with sample f * 1920 and the tracks stay the same length.
                ASSERT_EQ(PushSamples(f * 1920, 1920), kMediaOk) << "frame " << f;
            }
        }
    }
    // The encoders are stopped first because they may still hold pictures or samples that the
    // writer has to receive before it finishes the file. The withAudio flag must match the one
    // given to the constructor, or an encoder is left running or one never initialised is stopped.
    int Stop(bool withAudio = true) {
        EXPECT_EQ(video.Stop(), kMediaOk);
        if (withAudio) {
            EXPECT_EQ(audio.Stop(), kMediaOk);
        }
        return writer.Stop();
    }
};

// Mean absolute difference of two B,G,R pictures.
double MeanError(const Bytes& a, const Bytes& b) {
    // Pictures of different sizes, or none at all, get an error above every bound used here, so a
    // missing picture fails its comparison. It also keeps the division below from dividing by
    // zero.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    // The bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and counts as 2
    // instead of wrapping round to 254.
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// Each case exports four seconds of picture and sound, then checks the result three ways: the
// order of the boxes, the streams as FFmpeg reports them, and the pictures from our own reader.
// All cases use the same path, so the later ones also replace a finished file.
TEST(MP4Writer, WritesTheProfileLevelAndShapeOfEachExport) {
    struct Case {
        KtEncoderH264::Profile profile;
        KtEncoderH264::Level level;
        std::uint8_t profileIdc, levelIdc;
        KtPixelAspectRatio aspect;
        int sarNum, sarDen;
    } cases[] = {
        {KtEncoderH264::Baseline, KtEncoderH264::Level3, 66, 30, PixelAspectNTSC, 10, 11},
        {KtEncoderH264::Main, KtEncoderH264::Level31, 77, 31, PixelAspectSquare, 1, 1},
        {KtEncoderH264::High, KtEncoderH264::Level4, 100, 40, PixelAspectPALWide, 16, 11},
    };
    mediatest::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.profileIdc));
        const auto path = dir / "movie.mp4";
        {
            // The inner scope destroys the writer and encoders before the file is opened for
            // reading.
            VideoSettings s;
            s.profile = c.profile;
            s.level = c.level;
            s.aspect = c.aspect;
            Mp4Export out(path, s);
            out.Push(100);
            ASSERT_EQ(out.Stop(), kMediaOk);
        }
        const auto boxes = mediatest::TopLevelBoxes(path);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), "ftyp");
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        // Both searches must have found their box before the order is compared; an end iterator
        // would make the comparison meaningless.
        ASSERT_NE(moov, boxes.end());
        ASSERT_NE(mdat, boxes.end());
        // With the index ahead of the media data, a player can start before it has received the
        // whole file.
        EXPECT_LT(moov, mdat);

        const auto probed = mediatest::Probe(path);
        ASSERT_EQ(probed.streams.size(), 2u);
        // The file may list its tracks in either order, so the video is found by its flag and the
        // other stream is taken as the sound.
        const auto& video = probed.streams[0].video ? probed.streams[0] : probed.streams[1];
        const auto& audio = probed.streams[0].video ? probed.streams[1] : probed.streams[0];
        EXPECT_EQ(video.codec, "h264");
        EXPECT_EQ(video.width, 640);
        EXPECT_EQ(video.height, 360);
        ASSERT_GE(video.extradata.size(), 4u); // avcC: version, profile, compatibility, level
        EXPECT_EQ(video.extradata[1], c.profileIdc);
        EXPECT_EQ(video.extradata[3], c.levelIdc);
        EXPECT_EQ(video.packets, 100);
        // The ratios are compared by cross multiplication, so an unreduced one is accepted: 20:22
        // against 10:11 gives 20 * 11 = 10 * 22 = 220. An unset 0:1 fails, as 0 is not 10.
        EXPECT_EQ(video.sarNum * c.sarDen, c.sarNum * video.sarDen);
        EXPECT_EQ(audio.codec, "aac");
        EXPECT_EQ(audio.sampleRate, 48000);
        EXPECT_EQ(audio.channels, 2);
        // 100 pictures at 25 a second make 4 s. The tolerance of 0.03 s is 1440 samples at 48 kHz,
        // which leaves room for one AAC frame of 1024 samples at the end.
        EXPECT_NEAR(audio.seconds, 4.0, 0.03);

        OpenedFile ours(path);
        EXPECT_EQ(ours.File().Type(), 4);
        auto stream = ours.Video();
        ASSERT_TRUE(stream);
        ASSERT_EQ(stream->FrameCount(), 100);
        // Every frame must be readable, not just counted. Reading frame 99 again afterwards and
        // comparing it with its own pattern shows that the numbering has not slipped by the end.
        for (int f = 0; f < 100; ++f)
            ASSERT_FALSE(ours.Frame(f).empty()) << "frame " << f;
        EXPECT_LT(MeanError(ours.Frame(99), BarPicture(640, 360, 3, 99).Packed()), 1.5);
    }
}

// The same picture goes in with its bytes arranged in four ways, and each export must decode to
// the one expected picture. Swapped channels or a misread stride would show as a large mean error.
TEST(MP4Writer, EveryPixelOrderGivesTheSameColours) {
    struct Case {
        const char* name;
        KtChannelOrder order;
        int bytesPerPixel;
        int padding;
    } cases[] = {
        {"bgr", BGR, 3, 3}, {"rgb-padded", RGB, 3, 5}, {"rgb-packed", RGB, 3, 0}, {"bgra", BGRA, 4, 0}};
    mediatest::ScratchDir dir;
    const int width = 320, height = 240;
    // The decoders' pictures are compared as packed B,G,R, so the expectation is built once in
    // that form, whatever order the case pushes.
    const Bytes expected = BarPicture(width, height, 3, 7).Packed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".mp4");
        {
            VideoSettings s;
            s.width = width;
            s.height = height;
            Mp4Export out(path, s, false);
            Picture p = BarPicture(width, height, c.bytesPerPixel, 7, c.padding);
            // The test picture is made in B,G,R order, so an RGB case exchanges bytes 0 and 2 of
            // each pixel. Rows are addressed through the stride because the padding lies between
            // them. BGRA needs no exchange, since its first three bytes are already B,G,R.
            if (c.order == RGB)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        std::swap(p.bytes[static_cast<std::size_t>(y * p.stride + 3 * x)],
                                  p.bytes[static_cast<std::size_t>(y * p.stride + 3 * x + 2)]);
            // The picture is pushed three times unchanged, and the comparisons below take the last
            // of the three.
            for (int f = 0; f < 3; ++f)
                ASSERT_EQ(out.video.PushFrame(p.Data(), p.stride, width, height, c.order), kMediaOk);
            ASSERT_EQ(out.Stop(false), kMediaOk);
        }
        const auto pictures = mediatest::DecodePictures(path);
        ASSERT_EQ(pictures.size(), 3u);
        EXPECT_LT(MeanError(pictures[2], expected), 1.5);
        // FFmpeg and our own reader are held to the same bound, so an error in one reader's colour
        // conversion cannot pass as an encoder error in both.
        OpenedFile ours(path);
        EXPECT_LT(MeanError(ours.Frame(2), expected), 1.5);
    }
}

// A frame handed over as the stream's planes is the frame the encoder would have made of the same
// picture packed: the planes of the encoders' own conversion give the packed export's pictures, bit
// for bit, and the stream's colours are those of its height.
TEST(MP4Writer, PlanesGiveThePicturesOfThePackedFrame) {
    mediatest::ScratchDir dir;
    struct Case {
        int width, height;
        bool bt709;
    };
    // The two heights lie on either side of the change of colour matrix: 240 lines are expected
    // without BT.709 and 720 lines with it.
    for (const Case& c : {Case{320, 240, false}, Case{1280, 720, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        VideoSettings s;
        s.width = c.width;
        s.height = c.height;
        const auto packedPath = dir / "packed.mp4";
        const auto planesPath = dir / "planes.mp4";
        {
            // Both exports have equal settings and run side by side into separate files. The way a
            // frame is handed over is then the only difference between them, which is what makes
            // an exact comparison possible.
            Mp4Export packed(packedPath, s, false);
            Mp4Export planes(planesPath, s, false);
            KtPlanarInput input;
            // The encoder describes the planes it wants only once it is initialised. The caller
            // must convert with the matrix and range given here, or the colours will not match
            // those of the packed frame.
            ASSERT_TRUE(planes.video.PlanarInput(input));
            EXPECT_EQ(input.bt709, c.bt709);
            EXPECT_FALSE(input.fullRange);
            encode::InputPicture converter;
            codec::FramePtr frame = codec::MakeFrame();
            // av_frame_get_buffer works out the plane sizes from the format, width and height, so
            // these are set before the call. It may also align the rows, so a linesize can exceed
            // the width of its plane.
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = c.width;
            frame->height = c.height;
            ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
            for (int f = 0; f < 3; ++f) {
                Picture p = BarPicture(c.width, c.height, 3, f);
                ASSERT_EQ(packed.video.PushFrame(p.Data(), p.stride, c.width, c.height, BGR), kMediaOk);
                // The same frame buffer is overwritten on each pass. This relies on PushPlanes
                // having finished with the planes when it returns; otherwise a later picture would
                // show through an earlier one.
                ASSERT_TRUE(converter.Convert(p.Data(), p.stride, c.width, c.height, codec::PixelLayout::BGR,
                                              *frame));
                const unsigned char* const plane[3] = {frame->data[0], frame->data[1], frame->data[2]};
                ASSERT_EQ(planes.video.PushPlanes(plane, frame->linesize, c.width, c.height), kMediaOk);
            }
            ASSERT_EQ(packed.Stop(false), kMediaOk);
            ASSERT_EQ(planes.Stop(false), kMediaOk);
        }
        const auto expected = mediatest::DecodePictures(packedPath);
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_TRUE(mediatest::DecodePictures(planesPath) == expected);
    }
}

TEST(MP4Writer, PlanesAreRefusedWithTheirCodes) {
    KtEncoderH264 video;
    KtPlanarInput input;
    // A 4:2:0 picture of 64 x 48 takes 3072 bytes of luma and two chroma planes of 32 * 24 = 768.
    // The second chroma plane starts at 3072 + 768 = 3840 and ends at 4608, exactly the size of
    // the buffer.
    std::vector<unsigned char> bytes(64 * 48 * 3 / 2, 128);
    const unsigned char* const planes[3] = {bytes.data(), bytes.data() + 64 * 48,
                                            bytes.data() + 64 * 48 + 32 * 24};
    const int strides[3] = {64, 32, 32};
    // Without Initialize there is no stream whose planes could be described, so the question is
    // answered with false and a push with a code.
    EXPECT_FALSE(video.PlanarInput(input));
    EXPECT_EQ(video.PushPlanes(planes, strides, 64, 48), kMediaNotInitialised);
    ASSERT_EQ(video.Initialize(KtEncoderH264::Main, KtEncoderH264::Level3, KtEncoderH264::VariableBitrate, 0,
                               -1, 64, 48, 25.0, FieldsProgressive, PixelAspectSquare),
              kMediaOk);
    const unsigned char* const missing[3] = {bytes.data(), nullptr, bytes.data()};
    // A chroma row of a picture 64 wide needs 32 bytes, so a stride of 31 is one too short.
    const int narrow[3] = {64, 31, 32};
    // All cases go to the same encoder, and the accepted frame comes last: it shows that the
    // refusals before it have left the encoder working. A missing array is an invalid argument,
    // while arrays with unusable contents are a failed write.
    struct Case {
        const char* name;
        const unsigned char* const* planes;
        const int* strides;
        int width;
        int result;
    } cases[] = {
        {"no planes", nullptr, strides, 64, kMediaInvalidArgument},
        {"a plane missing", missing, strides, 64, kMediaVideoWriteFailed},
        {"a row shorter than the plane", planes, narrow, 64, kMediaVideoWriteFailed},
        {"another size", planes, strides, 62, kMediaVideoWriteFailed},
        {"the stream's frame", planes, strides, 64, kMediaOk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(video.PushPlanes(c.planes, c.strides, c.width, 48), c.result) << c.name;
    // An encoder that is not the H.264 one takes packed pixels alone.
    KtEncoderAVI_DV dv;
    // This encoder is not initialised either, yet it answers kMediaUnexpected and not
    // kMediaNotInitialised: planes are refused whatever its state.
    EXPECT_FALSE(dv.PlanarInput(input));
    EXPECT_EQ(dv.PushPlanes(planes, strides, 64, 48), kMediaUnexpected);
    // No writer reads the frame that went through: the encoder is given up.
    EXPECT_EQ(video.Abort(), kMediaOk);
    // After Abort a push is answered as it was before Initialize, whereas a second Stop or Abort
    // gets kMediaAlreadyFinished.
    EXPECT_EQ(video.PushPlanes(planes, strides, 64, 48), kMediaNotInitialised);
    EXPECT_FALSE(video.PlanarInput(input));
}

// Colour bars need few bits, so the rate must be held from below as well as from above: a file
// much smaller than asked for fails too.
TEST(MP4Writer, ConstantBitRateKeepsToTheRequestedRate) {
    mediatest::ScratchDir dir;
    const auto path = dir / "cbr.mp4";
    const int rate = 1500000;
    {
        VideoSettings s;
        s.mode = KtEncoderH264::ConstantBitrate;
        s.bitrate = rate;
        // The ceiling is left to the encoder, as the requested rate is the subject here.
        s.maxBitrate = KtEncoderH264::BITRATE_USE_PROFILE_DEFAULT;
        Mp4Export out(path, s, false);
        out.Push(250, false); // 10 s
        ASSERT_EQ(out.Stop(false), kMediaOk);
    }
    const auto probed = mediatest::Probe(path);
    ASSERT_EQ(probed.streams.size(), 1u);
    const auto& video = probed.streams[0];
    ASSERT_EQ(video.packets, 250);
    ASSERT_NEAR(video.seconds, 10.0, 1e-6);
    // 1500000 bits a second over 10 s are 1875000 bytes. The tolerance of a tenth allows 1687500
    // to 2062500, far more than is lost when the encoder floors the rate to a multiple of 512
    // (1499648).
    const double average = static_cast<double>(video.bytes) * 8.0 / video.seconds;
    EXPECT_NEAR(average, rate, rate * 0.1);
}

// Sound is cut at awkward places on its way in, and FFmpeg's samples are then compared one by one
// with what was pushed. A byte lost or a delay left in would shift everything after it.
TEST(MP4Writer, SoundPushedInRunsOfAnyLengthComesBackWhole) {
    mediatest::ScratchDir dir;
    const auto path = dir / "sound.mp4";
    // Not a whole number of milliseconds, which a movie counted in milliseconds cannot hold.
    const int total = 48000 * 2 + 37;
    const Bytes sound = MakeSamples(0, total, 2);
    {
        KtMediaFileWriterMP4 writer;
        ASSERT_EQ(writer.Initialize(Wide(path), KtMediaFileWriterMP4::CompatibilityDefault, 0), kMediaOk);
        KtEncoderAAC audio;
        ASSERT_EQ(audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo, KtEncoderAAC::Rate48000,
                                   KtEncoderAAC::Bitrate192k),
                  kMediaOk);
        ASSERT_EQ(writer.SetAudioEncoder(&audio), kMediaOk);
        // Runs that split sample frames, and one sample, between calls.
        std::size_t at = 0;
        // The runs alternate between 1001 and 3 bytes. The first ends one byte into a sample
        // frame, and the second completes it, so each pair covers 1004 bytes or 251 sample frames.
        for (std::size_t run = 1001; at < sound.size(); run = run == 1001 ? 3 : 1001) {
            // The last run is cut to what is left: 382 pairs cover 383528 of the 384148 bytes, and
            // the final run carries 620.
            const std::size_t n = std::min(run, sound.size() - at);
            Bytes part(sound.begin() + static_cast<std::ptrdiff_t>(at),
                       sound.begin() + static_cast<std::ptrdiff_t>(at + n));
            ASSERT_EQ(audio.PushSamples(part.data(), static_cast<int>(n)), kMediaOk);
            at += n;
        }
        ASSERT_EQ(audio.Stop(), kMediaOk);
        ASSERT_EQ(writer.Stop(), kMediaOk);
    }
    // The encoder's delay is cut off the front; the last frame's padding may stay at the end.
    const auto decoded = mediatest::DecodeSamples(path);
    // The counts are of single samples, two to a sample frame. For 96037 sample frames, between
    // 192074 and 194122 are accepted, the excess being at most one AAC frame of 1024.
    ASSERT_GE(decoded.size(), static_cast<std::size_t>(total) * 2);
    ASSERT_LE(decoded.size(), static_cast<std::size_t>(total + 1024) * 2);
    double error = 0;
    // The comparison stops at the length that was pushed, so padding at the end is not counted.
    // Each expected sample is put together low byte first, and the cast restores the sign: FF FF
    // becomes -1.
    for (std::size_t i = 0; i < static_cast<std::size_t>(total) * 2; ++i)
        error += std::abs(decoded[i] - static_cast<std::int16_t>(sound[2 * i] | sound[2 * i + 1] << 8));
    EXPECT_LT(error / (total * 2.0), 200.0);

    // Our reader takes the length from the edit list, which leaves out the priming and the padding.
    OpenedFile ours(path);
    const auto audio = ours.Audio();
    ASSERT_TRUE(audio);
    // Here the length must be exact, with no allowance for padding as in the check of FFmpeg's
    // samples.
    EXPECT_EQ(audio->SampleCount(), static_cast<std::uint64_t>(total));
}

// Walks the writer through each state (never initialised, refused, open, aborted, stopped) and
// checks the code for calls that do not belong there.
TEST(MP4Writer, AnswersOutOfOrderCallsWithTheirCodes) {
    mediatest::ScratchDir dir;
    KtMediaFileWriterMP4 never;
    KtEncoderH264 video;
    EXPECT_EQ(never.SetVideoEncoder(&video), kMediaNotInitialised);
    EXPECT_EQ(never.Stop(), kMediaNotInitialised);
    EXPECT_EQ(never.Abort(), kMediaNotInitialised);

    const auto exists = dir / "exists.mp4";
    const Bytes original = {'k', 'e', 'e', 'p'};
    mediatest::WriteBytes(exists, original);
    KtMediaFileWriterMP4 refused;
    // A last argument of 1 refuses a file that already exists, and the bytes read back show that
    // it was not touched. With 0, as further down, the same path is accepted.
    EXPECT_EQ(refused.Initialize(Wide(exists), KtMediaFileWriterMP4::CompatibilityDefault, 1),
              kMediaOutputExists);
    EXPECT_EQ(mediatest::ReadBytes(exists), original);
    // The missing folder is not created. The answer is the muxer's failure and not
    // kMediaAlreadyInitialised, so a refused Initialize leaves the writer free for another try.
    EXPECT_EQ(
        refused.Initialize(Wide(dir / "missing" / "x.mp4"), KtMediaFileWriterMP4::CompatibilityDefault, 0),
        kMediaMuxerFailed);

    KtMediaFileWriterMP4 writer;
    ASSERT_EQ(writer.Initialize(Wide(exists), KtMediaFileWriterMP4::CompatibilityDefault, 0), kMediaOk);
    EXPECT_EQ(writer.Initialize(Wide(exists), KtMediaFileWriterMP4::CompatibilityDefault, 0),
              kMediaAlreadyInitialised);
    KtMediaFileWriterAVI aviWriter;
    ASSERT_EQ(aviWriter.Initialize(Wide(dir / "dv.avi"), 0), kMediaOk);
    KtEncoderAVI_DV dv;
    // The DV encoder needs an initialised AVI writer first. It is made ready on purpose, so that
    // the MP4 writer refuses it for its kind and not for lacking initialisation.
    ASSERT_EQ(dv.Initialize(&aviWriter, KtEncoderAVI_DV::PAL, KtEncoderAVI_DV::Normal), kMediaOk);
    EXPECT_EQ(writer.SetVideoEncoder(&dv), kMediaWrongEncoderKind);
    // An encoder that is not initialised has no stream to give.
    EXPECT_EQ(writer.SetVideoEncoder(&video), kMediaWrongEncoderKind);
    // Stop without an encoder fails but does not finish the writer, which is why the Abort after
    // it still succeeds. From then on the writer is used up, and even a new path is refused.
    EXPECT_EQ(writer.Stop(), kMediaNoEncoder);
    EXPECT_EQ(writer.Abort(), kMediaOk);
    EXPECT_EQ(writer.Abort(), kMediaAlreadyFinished);
    EXPECT_EQ(writer.Stop(), kMediaAlreadyFinished);
    EXPECT_EQ(writer.Initialize(Wide(dir / "again.mp4"), KtMediaFileWriterMP4::CompatibilityDefault, 0),
              kMediaAlreadyFinished);

    const auto path = dir / "twice.mp4";
    {
        Mp4Export out(path, VideoSettings{}, false);
        out.Push(2, false);
        ASSERT_EQ(out.Stop(false), kMediaOk);
        EXPECT_EQ(out.writer.Stop(), kMediaAlreadyFinished);
    }
    // The second Stop must not have harmed the file: both pictures are still there. Using at()
    // turns a file without streams into an exception instead of an invalid read.
    EXPECT_EQ(mediatest::Probe(path).streams.at(0).packets, 2);
}

// Takes one encoder of each kind through its life without a writer. Stream() is null until
// Initialize succeeds and, for the video encoder, null again after Stop.
TEST(MP4Writer, EncodersAnswerTheirCodes) {
    KtEncoderH264 video;
    Picture p = MakePicture(64, 48, 3, 0);
    EXPECT_EQ(video.PushFrame(p.Data(), p.stride, 64, 48, BGR), kMediaNotInitialised);
    EXPECT_EQ(video.Stream(), nullptr);
    EXPECT_EQ(video.Stop(), kMediaNotInitialised);
    EXPECT_EQ(video.Abort(), kMediaNotInitialised);
    EXPECT_EQ(video.SupportedMuxer(), MuxerMP4);
    ASSERT_EQ(video.Initialize(KtEncoderH264::Main, KtEncoderH264::Level3, KtEncoderH264::VariableBitrate, 0,
                               -1, 64, 48, 25.0, FieldsProgressive, PixelAspectSquare),
              kMediaOk);
    EXPECT_NE(video.Stream(), nullptr);
    EXPECT_EQ(video.PushFrame(p.Data(), p.stride, 64, 48, static_cast<KtChannelOrder>(3)), kMediaUnexpected);
    EXPECT_EQ(video.PushFrame(nullptr, p.stride, 64, 48, BGR), kMediaInvalidArgument);
    // A picture must have exactly the size given to Initialize; 62 is refused even though the row
    // has bytes enough.
    EXPECT_EQ(video.PushFrame(p.Data(), p.stride, 62, 48, BGR), kMediaVideoWriteFailed);
    // The three pushes above were all refused, so nothing is waiting to be delivered and Stop
    // succeeds without a writer.
    EXPECT_EQ(video.Stop(), kMediaOk);
    EXPECT_EQ(video.Stream(), nullptr);
    EXPECT_EQ(video.Stop(), kMediaAlreadyFinished);
    EXPECT_EQ(video.Abort(), kMediaAlreadyFinished);

    KtEncoderAAC audio;
    Bytes s = MakeSamples(0, 1024, 2);
    EXPECT_EQ(audio.PushSamples(s.data(), static_cast<int>(s.size())), kMediaNotInitialised);
    EXPECT_EQ(audio.Stream(), nullptr);
    // Both limits equal six bits for each sample of each channel: 48000 * 2 * 6 = 576000 and 8000
    // * 1 * 6 = 48000.
    EXPECT_EQ(KtEncoderAAC::MaxBitrate(KtEncoderAAC::Stereo, KtEncoderAAC::Rate48000), 576000);
    EXPECT_EQ(KtEncoderAAC::MaxBitrate(KtEncoderAAC::Mono, KtEncoderAAC::Rate8000), 48000);
    // By the same arithmetic, stereo at 8 kHz allows 96000, so 112k is refused here, while the 96k
    // used further down lies exactly on the limit and is accepted.
    EXPECT_EQ(audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo, KtEncoderAAC::Rate8000,
                               KtEncoderAAC::Bitrate112k),
              kMediaBitRateOutOfRange);
    // Values outside the tables are refused one parameter at a time with the rest valid. None of
    // the refusals counts as an initialisation, as the successful call below shows.
    EXPECT_EQ(audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo,
                               static_cast<KtEncoderAAC::SampleRate>(12), KtEncoderAAC::Bitrate96k),
              kMediaSettingsRefused);
    EXPECT_EQ(audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo, KtEncoderAAC::Rate48000,
                               static_cast<KtEncoderAAC::Bitrate>(17)),
              kMediaSettingsRefused);
    EXPECT_EQ(audio.Initialize(static_cast<KtEncoderAAC::Profile>(3), KtEncoderAAC::Stereo,
                               KtEncoderAAC::Rate48000, KtEncoderAAC::Bitrate96k),
              kMediaSettingsRefused);
    ASSERT_EQ(audio.Initialize(KtEncoderAAC::ProfileHE, KtEncoderAAC::Stereo, KtEncoderAAC::Rate8000,
                               KtEncoderAAC::Bitrate96k),
              kMediaOk);
    // A second Initialize would replace the stream a writer may be reading.
    EXPECT_EQ(audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Mono, KtEncoderAAC::Rate48000,
                               KtEncoderAAC::Bitrate96k),
              kMediaAlreadyInitialised);
    EXPECT_EQ(audio.PushSamples(nullptr, 4), kMediaInvalidArgument);
    EXPECT_EQ(audio.PushSamples(s.data(), -1), kMediaInvalidArgument);
    EXPECT_EQ(audio.Abort(), kMediaOk);
    EXPECT_EQ(audio.Stop(), kMediaAlreadyFinished);
}

TEST(MP4Writer, H264InitializeChecksProfileLevelRateAndFields) {
    using E = KtEncoderH264;
    // The upper-limit cases prove the order of test and rounding: 64001 would floor to 125 * 512 =
    // 64000 and 80001 to 156 * 512 = 79872, both within range, yet both are refused. The height is
    // 144 throughout; with a width of 176 that fits even the lowest level at 15 frames a second.
    struct Case {
        E::Profile profile;
        E::Level level;
        E::BitrateMode mode;
        int bitrate, maxBitrate, width;
        double frameRate;
        KtVideoFields fields;
        int result;
    } cases[] = {
        // Constant rate: the range is tested before the rate is floored to a multiple of 512.
        {E::Baseline, E::Level1, E::ConstantBitrate, 32500, 0, 176, 15.0, FieldsProgressive, kMediaOk},
        {E::Baseline, E::Level1, E::ConstantBitrate, 31999, 0, 176, 15.0, FieldsProgressive,
         kMediaBitRateOutOfRange},
        {E::Baseline, E::Level1, E::ConstantBitrate, 64001, 0, 176, 15.0, FieldsProgressive,
         kMediaBitRateOutOfRange},
        {E::High, E::Level1, E::ConstantBitrate, 80000, 0, 176, 15.0, FieldsProgressive, kMediaOk},
        {E::High, E::Level1, E::ConstantBitrate, 80001, 0, 176, 15.0, FieldsProgressive,
         kMediaBitRateOutOfRange},
        // Variable rate: target and ceiling are each tested; zero or less keeps the default.
        {E::Main, E::Level3, E::VariableBitrate, 0, -1, 176, 25.0, FieldsProgressive, kMediaOk},
        {E::Main, E::Level3, E::VariableBitrate, 9000000, 10000001, 176, 25.0, FieldsProgressive,
         kMediaBitRateOutOfRange},
        {E::Main, E::Level3, E::VariableBitrate, 100000, 4000000, 176, 25.0, FieldsProgressive,
         kMediaBitRateOutOfRange},
        // Interlaced fields only with profiles that code them.
        {E::Baseline, E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsLowerFirst,
         kMediaInterlacedProfile},
        {static_cast<E::Profile>(3), E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsUpperFirst,
         kMediaInterlacedProfile},
        {static_cast<E::Profile>(11), E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsLowerFirst,
         kMediaInterlacedProfile},
        {static_cast<E::Profile>(12), E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsLowerFirst,
         kMediaInterlacedProfile},
        {static_cast<E::Profile>(16), E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsLowerFirst,
         kMediaInterlacedProfile},
        {E::Main, E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsLowerFirst, kMediaOk},
        {E::High, E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsUpperFirst, kMediaOk},
        {E::Baseline, E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsUnknown, kMediaOk},
        // Values outside the tables and sizes or rates no encoder takes.
        {static_cast<E::Profile>(20), E::Level3, E::VariableBitrate, 0, 0, 176, 25.0, FieldsProgressive,
         kMediaSettingsRefused},
        {E::Main, static_cast<E::Level>(15), E::VariableBitrate, 0, 0, 176, 25.0, FieldsProgressive,
         kMediaSettingsRefused},
        {E::Main, E::Level3, E::ConstantBitrate, 0, 0, 176, 0.0, FieldsProgressive, kMediaSettingsRefused},
        {E::Main, E::Level3, E::VariableBitrate, 0, 0, 0, 25.0, FieldsProgressive, kMediaSettingsRefused},
        {E::Main, E::Level3, E::VariableBitrate, 0, 0, 175, 25.0, FieldsProgressive, kMediaSettingsRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "profile " << c.profile << " level " << c.level << " rate "
                                          << c.bitrate << "/" << c.maxBitrate << " fields " << c.fields);
        KtEncoderH264 encoder;
        // A new encoder for each case keeps a successful Initialize from deciding the next case.
        EXPECT_EQ(encoder.Initialize(c.profile, c.level, c.mode, c.bitrate, c.maxBitrate, c.width, 144,
                                     c.frameRate, c.fields, PixelAspectSquare),
                  c.result);
        // A stream exists exactly when Initialize succeeded, so a refusal must not leave a
        // half-made one behind.
        EXPECT_EQ(encoder.Stream() != nullptr, c.result == kMediaOk);
        if (c.result == kMediaOk) {
            // Repeating the very same settings is refused too, so the code is about the state of
            // the encoder and not about the values.
            EXPECT_EQ(encoder.Initialize(c.profile, c.level, c.mode, c.bitrate, c.maxBitrate, c.width, 144,
                                         c.frameRate, c.fields, PixelAspectSquare),
                      kMediaAlreadyInitialised);
        }
    }
}

TEST(MP4Writer, FieldOrderReachesTheCodedPictures) {
    struct Case {
        KtVideoFields fields;
        int decoded; // as DecodedFieldOrders gives it
    } cases[] = {{FieldsProgressive, 0}, {FieldsUpperFirst, 1}, {FieldsLowerFirst, 2}};
    mediatest::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const auto path = dir / "fields.mp4";
        {
            KtMediaFileWriterMP4 writer;
            ASSERT_EQ(writer.Initialize(Wide(path), KtMediaFileWriterMP4::CompatibilityDefault, 0), kMediaOk);
            KtEncoderH264 video;
            // The High profile is used because Baseline refuses interlaced fields.
            ASSERT_EQ(video.Initialize(KtEncoderH264::High, KtEncoderH264::Level3,
                                       KtEncoderH264::VariableBitrate, 0, -1, 320, 240, 25.0, c.fields,
                                       PixelAspectSquare),
                      kMediaOk);
            ASSERT_EQ(writer.SetVideoEncoder(&video), kMediaOk);
            for (int f = 0; f < 6; ++f) {
                Picture p = MakePicture(320, 240, 3, f);
                ASSERT_EQ(video.PushFrame(p.Data(), p.stride, 320, 240, BGR), kMediaOk);
            }
            ASSERT_EQ(video.Stop(), kMediaOk);
            ASSERT_EQ(writer.Stop(), kMediaOk);
        }
        // All six pictures must carry the order, not just the first. The parentheses matter: with
        // braces this would be a vector of the two numbers 6 and c.decoded.
        EXPECT_EQ(mediatest::DecodedFieldOrders(path), std::vector<int>(6, c.decoded));
    }
}

TEST(MP4Writer, H264LevelTableBoundsSizeRateAndBitRate) {
    using E = KtEncoderH264;
    EXPECT_TRUE(E::IsValidForLevel(1920, 1080, 30.0, E::Level4));   // 8160 macroblocks, 244800 a second
    EXPECT_FALSE(E::IsValidForLevel(1920, 1080, 60.0, E::Level4));  // 489600 a second
    EXPECT_FALSE(E::IsValidForLevel(1920, 1080, 30.0, E::Level32)); // 8160 > 5120
    EXPECT_TRUE(E::IsValidForLevel(176, 144, 15.0, E::Level1));     // 99 macroblocks, 1485 a second
    // Macroblocks are counted in whole blocks of 16, rounded up: 177 x 144 takes 12 * 9 = 108
    // instead of 99, so a single extra column exceeds the level.
    EXPECT_FALSE(E::IsValidForLevel(177, 144, 15.0, E::Level1));
    // The cast value lies before the start of the level table and must be answered with false
    // instead of being used as an index.
    EXPECT_FALSE(E::IsValidForLevel(176, 144, 15.0, static_cast<E::Level>(-1)));

    // The profile scales the upper bound and not the lower: High allows 80000 where Baseline
    // allows 64000, a factor of 1.25, and at level 4 profiles 19 and 17 differ in the same way.
    struct Case {
        E::Profile profile;
        E::Level level;
        int minimum, maximum;
    } cases[] = {
        {E::Baseline, E::Level1, 32000, 64000},
        {E::High, E::Level1, 32000, 80000},
        {E::Main, E::Level13, 64000, 768000},
        {E::Main, E::Level2, 128000, 2000000},
        {E::High, E::Level51, 192000, 300000000},
        {static_cast<E::Profile>(19), E::Level4, 192000, 25000000},
        {static_cast<E::Profile>(17), E::Level4, 192000, 20000000},
    };
    for (const Case& c : cases) {
        int minimum = -1, maximum = -1;
        E::BitrateRange(c.profile, c.level, &minimum, &maximum);
        EXPECT_EQ(minimum, c.minimum) << c.profile << "/" << c.level;
        EXPECT_EQ(maximum, c.maximum) << c.profile << "/" << c.level;
    }
    // A profile or level outside the tables leaves both outputs as they were. The two calls share
    // the variables, so a write by either one would show.
    int minimum = -1, maximum = -1;
    E::BitrateRange(static_cast<E::Profile>(20), E::Level1, &minimum, &maximum);
    E::BitrateRange(E::Main, static_cast<E::Level>(15), &minimum, &maximum);
    EXPECT_EQ(minimum, -1);
    EXPECT_EQ(maximum, -1);
}

// A cancelled export to a new name leaves no file at all: the program says that no movie was
// written. The frames already went to disk under the temporary name, which goes too.
TEST(MP4Writer, AbortToANewNameLeavesNoFile) {
    mediatest::ScratchDir dir;
    const auto path = dir / "partial.mp4";
    {
        Mp4Export out(path, VideoSettings{});
        // Detailed pictures make the encoder put out enough data for some to reach the disk before
        // the abort; otherwise there would be little to clean up.
        out.detailed = true;
        out.Push(100);
        // The folder is measured and not the path, because the data is still under a temporary
        // name.
        EXPECT_GT(WrittenSoFar(dir.Path()), 10000u);
        EXPECT_EQ(out.video.Abort(), kMediaOk);
        EXPECT_EQ(out.audio.Abort(), kMediaOk);
        EXPECT_EQ(out.writer.Abort(), kMediaOk);
        // Checked while the export still exists: Abort itself removes the file, not the
        // destructor. The checks after the scope show that destruction does not bring one back.
        EXPECT_TRUE(FolderEntries(dir.Path()).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// The writer may be finished before its encoders: they then fail to deliver instead of writing
// into a multiplexer that is gone.
TEST(MP4Writer, EncoderOutlivingItsWriterReportsWhatItCouldNotDeliver) {
    mediatest::ScratchDir dir;
    Mp4Export out(dir / "early.mp4", VideoSettings{});
    out.Push(10);
    EXPECT_EQ(out.writer.Abort(), kMediaOk);
    // The encoder still held something from the ten frames, and Stop is where it tries to pass it
    // on. Each encoder reports the loss with its own code.
    EXPECT_EQ(out.video.Stop(), kMediaVideoWriteFailed);
    EXPECT_EQ(out.audio.Stop(), kMediaAudioWriteFailed);
}

// A full disk is never reported as success, whether it strikes while frames are written or when
// the movie header is.
TEST(MP4Writer, FullDiskFailsThePushOrTheFinish) {
    mediatest::ScratchDir dir;
    {
        Mp4Export out(dir / "full.mp4", VideoSettings{});
        out.detailed = true;
        // Declared after the export, the limit is destroyed first, so it no longer applies when
        // the writer and encoders are destroyed.
        FileSizeLimit limit(100000);
        int result = kMediaOk;
        // The encoders may hold data back, so the failure need not come with the frame that
        // crosses the limit. The loop goes on until a push reports it, with 250 frames as the
        // upper end.
        for (int f = 0; f < 250 && result == kMediaOk; ++f) {
            result = out.PushFrame(f);
            if (result == kMediaOk)
                result = out.PushSamples(f * 1920, 1920);
        }
        // Both tracks go into the same file, so either encoder may be the one that meets the
        // limit.
        EXPECT_TRUE(result == kMediaVideoWriteFailed || result == kMediaAudioWriteFailed) << result;
        out.video.Abort();
        out.audio.Abort();
        EXPECT_NE(out.writer.Stop(), kMediaOk);
    }
    {
        const auto path = dir / "trailer.mp4";
        Mp4Export out(path, VideoSettings{});
        out.Push(50);
        ASSERT_EQ(out.video.Stop(), kMediaOk);
        ASSERT_EQ(out.audio.Stop(), kMediaOk);
        // The limit is set only after both encoders have delivered everything. The 64 bytes left
        // are too few for the movie header, so the failure falls to the writer's Stop alone.
        FileSizeLimit limit(WrittenSoFar(dir.Path()) + 64);
        EXPECT_EQ(out.writer.Stop(), kMediaUnexpected);
    }
}

// Exporting over a file: only a finished export replaces it, whole and with the old file's
// permissions. Until then the multiplexer writes a file of its own beside it that only its owner
// can read, and a full disk, an abort, a dropped writer or a killed process leave the old file as
// it was (and, but for the killed process, nothing beside it).
TEST(MP4WriterDeathTest, ReExportReplacesTheOldFileOnlyWhenFinished) {
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must write in this test's folder
    enum class End { Stopped, DiskFull, Aborted, Dropped, Killed };
    for (const End end : {End::Stopped, End::DiskFull, End::Aborted, End::Dropped, End::Killed}) {
        SCOPED_TRACE(static_cast<int>(end));
        mediatest::ScratchDir dir;
        const auto path = dir / "movie.mp4";
        const ExistingFile old(path);
        // One export for all five endings. Its locals are destroyed on return, so the folder can
        // be inspected afterwards with no writer open.
        const auto exportOver = [&] {
            Mp4Export out(path, VideoSettings{});
            // The limit is optional because only one ending needs it. As it is declared after the
            // export, it is lifted before the export is destroyed.
            std::optional<FileSizeLimit> limit;
            if (end == End::DiskFull) {
                out.detailed = true;
                limit.emplace(100000);
            }
            int pushed = kMediaOk;
            for (int f = 0; f < (end == End::DiskFull ? 250 : 30) && pushed == kMediaOk; ++f)
                if ((pushed = out.PushFrame(f)) == kMediaOk)
                    pushed = out.PushSamples(f * 1920, 1920);
            // The pushes must fail in the full-disk case and in no other, or the ending under test
            // would not be the one that took place.
            EXPECT_EQ(pushed == kMediaOk, end != End::DiskFull);
            EXPECT_TRUE(old.Intact());
            const auto entries = FolderEntries(dir.Path());
            // In the middle of an export the folder holds exactly the old file, still intact, and
            // the writer's own file beside it.
            EXPECT_EQ(entries.size(), 2u);
            for (const auto& [name, permissions] : entries) {
                if (name != "movie.mp4") {
                    EXPECT_EQ(permissions,
                              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                }
            }
            switch (end) {
            case End::Stopped:
                EXPECT_EQ(out.Stop(), kMediaOk);
                break;
            case End::DiskFull:
                out.video.Abort();
                out.audio.Abort();
                EXPECT_NE(out.writer.Stop(), kMediaOk);
                break;
            case End::Aborted:
                out.video.Abort();
                out.audio.Abort();
                EXPECT_EQ(out.writer.Abort(), kMediaOk);
                break;
            // Nothing is stopped or aborted here: the destructors alone have to discard the
            // unfinished export.
            case End::Dropped:
                break;
            case End::Killed:
                // SIGKILL cannot be caught, so no destructor runs and the writer's file stays in
                // the folder.
                std::raise(SIGKILL);
            }
        };
        if (end == End::Killed) {
            // The export runs in a child process, and the parent learns only how that child ended.
            // It therefore checks the old file itself, and skips the count of folder entries
            // because of the file left over.
            EXPECT_EXIT(exportOver(), ::testing::KilledBySignal(SIGKILL), "");
            EXPECT_TRUE(old.Intact());
            continue;
        }
        exportOver();
        EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u);
        if (end != End::Stopped) {
            EXPECT_TRUE(old.Intact());
            continue;
        }
        // The writer's file was readable by its owner alone, so the old file's permissions must
        // have been carried over when it was replaced.
        EXPECT_EQ(std::filesystem::status(path).permissions(), ExistingFile::kPermissions);
        const auto probed = mediatest::Probe(path);
        ASSERT_EQ(probed.streams.size(), 2u);
        EXPECT_EQ(probed.streams[0].packets, 30);
    }
}

} // namespace
