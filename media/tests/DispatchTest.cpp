/*
 * Checks how a path turns into a media reader: the extension proposes one, the file's bytes can
 * overrule it when that reader cannot open the file, and the caller gets a closed reader or an
 * error code. The creation tests write small files into a scratch folder, call the public create
 * function and look at the type, status, streams and name of the result. Classification by
 * extension is also tested directly on path text, with no files behind it. Startup settings and
 * the movie server are shared by the whole process, so the tests that call startup end with
 * shutdown, and the test of movie names counts on no server running.
 */
#include <media/KtMedia.h>

#include "core/LibrarySettings.h"
#include "core/ReaderDispatch.h"
#include "mc/MCFile.h"
#include "quicktime/QuickTimeServer.h"
#include "shim/MediaPaths.h"

#include <wintypes/WideText.h>

#include "TestMedia.h"
#include "ToolMedia.h"
#include "WidePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

using mediatest::Wide;

// Used for failure messages. One tested path is deliberately not valid Unicode, so a failed
// conversion yields a placeholder instead of an empty optional being read.
std::string Narrow(const std::wstring& text) {
    return wintypes::Utf8FromWide(text).value_or("<not unicode>");
}

// Four bytes make a file that exists but holds no media, enough for tests that depend on the name
// and on the file being there.
void Touch(const std::filesystem::path& path) {
    mediatest::WriteBytes(path, {0x52, 0x49, 0x46, 0x46});
}

// Releases whatever a test's create call produced.
struct Reader {
    // Stays null until a create call succeeds, so a test that stops early still releases
    // correctly: releasing null is accepted, as the last test checks.
    KtAbstractMediaFile* file = nullptr;
    ~Reader() { KtMediaFileRelease(file); }
};

} // namespace

TEST(MediaFileCreate, ChoosesTheReaderByExtensionWithoutOpeningIt) {
    mediatest::ScratchDir dir;
    struct Case {
        const char* name;
        int type;
    } cases[] = {
        {"clip.avi", FileTypeAVI},
        {"clip.Avi", FileTypeAVI},
        {"CLIP.AVI", FileTypeAVI},
        {"tone.wav", FileTypeWAV},
        {"song.mp3", FileTypeMP3},
        {"song.Mp3", FileTypeMP3},
        {"show.wmv", FileTypeWindowsMedia},
        {"tune.wma", FileTypeWindowsMedia},
        {"any.asf", FileTypeWindowsMedia},
        // The codec-SDK reader reports no container kind until it has opened a file.
        {"movie.mp4", FileTypeNone},
        {"movie.MPG", FileTypeNone},
        {"cam.m2ts", FileTypeNone},
        {"audio.ac3", FileTypeNone},
        {"broadcast.mxf", FileTypeNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Touch(dir / c.name);
        Reader reader;
        // The files hold only four bytes, so success here says nothing about readable content. The
        // mixed-case names must choose the same reader as the lower-case ones.
        ASSERT_EQ(KtMediaFileCreate(Wide(dir / c.name).c_str(), &reader.file), kMediaOk);
        ASSERT_NE(reader.file, nullptr);
        EXPECT_EQ(reader.file->Type(), c.type);
        EXPECT_EQ(reader.file->Status(), kMediaClosed);
        // Streams become known only through Open, so a reader that was just created lists none.
        EXPECT_TRUE(reader.file->Streams().empty());
        EXPECT_EQ(reader.file->FileName(), Wide(dir / c.name));
    }
}

TEST(MediaFileCreate, FailuresLeaveTheCallersPointerAlone) {
    mediatest::ScratchDir dir;
    // These files exist, so their refusal comes from the name: a longer extension that merely
    // begins with a known one, none at all, an empty one, an unknown one, and a known one that is
    // not last.
    for (const char* name : {"clip.avi2", "clip", "clip.", "notes.txt", "clip.avi.bak"})
        Touch(dir / name);
    // A made-up address that is never dereferenced. Because it is not null, even a create call
    // that merely clears the pointer on failure is caught.
    KtAbstractMediaFile* const sentinel = reinterpret_cast<KtAbstractMediaFile*>(0x1234);

    // The missing file with an unknown extension has two faults and must report the missing file,
    // so existence ranks before the extension. Empty text and a lone low surrogate (0xDC00 with no
    // high one before it) count as invalid arguments, not as missing files.
    struct Case {
        std::wstring path;
        int result;
    } cases[] = {
        {Wide(dir / "clip.avi2"), kMediaUnsupported},
        {Wide(dir / "clip"), kMediaUnsupported},
        {Wide(dir / "clip."), kMediaUnsupported},
        {Wide(dir / "clip.avi.bak"), kMediaUnsupported},
        {Wide(dir / "nofile.xyz"), kMediaFileNotFound},
        {Wide(dir / "nofile.avi"), kMediaFileNotFound},
        {L"", kMediaInvalidArgument},
        {std::wstring(L"bad") + static_cast<wchar_t>(0xDC00) + L".avi", kMediaInvalidArgument},
    };
    for (const Case& c : cases) {
        KtAbstractMediaFile* file = sentinel;
        EXPECT_EQ(KtMediaFileCreate(c.path.c_str(), &file), c.result) << Narrow(c.path);
        EXPECT_EQ(file, sentinel);
    }
    KtAbstractMediaFile* file = sentinel;
    EXPECT_EQ(KtMediaFileCreate(nullptr, &file), kMediaInvalidArgument);
    EXPECT_EQ(file, sentinel);
    // The path names an existing file of unsupported type, yet the null result pointer decides the
    // error code.
    EXPECT_EQ(KtMediaFileCreate(Wide(dir / "clip.avi2").c_str(), nullptr), kMediaInvalidArgument);
}

TEST(MediaFileCreate, CanonicalisesThePathAndKeepsItsCase) {
    mediatest::ScratchDir dir;
    std::filesystem::create_directory(dir / "Sub");
    Touch(dir / "Sub" / "Clip.AVI");
    // Holds a ".", a ".." and a doubled slash. Resolved, "/Sub/./../Sub//Clip.AVI" becomes
    // "/Sub/Clip.AVI", with its capitals unchanged.
    const std::wstring roundabout = Wide(dir.Path()) + L"/Sub/./../Sub//Clip.AVI";

    Reader reader;
    ASSERT_EQ(KtMediaFileCreate(roundabout.c_str(), &reader.file, L""), kMediaOk);
    EXPECT_EQ(reader.file->FileName(), Wide(dir / "Sub" / "Clip.AVI"));

    // Letter case names a different file here.
    KtAbstractMediaFile* other = nullptr;
    // A failed call produces nothing, so this pointer needs no release.
    EXPECT_EQ(KtMediaFileCreate((Wide(dir.Path()) + L"/sub/clip.avi").c_str(), &other), kMediaFileNotFound);
}

TEST(MediaFileCreate, MovieNamesGoToTheServerWhenTheCodecReaderDeclinesThem) {
    mediatest::ScratchDir dir;
    // The reading server is not started here, so every movie the codec reader does not take with
    // picture and sound is refused as unopenable.
    for (const char* name : {"movie.mov", "tape.DV", "phone.3gp"}) {
        Touch(dir / name);
        KtAbstractMediaFile* file = nullptr;
        EXPECT_EQ(KtMediaFileCreate(Wide(dir / name).c_str(), &file), kMediaCannotOpen) << name;
        EXPECT_EQ(file, nullptr);
    }
    // The answer comes from the extension alone, in any letter case, since no such files exist. Of
    // the three movie names above, only the 3gp one is not offered to the codec reader first.
    EXPECT_TRUE(ProbesCodecSDK(L"/x/movie.mov"));
    EXPECT_TRUE(ProbesCodecSDK(L"/x/tape.Dv"));
    EXPECT_FALSE(ProbesCodecSDK(L"/x/phone.3gp"));
}

TEST(MediaFileCreate, ExtensionGroups) {
    struct Case {
        const wchar_t* path;
        ReaderGroup group;
    } cases[] = {
        {L"/a/b.avi", ReaderGroup::AVI},
        {L"/a/b.WAV", ReaderGroup::WAV},
        {L"/a/b.mp3", ReaderGroup::MP3},
        {L"/a/b.mov", ReaderGroup::QuickTime},
        {L"/a/b.dv", ReaderGroup::QuickTime},
        {L"/a/b.3gp", ReaderGroup::QuickTime},
        {L"/a/b.wmv", ReaderGroup::WindowsMedia},
        {L"/a/b.ASF", ReaderGroup::WindowsMedia},
        {L"/a/b.mpeg", ReaderGroup::CodecSDK},
        {L"/a/b.mpe", ReaderGroup::CodecSDK},
        {L"/a/b.mpa", ReaderGroup::CodecSDK},
        {L"/a/b.m4a", ReaderGroup::CodecSDK},
        {L"/a/b.aac", ReaderGroup::CodecSDK},
        {L"/a/b.m2v", ReaderGroup::CodecSDK},
        {L"/a/b.m2t", ReaderGroup::CodecSDK},
        {L"/a/b.mts", ReaderGroup::CodecSDK},
        {L"/a/b.ts", ReaderGroup::CodecSDK},
        {L"/a/b.TS", ReaderGroup::CodecSDK},
        {L"/a/b.mkv", ReaderGroup::None},
        {L"/a/b.mp", ReaderGroup::None},
        // The extension is the text after the last "." of the whole path.
        {L"/a.avi/b", ReaderGroup::None},
        {L"/a/b.\u00e0vi", ReaderGroup::None},
    };
    // For "/a.avi/b" the text after the last "." is "avi/b", which matches nothing, although the
    // folder's name ends in a known extension. An accented letter is not folded to its plain form,
    // and "mp" does not match as the beginning of "mp3".
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyPath(c.path), c.group) << Narrow(c.path);
}

// In these rows modes 0 and 2 give false even for a .mts name, mode 1 gives true even for .mp4,
// and mode 3 goes by the extension: .mts, .m2ts and .ts count, .mpg does not.
TEST(MediaFileCreate, TransportStreamInputFollowsTheImporterMode) {
    struct Case {
        int mode;
        const wchar_t* path;
        bool transport;
    } cases[] = {
        {0, L"/a/cam.mts", false}, {1, L"/a/movie.mp4", true},  {3, L"/a/cam.MTS", true},
        {3, L"/a/cam.m2ts", true}, {3, L"/a/movie.mpg", false}, {2, L"/a/cam.mts", false},
        {3, L"/a/cam.ts", true},
    };
    for (const Case& c : cases) {
        KtMediaStartupOptions options;
        options.ImporterMode = c.mode;
        // Has to come before the question on the next line, because the answer follows the mode
        // set last. Calling it again for each row replaces the mode of the row before.
        KtMediaStartup(&options);
        EXPECT_EQ(MCFile(c.path).TransportStreamInput(), c.transport) << c.mode;
    }
    // Startup also starts the movie server, so it is stopped here and does not run on into later
    // tests.
    KtMediaShutdown();
}

// Files made by ffmpeg under names that do not fit their bytes: when the name's reader cannot open
// a file, the reader its bytes name reads it; a file that no reader opens keeps the name's reader,
// which says why on Open.
TEST(MediaFileCreate, TheContentChoosesTheReaderWhenTheNamesReaderRefusesTheFile) {
    mediatest::ScratchDir dir;
    mediatest::WriteGopClip(dir / "broadcast.ts", "mpegts", "libx264", 10, 5);
    mediatest::WriteSmallAvi(dir / "clip.avi");
    mediatest::WriteWav(dir / "tone.wav");
    mediatest::WriteH264AacMp4(dir / "movie.mp4");
    const struct {
        const char* source;
        ReaderGroup content;
    } sources[] = {
        {"broadcast.ts", ReaderGroup::CodecSDK},
        {"clip.avi", ReaderGroup::AVI},
        {"tone.wav", ReaderGroup::WAV},
        {"movie.mp4", ReaderGroup::CodecSDK},
    };
    // First checks the judgement by content on its own, so that a failure in the second table can
    // be told apart from a wrong classification.
    for (const auto& s : sources)
        EXPECT_EQ(ClassifyContent(Wide(dir / s.source)), s.content) << s.source;
    mediatest::WriteBytes(dir / "notes.bin", std::vector<std::uint8_t>(4000, 'x'));
    EXPECT_EQ(ClassifyContent(Wide(dir / "notes.bin")), ReaderGroup::None);
    // A missing file is classed as None, like unknown bytes, and raises no error.
    EXPECT_EQ(ClassifyContent(Wide(dir / "nothing.ts")), ReaderGroup::None);

    const struct {
        const char* source;
        const char* name;
        // FileTypeNone marks rows read by the codec reader. It is not the type expected after
        // Open, which must then be something else.
        int type;
        int streams;
    } cases[] = {
        // The transport stream under its own name and under names of other readers.
        {"broadcast.ts", "broadcast.ts", FileTypeNone, 1},
        {"broadcast.ts", "broadcast.avi", FileTypeNone, 1},
        {"broadcast.ts", "broadcast.wav", FileTypeNone, 1},
        // Sound and movie files that the codec reader does not read, under its names.
        {"tone.wav", "tone.mp4", FileTypeWAV, 1},
        {"clip.avi", "clip.mpg", FileTypeAVI, 2},
        {"tone.wav", "tone.avi", FileTypeWAV, 1},
        // A name whose reader reads the bytes keeps it, whatever else could.
        {"movie.mp4", "movie.mts", FileTypeNone, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + c.name);
        // The row that keeps its own name is already in place, and copy_file throws when the
        // target exists.
        if (std::string(c.source) != c.name)
            std::filesystem::copy_file(dir / c.source, dir / c.name);
        Reader reader;
        ASSERT_EQ(KtMediaFileCreate(Wide(dir / c.name).c_str(), &reader.file), kMediaOk);
        // The reader is handed over closed, as every created reader is.
        EXPECT_EQ(reader.file->Status(), kMediaClosed);
        // Creation may have tried the file already, but the caller still has to open the reader,
        // and only then are the streams and the container kind checked.
        reader.file->Open();
        ASSERT_EQ(reader.file->Status(), kMediaOk);
        EXPECT_EQ(reader.file->Streams().size(), static_cast<std::size_t>(c.streams));
        if (c.type != FileTypeNone)
            EXPECT_EQ(reader.file->Type(), c.type);
        else
            EXPECT_NE(reader.file->Type(), FileTypeNone)
                << "read by the codec reader, which knows its container";
    }

    // Bytes no reader takes: the name's reader is created and its Open refuses them.
    for (const char* name : {"junk.ts", "junk.avi", "junk.wav"}) {
        SCOPED_TRACE(name);
        // The same 4000 bytes go under three names of two different groups and more, so the
        // fallback to the name's reader is not tied to one reader.
        std::filesystem::copy_file(dir / "notes.bin", dir / name);
        Reader reader;
        ASSERT_EQ(KtMediaFileCreate(Wide(dir / name).c_str(), &reader.file), kMediaOk);
        reader.file->Open();
        // Creation succeeded just above, so the refusal reaches the caller as a status after Open
        // and not as a create error.
        EXPECT_NE(reader.file->Status(), kMediaOk);
        EXPECT_TRUE(reader.file->Streams().empty());
    }
}

TEST(MediaStartup, CopiesTheSettingsAndStartsTheServerOnce) {
    KtMediaStartupOptions options;
    // 0x100 is not zero, but its lowest byte is, so AC3 must read as off below.
    options.EnableAC3 = 0x100; // only the lowest byte counts
    options.ImporterMode = 3;
    // The movie server lies beside the test program.
    EXPECT_EQ(KtMediaStartup(&options), 0);
    // Kept so that the second startup can be shown to leave the same process running instead of
    // starting another.
    const pid_t server = QuickTimeServerProcessId();
    EXPECT_GT(server, 0);
    EXPECT_FALSE(settings::AC3Enabled());
    EXPECT_EQ(settings::ImporterMode(), 3);

    // Changes the one setting directly, with no new startup. The null startup that follows must
    // not undo it.
    KtMediaSetAC3Enabled(true);
    EXPECT_TRUE(settings::AC3Enabled());
    // A null record changes nothing, and a running server is kept.
    EXPECT_EQ(KtMediaStartup(nullptr), 0);
    EXPECT_EQ(QuickTimeServerProcessId(), server);
    EXPECT_TRUE(settings::AC3Enabled());
    EXPECT_EQ(settings::ImporterMode(), 3);

    // A default record is not the same as null: it replaces both settings, turning AC3 off and
    // putting the importer mode back to 0.
    options = KtMediaStartupOptions{};
    KtMediaStartup(&options);
    EXPECT_FALSE(settings::AC3Enabled());
    EXPECT_EQ(settings::ImporterMode(), 0);
    KtMediaShutdown();
    EXPECT_FALSE(QuickTimeServerRunning());
    // After shutdown the process id reads 0, so an old id cannot be taken for a live server.
    EXPECT_EQ(QuickTimeServerProcessId(), 0);
}

TEST(ImageSequenceCreate, NeedsAFolderThatHoldsSomething) {
    mediatest::ScratchDir dir;
    std::filesystem::create_directory(dir / "empty");
    std::filesystem::create_directory(dir / "shots");
    Touch(dir / "shots" / "a.png");
    Touch(dir / "file.png");
    KtAbstractMediaFile* const sentinel = reinterpret_cast<KtAbstractMediaFile*>(0x1234);

    struct Case {
        std::wstring folder;
        int result;
    } cases[] = {
        {Wide(dir / "file.png"), kMediaNotAFolder},
        {Wide(dir / "missing"), kMediaNotAFolder},
        {L"", kMediaNotAFolder},
        {Wide(dir / "empty"), kMediaFolderEmpty},
    };
    // An ordinary file, a missing path and empty text share one error code, while a folder with
    // nothing in it has its own. The caller's pointer is left alone in each case.
    for (const Case& c : cases) {
        KtAbstractMediaFile* file = sentinel;
        EXPECT_EQ(KtImageSequenceCreate(c.folder.c_str(), 25.0, &file), c.result);
        EXPECT_EQ(file, sentinel);
    }
    KtAbstractMediaFile* file = sentinel;
    // Null is reported as not being a folder, unlike KtMediaFileCreate, which calls a null path an
    // invalid argument.
    EXPECT_EQ(KtImageSequenceCreate(nullptr, 25.0, &file), kMediaNotAFolder);

    Reader reader;
    // The only file in the folder is four bytes that are no picture, so creation asks for content
    // in the folder but does not decode it.
    ASSERT_EQ(KtImageSequenceCreate(Wide(dir / "shots").c_str(), 24.0, &reader.file), kMediaOk);
    EXPECT_EQ(reader.file->Type(), FileTypeImageSequence);
    EXPECT_EQ(reader.file->Status(), kMediaClosed);
    EXPECT_EQ(reader.file->FileName(), Wide(dir / "shots"));
}

TEST(MediaFileRelease, AcceptsNullAndCreatedReaders) {
    EXPECT_EQ(KtMediaFileRelease(nullptr), kMediaOk);
    mediatest::ScratchDir dir;
    Touch(dir / "a.wav");
    KtAbstractMediaFile* file = nullptr;
    ASSERT_EQ(KtMediaFileCreate(Wide(dir / "a.wav").c_str(), &file), kMediaOk);
    // The file is too short to be real sound, and the outcome of Open is left unchecked: what
    // matters is that a reader can be released after Open was called.
    file->Open();
    // Released by hand because the return value is under test. The Reader holder would release it
    // a second time.
    EXPECT_EQ(KtMediaFileRelease(file), kMediaOk);
}
