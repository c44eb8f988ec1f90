/*
 * Checks media assets made by a MediaManager, first over a fake reader library and, at the end,
 * over small real files written to a scratch directory. A test describes a file to the library,
 * has the manager turn its path into an asset, and then asks the asset and its video or audio
 * stream for statuses, lengths and frames. What reached the reader is seen from the library's
 * counters and log, which add up over a whole test, so expected counts depend on the steps before
 * them. A file must be registered before its path is first asked for, because the manager
 * remembers a failure. Readers are shared between assets, so much of the checking concerns who
 * still holds one, who has put it to sleep and when it is released.
 */
#include <project/Exceptions.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/ProjectTextureImageCache.h>

#include "TestMedia.h"

#include <project/testing/AssetTestSupport.h>
#include <project/testing/FakeMedia.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <QImage>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace oxel::project;
using namespace assettest;
using namespace fakemedia;
using kcore::KtID;

namespace {

// Used by Clip when no path is given. The expected asset name "shot.mov" and the default Filename
// in MediaText depend on it.
const std::wstring kShot = L"/media/clips/shot.mov";

// GoogleTest builds a fresh fixture for each test, so the counters start again and no reader
// carries over. The manager is declared after the library whose functions it is built from, and is
// therefore destroyed before it.
class MediaAssetTest : public ::testing::Test {
protected:
    // The manager sits behind a unique_ptr so that a test can destroy it early and see what its
    // assets and streams still hold.
    MediaAssetTest() : manager(std::make_unique<MediaManager>(library.Functions())) {}

    // Registers the file and then opens it, in that order. The manager shares a reader it already
    // has for a path, so a test that needs two different specs in play gives the second one its
    // own path.
    MediaAssetPtr Clip(const FileSpec& spec = {}, const std::wstring& path = kShot) {
        library.SetFile(path, spec);
        return manager->CreateMediaAsset(path);
    }

    // The saved form as a narrow string, for searching for one element or comparing the whole
    // state before and after a step.
    std::string Text(const MediaAsset& asset) const { return Narrow(asset.Serialize(cache)); }

    Library library;
    std::unique_ptr<MediaManager> manager;
    ProjectTextureImageCache cache;
    NoEffects effects;
};

// With the sound switched off, lengths and trimmer limits can come from the video alone.
FileSpec VideoOnly(VideoSpec video) {
    FileSpec spec;
    spec.audio = false;
    spec.videoSpec = video;
    return spec;
}

// With the picture switched off, the asset has no frames of its own and its length in frames must
// be worked out from the samples.
FileSpec AudioOnly(AudioSpec audio) {
    FileSpec spec;
    spec.video = false;
    spec.audioSpec = audio;
    return spec;
}

// A "MediaAsset" element with the given children in place of the defaults of the same name.
std::string MediaText(const std::map<std::string, std::string>& changes, const std::string& version = "0") {
    // A vector rather than a map, to keep the elements in the order in which Serialize writes
    // them. A name in changes that is not listed here is never looked up and has no effect.
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"ID", "0000000d-0000-4000-8000-000000000001"},
        {"Name", "clip"},
        {"ParentFolderID", kNullID},
        {"Filename", Narrow(kShot)},
        {"IsImageSequence", "0"},
        {"OverrideFrameRate", "0"},
        {"FrameRate", "30"},
        {"OverridePAR", "0"},
        {"PAR", "0"},
        {"OverrideFields", "0"},
        {"Fields", "0"},
        {"InPoint", "-1"},
        {"OutPoint", "-1"},
    };
    // An empty version leaves the attribute out altogether, which is different from an attribute
    // with an empty value.
    std::string text = "<MediaAsset" + (version.empty() ? "" : " Version=\"" + version + "\"") + ">";
    for (const auto& [name, value] : defaults) {
        const auto change = changes.find(name);
        if (change == changes.end())
            text += "<" + name + ">" + value + "</" + name + ">";
        else if (change->second != "<none>")
            text += "<" + name + ">" + change->second + "</" + name + ">";
    }
    return text + "<Instances/></MediaAsset>";
}

} // namespace

// The state of an asset nobody has edited: -1 stands for a trimmer mark that is not set, and the
// three override flags are off.
TEST_F(MediaAssetTest, NewAssetFromAPath) {
    const MediaAssetPtr asset = Clip();
    EXPECT_EQ(asset->Name(), L"shot.mov");
    EXPECT_EQ(asset->Filename(), kShot);
    EXPECT_EQ(asset->Type(), AssetType::MediaAsset);
    EXPECT_FALSE(asset->IsImageSequence());
    EXPECT_EQ(asset->TrimmerInPoint(), -1);
    EXPECT_EQ(asset->TrimmerOutPoint(), -1);
    EXPECT_FALSE(asset->Override().OverrideFrameRate);
    EXPECT_FALSE(asset->Override().OverridePAR);
    EXPECT_FALSE(asset->Override().OverrideFields);
    // The override rate holds 30 even while its flag is off, so the saved form has a number to
    // write in either case.
    EXPECT_EQ(asset->Override().FrameRate, 30.0);
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_FALSE(asset->IsOffline());
    EXPECT_TRUE(asset->HasVideo());
    EXPECT_TRUE(asset->HasAudio());
    EXPECT_EQ(asset->Width(), 64);
    EXPECT_EQ(asset->Height(), 48);
    EXPECT_NE(asset->MediaFile(), nullptr);
    // One open serves all the questions above; asking for size or streams does not open the file
    // again.
    EXPECT_EQ(library.log->opens, 1);
}

// A file can fail in two places: when the reader is made (createResult) and when the reader made
// is opened (openResult). The second counts only in rows where the first is kMediaOk.
TEST_F(MediaAssetTest, OpenResultsBecomeStatuses) {
    struct Case {
        int createResult;
        int openResult;
        MediaAsset::Status status;
    };
    // Not found, cannot open and not a folder all become Missing. An unsupported format or sample
    // layout becomes Unsupported, and the other errors become Failed. The same open error gives
    // the same status at either stage, as the two kMediaCannotOpen rows show.
    const std::vector<Case> cases = {
        {kMediaOk, kMediaOk, MediaAsset::Ok},
        {kMediaFileNotFound, 0, MediaAsset::Missing},
        {kMediaCannotOpen, 0, MediaAsset::Missing},
        {kMediaNotAFolder, 0, MediaAsset::Missing},
        {kMediaUnsupported, 0, MediaAsset::Unsupported},
        {kMediaOk, kMediaUnsupported, MediaAsset::Unsupported},
        {kMediaOk, kMediaCannotOpen, MediaAsset::Missing},
        {kMediaUnsupportedSampleLayout, 0, MediaAsset::Unsupported},
        {kMediaFolderEmpty, 0, MediaAsset::Failed},
        {kMediaUnexpected, 0, MediaAsset::Failed},
        {kMediaInvalidArgument, 0, MediaAsset::Failed},
        {kMediaNotOpen, 0, MediaAsset::Failed},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each row has its own path, since a result remembered for one path would otherwise answer
        // for the next row.
        const std::wstring path = L"/media/file" + std::to_wstring(i++) + L".avi";
        FileSpec spec;
        spec.openResult = c.openResult;
        library.Set(path, {c.createResult, spec});
        const MediaAssetPtr asset = manager->CreateMediaAsset(path);
        EXPECT_EQ(asset->MediaFileStatus(), c.status) << c.createResult << "/" << c.openResult;
        EXPECT_EQ(asset->IsOffline(), c.status != MediaAsset::Ok);
        // A reader that fails to open is released at once; the asset has no file.
        EXPECT_EQ(asset->MediaFile() != nullptr, c.status == MediaAsset::Ok);
    }
    // The two are the rows where a reader was made but would not open. Rows that fail at creation
    // have no reader to release. The reader of the first row is not counted either, although its
    // asset ended with its pass of the loop.
    EXPECT_EQ(library.released, 2);
}

TEST_F(MediaAssetTest, AMissingFileIsRememberedButRetriedByARestore) {
    // Nothing has been registered under this path, so the library answers that the file is not
    // there. The manager still returns an asset, which is offline and answers every question with
    // a zero or a null.
    const MediaAssetPtr missing = manager->CreateMediaAsset(kShot);
    EXPECT_TRUE(missing->IsOffline());
    EXPECT_EQ(missing->MediaFileStatus(), MediaAsset::Missing);
    EXPECT_FALSE(missing->HasVideo());
    EXPECT_FALSE(missing->HasAudio());
    EXPECT_EQ(missing->Width(), 0);
    EXPECT_EQ(missing->VideoStream(), nullptr);
    EXPECT_EQ(missing->AudioStream(), nullptr);
    EXPECT_EQ(missing->MediaFile(), nullptr);
    EXPECT_EQ(library.Creations(kShot), 1);

    // The second request is answered from the remembered failure, and the count of creations stays
    // at 1.
    EXPECT_EQ(manager->CreateMediaAsset(kShot)->MediaFileStatus(), MediaAsset::Missing);
    EXPECT_EQ(library.Creations(kShot), 1);

    // The file has come back: a restore from the project file tries again.
    library.SetFile(kShot);
    // The saved text comes from the offline asset. Restoring it ignores the remembered failure,
    // makes the second creation, and keeps the saved ID where a newly made asset would get its
    // own.
    const MediaAssetPtr restored = manager->CreateMediaAssetFromXml(missing->Serialize(cache));
    EXPECT_EQ(library.Creations(kShot), 2);
    EXPECT_EQ(restored->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_EQ(restored->ID(), missing->ID());
    // A successful open is shared, by assets made and restored alike.
    EXPECT_EQ(manager->CreateMediaAsset(kShot)->MediaFile(), restored->MediaFile());
    EXPECT_EQ(manager->CreateMediaAssetFromXml(missing->Serialize(cache))->MediaFile(),
              restored->MediaFile());
    EXPECT_EQ(library.Creations(kShot), 2);
}

// The path string itself is the key, with no folding of case: "A.avi" and "a.avi" get a reader
// each. Two assets on one path share the reader and still have different IDs.
TEST_F(MediaAssetTest, OneReaderPerPathSpelledExactly) {
    library.SetFile(L"/clips/A.avi");
    library.SetFile(L"/clips/a.avi");
    const MediaAssetPtr first = manager->CreateMediaAsset(L"/clips/A.avi");
    const MediaAssetPtr second = manager->CreateMediaAsset(L"/clips/A.avi");
    const MediaAssetPtr other = manager->CreateMediaAsset(L"/clips/a.avi");
    EXPECT_EQ(first->MediaFile(), second->MediaFile());
    EXPECT_NE(first->MediaFile(), other->MediaFile());
    EXPECT_EQ(library.created, 2);
    EXPECT_NE(first->ID(), second->ID());
}

TEST_F(MediaAssetTest, TrimmerMarksAreClampedToTheMediaWhenRead) {
    const MediaAssetPtr video = Clip(VideoOnly({.frames = 100}));
    // Setting a mark stores it as given; the limit is applied on reading. With 100 frames the last
    // is 99, so 250 reads as 99, while -1 is left alone because it means no mark.
    video->SetTrimmerInPoint(250);
    video->SetTrimmerOutPoint(-1);
    EXPECT_EQ(video->TrimmerInPoint(), 99);
    EXPECT_EQ(video->TrimmerOutPoint(), -1);
    // The clamped value is kept, and saved.
    EXPECT_NE(Text(*video).find("<InPoint>99</InPoint>"), std::string::npos);
    video->SetTrimmerOutPoint(50);
    EXPECT_EQ(video->TrimmerOutPoint(), 50);

    // Sound only: frames at 30 a second (2 s of sound is 60 frames).
    const MediaAssetPtr sound = Clip(AudioOnly({.sampleRate = 48000, .samples = 96000}), L"/media/song.wav");
    sound->SetTrimmerOutPoint(1000);
    // Two seconds at 30 frames a second are frames 0 to 59, so 1000 comes back as 59.
    EXPECT_EQ(sound->TrimmerOutPoint(), 59);

    // Without a file nothing is clamped.
    const MediaAssetPtr offline = manager->CreateMediaAsset(L"/media/gone.avi");
    offline->SetTrimmerInPoint(5000);
    EXPECT_EQ(offline->TrimmerInPoint(), 5000);
}

// A timeline frame is mapped to a file frame by multiplying by the file's rate, dividing by the
// timeline's and dropping the fraction. Frame counts are scaled the other way round.
TEST_F(MediaAssetTest, FrameMappingBetweenTimelineAndFileRates) {
    const MediaAssetPtr asset = Clip(VideoOnly({.frames = 100, .rate = 25.0}));
    const MediaVideoStreamPtr stream = asset->VideoStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(asset->VideoStream(), stream) << "made once";
    // The buffer size comes from the stream, as it depends on the number of channels asked for as
    // well as on the frame size.
    std::vector<std::uint8_t> buffer(stream->FrameBufferSize(ThreeChannels));
    const int size = static_cast<int>(buffer.size());

    EXPECT_EQ(stream->FrameCount(), 100);
    // 100 frames at 25 fps last 4 seconds, which is 200 frames of a 50 fps timeline.
    EXPECT_EQ(stream->FrameCount(50.0), 200);
    EXPECT_EQ(stream->GetFrame(50.0, 199, ThreeChannels, buffer.data(), size, nullptr, 0), kMediaOk);
    // 199 * 25 / 50 is 99.5, cut to 99, so the last timeline frame still lands on the last file
    // frame. Rounding up would ask for frame 100, which does not exist.
    EXPECT_EQ(library.log->lastFrame, 99);
    EXPECT_EQ(stream->GetFrame(50.0, 200, ThreeChannels, buffer.data(), size, nullptr, 0), kMediaOutOfRange);
    EXPECT_EQ(stream->GetFrame(50.0, -1, ThreeChannels, buffer.data(), size, nullptr, 0), kMediaOutOfRange);
    // Without a timeline rate the number is the file's own frame, so 100 is one past the end.
    EXPECT_EQ(stream->GetFrame(100, ThreeChannels, buffer.data(), size, nullptr, 0), kMediaOutOfRange);
    int written = 0;
    EXPECT_EQ(stream->GetFrame(7, ThreeChannels, buffer.data(), size, &written, 0), kMediaOk);
    EXPECT_EQ(written, size);
    // The fake reader paints a frame in its own number, which lets a test tell from a pixel which
    // frame was decoded.
    EXPECT_EQ(buffer[0], 7);
    // The reader's own answer comes back unchanged.
    EXPECT_EQ(stream->GetFrame(7, ThreeChannels, buffer.data(), size - 1, nullptr, 0), kMediaBufferTooSmall);

    // Overridden to 50 fps and read on a 25 fps timeline: twice as fast.
    {
        // SetOverride replaces the whole set of options, so a change starts from the current set.
        // Starting from an empty one would reset the options not mentioned here.
        MediaAsset::OverrideOptions options = asset->Override();
        options.OverrideFrameRate = true;
        options.FrameRate = 50.0;
        asset->SetOverride(options);
    }
    // The stream was made before the override and sees it at once, because the rate is looked up
    // when asked for. OriginalFrameRate goes on giving the file's own rate.
    EXPECT_EQ(stream->FrameRate(), 50.0);
    EXPECT_EQ(stream->OriginalFrameRate(), 25.0);
    EXPECT_EQ(stream->FrameCount(25.0), 50);
    EXPECT_EQ(stream->GetFrame(25.0, 10, ThreeChannels, buffer.data(), size, nullptr, 0), kMediaOk);
    // Frame 10 of a 25 fps timeline is 10 * 50 / 25 = 20 in a file now taken to run at 50 fps.
    EXPECT_EQ(library.log->lastFrame, 20);

    // Rates nothing can be divided by.
    {
        // The override flag is still on from the step before, so the zero really is the rate in
        // force. It counts as 1, which keeps the mapping from dividing by it.
        MediaAsset::OverrideOptions options = asset->Override();
        options.FrameRate = 0.0;
        asset->SetOverride(options);
    }
    EXPECT_EQ(stream->FrameRate(), 1.0);
    EXPECT_EQ(stream->FrameCount(1.0), 100);
    {
        MediaAsset::OverrideOptions options = asset->Override();
        options.FrameRate = -5.0;
        asset->SetOverride(options);
    }
    EXPECT_EQ(stream->FrameRate(), 1.0);
    // A timeline rate of zero or less is not raised to 1 as the file's rate is. It gives a length
    // of 0, and even frame 0 is then out of range.
    EXPECT_EQ(stream->FrameCount(0.0), 0);
    EXPECT_EQ(stream->FrameCount(-25.0), 0);
    EXPECT_EQ(stream->GetFrame(0.0, 0, ThreeChannels, buffer.data(), size, nullptr, 0), kMediaOutOfRange);
}

TEST_F(MediaAssetTest, ARateBelowOneIsOneFrameASecond) {
    // The handle to the asset goes at the end of this statement, so the stream is used here
    // without its caller holding the asset.
    const MediaVideoStreamPtr stream = Clip(VideoOnly({.frames = 10, .rate = 0.0}))->VideoStream();
    EXPECT_EQ(stream->FrameRate(), 1.0);
    EXPECT_EQ(stream->OriginalFrameRate(), 1.0);
    // Ten frames at one a second last 10 seconds, and 10 * 25 is 250.
    EXPECT_EQ(stream->FrameCount(25.0), 250);
}

TEST_F(MediaAssetTest, PixelAspectAndFieldsFromTheFileOrTheOverrides) {
    struct Case {
        VideoSpec video;
        PAR par;
        VideoFields fields;
    };
    // The first two rows show that for MPEG video at these sizes the aspect stated in the file
    // does not decide: 1920 by 1080 stays square although 4/3 is given. In the later rows the
    // stated ratio is matched to a known one, and 1.2345, which matches none, falls back to
    // square. Unknown fields are taken as progressive.
    const std::vector<Case> cases = {
        {{.width = 1440, .height = 1080, .codec = VideoMPEG}, PAR_Anamorphic4to3, VideoFields_Progressive},
        {{.width = 1920, .height = 1080, .pixelAspect = 4.0 / 3.0, .codec = VideoMPEG},
         PAR_Square,
         VideoFields_Progressive},
        {{.pixelAspect = 10.0 / 11.0, .fields = FieldsLowerFirst}, PAR_NTSC, VideoFields_LowerFieldFirst},
        {{.pixelAspect = 16.0 / 11.0, .fields = FieldsUpperFirst}, PAR_PALWide, VideoFields_UpperFieldFirst},
        {{.pixelAspect = 1.2345, .fields = FieldsUnknown}, PAR_Square, VideoFields_Progressive},
        {{.pixelAspect = 2.0, .fields = FieldsProgressive}, PAR_Anamorphic2to1, VideoFields_Progressive},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The counter moves on while the path is built, so the number in the failure messages
        // below counts rows from 1.
        const MediaAssetPtr asset = Clip(VideoOnly(c.video), L"/media/v" + std::to_wstring(i++) + L".avi");
        const MediaVideoStreamPtr stream = asset->VideoStream();
        EXPECT_EQ(stream->AspectRatio(), c.par) << i;
        EXPECT_EQ(stream->OriginalAspectRatio(), c.par) << i;
        EXPECT_EQ(stream->FieldsType(), c.fields) << i;
        {
            // The overrides are set after the stream has been read once, which shows that it does
            // not hold on to its first answer.
            MediaAsset::OverrideOptions options = asset->Override();
            options.OverridePAR = true;
            options.PAR = PAR_Square;
            options.OverrideFields = true;
            options.Fields = VideoFields_UpperFieldFirst;
            asset->SetOverride(options);
        }
        EXPECT_EQ(stream->AspectRatio(), PAR_Square);
        // The Original calls skip the overrides and go on reporting what was found in the file.
        EXPECT_EQ(stream->OriginalAspectRatio(), c.par);
        EXPECT_EQ(stream->FieldsType(), VideoFields_UpperFieldFirst);
        EXPECT_EQ(stream->OriginalFieldsType(), c.fields);
    }
}

// Covers the GetFrame that takes a size limit. A larger frame is decoded into a scratch buffer and
// scaled into the destination, and a frame within the limit needs no scratch.
TEST_F(MediaAssetTest, ScaledFramesFitTheLimit) {
    const MediaVideoStreamPtr big =
        Clip(VideoOnly({.width = 3840, .height = 2160, .frames = 5}))->VideoStream();
    boost::shared_array<std::uint8_t> scratch;
    unsigned scratchSize = 0;
    // Room for the largest frame allowed at four bytes a pixel. 3840 by 2160 halves to 1920 by
    // 1080, so the result fits with eight rows to spare.
    const unsigned limit = 1920 * 1088 * 4;
    boost::shared_array<std::uint8_t> destination(new std::uint8_t[limit]);
    int width = 0, height = 0;
    ASSERT_EQ(
        big->GetFrame(25.0, 3, 1920, 1088, scratch, scratchSize, destination, limit, &width, &height, 0),
        kMediaOk);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // The flat grey of frame 3 survives the filter, with its alpha straight.
    EXPECT_EQ(destination[0], 3);
    // Byte 2 of the very last pixel, row 1079 and column 1919, to show that the scaling filled the
    // frame to its end.
    EXPECT_EQ(destination[(1080 * 1920 - 1) * 4 + 2], 3);
    // Byte 3 is the alpha, taken from the middle of the picture at row 540, column 960.
    EXPECT_EQ(destination[(540 * 1920 + 960) * 4 + 3], 255);
    // The scratch for the full-size decode stays with the caller and is used again.
    EXPECT_EQ(scratchSize, 3840u * 2160u * 4u);
    // The address is kept so that the next read can show that the buffer was reused and not
    // allocated again.
    std::uint8_t* const kept = scratch.get();
    ASSERT_EQ(
        big->GetFrame(25.0, 4, 1920, 1088, scratch, scratchSize, destination, limit, &width, &height, 0),
        kMediaOk);
    EXPECT_EQ(scratch.get(), kept);

    // A destination that cannot hold the scaled frame gets nothing, and says so.
    boost::shared_array<std::uint8_t> small(new std::uint8_t[1000]);
    // 42 and the two -1 values are marks. If they are still there after the refused call, neither
    // the pixels nor the sizes were touched. The scaled frame would need 1920 * 1080 * 4 = 8294400
    // bytes, and 1000 are offered.
    small[0] = 42;
    width = height = -1;
    EXPECT_EQ(big->GetFrame(25.0, 3, 1920, 1088, scratch, scratchSize, small, 1000, &width, &height, 0),
              kMediaBufferTooSmall);
    EXPECT_EQ(small[0], 42);
    EXPECT_EQ(width, -1);
    // The clip has frames 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(
        big->GetFrame(25.0, 5, 1920, 1088, scratch, scratchSize, destination, limit, &width, &height, 0),
        kMediaOutOfRange);

    // A frame that fits is read straight into the destination.
    const MediaVideoStreamPtr hd =
        Clip(VideoOnly({.width = 1280, .height = 720}), L"/media/hd.avi")->VideoStream();
    // Starts out empty and must stay so, which shows that no full-size decode was made on the
    // side.
    boost::shared_array<std::uint8_t> unused;
    unsigned unusedSize = 0;
    ASSERT_EQ(hd->GetFrame(25.0, 9, 1920, 1088, unused, unusedSize, destination, limit, &width, &height, 0),
              kMediaOk);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(unusedSize, 0u);
    EXPECT_EQ(destination[0], 9);
}

// A frame larger than the limit is Qt's smooth scaling of the whole frame, with straight alpha, to
// the byte: an opaque frame and one whose alpha varies.
TEST_F(MediaAssetTest, ScaledFramesAreTheSmoothScalingOfTheFrameWithStraightAlpha) {
    // Here the height sets the scale, where in the test before it was the width: 1500 rows shrink
    // to 1088 and 2400 columns to about 1740. The ratio is not a whole number, so the filter has
    // to blend neighbouring pixels unevenly and a different filter would show.
    constexpr int kW = 2400;
    constexpr int kH = 1500;
    struct Case {
        const char* name;
        bool alpha;
    };
    int i = 0;
    for (const Case& c : {Case{"opaque", false}, Case{"with alpha", true}}) {
        SCOPED_TRACE(c.name);
        // Used twice, by the fake reader to fill its frames and by the test to build the expected
        // picture, so both start from the same bytes. The flag is captured by value because the
        // file spec keeps a copy of the function.
        const auto paint = [alpha = c.alpha](int frame, std::uint8_t* pixels) {
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    std::uint8_t* p = pixels + (std::size_t(y) * kW + x) * 4;
                    // The frame number enters this byte alone. The sums wrap at 256, which gives
                    // sharp edges as well as slopes: at x = 36 in frame 1 the value is 253, and at
                    // x = 37 it is 4.
                    p[0] = std::uint8_t(x * 7 + frame);
                    p[1] = std::uint8_t(y * 5 + (x >> 3));
                    p[2] = std::uint8_t((x ^ y) * 3);
                    // Alpha changes in blocks of 16 by 16 pixels. Block (3, 4) gets 7 * 37 = 259,
                    // which wraps to 3, so nearly clear blocks lie beside fairly solid ones, where
                    // mixing up straight and premultiplied alpha shows most.
                    p[3] = alpha ? std::uint8_t(((x >> 4) + (y >> 4)) * 37) : 255;
                }
        };
        const MediaVideoStreamPtr big =
            Clip(VideoOnly({.width = kW, .height = kH, .frames = 3, .paint = paint}),
                 L"/media/large" + std::to_wstring(i++) + L".avi")
                ->VideoStream();
        std::vector<std::uint8_t> frame(std::size_t(kW) * kH * 4);
        paint(1, frame.data());
        // This QImage uses the vector's memory without copying it, so frame must outlive it.
        // Smooth scaling may hand back premultiplied pixels, and the last conversion brings them
        // to straight alpha before they are compared.
        const QImage expected = QImage(frame.data(), kW, kH, kW * 4, QImage::Format_ARGB32)
                                    .scaled(1920, 1088, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);

        boost::shared_array<std::uint8_t> scratch;
        unsigned scratchSize = 0;
        const unsigned limit = 1920 * 1088 * 4;
        boost::shared_array<std::uint8_t> destination(new std::uint8_t[limit]);
        int width = 0, height = 0;
        ASSERT_EQ(
            big->GetFrame(25.0, 1, 1920, 1088, scratch, scratchSize, destination, limit, &width, &height, 0),
            kMediaOk);
        ASSERT_EQ(width, expected.width());
        ASSERT_EQ(height, expected.height());
        // Counts rows with any difference rather than stopping at the first, so a failure tells
        // whether one edge or the whole picture is off. Destination rows are packed at width * 4
        // bytes, while QImage finds its own through constScanLine.
        int differing = 0;
        for (int y = 0; y < height; ++y)
            differing += std::memcmp(destination.get() + std::size_t(y) * width * 4,
                                     expected.constScanLine(y), std::size_t(width) * 4) != 0;
        EXPECT_EQ(differing, 0) << "rows differ";
    }
}

TEST_F(MediaAssetTest, OnlyTheLowestBitOfTheSingleFrameFlagIsPassedOn) {
    const MediaVideoStreamPtr stream = Clip()->VideoStream();
    std::vector<std::uint8_t> buffer(stream->FrameBufferSize(FourChannels));
    // Each pair is the flag given and the flag the reader should see: 2 has its lowest bit clear
    // and arrives as 0, and 3 arrives as 1.
    for (const auto& [flag, passed] : std::vector<std::pair<int, int>>{{1, 1}, {2, 0}, {3, 1}, {0, 0}}) {
        ASSERT_EQ(stream->GetFrame(0, FourChannels, buffer.data(), int(buffer.size()), nullptr, flag),
                  kMediaOk);
        EXPECT_EQ(library.log->lastFlag, passed) << flag;
    }
}

TEST_F(MediaAssetTest, AudioLengths) {
    const MediaAudioStreamPtr second =
        Clip(AudioOnly({.sampleRate = 48000, .samples = 48000}))->AudioStream();
    ASSERT_NE(second, nullptr);
    // 48000 samples at 48000 a second make one second, so each frame count below is the rate
    // itself, rounded up: 29.97 gives 30 and 23.976 gives 24. With no rate given, 30 is used.
    EXPECT_EQ(second->DurationSeconds(), 1.0);
    EXPECT_EQ(second->DurationMilliseconds(), 1000);
    EXPECT_EQ(second->FrameCount(), 30);
    EXPECT_EQ(second->FrameCount(29.97), 30);
    EXPECT_EQ(second->FrameCount(23.976), 24);
    EXPECT_EQ(second->FrameCount(25.0), 25);
    EXPECT_EQ(second->FrameCount(0.0), 0);
    EXPECT_EQ(second->FrameRate(), 30.0);
    EXPECT_EQ(second->SampleRate(), 48000u);
    // A part of a frame counts as a frame.
    const MediaAudioStreamPtr odd =
        Clip(AudioOnly({.sampleRate = 44100, .samples = 44101}), L"/media/odd.wav")->AudioStream();
    // 44101 samples are one sample more than a second, or just over 25 frames at 25 fps, and the
    // started frame makes 26. Milliseconds are cut instead of rounded up, so the same length is
    // 1000 and not 1001.
    EXPECT_EQ(odd->FrameCount(25.0), 26);
    EXPECT_EQ(odd->DurationMilliseconds(), 1000);
    // No sample rate: no length rather than a division by zero.
    const MediaAudioStreamPtr silent =
        Clip(AudioOnly({.sampleRate = 0, .samples = 100}), L"/media/zero.wav")->AudioStream();
    EXPECT_EQ(silent->FrameCount(), 0);
    EXPECT_EQ(silent->DurationSeconds(), 0.0);
    EXPECT_EQ(silent->DurationMilliseconds(), 0);

    // 100 samples at four bytes each.
    std::vector<std::uint8_t> samples(400);
    int read = 0;
    // 47900 + 100 ends exactly at the last sample and is allowed. Starting one later would pass
    // the end by one, and the whole read is refused rather than shortened.
    EXPECT_EQ(second->GetSamples(47900, 100, samples.data(), int(samples.size()), &read), kMediaOk);
    EXPECT_EQ(read, 100);
    EXPECT_EQ(second->GetSamples(47901, 100, samples.data(), int(samples.size()), &read), kMediaOutOfRange);
}

namespace {
// A C stream over memory that counts how often it is closed.
struct CountedStream {
    // Builds the FILE with fopencookie, a glibc extension. The FILE owns the new object, and the
    // close callback deletes it, so nobody else may. The bytes are copied, but closes is kept by
    // reference and must outlive the FILE.
    static std::FILE* Open(int& closes, const std::vector<std::uint8_t>& bytes) {
        auto* self = new CountedStream{closes, bytes, 0};
        cookie_io_functions_t io{};
        io.read = [](void* c, char* buffer, size_t size) -> ssize_t {
            auto* s = static_cast<CountedStream*>(c);
            // Hands out no more than is left from the current position. The inner min keeps the
            // subtraction from wrapping when a seek has gone past the end, and the result is then
            // 0, which stdio takes as end of file.
            const size_t n = std::min(size, s->bytes.size() - std::min(s->bytes.size(), size_t(s->at)));
            std::memcpy(buffer, s->bytes.data() + s->at, n);
            s->at += static_cast<long>(n);
            return static_cast<ssize_t>(n);
        };
        io.seek = [](void* c, off64_t* offset, int whence) {
            auto* s = static_cast<CountedStream*>(c);
            // Seeks from the start of the file are supported and the rest fail, so a reader of
            // this stream has to use absolute positions.
            if (whence != SEEK_SET)
                return -1;
            s->at = static_cast<long>(*offset);
            return 0;
        };
        io.close = [](void* c) {
            auto* s = static_cast<CountedStream*>(c);
            // Counted before the delete, since the counter is reached through the object that is
            // about to go.
            ++s->closes;
            delete s;
            return 0;
        };
        return fopencookie(self, "r", io);
    }
    int& closes;
    std::vector<std::uint8_t> bytes;
    long at;
};
} // namespace

TEST_F(MediaAssetTest, ConformedFilesAreOwnedAndReadUnderTheStreamLock) {
    // Not const, because the end of the test drops the stream to see what it closes.
    MediaAudioStreamPtr stream = Clip(AudioOnly({}))->AudioStream();
    EXPECT_EQ(stream->ConformedFile().File, nullptr);
    // With no file attached the call returns before using the buffer, so a null one does no harm
    // here.
    EXPECT_EQ(stream->ReadConformedSamples(0, 1, nullptr), 0);
    stream->CloseConformedFile(); // nothing open: nothing happens

    std::vector<std::uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    int firstCloses = 0, secondCloses = 0;
    EXPECT_EQ(stream->ConformedLength(), 0);
    // The length is in bytes: 16 bytes are four sample frames of four bytes each.
    stream->SetConformedFile(CountedStream::Open(firstCloses, bytes), 16);
    EXPECT_EQ(stream->ConformedFile().Length, 16);
    EXPECT_EQ(stream->ConformedLength(), 16);
    // Attaching a second file closes the first, and the stream now owns the new one. A caller must
    // not close a file it has handed over.
    stream->SetConformedFile(CountedStream::Open(secondCloses, bytes), 16);
    EXPECT_EQ(firstCloses, 1);
    EXPECT_EQ(secondCloses, 0);

    std::uint8_t frames[8] = {};
    // The start and the count are in sample frames, and so is the result. Frame 2 begins at byte
    // 8, so the eight bytes read are 8 to 15. Unlike GetSamples, this read is shortened at the end
    // instead of refused.
    EXPECT_EQ(stream->ReadConformedSamples(2, 4, frames), 2) << "only two frames remain after frame 2";
    EXPECT_EQ(frames[0], 8);
    EXPECT_EQ(frames[7], 15);

    stream->CloseConformedFile();
    EXPECT_EQ(secondCloses, 1);
    EXPECT_EQ(stream->ConformedFile().File, nullptr);
    EXPECT_EQ(stream->ConformedFile().Length, 0);
    EXPECT_EQ(stream->ConformedLength(), 0);
    EXPECT_EQ(stream->ReadConformedSamples(0, 1, frames), 0);

    int lastCloses = 0;
    stream->SetConformedFile(CountedStream::Open(lastCloses, bytes), 16);
    stream->SetReadyToPreview(true);
    EXPECT_TRUE(stream->ReadyToPreview());
    // The stream closes what it holds when it goes.
    stream.reset();
    EXPECT_EQ(lastCloses, 1);
}

// The conform worker attaches and closes the file while playback asks what is there: every answer
// is one whole state, never one file with another's length.
TEST_F(MediaAssetTest, ConformedFileIsSeenWholeWhileAnotherThreadReplacesIt) {
    MediaAudioStreamPtr stream = Clip(AudioOnly({}))->AudioStream();
    // Makes the length a function of the FILE's address, so that one handle can be checked by
    // itself without asking the worker what it attached. The + 1 keeps the length from being 0,
    // the value that goes with no file.
    const auto lengthOf = [](std::FILE* file) {
        return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(file) % 65521 + 1);
    };
    const std::vector<std::uint8_t> bytes(16);
    int closes = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20000; ++i) {
            std::FILE* file = CountedStream::Open(closes, bytes);
            stream->SetConformedFile(file, lengthOf(file));
            // Closing on every third pass lets the other thread also meet the state with no file,
            // whose length must be 0.
            if (i % 3 == 0)
                stream->CloseConformedFile();
        }
        done = true;
    });
    int torn = 0, seen = 0;
    while (!done) {
        // File and Length must come from a single call, as two calls could straddle a change. The
        // file itself is not read here: the worker may already have closed it, so its address is
        // used as a number and nothing more.
        const MediaAudioStream::FileHandle handle = stream->ConformedFile();
        torn += handle.Length != (handle.File ? lengthOf(handle.File) : 0);
        ++seen;
    }
    // closes is a plain int that the worker changes through the streams it closes. Joining first
    // makes it proper to read here.
    worker.join();
    EXPECT_EQ(torn, 0) << "of " << seen;
    // The last pass, 19999, is not a multiple of three and leaves its file open. Dropping the
    // stream closes it, which brings the total to one close for each of the 20000 opened.
    stream.reset();
    EXPECT_EQ(closes, 20000);
}

TEST_F(MediaAssetTest, XmlForm) {
    const MediaAssetPtr asset = Clip();
    asset->SetParentFolderID(KtID::Generate());
    {
        MediaAsset::OverrideOptions options = asset->Override();
        options.OverrideFrameRate = true;
        options.FrameRate = 29.97;
        options.OverridePAR = true;
        options.PAR = PAR_PAL;
        options.OverrideFields = true;
        options.Fields = VideoFields_UpperFieldFirst;
        asset->SetOverride(options);
    }
    asset->SetTrimmerInPoint(-1);
    asset->SetTrimmerOutPoint(40);
    // Holds characters that XML has to escape, so the comparison of names further down also checks
    // the escaping both ways.
    asset->SetName(L"A \"shot\" & <take>");
    const auto clip = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    asset->AddInstance(clip);

    QDomDocument doc;
    const QDomElement root = Root(doc, asset->Serialize(cache));
    EXPECT_EQ(root.attribute("Version"), "0");
    // The order counts as well as the set of names, since the tags are compared as a list.
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "Name", "ParentFolderID", "Filename", "IsImageSequence",
                                        "OverrideFrameRate", "FrameRate", "OverridePAR", "PAR",
                                        "OverrideFields", "Fields", "InPoint", "OutPoint", "Instances"}));
    // 29.97 has no exact binary form. Seventeen significant digits are enough to read back the
    // very same double, which is why the restored rate can be compared with plain equality below.
    EXPECT_EQ(ChildText(root, "FrameRate"), "29.969999999999999");
    EXPECT_EQ(ChildText(root, "InPoint"), "-1");
    EXPECT_EQ(ChildText(root, "OutPoint"), "40");
    // Enumerations are saved as their numbers, so renumbering PAR or VideoFields would change the
    // meaning of saved projects.
    EXPECT_EQ(ChildText(root, "PAR"), "3");
    EXPECT_EQ(ChildText(root, "Fields"), "2");
    EXPECT_EQ(ChildText(root, "OverridePAR"), "1");
    EXPECT_EQ(ChildTags(root.firstChildElement("Instances")), (std::vector<std::string>{"Instance"}));

    const MediaAssetPtr read = manager->CreateMediaAssetFromXml(asset->Serialize(cache));
    EXPECT_EQ(read->ID(), asset->ID());
    EXPECT_EQ(read->Name(), asset->Name());
    EXPECT_EQ(read->ParentFolderID(), asset->ParentFolderID());
    EXPECT_EQ(read->Filename(), kShot);
    EXPECT_FALSE(read->IsImageSequence());
    EXPECT_TRUE(read->Override().OverrideFrameRate);
    EXPECT_EQ(read->Override().FrameRate, 29.97);
    EXPECT_TRUE(read->Override().OverridePAR);
    EXPECT_EQ(read->Override().PAR, PAR_PAL);
    EXPECT_TRUE(read->Override().OverrideFields);
    EXPECT_EQ(read->Override().Fields, VideoFields_UpperFieldFirst);
    EXPECT_EQ(read->TrimmerInPoint(), -1);
    EXPECT_EQ(read->TrimmerOutPoint(), 40);
    // The instances are written out, but reading the asset does not bring them back: the restored
    // asset starts with none.
    EXPECT_TRUE(read->Instances().IsEmpty());
    EXPECT_EQ(read->MediaFile(), asset->MediaFile());

    {
        MediaAsset::OverrideOptions options = asset->Override();
        options.FrameRate = 30.0;
        asset->SetOverride(options);
    }
    // A whole number is written without a decimal point or trailing zeros, even at that precision.
    EXPECT_NE(Text(*asset).find("<FrameRate>30</FrameRate>"), std::string::npos);
}

TEST_F(MediaAssetTest, XmlReadingErrorsComeBeforeAnyFileIsOpened) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Each row breaks one thing in an otherwise valid element, and the message must name that
    // thing. The default path is never registered in this test, so an attempt to open it would
    // show up in the count of creations below.
    const std::vector<Case> cases = {
        {"newer", MediaText({}, "1"), InvalidProjectVersionException().what()},
        {"no version", MediaText({}, ""), "MediaAsset is missing attribute Version\n"},
        {"no out point", MediaText({{"OutPoint", "<none>"}}), "Missing element\nOutPoint"},
        {"no fields flag", MediaText({{"OverrideFields", "<none>"}}), "Missing element\nOverrideFields"},
        {"wrong tag", "<Media Version=\"0\"/>", "Wrong tag name\nMediaAsset"},
        {"bad folder", MediaText({{"ParentFolderID", "none"}}), "Cannot construct KtID from string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { manager->CreateMediaAssetFromXml(Wide(c.text)); }), c.message)
            << c.name;
    // Flags are read more strictly than numbers: "yes" is refused with an exception, where a rate
    // of "fast" is taken as 0.
    EXPECT_THROW(manager->CreateMediaAssetFromXml(Wide(MediaText({{"OverridePAR", "yes"}}))),
                 boost::bad_lexical_cast);
    EXPECT_EQ(library.Creations(kShot), 0);

    // Numbers that are no numbers read as 0.
    const MediaAssetPtr lenient =
        manager->CreateMediaAssetFromXml(Wide(MediaText({{"FrameRate", "fast"}, {"InPoint", "x"}}, "abc")));
    // The version in this element was "abc", which also reads as 0 and so passes as the current
    // version.
    EXPECT_EQ(lenient->Override().FrameRate, 0.0);
    EXPECT_EQ(lenient->TrimmerInPoint(), 0);
}

TEST_F(MediaAssetTest, DeserializeReplacesTheSavedFieldsOnlyAndARefusedFragmentNothing) {
    const MediaAssetPtr asset = Clip();
    const MediaVideoStreamPtr stream = asset->VideoStream();
    const auto layer = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    asset->AddInstance(layer);
    // Applied to a living asset that has a stream and an instance. Neither is in the saved fields,
    // so the same stream object and the one instance must still be there afterwards.
    asset->Deserialize(Wide(MediaText({{"Name", "renamed"}, {"OutPoint", "12"}, {"OverrideFrameRate", "1"}})),
                       nullptr, effects, cache);
    EXPECT_EQ(asset->Name(), L"renamed");
    EXPECT_EQ(asset->TrimmerOutPoint(), 12);
    EXPECT_TRUE(asset->Override().OverrideFrameRate);
    EXPECT_EQ(asset->VideoStream(), stream);
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_EQ(asset->Instances().Count(), 1u);

    // Name comes before the missing Fields element in the fragment. Applying values as they are
    // read would leave the asset renamed when the exception arrives, so the fragment has to be
    // read in full before anything is changed.
    const std::string before = Text(*asset);
    EXPECT_THROW(
        asset->Deserialize(Wide(MediaText({{"Name", "x"}, {"Fields", "<none>"}})), nullptr, effects, cache),
        XmlParseException);
    EXPECT_EQ(Text(*asset), before);
}

TEST_F(MediaAssetTest, CloneSharesTheReaderButNotTheLockStreamsOrOverrides) {
    const MediaAssetPtr asset = Clip();
    {
        MediaAsset::OverrideOptions options = asset->Override();
        options.OverridePAR = true;
        asset->SetOverride(options);
    }
    asset->SetTrimmerOutPoint(20);
    const MediaVideoStreamPtr stream = asset->VideoStream();
    const auto layer = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    asset->AddInstance(layer);

    const MediaAssetPtr copy = MediaAsset::Copy(asset);
    EXPECT_NE(copy->ID(), asset->ID());
    EXPECT_TRUE(copy->Instances().IsEmpty());
    // The copy has a lock of its own even though the reader behind both assets is the same one, so
    // holding an asset's lock does not by itself keep the other asset off the reader.
    EXPECT_NE(&copy->Mutex(), &asset->Mutex());
    EXPECT_EQ(copy->MediaFile(), asset->MediaFile());
    EXPECT_EQ(copy->Filename(), asset->Filename());
    EXPECT_EQ(copy->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_TRUE(copy->Override().OverridePAR);
    EXPECT_EQ(copy->TrimmerOutPoint(), 20);
    const MediaVideoStreamPtr copyStream = copy->VideoStream();
    EXPECT_NE(copyStream, stream);
    {
        // The copy took over the overrides by value: it began with the flag set, and clearing it
        // here leaves the original as it was.
        MediaAsset::OverrideOptions options = copy->Override();
        options.OverridePAR = false;
        copy->SetOverride(options);
    }
    EXPECT_TRUE(asset->Override().OverridePAR);
    // Copying reuses the open reader; no second one is made for the same file.
    EXPECT_EQ(library.created, 1);
}

TEST_F(MediaAssetTest, SleepAndWake) {
    const MediaAssetPtr asset = Clip();
    const MediaVideoStreamPtr before = asset->VideoStream();
    std::vector<std::uint8_t> buffer(before->FrameBufferSize(ThreeChannels));
    asset->Sleep();
    // Sleep does not touch the status, so Ok here does not mean that the file can be read at this
    // moment.
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    // This reader clears its streams while asleep, and refuses reads.
    EXPECT_FALSE(asset->HasVideo());
    EXPECT_EQ(asset->Width(), 0);
    EXPECT_EQ(before->GetFrame(0, ThreeChannels, buffer.data(), int(buffer.size()), nullptr, 0),
              kMediaNotOpen);

    asset->Wake();
    EXPECT_TRUE(asset->HasVideo());
    const MediaVideoStreamPtr after = asset->VideoStream();
    // Waking drops the stream objects, so a caller has to ask the asset for its stream again
    // instead of keeping the one from before.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetFrame(0, ThreeChannels, buffer.data(), int(buffer.size()), nullptr, 0), kMediaOk);
    EXPECT_EQ(library.log->opens, 2);

    // Waking a reader that is not asleep keeps the status but still drops the stream objects.
    asset->Wake();
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_NE(asset->VideoStream(), after);
    EXPECT_EQ(library.log->opens, 2);

    // A file that fails to reopen on waking takes the failure as its status.
    const MediaAssetPtr fragile = Clip({}, L"/media/fragile.avi");
    fragile->Sleep();
    // Set between Sleep and Wake, so the file opened well at first and fails on the reopen. The
    // cast holds because the fake library made this reader.
    static_cast<FakeFile*>(fragile->MediaFile())->SetOpenResult(kMediaCannotOpen);
    fragile->Wake();
    EXPECT_EQ(fragile->MediaFileStatus(), MediaAsset::Missing);

    // The manager's own sleep and wake leave the assets alone.
    manager->SleepAll();
    EXPECT_EQ(library.log->sleeps, 4);
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    manager->WakeAll();
    EXPECT_TRUE(asset->HasVideo());
}

TEST_F(MediaAssetTest, ImageSequences) {
    library.SetFile(L"/media/frames");
    const MediaAssetPtr sequence = manager->CreateImageSequence(L"/media/frames", 25.0);
    EXPECT_TRUE(sequence->IsImageSequence());
    EXPECT_TRUE(sequence->Override().OverrideFrameRate);
    // The rate given is stored as an override, because a folder of pictures has no rate of its
    // own. This is also how the rate gets into the saved project.
    EXPECT_EQ(sequence->Override().FrameRate, 25.0);
    EXPECT_EQ(sequence->Name(), L"frames");
    EXPECT_EQ(library.lastSequenceRate, 25.0);
    // The folder keeps the rate it was first opened at; the new asset still records its own.
    const MediaAssetPtr again = manager->CreateImageSequence(L"/media/frames", 50.0);
    EXPECT_EQ(again->MediaFile(), sequence->MediaFile());
    EXPECT_EQ(library.lastSequenceRate, 25.0);
    EXPECT_EQ(again->Override().FrameRate, 50.0);
    // The name is what follows the last separator, so a path that ends in one gives an empty name.
    EXPECT_EQ(manager->CreateImageSequence(L"/media/frames/", 25.0)->Name(), L"");

    // Missing and empty folders.
    EXPECT_EQ(manager->CreateImageSequence(L"/media/nothing", 25.0)->MediaFileStatus(), MediaAsset::Missing);
    library.Set(L"/media/empty", {kMediaFolderEmpty, {}});
    EXPECT_EQ(manager->CreateImageSequence(L"/media/empty", 25.0)->MediaFileStatus(), MediaAsset::Failed);

    // A restored sequence opens at its saved rate.
    library.SetFile(L"/media/other");
    const MediaAssetPtr other = manager->CreateImageSequence(L"/media/other", 12.0);
    // A second manager has no readers yet, so the restore has to open the folder itself and cannot
    // borrow the reader that the other asset holds.
    MediaManager fresh(library.Functions());
    const MediaAssetPtr restored = fresh.CreateMediaAssetFromXml(other->Serialize(cache));
    EXPECT_TRUE(restored->IsImageSequence());
    EXPECT_EQ(library.lastSequenceRate, 12.0);
    EXPECT_EQ(restored->MediaFileStatus(), MediaAsset::Ok);

    // Relinking a sequence opens the new folder at the asset's rate.
    library.SetFile(L"/media/moved");
    MediaAssetPtr moving = sequence;
    manager->RelinkImageSequence(moving, L"/media/moved");
    EXPECT_EQ(moving->Filename(), L"/media/moved");
    // The last sequence was opened at 12, so 25 can only have come from the relink, which takes
    // the rate from the asset.
    EXPECT_EQ(library.lastSequenceRate, 25.0);
    EXPECT_EQ(moving->MediaFileStatus(), MediaAsset::Ok);
}

TEST_F(MediaAssetTest, RelinkAndReload) {
    MediaAssetPtr asset = Clip();
    // A second user of the same reader, there to show that relinking one asset leaves the other
    // alone.
    const MediaAssetPtr sharer = manager->CreateMediaAsset(kShot);
    const MediaVideoStreamPtr sharerStream = sharer->VideoStream();

    // To a path that fails: the new path, offline, no file.
    manager->RelinkMediaFile(asset, L"/media/gone.mov");
    EXPECT_EQ(asset->Filename(), L"/media/gone.mov");
    // Relinking changes the path and not the name, which still comes from the first file.
    EXPECT_EQ(asset->Name(), L"shot.mov");
    EXPECT_TRUE(asset->IsOffline());
    EXPECT_EQ(asset->MediaFile(), nullptr);
    EXPECT_EQ(asset->VideoStream(), nullptr);
    // The reader left behind still serves the asset that shares it.
    std::vector<std::uint8_t> buffer(sharerStream->FrameBufferSize(ThreeChannels));
    EXPECT_EQ(sharerStream->GetFrame(1, ThreeChannels, buffer.data(), int(buffer.size()), nullptr, 0),
              kMediaOk);
    // Still 0, because the sharer holds the reader that the relinked asset has let go.
    EXPECT_EQ(library.released, 0);

    // The file appears: a reload finds it, with new stream objects.
    library.SetFile(L"/media/gone.mov");
    // Like a restore, a reload asks the library again in spite of the remembered failure. The two
    // creations are the failed relink and this one.
    manager->TryReload(asset);
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    ASSERT_NE(asset->VideoStream(), nullptr);
    EXPECT_EQ(library.Creations(L"/media/gone.mov"), 2);

    // Relinking to the path it already has opens it anew.
    kstw::media::KtAbstractMediaFile* const previous = asset->MediaFile();
    // Cast while the reader lives: the relink releases it.
    FakeFile* const previousFake = static_cast<FakeFile*>(previous);
    // For an ordinary request the reader already open would be shared. A relink makes a new one
    // even for the same path, so changed contents on disk are picked up.
    manager->RelinkMediaFile(asset, L"/media/gone.mov");
    EXPECT_EQ(library.Creations(L"/media/gone.mov"), 3);
    EXPECT_NE(asset->MediaFile(), previous);
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    // The reader nobody uses any more has been released.
    EXPECT_EQ(library.released, 1);
    // The released reader's address serves here as a key to look up and is not followed.
    EXPECT_EQ(library.releases.count(previousFake), 1u);
}

TEST_F(MediaAssetTest, EveryReaderIsReleasedExactlyOnceWhenItsLastUserGoes) {
    // Four readers take part: one shared by a and b, one under c and its stream, and the third and
    // fourth files of the relinked asset.
    MediaAssetPtr a = Clip();
    MediaAssetPtr b = manager->CreateMediaAsset(kShot);
    MediaAssetPtr c = Clip({}, L"/media/other.avi");
    MediaVideoStreamPtr kept = c->VideoStream();
    MediaAssetPtr relinked = Clip({}, L"/media/third.avi");
    library.SetFile(L"/media/fourth.avi");
    manager->RelinkMediaFile(relinked, L"/media/fourth.avi");
    EXPECT_EQ(library.released, 1) << "the third file had only the relinked asset";

    // The manager goes first, so that from here on a release depends on the assets and streams
    // alone. Nothing is released yet, since each remaining reader still has a user.
    manager.reset();
    EXPECT_EQ(library.released, 1);
    a.reset();
    b.reset();
    // The shared reader goes with the second of its two assets, which brings the count from 1 to
    // 2.
    EXPECT_EQ(library.released, 2);
    c.reset();
    // A stream kept by a render cache still reads after its asset and the manager are gone.
    std::vector<std::uint8_t> buffer(kept->FrameBufferSize(ThreeChannels));
    EXPECT_EQ(kept->GetFrame(0, ThreeChannels, buffer.data(), int(buffer.size()), nullptr, 0), kMediaOk);
    EXPECT_EQ(library.released, 2);
    kept.reset();
    relinked.reset();
    EXPECT_EQ(library.released, 4);
    EXPECT_EQ(library.created, 4);
    // Four releases in total could also be one reader released twice and another never, so the
    // count is checked for each reader.
    for (const auto& [file, count] : library.releases)
        EXPECT_EQ(count, 1);
}

TEST_F(MediaAssetTest, AssetsSharingOneReaderNeverReadItFromTwoThreadsAtOnce) {
    const MediaAssetPtr first = Clip(VideoOnly({.width = 32, .height = 32, .frames = 50}));
    const MediaAssetPtr second = manager->CreateMediaAsset(kShot);
    const MediaAssetPtr clone = MediaAsset::Copy(first);
    std::vector<std::thread> threads;
    std::atomic<int> missingStreams{0};
    for (const MediaAssetPtr& asset : {first, second, clone}) {
        // The asset is captured by value, which gives the thread its own handle after the loop
        // variable has moved on. The counter is captured by reference and stays valid because the
        // threads are joined before it goes.
        threads.emplace_back([asset, &missingStreams] {
            // Another asset's sleep must not take this asset's stream away.
            const MediaVideoStreamPtr stream = asset->VideoStream();
            if (!stream) {
                ++missingStreams;
                return;
            }
            std::vector<std::uint8_t> buffer(stream->FrameBufferSize(FourChannels));
            for (int i = 0; i < 300; ++i) {
                // The result is left unchecked on purpose of the setup: reads can be refused while
                // the reader sleeps, and what counts is that no two calls are inside it together.
                stream->GetFrame(25.0, i % 50, FourChannels, buffer.data(), int(buffer.size()), nullptr, 0);
                if (i % 50 == 0) {
                    // Happens six times in each thread, at passes 0, 50 and so on to 250, so
                    // sleeping and reopening also run against the reads of the other two assets.
                    asset->Sleep();
                    asset->Wake();
                    asset->HasVideo();
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(library.log->overlapping, 0);
    EXPECT_EQ(missingStreams, 0);
}

// Each asset counts as one user that is awake or asleep. The reader is put to sleep when the last
// awake user sleeps, and is back as soon as one of them wakes.
TEST_F(MediaAssetTest, ASharedReaderSleepsOnlyWhenEveryAssetUsingItSleeps) {
    MediaAssetPtr first = Clip();
    const MediaAssetPtr second = manager->CreateMediaAsset(kShot);
    const MediaAssetPtr clone = MediaAsset::Copy(first);
    ASSERT_EQ(first->MediaFile(), second->MediaFile());
    const int sleepsBefore = library.log->sleeps;

    first->Sleep();
    second->Sleep();
    EXPECT_TRUE(clone->HasVideo());
    ASSERT_TRUE(clone->VideoStream());
    EXPECT_EQ(library.log->sleeps, sleepsBefore);

    // The third and last user goes to sleep, and this is the one call that reaches the reader.
    clone->Sleep();
    EXPECT_FALSE(first->HasVideo());
    EXPECT_EQ(library.log->sleeps, sleepsBefore + 1);

    // The first to wake brings the reader back for all of them.
    second->Wake();
    EXPECT_TRUE(first->HasVideo());
    EXPECT_TRUE(clone->HasVideo());
    // The reader is already awake, but these two still count as asleep. Waking them makes all
    // three users awake for the next step.
    first->Wake();
    clone->Wake();

    // Letting go of an awake asset neither sleeps the reader nor leaves it counted as awake.
    const int sleepsAwake = library.log->sleeps;
    // Dropped while awake, the asset must also leave the count of awake users. If it stayed in,
    // the two sleeps below would not be enough to put the reader to sleep.
    first.reset();
    EXPECT_EQ(library.log->sleeps, sleepsAwake);
    EXPECT_TRUE(clone->HasVideo());
    second->Sleep();
    clone->Sleep();
    EXPECT_EQ(library.log->sleeps, sleepsAwake + 1);
}

namespace {

// Uses a default manager, with no fake functions, over files made for the test. The manager is
// declared last and so is destroyed before the directory its files lie in.
class MediaFilesTest : public ::testing::Test {
protected:
    std::wstring Path(const std::string& name) const { return (dir / name).wstring(); }

    mediatest::ScratchDir dir;
    MediaManager manager;
};

} // namespace

TEST_F(MediaFilesTest, AnAviClipReadsItsFramesAndSamplesThroughTheStreams) {
    mediatest::WriteSmallAvi(dir / "small.avi");
    const MediaAssetPtr asset = manager.CreateMediaAsset(Path("small.avi"));
    ASSERT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_TRUE(asset->HasVideo());
    EXPECT_TRUE(asset->HasAudio());
    EXPECT_EQ(asset->Width(), 16);
    EXPECT_EQ(asset->Height(), 16);

    const MediaVideoStreamPtr video = asset->VideoStream();
    ASSERT_NE(video, nullptr);
    // Three frames at 25 fps; on a 50 fps timeline each one is shown twice, which gives 6.
    EXPECT_EQ(video->FrameCount(), 3);
    EXPECT_EQ(video->FrameRate(), 25.0);
    EXPECT_EQ(video->FrameCount(50.0), 6);
    std::vector<std::uint8_t> frame(video->FrameBufferSize(FourChannels));
    // Frame 3 of a 50 fps timeline is the clip's frame 1.
    ASSERT_EQ(video->GetFrame(50.0, 3, FourChannels, frame.data(), int(frame.size()), nullptr, 0), kMediaOk);
    // Two opposite corners and a point inside, enough to catch a picture that is flipped, shifted
    // or has its rows and columns swapped.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 9}, {15, 15}}) {
        const mediatest::Rgb expected = mediatest::PatternPixel(x, y, 1);
        // Rows are 16 pixels wide with four bytes to a pixel, in the order blue, green, red. Point
        // (5, 9) is pixel 149 and starts at byte 596.
        const std::uint8_t* p = &frame[(y * 16 + x) * 4];
        EXPECT_EQ(p[0], expected.b);
        EXPECT_EQ(p[1], expected.g);
        EXPECT_EQ(p[2], expected.r);
    }

    const MediaAudioStreamPtr audio = asset->AudioStream();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->SampleRate(), 48000u);
    EXPECT_EQ(audio->FrameCount(25.0), 3);
    std::vector<std::uint8_t> samples(4 * 10);
    int read = 0;
    ASSERT_EQ(audio->GetSamples(0, 10, samples.data(), int(samples.size()), &read), kMediaOk);
    EXPECT_EQ(read, 10);
    // Sample frame 3 starts at byte 12, with two 16-bit values to a frame. The first is put
    // together low byte first and then made signed, so that negative samples compare correctly.
    const auto first = static_cast<std::int16_t>(samples[4 * 3] | (samples[4 * 3 + 1] << 8));
    EXPECT_EQ(first, mediatest::PatternSample(3, 0));

    // Asleep the reader refuses frames; awake again it reads.
    asset->Sleep();
    EXPECT_EQ(video->GetFrame(0, FourChannels, frame.data(), int(frame.size()), nullptr, 0), kMediaNotOpen);
    asset->Wake();
    EXPECT_EQ(asset->MediaFileStatus(), MediaAsset::Ok);
    // Asks the asset for its stream again, since waking has replaced the one held in video.
    EXPECT_EQ(asset->VideoStream()->GetFrame(0, FourChannels, frame.data(), int(frame.size()), nullptr, 0),
              kMediaOk);

    // Relinked to a sound file, the asset has sound only.
    mediatest::WriteWav(dir / "sound.wav");
    // A second handle to the same asset, so the relink also changes what asset refers to.
    MediaAssetPtr relinked = asset;
    manager.RelinkMediaFile(relinked, Path("sound.wav"));
    EXPECT_EQ(relinked->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_FALSE(relinked->HasVideo());
    EXPECT_TRUE(relinked->HasAudio());
    EXPECT_EQ(relinked->VideoStream(), nullptr);
    EXPECT_EQ(relinked->Width(), 0);
}

TEST_F(MediaFilesTest, DamagedAndForeignFilesGiveOfflineAssets) {
    mediatest::WriteSmallAvi(dir / "whole.avi");
    const std::vector<std::uint8_t> whole = mediatest::ReadBytes(dir / "whole.avi");
    // Keeps the first 40 bytes, so the file starts as a real AVI and breaks off early. The whole
    // file must be at least that long for this range to be valid.
    mediatest::WriteBytes(dir / "cut.avi", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40));
    mediatest::WriteBytes(dir / "noise.avi", std::vector<std::uint8_t>(300, 0x5A));
    mediatest::WriteBytes(dir / "empty.wav", {});
    mediatest::WriteBytes(dir / "notes.xyz", {'h', 'i'});
    // The exact status is left open in this loop. What matters is that a bad file still yields an
    // asset, and that it is offline with no reader and no stream.
    for (const char* name : {"cut.avi", "noise.avi", "empty.wav", "notes.xyz"}) {
        const MediaAssetPtr asset = manager.CreateMediaAsset(Path(name));
        EXPECT_NE(asset->MediaFileStatus(), MediaAsset::Ok) << name;
        EXPECT_EQ(asset->MediaFile(), nullptr) << name;
        EXPECT_FALSE(asset->HasVideo()) << name;
        EXPECT_EQ(asset->VideoStream(), nullptr) << name;
    }
    EXPECT_EQ(manager.CreateMediaAsset(Path("notes.xyz"))->MediaFileStatus(), MediaAsset::Unsupported);
    EXPECT_EQ(manager.CreateMediaAsset(Path("absent.avi"))->MediaFileStatus(), MediaAsset::Missing);
}

TEST_F(MediaFilesTest, ImageSequenceFolders) {
    // Four pictures of 8 by 6 pixels; the length and width expected below come from these numbers.
    mediatest::WriteImageSequence(dir / "frames", 4, 8, 6);
    std::filesystem::create_directories(dir / "empty");
    const MediaAssetPtr sequence = manager.CreateImageSequence(Path("frames"), 12.0);
    ASSERT_EQ(sequence->MediaFileStatus(), MediaAsset::Ok);
    EXPECT_EQ(sequence->Name(), L"frames");
    EXPECT_EQ(sequence->Width(), 8);
    EXPECT_EQ(sequence->VideoStream()->FrameCount(), 4);
    EXPECT_EQ(sequence->VideoStream()->FrameRate(), 12.0);
    // At 12 fps the four pictures last a third of a second, which is 8 frames at 24 fps.
    EXPECT_EQ(sequence->VideoStream()->FrameCount(24.0), 8);
    // A folder that exists but holds no pictures is Failed, and one that is not there is Missing.
    EXPECT_EQ(manager.CreateImageSequence(Path("empty"), 12.0)->MediaFileStatus(), MediaAsset::Failed);
    EXPECT_EQ(manager.CreateImageSequence(Path("absent"), 12.0)->MediaFileStatus(), MediaAsset::Missing);
}
