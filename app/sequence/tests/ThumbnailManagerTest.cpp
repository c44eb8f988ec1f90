// The preview images of the timeline with the real worker threads: what the requests post, the
// sizes and frames of thumbnails and film-strip tiles, the caches, the result codes, the order of
// delivery, and pause, resume, clear and stop around running jobs.

#include "SequenceTestKit.h"

#include <sequence/PreviewWorkers.h>
#include <sequence/ThumbnailManager.h>

#include <project/ImageAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QtTest/QTest>

#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace seqtest {
namespace {

using namespace std::chrono_literals;
using Visual = VisualPreviewActiveObject;

// The view a manager serves: it writes down what the manager hands it.
struct StubView : ThumbnailManager::Owner {
    StubView(int type, project::EditorSequencePtr sequence) : type(type), sequence(std::move(sequence)) {}
    int ViewType() const override { return type; }
    project::EditorSequencePtr EditorSequence() const override { return sequence; }
    void SetThumbnail(const KtID& clip, int kind, const QImage& image) override {
        thumbnails.push_back({clip, kind, image});
    }
    void SetWaveForm(const KtID& clip, const QImage& image) override {
        waveforms.push_back({clip, 0, image});
    }
    struct Image {
        KtID clip;
        int type;
        QImage image;
    };
    int type;
    project::EditorSequencePtr sequence;
    std::vector<Image> thumbnails;
    std::vector<Image> waveforms;
};

// Every result the manager's signals carry, heard on the GUI thread.
class Recorder : public QObject {
public:
    struct Result {
        char kind; // 'f' frame, 's' strip, 'w' waveform
        KtID clip;
        int type;
        int loadErr;
        int frameErr;
        QImage image;
    };
    explicit Recorder(ThumbnailManager& manager) {
        const auto id = [](const QString& text) { return KtID(text.toStdString()); };
        connect(
            &manager, &ThumbnailManager::SignalFrameExtracted, this,
            [=, this](QString clip, int type, int l, int f, QImage i) {
                results.push_back({'f', id(clip), type, l, f, i});
            },
            Qt::QueuedConnection);
        connect(
            &manager, &ThumbnailManager::SignalFilmStripExtracted, this,
            [=, this](QString clip, int type, int l, int f, QImage i) {
                results.push_back({'s', id(clip), type, l, f, i});
            },
            Qt::QueuedConnection);
        connect(
            &manager, &ThumbnailManager::SignalWaveFormExtracted, this,
            [=, this](QString clip, int l, int f, QImage i) {
                results.push_back({'w', id(clip), 0, l, f, i});
            },
            Qt::QueuedConnection);
    }
    bool WaitFor(std::size_t count, int ms = 20000) {
        return QTest::qWaitFor([&] { return results.size() >= count; }, ms);
    }
    std::vector<Result> results;
};

// Results a worker hands its callback, on the worker thread.
template <typename Info> struct Collected {
    std::mutex mutex;
    std::vector<Info> infos;
    std::function<void(const Info&)> Callback() {
        return [this](const Info& info) {
            std::lock_guard<std::mutex> lock(mutex);
            infos.push_back(info);
        };
    }
    std::vector<Info> WaitFor(std::size_t count, std::chrono::milliseconds timeout = 20s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (infos.size() >= count)
                    return infos;
            }
            std::this_thread::sleep_for(2ms);
        }
        std::lock_guard<std::mutex> lock(mutex);
        return infos;
    }
};

// The frame a pixel of the kit's pattern shows at a tile's top-left corner: the frame of
// PatternPixel(0, 0, frame), found by its green and blue bytes; -1 for none.
int FrameAt(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    for (int frame = 0; frame < 10; ++frame)
        if (std::abs(c.green() - (frame * 25) % 256) <= 2 &&
            std::abs(c.blue() - (60 + frame * 15) % 256) <= 2)
            return frame;
    return -1;
}

class ThumbnailManagerTest : public SequenceFixture {
protected:
    ThumbnailManagerTest() {
        strip = AddMovie("Strip", 10);
        sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_StartAndEnd);
        sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Medium);
    }
    static double Rate() { return 25.0; }
    project::SequenceObjectPtr ClipOf(const project::AssetPtr& asset, int length, int instanceStart = 0) {
        auto clip = Loose<project::VisualObject>(asset, "C", length);
        clip->SetAssetInstanceStart(instanceStart);
        return clip;
    }
    // A 1920 x 1080 movie of square pixels, small on disk.
    project::MediaAssetPtr WideMovie() {
        const QString path = folder.filePath("wide.avi");
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        mediatest::VideoFixture video;
        video.codec = "mjpeg";
        video.width = 1920;
        video.height = 1080;
        video.frames = 2;
        fixture.video = video;
        mediatest::WriteMovie(path.toStdString(), fixture);
        const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
        project->Assets().AddAsset(asset);
        return asset;
    }
    // Makes the tone's sound ready for waveforms: 0.1 s of a square wave as conformed samples.
    void ConformTone() {
        const QString path = folder.filePath("tone.pcm");
        std::FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
        for (int i = 0; i < 4800; ++i) {
            const std::int16_t v = (i / 40) % 2 ? 12000 : -12000;
            std::fwrite(&v, 2, 1, out);
            std::fwrite(&v, 2, 1, out);
        }
        std::fclose(out);
        tone->AudioStream()->SetConformedFile(std::fopen(path.toLocal8Bit().constData(), "rb"), 4800 * 4);
        tone->AudioStream()->SetReadyToPreview(true);
    }
    project::MediaAssetPtr strip;
};

TEST_F(ThumbnailManagerTest, ThumbnailRequestsPostOnlyWhatTheClipCanShow) {
    StubView view(100, sequence);
    ThumbnailManager manager(document, &view);
    Recorder recorder(manager);
    const QString png = folder.filePath("still.png");
    QImage still(32, 16, QImage::Format_ARGB32);
    still.fill(Qt::red);
    still.save(png);
    const auto image = project::ImageAsset::Create(png.toStdWString());
    project->Assets().AddAsset(image);
    const auto movieClip = ClipOf(strip, 10, 2);
    const auto sentinel = ClipOf(strip, 10);
    const struct {
        const char* what;
        std::function<void()> request;
        std::string posted; // kinds and types of the results before the sentinel's
    } cases[] = {
        {"a media clip: start, then end", [&] { manager.RequestThumbnails(0, movieClip, Rate()); }, "f0 f1 "},
        {"the end only", [&] { manager.RequestThumbnails(2, movieClip, Rate()); }, "f1 "},
        {"an image clip", [&] { manager.RequestThumbnails(0, ClipOf(image, 5), Rate()); }, "f0 "},
        {"an image clip's end", [&] { manager.RequestThumbnails(2, ClipOf(image, 5), Rate()); }, ""},
        {"a solid", [&] { manager.RequestThumbnails(0, ClipOf(plane, 5), Rate()); }, ""},
        {"sound only", [&] { manager.RequestThumbnails(0, ClipOf(tone, 5), Rate()); }, ""},
        {"the Full mode",
         [&] {
             sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_Continuous);
             manager.RequestThumbnails(0, movieClip, Rate());
             sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_StartAndEnd);
         },
         ""},
        {"while blocked",
         [&] {
             manager.SetThumbnailRequestsBlocked(true);
             manager.RequestThumbnails(0, movieClip, Rate());
             manager.SetThumbnailRequestsBlocked(false);
         },
         ""},
        {"a waveform in the video view", [&] { manager.RequestWaveForm(ClipOf(tone, 5), 50, 0, 4, Rate()); },
         ""},
    };
    for (const auto& c : cases) {
        recorder.results.clear();
        c.request();
        manager.RequestThumbnails(1, sentinel, Rate());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !recorder.results.empty() && recorder.results.back().clip == sentinel->ID(); },
            20000))
            << c.what;
        std::string posted;
        for (std::size_t i = 0; i + 1 < recorder.results.size(); ++i)
            posted += recorder.results[i].kind + std::to_string(recorder.results[i].type) + " ";
        EXPECT_EQ(posted, c.posted) << c.what;
    }
    // The image's thumbnail keeps the picture's proportions, 55 pixels high.
    view.thumbnails.clear();
    manager.RequestThumbnails(0, ClipOf(image, 5), Rate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.thumbnails.empty(); }, 20000));
    EXPECT_EQ(view.thumbnails.front().image.size(), QSize(110, 55));
}

TEST_F(ThumbnailManagerTest, ThumbnailsShowTheClipsEndFramesFiftyFivePixelsHigh) {
    StubView view(100, sequence);
    ThumbnailManager manager(document, &view);
    Recorder recorder(manager);
    // Frames 3 and 7 of the pattern movie; then both ends of a large frame.
    const auto clip = ClipOf(strip, 5, 3);
    manager.RequestThumbnails(0, clip, Rate());
    const auto wide = ClipOf(WideMovie(), 2);
    manager.RequestThumbnails(0, wide, Rate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.thumbnails.size() == 4; }, 20000));
    EXPECT_EQ(view.thumbnails[0].type, 0);
    EXPECT_EQ(view.thumbnails[1].type, 1);
    EXPECT_EQ(view.thumbnails[0].image.size(), QSize(55, 55));
    EXPECT_EQ(FrameAt(view.thumbnails[0].image, 0, 0), 3);
    EXPECT_EQ(FrameAt(view.thumbnails[1].image, 0, 0), 7);
    EXPECT_EQ(view.thumbnails[0].image.format(), QImage::Format_ARGB32);
    // 1920 x 55 / 1080 = 97.8, rounded up.
    EXPECT_EQ(view.thumbnails[2].image.size(), QSize(98, 55));
    // A frame past the stream's end is not handed on.
    recorder.results.clear();
    manager.RequestThumbnails(1, ClipOf(strip, 5, 40), Rate());
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.results[0].frameErr, 8);
    EXPECT_TRUE(recorder.results[0].image.isNull());
    QTest::qWait(50);
    EXPECT_EQ(view.thumbnails.size(), 4u);
}

TEST_F(ThumbnailManagerTest, FilmStripTilesStayFixedToTheClipAndComeFromTheCacheWhenAskedAgain) {
    StubView view(100, sequence);
    ThumbnailManager manager(document, &view);
    Recorder recorder(manager);
    // Frames 0..9 in 24-pixel tiles over a 100-pixel clip: 5 tiles, 9 / 5 frames apart.
    const auto clip = ClipOf(strip, 10);
    const QRectF rect(0, 0, 100, 20);
    manager.RequestFilmStrip(clip, 0, rect, 100, 0, 9, Rate());
    manager.RequestFilmStrip(clip, 0, rect, 100, 0, 9, Rate());
    // Scrolled 30 pixels in: the tiles keep their frames and begin 6 pixels left of the strip.
    manager.RequestFilmStrip(clip, 30, rect, 70, 0, 9, Rate());
    manager.RequestFilmStrip(clip, 0, rect, 100, 0, 9, Rate());
    ASSERT_TRUE(recorder.WaitFor(4));
    const QImage first = recorder.results[0].image;
    ASSERT_EQ(first.size(), QSize(100, 24));
    for (const auto& [x, frame] : {std::pair{0, 0}, {24, 2}, {48, 4}, {72, 5}, {96, 7}})
        EXPECT_EQ(FrameAt(first, x, 0), frame) << x;
    for (const auto& r : recorder.results) {
        EXPECT_EQ(r.kind, 's');
        EXPECT_EQ(r.type, 2);
        EXPECT_EQ(r.frameErr, 0);
    }
    EXPECT_EQ(recorder.results[1].image.cacheKey(), first.cacheKey());
    const QImage scrolled = recorder.results[2].image;
    ASSERT_EQ(scrolled.size(), QSize(70, 24));
    EXPECT_EQ(FrameAt(scrolled, 18, 0), 4);
    EXPECT_EQ(FrameAt(scrolled, 42, 0), 5);
    // The scroll replaced the clip's entry: the first strip is drawn again.
    EXPECT_NE(recorder.results[3].image.cacheKey(), first.cacheKey());
    EXPECT_EQ(view.thumbnails.size(), 4u);

    // A clip that left the sequence loses its entry.
    manager.ForgetClip(clip->ID());
    manager.RequestFilmStrip(clip, 0, rect, 100, 0, 9, Rate());
    manager.RequestFilmStrip(clip, 0, rect, 100, 0, 9, Rate());
    ASSERT_TRUE(recorder.WaitFor(6));
    EXPECT_NE(recorder.results[4].image.cacheKey(), recorder.results[3].image.cacheKey());
    EXPECT_EQ(recorder.results[5].image.cacheKey(), recorder.results[4].image.cacheKey());
}

TEST_F(ThumbnailManagerTest, StripTilesOfALargeFrameAreRoundedUp) {
    StubView view(100, sequence);
    ThumbnailManager manager(document, &view);
    Recorder recorder(manager);
    const auto wide = ClipOf(WideMovie(), 2);
    // Two tiles over the clip, the rest of the strip stays transparent: 97 wide at 54 pixels
    // (54 / 1080 held in single precision is a little above 0.05), 43 wide at 24.
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Large);
    manager.RequestFilmStrip(wide, 0, QRectF(0, 0, 100, 54), 200, 0, 1, Rate());
    ASSERT_TRUE(recorder.WaitFor(1));
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Medium);
    manager.RequestFilmStrip(wide, 0, QRectF(0, 0, 50, 24), 100, 0, 1, Rate());
    ASSERT_TRUE(recorder.WaitFor(2));
    const QImage large = recorder.results[0].image;
    const QImage medium = recorder.results[1].image;
    ASSERT_EQ(large.size(), QSize(200, 54));
    EXPECT_EQ(qAlpha(large.pixel(193, 10)), 255);
    EXPECT_EQ(qAlpha(large.pixel(194, 10)), 0);
    ASSERT_EQ(medium.size(), QSize(100, 24));
    EXPECT_EQ(qAlpha(medium.pixel(85, 10)), 255);
    EXPECT_EQ(qAlpha(medium.pixel(86, 10)), 0);
}

// A PNG of 16 bits a channel, half transparent, keeps its transparency on the timeline.
TEST_F(ThumbnailManagerTest, AHalfTransparentPictureKeepsItsTransparency) {
    QImage half(400, 300, QImage::Format_RGBA64);
    half.fill(QColor(255, 0, 0, 128));
    ASSERT_TRUE(half.save(folder.filePath("half.png")));
    Visual worker(nullptr);
    Collected<Visual::CallBackInfo> visual;
    worker.RequestImage(nullptr, folder.filePath("half.png"), 1.0, false, KtID::Generate(),
                        Visual::StartFrame, visual.Callback());
    const auto results = visual.WaitFor(1);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].frame.isNull());
    const QColor seen =
        results[0].frame.pixelColor(results[0].frame.width() / 2, results[0].frame.height() / 2);
    EXPECT_NEAR(seen.alpha(), 128, 2);
    EXPECT_EQ(seen.red(), 255);
}

TEST_F(ThumbnailManagerTest, JobsReportWhatWentWrongInTheirCodes) {
    Visual worker(nullptr);
    AudioPreviewActiveObject audio(nullptr);
    audio.SetReadyWait(200ms, 10ms);
    const MediaSnapshot good = SnapshotMedia(strip);
    MediaSnapshot offline = good;
    offline.offline = true;
    MediaSnapshot failed = good;
    failed.status = 4;
    MediaSnapshot silent = SnapshotMedia(tone);
    const KtID clip = KtID::Generate();
    Visual::FilmStripInfo info;
    info.stripWidth = 100;
    info.stripHeight = 24;
    info.clipWidth = 100;
    info.frameRate = Rate();
    info.outFrame = 15;
    Visual::FilmStripInfo flat = info;
    flat.stripHeight = 0;

    Collected<Visual::CallBackInfo> visual;
    worker.RequestFrame(offline, clip, Visual::StartFrame, Rate(), 0, visual.Callback());
    worker.RequestFrame(failed, clip, Visual::StartFrame, Rate(), 0, visual.Callback());
    worker.RequestFrame(silent, clip, Visual::EndFrame, Rate(), 0, visual.Callback());
    worker.RequestFrame(good, clip, Visual::StartFrame, Rate(), 12, visual.Callback());
    // Five tiles three frames apart: frame 12 of the 10-frame movie is missing, its tile stays empty.
    worker.RequestFilmStrip(good, clip, info, visual.Callback());
    worker.RequestFilmStrip(good, clip, flat, visual.Callback());
    worker.RequestImage(nullptr, folder.filePath("none.png"), 1.0, false, clip, Visual::StartFrame,
                        visual.Callback());
    const auto results = visual.WaitFor(7);
    ASSERT_EQ(results.size(), 7u);
    const struct {
        int type, loadErr, frameErr;
        bool image;
    } expected[] = {{0, 9, 0, false}, {0, 4, 0, false},  {1, 0, 1, false}, {0, 0, 8, false},
                    {2, 0, 8, true},  {2, 0, 10, false}, {0, 0, 10, false}};
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].objectID, clip) << i;
        EXPECT_EQ(results[i].type, expected[i].type) << i;
        EXPECT_EQ(results[i].loadErr, expected[i].loadErr) << i;
        EXPECT_EQ(results[i].frameErr, expected[i].frameErr) << i;
        EXPECT_EQ(!results[i].frame.isNull(), expected[i].image) << i;
    }
    // The strip with its hole is cached like any other.
    const QImage partial = results[4].frame;
    for (const auto& [x, frame] : {std::pair{0, 0}, {24, 3}, {48, 6}, {72, 9}})
        EXPECT_EQ(FrameAt(partial, x, 0), frame) << x;
    EXPECT_EQ(qAlpha(partial.pixel(97, 5)), 0);
    worker.RequestFilmStrip(good, clip, info, visual.Callback());
    ASSERT_EQ(visual.WaitFor(8).size(), 8u);
    EXPECT_EQ(visual.WaitFor(8)[7].frame.cacheKey(), partial.cacheKey());

    Collected<AudioPreviewActiveObject::CallBackInfo> sound;
    const auto style = vimra::WaveformPreview::Composite;
    audio.RequestWaveForm(offline, clip, 0, 0.1, 50, 24, style, sound.Callback());
    audio.RequestWaveForm(good, clip, 0, 0.1, 50, 24, style, sound.Callback());
    // The tone's sound was never conformed: the short wait runs out.
    audio.RequestWaveForm(silent, clip, 0, 0.1, 50, 24, style, sound.Callback());
    const auto waves = sound.WaitFor(3);
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(std::pair(waves[0].loadErr, waves[0].getFrameErr), std::pair(9, 0));
    EXPECT_EQ(std::pair(waves[1].loadErr, waves[1].getFrameErr), std::pair(0, 1));
    EXPECT_EQ(std::pair(waves[2].loadErr, waves[2].getFrameErr), std::pair(0, 1));
    for (const auto& wave : waves)
        EXPECT_TRUE(wave.frame.isNull());
}

TEST_F(ThumbnailManagerTest, WaveformsWaitForTheConformedSoundAndComeFromTheCache) {
    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Large);
    StubView view(101, sequence);
    ThumbnailManager manager(document, &view);
    Recorder recorder(manager);
    const auto clip = Loose<project::AudioObject>(tone, "T", 3);
    // Asked before the sound is ready, the job waits and delivers once it is.
    manager.RequestWaveForm(clip, 60, 0, 2, Rate());
    QTest::qWait(250);
    EXPECT_TRUE(recorder.results.empty());
    ConformTone();
    ASSERT_TRUE(recorder.WaitFor(1));
    const QImage wave = recorder.results[0].image;
    EXPECT_EQ(wave.size(), QSize(60, 54));
    ASSERT_EQ(view.waveforms.size(), 1u);
    EXPECT_EQ(view.waveforms[0].clip, clip->ID());
    // The same span again, and one off by far less than the tolerance: the cached image; a real
    // change of the span draws again. Thumbnails never reach the audio view.
    manager.RequestWaveForm(clip, 60, 0, 2, Rate());
    manager.RequestWaveForm(clip, 60, 1, 2, Rate());
    manager.RequestThumbnails(0, ClipOf(strip, 5), Rate());
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ(recorder.results[1].image.cacheKey(), wave.cacheKey());
    EXPECT_NE(recorder.results[2].image.cacheKey(), wave.cacheKey());
    QTest::qWait(50);
    EXPECT_EQ(recorder.results.size(), 3u);
    AudioPreviewActiveObject::WaveFormCacheEntry a{0.5, 1.0, 60, 54, 0, {}};
    AudioPreviewActiveObject::WaveFormCacheEntry b = a;
    b.startSeconds = 0.5 + 1e-13;
    EXPECT_TRUE(a == b);
    b.startSeconds = 0.5 + 1e-9;
    EXPECT_FALSE(a == b);
}

TEST_F(ThumbnailManagerTest, APausedJobHoldsUntilResumedAndAClearedOneEndsWithoutAResult) {
    StubView view(101, sequence);
    ThumbnailManager manager(document, &view);
    Recorder recorder(manager);
    manager.AudioWorker()->SetReadyWait(20s, 10ms);
    const auto clip = Loose<project::AudioObject>(tone, "T", 3);
    manager.RequestWaveForm(clip, 60, 0, 2, Rate());
    QTest::qWait(50);
    manager.PauseWorkers();
    ConformTone();
    QTest::qWait(200);
    EXPECT_TRUE(recorder.results.empty());
    manager.ResumeWorkers();
    ASSERT_TRUE(recorder.WaitFor(1));

    // Held again, then cleared with two more queued: nothing arrives, and later jobs run.
    tone->AudioStream()->SetReadyToPreview(false);
    manager.RequestWaveForm(clip, 61, 0, 2, Rate());
    manager.RequestWaveForm(clip, 62, 0, 2, Rate());
    manager.RequestWaveForm(clip, 63, 0, 2, Rate());
    QTest::qWait(50);
    manager.PauseWorkers();
    manager.ClearRequests();
    tone->AudioStream()->SetReadyToPreview(true);
    manager.ResumeWorkers();
    QTest::qWait(200);
    EXPECT_EQ(recorder.results.size(), 1u);
    manager.RequestWaveForm(clip, 64, 0, 2, Rate());
    ASSERT_TRUE(recorder.WaitFor(2));
    EXPECT_EQ(recorder.results[1].image.width(), 64);
}

TEST_F(ThumbnailManagerTest, PausesThatNoJobTakesLeaveNothingBehind) {
    auto view = std::make_unique<StubView>(100, sequence);
    auto manager = std::make_unique<ThumbnailManager>(document, view.get());
    Recorder recorder(*manager);
    const auto clip = ClipOf(strip, 10);
    // Strips and thumbnails run while the playback notices come and go at random moments.
    for (int round = 0; round < 40; ++round) {
        manager->RequestFilmStrip(clip, round % 3, QRectF(0, 0, 100, 24), 100, 0, 9, Rate());
        manager->RequestThumbnails(1, clip, Rate());
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 5)));
        manager->PauseWorkers();
        manager->ResumeWorkers();
    }
    ASSERT_TRUE(recorder.WaitFor(80, 60000));
    for (std::size_t i = 0; i < recorder.results.size(); ++i)
        EXPECT_EQ(recorder.results[i].kind, i % 2 == 0 ? 's' : 'f') << i;
    // A strip after all of it runs to its end, and a clear during one returns.
    manager->RequestFilmStrip(clip, 0, QRectF(0, 0, 100, 24), 100, 0, 9, Rate());
    ASSERT_TRUE(recorder.WaitFor(81));
    for (int i = 0; i < 5; ++i)
        manager->RequestFilmStrip(clip, 50 + i, QRectF(0, 0, 100, 24), 100, 0, 9, Rate());
    auto cleared = std::async(std::launch::async, [&] { manager->ClearRequests(); });
    EXPECT_EQ(cleared.wait_for(10s), std::future_status::ready);
    cleared.get();
    // Destroyed while paused, with work queued: it returns, and its view hears nothing more.
    manager->PauseWorkers();
    manager->RequestFilmStrip(clip, 7, QRectF(0, 0, 100, 24), 100, 0, 9, Rate());
    const std::size_t delivered = view->thumbnails.size();
    const auto start = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    QTest::qWait(50);
    EXPECT_EQ(view->thumbnails.size(), delivered);
}

} // namespace
} // namespace seqtest
