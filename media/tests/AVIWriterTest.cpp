// The AVI writer and its three encoders: the file's layout and indexes, round trips through our AVI
// reader and through FFmpeg, interleaving of the two streams, result codes, exports that are
// aborted or run out of disk, and the OpenDML extension chunks of files beyond 4 GiB.
#include "MediaProbe.h"
#include "WidePath.h"
#include "WriterTestFiles.h"

#include "avimux/AVIMuxer.h"

#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>

#include <encode/DvEncoder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>

using namespace kstw::media;
using namespace writertest;

namespace {

using mediatest::Wide;

using Depth = KtEncoderAVI_Uncompressed::BitDepth;

// A writer with an uncompressed video stream and a PCM stream, initialised and connected.
struct UncompressedExport {
    // The writer is declared before the two encoders, which are initialised with its address.
    // Members are destroyed in reverse order, so the encoders go first and the writer last.
    KtMediaFileWriterAVI writer;
    KtEncoderAVI_Uncompressed video;
    KtEncoderAVI_PCM audio;
    // Bytes per pixel come from the bit depth: 24 / 8 = 3 and 32 / 8 = 4.
    int width, height, bytesPerPixel;

    // The steps have an order: the writer needs its file before an encoder can add a stream, and
    // an encoder is initialised before it is connected. Video goes first, so it is stream 00 and
    // sound is stream 01, the numbers the chunk ids below rely on. The checks are EXPECT because
    // fatal gtest assertions cannot be used in a constructor.
    UncompressedExport(const std::filesystem::path& path, int w, int h, Depth depth, double rate = 25.0,
                       bool withAudio = true)
        : width(w), height(h), bytesPerPixel(depth / 8) {
        EXPECT_EQ(writer.Initialize(Wide(path), 0), kMediaOk);
        EXPECT_EQ(video.Initialize(&writer, w, h, rate, depth), kMediaOk);
        EXPECT_EQ(writer.SetVideoEncoder(&video), kMediaOk);
        if (withAudio) {
            EXPECT_EQ(audio.Initialize(&writer, KtEncoderAVI_PCM::Stereo, KtEncoderAVI_PCM::Rate48000),
                      kMediaOk);
            EXPECT_EQ(writer.SetAudioEncoder(&audio), kMediaOk);
        }
    }
    // Draws the test pattern for number f at the stream's own depth, so a reader's frame f can
    // later be compared with the same MakePicture call. The pixel layout follows the depth: BGRA
    // for four bytes, BGR for three.
    int PushFrame(int f) {
        Picture p = MakePicture(width, height, bytesPerPixel, f);
        return video.PushFrame(p.Data(), p.stride, width, height, bytesPerPixel == 4 ? BGRA : BGR);
    }
    // Both arguments count stereo sample frames of 4 bytes, not bytes: 1920 of them make 7680
    // bytes, which is 0.04 s at 48 kHz. Callers pass consecutive ranges so that the track is one
    // unbroken signal.
    int PushSamples(std::int64_t first, int count) {
        Bytes s = MakeSamples(first, count, 2);
        return audio.PushSamples(s.data(), static_cast<int>(s.size()));
    }
    // Encoders are stopped before the writer finishes the file. The answer of the audio encoder is
    // not checked, because in an export without sound it was not initialised.
    int Stop() {
        EXPECT_EQ(video.Stop(), kMediaOk);
        audio.Stop();
        return writer.Stop();
    }
};

// The chunk ids of 'idx1' in file order.
std::vector<std::string> LegacyIndexIds(RiffFile& riff) {
    // A file without 'idx1' gives an empty list instead of a failure. A file with no RIFF chunk at
    // all makes at(0) throw.
    const Chunk* idx1 = riff.Chunks().at(0).Find("idx1");
    std::vector<std::string> ids;
    if (idx1 == nullptr)
        return ids;
    const Bytes data = riff.Data(*idx1);
    // Each entry is 16 bytes and starts with its four-character chunk id; the loop condition
    // leaves out an incomplete entry at the end.
    for (std::size_t at = 0; at + 16 <= data.size(); at += 16)
        ids.emplace_back(reinterpret_cast<const char*>(data.data() + at), 4);
    return ids;
}

TEST(AVIWriter, LaysOutHeadersStreamsAndBothIndexes) {
    mediatest::ScratchDir dir;
    const auto path = dir / "clip.avi";
    {
        // Five pixels of 3 bytes make rows of 15 bytes, so this size also exercises row padding.
        // The inner block destroys the export before the file is read back.
        UncompressedExport out(path, 5, 3, KtEncoderAVI_Uncompressed::Depth24);
        for (int f = 0; f < 3; ++f) {
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
            ASSERT_EQ(out.PushSamples(f * 1920, 1920), kMediaOk); // one frame's worth at 48 kHz
        }
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    RiffFile riff(path);
    ASSERT_EQ(riff.Chunks().size(), 1u);
    const Chunk& root = riff.Chunks()[0];
    EXPECT_EQ(root.type, "AVI ");
    // A RIFF size leaves out the chunk's own 8-byte header, so this equality shows that the root
    // chunk ends exactly where the file does, with nothing after it.
    EXPECT_EQ(root.offset + 8 + root.size, std::filesystem::file_size(path));
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].type, "hdrl");
    EXPECT_EQ(root.children[1].type, "movi");
    EXPECT_EQ(root.children[2].id, "idx1");

    const Chunk& hdrl = root.children[0];
    ASSERT_EQ(hdrl.children.size(), 3u);
    const Bytes avih = riff.Data(hdrl.children[0]);
    ASSERT_EQ(avih.size(), 56u);
    // 1,000,000 / 25 = 40,000.
    EXPECT_EQ(Le32(avih, 0), 40000u); // microseconds per frame
    EXPECT_EQ(Le32(avih, 12), 0x110u);
    EXPECT_EQ(Le32(avih, 16), 3u); // frames
    EXPECT_EQ(Le32(avih, 24), 2u); // streams
    EXPECT_EQ(Le32(avih, 32), 5u);
    EXPECT_EQ(Le32(avih, 36), 3u);

    const Chunk& videoList = hdrl.children[1];
    const Chunk& audioList = hdrl.children[2];
    ASSERT_EQ(videoList.children.size(), 3u);
    EXPECT_EQ(videoList.children[0].id, "strh");
    EXPECT_EQ(videoList.children[1].id, "strf");
    EXPECT_EQ(videoList.children[2].id, "indx");
    const Bytes vstrh = riff.Data(videoList.children[0]);
    ASSERT_EQ(vstrh.size(), 56u);
    EXPECT_EQ(std::string(vstrh.begin(), vstrh.begin() + 4), "vids");
    // Scale divided by rate is the length of one frame in seconds: 400000 / 10000000 = 0.04, or 25
    // frames a second. The scale is thus the frame duration in units of 100 ns.
    EXPECT_EQ(Le32(vstrh, 20), 400000u);   // scale
    EXPECT_EQ(Le32(vstrh, 24), 10000000u); // rate
    EXPECT_EQ(Le32(vstrh, 32), 3u);        // length
    EXPECT_EQ(Le32(vstrh, 36), 48u);       // largest chunk: 3 rows of 16 bytes
    const Bytes bitmap = riff.Data(videoList.children[1]);
    ASSERT_EQ(bitmap.size(), 40u);
    EXPECT_EQ(Le32(bitmap, 0), 40u);
    EXPECT_EQ(Le32(bitmap, 4), 5u);
    EXPECT_EQ(Le32(bitmap, 8), 3u); // bottom-up
    EXPECT_EQ(Le16(bitmap, 12), 1u);
    EXPECT_EQ(Le16(bitmap, 14), 24u);
    EXPECT_EQ(Le32(bitmap, 16), 0u);
    EXPECT_EQ(Le32(bitmap, 20), 48u); // rows padded to 4 bytes

    const Bytes astrh = riff.Data(audioList.children[0]);
    EXPECT_EQ(std::string(astrh.begin(), astrh.begin() + 4), "auds");
    EXPECT_EQ(Le32(astrh, 20), 4u);      // scale: block alignment
    EXPECT_EQ(Le32(astrh, 24), 192000u); // rate: bytes per second
    EXPECT_EQ(Le32(astrh, 32), 5760u);   // length in blocks
    EXPECT_EQ(Le32(astrh, 44), 4u);      // sample size
    const Bytes wave = riff.Data(audioList.children[1]);
    // 18 bytes are a WAVEFORMATEX whose last field, the count of extra bytes, is zero. The other
    // fields depend on each other: 2 channels of 16 bits give blocks of 4 bytes, and 48000 blocks
    // give 192000 bytes a second.
    ASSERT_EQ(wave.size(), 18u);
    EXPECT_EQ(Le16(wave, 0), 1u);
    EXPECT_EQ(Le16(wave, 2), 2u);
    EXPECT_EQ(Le32(wave, 4), 48000u);
    EXPECT_EQ(Le32(wave, 8), 192000u);
    EXPECT_EQ(Le16(wave, 12), 4u);
    EXPECT_EQ(Le16(wave, 14), 16u);
    EXPECT_EQ(Le16(wave, 16), 0u);

    // 'movi' opens with one standard index chunk per stream, then the chunks in time order.
    const Chunk& movi = root.children[1];
    std::vector<std::string> ids;
    for (const Chunk& c : movi.children)
        ids.push_back(c.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"ix00", "ix01", "00db", "01wb", "00db", "01wb", "00db", "01wb"}));

    // Frame 1 as stored: bottom row first, each row padded with zeros.
    const Picture frame1 = MakePicture(5, 3, 3, 1);
    const Bytes packed = frame1.Packed();
    Bytes stored;
    for (int y = 2; y >= 0; --y) {
        stored.insert(stored.end(), packed.begin() + y * 15, packed.begin() + (y + 1) * 15);
        stored.push_back(0);
    }
    // Child 4 is frame 1: two index chunks come first, then frame 0 and its sound at 2 and 3.
    EXPECT_EQ(riff.Data(movi.children[4]), stored);

    // Super index -> standard index -> data, for both streams.
    for (const auto& [list, ix, chunkId, blocks] :
         {std::tuple{&videoList, &movi.children[0], std::string("00db"), 3u},
          std::tuple{&audioList, &movi.children[1], std::string("01wb"), 5760u}}) {
        // Names the stream in each failure message, since both passes of the loop run the same
        // checks.
        SCOPED_TRACE(chunkId);
        const Bytes indx = riff.Data(list->children[2]);
        // The super index has a fixed size whatever it holds: 24 bytes of header and 1022 entries
        // of 16 bytes make 16376. Room is reserved for later entries, so the chunk does not shrink
        // to the one used here.
        ASSERT_EQ(indx.size(), 16376u);
        // The entry size is given in 32-bit words. Four words are the 64-bit file offset, the size
        // and the duration that are read at 24, 32 and 36 below.
        EXPECT_EQ(Le16(indx, 0), 4u);
        EXPECT_EQ(indx[3], 0u);
        EXPECT_EQ(Le32(indx, 4), 1u);
        EXPECT_EQ(std::string(indx.begin() + 8, indx.begin() + 12), chunkId);
        EXPECT_EQ(Le64(indx, 24), ix->offset);
        // The size in the super index includes the 8-byte chunk header: 16376 + 8 = 16384.
        EXPECT_EQ(Le32(indx, 32), 16384u);
        // The duration is in the stream's own ticks: frames for video, but sample blocks for
        // sound, so three sound chunks count as 5760 and not as 3.
        EXPECT_EQ(Le32(indx, 36), blocks);

        const Bytes std = riff.Data(*ix);
        // The standard index also has a fixed size: 24 bytes of header and 2044 entries of 8 bytes
        // make 16376.
        ASSERT_EQ(std.size(), 16376u);
        EXPECT_EQ(Le16(std, 0), 2u);
        EXPECT_EQ(std[3], 1u);
        // This one is fatal because the loop below reads three entries by position.
        ASSERT_EQ(Le32(std, 4), 3u);
        EXPECT_EQ(Le64(std, 12), ix->offset); // the first one counts from itself
        // Counts only the chunks of this stream, since entry n belongs to its n-th chunk and the
        // two streams alternate in 'movi'.
        int n = 0;
        for (const Chunk& c : movi.children) {
            if (c.id != chunkId)
                continue;
            // Base plus relative offset gives the start of the chunk's data, hence the 8 bytes
            // past its header. The legacy index below points at the header itself.
            EXPECT_EQ(Le64(std, 12) + Le32(std, 24 + 8 * n), c.offset + 8);
            EXPECT_EQ(Le32(std, 28 + 8 * n), c.size); // key frames: bit 31 clear
            ++n;
        }
    }

    // idx1: every data chunk, absolute positions of the chunk headers, key-frame flags.
    const Bytes idx1 = riff.Data(root.children[2]);
    ASSERT_EQ(idx1.size(), 6u * 16);
    for (std::size_t i = 0; i < 6; ++i) {
        // The first two children are the standard indexes, which 'idx1' does not list, so entry i
        // describes child i + 2.
        const Chunk& c = movi.children[i + 2];
        EXPECT_EQ(std::string(idx1.begin() + 16 * i, idx1.begin() + 16 * i + 4), c.id);
        EXPECT_EQ(Le32(idx1, 16 * i + 4), 0x10u);
        EXPECT_EQ(Le32(idx1, 16 * i + 8), c.offset);
        EXPECT_EQ(Le32(idx1, 16 * i + 12), c.size);
    }
}

TEST(AVIWriter, StreamRateAndScaleFollowTheFrameDuration) {
    // Two forms are expected. Some rates give a small fraction, such as 30000/1001 or 24/1; others
    // keep the duration in 100 ns units over 10000000. For 24000/1001 the duration is 10000000 *
    // 1001 / 24000 = 417083.33, stored as 417083.
    struct Case {
        double frameRate;
        std::uint32_t rate, scale;
    } cases[] = {
        {25.0, 10000000, 400000},
        {30000.0 / 1001, 30000, 1001},
        {24000.0 / 1001, 10000000, 417083},
        {24.0, 24, 1},
        {15.0, 15, 1},
        {15000.0 / 1001, 15000, 1001},
        {50.0, 10000000, 200000},
    };
    mediatest::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameRate);
        // Each round exports over the file of the round before, which the writer's flag 0 allows.
        const auto path = dir / "rate.avi";
        {
            UncompressedExport out(path, 2, 2, KtEncoderAVI_Uncompressed::Depth24, c.frameRate, false);
            ASSERT_EQ(out.PushFrame(0), kMediaOk);
            ASSERT_EQ(out.Stop(), kMediaOk);
        }
        RiffFile riff(path);
        // Find takes the first match, and these files have only the video stream, so the 'strl'
        // found here is the right one.
        const Bytes strh = riff.Data(*riff.Chunks()[0].Find("hdrl")->Find("strl")->Find("strh"));
        EXPECT_EQ(Le32(strh, 24), c.rate);
        EXPECT_EQ(Le32(strh, 20), c.scale);
    }
}

// The parameters are depth and width. At 24 bits, width 4 gives rows of 12 bytes and width 5 rows
// of 15 bytes, padded to 16. At 32 bits the rows are 16 and 20 bytes and need no padding.
class AVIRoundTrip : public ::testing::TestWithParam<std::tuple<Depth, int>> {};

// What the writer stores is what our reader and FFmpeg give back, pixel for pixel and sample for
// sample, at widths whose rows need padding and at widths whose rows do not.
TEST_P(AVIRoundTrip, PixelsAndSamplesComeBackExactly) {
    const auto [depth, width] = GetParam();
    const int height = 3, frames = 3, samplesPerFrame = 1920;
    mediatest::ScratchDir dir;
    const auto path = dir / "trip.avi";
    {
        UncompressedExport out(path, width, height, depth);
        for (int f = 0; f < frames; ++f) {
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
            ASSERT_EQ(out.PushSamples(f * samplesPerFrame, samplesPerFrame), kMediaOk);
        }
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    const int bytesPerPixel = depth / 8;
    // Generated in one piece although it was pushed in three, so a gap, a repeat or a swap at a
    // push boundary would show up in the comparison.
    const Bytes sound = MakeSamples(0, frames * samplesPerFrame, 2);

    OpenedFile ours(path);
    ASSERT_EQ(ours.File().Status(), kMediaOk);
    auto video = ours.Video();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Width(), width);
    EXPECT_EQ(video->Height(), height);
    EXPECT_EQ(video->FrameCount(), frames);
    EXPECT_EQ(video->PixelBitCount(), static_cast<int>(depth));
    EXPECT_DOUBLE_EQ(video->FrameRate(), 25.0);
    // Compares at the file's own depth, so at 32 bits the fourth byte of each pixel must survive
    // too. Packed() has the rows top first without padding, so the reader must undo the flip and
    // the padding.
    for (int f = 0; f < frames; ++f)
        EXPECT_EQ(ours.Frame(f, bytesPerPixel == 4 ? FourChannels : ThreeChannels),
                  MakePicture(width, height, bytesPerPixel, f).Packed())
            << "frame " << f;
    auto audio = ours.Audio();
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->SampleCount(), static_cast<std::uint64_t>(frames * samplesPerFrame));
    Bytes read(sound.size());
    ASSERT_EQ(
        audio->GetSamples(0, frames * samplesPerFrame, read.data(), static_cast<int>(read.size()), nullptr),
        kMediaOk);
    EXPECT_EQ(read, sound);

    const auto pictures = mediatest::DecodePictures(path);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(frames));
    // FFmpeg's pictures are compared as three bytes a pixel at both depths. The fourth byte of a
    // 32-bit file is therefore covered only by the check through our own reader.
    for (int f = 0; f < frames; ++f)
        EXPECT_EQ(pictures[static_cast<std::size_t>(f)], MakePicture(width, height, 3, f).Packed())
            << "frame " << f;
    const auto samples = mediatest::DecodeSamples(path);
    // DecodeSamples yields 16-bit values with both channels counted, so twice its size is the size
    // in bytes: 11520 values for 23040 bytes.
    ASSERT_EQ(samples.size() * 2, sound.size());
    EXPECT_EQ(std::memcmp(samples.data(), sound.data(), sound.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(DepthsAndWidths, AVIRoundTrip,
                         ::testing::Combine(::testing::Values(KtEncoderAVI_Uncompressed::Depth24,
                                                              KtEncoderAVI_Uncompressed::Depth32),
                                            ::testing::Values(4, 5)));

// Mean absolute difference between a decoded B,G,R frame and the pattern.
TEST(AVIWriter, DVFramesDecodeWithTheirSizeAndShape) {
    // DV fixes the picture size, the bytes per frame and the rate through its type, so the table
    // gives them per system. The first two rows differ only in the aspect ratio, which must not
    // change the frame size.
    struct Case {
        KtEncoderAVI_DV::Type type;
        KtEncoderAVI_DV::FrameAspectRatio aspect;
        int height;
        std::uint32_t frameBytes;
        KtDisplayAspectRatio display;
        std::uint32_t scale;
    } cases[] = {
        {KtEncoderAVI_DV::PAL, KtEncoderAVI_DV::Normal, 576, 144000, {4, 3}, 400000},
        {KtEncoderAVI_DV::PAL, KtEncoderAVI_DV::Wide, 576, 144000, {16, 9}, 400000},
        {KtEncoderAVI_DV::NTSC, KtEncoderAVI_DV::Wide, 480, 120000, {16, 9}, 333660},
    };
    mediatest::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SCOPED_TRACE(c.display.x);
        const auto path = dir / "dv.avi";
        {
            // The writer is declared before the encoder, so it outlives the encoder that was given
            // its address.
            KtMediaFileWriterAVI writer;
            ASSERT_EQ(writer.Initialize(Wide(path), 0), kMediaOk);
            KtEncoderAVI_DV dv;
            ASSERT_EQ(dv.Initialize(&writer, c.type, c.aspect), kMediaOk);
            ASSERT_EQ(writer.SetVideoEncoder(&dv), kMediaOk);
            for (int f = 0; f < 3; ++f) {
                Picture p = MakePicture(720, c.height, 3, f);
                ASSERT_EQ(dv.PushFrame(p.Data(), p.stride, 720, c.height, BGR), kMediaOk);
            }
            ASSERT_EQ(dv.Stop(), kMediaOk);
            ASSERT_EQ(writer.Stop(), kMediaOk);
        }
        RiffFile riff(path);
        const Chunk* strl = riff.Chunks()[0].Find("hdrl")->Find("strl");
        const Bytes bitmap = riff.Data(*strl->Find("strf"));
        // Bytes 16 to 19 of the bitmap header hold the compression code, which is zero in the
        // uncompressed files.
        EXPECT_EQ(std::string(bitmap.begin() + 16, bitmap.begin() + 20), "dvsd");
        // This is the size of the decoded picture, not of the DV frame: 720 pixels of 3 bytes make
        // 2160 bytes a row, and 576 rows make 1244160.
        EXPECT_EQ(Le32(bitmap, 20), static_cast<std::uint32_t>(c.height * 2160));
        EXPECT_EQ(Le32(riff.Data(*strl->Find("strh")), 20), c.scale);
        const Chunk* movi = riff.Chunks()[0].Find("movi");
        // Compressed frames are stored as '00dc', while the uncompressed encoder's frames are
        // '00db'. The fatal check protects the lookup of the first one below.
        ASSERT_EQ(movi->Count("00dc"), 3);
        EXPECT_EQ(movi->Find("00dc")->size, c.frameBytes);

        OpenedFile ours(path);
        auto video = ours.Video();
        ASSERT_TRUE(video);
        EXPECT_EQ(video->Codec(), VideoDV);
        EXPECT_EQ(video->FrameCount(), 3);
        EXPECT_EQ(video->DisplayAspectRatio(), c.display);
        // DV is lossy, so the frames are held to a limit on their error instead of being compared
        // byte for byte. Using the pattern of the same number f still catches frames in the wrong
        // order.
        for (int f = 0; f < 3; ++f)
            EXPECT_LT(mediatest::PatternError(ours.Frame(f), 720, c.height, f), 20.0) << "frame " << f;
        const auto pictures = mediatest::DecodePictures(path);
        ASSERT_EQ(pictures.size(), 3u);
        EXPECT_LT(mediatest::PatternError(pictures[2], 720, c.height, 2), 20.0);
    }
}

TEST(AVIWriter, TheFrameAfterAFullStandardIndexStartsTheNextOne) {
    mediatest::ScratchDir dir;
    const auto path = dir / "index.avi";
    {
        UncompressedExport out(path, 2, 2, KtEncoderAVI_Uncompressed::Depth24, 25.0, false);
        // 2045 is one more than the 2044 entries of a standard index, the smallest count that
        // needs a second one.
        for (int f = 0; f < 2045; ++f)
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    RiffFile riff(path);
    const Chunk& movi = *riff.Chunks()[0].Find("movi");
    // 2045 frames and two standard indexes.
    ASSERT_EQ(movi.children.size(), 2047u);
    EXPECT_EQ(movi.children[0].id, "ix00");
    EXPECT_EQ(Le32(riff.Data(movi.children[0]), 4), 2044u);
    // Child 0 is the first index and children 1 to 2044 are the frames it lists. Frame 2044 comes
    // next and is written before the index that will list it.
    EXPECT_EQ(movi.children[2045].id, "00db");
    EXPECT_EQ(movi.children[2046].id, "ix00");
    EXPECT_EQ(Le32(riff.Data(movi.children[2046]), 4), 1u);
    OpenedFile ours(path);
    EXPECT_EQ(ours.Video()->FrameCount(), 2045);
    EXPECT_EQ(ours.Frame(2044), MakePicture(2, 2, 3, 2044).Packed());
    EXPECT_EQ(mediatest::Probe(path).streams.at(0).packets, 2045);
}

// Given a file's chunks in order, whether each chunk of one stream was written no later than the
// other stream's time at that point (as interleaving promises), up to the other stream's last chunk
// (the rest of a stream is written when the file is finished).
void ExpectInterleaved(const std::vector<std::string>& ids, double videoBlock, double audioBlock) {
    // Positions of each stream's last chunk. Past them the other stream no longer limits anything,
    // so the checks below stop there.
    std::size_t lastVideo = 0, lastAudio = 0;
    for (std::size_t i = 0; i < ids.size(); ++i)
        (ids[i] == "01wb" ? lastAudio : lastVideo) = i;
    // Seconds of each stream written so far, which is also the start time of its next chunk.
    // Chunks starting at the same time may come in either order, and the 1e-9 absorbs rounding
    // from the repeated additions.
    double video = 0, audio = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const bool isAudio = ids[i] == "01wb";
        if (isAudio && i < lastVideo) {
            EXPECT_LE(audio, video + 1e-9) << "audio chunk " << i;
        }
        if (!isAudio && i < lastAudio) {
            EXPECT_LE(video, audio + 1e-9) << "video chunk " << i;
        }
        (isAudio ? audio : video) += isAudio ? audioBlock : videoBlock;
    }
}

TEST(AVIWriter, VideoOnlyFileWritesEveryChunkAtOnce) {
    mediatest::ScratchDir dir;
    const auto path = dir / "video.avi";
    UncompressedExport out(path, 4, 2, KtEncoderAVI_Uncompressed::Depth24, 25.0, false);
    for (int f = 0; f < 30; ++f) {
        // The first frame is compared with zero, the others with the size just before their push.
        // With no second stream there is nothing to wait for, so each frame must reach the disk
        // within its own call.
        const auto before = f == 0 ? 0 : WrittenSoFar(dir.Path());
        ASSERT_EQ(out.PushFrame(f), kMediaOk);
        EXPECT_GT(WrittenSoFar(dir.Path()), before) << "frame " << f;
    }
    ASSERT_EQ(out.Stop(), kMediaOk);
}

TEST(AVIWriter, AudioAheadOfVideoWaitsUpToThreeSeconds) {
    mediatest::ScratchDir dir;
    const auto path = dir / "ahead.avi";
    {
        // The video stream exists but gets no frames yet, which is what makes the sound wait.
        // Without a video stream it would have nothing to be interleaved with.
        UncompressedExport out(path, 4, 2, KtEncoderAVI_Uncompressed::Depth24);
        // 0.1 s per push. The first is written; the next ones wait, until more than 3 s wait.
        int push = 0;
        std::uintmax_t size = 0;
        // The limit of 40 ends the loop even if no push is refused; the check of the count below
        // would then fail.
        for (; push < 40; ++push) {
            const int result = out.PushSamples(push * 4800, 4800);
            if (result != kMediaOk) {
                EXPECT_EQ(result, kMediaAudioWriteFailed);
                break;
            }
            const auto now = WrittenSoFar(dir.Path());
            if (push == 0) {
                EXPECT_GT(now, 0u);
            } else {
                EXPECT_EQ(now, size) << "push " << push << " was written, not queued";
            }
            size = now;
        }
        // The limit is tested before a chunk is queued. Push 31 finds 30 chunks waiting, exactly
        // 3.0 s, and is accepted; push 32 finds 31 of them, 3.1 s, and is refused.
        EXPECT_EQ(push, 32); // 31 chunks (3.1 s) wait; the 33rd push finds more than 3 s waiting
        // Video of the same length lets them out in time order.
        for (int f = 0; f < 80; ++f)
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
        // The refused push did not damage the export: it still takes frames and finishes. 80
        // frames of 0.04 s last 3.2 s, the same as the 32 accepted sound chunks.
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    RiffFile riff(path);
    const auto ids = LegacyIndexIds(riff);
    // The refused chunk must not appear in the file, so the count equals the accepted pushes.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "01wb"), 32);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "00db"), 80);
    ExpectInterleaved(ids, 0.04, 0.1);
    OpenedFile ours(path);
    EXPECT_EQ(ours.Audio()->SampleCount(), 32u * 4800);
}

TEST(AVIWriter, VideoAheadOfAudioWaitsInstead) {
    mediatest::ScratchDir dir;
    const auto path = dir / "video-first.avi";
    {
        UncompressedExport out(path, 4, 2, KtEncoderAVI_Uncompressed::Depth24);
        // Both streams stand at time zero, so the first frame goes straight to disk. The nine
        // after it start later than the sound has reached and are queued; their 0.36 s is far
        // below the limit on waiting.
        ASSERT_EQ(out.PushFrame(0), kMediaOk);
        const auto size = WrittenSoFar(dir.Path());
        for (int f = 1; f < 10; ++f)
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
        EXPECT_EQ(WrittenSoFar(dir.Path()), size);
        for (int n = 0; n < 10; ++n)
            ASSERT_EQ(out.PushSamples(n * 1920, 1920), kMediaOk);
        // Pushing sound also writes the frames that were waiting for it, so the file grows before
        // Stop is called.
        EXPECT_GT(WrittenSoFar(dir.Path()), size);
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    RiffFile riff(path);
    const auto ids = LegacyIndexIds(riff);
    ASSERT_EQ(ids.size(), 20u);
    ExpectInterleaved(ids, 0.04, 0.04);
}

TEST(AVIWriter, AnswersOutOfOrderCallsWithTheirCodes) {
    mediatest::ScratchDir dir;
    const auto path = dir / "codes.avi";
    {
        // A writer that was not initialised answers with codes instead of failing in some other
        // way, and it refuses to let an encoder add a stream.
        KtMediaFileWriterAVI never;
        EXPECT_EQ(never.Abort(), kMediaNotInitialised);
        EXPECT_EQ(never.Stop(), kMediaNotInitialised);
        KtEncoderAVI_PCM pcm;
        EXPECT_EQ(never.SetAudioEncoder(&pcm), kMediaNotInitialised);
        // An encoder cannot add its stream to a writer without a file.
        EXPECT_EQ(pcm.Initialize(&never, KtEncoderAVI_PCM::Stereo, KtEncoderAVI_PCM::Rate48000),
                  kMediaSettingsRefused);
        EXPECT_EQ(pcm.Initialize(nullptr, KtEncoderAVI_PCM::Stereo, KtEncoderAVI_PCM::Rate48000),
                  kMediaSettingsRefused);
    }
    KtMediaFileWriterAVI writer;
    ASSERT_EQ(writer.Initialize(Wide(path), 0), kMediaOk);
    // Refused even with the same path, and the file opened by the first call stays in use: the
    // calls below go on with it.
    EXPECT_EQ(writer.Initialize(Wide(path), 0), kMediaAlreadyInitialised);
    KtEncoderH264 h264;
    // The encoder's kind is checked when it is connected. This one was not initialised, and the
    // answer is still about its kind.
    EXPECT_EQ(writer.SetVideoEncoder(&h264), kMediaWrongEncoderKind);
    EXPECT_EQ(writer.SetVideoEncoder(nullptr), kMediaInvalidArgument);
    // This refusal does not use the writer up: an encoder is connected right after it and the
    // second Stop succeeds.
    EXPECT_EQ(writer.Stop(), kMediaNoEncoder);
    KtEncoderAVI_Uncompressed video;
    ASSERT_EQ(video.Initialize(&writer, 2, 2, 25.0, KtEncoderAVI_Uncompressed::Depth24), kMediaOk);
    ASSERT_EQ(writer.SetVideoEncoder(&video), kMediaOk);
    // No frame was pushed, so this also shows that a file with a stream but no chunks can be
    // finished.
    ASSERT_EQ(video.Stop(), kMediaOk);
    EXPECT_EQ(writer.Stop(), kMediaOk);
    EXPECT_EQ(writer.Stop(), kMediaAlreadyFinished);
    EXPECT_EQ(writer.Abort(), kMediaAlreadyFinished);
    // A writer makes one file.
    EXPECT_EQ(writer.Initialize(Wide(dir / "second.avi"), 0), kMediaAlreadyFinished);
    // The refusal must come before the new file is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "second.avi"));

    // After Stop without an encoder the writer can still be aborted.
    KtMediaFileWriterAVI empty;
    ASSERT_EQ(empty.Initialize(Wide(dir / "empty.avi"), 0), kMediaOk);
    EXPECT_EQ(empty.Stop(), kMediaNoEncoder);
    EXPECT_EQ(empty.Abort(), kMediaOk);

    KtMediaFileWriterAVI nowhere;
    // The folder is missing, and the writer does not create it.
    EXPECT_EQ(nowhere.Initialize(Wide(dir / "missing" / "x.avi"), 0), kMediaCannotOpen);
}

TEST(AVIWriter, NoReplaceFlagLeavesAnExistingFileUntouched) {
    mediatest::ScratchDir dir;
    const auto path = dir / "exists.avi";
    const Bytes original = {'k', 'e', 'e', 'p'};
    mediatest::WriteBytes(path, original);
    KtMediaFileWriterAVI refused;
    // Flag 1 means that an existing file must not be replaced; the other exports pass 0.
    EXPECT_EQ(refused.Initialize(Wide(path), 1), kMediaOutputExists);
    // After the refusal the writer counts as not initialised, so Abort has no file to act on and
    // the old one survives.
    EXPECT_EQ(refused.Abort(), kMediaNotInitialised);
    EXPECT_EQ(mediatest::ReadBytes(path), original);

    {
        // The same path with flag 0 replaces the old content when the export is finished.
        UncompressedExport out(path, 2, 2, KtEncoderAVI_Uncompressed::Depth24, 25.0, false);
        ASSERT_EQ(out.PushFrame(0), kMediaOk);
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    OpenedFile replaced(path);
    EXPECT_EQ(replaced.Video()->FrameCount(), 1);
}

TEST(AVIWriter, EncodersAnswerTheirCodes) {
    mediatest::ScratchDir dir;
    KtMediaFileWriterAVI writer;
    ASSERT_EQ(writer.Initialize(Wide(dir / "enc.avi"), 0), kMediaOk);

    KtEncoderAVI_DV dv;
    EXPECT_EQ(dv.Stop(), kMediaNotInitialised);
    EXPECT_EQ(dv.Abort(), kMediaNotInitialised);
    Picture pal = MakePicture(720, 576, 3, 0);
    EXPECT_EQ(dv.PushFrame(pal.Data(), pal.stride, 720, 576, BGR), kMediaNotInitialised);
    // An unknown type is refused and leaves the encoder as it was, so the valid call below
    // succeeds on the same object.
    EXPECT_EQ(dv.Initialize(&writer, static_cast<KtEncoderAVI_DV::Type>(2), KtEncoderAVI_DV::Normal),
              kMediaSettingsRefused);
    ASSERT_EQ(dv.Initialize(&writer, KtEncoderAVI_DV::NTSC, KtEncoderAVI_DV::Normal), kMediaOk);
    EXPECT_EQ(dv.Initialize(&writer, KtEncoderAVI_DV::NTSC, KtEncoderAVI_DV::Normal),
              kMediaAlreadyInitialised);
    // The encoder does not scale: a picture of 576 rows is refused by an NTSC encoder, which takes
    // 480.
    EXPECT_EQ(dv.PushFrame(pal.Data(), pal.stride, 720, 576, BGR), kMediaInvalidArgument);
    Picture ntsc = MakePicture(720, 480, 3, 0);
    EXPECT_EQ(dv.PushFrame(ntsc.Data(), ntsc.stride, 720, 480, RGB), kMediaInvalidArgument);
    EXPECT_EQ(dv.Stream(), nullptr);
    EXPECT_EQ(dv.SupportedMuxer(), MuxerAVI);
    EXPECT_EQ(dv.Stop(), kMediaOk);
    // After Stop, a second Stop or an Abort answers that the encoder has finished, while PushFrame
    // answers that it is not initialised. Callers must not expect one code for both.
    EXPECT_EQ(dv.Stop(), kMediaAlreadyFinished);
    EXPECT_EQ(dv.Abort(), kMediaAlreadyFinished);
    EXPECT_EQ(dv.PushFrame(ntsc.Data(), ntsc.stride, 720, 480, BGR), kMediaNotInitialised);

    // The file already has its video stream: a second one cannot be added.
    KtEncoderAVI_Uncompressed second;
    // Stopping the DV encoder did not free its place: the stream stays in the file, so another
    // video encoder cannot be added to it.
    EXPECT_EQ(second.Initialize(&writer, 4, 4, 25.0, KtEncoderAVI_Uncompressed::Depth24),
              kMediaSettingsRefused);

    KtMediaFileWriterAVI other;
    ASSERT_EQ(other.Initialize(Wide(dir / "raw.avi"), 0), kMediaOk);
    KtEncoderAVI_Uncompressed raw;
    // The duration must be at least one unit of 100 ns. At 1e9 frames a second it would be
    // 10000000 / 1e9 = 0.01 units, too short to store. The same encoder is tried each time, so a
    // refusal must leave no stream behind.
    for (double rate : {0.0, -25.0, std::nan(""), 1e9})
        EXPECT_EQ(raw.Initialize(&other, 4, 4, rate, KtEncoderAVI_Uncompressed::Depth24),
                  kMediaSettingsRefused);
    EXPECT_EQ(raw.Initialize(&other, 4, 4, 25.0, static_cast<KtEncoderAVI_Uncompressed::BitDepth>(16)),
              kMediaSettingsRefused);
    EXPECT_EQ(raw.Initialize(&other, 0, 4, 25.0, KtEncoderAVI_Uncompressed::Depth24), kMediaSettingsRefused);
    ASSERT_EQ(raw.Initialize(&other, 4, 4, 25.0, KtEncoderAVI_Uncompressed::Depth24), kMediaOk);
    Picture rgb = MakePicture(4, 4, 3, 0);
    Picture bgra = MakePicture(4, 4, 4, 0);
    Picture small = MakePicture(3, 4, 3, 0);
    EXPECT_EQ(raw.PushFrame(rgb.Data(), rgb.stride, 4, 4, RGB), kMediaInvalidArgument);
    EXPECT_EQ(raw.PushFrame(bgra.Data(), bgra.stride, 4, 4, BGRA), kMediaInvalidArgument); // 32 bits into 24
    EXPECT_EQ(raw.PushFrame(small.Data(), small.stride, 3, 4, BGR), kMediaInvalidArgument);
    // A row of 4 pixels needs 12 bytes, so a stride of 11 would make the rows overlap.
    EXPECT_EQ(raw.PushFrame(rgb.Data(), 11, 4, 4, BGR), kMediaInvalidArgument); // stride below a row
    EXPECT_EQ(raw.PushFrame(nullptr, 12, 4, 4, BGR), kMediaInvalidArgument);
    const Bytes before = rgb.bytes;
    // The first frame accepted after the refused ones. It also writes the first chunk, which the
    // refusal to add a sound stream further down depends on.
    EXPECT_EQ(raw.PushFrame(rgb.Data(), rgb.stride, 4, 4, BGR), kMediaOk);
    EXPECT_EQ(rgb.bytes, before); // the caller's picture is not flipped

    KtEncoderAVI_PCM pcm;
    // The parameter is an enum value and not a number of channels, so 2 is refused here and does
    // not mean stereo.
    EXPECT_EQ(pcm.Initialize(&other, static_cast<KtEncoderAVI_PCM::Channels>(2), KtEncoderAVI_PCM::Rate48000),
              kMediaSettingsRefused);
    EXPECT_EQ(pcm.Initialize(&other, KtEncoderAVI_PCM::Mono, static_cast<KtEncoderAVI_PCM::SampleRate>(12)),
              kMediaSettingsRefused);
    // Streams are added before the first chunk is written.
    EXPECT_EQ(pcm.Initialize(&other, KtEncoderAVI_PCM::Mono, KtEncoderAVI_PCM::Rate48000),
              kMediaSettingsRefused);
    // None of the attempts above initialised the encoder, and that is reported before the null
    // pointer or the zero length.
    EXPECT_EQ(pcm.PushSamples(nullptr, 0), kMediaNotInitialised);
}

// A DV encoder that makes frames one byte short.
class ShortDvEncoder final : public encode::DvEncoder {
public:
    // Writes no picture data and only returns a size. A PAL frame must have 144000 bytes, so the
    // encoder in front of it has to reject the frame by its length alone.
    int Encode(const std::uint8_t*, int, std::uint8_t*, int, int, int, int, codec::PixelLayout) override {
        return 143999;
    }
};

TEST(AVIWriter, DVFrameOfTheWrongSizeIsRefused) {
    // The factory is shared by the whole process. The previous one is kept and put back at the
    // end, or other DV tests run afterwards would get the short frames.
    const auto previous = encode::SetDvEncoderFactory([] { return std::make_unique<ShortDvEncoder>(); });
    mediatest::ScratchDir dir;
    KtMediaFileWriterAVI writer;
    ASSERT_EQ(writer.Initialize(Wide(dir / "short.avi"), 0), kMediaOk);
    KtEncoderAVI_DV dv;
    ASSERT_EQ(dv.Initialize(&writer, KtEncoderAVI_DV::PAL, KtEncoderAVI_DV::Normal), kMediaOk);
    Picture p = MakePicture(720, 576, 3, 0);
    EXPECT_EQ(dv.PushFrame(p.Data(), p.stride, 720, 576, BGR), kMediaDVFrameSizeWrong);
    encode::SetDvEncoderFactory(previous);
}

// A cancelled export to a new name leaves no file at all: the program says that no movie was
// written. The frames already went to disk under the temporary name, which goes too.
TEST(AVIWriter, AbortToANewNameLeavesNoFile) {
    mediatest::ScratchDir dir;
    const auto path = dir / "partial.avi";
    {
        UncompressedExport out(path, 6, 4, KtEncoderAVI_Uncompressed::Depth24);
        for (int f = 0; f < 5; ++f) {
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
            ASSERT_EQ(out.PushSamples(f * 1920, 1920), kMediaOk);
        }
        // The one entry is the unfinished file, so there are frames on disk for the abort to
        // remove.
        EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u);
        // The export gives up: encoders and writer are aborted.
        EXPECT_EQ(out.video.Abort(), kMediaOk);
        EXPECT_EQ(out.audio.Abort(), kMediaOk);
        EXPECT_EQ(out.writer.Abort(), kMediaOk);
        EXPECT_EQ(out.PushFrame(5), kMediaNotInitialised);
        // Checked while the writer still exists, so the removal is the work of Abort and not of
        // the destructor.
        EXPECT_TRUE(FolderEntries(dir.Path()).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Checked again after destruction: the destructor, which completes an unfinished export, must
    // not bring an aborted one back.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(AVIWriter, DestroyingAnUnfinishedWriterCompletesItsFile) {
    mediatest::ScratchDir dir;
    const auto path = dir / "dropped.avi";
    {
        // Neither the encoder nor the writer is stopped. At the end of the block the encoders are
        // destroyed first, and the writer's destructor then finishes the file under its final
        // name. This holds for a new name; over an existing file a dropped writer leaves the old
        // one, as the replacement test below shows.
        UncompressedExport out(path, 4, 2, KtEncoderAVI_Uncompressed::Depth24, 25.0, false);
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(out.PushFrame(f), kMediaOk);
    }
    OpenedFile ours(path);
    EXPECT_EQ(ours.Video()->FrameCount(), 3);
}

// A full disk is never reported as success: the frame that does not fit fails, and so does
// finishing the file.
TEST(AVIWriter, FullDiskFailsTheFrameAndTheFinish) {
    mediatest::ScratchDir dir;
    const auto path = dir / "full.avi";
    UncompressedExport out(path, 64, 48, KtEncoderAVI_Uncompressed::Depth24, 25.0, false);
    int result = kMediaOk;
    int f = 0;
    {
        // A frame has 64 * 48 * 3 = 9216 bytes, so fewer than 22 fit into 200000 bytes and the 100
        // pushes must meet the limit. The limit stays in place through Stop, so that finishing
        // fails as well.
        FileSizeLimit limit(200000);
        for (; f < 100 && result == kMediaOk; ++f)
            result = out.PushFrame(f);
        EXPECT_EQ(result, kMediaVideoWriteFailed);
        // The encoder's own Stop succeeds even after a failed frame. Only the writer's Stop tells
        // the caller that the file is bad, so that result must be checked.
        EXPECT_EQ(out.video.Stop(), kMediaOk);
        EXPECT_EQ(out.writer.Stop(), kMediaUnexpected);
    }
    EXPECT_LT(f, 100);
}

// Exporting over a file: only a finished export replaces it, whole and with the old file's
// permissions. Until then the export goes to a file of its own beside it that only its owner can
// read, and a full disk, an abort, a dropped writer or a killed process leave the old file as it
// was (and, but for the killed process, nothing beside it).
TEST(AVIWriterDeathTest, ReExportReplacesTheOldFileOnlyWhenFinished) {
    // In the "fast" style the child is a plain fork that continues from here with the same folder.
    // The "threadsafe" style would run the test again from its start and make another folder.
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must write in this test's folder
    enum class End { Stopped, DiskFull, Aborted, Dropped, Killed };
    for (const End end : {End::Stopped, End::DiskFull, End::Aborted, End::Dropped, End::Killed}) {
        SCOPED_TRACE(static_cast<int>(end));
        mediatest::ScratchDir dir;
        const auto path = dir / "clip.avi";
        // Puts a known file at the path and can tell later whether it is still unchanged.
        const ExistingFile old(path);
        // A lambda, so that the same export can run in this process or in the child that gets
        // killed.
        const auto exportOver = [&] {
            UncompressedExport out(path, 64, 48, KtEncoderAVI_Uncompressed::Depth24, 25.0, false);
            // Declared after the export, so it is destroyed before it. It is set only once the
            // writer is open and only for the full disk: 20000 bytes hold at most two frames of
            // 9216, so eight pushes cannot all succeed.
            std::optional<FileSizeLimit> limit;
            if (end == End::DiskFull)
                limit.emplace(20000);
            int pushed = kMediaOk;
            for (int f = 0; f < 8 && pushed == kMediaOk; ++f)
                pushed = out.PushFrame(f);
            EXPECT_EQ(pushed == kMediaOk, end != End::DiskFull);
            EXPECT_TRUE(old.Intact());
            const auto entries = FolderEntries(dir.Path());
            // The old file under its own name and the unfinished export beside it.
            EXPECT_EQ(entries.size(), 2u);
            for (const auto& [name, permissions] : entries) {
                if (name != "clip.avi") {
                    EXPECT_EQ(permissions,
                              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                }
            }
            switch (end) {
            case End::Stopped:
                EXPECT_EQ(out.Stop(), kMediaOk);
                break;
            case End::DiskFull:
                EXPECT_EQ(out.video.Stop(), kMediaOk);
                EXPECT_EQ(out.writer.Stop(), kMediaUnexpected);
                break;
            case End::Aborted:
                EXPECT_EQ(out.video.Abort(), kMediaOk);
                EXPECT_EQ(out.writer.Abort(), kMediaOk);
                break;
            // Nothing is called here: the export is destroyed when the lambda returns, without
            // Stop.
            case End::Dropped:
                break;
            case End::Killed:
                // SIGKILL cannot be caught, so no destructor runs and nothing gets a chance to
                // tidy up.
                std::raise(SIGKILL);
            }
        };
        if (end == End::Killed) {
            // The export runs in a forked child. Failed EXPECT checks there do not reach the
            // parent, which sees only how the child ended and what it left on disk.
            EXPECT_EXIT(exportOver(), ::testing::KilledBySignal(SIGKILL), "");
            EXPECT_TRUE(old.Intact());
            // Skips the count of folder entries below, because a killed process leaves its
            // unfinished file beside the old one.
            continue;
        }
        exportOver();
        // For the other four endings one entry remains: the new movie after Stop, the old file
        // after the rest.
        EXPECT_EQ(FolderEntries(dir.Path()).size(), 1u);
        if (end != End::Stopped) {
            EXPECT_TRUE(old.Intact());
            continue;
        }
        // The unfinished file was readable and writable by its owner only, so finishing must give
        // the movie the old file's permissions.
        EXPECT_EQ(std::filesystem::status(path).permissions(), ExistingFile::kPermissions);
        RiffFile riff(path);
        EXPECT_EQ(riff.Chunks().at(0).size + 8u, std::filesystem::file_size(path));
        OpenedFile ours(path);
        ASSERT_EQ(ours.Video()->FrameCount(), 8);
        EXPECT_EQ(ours.Frame(7), MakePicture(64, 48, 3, 7).Packed());
    }
}

// The index and extension rules, on a multiplexer whose limits are small enough to meet them with
// a few chunks.
class AVIMuxerLimitsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 4, kHeight = 2, kFrameBytes = kWidth * kHeight * 3;

    // Drives the multiplexer directly, without writer or encoders, so chunks are written in the
    // order of these calls. A fatal check here only leaves this function, not the test; finished_
    // then stays false, and the tests check it after the call.
    void Write(const AVIMuxerLimits& limits, int frames, bool withAudio) {
        AVIMuxer muxer(limits);
        auto file = std::make_unique<fileio::OutputFile>();
        ASSERT_EQ(file->Create(path_, false), fileio::OutputFile::Created::Ok);
        // The multiplexer takes over the file here, so the local pointer must not be used
        // afterwards.
        muxer.Open(std::move(file));
        wintypes::BITMAPINFOHEADER format;
        format.biSize = 40;
        format.biWidth = kWidth;
        format.biHeight = kHeight;
        format.biPlanes = 1;
        format.biBitCount = 24;
        format.biSizeImage = kFrameBytes;
        // Streams are added before the first chunk. The duration of 400000 units of 100 ns is 25
        // frames a second, which matches the 1920 samples per frame below.
        ASSERT_EQ(muxer.AddVideoStream(format, 400000, 0, nullptr, 0), wintypes::S_OK);
        wintypes::WAVEFORMATEX wave{1, 2, 48000, 192000, 4, 16, 0};
        if (withAudio) {
            ASSERT_EQ(muxer.AddAudioStream(&wave, 0, nullptr, 0), wintypes::S_OK);
        }
        for (int f = 0; f < frames; ++f) {
            const Bytes frame = Stored(f);
            // The result is kept instead of asserted, because the test with the full super index
            // expects some of these calls to fail.
            results_.push_back(muxer.WriteVideoChunk(frame.data(), frame.size(), true));
            if (withAudio) {
                const Bytes sound = MakeSamples(f * 1920, 1920, 2);
                ASSERT_EQ(muxer.WriteAudioChunk(sound.data(), sound.size()), wintypes::S_OK);
            }
        }
        finished_ = muxer.Finish();
    }
    // Frame f as a bottom-up bitmap (rows of 12 bytes need no padding).
    static Bytes Stored(int f) {
        // The multiplexer stores the bytes as they are given. Turning the rows over is the
        // encoder's work, which is bypassed here, so the picture must already be in storage order.
        const Bytes packed = MakePicture(kWidth, kHeight, 3, f).Packed();
        Bytes stored;
        for (int y = kHeight - 1; y >= 0; --y)
            stored.insert(stored.end(), packed.begin() + y * kWidth * 3,
                          packed.begin() + (y + 1) * kWidth * 3);
        return stored;
    }
    // Both readers find every frame, with its pixels.
    void ExpectReadBack(int frames) {
        // Our reader is checked on each frame; FFmpeg on the number of frames and the last
        // picture, which lies behind all index and chunk boundaries.
        OpenedFile ours(path_);
        ASSERT_EQ(ours.Video()->FrameCount(), frames);
        for (int f = 0; f < frames; ++f)
            ASSERT_EQ(ours.Frame(f), MakePicture(kWidth, kHeight, 3, f).Packed()) << "frame " << f;
        const auto pictures = mediatest::DecodePictures(path_);
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(frames));
        EXPECT_EQ(pictures.back(), MakePicture(kWidth, kHeight, 3, frames - 1).Packed());
    }

    // Must stay above path_, which is built from it: members are initialised in the order of their
    // declaration.
    mediatest::ScratchDir dir_;
    std::filesystem::path path_ = dir_ / "limits.avi";
    std::vector<wintypes::HRESULT> results_;
    bool finished_ = false;
};

TEST_F(AVIMuxerLimitsTest, FullStandardIndexIsFinishedAndTheNextOneFollowsItsFirstChunk) {
    AVIMuxerLimits limits;
    limits.indexEntries = 4;
    // Frames 0 to 3 fill the first index. Frame 4 (child 5) opens the second, which also lists
    // frames 5 to 7; frame 8 (child 10) opens the third, which lists frame 9 as well.
    Write(limits, 10, false);
    ASSERT_TRUE(finished_);
    RiffFile riff(path_);
    const Chunk& movi = *riff.Chunks()[0].Find("movi");
    std::vector<std::string> ids;
    for (const Chunk& c : movi.children)
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"ix00", "00db", "00db", "00db", "00db", "00db", "ix00", "00db",
                                             "00db", "00db", "00db", "ix00", "00db"}));
    // A later standard index counts from the data of its first chunk, which precedes it.
    const Bytes second = riff.Data(movi.children[6]);
    EXPECT_EQ(Le32(second, 4), 4u);
    EXPECT_EQ(Le64(second, 12), movi.children[5].offset + 8);
    // The base is the data of the index's own first chunk, so that chunk is at relative offset 0.
    EXPECT_EQ(Le32(second, 24), 0u);
    const Bytes indx = riff.Data(*riff.Chunks()[0].Find("hdrl")->Find("strl")->Find("indx"));
    ASSERT_EQ(Le32(indx, 4), 3u);
    // Each tuple is a super index entry, the child that holds its standard index and the number of
    // frames: 4 + 4 + 2 = 10.
    for (auto [entry, ix, blocks] : {std::tuple{0, 0, 4u}, {1, 6, 4u}, {2, 11, 2u}}) {
        EXPECT_EQ(Le64(indx, 24 + 16 * entry), movi.children[static_cast<std::size_t>(ix)].offset);
        EXPECT_EQ(Le32(indx, 36 + 16 * entry), blocks);
    }
    ExpectReadBack(10);
}

TEST_F(AVIMuxerLimitsTest, StandardIndexEndsBeforeAnOffsetTooFarFromItsBase) {
    AVIMuxerLimits limits;
    // The entry limit keeps its default, far above 12 frames, so only the distance can end an
    // index here.
    limits.indexSpan = 100; // about two chunks of 32 bytes after the index's own 16 KiB
    Write(limits, 12, false);
    ASSERT_TRUE(finished_);
    RiffFile riff(path_);
    EXPECT_GT(riff.Chunks()[0].Find("movi")->Count("ix00"), 3);
    ExpectReadBack(12);
}

TEST_F(AVIMuxerLimitsTest, LargeFileContinuesInExtensionChunksWithoutLegacyIndex) {
    AVIMuxerLimits limits;
    // Two indexes take 2 * 16384 bytes, and a frame with its sound takes 32 + 7688 = 7720. That
    // leaves room for about three frames in the first RIFF chunk, so 40 frames need several more.
    limits.moviLimit = 60000; // past the index chunks and a few frames of sound
    Write(limits, 40, true);
    ASSERT_TRUE(finished_);
    RiffFile riff(path_);
    ASSERT_GT(riff.Chunks().size(), 2u);
    EXPECT_EQ(riff.Chunks()[0].type, "AVI ");
    int video = 0;
    for (const Chunk& riffChunk : riff.Chunks()) {
        EXPECT_EQ(riffChunk.Count("idx1"), 0);
        // Compared by address, so that all but the first chunk must be extensions.
        if (&riffChunk != &riff.Chunks()[0]) {
            EXPECT_EQ(riffChunk.type, "AVIX");
        }
        video += riffChunk.Find("movi")->Count("00db");
    }
    EXPECT_EQ(video, 40);
    ExpectReadBack(40);
    OpenedFile ours(path_);
    // The sound is read in one call across all extension chunks, so a block lost or repeated where
    // one ends would change the bytes.
    const Bytes sound = MakeSamples(0, 40 * 1920, 2);
    Bytes read(sound.size());
    ASSERT_EQ(ours.Audio()->SampleCount(), 40u * 1920);
    ASSERT_EQ(ours.Audio()->GetSamples(0, 40 * 1920, read.data(), static_cast<int>(read.size()), nullptr),
              kMediaOk);
    EXPECT_EQ(read, sound);
}

TEST_F(AVIMuxerLimitsTest, FullSuperIndexRefusesFurtherChunks) {
    AVIMuxerLimits limits;
    limits.indexEntries = 2;
    limits.superEntries = 2;
    // Two indexes of two entries hold four frames, so the fifth and sixth are refused.
    Write(limits, 6, false);
    EXPECT_EQ(results_, (std::vector<wintypes::HRESULT>{wintypes::S_OK, wintypes::S_OK, wintypes::S_OK,
                                                        wintypes::S_OK, wintypes::E_FAIL, wintypes::E_FAIL}));
    // Refused chunks do not spoil the file: it can still be finished and holds the four frames
    // that were accepted.
    EXPECT_TRUE(finished_);
    ExpectReadBack(4);
}

// More than 0xFF600000 bytes of 'movi' with the writer's own limits: about 4.4 GB on disk. Run with
// LORVEX_SLOW_TESTS=1.
TEST(AVIWriterSlow, FileBeyondFourGigabytesReadsBackThroughBothReaders) {
    if (std::getenv("LORVEX_SLOW_TESTS") == nullptr)
        GTEST_SKIP() << "set LORVEX_SLOW_TESTS=1 to write a 4.4 GB file";
    mediatest::ScratchDir dir;
    const auto path = dir / "large.avi";
    // Skipping here keeps a lack of space from looking like a failure of the writer.
    if (std::filesystem::space(dir.Path()).available < 5'000'000'000ull)
        GTEST_SKIP() << "needs 5 GB of free disk";
    // 700 frames are 4354560000 bytes of picture alone, which is past both the limit for 'movi'
    // and 4 GiB.
    const int width = 1920, height = 1080, frames = 700; // 6220800 bytes a frame
    {
        UncompressedExport out(path, width, height, KtEncoderAVI_Uncompressed::Depth24);
        Picture picture = MakePicture(width, height, 3, 0);
        for (int f = 0; f < frames; ++f) {
            // A marker in the first pixel tells the frames apart.
            picture.bytes[0] = static_cast<std::uint8_t>(f);
            // The number needs two bytes since it goes beyond 255: frame 690 is stored as 178 and
            // 2, and 178 + 2 * 256 gives 690 again when it is read back below.
            picture.bytes[1] = static_cast<std::uint8_t>(f >> 8);
            ASSERT_EQ(out.video.PushFrame(picture.Data(), picture.stride, width, height, BGR), kMediaOk);
            ASSERT_EQ(out.PushSamples(f * 1920, 1920), kMediaOk);
        }
        ASSERT_EQ(out.Stop(), kMediaOk);
    }
    ASSERT_GT(std::filesystem::file_size(path), 0x100000000ull);
    RiffFile riff(path);
    ASSERT_GE(riff.Chunks().size(), 2u);
    EXPECT_EQ(riff.Chunks()[1].type, "AVIX");
    EXPECT_EQ(riff.Chunks()[0].Count("idx1"), 0);

    OpenedFile ours(path);
    ASSERT_EQ(ours.Video()->FrameCount(), frames);
    EXPECT_EQ(ours.Audio()->SampleCount(), static_cast<std::uint64_t>(frames) * 1920);
    // A frame with its sound takes 6228496 bytes in chunks, so 0xFF600000 bytes are used up after
    // about 688 of them. The middle numbers therefore lie around the change to the extension
    // chunk, and the outer ones are the two ends of the file.
    for (int f : {0, 688, 689, 690, frames - 1}) {
        const Bytes frame = ours.Frame(f);
        ASSERT_FALSE(frame.empty()) << "frame " << f;
        EXPECT_EQ(frame[0] | frame[1] << 8, f);
    }
    const auto probed = mediatest::Probe(path);
    ASSERT_EQ(probed.streams.size(), 2u);
    EXPECT_EQ(probed.streams[0].packets, frames);
    // 700 * 1920 sample blocks of 4 bytes are 5376000 bytes, counted over the whole file and not
    // just the first RIFF chunk.
    EXPECT_EQ(probed.streams[1].bytes, static_cast<std::int64_t>(frames) * 1920 * 4);
}

} // namespace
