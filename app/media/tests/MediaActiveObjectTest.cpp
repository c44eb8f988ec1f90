// The thumbnail worker on its real thread with files written by the test: a video, a sound-only
// file and pictures; the scaling rule, the per-worker PNG cache, the sound registration, the dirty
// marks, dropping tasks at destruction, a temporary folder in which no cache folder can be made,
// and the cache folders of runs that were killed removed at the next start.

#include "ChildTestRun.h"
#include "MediaTestFixture.h"

#include <media/MediaActiveObject.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace mediatestkit;

TEST(ScaleThumbnail, CoversTheBoxCentredAndRefusesPicturesWithoutArea) {
    struct Case {
        const char* what;
        QSize picture;
        double par;
        QSize box;
        bool null;
        QPoint filled;      // a point of the box the picture covers
        QPoint transparent; // a point it leaves clear, or (-1, -1)
    };
    const Case cases[] = {
        {"landscape fills the height, cropped at the sides",
         {120, 60},
         1.0,
         {60, 60},
         false,
         {0, 30},
         {-1, -1}},
        {"portrait fills the width", {30, 90}, 1.0, {60, 60}, false, {30, 0}, {-1, -1}},
        {"landscape in a wide box: bands", {40, 30}, 1.0, {120, 30}, false, {60, 15}, {2, 15}},
        {"wide pixels make a square picture landscape", {30, 30}, 2.0, {60, 60}, false, {0, 30}, {-1, -1}},
        {"zero width", {0, 30}, 1.0, {60, 60}, true, {}, {}},
        {"zero height", {30, 0}, 1.0, {60, 60}, true, {}, {}},
        {"ratio not a number", {30, 30}, std::nan(""), {60, 60}, true, {}, {}},
        {"ratio zero", {30, 30}, 0.0, {60, 60}, true, {}, {}},
    };
    for (const Case& c : cases) {
        QImage picture(c.picture, QImage::Format_ARGB32);
        if (!picture.isNull())
            picture.fill(QColor(200, 10, 10));
        const QImage result = ScaleThumbnail(picture, c.par, c.box);
        EXPECT_EQ(result.isNull(), c.null) << c.what;
        if (c.null)
            continue;
        EXPECT_EQ(result.size(), c.box) << c.what;
        EXPECT_EQ(result.pixelColor(c.filled), QColor(200, 10, 10)) << c.what;
        if (c.transparent.x() >= 0) {
            EXPECT_EQ(result.pixelColor(c.transparent).alpha(), 0) << c.what;
        }
    }
}

// Results as the worker hands them over.
struct Results {
    struct Result {
        KtID id;
        int status;
        int frameCode;
        QImage image;
    };
    MediaActiveObject::LoadAssetCallback Callback() {
        return [this](const KtID& id, int status, int code, QImage image) {
            const std::lock_guard lock(mutex);
            list.push_back({id, status, code, image});
            arrived.notify_all();
        };
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return list.size() >= count; });
    }
    Result At(std::size_t i) {
        const std::lock_guard lock(mutex);
        return list.at(i);
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Result> list;
};

class WorkerTest : public MediaFixture {
protected:
    std::unique_ptr<MediaActiveObject> MakeWorker(int cacheMode) {
        auto worker = std::make_unique<MediaActiveObject>(document, cacheMode);
        worker->SetAudioRegistrar([this](const oxel::project::MediaAssetPtr& asset) {
            registered.push_back(asset->ID());
            return true;
        });
        return worker;
    }
    std::vector<KtID> registered; // written on the worker thread, read after its results
};

// A PNG of 16 bits a channel, half transparent: its thumbnail is as transparent as the picture.
TEST_F(WorkerTest, AHalfTransparentPictureKeepsItsTransparencyInItsThumbnail) {
    QImage half(400, 300, QImage::Format_RGBA64);
    half.fill(QColor(255, 0, 0, 128));
    ASSERT_TRUE(half.save(dir.filePath("half.png")));
    ASSERT_EQ(QImage(dir.filePath("half.png")).format(), QImage::Format_RGBA64) << "a 16-bit file";
    const auto picture =
        File(oxel::project::ImageAsset::Create(dir.filePath("half.png").toStdWString()), nullptr, "Half");
    Results results;
    auto worker = MakeWorker(0);
    worker->LoadAssetThumbnail(picture, {60, 60}, results.Callback());
    ASSERT_TRUE(results.WaitFor(1));
    const QColor seen = results.At(0).image.pixelColor(30, 30);
    EXPECT_NEAR(seen.alpha(), 128, 2);
    EXPECT_EQ(seen.red(), 255);
}

TEST_F(WorkerTest, ThumbnailsOfVideoSoundAndPicturesWithTheCacheAndSoundRegistration) {
    const QString wavPath = dir.filePath("tone.wav");
    mediatest::WriteWav(wavPath.toStdString());
    const auto tone = File(project->Media().CreateMediaAsset(wavPath.toStdWString()), nullptr, "Tone");
    QImage wide(8, 4, QImage::Format_ARGB32);
    wide.fill(QColor(0, 0, 255));
    wide.save(dir.filePath("wide.png"));
    const auto widePicture =
        File(oxel::project::ImageAsset::Create(dir.filePath("wide.png").toStdWString()), nullptr, "Wide");

    Results results;
    auto worker = MakeWorker(1);
    const QString cache = worker->CachePath();
    ASSERT_FALSE(cache.isEmpty());
    EXPECT_TRUE(cache.startsWith(QDir::tempPath() + "/"));
    worker->LoadAssetThumbnail(clip, {60, 60}, results.Callback());
    worker->LoadAssetThumbnail(tone, {60, 60}, results.Callback());
    worker->LoadAssetThumbnail(widePicture, {60, 60}, results.Callback());
    worker->LoadAssetThumbnail(plane, {60, 60}, results.Callback()); // no outcome
    worker->LoadAssetThumbnail(still, {60, 60}, results.Callback());
    ASSERT_TRUE(results.WaitFor(4));
    const auto first = results.At(0);
    EXPECT_EQ(first.id, clip->ID());
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.frameCode, 0);
    EXPECT_EQ(first.image.size(), QSize(60, 60));
    EXPECT_TRUE(QFileInfo::exists(worker->CacheFile(clip->ID())));
    const auto sound = results.At(1);
    EXPECT_EQ(sound.frameCode, 1);
    EXPECT_EQ(sound.image, worker->AudioImage());
    EXPECT_EQ(registered, std::vector<KtID>{tone->ID()}) << "only the asset with sound";
    EXPECT_EQ(results.At(2).image.pixelColor(30, 30), QColor(0, 0, 255));
    EXPECT_EQ(results.At(3).id, still->ID()) << "a plane gets no callback";

    // Again (an undo brought the rows back): from the cache file, without registering again.
    QImage marker(60, 60, QImage::Format_ARGB32);
    marker.fill(QColor(1, 2, 3));
    marker.save(worker->CacheFile(clip->ID()));
    worker->LoadAssetThumbnail(clip, {60, 60}, results.Callback());
    worker->LoadAssetThumbnail(tone, {60, 60}, results.Callback());
    ASSERT_TRUE(results.WaitFor(6));
    EXPECT_EQ(results.At(4).image.pixelColor(5, 5), QColor(1, 2, 3)) << "read from the cache";
    EXPECT_EQ(registered.size(), 2u) << "a sound file has no cache picture: it is read and registered again";

    // A dirty asset bypasses its cache file and is clean afterwards.
    clip->SetDirty(true);
    worker->LoadAssetThumbnail(clip, {60, 60}, results.Callback());
    ASSERT_TRUE(results.WaitFor(7));
    EXPECT_NE(results.At(6).image.pixelColor(5, 5), QColor(1, 2, 3));
    EXPECT_FALSE(clip->IsDirty());

    // The reload tasks use no cache and register nothing.
    const std::size_t before = registered.size();
    worker->LoadMediaFrame(clip, 0, {60, 60}, results.Callback());
    worker->LoadMediaFrame(clip, 99, {60, 60}, results.Callback());
    worker->LoadMediaFrame(clip, 0, QSize(), results.Callback());
    ASSERT_TRUE(results.WaitFor(10));
    EXPECT_EQ(results.At(7).frameCode, 0);
    EXPECT_EQ(results.At(8).frameCode, 8) << "a frame outside the media";
    EXPECT_EQ(results.At(9).image.size(), QSize(16, 16)) << "an empty box gives the frame itself";
    EXPECT_EQ(registered.size(), before);

    worker.reset();
    EXPECT_FALSE(QFileInfo::exists(cache)) << "the cache folder goes with the worker";
}

TEST_F(WorkerTest, TasksNotStartedAreDroppedAtDestruction) {
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    auto worker = MakeWorker(1);
    // The first task holds the thread until the owner has started destroying the worker.
    worker->LoadAssetThumbnail(clip, {60, 60}, [&](const KtID&, int, int, QImage) {
        ++calls;
        while (!released)
            QThread::msleep(1);
    });
    for (int i = 0; i < 20; ++i)
        worker->LoadAssetThumbnail(clip, {60, 60}, [&](const KtID&, int, int, QImage) { ++calls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.load() == 1; }, 10000));
    std::thread release([&] {
        QThread::msleep(100);
        released = true;
    });
    worker.reset();
    release.join();
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(WorkerTest, NoCacheFileAnywhereWhenTheCacheFolderCannotBeMade) {
    const QString blocker = dir.filePath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", blocker.toLocal8Bit());
    Results results;
    auto worker = MakeWorker(1);
    qputenv("TMPDIR", oldTmp);
    EXPECT_TRUE(worker->CachePath().isEmpty());
    EXPECT_TRUE(worker->CacheFile(clip->ID()).isEmpty());
    const QStringList before = QDir::current().entryList(QDir::Files);
    worker->LoadAssetThumbnail(clip, {60, 60}, results.Callback());
    worker->LoadAssetThumbnail(still, {60, 60}, results.Callback());
    ASSERT_TRUE(results.WaitFor(2));
    EXPECT_EQ(results.At(0).frameCode, 0);
    EXPECT_EQ(results.At(1).frameCode, 0);
    EXPECT_EQ(QDir::current().entryList(QDir::Files), before) << "nothing written in the working folder";
    worker.reset();
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST_F(WorkerTest, UnreadablePicturesAndMissingImagesReportTheirCodes) {
    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a png");
    file.close();
    const auto bad = File(oxel::project::ImageAsset::Create(broken.toStdWString()), nullptr, "Bad");
    const auto gone =
        File(oxel::project::ImageAsset::Create(dir.filePath("gone.png").toStdWString()), nullptr, "Gone");
    Results results;
    auto worker = MakeWorker(0);
    EXPECT_TRUE(worker->CachePath().isEmpty());
    worker->LoadAssetThumbnail(bad, {60, 60}, results.Callback());
    worker->LoadImageThumbnail(gone, {60, 60}, results.Callback());
    ASSERT_TRUE(results.WaitFor(2));
    EXPECT_EQ(results.At(0).status, 0);
    EXPECT_EQ(results.At(0).frameCode, 10);
    EXPECT_EQ(results.At(0).image, worker->OfflineImage());
    EXPECT_EQ(results.At(1).status, 9);
}

} // namespace

namespace {

// A program's media tree in a process of its own: it makes its cache folder, says where, and waits
// for the test to kill it (or for the test to go).
TEST(ThumbnailCacheChild, DISABLED_MakesItsFolderAndWaits) {
    MediaActiveObject worker(nullptr, 1);
    std::printf("folder %s\n", qPrintable(worker.CachePath()));
    std::fflush(stdout);
    const pid_t parent = ::getppid();
    for (int i = 0; i < 600 && ::getppid() == parent; ++i)
        QThread::msleep(100);
}

struct CacheChild {
    std::unique_ptr<apptest::ChildProgram> program;
    QString folder;
};

CacheChild StartCacheChild(const QString& temp, const QString& output) {
    CacheChild child;
    QDir().mkpath(output);
    child.program = apptest::StartChildTest("ThumbnailCacheChild.DISABLED_MakesItsFolderAndWaits",
                                            {{"TMPDIR", temp.toStdString()}}, output.toStdString());
    // After the test framework's own lines.
    const auto said = [&] { return child.program->Output(); };
    // What the child printed is read below whether or not it came in time; a missing line fails there.
    (void)QTest::qWaitFor([&] { return said().find("folder ") != std::string::npos; }, 30000);
    const std::string text = said();
    const std::size_t at = text.find("folder ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos)
        child.folder = QString::fromStdString(text.substr(at + 7, text.find('\n', at) - at - 7));
    return child;
}

} // namespace

// The thumbnails show what the user's media hold: their folder is the user's alone. A run that was
// killed leaves its folder; the next start removes it, and only such folders: not one of a run that
// still goes on (another instance, or this one), not another program's folder of the same kind of
// name, not a folder of another name that holds a file like the marker.
TEST_F(WorkerTest, CacheFoldersAreTheUsersAloneAndThoseOfEndedRunsGoAtTheNextStart) {
    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toLocal8Bit());
    auto worker = MakeWorker(1);
    const QString mine = worker->CachePath();
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_EQ(QFileInfo(mine).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                               QFileDevice::ExeOther | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(mine + MediaActiveObject::CacheMarkerName()).isFile());

    CacheChild killed = StartCacheChild(temp, dir.filePath("killed"));
    CacheChild live = StartCacheChild(temp, dir.filePath("live"));
    ASSERT_FALSE(killed.folder.isEmpty()) << killed.program->Errors();
    ASSERT_FALSE(live.folder.isEmpty()) << live.program->Errors();
    QImage thumbnail(4, 4, QImage::Format_ARGB32);
    thumbnail.fill(Qt::red);
    ASSERT_TRUE(thumbnail.save(killed.folder + KtID::Generate().ToStdString().c_str() + QString(".png")));
    ::kill(killed.program->Pid(), SIGKILL);
    ASSERT_TRUE(killed.program->Wait(10000).has_value());
    ASSERT_TRUE(QFileInfo(killed.folder).isDir()) << "a killed run leaves its folder";

    // Another program's folder named by a GUID, and one of ours in name only.
    const QString otherProgram = temp + "/" + QString::fromStdString(KtID::Generate().ToStdString());
    ASSERT_TRUE(QDir().mkpath(otherProgram));
    const QString otherName = temp + "/thumbnails-not-a-guid";
    ASSERT_TRUE(QDir().mkpath(otherName));
    QFile::copy(killed.folder + MediaActiveObject::CacheMarkerName(),
                otherName + "/" + MediaActiveObject::CacheMarkerName());

    EXPECT_EQ(MediaActiveObject::RemoveAbandonedCacheFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(killed.folder));
    EXPECT_TRUE(QFileInfo(live.folder).isDir());
    EXPECT_TRUE(QFileInfo(mine).isDir());
    EXPECT_TRUE(QFileInfo(otherProgram).isDir());
    EXPECT_TRUE(QFileInfo(otherName).isDir());

    ::kill(live.program->Pid(), SIGKILL);
    ASSERT_TRUE(live.program->Wait(10000).has_value());
    worker.reset();
    EXPECT_EQ(MediaActiveObject::RemoveAbandonedCacheFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(live.folder));
    EXPECT_TRUE(QFileInfo(otherProgram).isDir());
    EXPECT_TRUE(QFileInfo(otherName).isDir());
    qputenv("TMPDIR", oldTmp);
}
