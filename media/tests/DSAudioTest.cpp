// The MP3 reader and the decoded-audio stream it shares with the AVI reader: opening, the sample
// contract, the "KtM" temporary files and their lifetime, and 64-bit reads of the decoded file.

#include "TestMedia.h"
#include "WidePath.h"

#include "core/DurationTimeCode.h"
#include "dsaudio/DSAudioFile.h"
#include "dsaudio/DSAudioStream.h"
#include "shim/MediaPaths.h"
#include "shim/TempFile.h"

#include <media/KtMedia.h>

#include <dshow/DShowReader.h>

#include <gtest/gtest.h>

#include <fileio/OutputFile.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

using namespace kstw::media;

namespace {

using mediatest::Wide;

// Widens the path one byte at a time, which is only right for ASCII paths such as the tests' own.
std::u16string U16(const std::filesystem::path& path) {
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// Counts entries directly in the folder whose names begin with "KtM". Searching backwards from
// position 0 can only match at the very start, so this is a prefix test.
int CountTempFiles(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("KtM", 0) == 0)
            ++count;
    return count;
}

// Every PCM byte the library delivers for the file's first audio stream, from its start.
std::vector<std::uint8_t> DecodeAll(const std::filesystem::path& path) {
    DSHandle handle = nullptr;
    const std::u16string name = U16(path);
    EXPECT_EQ(DS_Open(name.c_str(), &handle), wintypes::S_OK);
    std::vector<std::uint8_t> all;
    // Stays -1 until an audio stream is found, which is also what ends the search at the first
    // one.
    int audio = -1;
    for (int i = 0; i < DS_GetStreamCount(handle) && audio < 0; ++i) {
        DSMediaType type{};
        DS_GetStreamType(handle, i, &type);
        if (type.majortype == DS_MEDIATYPE_Audio)
            audio = i;
    }
    // One mebibyte, meant to be larger than any block delivered; only the first size bytes of it
    // are valid after each call.
    std::vector<std::uint8_t> block(1 << 20);
    std::int32_t size = 0;
    std::int64_t time = 0;
    while (DS_GetNextFrame(handle, audio, block.data(), static_cast<std::int32_t>(block.size()), &size,
                           &time) == wintypes::S_OK)
        all.insert(all.end(), block.begin(), block.begin() + size);
    DS_Close(handle);
    return all;
}

// Null if the file has no audio stream. The returned pointer shares ownership, so it keeps the
// stream alive after the file has let go of it.
std::shared_ptr<KtAbstractAudioStream> AudioOf(KtAbstractMediaFile& file) {
    return std::dynamic_pointer_cast<KtAbstractAudioStream>(file.FindStream(StreamAudio));
}

// Gives each test one second of stereo MP3 at 44100 Hz and an empty folder for decoded tracks.
class DSAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mixed-case extension is deliberate test input: the file type must be recognised
        // whatever the case.
        song = dir / "song.Mp3";
        mediatest::WriteMovie(
            song, mediatest::MovieFixture{"mp3", std::nullopt,
                                          mediatest::AudioFixture{"libmp3lame", 44100, 2, 44100}});
        // A separate folder, so CountTempFiles sees what the readers create and not the clips.
        std::filesystem::create_directory(temp);
    }

    // Must stay declared before temp, whose initialiser uses it; members are initialised in the
    // order of declaration.
    mediatest::ScratchDir dir;
    std::filesystem::path song;
    std::filesystem::path temp = dir / "temp";
};

TEST_F(DSAudioTest, Mp3FilesOpenWithTheirWholeDecodedTrack) {
    KtAbstractMediaFile* file = nullptr;
    ASSERT_EQ(KtMediaFileCreate(Wide(song).c_str(), &file, Wide(temp).c_str()), kMediaOk);
    EXPECT_EQ(file->Type(), FileTypeMP3);
    file->Open();
    ASSERT_EQ(file->Status(), kMediaOk);
    ASSERT_EQ(file->Streams().size(), 1u);
    auto audio = AudioOf(*file);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Codec(), AudioMPEGLayer3);
    ASSERT_TRUE(audio->CodecInfo());
    EXPECT_EQ(audio->CodecInfo()->Name(), "MPEG Audio Layer-3 (MP3)");
    EXPECT_EQ(audio->SampleRate(), 44100u);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    // The decoder trims the encoder's delay and padding.
    EXPECT_EQ(audio->SampleCount(), 44100u);
    EXPECT_EQ(audio->DurationTimeCode(), DurationTimeCode(44100, 44100));

    const std::vector<std::uint8_t> all = DecodeAll(song);
    // Four bytes per sample frame: two channels of 16 bits.
    ASSERT_EQ(all.size(), 44100u * 4u);
    std::vector<std::uint8_t> buffer(3000 * 4);
    int read = 0;
    // Covers the start, an odd frame, the middle and a block that ends exactly on the last frame.
    // GetSamples counts in frames and the reference in bytes, so frame 12345 is compared from byte
    // 49380.
    for (std::int64_t start : {0, 1, 12345, 44100 - 3000}) {
        ASSERT_EQ(audio->GetSamples(start, 3000, buffer.data(), static_cast<int>(buffer.size()), &read),
                  kMediaOk);
        EXPECT_EQ(read, 3000);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), all.begin() + start * 4)) << start;
    }
    EXPECT_EQ(KtMediaFileRelease(file), 0);
}

// Builds DSAudioFile directly, so both inputs reach the MP3 reader itself.
TEST_F(DSAudioTest, FilesWithoutDecodableAudioFailWithNoStreams) {
    // Video under an MP3 name, and bytes that are no media at all.
    const auto video = dir / "video.mp3";
    mediatest::WriteSmallAvi(video, "mjpeg", false);
    const auto text = dir / "text.mp3";
    mediatest::WriteBytes(text, std::vector<std::uint8_t>(2048, 'a'));
    for (const auto& path : {video, text}) {
        DSAudioFile file(Wide(path), Wide(temp));
        file.Open();
        EXPECT_EQ(file.Status(), kMediaCannotOpen) << path;
        EXPECT_TRUE(file.Streams().empty()) << path;
    }
    // Checked once both readers are gone: a failed open must leave no decoded file behind.
    EXPECT_EQ(CountTempFiles(temp), 0);
}

TEST_F(DSAudioTest, ATruncatedFileKeepsWhatDecoded) {
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(song);
    // Cuts the file in the middle of its data. About half of the 44100 frames should survive, and
    // the wide limits below avoid depending on where exactly the decoder stops.
    bytes.resize(bytes.size() / 2);
    const auto half = dir / "half.mp3";
    mediatest::WriteBytes(half, bytes);
    DSAudioFile file(Wide(half), Wide(temp));
    file.Open();
    ASSERT_EQ(file.Status(), kMediaOk);
    const std::uint64_t samples = AudioOf(file)->SampleCount();
    EXPECT_GT(samples, 10000u);
    EXPECT_LT(samples, 44100u);
}

// Counts the files in the temp folder after each step: every decoded track belongs to its stream,
// not to the media file, and goes with the last pointer to that stream.
TEST_F(DSAudioTest, DecodedFilesLiveAsLongAsTheirStreams) {
    KtAbstractMediaFile* file = nullptr;
    ASSERT_EQ(KtMediaFileCreate(Wide(song).c_str(), &file, Wide(temp).c_str()), kMediaOk);
    EXPECT_EQ(CountTempFiles(temp), 0); // nothing is decoded before Open
    file->Open();
    ASSERT_EQ(file->Status(), kMediaOk);
    EXPECT_EQ(CountTempFiles(temp), 1);
    // This second owner is what keeps the first decoded track on disk through Sleep.
    auto before = AudioOf(*file);

    file->Sleep();
    EXPECT_EQ(file->Status(), kMediaClosed);
    EXPECT_TRUE(file->Streams().empty());
    // The kept stream still reads from its own file.
    std::vector<std::uint8_t> buffer(400);
    // 100 frames of 4 bytes fill the 400-byte buffer exactly.
    EXPECT_EQ(before->GetSamples(100, 100, buffer.data(), 400, nullptr), kMediaOk);
    EXPECT_EQ(CountTempFiles(temp), 1);

    EXPECT_EQ(file->Wake(), kMediaOk);
    auto after = AudioOf(*file);
    ASSERT_TRUE(after);
    // Waking decodes into a new stream with its own file, so for a while two tracks are on disk.
    EXPECT_NE(after, before);
    EXPECT_EQ(CountTempFiles(temp), 2);
    // Drops the last owner of the first track, and its file is removed at once.
    before.reset();
    EXPECT_EQ(CountTempFiles(temp), 1);

    // The media file is released while a stream of it is still held; that stream keeps its decoded
    // file.
    EXPECT_EQ(KtMediaFileRelease(file), 0);
    EXPECT_EQ(CountTempFiles(temp), 1); // still held by `after`
    after.reset();
    EXPECT_EQ(CountTempFiles(temp), 0);
}

// A decoded track (hundreds of megabytes for a long song) left by a killed program goes at the
// next start, with the export leftovers; the one a running reader holds stays.
TEST_F(DSAudioTest, TheDecodedFileOfAKilledProgramGoesAtTheNextStart) {
    const std::filesystem::path state = dir / "state";
    // Empty optional means the variable was not set, which has to be told apart from being set to
    // an empty text when it is restored.
    std::optional<std::string> previous;
    if (const char* value = std::getenv("XDG_STATE_HOME"))
        previous = value;
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    // A destructor puts the environment back even when an ASSERT leaves the test early, so later
    // tests do not inherit the scratch folder.
    struct Restore {
        std::optional<std::string>& previous;
        ~Restore() {
            if (previous)
                ::setenv("XDG_STATE_HOME", previous->c_str(), 1);
            else
                ::unsetenv("XDG_STATE_HOME");
        }
    } restore{previous};
    // Used by both the child and the parent. Null means that creation failed; a failed Open still
    // returns the file, so callers check Status as well. The cast gives both returns the type the
    // lambda needs.
    const auto openSong = [&] {
        KtAbstractMediaFile* file = nullptr;
        if (KtMediaFileCreate(Wide(song).c_str(), &file, Wide(temp).c_str()) != kMediaOk)
            return static_cast<KtAbstractMediaFile*>(nullptr);
        file->Open();
        return file;
    };

    // Forked after the environment was changed, so the child keeps its records in the same state
    // folder as the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no destructor or exit handler runs and the decoded track
        // stays behind. SIGABRT marks a song that could not be opened, which the parent tells
        // apart by the signal number.
        KtAbstractMediaFile* file = openSong();
        ::raise(file != nullptr && file->Status() == kMediaOk ? SIGKILL : SIGABRT);
        ::_exit(1);
    }
    int status = 0;
    // Waiting also ensures that the child is really gone before the cleanup decides whose file is
    // abandoned.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child could not open the song";
    ASSERT_EQ(CountTempFiles(temp), 1) << "the killed reader's decoded track";

    KtAbstractMediaFile* mine = openSong();
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->Status(), kMediaOk);
    // One track from the dead child and one held by this process.
    EXPECT_EQ(CountTempFiles(temp), 2);
    // Exactly one removal: the child's file goes and the live one, in the same folder, is spared.
    EXPECT_EQ(fileio::RemoveAbandonedTemporaries(), 1u);
    EXPECT_EQ(CountTempFiles(temp), 1) << "only the running reader's file stays";
    std::vector<std::uint8_t> buffer(400);
    // Shows that the spared file is still usable, not merely still listed.
    EXPECT_EQ(AudioOf(*mine)->GetSamples(100, 100, buffer.data(), 400, nullptr), kMediaOk);
    EXPECT_EQ(KtMediaFileRelease(mine), 0);
    EXPECT_EQ(CountTempFiles(temp), 0);
    // A normal release removes the track and leaves nothing for a later cleanup to find.
    EXPECT_EQ(fileio::RemoveAbandonedTemporaries(), 0u);
    std::error_code ignored;
    EXPECT_TRUE(std::filesystem::is_empty(fileio::TemporaryRecordFolder(), ignored))
        << "no record outlives its file";
}

TEST_F(DSAudioTest, StreamOnAHandleDecodesTheFirstAudioStreamAndNeedsNoHandleAfterwards) {
    // How the AVI reader uses the stream: on its own handle, for audio that is not PCM.
    const auto path = dir / "movie.avi";
    mediatest::VideoFixture video;
    video.codec = "mjpeg";
    mediatest::WriteMovie(
        path, mediatest::MovieFixture{"avi", video, mediatest::AudioFixture{"mp2", 48000, 2, 9600}});
    // The reference is decoded through a handle of its own, before the stream under test is made.
    const std::vector<std::uint8_t> all = DecodeAll(path);
    ASSERT_FALSE(all.empty());

    // The flag changes only the reported codec and name; the file is the same MP2 audio in both
    // passes and must decode to the same bytes.
    for (const bool mp3 : {false, true}) {
        DSHandle handle = nullptr;
        const std::u16string name = U16(path);
        ASSERT_EQ(DS_Open(name.c_str(), &handle), wintypes::S_OK);
        // Every stream starts out disabled, so the decoded result shows that the audio is
        // delivered regardless of the state the handle was left in.
        for (int i = 0; i < DS_GetStreamCount(handle); ++i)
            DS_EnableStream(handle, i, 0);
        auto stream = std::make_shared<DSAudioStream>(handle, L"", mp3);
        // Closed before the first read, so every sample below must come from the already decoded
        // file.
        DS_Close(handle);

        // The AVI holds the video as stream 0, so its first audio stream has index 1.
        EXPECT_EQ(stream->StreamIndex(), 1);
        EXPECT_EQ(stream->TempFolder(), shim::SystemTempFolder());
        EXPECT_EQ(stream->Codec(), mp3 ? AudioMPEGLayer3 : AudioDecodedOther);
        EXPECT_EQ(stream->CodecInfo()->Name(), mp3 ? "MPEG Audio Layer-3 (MP3)" : "DirectShow Audio Decoder");
        EXPECT_EQ(stream->CodecInfo()->BitRate(), 0.0);
        ASSERT_EQ(stream->SampleCount(), all.size() / 4);
        std::vector<std::uint8_t> buffer(all.size());
        ASSERT_EQ(stream->GetSamples(0, static_cast<int>(all.size() / 4), buffer.data(),
                                     static_cast<int>(buffer.size()), nullptr),
                  kMediaOk);
        EXPECT_EQ(buffer, all);
    }
}

// Reads near 2.5 GiB and at the very end of a 3 GiB file, to prove that byte offsets are computed
// in 64 bits.
TEST(DSDecodedFile, OffsetsBeyondTwoGigabytesAndShortReads) {
    mediatest::ScratchDir dir;
    shim::TempFile file(dir.Path().wstring());
    // A sparse 3 GiB file with a marked sample frame at 2.5 GiB.
    const std::uint64_t size = 3ull << 30;
    // 5 << 29 bytes is 2.5 GiB, so the frame number is 671088640. That number fits in 32 bits but
    // its byte offset does not fit in a signed 32-bit value, so the multiplication itself has to
    // be 64-bit.
    const std::uint64_t marked = (5ull << 29) / 4; // sample frame number at 2.5 GiB
    const std::uint8_t marker[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        const int fd = ::open(file.Path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Extends the file without writing data, so the gigabytes before the marker take no real
        // space where the file system supports holes.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ASSERT_EQ(::pwrite(fd, marker, sizeof marker, static_cast<off_t>(marked * 4)), 8);
        ::close(fd);
    }
    std::uint8_t buffer[8] = {};
    // Two frames of 4 bytes cover the 8-byte marker.
    ASSERT_EQ(ReadDecodedSamples(file, static_cast<std::int64_t>(marked), 2, 4, buffer), kMediaOk);
    EXPECT_TRUE(std::equal(std::begin(buffer), std::end(buffer), std::begin(marker)));
    // The last whole frame reads; one past it, or a range running over the end, is a short read.
    const auto frames = static_cast<std::int64_t>(size / 4);
    EXPECT_EQ(ReadDecodedSamples(file, frames - 1, 1, 4, buffer), kMediaOk);
    // The first of these two frames exists, yet the whole request fails: a partial read is not
    // passed off as success.
    EXPECT_EQ(ReadDecodedSamples(file, frames - 1, 2, 4, buffer), kMediaAudioUnreadable);
    EXPECT_EQ(ReadDecodedSamples(file, frames, 1, 4, buffer), kMediaAudioUnreadable);
}

} // namespace
