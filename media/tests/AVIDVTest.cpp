// DV in AVI: type-2 files ('vids' 'dvsd' with a separate audio stream) and type-1 files ('iavs',
// audio inside the frames, served from a "KtM" temporary file), their description, decoded
// pictures, embedded sound, and damaged frames.
#include "AVITestFiles.h"
#include "TestMedia.h"

#include "avi/AVIFile.h"
#include "shim/MediaPaths.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtDVCodecInfo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kstw::media;
using namespace avitest;

namespace {

// A PAL DV frame is 12 DIF sequences of 150 blocks of 80 bytes: 12 * 150 * 80 = 144000. NTSC has
// 10 sequences, hence the 120000 used further down.
constexpr std::size_t kPalFrame = 144000;
// The pattern's hard edges cost DV about 12 levels on average; a picture upside down or with red
// and blue swapped is off by more than 50.
constexpr double kDVError = 20.0;

// Gives each test a scratch folder of its own, with a subfolder in it for the readers' temporary
// files. Keeping those apart from the AVI and DV files of the test lets TempFileCount show what
// the readers have left open or cleaned up.
class AVIDVTest : public ::testing::Test {
protected:
    AVIDVTest() { std::filesystem::create_directories(TempFolder()); }

    std::filesystem::path TempFolder() const { return dir_ / "temp"; }
    int TempFileCount() const {
        int count = 0;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix "KtM".
        for (const auto& entry : std::filesystem::directory_iterator(TempFolder()))
            count += entry.path().filename().string().rfind("KtM", 0) == 0 ? 1 : 0;
        return count;
    }
    // A failed open still returns the reader, so a test must look at Status() before it uses the
    // streams.
    std::unique_ptr<AVIFile> OpenPath(const std::filesystem::path& path) {
        auto reader = std::make_unique<AVIFile>(shim::WidePath(path), shim::WidePath(TempFolder()));
        reader->Open();
        return reader;
    }
    // Each call writes over the same dv.avi, so frames of a reader from an earlier call should not
    // be read after the next call.
    std::unique_ptr<AVIFile> Open(const Bytes& bytes) {
        mediatest::WriteBytes(dir_ / "dv.avi", bytes);
        return OpenPath(dir_ / "dv.avi");
    }
    // The DIF frames of a raw PAL DV stream with sound, written by FFmpeg.
    std::vector<Bytes> RawFrames(int frames) {
        mediatest::WriteRawDv(dir_ / "raw.dv", frames, true);
        const Bytes raw = mediatest::ReadBytes(dir_ / "raw.dv");
        std::vector<Bytes> out;
        // Cuts the stream at fixed steps of one PAL frame; a shorter rest at the end would be
        // dropped.
        for (std::size_t at = 0; at + kPalFrame <= raw.size(); at += kPalFrame)
            out.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(at),
                             raw.begin() + static_cast<std::ptrdiff_t>(at + kPalFrame));
        return out;
    }
    // A type-1 file: one 'iavs' stream whose chunks are the given frames.
    static Bytes TypeOne(const std::vector<Bytes>& frames) {
        std::vector<DataChunk> chunks;
        for (const Bytes& frame : frames)
            chunks.push_back({0, "dc", frame});
        // The format block is 32 zero bytes, so the 48 kHz stereo that the sound test expects
        // cannot come from it and has to come from the frames.
        return BuildAvi({{"iavs", "dvsd", 1, 25, 0, Bytes(32, 0)}}, chunks).bytes;
    }
    // A type-2 file: a 'vids' 'dvsd' stream.
    static Bytes TypeTwo(const std::vector<Bytes>& frames) {
        std::vector<DataChunk> chunks;
        for (const Bytes& frame : frames)
            chunks.push_back({0, "dc", frame});
        // The frames still carry their embedded sound, but the file has no audio stream. The
        // header says 720 x 576 whatever the frames hold, so damaged ones can contradict it.
        return BuildAvi({{"vids", "dvsd", 1, 25, 0, BitmapHeader(720, 576, 24, Code("dvsd"))}}, chunks).bytes;
    }
    static Bytes Frame(KtAbstractVideoStream& video, int frame, KtImageChannels channels) {
        Bytes out(static_cast<std::size_t>(video.FrameBufferSize(channels)));
        int written = 0;
        // These checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value. After a failed read the buffer is still returned, and the caller's comparison
        // runs on it.
        EXPECT_EQ(video.GetFrame(frame, channels, out.data(), static_cast<int>(out.size()), &written, 0),
                  kMediaOk);
        EXPECT_EQ(written, static_cast<int>(out.size()));
        return out;
    }

    mediatest::ScratchDir dir_;
};

} // namespace

// Runs the same checks on both television systems. The pixel aspects follow from a 4:3 picture
// that fills 704 of the 720 columns: 4/3 * 576/704 = 12/11 for PAL and 4/3 * 480/704 = 10/11 for
// NTSC.
TEST_F(AVIDVTest, TypeTwoFilesDescribeAndDecodeTheirFrames) {
    const struct {
        bool pal;
        int height;
        double fps;
        double pixelAspect;
        KtDVMode mode;
        int difFrameSize;
    } cases[] = {
        {true, 576, 25.0, 12.0 / 11.0, DVMode25_625_50, 144000},
        {false, 480, 29.97, 10.0 / 11.0, DVMode25_525_60, 120000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pal ? "PAL" : "NTSC");
        mediatest::WriteDvAvi(dir_ / "type2.avi", 3, c.pal, true);
        const auto reader = OpenPath(dir_ / "type2.avi");
        ASSERT_EQ(reader->Status(), kMediaOk);
        ASSERT_EQ(reader->Streams().size(), 2u); // video, then the file's own PCM stream
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->Streams()[0]);
        EXPECT_EQ(video->Codec(), VideoDV);
        EXPECT_EQ(video->Width(), 720);
        EXPECT_EQ(video->Height(), c.height);
        EXPECT_EQ(video->FrameCount(), 3);
        // An exact comparison: for NTSC the reader must give 29.97 itself, not the quotient
        // 30000/1001, which is about 29.97003.
        EXPECT_EQ(video->FrameRate(), c.fps);
        EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{4, 3}));
        EXPECT_DOUBLE_EQ(video->PixelAspectRatio(), c.pixelAspect);
        EXPECT_EQ(video->Fields(), FieldsLowerFirst);
        EXPECT_EQ(video->PixelBitCount(), 24);
        EXPECT_EQ(video->PixelChannelOrder(), BGR);
        const auto info = std::dynamic_pointer_cast<KtDVCodecInfo>(video->CodecInfo());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Name(), "DV");
        EXPECT_EQ(info->BitRate(), 0.0);
        EXPECT_EQ(info->DVAVIType(), DVAVIType2);
        EXPECT_EQ(info->CompressionMode(), c.mode);
        EXPECT_EQ(info->DIFFrameSize(), c.difFrameSize);
        EXPECT_FALSE(info->HasMuxedAudio());

        // Frame 2 comes before frame 0, so the reader has to jump ahead and then go back; reading
        // in order is not enough to pass.
        for (int f : {2, 0}) {
            EXPECT_LT(mediatest::PatternError(Frame(*video, f, ThreeChannels), 720, c.height, f, 3), kDVError)
                << f;
            const Bytes bgra = Frame(*video, f, FourChannels);
            EXPECT_LT(mediatest::PatternError(bgra, 720, c.height, f, 4), kDVError) << f;
            // Looks at the alpha of every 997th pixel, 416 of the 414720 in a PAL picture. As 997
            // and 720 share no factor, the checks wander over the columns instead of staying in
            // one.
            for (std::size_t i = 3; i < bgra.size(); i += 4 * 997)
                ASSERT_EQ(bgra[i], 255);
        }
        const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(reader->Streams()[1]);
        EXPECT_EQ(audio->Codec(), AudioPCM);
        EXPECT_EQ(TempFileCount(), 0); // type 2 keeps its sound in a stream of its own
    }
}

TEST_F(AVIDVTest, WideFramesReportSixteenByNine) {
    std::vector<Bytes> frames = RawFrames(2);
    // The change is made in both frames, so the shape is the same whichever one the reader looks
    // at.
    for (Bytes& frame : frames) {
        // The video control pack of the first DIF sequence carries the picture shape.
        ASSERT_EQ(frame[453], 0x61);
        // Only the low three bits hold the picture shape, and 2 means 16:9; the other bits stay as
        // they were, so 0xC8 would become 0xCA.
        frame[455] = static_cast<std::uint8_t>((frame[455] & ~0x07) | 0x02);
    }
    const auto reader = Open(TypeTwo(frames));
    ASSERT_EQ(reader->Status(), kMediaOk);
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
    EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{16, 9}));
    // Again over 704 columns: 16/9 * 576/704 = 16/11. The stored size stays 720 x 576; only the
    // shape of a pixel changes.
    EXPECT_DOUBLE_EQ(video->PixelAspectRatio(), 16.0 / 11.0);
}

// Checks the sound taken out of the frames first, then how long its temporary file lives across
// Sleep, Wake and Close. The order of the second half matters, since each count builds on the step
// before it.
TEST_F(AVIDVTest, TypeOneSoundIsServedFromATemporaryFile) {
    const auto reader = Open(TypeOne(RawFrames(3)));
    ASSERT_EQ(reader->Status(), kMediaOk);
    ASSERT_EQ(reader->Streams().size(), 2u);
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->Streams()[0]);
    auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(reader->Streams()[1]);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);

    const auto info = std::dynamic_pointer_cast<KtDVCodecInfo>(video->CodecInfo());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DVAVIType(), DVAVIType1);
    EXPECT_TRUE(info->HasMuxedAudio());
    EXPECT_LT(mediatest::PatternError(Frame(*video, 1, ThreeChannels), 720, 576, 1, 3), kDVError);

    EXPECT_EQ(audio->Codec(), AudioPCM);
    EXPECT_EQ(audio->CodecInfo()->Name(), "Uncompressed PCM");
    EXPECT_EQ(audio->SampleRate(), 48000u);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    // At 48 kHz and 25 frames per second each frame holds 48000 / 25 = 1920 sample frames, 5760
    // for the three.
    ASSERT_EQ(audio->SampleCount(), 3u * 1920u);
    std::vector<std::int16_t> pcm(2 * 3 * 1920);
    int read = 0;
    ASSERT_EQ(audio->GetSamples(0, 3 * 1920, reinterpret_cast<std::uint8_t*>(pcm.data()),
                                static_cast<int>(pcm.size() * 2), &read),
              kMediaOk);
    EXPECT_EQ(read, 3 * 1920);
    // DV stores this sound uncompressed, so the samples must match exactly, while the pictures are
    // allowed kDVError.
    for (int i = 0; i < 3 * 1920; ++i) {
        ASSERT_EQ(pcm[static_cast<std::size_t>(2 * i)], mediatest::PatternSample(i, 0)) << i;
        ASSERT_EQ(pcm[static_cast<std::size_t>(2 * i + 1)], mediatest::PatternSample(i, 1)) << i;
    }
    // Sample frame 5760 is the first one past the end; the 4 bytes would have room for one stereo
    // sample frame.
    EXPECT_EQ(audio->GetSamples(3 * 1920, 1, reinterpret_cast<std::uint8_t*>(pcm.data()), 4, nullptr),
              kMediaOutOfRange);

    // The file belongs to the stream object, not to the open reader.
    EXPECT_EQ(TempFileCount(), 1);
    reader->Sleep();
    EXPECT_EQ(TempFileCount(), 1);
    // The reader is asleep here, yet the stream held by this test can still read its samples.
    EXPECT_EQ(audio->GetSamples(100, 1, reinterpret_cast<std::uint8_t*>(pcm.data()), 4, nullptr), kMediaOk);
    EXPECT_EQ(pcm[0], mediatest::PatternSample(100, 0));
    EXPECT_EQ(reader->Wake(), kMediaOk);
    // Waking makes a new stream with a file of its own, while audio still holds the old one, so
    // there are two for now.
    EXPECT_EQ(TempFileCount(), 2);
    // Letting go of the old stream removes its file; the one left belongs to the reader and goes
    // with Close.
    audio.reset();
    EXPECT_EQ(TempFileCount(), 1);
    reader->Close();
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(AVIDVTest, AnEmptyTypeOneFrameRepeatsThePictureWithSilence) {
    std::vector<Bytes> frames = RawFrames(3);
    // The chunks are now raw frame 0, an empty one, raw frame 1 and raw frame 2, so the file has
    // four frames.
    frames.insert(frames.begin() + 1, Bytes{});
    const auto reader = Open(TypeOne(frames));
    ASSERT_EQ(reader->Status(), kMediaOk);
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->Streams()[0]);
    const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(reader->Streams()[1]);
    EXPECT_EQ(Frame(*video, 1, ThreeChannels), Frame(*video, 0, ThreeChannels));
    ASSERT_EQ(audio->SampleCount(), 4u * 1920u);
    std::vector<std::int16_t> pcm(2 * 1920 * 3);
    // Starts at the empty frame and reads two frames' worth: 1920 sample frames of silence, then
    // the sound of raw frame 1.
    ASSERT_EQ(audio->GetSamples(1920, 1920 * 2, reinterpret_cast<std::uint8_t*>(pcm.data()),
                                static_cast<int>(pcm.size() * 2), nullptr),
              kMediaOk);
    // The count is in single samples: 1920 sample frames of two channels are 3840 values.
    for (int i = 0; i < 1920 * 2; ++i)
        ASSERT_EQ(pcm[static_cast<std::size_t>(i)], 0) << i;
    // Index 3842 is the left channel of the second sample frame after the silence. The pattern
    // goes on from where frame 0 ended, at sample 1921, so the silence is put in between and
    // replaces nothing.
    EXPECT_EQ(pcm[2 * 1920 + 2], mediatest::PatternSample(1921, 0));
}

// Opening a type-2 file depends on frame 0, and damage further on shows only when that frame is
// read. A type-1 file is refused for a short frame anywhere, because its sound is gathered at
// opening.
TEST_F(AVIDVTest, DamagedFramesFailOpenOrTheirRead) {
    std::vector<Bytes> frames = RawFrames(3);
    const struct {
        const char* name;
        int frame;
        Bytes replacement;
        int status;
    } openCases[] = {
        {"type 2, frame 0 shorter than 120000 bytes", 0, Bytes(100000, 0), kMediaCannotOpen},
        {"type 2, frame 0 empty", 0, Bytes{}, kMediaCannotOpen},
        {"type 2, frame 0 not DV", 0, Bytes(kPalFrame, 0x3C), kMediaCannotOpen},
        // A PAL header inside a chunk that is only an NTSC frame long.
        {"type 2, frame 0 cut to 120000 bytes", 0, Bytes(frames[0].begin(), frames[0].begin() + 120000),
         kMediaCannotOpen},
    };
    for (const auto& c : openCases) {
        // Each case starts from a fresh copy, so a file has one damaged frame and the status can
        // be put down to it.
        std::vector<Bytes> damaged = frames;
        damaged[static_cast<std::size_t>(c.frame)] = c.replacement;
        EXPECT_EQ(Open(TypeTwo(damaged))->Status(), c.status) << c.name;
    }

    // Later frames fail only their own reads.
    std::vector<Bytes> damaged = frames;
    // Shorter than even an NTSC frame, so this one fails as unreadable. The next has the 120000
    // bytes of an NTSC frame but a PAL header that calls for 144000, and fails as undecodable.
    damaged[1].resize(110000);
    damaged[2] = Bytes(frames[2].begin(), frames[2].begin() + 120000);
    const auto reader = Open(TypeTwo(damaged));
    ASSERT_EQ(reader->Status(), kMediaOk);
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
    Bytes out(static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
    EXPECT_EQ(video->GetFrame(1, ThreeChannels, out.data(), static_cast<int>(out.size()), nullptr, 0),
              kMediaFrameUnreadable);
    EXPECT_EQ(video->GetFrame(2, ThreeChannels, out.data(), static_cast<int>(out.size()), nullptr, 0),
              kMediaFrameUndecodable);
    // Reading the good frame last shows that the two failures before it leave the stream usable.
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, out.data(), static_cast<int>(out.size()), nullptr, 0),
              kMediaOk);

    // In a type-1 file every frame is read for its sound when the file opens.
    damaged = frames;
    // The short frame is the last one, so the pass over the sound has to reach the end of the file
    // to find it.
    damaged[2].resize(110000);
    EXPECT_EQ(Open(TypeOne(damaged))->Status(), kMediaCannotOpen);
    // An index that claims two billion frames: the pass over the sound stops at the first frame
    // that is not there.
    AviLayout layout = BuildAvi({{"iavs", "dvsd", 1, 25, 0, Bytes(32, 0)}},
                                {{0, "dc", frames[0]}, {0, "dc", frames[1]}}, IndexKind::OpenDML);
    // Skips the 8-byte chunk header, the 24-byte index header, and the offset (8 bytes) and size
    // (4 bytes) of the first entry, to reach the entry's duration.
    Patch32(layout.bytes, Find(layout.bytes, "indx") + 8 + 24 + 12, 0x7FFFFFF0u);
    // A frame that is missing is not treated like an empty one: filling in silence at 1920 * 4 =
    // 7680 bytes a frame would come to about 16 terabytes.
    EXPECT_EQ(Open(layout.bytes)->Status(), kMediaCannotOpen);
    // The refused type-1 files must leave no temporary file behind, and the type-2 reader that is
    // still open never made one.
    EXPECT_EQ(TempFileCount(), 0);
}
