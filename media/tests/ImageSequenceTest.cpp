/*
 * Checks that a folder of still images reads as one video stream: which files become frames, how
 * pixels are packed, what sleeping, waking and closing leave behind, and how damaged PNGs are
 * refused. A test fills a scratch folder, builds a reader on it, calls Open and checks Status
 * before it asks for the stream, because a failed open leaves no streams. Frames are then fetched
 * by index through Frame and told apart by their red value or by the pixels PatternPixel predicts.
 * Several tests change the folder after Open, which works because GetFrame goes back to the image
 * file when a frame is asked for.
 */
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "imageseq/ImageSequenceFile.h"
#include "shim/MediaPaths.h"

#include "TestMedia.h"
#include "ToolMedia.h"
#include "WidePath.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

using Bytes = std::vector<std::uint8_t>;

using mediatest::Wide;

// A single-colour image; the red channel tells test images apart.
void SaveSolid(const std::filesystem::path& path, int red, int width = 4, int height = 3,
               QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8) {
        // An indexed image stores palette positions, so the colour goes into a one-entry table
        // first and the fill below writes index 0, not black.
        image.setColorTable({qRgb(red, 20, 30)});
        image.fill(0);
    } else {
        // For a greyscale format Qt stores the grey of the colour: (40, 20, 30) becomes (40*11 +
        // 20*16 + 30*5) / 32 = 28.
        image.fill(QColor(red, 20, 30));
    }
    // Qt picks the file format from the suffix, so the name passed in decides between PNG and BMP.
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

// Gives null when there is no video stream, for example after a failed Open, so callers check
// Status before they dereference the result.
std::shared_ptr<KtAbstractVideoStream> Video(const KtAbstractMediaFile& file) {
    return std::dynamic_pointer_cast<KtAbstractVideoStream>(file.FindStream(StreamVideo));
}

// Fetches one frame into a buffer sized from the stream's present dimensions. The status goes out
// through result, and the buffer is returned on failure too, so its bytes mean something only
// after kMediaOk.
Bytes Frame(KtAbstractVideoStream& video, int frame, KtImageChannels channels, int* result) {
    Bytes buffer(static_cast<std::size_t>(video.FrameBufferSize(channels)));
    // Starts at a value no frame size can have, so a successful call that forgets to report its
    // byte count fails the check below.
    int written = -1;
    *result = video.GetFrame(frame, channels, buffer.data(), static_cast<int>(buffer.size()), &written, 0);
    if (*result == kMediaOk) {
        EXPECT_EQ(written, static_cast<int>(buffer.size()));
    }
    return buffer;
}

// The red value of each frame's first pixel, in frame order.
std::vector<int> FrameReds(KtAbstractVideoStream& video) {
    std::vector<int> reds;
    for (int i = 0; i < video.FrameCount(); ++i) {
        int result = -1;
        const Bytes frame = Frame(video, i, ThreeChannels, &result);
        // A fatal assertion cannot stand in a function that returns a value. A frame that fails is
        // reported here and still adds an entry, so later reds keep their positions.
        EXPECT_EQ(result, kMediaOk);
        // Three-channel frames are laid out R, G, B, which makes byte 0 the red of the top-left
        // pixel.
        reds.push_back(frame[0]);
    }
    return reds;
}

// Releases a reader made through the entry point.
struct Reader {
    // Stays null if creation fails before filling it in, so the destructor has a defined value to
    // pass on.
    KtAbstractMediaFile* file = nullptr;
    // Runs on the early return of a failed ASSERT as well. Keep one Reader for each file, since a
    // copy would release the same pointer again.
    ~Reader() { KtMediaFileRelease(file); }
};

} // namespace

TEST(ImageSequence, ReadsPackedFramesOfAnOddWidth) {
    mediatest::ScratchDir dir;
    // Width 5: Qt pads three-byte rows to 16 bytes; frames come out packed, 15 bytes a row.
    mediatest::WriteImageSequence(dir / "shots", 3, 5, 4);
    Reader reader;
    ASSERT_EQ(KtImageSequenceCreate(Wide(dir / "shots").c_str(), 24.0, &reader.file), kMediaOk);
    reader.file->Open();
    ASSERT_EQ(reader.file->Status(), kMediaOk);
    ASSERT_EQ(reader.file->Streams().size(), 1u);
    EXPECT_EQ(reader.file->FindStream(StreamAudio), nullptr);
    const auto video = Video(*reader.file);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Width(), 5);
    EXPECT_EQ(video->Height(), 4);
    EXPECT_EQ(video->FrameCount(), 3);
    EXPECT_EQ(video->FrameRate(), 24.0);
    EXPECT_EQ(video->PixelBitCount(), 24);
    EXPECT_EQ(video->PixelChannelOrder(), RGB);
    EXPECT_EQ(video->Codec(), VideoImageSequence);
    EXPECT_EQ(video->Fields(), FieldsProgressive);
    EXPECT_EQ(video->DisplayAspectRatio(), (KtDisplayAspectRatio{1, 1}));
    EXPECT_EQ(video->PixelAspectRatio(), 1.0);
    ASSERT_NE(video->CodecInfo(), nullptr);
    EXPECT_EQ(video->CodecInfo()->Name(), "PNG Image Sequence");
    EXPECT_EQ(video->CodecInfo()->BitRate(), 0.0);
    // Packed sizes: 5 * 4 * 3 = 60 and 5 * 4 * 4 = 80. With Qt's padded rows the first would be 16
    // * 4 = 64.
    EXPECT_EQ(video->FrameBufferSize(ThreeChannels), 60);
    EXPECT_EQ(video->FrameBufferSize(FourChannels), 80);

    int result = -1;
    const Bytes rgb = Frame(*video, 2, ThreeChannels, &result);
    ASSERT_EQ(result, kMediaOk);
    const Bytes bgra = Frame(*video, 2, FourChannels, &result);
    ASSERT_EQ(result, kMediaOk);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const mediatest::Rgb p = mediatest::PatternPixel(x, y, 2);
            // Without row padding, pixel (2, 1) is at (1 * 5 + 2) * 3 = 21. A reader that copied
            // the padded rows would put it at 22, so errors show from the second row on.
            const std::size_t at3 = static_cast<std::size_t>(y * 5 + x) * 3;
            const std::size_t at4 = static_cast<std::size_t>(y * 5 + x) * 4;
            ASSERT_EQ(Bytes(rgb.begin() + at3, rgb.begin() + at3 + 3), (Bytes{p.r, p.g, p.b}))
                << x << "," << y;
            // The source has no alpha, so the fourth byte must be filled in as opaque.
            ASSERT_EQ(Bytes(bgra.begin() + at4, bgra.begin() + at4 + 4), (Bytes{p.b, p.g, p.r, 255}))
                << x << "," << y;
        }
}

TEST(ImageSequence, AlphaSourcesReadAsFourChannels) {
    mediatest::ScratchDir dir;
    mediatest::WriteImageSequence(dir / "alpha", 2, 3, 2, true);
    // Built directly instead of through the entry point, so the object is owned by the test's
    // scope and needs no release call.
    ImageSequenceFile file(Wide(dir / "alpha"), 25.0);
    file.Open();
    ASSERT_EQ(file.Status(), kMediaOk);
    const auto video = Video(file);
    EXPECT_EQ(video->PixelBitCount(), 32);
    EXPECT_EQ(video->PixelChannelOrder(), BGRA);
    int result = -1;
    const Bytes bgra = Frame(*video, 1, FourChannels, &result);
    ASSERT_EQ(result, kMediaOk);
    const Bytes rgb = Frame(*video, 1, ThreeChannels, &result);
    ASSERT_EQ(result, kMediaOk);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const mediatest::Rgb p = mediatest::PatternPixel(x, y, 1);
            const std::size_t i = static_cast<std::size_t>(y * 3 + x);
            // Colour bytes are compared with the pattern as it stands, not scaled by alpha: frames
            // carry straight alpha, not premultiplied.
            EXPECT_EQ(Bytes(bgra.begin() + i * 4, bgra.begin() + i * 4 + 4),
                      (Bytes{p.b, p.g, p.r, mediatest::PatternAlpha(x, y)}));
            // Asking an alpha source for three channels drops the alpha byte and leaves the
            // colours as they were, without blending them onto a background.
            EXPECT_EQ(Bytes(rgb.begin() + i * 3, rgb.begin() + i * 3 + 3), (Bytes{p.r, p.g, p.b}));
        }

    // A palette image with a see-through entry has alpha too.
    QImage palette(2, 1, QImage::Format_Indexed8);
    // Entry 0 is opaque and entry 1 fully transparent. One such entry is enough for the whole
    // stream to report 32 bits and BGRA.
    palette.setColorTable({qRgba(200, 100, 50, 255), qRgba(0, 0, 0, 0)});
    palette.setPixel(0, 0, 0);
    palette.setPixel(1, 0, 1);
    std::filesystem::create_directory(dir / "palette");
    ASSERT_TRUE(palette.save(QString::fromStdString((dir / "palette" / "a.png").string())));
    ImageSequenceFile indexed(Wide(dir / "palette"), 25.0);
    indexed.Open();
    ASSERT_EQ(indexed.Status(), kMediaOk);
    const auto indexedVideo = Video(indexed);
    EXPECT_EQ(indexedVideo->PixelBitCount(), 32);
    EXPECT_EQ(indexedVideo->PixelChannelOrder(), BGRA);
    const Bytes pixels = Frame(*indexedVideo, 0, FourChannels, &result);
    ASSERT_EQ(result, kMediaOk);
    // Pixel 0 uses entry 0, (200, 100, 50, 255), which reads back in B, G, R, A order.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{50, 100, 200, 255}));
    // The alpha of pixel 1 is at 1 * 4 + 3 = 7.
    EXPECT_EQ(pixels[7], 0);
}

TEST(ImageSequence, ASleepingStreamAnswersBeforeLookingAtTheRequest) {
    // The argument checks of GetFrame are in ReaderContractTest, for every reader.
    mediatest::ScratchDir dir;
    mediatest::WriteImageSequence(dir / "shots", 2, 4, 3);
    ImageSequenceFile file(Wide(dir / "shots"), 25.0);
    file.Open();
    ASSERT_EQ(file.Status(), kMediaOk);
    const auto video = Video(file);
    // Room for 4 * 3 pixels of four bytes. The three-channel requests need only 36, so the
    // buffer's size cannot be why a call fails.
    Bytes buffer(48);
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, buffer.data(), 48, nullptr, 1), kMediaOk);
    file.Sleep();
    EXPECT_EQ(video->GetFrame(0, ThreeChannels, buffer.data(), 48, nullptr, 0), kMediaFrameUnreadable);
    // Frame 2 is past the end and the buffer is null, yet the answer is the same as for a good
    // request: the sleeping state is tested before the arguments.
    EXPECT_EQ(video->GetFrame(2, ThreeChannels, nullptr, 0, nullptr, 0), kMediaFrameUnreadable);
}

TEST(ImageSequence, SleepKeepsTheStreamAndWakeScansAgain) {
    mediatest::ScratchDir dir;
    mediatest::WriteImageSequence(dir / "shots", 2, 4, 3);
    ImageSequenceFile file(Wide(dir / "shots"), 25.0);
    EXPECT_EQ(file.Wake(), kMediaOk); // no stream yet
    file.Open();
    ASSERT_EQ(file.Status(), kMediaOk);
    // Waking a stream that is already awake has a status of its own, which tells it apart from the
    // successful call made before there was a stream.
    EXPECT_EQ(file.Wake(), kMediaNotSleeping);
    const auto video = Video(file);

    file.Sleep();
    // A second Sleep changes nothing: status, stream and the later Wake behave as after one.
    file.Sleep();
    EXPECT_EQ(file.Status(), kMediaOk);
    ASSERT_EQ(file.Streams().size(), 1u);
    // The same object must survive sleeping and waking, because callers keep the pointer they got
    // before.
    EXPECT_EQ(Video(file), video);
    mediatest::WriteImageSequence(dir / "shots", 3, 4, 3); // img002.png joins the sequence
    EXPECT_EQ(file.Wake(), kMediaOk);
    EXPECT_EQ(file.Wake(), kMediaNotSleeping);
    EXPECT_EQ(Video(file), video);
    // The pointer taken before Sleep shows the new count, so Wake updates the existing stream in
    // place.
    EXPECT_EQ(video->FrameCount(), 3);
    int result = -1;
    Frame(*video, 2, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaOk);

    // A scan that fails leaves the stream asleep with its old description; a later one can succeed.
    file.Sleep();
    // Five pixels wide among frames of four, which makes the next scan fail on a size mismatch.
    SaveSolid(dir / "shots" / "img001.png", 10, 5, 3);
    EXPECT_EQ(file.Wake(), kMediaUnsupported);
    EXPECT_EQ(video->FrameCount(), 3);
    Frame(*video, 0, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaFrameUnreadable);
    std::filesystem::remove(dir / "shots" / "img001.png");
    EXPECT_EQ(file.Wake(), kMediaOk);
    // Left are img000.png and img002.png. Frames are counted by files found, not by the numbers in
    // their names, so the gap is closed and index 1 now means img002.png.
    EXPECT_EQ(video->FrameCount(), 2);
    Frame(*video, 1, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaOk);

    file.Sleep();
    std::filesystem::remove_all(dir / "shots");
    // A folder that is gone gives another status than one whose frames do not fit together.
    EXPECT_EQ(file.Wake(), kMediaCannotOpen);

    // Close drops the stream; Wake has nothing to wake then.
    file.Close();
    EXPECT_EQ(file.Status(), kMediaClosed);
    EXPECT_TRUE(file.Streams().empty());
    EXPECT_EQ(file.Wake(), kMediaOk);
}

TEST(ImageSequence, TheFirstFileByNameChoosesTheSequence) {
    mediatest::ScratchDir dir;
    struct File {
        const char* name;
        int red; // -1: a text file
        int width = 4;
        QImage::Format format = QImage::Format_RGB32;
    };
    // One folder and what opening it must give. The failing cases leave reds and codecName empty,
    // since the loop stops at the status for them.
    struct Case {
        const char* name;
        std::vector<File> files;
        // The first file by name sets suffix and size. If it is no image the result is
        // kMediaCannotOpen; if a later frame is unreadable or of another size it is
        // kMediaUnsupported.
        int status;
        std::vector<int> reds; // frame order
        std::string codecName;
    } cases[] = {
        {"suffix of the first file, any case",
         {{"a.png", 10}, {"b.PNG", 20}, {"notes.txt", -1}},
         kMediaOk,
         {10, 20},
         "PNG Image Sequence"},
        {"names compare as text, without regard to case",
         {{"img1.png", 1}, {"img2.png", 2}, {"img10.png", 3}, {"IMG11.png", 4}},
         kMediaOk,
         {1, 3, 4, 2},
         "PNG Image Sequence"},
        {"other suffixes are not frames",
         {{"a.bmp", 5}, {"b.png", 6}, {"c.bmp", 7}},
         kMediaOk,
         {5, 7},
         "BMP Image Sequence"},
        {"first file is no image", {{"a.txt", -1}, {"b.png", 1}}, kMediaCannotOpen, {}, ""},
        {"a frame of another size", {{"a.png", 1}, {"b.png", 2, 5}}, kMediaUnsupported, {}, ""},
        {"a frame that is no image", {{"a.png", 1}, {"b.png", -1}}, kMediaUnsupported, {}, ""},
        {"palette image first",
         {{"a.png", 1, 4, QImage::Format_Indexed8}, {"b.png", 2}},
         kMediaOk,
         {1, 2},
         "PNG Image Sequence"},
        {"grey image first",
         {{"a.png", 40, 4, QImage::Format_Grayscale8}, {"b.png", 2, 4, QImage::Format_Indexed8}},
         kMediaOk,
         {28, 2}, // the grey of (40, 20, 30)
         "PNG Image Sequence"},
    };
    int folderNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = dir / ("case" + std::to_string(folderNumber++));
        std::filesystem::create_directory(folder);
        // The name sorts before the files of each case and ends in a frame suffix, so a scan that
        // took folders in would choose it as the first frame and fail.
        std::filesystem::create_directory(folder / "0 subfolder.png"); // folders are never frames
        for (const File& f : c.files) {
            if (f.red < 0)
                mediatest::WriteBytes(folder / f.name, {'n', 'o', 't', 'e'});
            else
                SaveSolid(folder / f.name, f.red, f.width, 3, f.format);
        }
        ImageSequenceFile file(Wide(folder), 30.0);
        file.Open();
        ASSERT_EQ(file.Status(), c.status);
        if (c.status != kMediaOk) {
            // A failed open must not leave a half-described stream behind, even when the first
            // frame was good.
            EXPECT_TRUE(file.Streams().empty());
            continue;
        }
        const auto video = Video(file);
        EXPECT_EQ(video->CodecInfo()->Name(), c.codecName);
        // In the text-order case '.' sorts before '0' and "1" before "2", giving img1, img10,
        // IMG11, img2 and so the reds 1, 3, 4, 2. Numeric order would give 1, 2, 3, 4.
        EXPECT_EQ(FrameReds(*video), c.reds);
    }

    // A folder that does not exist and one without files both end in the same status.
    ImageSequenceFile missing(Wide(dir / "missing"), 30.0);
    missing.Open();
    EXPECT_EQ(missing.Status(), kMediaCannotOpen);
    std::filesystem::create_directory(dir / "empty");
    ImageSequenceFile empty(Wide(dir / "empty"), 30.0);
    empty.Open();
    EXPECT_EQ(empty.Status(), kMediaCannotOpen);
}

TEST(ImageSequence, JpegSequencesAreNamedBySuffix) {
    mediatest::ScratchDir dir;
    mediatest::WriteImageSequence(dir / "stills", 2, 8, 8, false, "jpg");
    ImageSequenceFile file(Wide(dir / "stills"), 25.0);
    file.Open();
    ASSERT_EQ(file.Status(), kMediaOk);
    const auto video = Video(file);
    // The name is the suffix in capitals, so "jpg" gives JPG and not JPEG.
    EXPECT_EQ(video->CodecInfo()->Name(), "JPG Image Sequence");
    EXPECT_EQ(video->PixelBitCount(), 24);
    EXPECT_EQ(video->PixelChannelOrder(), RGB);
    int result = -1;
    const Bytes frame = Frame(*video, 1, ThreeChannels, &result);
    ASSERT_EQ(result, kMediaOk);
    const mediatest::Rgb p = mediatest::PatternPixel(3, 4, 1);
    // Row 4, column 3 of an 8-pixel-wide packed frame: (4 * 8 + 3) * 3 = 105.
    const std::size_t at = (4 * 8 + 3) * 3;
    // JPEG is lossy, so the pattern comes back only approximately.
    EXPECT_NEAR(frame[at], p.r, 12);
    EXPECT_NEAR(frame[at + 1], p.g, 12);
    EXPECT_NEAR(frame[at + 2], p.b, 12);
}

TEST(ImageSequence, ReopeningAndVanishingFiles) {
    mediatest::ScratchDir dir;
    mediatest::WriteImageSequence(dir / "shots", 3, 4, 3);
    ImageSequenceFile file(Wide(dir / "shots"), 25.0);
    file.Open();
    // Opening again must replace the stream, not add a second one.
    file.Open();
    ASSERT_EQ(file.Status(), kMediaOk);
    EXPECT_EQ(file.Streams().size(), 1u);
    const auto video = Video(file);

    int result = -1;
    // The list of frames made by Open stays as it is: index 1 still means the removed file, and
    // later frames do not move down.
    std::filesystem::remove(dir / "shots" / "img001.png");
    Frame(*video, 1, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaFrameUnreadable);
    // The stream is still four pixels wide, so its four-channel buffer holds 4 * 3 * 4 = 48 bytes
    // while this image would need 60. The reader has to compare sizes again on each read and
    // refuse.
    SaveSolid(dir / "shots" / "img002.png", 1, 5, 3);
    Frame(*video, 2, FourChannels, &result);
    EXPECT_EQ(result, kMediaFrameUnreadable);
    // Failures belong to single frames; a file that is still intact reads on after its neighbours
    // failed.
    Frame(*video, 0, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaOk);

    std::filesystem::remove_all(dir / "shots");
    Frame(*video, 0, ThreeChannels, &result);
    EXPECT_EQ(result, kMediaFrameUnreadable);
}

// Every still kind that the import offers reads through the image library; TIFF needs Qt's image
// format plug-ins, which scripts/setup installs. Files of straight (unassociated) alpha keep it.
TEST(ImageSequence, EveryStillKindTheImportOffersIsRead) {
    mediatest::ScratchDir dir;
    // Qt writes no GIF: a 1 x 1 red one, as other tools write it.
    const Bytes gif = {'G', 'I', 'F', '8', '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0xFF, 0,
                       0,   0,   0,   0,   0x21, 0xF9, 4, 0, 0, 0,    0,    0, 0x2C, 0,    0,
                       0,   0,   1,   0,   1,    0,    0, 2, 2, 0x44, 1,    0, 0x3B};
    // The alpha flag says whether the test saves this kind half transparent and expects that alpha
    // back. The others are saved opaque and must read as 255.
    const struct {
        const char* suffix;
        bool alpha;
    } kinds[] = {{"jpg", false}, {"jpeg", false}, {"png", true}, {"gif", false},
                 {"bmp", false}, {"tif", true},   {"tiff", true}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.suffix);
        const std::filesystem::path folder = dir / kind.suffix;
        std::filesystem::create_directory(folder);
        // Two files make a sequence, and reading frame 1 below shows that the second is found and
        // decoded as well.
        for (const char* name : {"a.", "b."}) {
            const std::filesystem::path path = folder / (std::string(name) + kind.suffix);
            if (std::string(kind.suffix) == "gif") {
                mediatest::WriteBytes(path, gif);
                continue;
            }
            // ARGB32 holds straight alpha, so red stays 255 in memory beside an alpha of 128.
            QImage image(1, 1, kind.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            image.fill(QColor(255, 0, 0, kind.alpha ? 128 : 255));
            ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << "no writer for " << kind.suffix;
        }
        ImageSequenceFile file(Wide(folder), 25.0);
        file.Open();
        ASSERT_EQ(file.Status(), kMediaOk) << "the image library reads no " << kind.suffix;
        const auto video = Video(file);
        ASSERT_EQ(video->FrameCount(), 2);
        ASSERT_EQ(video->Width(), 1);
        int result = -1;
        const Bytes bgra = Frame(*video, 1, FourChannels, &result);
        ASSERT_EQ(result, kMediaOk);
        // The margin of 8 leaves room for JPEG loss. It is still tight enough to catch
        // premultiplied colour, where red would be about 255 * 128 / 255 = 128.
        EXPECT_NEAR(bgra[2], 255, 8);
        EXPECT_NEAR(bgra[1], 0, 8);
        EXPECT_NEAR(bgra[0], 0, 8);
        EXPECT_NEAR(bgra[3], kind.alpha ? 128 : 255, 1);
    }
}

namespace {

// The most memory the process has held so far, in megabytes.
long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. The figure never falls, so callers compare a reading
    // taken before the work with one taken after it.
    return usage.ru_maxrss / 1024;
}

// Where a PNG's end chunk starts.
std::size_t EndChunk(const Bytes& png) {
    const Bytes end = {'I', 'E', 'N', 'D'};
    const auto at = std::search(png.begin(), png.end(), end.begin(), end.end());
    // A PNG chunk begins with a four-byte length ahead of its type, so a type found at 100 means a
    // chunk starting at 96. When there is none the result is the file's size, which the caller
    // tests for.
    return at == png.end() ? png.size() : static_cast<std::size_t>(at - png.begin()) - 4;
}

} // namespace

// The PNG library allocates and fills what a chunk's length claims before it finds the file short:
// such a chunk is damage, and a few bytes on disk never cost more than a few megabytes. (The peak is
// the process's: a test run on its own, as CTest runs it, sees every rise.)
TEST(ImageSequence, APngWhoseChunkClaimsMoreThanTheFileHoldsIsUnreadable) {
    if (!mediatest::FfmpegToolAvailable())
        GTEST_SKIP() << "needs Debian's ffmpeg";
    mediatest::ScratchDir dir;
    ASSERT_TRUE(mediatest::RunFfmpegTool(
        {"-f", "lavfi", "-i", "color=c=red:s=4x3", "-frames:v", "1", (dir / "made.png").string()}));
    const Bytes made = mediatest::ReadBytes(dir / "made.png");
    const std::size_t end = EndChunk(made);
    // Makes sure an end chunk was found; otherwise the damage would be appended to the file
    // instead of placed before its end.
    ASSERT_LT(end, made.size());
    // A text chunk before the end chunk that claims about 1.5 GB.
    const auto longText = [&] {
        Bytes png(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(end));
        // The first four bytes are the chunk's length, high byte first: 0x5b000025 is
        // 1,526,726,693. Only nine bytes of text follow the type before the end chunk begins.
        const Bytes chunk = {0x5b, 0, 0, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e', 0, '2', '0', '2', '6'};
        png.insert(png.end(), chunk.begin(), chunk.end());
        png.insert(png.end(), made.begin() + static_cast<std::ptrdiff_t>(end), made.end());
        return png;
    };
    const struct {
        const char* name;
        // These builders refer to made and end by reference, so they may be called only while
        // those locals exist, as the loop below does.
        std::function<Bytes()> first, second;
        int status;
    } cases[] = {
        {"intact", [&] { return made; }, [&] { return made; }, kMediaOk},
        {"bytes after the end chunk", [&] { return made; },
         [&] {
             // Decoding stops at the end chunk, so the same oversized claim placed after it does
             // no harm and the file still opens.
             Bytes png = made;
             png.insert(png.end(), {0x5b, 0, 0, 0x25, 't', 'E', 'X', 't'});
             return png;
         },
         kMediaOk},
        {"a long text chunk in the first frame", longText, [&] { return made; }, kMediaCannotOpen},
        {"a long text chunk in a later frame", [&] { return made; }, longText, kMediaUnsupported},
        {"a later frame cut in its image data", [&] { return made; },
         [&] { return Bytes(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(end) - 6); },
         kMediaUnsupported},
    };
    int folderNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = dir / ("case" + std::to_string(folderNumber++));
        std::filesystem::create_directory(folder);
        // a.png sorts first, which makes it the file that sets the sequence's size and b.png the
        // later frame.
        mediatest::WriteBytes(folder / "a.png", c.first());
        mediatest::WriteBytes(folder / "b.png", c.second());
        // Taken before the reader exists, so the difference at the end of the round covers the
        // scan, the frame reads and the damaged frame read after the scan.
        const long before = PeakMegabytes();
        ImageSequenceFile file(Wide(folder), 25.0);
        file.Open();
        EXPECT_EQ(file.Status(), c.status);
        if (file.Status() == kMediaOk) {
            for (const int red : FrameReds(*Video(file)))
                EXPECT_NEAR(red, 255, 4);
            // A frame damaged after the scan is one frame that cannot be read.
            mediatest::WriteBytes(folder / "b.png", longText());
            int result = -1;
            Frame(*Video(file), 1, FourChannels, &result);
            EXPECT_EQ(result, kMediaFrameUnreadable);
        }
        // 64 MB is far below the 1.5 GB claimed, so a reader that allocated and filled the claimed
        // length would go over it at once.
        EXPECT_LT(PeakMegabytes() - before, 64);
    }
}

// What the image sequence target found: two 4 x 3 palette PNGs whose text chunks claim 1.5 GB.
TEST(ImageSequence, TheHeldFuzzFindingOpensNothingAndCostsLittle) {
    const Bytes seed = mediatest::ReadBytes(std::filesystem::path(LORVEX_MEDIA_FUZZ_DIR) / "imageseq" /
                                            "corpus" / "out-of-memory-3798d80ec406");
    // The two leading bytes must exist before they are read, and the subtraction below must not
    // wrap round.
    ASSERT_GT(seed.size(), 2u);
    // Cut as the target cuts it: the file count, the suffix, then the files' bytes in equal parts.
    ASSERT_EQ(seed[0] % 4, 1);
    // Together with the check above, this confirms that the seed fits the fixed cut below into two
    // files named .png.
    ASSERT_EQ(seed[1] % 8, 0);
    mediatest::ScratchDir dir;
    // Division rounds down and the second file takes what is left: 101 bytes would be cut into 50
    // and 51.
    const std::size_t each = (seed.size() - 2) / 2;
    mediatest::WriteBytes(dir / "frame1000.png", Bytes(seed.begin() + 2, seed.begin() + 2 + each));
    mediatest::WriteBytes(dir / "frame1001.png", Bytes(seed.begin() + 2 + each, seed.end()));
    const long before = PeakMegabytes();
    ImageSequenceFile file(Wide(dir.Path()), 25.0);
    file.Open();
    // The first frame already carries the oversized chunk, hence this status and not the one for a
    // damaged later frame.
    EXPECT_EQ(file.Status(), kMediaCannotOpen);
    EXPECT_LT(PeakMegabytes() - before, 64);
}
