// The reader of movies that go through the movie server, with the real server running.
#include "QuickTimeTestSupport.h"

#include "quicktime/QuickTimeAudioStream.h"
#include "quicktime/QuickTimeFile.h"
#include "quicktime/QuickTimeVideoStream.h"

#include <signal.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <random>
#include <thread>

using namespace kstw::media;
using namespace qtprotocol;
using qttest::IsPattern;
using qttest::U16;
using qttest::Wide;

namespace {

// Tests here get a running server from the base class and write their movies below dir_. The
// helpers return streams as shared pointers, so a stream may outlive the closing of its file,
// which the sleep test relies on.
class QuickTimeFileTest : public qttest::ServerTest {
protected:
    // The second constructor argument is the directory that receives the extracted sound. The
    // status is checked with EXPECT, so the reader is returned even when the status is unexpected,
    // and callers must check for streams before using them.
    std::unique_ptr<QuickTimeFile> OpenMovie(const std::filesystem::path& path,
                                             int expectedStatus = kMediaOk) {
        auto file = std::make_unique<QuickTimeFile>(Wide(path), Wide(dir_.Path()));
        file->Open();
        EXPECT_EQ(file->Status(), expectedStatus) << path;
        return file;
    }

    // The cast gives an empty pointer when the stream found is of another class, so callers assert
    // on the result or branch on it.
    static std::shared_ptr<KtAbstractVideoStream> Video(KtAbstractMediaFile& file) {
        return std::dynamic_pointer_cast<KtAbstractVideoStream>(file.FindStream(StreamVideo));
    }
    // Casts to the concrete class, because the sleep test asks for the path of the extracted sound
    // file.
    static std::shared_ptr<QuickTimeAudioStream> Audio(KtAbstractMediaFile& file) {
        return std::dynamic_pointer_cast<QuickTimeAudioStream>(file.FindStream(StreamAudio));
    }
};

TEST_F(QuickTimeFileTest, DescribesPictureAndSoundAndReadsThem) {
    const auto path = dir_ / "movie.mov";
    // Five pixels of three bytes make a row of 15 bytes, which is no multiple of four. Rows padded
    // to four bytes would give 64 bytes for the picture instead of 60, so the size checks below
    // also prove that rows are packed.
    mediatest::WriteMovie(path, qttest::SmallMovie(5, 4, 3));
    auto file = OpenMovie(path);
    EXPECT_EQ(file->Type(), FileTypeQuickTime);
    ASSERT_EQ(file->Streams().size(), 2u);
    EXPECT_EQ(file->Streams()[0]->Type(), StreamVideo);

    auto video = Video(*file);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Width(), 5);
    EXPECT_EQ(video->Height(), 4);
    EXPECT_EQ(video->FrameCount(), 3);
    EXPECT_DOUBLE_EQ(video->FrameRate(), 25.0);
    EXPECT_EQ(video->Codec(), VideoQuickTime);
    EXPECT_EQ(video->CodecInfo()->Name(), "raw video");
    EXPECT_EQ(video->PixelBitCount(), 24);
    EXPECT_EQ(video->PixelChannelOrder(), BGR);
    EXPECT_EQ(video->Fields(), FieldsProgressive);
    EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{1, 1}));

    auto audio = Audio(*file);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Codec(), AudioQuickTime);
    EXPECT_EQ(audio->CodecInfo()->Name(), "Linear PCM");
    EXPECT_EQ(audio->SampleRate(), 48000u);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    // Three frames at 25 per second last 0.12 s, and 0.12 * 48000 = 5760 = 3 * 1920 samples. A
    // sample here counts once for both channels.
    EXPECT_EQ(audio->SampleCount(), 3u * 1920u);
    EXPECT_EQ(audio->DurationTimeCode(), "00:00:00.120");

    // Frames: exactly FrameBufferSize bytes are enough, one less is not.
    for (const KtImageChannels channels : {ThreeChannels, FourChannels}) {
        // The size depends on the channels asked for, not on the 24 bits of the source: 5 * 4 * 3
        // = 60 bytes or 5 * 4 * 4 = 80.
        const int size = video->FrameBufferSize(channels);
        EXPECT_EQ(size, (channels == ThreeChannels ? 3 : 4) * 5 * 4);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
        for (int frame = 0; frame < 3; ++frame) {
            // Starts at -1 so that a call which succeeds without reporting its size is noticed.
            int written = -1;
            ASSERT_EQ(video->GetFrame(frame, channels, buffer.data(), size, &written, 0), kMediaOk);
            EXPECT_EQ(written, size);
            EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, frame, channels == FourChannels));
        }
        // The pointer for the written size is optional: these calls pass null and still get the
        // status that belongs to their other arguments.
        EXPECT_EQ(video->GetFrame(0, channels, buffer.data(), size - 1, nullptr, 0), kMediaBufferTooSmall);
        // Frames count from zero, so 3 is the first index past a movie of three.
        EXPECT_EQ(video->GetFrame(3, channels, buffer.data(), size, nullptr, 0), kMediaOutOfRange);
        EXPECT_EQ(video->GetFrame(-1, channels, buffer.data(), size, nullptr, 0), kMediaOutOfRange);
        EXPECT_EQ(video->GetFrame(0, channels, nullptr, size, nullptr, 0), kMediaInvalidArgument);
    }

    // Samples: up to the last one, not one past it.
    const auto count = static_cast<int>(audio->SampleCount());
    // Two channels of 16 bits take 4 bytes a sample, so 5760 samples need 23040 bytes.
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(count) * 4);
    int read = 0;
    ASSERT_EQ(audio->GetSamples(0, count, pcm.data(), static_cast<int>(pcm.size()), &read), kMediaOk);
    EXPECT_EQ(read, count);
    // Checks every 97th sample, from 0 to 5723, which is enough to notice a shift or a gap. Only
    // the left channel is compared, the first two bytes of each group of four.
    for (int i = 0; i < count; i += 97) {
        std::int16_t left = 0;
        std::memcpy(&left, pcm.data() + i * 4, 2);
        ASSERT_EQ(left, mediatest::PatternSample(i, 0)) << i;
    }
    // Starting at 1 with the full count would end at sample 5761, one past the end. The range is
    // refused as a whole rather than shortened.
    EXPECT_EQ(audio->GetSamples(1, count, pcm.data(), static_cast<int>(pcm.size()), nullptr),
              kMediaOutOfRange);
    // Ten samples need 40 bytes, so 39 is one byte short.
    EXPECT_EQ(audio->GetSamples(0, 10, pcm.data(), 39, nullptr), kMediaBufferTooSmall);
    // A negative start is an invalid argument here, while a negative frame number above is out of
    // range. The two kinds of stream differ in this.
    EXPECT_EQ(audio->GetSamples(-1, 10, pcm.data(), 40, nullptr), kMediaInvalidArgument);
}

TEST_F(QuickTimeFileTest, TheLastFrameComesFromTheStreamsCacheWithoutAnExchange) {
    const auto path = dir_ / "movie.mov";
    // The last argument leaves the sound out, so the exchanges counted below concern pictures
    // alone.
    mediatest::WriteMovie(path, qttest::SmallMovie(5, 4, 3, false));
    auto file = OpenMovie(path);
    auto video = Video(*file);
    ASSERT_TRUE(video);
    // 80 bytes hold the four-channel picture, so one buffer serves both layouts.
    std::vector<std::uint8_t> buffer(80);

    ASSERT_EQ(video->GetFrame(1, ThreeChannels, buffer.data(), 80, nullptr, 0), kMediaOk);
    const std::uint64_t before = QuickTimeServerExchangeCount();
    // Wiped so that the pattern check proves the second call filled the buffer again. Without this
    // the bytes of the first call would still be there and would pass.
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(video->GetFrame(1, ThreeChannels, buffer.data(), 80, nullptr, 0), kMediaOk);
    EXPECT_EQ(QuickTimeServerExchangeCount(), before);
    EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, 1, false));
    // Other channels, or another frame, ask the server.
    ASSERT_EQ(video->GetFrame(1, FourChannels, buffer.data(), 80, nullptr, 0), kMediaOk);
    // The cached three-channel picture is not converted to four channels: frame and channels must
    // both match for the cache to answer.
    EXPECT_EQ(QuickTimeServerExchangeCount(), before + 1);
    EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, 1, true));
    ASSERT_EQ(video->GetFrame(2, FourChannels, buffer.data(), 80, nullptr, 0), kMediaOk);
    EXPECT_EQ(QuickTimeServerExchangeCount(), before + 2);
}

// Calls the exchange function directly, below the stream, because a stream works out the expected
// size itself and could not ask with a wrong one.
TEST_F(QuickTimeFileTest, OnlyTheFrameAskedForIsAcceptedAndTheChannelStaysInStep) {
    const auto path = dir_ / "movie.mov";
    mediatest::WriteMovie(path, qttest::SmallMovie(5, 4, 3, false));
    auto file = OpenMovie(path);
    const std::u16string moviePath = U16(path);
    // Larger than the largest reply of 17280000 bytes, so a refusal below comes from the size
    // mismatch and not from a short buffer.
    std::vector<std::uint8_t> buffer(20000000);

    // Each case asks for a picture of the given shape and states how many bytes to expect. 5 * 4 *
    // 3 is 60 and 2400 * 1800 * 4 is 17280000, so every expected value is wrong on purpose. The
    // movie itself stays 5 by 4; the large shape is only there to make a long reply.
    struct Case {
        int width;
        int height;
        bool alpha;
        int expected;
    } cases[] = {
        // In the block: 60 bytes, where 59 or 61 were expected.
        {5, 4, false, 59},
        {5, 4, false, 61},
        // On the pipe: 17280000 bytes, where fewer were expected.
        {2400, 1800, true, 17280000 - 4},
    };
    for (const Case& c : cases) {
        int written = -1;
        EXPECT_FALSE(QuickTimeServerExtractFrame(&written, moviePath, 1, c.width, c.height, c.alpha,
                                                 buffer.data(), static_cast<int>(buffer.size()), c.expected))
            << c.expected;
        // On failure the output is left as it was.
        EXPECT_EQ(written, -1);
        // The next exchange reads its own reply.
        ASSERT_TRUE(QuickTimeServerExtractFrame(&written, moviePath, 2, 5, 4, false, buffer.data(), 60, 60));
        EXPECT_EQ(written, 60);
        // The refused request was for frame 1 and this one is for frame 2, so bytes left over from
        // the earlier reply would show up as the wrong pattern.
        EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, 2, false));
    }
    // A buffer smaller than the frame is refused before anything is asked.
    const std::uint64_t before = QuickTimeServerExchangeCount();
    EXPECT_FALSE(QuickTimeServerExtractFrame(nullptr, moviePath, 1, 5, 4, false, buffer.data(), 59, 60));
    EXPECT_EQ(QuickTimeServerExchangeCount(), before);
}

TEST_F(QuickTimeFileTest, StreamsFollowWhatTheMovieHas) {
    const auto both = dir_ / "both.mov";
    const auto pictures = dir_ / "pictures.mov";
    const auto sound = dir_ / "sound.mov";
    mediatest::WriteMovie(both, qttest::SmallMovie());
    mediatest::WriteMovie(pictures, qttest::SmallMovie(5, 4, 3, false));
    // No picture fixture at all, so the movie holds only a sound track.
    mediatest::WriteMovie(sound, mediatest::MovieFixture{"mov", std::nullopt, mediatest::AudioFixture{}});
    // A movie with neither: a track of subtitles only... made here as a movie without duration
    // (no frame rate, so no usable picture) and without sound.
    const auto neither = dir_ / "neither.mov";
    mediatest::WriteMovie(neither, qttest::SmallMovie(5, 4, 3, false));
    {
        std::vector<std::uint8_t> bytes = mediatest::ReadBytes(neither);
        const std::string tag = "mdhd";
        // Finds the first media header. The movie was written without sound, so this is the one of
        // the picture track.
        const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
        ASSERT_NE(at, bytes.end());
        // In a version 0 header the 4-byte tag is followed by version and flags, creation time,
        // modification time and time scale, 4 bytes each. The duration therefore starts 20 bytes
        // after the tag begins, and it is 4 bytes long.
        std::fill_n(at + 20, 4, 0);
        mediatest::WriteBytes(neither, bytes);
    }

    auto pictureFile = OpenMovie(pictures);
    ASSERT_EQ(pictureFile->Streams().size(), 1u);
    EXPECT_EQ(pictureFile->Streams()[0]->Type(), StreamVideo);
    auto soundFile = OpenMovie(sound);
    ASSERT_EQ(soundFile->Streams().size(), 1u);
    EXPECT_EQ(soundFile->Streams()[0]->Type(), StreamAudio);

    // A movie that yields no stream gets another status than a file that cannot be opened, as the
    // missing one below shows.
    auto neitherFile = OpenMovie(neither, kMediaUnsupported);
    EXPECT_TRUE(neitherFile->Streams().empty());
    EXPECT_FALSE(neitherFile->IsOpen());
    // The server holds no use of it any more.
    EXPECT_FALSE(QuickTimeServerClose(U16(neither)));

    auto missing = OpenMovie(dir_ / "missing.mov", kMediaCannotOpen);
    EXPECT_TRUE(missing->Streams().empty());
}

TEST_F(QuickTimeFileTest, SleepGivesEverythingBackAndWakeExtractsTheSoundAnew) {
    const auto path = dir_ / "movie.mov";
    mediatest::WriteMovie(path, qttest::SmallMovie());
    auto file = OpenMovie(path);
    // Waking an open reader is refused and leaves its status untouched.
    EXPECT_EQ(file->Wake(), kMediaNotSleeping);
    EXPECT_EQ(file->Status(), kMediaOk);

    auto firstAudio = Audio(*file);
    ASSERT_TRUE(firstAudio);
    // Copied, because the path is still needed after the stream that reports it is gone.
    const std::filesystem::path firstPcm = firstAudio->FilePath();
    EXPECT_EQ(firstPcm.parent_path(), dir_.Path());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(firstPcm.filename().string().rfind("KtM", 0), 0u);
    auto video = Video(*file);

    file->Sleep();
    EXPECT_EQ(file->Status(), kMediaClosed);
    EXPECT_TRUE(file->Streams().empty());
    EXPECT_FALSE(QuickTimeServerClose(U16(path)));
    // A stream kept past the close: pictures answer 11, the extracted sound is still there.
    std::vector<std::uint8_t> buffer(80);
    EXPECT_EQ(video->GetFrame(0, FourChannels, buffer.data(), 80, nullptr, 0), kMediaNotOpen);
    EXPECT_EQ(firstAudio->GetSamples(0, 10, buffer.data(), 80, nullptr), kMediaOk);

    ASSERT_EQ(file->Wake(), kMediaOk);
    auto secondAudio = Audio(*file);
    ASSERT_TRUE(secondAudio);
    // The first sound file still exists at this moment, held by firstAudio, so the new extraction
    // must pick a name of its own.
    EXPECT_NE(secondAudio->FilePath(), firstPcm);
    EXPECT_TRUE(std::filesystem::exists(firstPcm));
    // Sleep already dropped the reader's share of this stream, so this is the last reference.
    firstAudio.reset();
    // The sound file goes with its stream.
    EXPECT_FALSE(std::filesystem::exists(firstPcm));
    // The stream is looked up again, since the one kept in video belongs to the time before the
    // sleep.
    EXPECT_EQ(Video(*file)->GetFrame(0, FourChannels, buffer.data(), 80, nullptr, 0), kMediaOk);

    const std::filesystem::path secondPcm = secondAudio->FilePath();
    // Both the local pointer and the reader hold this stream. The file can disappear only once
    // both are gone.
    secondAudio.reset();
    file.reset();
    EXPECT_FALSE(std::filesystem::exists(secondPcm));
}

TEST_F(QuickTimeFileTest, ReadersOfOnePathShareOneServerMovie) {
    const auto path = dir_ / "movie.mov";
    mediatest::WriteMovie(path, qttest::SmallMovie(5, 4, 3, false));
    auto first = OpenMovie(path);
    auto second = OpenMovie(path);
    // Gives back one of two uses. The read below must still work, and as the second reader has
    // read no frame yet, it has to go to the server.
    first->Close();
    std::vector<std::uint8_t> buffer(60);
    ASSERT_EQ(Video(*second)->GetFrame(2, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaOk);
    EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, 2, false));
    second->Close();
    // Both uses are given back.
    EXPECT_FALSE(QuickTimeServerClose(U16(path)));
}

TEST_F(QuickTimeFileTest, PathsGoWholeOrNotAtAll) {
    // A name of non-ASCII letters and a character outside the basic plane (two UTF-16 units).
    const auto unusual = dir_ / "\xC3\xA9t\xC3\xA9 \xE2\x98\x83 \xF0\x9D\x84\x9E.mov";
    mediatest::WriteMovie(unusual, qttest::SmallMovie(5, 4, 3, false));
    auto file = OpenMovie(unusual);
    std::vector<std::uint8_t> buffer(60);
    EXPECT_EQ(Video(*file)->GetFrame(0, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaOk);

    // 260 UTF-16 units would have to be cut to fit the request: nothing is sent.
    std::wstring longPath = Wide(dir_.Path()) + L"/";
    // The directory plus the separator. It must leave room for ".mov", or the unsigned subtraction
    // below would wrap around.
    const std::size_t units = U16(dir_.Path()).size() + 1;
    // With a directory of 20 units, units is 21 and 235 letters are added: 21 + 235 + 4 = 260.
    longPath += std::wstring(260 - units - 4, L'a') + L".mov";
    ASSERT_EQ(wintypes::Utf16FromWide(longPath)->size(), 260u);
    const std::uint64_t before = QuickTimeServerExchangeCount();
    QuickTimeFile tooLong(longPath, L"");
    tooLong.Open();
    EXPECT_EQ(tooLong.Status(), kMediaCannotOpen);
    // The file does not exist either, so the status alone would not tell the cases apart. The
    // unchanged count is what shows that the path was refused before it was sent.
    EXPECT_EQ(QuickTimeServerExchangeCount(), before);
}

TEST_F(QuickTimeFileTest, TwoThreadsReadTwoMoviesAtOnce) {
    const auto a = dir_ / "a.mov";
    const auto b = dir_ / "b.mov";
    mediatest::WriteMovie(a, qttest::SmallMovie(5, 4, 6, false));
    // The shapes differ, 20 pixels against 21, so a reply delivered to the wrong thread fails by
    // its size or its pattern.
    mediatest::WriteMovie(b, qttest::SmallMovie(7, 3, 6, false));
    auto fileA = OpenMovie(a);
    auto fileB = OpenMovie(b);
    // Both threads count failures here, and the main thread checks the sum after joining them.
    std::atomic<int> wrong{0};
    auto reader = [&](KtAbstractMediaFile* file, int width, int height) {
        auto video = Video(*file);
        // Sized for four channels, which also leaves room for three.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
        for (int round = 0; round < 40; ++round) {
            // The frame changes with every round, even from 5 back to 0, so the stream's cached
            // last frame does not answer and each read is an exchange. Frames 0 and 3 come with
            // four channels, the others with three.
            const int frame = round % 6;
            const KtImageChannels channels = round % 3 == 0 ? FourChannels : ThreeChannels;
            if (video->GetFrame(frame, channels, buffer.data(), static_cast<int>(buffer.size()), nullptr,
                                0) != kMediaOk ||
                !IsPattern(buffer.data(), width, height, frame, channels == FourChannels))
                ++wrong;
        }
    };
    std::thread first(reader, fileA.get(), 5, 4);
    std::thread second(reader, fileB.get(), 7, 3);
    // The threads use plain pointers to the files and refer to local variables, so they must be
    // finished before the test leaves this scope.
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(QuickTimeFileTest, AServerThatDiedFailsItsReadersAndTheNextOpenStartsAnother) {
    const auto path = dir_ / "movie.mov";
    mediatest::WriteMovie(path, qttest::SmallMovie(5, 4, 3, false));
    auto file = OpenMovie(path);
    auto video = Video(*file);
    std::vector<std::uint8_t> buffer(60);
    ASSERT_EQ(video->GetFrame(0, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaOk);

    const pid_t first = QuickTimeServerProcessId();
    // Must stop the test otherwise: kill with 0 or a negative number signals a whole group of
    // processes, which could include this one.
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    // Frame 1 is not the one held by the stream, so the read needs the server that has just been
    // killed.
    EXPECT_EQ(video->GetFrame(1, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaFrameUnreadable);
    // What the stream holds is still served.
    ASSERT_EQ(video->GetFrame(0, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaOk);
    EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, 0, false));
    // Signal 0 only asks whether the process exists. A dead child that was not waited for would
    // still be found, so -1 means it was collected.
    EXPECT_EQ(kill(first, 0), -1) << "the dead server is reaped";
    EXPECT_TRUE(QuickTimeServerRunning());

    auto again = OpenMovie(path);
    const pid_t second = QuickTimeServerProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ASSERT_EQ(Video(*again)->GetFrame(1, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaOk);
    EXPECT_TRUE(IsPattern(buffer.data(), 5, 4, 1, false));
    // The first reader's movie is not open in the new server; waking it opens it there.
    file->Sleep();
    ASSERT_EQ(file->Wake(), kMediaOk);
    // Looked up anew, because Sleep emptied the reader's list of streams and Wake made others.
    EXPECT_EQ(Video(*file)->GetFrame(2, ThreeChannels, buffer.data(), 60, nullptr, 0), kMediaOk);
}

TEST_F(QuickTimeFileTest, MoviesOfTheServerRouteAreCreatedAsItsReaders) {
    const auto pictures = dir_ / "pictures.mov";
    const auto phone = dir_ / "phone.3gp";
    mediatest::WriteMovie(pictures, qttest::SmallMovie(5, 4, 3, false));
    mediatest::WriteMovie(phone, qttest::SmallMovie(6, 4, 3, false));
    for (const auto& path : {pictures, phone}) {
        KtAbstractMediaFile* file = nullptr;
        // The factory chooses the reader from the path and hands back a plain pointer, which is
        // given back with KtMediaFileRelease below.
        ASSERT_EQ(KtMediaFileCreate(Wide(path).c_str(), &file), kMediaOk) << path;
        EXPECT_EQ(file->Type(), FileTypeQuickTime);
        // Creating does not open: the caller does that as a separate step.
        EXPECT_EQ(file->Status(), kMediaClosed);
        file->Open();
        EXPECT_EQ(file->Status(), kMediaOk);
        EXPECT_EQ(KtMediaFileRelease(file), kMediaOk);
    }
}

TEST_F(QuickTimeFileTest, MangledMoviesGiveStatusesAndTheServerLivesOn) {
    const auto original = dir_ / "original.mov";
    mediatest::VideoFixture video{"libx264", 32, 16, 8, 25, 1, "", ""};
    // B-frames make the stored order differ from the display order, so damage also meets the
    // reordering of frames.
    video.options = "bf=2";
    // 5120 samples at 16000 per second last 0.32 s, the same as 8 frames at 25.
    mediatest::WriteMovie(
        original, mediatest::MovieFixture{"mov", video, mediatest::AudioFixture{"aac", 16000, 1, 5120}});
    const std::vector<std::uint8_t> bytes = mediatest::ReadBytes(original);
    const pid_t server = QuickTimeServerProcessId();

    // A fixed seed gives the same damage on every run, so the variant number in a failure message
    // is enough to repeat it.
    std::mt19937 random(11);
    for (int variant = 0; variant < 48; ++variant) {
        std::vector<std::uint8_t> mangled = bytes;
        // Every sixth variant, 8 of the 48, is cut short instead of altered. The new length runs
        // from 0 to one less than the original, so an empty file is possible.
        if (variant % 6 == 5) {
            mangled.resize(random() % mangled.size());
        } else {
            // One to eight bytes are changed. The mask is 1 to 255 and not 0, so each step really
            // alters the byte it picks.
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i)
                mangled[random() % mangled.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        }
        const auto path = dir_ / ("mangled" + std::to_string(variant) + ".mov");
        mediatest::WriteBytes(path, mangled);
        // Built directly, because OpenMovie wants one expected status and here three are
        // acceptable. The reader goes out of scope with each variant, which keeps the movies from
        // piling up.
        QuickTimeFile file(Wide(path), Wide(dir_.Path()));
        file.Open();
        const int status = file.Status();
        ASSERT_TRUE(status == kMediaOk || status == kMediaUnsupported || status == kMediaCannotOpen)
            << variant;
        if (auto video = Video(file)) {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
            // The first and the last frame. With one frame both are 0; with none the last becomes
            // -1 and is skipped below.
            for (const int frame : {0, video->FrameCount() - 1}) {
                // A track whose samples are all damaged can describe itself with no frames.
                if (frame < 0 || frame >= video->FrameCount())
                    continue;
                const int result = video->GetFrame(frame, FourChannels, buffer.data(),
                                                   static_cast<int>(buffer.size()), nullptr, 0);
                EXPECT_TRUE(result == kMediaOk || result == kMediaFrameUnreadable)
                    << variant << " " << result;
            }
        }
        if (auto audio = Audio(file); audio && audio->SampleCount() > 0) {
            // Two bytes for each channel of up to 64 samples.
            std::vector<std::uint8_t> buffer(2 * 64 * audio->ChannelCount());
            const int count = static_cast<int>(std::min<std::uint64_t>(64, audio->SampleCount()));
            // Stricter than for pictures: the sound was extracted when the file was opened, so the
            // samples it counts must be readable whatever the damage.
            EXPECT_EQ(audio->GetSamples(0, count, buffer.data(), static_cast<int>(buffer.size()), nullptr),
                      kMediaOk);
        }
    }
    // The same process as before the loop, so no variant brought the server down and had it
    // replaced.
    EXPECT_EQ(QuickTimeServerProcessId(), server);
}

TEST(QuickTimeVideoStream, ShapeFieldsAndCodecNameComeFromTheDescription) {
    // Pixel spacing h:v with the two ratios made from it. A zero on either side counts as square
    // pixels. The display shape is picked from known spacings, so 3:2 falls back to 1:1 while its
    // pixel ratio is still 1.5.
    struct Aspect {
        std::int32_t h;
        std::int32_t v;
        KtDisplayAspectRatio display;
        double pixel;
    } aspects[] = {
        {1, 1, {1, 1}, 1.0},          {0, 5, {1, 1}, 1.0},          {5, 0, {1, 1}, 1.0},
        {12, 11, {4, 3}, 12.0 / 11},  {16, 11, {16, 9}, 16.0 / 11}, {10, 11, {4, 3}, 10.0 / 11},
        {40, 33, {16, 9}, 40.0 / 33}, {4, 3, {16, 9}, 4.0 / 3},     {3, 2, {1, 1}, 1.5},
    };
    for (const Aspect& a : aspects) {
        EXPECT_EQ(QuickTimeVideoStream::DisplayAspectFor(a.h, a.v), a.display) << a.h << ":" << a.v;
        EXPECT_DOUBLE_EQ(QuickTimeVideoStream::PixelAspectFor(a.h, a.v), a.pixel) << a.h << ":" << a.v;
    }

    // Field codes 1 and 2 mean interlaced; 0 and the unknown 7 give progressive. Only the low byte
    // of the depth counts: 24 + 256 = 280, and 280 & 0xFF is 24. The name "H.264" is replaced by a
    // longer one, others are kept, and the single byte AE becomes the two UTF-8 bytes C2 AE.
    struct Description {
        std::int32_t fieldCode;
        std::int32_t depth;
        std::string name;
        KtVideoFields fields;
        KtChannelOrder order;
        std::string reported;
    } descriptions[] = {
        {0, 24, "H.264", FieldsProgressive, BGR, "AVC / H.264"},
        {1, 32, "H.264 / AVC", FieldsLowerFirst, BGRA, "H.264 / AVC"},
        {2, 16, "Dolby\xAE", FieldsUpperFirst, BGR, "Dolby\xC2\xAE"},
        {7, 24 + 256, "dvc ", FieldsProgressive, BGR, "dvc "},
    };
    for (const Description& d : descriptions) {
        QuickTimeVideoInfo info;
        info.header = {StatusSuccess, KindVideo};
        info.width = 720;
        info.height = 576;
        info.depth = d.depth;
        info.fieldCode = d.fieldCode;
        info.horizontalSpacing = 1;
        info.verticalSpacing = 1;
        info.frameCount = 10;
        info.frameRate = 25.0;
        info.codecName = d.name;
        ASSERT_TRUE(QuickTimeVideoStream::Usable(info));
        // The last argument is null because no frame is read: the values checked below come from
        // the description alone.
        const QuickTimeVideoStream stream(u"/x.mov", info, nullptr);
        EXPECT_EQ(stream.Fields(), d.fields) << d.fieldCode;
        EXPECT_EQ(stream.PixelChannelOrder(), d.order) << d.depth;
        EXPECT_EQ(stream.PixelBitCount(), d.depth & 0xFF);
        EXPECT_EQ(stream.CodecInfo()->Name(), d.reported);
        EXPECT_EQ(stream.CodecInfo()->BitRate(), 0.0);
    }
}

TEST(QuickTimeStreams, DescriptionsThatCannotMakeAStreamAreRefused) {
    QuickTimeVideoInfo video;
    video.width = 720;
    video.height = 576;
    video.frameCount = 1;
    video.frameRate = 25.0;
    // The untouched description must pass first. Then each refusal below is owed to the one field
    // that was spoilt.
    ASSERT_TRUE(QuickTimeVideoStream::Usable(video));
    // Each function spoils one field of a fresh copy. 0x10000 is the first height that does not
    // fit in 16 bits. NaN has its own case because every ordered comparison with it is false, so a
    // test for "zero or less" alone would let it through.
    for (auto spoil : std::initializer_list<void (*)(QuickTimeVideoInfo&)>{
             [](QuickTimeVideoInfo& v) { v.width = 0; }, [](QuickTimeVideoInfo& v) { v.height = 0x10000; },
             [](QuickTimeVideoInfo& v) { v.frameCount = -1; },
             [](QuickTimeVideoInfo& v) { v.frameRate = 0.0; },
             [](QuickTimeVideoInfo& v) { v.frameRate = std::numeric_limits<double>::quiet_NaN(); }}) {
        QuickTimeVideoInfo spoilt = video;
        spoil(spoilt);
        EXPECT_FALSE(QuickTimeVideoStream::Usable(spoilt));
    }

    QuickTimeAudioInfo audio;
    audio.sampleRate = 48000;
    audio.channelCount = 2;
    audio.bitsPerSample = 16;
    audio.frameCount = 10;
    ASSERT_TRUE(QuickTimeAudioStream::Usable(audio));
    // The same scheme for sound: 256 channels no longer fit in a byte, and 24 bits a sample are
    // refused although the other fields are sound.
    for (auto spoil : std::initializer_list<void (*)(QuickTimeAudioInfo&)>{
             [](QuickTimeAudioInfo& a) { a.sampleRate = 0; },
             [](QuickTimeAudioInfo& a) { a.channelCount = 0; },
             [](QuickTimeAudioInfo& a) { a.channelCount = 256; },
             [](QuickTimeAudioInfo& a) { a.bitsPerSample = 24; },
             // A count beyond 2^31 frames reads as negative.
             [](QuickTimeAudioInfo& a) { a.frameCount = INT32_MIN; }}) {
        QuickTimeAudioInfo spoilt = audio;
        spoil(spoilt);
        EXPECT_FALSE(QuickTimeAudioStream::Usable(spoilt));
    }
}

} // namespace
