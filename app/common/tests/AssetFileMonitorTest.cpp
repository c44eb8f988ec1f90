// The asset file monitor over a temporary folder of real files: fingerprints, what Refresh reports
// and marks after files were touched, deleted or added behind the program's back (with and
// without "AutoSleepWakeAssets"), the stills' files watched while the program is in front, particle
// effects told to re-read, and, through the real render engine, a changed picture on screen after
// Refresh.

#include "RecordingMainWindow.h"
#include "SettingsSandbox.h"
#include "TestMediaFiles.h"

#include <common/application/OxelApplication.h>
#include <common/document/AssetFileMonitor.h>
#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/FrameSnapshot.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/testing/LayerTestSupport.h>

#include <QDateTime>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;
using Lines = std::vector<std::string>;

namespace {

// A 3D effect that counts the times it was told its data changed.
class CountingEffect : public layertest::FakeEffect {
public:
    void DataChanged() override { ++changes; }
    int changes = 0;
};

// Moves the file's modification time, as an outside program that rewrites it would.
void Touch(const QString& path, int seconds) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(seconds),
                                 QFileDevice::FileModificationTime));
}

class AssetFileMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        document->SetMainWindow(&window);
        document->SetProject(project);
        window.Name(shot->ID(), "Shot");
        project->Assets().AddAsset(shot);
    }
    void TearDown() override {
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }

    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // An image of a file (written when colour is given) placed on the composition.
    project::ImageAssetPtr Still(const QString& name, const std::string& label, QColor colour = Qt::red) {
        if (colour.isValid()) {
            EXPECT_TRUE(mediafiles::WriteImage(Path(name), colour, 64, 36));
        }
        const auto still = project::ImageAsset::Create(Path(name).toStdWString());
        Place(still, label);
        return still;
    }
    project::MediaAssetPtr Clip(const QString& name, const std::string& label) {
        mediafiles::WriteClip(Path(name));
        const auto clip = project->Media().CreateMediaAsset(Path(name).toStdWString());
        EXPECT_EQ(clip->MediaFileStatus(), project::MediaAsset::Ok);
        Place(clip, label);
        return clip;
    }
    void Place(const project::AssetPtr& asset, const std::string& label) {
        project->Assets().AddAsset(asset);
        window.Name(asset->ID(), label);
        const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
        layer->SetParentComposition(shot);
        layer->SetEndFrame(50);
        shot->AddLayer(layer);
        asset->AddInstance(layer);
    }

    apptest::SettingsSandbox sandbox;
    QTemporaryDir folder;
    recording::RecordingMainWindow window;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 50);
    AssetFileMonitor monitor;
};

} // namespace

TEST_F(AssetFileMonitorTest, AFingerprintFollowsPathTimeAndSize) {
    EXPECT_TRUE(FileFingerprint("").isEmpty());
    EXPECT_TRUE(FileFingerprint(Path("absent.png")).isEmpty());

    const QString path = Path("still.png");
    ASSERT_TRUE(mediafiles::WriteImage(path, Qt::red));
    const QByteArray first = FileFingerprint(path);
    EXPECT_EQ(first.size(), 32);
    EXPECT_EQ(first, first.toLower());
    EXPECT_EQ(QByteArray::fromHex(first).toHex(), first) << "hexadecimal";
    // Replaced by a file of the same size and time: the same. Touched: another.
    const QDateTime time = QFileInfo(path).lastModified();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(FileFingerprint(path), first);
    Touch(path, 5);
    EXPECT_NE(FileFingerprint(path), first);

    // Names that differ only in characters outside ASCII stay apart.
    const QString a = Path(QString::fromUtf8("\xc3\xa4.png"));
    const QString o = Path(QString::fromUtf8("\xc3\xb6.png"));
    ASSERT_TRUE(mediafiles::WriteImage(a, Qt::red));
    ASSERT_TRUE(QFile::copy(a, o));
    {
        QFile file(o);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(a).lastModified(), QFileDevice::FileModificationTime));
    }
    EXPECT_NE(FileFingerprint(a), FileFingerprint(o));
}

TEST_F(AssetFileMonitorTest, RefreshReportsTheImagesWhoseFilesChangedWentOrCame) {
    const auto same = Still("same.png", "same");
    const auto touched = Still("touched.png", "touched");
    const auto deleted = Still("deleted.png", "deleted");
    monitor.Snapshot(*project);
    const auto added = Still("added.png", "added");
    ASSERT_EQ(touched->Width(), 64);
    // Written anew at another size.
    ASSERT_TRUE(mediafiles::WriteImage(Path("touched.png"), Qt::green, 96, 54));
    Touch(Path("touched.png"), 10);
    ASSERT_TRUE(QFile::remove(Path("deleted.png")));

    monitor.Refresh(project, *document);
    EXPECT_EQ(touched->Width(), 96) << "the size is the new file's";
    EXPECT_EQ(touched->Height(), 54);
    EXPECT_EQ(window.lines,
              (Lines{"composition Shot: 1402 touched field 2502", "composition Shot: 1402 deleted field 2502",
                     "composition Shot: 1402 added field 2502"}));
    EXPECT_FALSE(same->IsDirty());
    EXPECT_TRUE(touched->IsDirty());
    EXPECT_TRUE(deleted->IsDirty());
    EXPECT_FALSE(added->IsDirty()) << "without AutoSleepWakeAssets a new file is only reported";

    // Nothing changed since: only the assets still marked dirty and online are reported again.
    window.lines.clear();
    touched->SetDirty(false);
    deleted->SetDirty(false);
    monitor.Snapshot(*project);
    monitor.Refresh(project, *document);
    EXPECT_TRUE(window.lines.empty()) << window.lines.front();

    // Cleared, every file counts as new.
    monitor.Clear();
    monitor.Refresh(project, *document);
    EXPECT_EQ(window.lines.size(), 4u);
}

// While the program is in front the stills' files are watched: a change is reported once it has
// settled, to the media panel and to whoever shows the still, and only for the still whose file
// changed; a still written anew takes the new file's size, and one whose file went is offline until
// it is back. Paused, or while the document exports, nothing is looked at until the pause or the
// export ends.
TEST_F(AssetFileMonitorTest, WatchedStillsAreReportedWhenTheirFilesChangeWhileTheProgramIsInFront) {
    const auto watchedStill = Still("watched.png", "watched");
    const auto otherStill = Still("other.png", "other");
    monitor.Watch(project, document);
    const auto reported = [&](const Lines& expected) {
        const bool seen = QTest::qWaitFor([&] { return window.lines == expected; }, 5000);
        // Nothing more comes after it.
        QTest::qWait(AssetFileMonitor::kSettleMs * 2);
        return seen && window.lines == expected;
    };
    const auto quiet = [&] {
        QTest::qWait(AssetFileMonitor::kSettleMs * 3);
        return window.lines.empty();
    };
    const Lines watched{"media 1402 watched field 2501", "composition Shot: 1402 watched field 2502"};
    const Lines other{"media 1402 other field 2501", "composition Shot: 1402 other field 2502"};

    Touch(Path("watched.png"), 10);
    EXPECT_TRUE(reported(watched)) << (window.lines.empty() ? "nothing" : window.lines.front());
    window.lines.clear();
    // Written anew under the same name, as a program that saves to a new file and renames it does,
    // at another size.
    ASSERT_EQ(otherStill->Width(), 64);
    ASSERT_TRUE(QFile::remove(Path("other.png")));
    ASSERT_TRUE(mediafiles::WriteImage(Path("other.png"), Qt::blue, 128, 72));
    Touch(Path("other.png"), 20);
    EXPECT_TRUE(reported(other));
    EXPECT_EQ(otherStill->Width(), 128);
    EXPECT_EQ(otherStill->Height(), 72);

    // Gone, and back.
    window.lines.clear();
    ASSERT_TRUE(QFile::rename(Path("watched.png"), Path("away.png")));
    EXPECT_TRUE(reported(watched));
    EXPECT_EQ(watchedStill->Status(), project::ImageAsset::Missing);
    window.lines.clear();
    ASSERT_TRUE(QFile::rename(Path("away.png"), Path("watched.png")));
    EXPECT_TRUE(reported(watched));
    EXPECT_EQ(watchedStill->Status(), project::ImageAsset::Ok);

    window.lines.clear();
    monitor.PauseWatching(true);
    Touch(Path("watched.png"), 30);
    EXPECT_TRUE(quiet());
    monitor.PauseWatching(false);
    EXPECT_TRUE(reported(watched));

    window.lines.clear();
    document->SetExporting(true);
    Touch(Path("other.png"), 40);
    EXPECT_TRUE(quiet());
    document->SetExporting(false);
    EXPECT_TRUE(reported(other));

    window.lines.clear();
    monitor.Clear();
    Touch(Path("watched.png"), 50);
    EXPECT_TRUE(quiet()) << "a closed project is not watched";
}

TEST_F(AssetFileMonitorTest, MediaFilesAreComparedOnlyWithAutoSleepWakeAssets) {
    const auto clip = Clip("clip.avi", "clip");
    const auto lost = Still("lost.png", "lost", QColor());
    for (const bool wake : {false, true}) {
        SCOPED_TRACE(wake);
        SetAutoSleepWakeAssets(wake);
        clip->SetDirty(false);
        lost->SetDirty(false);
        window.lines.clear();
        monitor.Clear();
        monitor.Snapshot(*project);
        Touch(Path("clip.avi"), 10);
        monitor.Refresh(project, *document);
        EXPECT_EQ(clip->IsDirty(), wake);
        // An image whose file was missing at the snapshot is marked for a new look.
        EXPECT_EQ(lost->IsDirty(), wake);
        EXPECT_EQ(window.lines, wake ? Lines{"composition Shot: 1401 clip field 2502"} : Lines{});
    }
}

TEST_F(AssetFileMonitorTest, ParticleEffectsAreToldToReadTheirFilesAgain) {
    const auto effect = std::make_shared<CountingEffect>();
    const auto other = std::make_shared<CountingEffect>();
    const auto layer = project::Effect3DLayer::Create(effect, L"Sparks");
    shot->AddLayer(layer);
    const auto nested =
        project::CompositionAsset::Create(L"Nested", project::AudioVideoSettings::Preset_None, 50);
    nested->AddLayer(project::Effect3DLayer::Create(other, L"Smoke"));
    project->Assets().AddAsset(nested);
    Still("still.png", "still");

    monitor.Snapshot(*project);
    monitor.Refresh(project, *document);
    EXPECT_EQ(effect->changes, 1);
    EXPECT_EQ(other->changes, 1);
}

// Through the real render engine: the image's pixels are cached by file, so a picture changed
// behind the program's back shows only once Refresh has dropped them, which it does in the
// program's render context whatever context was current before.
TEST_F(AssetFileMonitorTest, AChangedPictureShowsAfterRefresh) {
    const std::shared_ptr<OxelRenderContext> context = document->GetRenderContext();
    context->MakeCurrent();
    shot->Settings().SetWidth(64);
    shot->Settings().SetHeight(36);
    shot->Settings().SetFrameRate(25);
    Still("picture.png", "picture", Qt::red);
    document->SetGlaro(MakeEngine(context, project, document->GetFontCache(), L"", false));
    const auto centre = [&](const char* name) {
        const QString file = Path(name);
        EXPECT_TRUE(SnapshotCompositionFrame(file, shot, *document->GetGlaro()));
        const QImage image(file, "png");
        return image.isNull() ? QColor() : image.pixelColor(32, 18);
    };
    EXPECT_EQ(centre("before.png"), QColor(Qt::red));

    monitor.Snapshot(*project);
    ASSERT_TRUE(mediafiles::WriteImage(Path("picture.png"), Qt::blue, 64, 36));
    Touch(Path("picture.png"), 10);
    context->MakeCurrent();
    EXPECT_EQ(centre("cached.png"), QColor(Qt::blue)) << "a picture cached of the old file is never used";

    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext elsewhere;
    ASSERT_TRUE(elsewhere.create());
    ASSERT_TRUE(elsewhere.makeCurrent(&surface));
    monitor.Refresh(project, *document);
    EXPECT_EQ(QOpenGLContext::currentContext(), context->Context());
    EXPECT_EQ(centre("after.png"), QColor(Qt::blue));

    context->MakeCurrent();
    document->SetGlaro(nullptr);
    context->MakeCurrent();
}
