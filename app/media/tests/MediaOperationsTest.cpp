// The media model's operations: importing, duplicating, creating and making composite shots,
// the edits that push only what changes, the video-memory warning and reloading.

#include "MediaTestFixture.h"

#include <media/MediaImport.h>

#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/FrameSnapshot.h>
#include <model/ApplicationMessage.h>
#include <settings/ApplicationSettings.h>

#include <glaro/Glaro.h>
#include <project/MediaVideoStream.h>
#include <project/testing/ThrownMessage.h>

#include <QDir>
#include <QDropEvent>
#include <QMimeData>

using namespace mediatestkit;
using oxel::project::ThrownMessage;

namespace {

class MediaOperationsTest : public MediaFixture {
protected:
    ~MediaOperationsTest() override {
        // Only some tests create an engine. Where there is one, it is released with its context
        // current, since GL objects can be freed only in a current context. This destructor runs
        // before the fixture's, so the document is still there.
        if (document->GetGlaro()) {
            document->GetRenderContext()->MakeCurrent();
            document->SetGlaro(nullptr);
        }
    }
    // A real render engine; the warnings it causes are written down by the fixture.
    void WithEngine() {
        const auto context = document->GetRenderContext();
        // The engine is built on the render context, which has to be current on this thread before
        // any GL call is made.
        context->MakeCurrent();
        document->SetGlaro(MakeEngine(context, project, document->GetFontCache(),
                                      GetGlobalOptionsRegistryKey().toStdWString(), false));
    }
    // A record with the fields that the tests vary. Whatever is not set here keeps the default of
    // CompositionAssetInfo.
    static CompositionAssetInfo Record(int width, int height, double rate, int duration) {
        CompositionAssetInfo info;
        info.name = L"Made";
        info.width = width;
        info.height = height;
        info.frameRate = rate;
        info.duration = duration;
        return info;
    }
    QString Write(const QString& name) {
        const QString path = dir.filePath(name);
        // The content is PNG whatever suffix the name has, so "c.JPG" holds PNG data. The pixels
        // are left unset, as nothing here looks at them.
        QImage(4, 4, QImage::Format_ARGB32).save(path, "png");
        return path;
    }
};

} // namespace

TEST_F(MediaOperationsTest, ImportedFilesAreOneStepAndTheFirstIsAnswered) {
    const QString first = Write("a.PNG");
    // Only a path: no such file is written, which makes it the unreadable one in the middle of the
    // import.
    const QString second = dir.filePath("b.mov");
    const QString third = Write("c.JPG");
    const KtID answer = MediaModel::AddNewMedia(model, g, {first, second, third});
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Add New Media");
    const auto& all = project->Assets().All();
    // The fixture's project starts with four assets, at indices 0 to 3, so the three imports take
    // 4, 5 and 6 in the order of the paths, and the answer is the ID at index 4.
    ASSERT_EQ(all.Count(), 7u);
    EXPECT_EQ(answer, all[4]->ID());
    EXPECT_EQ(all[4]->Type(), project::AssetType::ImageAsset);
    EXPECT_EQ(all[5]->Type(), project::AssetType::MediaAsset)
        << "a file that cannot be read is still an asset";
    EXPECT_EQ(all[6]->Type(), project::AssetType::ImageAsset);
    EXPECT_EQ(all[6]->ParentFolderID(), g->ID());
    // One undo removes all three imports, from seven assets back to four.
    Processor().Undo();
    EXPECT_EQ(project->Assets().All().Count(), 4u);

    EXPECT_TRUE(MediaModel::AddNewMedia(model, nullptr, {}).IsNull());
    // An undone command stays on the stack for redo, so the count is still 1 from the first
    // import; a step for the empty one would change what the stack holds.
    EXPECT_EQ(Stack().count(), 1) << "an empty import leaves no step";
}

TEST_F(MediaOperationsTest, TheAcceptedSuffixesAndTheDropTest) {
    struct Case {
        const char* path;
        bool accepted;
    };
    // Mixed and upper case are accepted alike ("b.Mts", "g.TS"), and a name without a suffix is
    // refused.
    for (const Case c : {Case{"a.avi", true}, Case{"b.Mts", true}, Case{"c.WMV", true}, Case{"d.jpe", false},
                         Case{"e.webp", false}, Case{"f", false}, Case{"g.TS", true}, Case{"h.wmv", true},
                         Case{"i.mkv", false}, Case{"j.flac", false}})
        EXPECT_EQ(IsAcceptedMediaFile(c.path), c.accepted) << c.path;
    // The kinds the import dialog offers, the transport streams under ".ts" among them.
    EXPECT_EQ(AcceptedMediaSuffixes().size(), 24);
    for (const QString& suffix : AcceptedMediaSuffixes())
        EXPECT_TRUE(IsAcceptedMediaFile("x." + suffix.toLower())) << suffix.toStdString();
    EXPECT_TRUE(MediaTreeMimeType().startsWith("application/oxel-media-tree-"));

    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(dir.filePath("x.avi"))});
    // The event stores only a pointer to the mime data, so each QMimeData is declared before the
    // event that uses it and lives longer.
    QDropEvent withUrls(QPointF(1, 1), Qt::MoveAction | Qt::CopyAction, &urls, Qt::LeftButton,
                        Qt::NoModifier);
    EXPECT_TRUE(CanDropMedia(nullptr, &withUrls));
    // Move and copy are both offered, and for files the test settles on copy.
    EXPECT_EQ(withUrls.dropAction(), Qt::CopyAction);
    QMimeData items;
    items.setData(MediaTreeMimeType(), "<MediaData/>");
    QDropEvent withItems(QPointF(1, 1), Qt::MoveAction, &items, Qt::LeftButton, Qt::NoModifier);
    // The tree's own data is accepted although this event offers only a move.
    EXPECT_TRUE(CanDropMedia(nullptr, &withItems));
    QMimeData text;
    text.setText("hello");
    QDropEvent withText(QPointF(1, 1), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(CanDropMedia(nullptr, &withText));
}

TEST_F(MediaOperationsTest, DuplicatesLandBesideTheirOriginals) {
    kcore::KtList<KtID> created;
    // G is copied first and its copy lands in F. When F is copied next it already holds two
    // folders, which is why the copy of F has two as well.
    MediaModel::DuplicateItems(model, {g, f}, {still}, created);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Duplicate items");
    ASSERT_EQ(f->Folders().Count(), 2u);
    const project::BinFolderPtr gCopy = f->Folders().Back();
    EXPECT_EQ(gCopy->Name(), L"G");
    EXPECT_NE(gCopy->ID(), g->ID());
    const project::BinFolderPtr fCopy = Root().Folders().Back();
    EXPECT_EQ(fCopy->Name(), L"F");
    // The copy of F holds copies of its still and of G (with G's own copy of the plane).
    ASSERT_EQ(fCopy->Folders().Count(), 2u);
    // The folder keeps weak references to its assets, hence the lock. The clone is the last entry
    // of F, the folder of its original.
    const project::AssetPtr stillClone = f->Assets().Back().lock();
    EXPECT_NE(stillClone, still);
    EXPECT_EQ(stillClone->Name(), still->Name());
    ASSERT_EQ(created.Count(), 2u + fCopy->FindIDsIntoFolder().Count() + 1u);
    // The IDs are answered in the order of the work: the copy of G comes first, and the clone of
    // the still, an asset given beside the folders, comes last.
    EXPECT_EQ(created[0], gCopy->ID());
    EXPECT_EQ(created.Back(), stillClone->ID());
    // Folders and assets were copied in a single step, so one undo restores all three counts.
    Processor().Undo();
    EXPECT_EQ(f->Folders().Count(), 1u);
    EXPECT_EQ(Root().Folders().Count(), 1u);
    EXPECT_EQ(project->Assets().All().Count(), 4u);
}

TEST_F(MediaOperationsTest, DuplicatingAFolderCopiesItsAssetsBeforeItsSubFolders) {
    const auto second =
        File(project::SolidAsset::Create(L"Second", {0, 0, 0, 1}, 4, 4, project::PAR_Square), f, "Second");
    // Filing the asset and telling the model are separate here; this puts the new plane into the
    // model's cache.
    model->NotifyInserted(DataTypeSolidAsset, second->ID(), QVariant::fromValue(project::AssetPtr(second)));
    {
        ScopedTransaction transaction("Copy");
        DuplicateFolder(model, nullptr, f);
        QUndoCommand* open = Processor().OpenTransaction();
        std::vector<QString> texts;
        // The child commands are read while the transaction is open; it ends with the block that
        // holds it.
        for (int i = 0; i < oxel::ui::common::ChildCount(open); ++i)
            texts.push_back(oxel::ui::common::ChildAt(open, i)->text());
        // Each folder is inserted before anything that goes into it. Within F its own assets come
        // before G, the reverse of the order in which CollectFolderAssets lists them.
        EXPECT_EQ(texts, (std::vector<QString>{"Insert Folder ('F')", "Insert Asset ('still.png')",
                                               "Insert Asset ('Second')", "Insert Folder ('G')",
                                               "Insert Asset ('Plane')"}));
    }
}

TEST_F(MediaOperationsTest, PlanesAndCompositeShotsAreMadeFromTheirRecords) {
    const SolidAssetInfo planeInfo{2, L"Backdrop", {0.5f, 0.5f, 0.5f, 1}, 320, 200, project::PAR_PAL};
    const KtID planeId = MediaModel::CreatePlane(model, planeInfo, f);
    // Looking the answered ID up in the model shows that the new plane has reached the model's
    // cache as well as the project.
    const auto made = std::dynamic_pointer_cast<project::SolidAsset>(model->GetAsset(planeId));
    ASSERT_TRUE(made);
    EXPECT_TRUE(planeInfo.Matches(*made));
    EXPECT_EQ(made->ParentFolderID(), f->ID());

    // The record has no audio rate set, so the sequence is given an unusual one first: finding
    // 44100 in the new shot shows that it was taken from there.
    sequence->Settings().SetAudioSampleRate(project::AudioSamplingRate(44100));
    CompositionAssetInfo info = Record(640, 360, 30, 90);
    // Two fields beyond those that Record fills, so that Matches also covers the fog and motion
    // blur settings.
    info.fogDensity = 0.25f;
    info.motionBlurEnabled = true;
    const KtID shotId = MediaModel::CreateComposition(model, info, nullptr, false);
    const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(model->GetAsset(shotId));
    ASSERT_TRUE(composition);
    EXPECT_TRUE(info.Matches(*composition));
    EXPECT_EQ(composition->Settings().AudioSampleRate(), project::AudioSamplingRate(44100));
    // The shot has its composition model as soon as it is created, without a further Populate.
    EXPECT_EQ(CompositionOf(model->GetCompositionModel(shotId)), composition);
    EXPECT_EQ(Stack().count(), 2);
}

TEST_F(MediaOperationsTest, AShotMadeFromAnAssetLastsAsLongAsTheAssetAtTheShotsRate) {
    const QString path = dir.filePath("long.avi");
    mediatest::MovieFixture movie;
    movie.container = "avi";
    mediatest::VideoFixture video;
    // 250 frames at 25 a second last ten seconds, and ten seconds at the new shot's rate of 30 are
    // 300 frames.
    video.frames = 250;
    movie.video = video;
    mediatest::WriteMovie(path.toStdString(), movie);
    const KtID longId = MediaModel::AddNewMedia(model, nullptr, {path});
    // Drops the step of the import, so that the loop can expect exactly one step in each round.
    Stack().clear();

    struct Case {
        const char* name;
        KtID source;
        int end;
    };
    // The video and the composite shot bring a length of their own, which is converted to 30
    // frames a second. An image has none, so its layer takes the 90 frames of the record.
    for (const Case& c : {Case{"video at 25 into 30", longId, 300}, Case{"image", still->ID(), 90},
                          Case{"composite shot", shot->ID(), 300}}) {
        const KtID made = MediaModel::MakeCompositeShot(model, Record(320, 240, 30, 90), g, c.source, false);
        ASSERT_EQ(Stack().count(), 1) << c.name;
        EXPECT_EQ(Stack().text(0), "Make Composite Shot");
        const auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(model->GetAsset(made));
        ASSERT_EQ(composition->Layers().Count(), 1u);
        const project::LayerPtr layer = composition->Layers().Front();
        EXPECT_EQ(layer->EndFrame(), c.end) << c.name;
        EXPECT_EQ(std::static_pointer_cast<project::AssetLayer>(layer)->AssetID(), c.source);
        // The link runs both ways: the layer names its asset, and the asset lists the layer among
        // its instances. The newest is at the back, because shots made in earlier rounds stay in
        // the project.
        EXPECT_EQ(model->GetAsset(c.source)->Instances().Back().lock(),
                  std::static_pointer_cast<project::AssetLayer>(layer));
        Stack().clear();
    }

    // With an unknown source the operation throws and has to leave no trace, neither a step on the
    // stack nor a new shot in the project, so the state is compared before and after.
    const std::string before = Snapshot();
    EXPECT_EQ(ThrownMessage([&] {
                  MediaModel::MakeCompositeShot(model, Record(8, 8, 25, 10), g, KtID::Generate(), false);
              }),
              "Unknown asset id");
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(MediaOperationsTest, EditsPushOnlyWhatChangesAndWarnOfLargeSizes) {
    // Filled from the plane's present values, so the first edit finds no difference and pushes
    // nothing.
    SolidAssetInfo same{
        2, plane->Name(), plane->Color(), plane->Width(), plane->Height(), plane->PixelAspectRatio()};
    MediaModel::EditPlane(model, plane->ID(), same);
    EXPECT_EQ(Stack().count(), 0);
    same.color = {0, 0, 1, 1};
    MediaModel::EditPlane(model, plane->ID(), same);
    ASSERT_EQ(Stack().count(), 1);
    // One changed field gives a step with one child command; the fields that stayed the same add
    // none.
    EXPECT_EQ(oxel::ui::common::ChildCount(Stack().command(0)), 1);
    EXPECT_EQ(plane->Color(), same.color);

    // The size warning concerns video memory, so the edits from here on run with a render engine
    // present.
    WithEngine();
    CompositionAssetInfo renamed;
    {
        const project::AudioVideoSettings& s = shot->Settings();
        // The name is the only field that differs. All the others are copied from the shot, since
        // a default left in the record would count as a further change.
        renamed.name = L"Other";
        renamed.duration = s.FrameCount();
        renamed.width = s.Width();
        renamed.height = s.Height();
        renamed.frameRate = s.FrameRate();
        renamed.pixelAspectRatio = s.PixelAspectRatio();
        renamed.pixelAspectValue = s.PixelAspectRatioValue();
        const project::CompositionRenderSettings& r = shot->RenderSettings();
        renamed.fogEnabled = r.FogEnabled();
        renamed.fogNearDistance = r.FogNearDistance();
        renamed.fogFarDistance = r.FogFarDistance();
        renamed.fogDensity = r.FogDensity();
        renamed.fogFalloff = r.FogFalloff();
        renamed.fogColor = r.FogColor();
        renamed.motionBlurEnabled = r.MotionBlurEnabled();
        renamed.shutterAngle = r.ShutterAngle();
        renamed.shutterPhase = r.ShutterPhase();
    }
    MediaModel::EditComposition(model, shot->ID(), renamed, true);
    EXPECT_EQ(Stack().count(), 2);
    // The check is switched on for this edit too, but the size has not changed and no warning
    // comes.
    EXPECT_TRUE(messages.empty());
    CompositionAssetInfo huge = renamed;
    // 65536 x 65536 is 4294967296 pixels, one more than an unsigned 32-bit number can hold, and 16
    // GiB at four bytes a pixel.
    huge.width = 65536;
    huge.height = 65536;
    MediaModel::EditComposition(model, shot->ID(), huge, true);
    // The warning does not take the edit back: the step stays on the stack and the shot keeps the
    // new size.
    EXPECT_EQ(Stack().count(), 3);
    EXPECT_EQ(shot->Width(), 65536) << "the check runs after the edit";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("65536 x 65536"), std::string::npos);
    // Marks the warning just recorded as an expected one for the fixture.
    expectedMessages = messages;
}

TEST_F(MediaOperationsTest, AReloadTellsTheBinAndEveryViewOfTheAsset) {
    // Forgets what the window recorded earlier, so that the lines compared below come from this
    // reload alone.
    window.lines.clear();
    MediaModel::ReloadAsset(model, plane);
    EXPECT_EQ(log, std::vector<std::string>{"changed 1403 Plane 2501 mode 1"});
    // The bin hears of field 2501, the views of field 2502. The plane is reported once for the
    // composite shot and once for the sequence.
    EXPECT_EQ(window.lines, (std::vector<std::string>{"composition Shot: 1403 Plane field 2502",
                                                      "sequence 1403 Plane field 2502"}));
    // A reload changes nothing in the project that could be undone, so it leaves no step.
    EXPECT_EQ(Stack().count(), 0);

    log.clear();
    // Cleared first, so that a set flag afterwards can only come from the reload.
    still->SetDirty(false);
    MediaModel::ReloadAsset(model, still);
    EXPECT_TRUE(still->IsDirty());
    EXPECT_EQ(log, std::vector<std::string>{"changed 1402 Still 2501 mode 1"});
}

TEST_F(MediaOperationsTest, SequencesFoldersAndPastedAssetsThroughTheImportHelpers) {
    const QString frames = dir.filePath("frames");
    mediatest::WriteImageSequence(frames.toStdString(), 3, 8, 8);
    // Still images carry no frame rate. The sequence is set to 12 before the import, and the
    // stream's 12.0 below shows that the rate came from there.
    sequence->Settings().SetFrameRate(12.0);
    const auto imported = std::dynamic_pointer_cast<project::MediaAsset>(
        AddImageSequence(model, g, QDir(frames).entryInfoList(QDir::Files, QDir::Name).front().filePath()));
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->IsImageSequence());
    ASSERT_TRUE(imported->VideoStream());
    EXPECT_DOUBLE_EQ(imported->VideoStream()->FrameRate(), 12.0);
    EXPECT_EQ(imported->ParentFolderID(), g->ID());

    const project::BinFolderPtr x = NewFolder(model, f, "X");
    EXPECT_EQ(x->Name(), L"X");
    EXPECT_EQ(f->Folders().Back(), x);
    // The new folder can be found through the model at once, so the helper informs the model as
    // well as the project.
    EXPECT_EQ(model->GetBinFolder(x->ID()), x);

    // A pasted asset the project still holds comes as a clone, one that it lost as itself.
    const auto gone = project::SolidAsset::Create(L"Gone", {0, 0, 0, 1}, 4, 4, project::PAR_Square);
    Stack().clear();
    // The answered IDs follow the order of the input. The plane is still in the project and gets a
    // new ID under the same name, while the other asset keeps its ID. Both arrive in one step.
    const kcore::KtList<KtID> ids = PasteAssets(model, nullptr, {plane, gone});
    ASSERT_EQ(ids.Count(), 2u);
    EXPECT_NE(ids[0], plane->ID());
    EXPECT_EQ(model->GetAsset(ids[0])->Name(), L"Plane");
    EXPECT_EQ(ids[1], gone->ID());
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(MediaOperationsTest, ReloadingAnImageMakesTheRenderEngineReadItsFileAgain) {
    WithEngine();
    const auto context = document->GetRenderContext();
    const auto screen =
        File(project::CompositionAsset::Create(L"Screen", project::AudioVideoSettings::Preset_None, 10),
             nullptr, "Screen");
    // The shot is made exactly as large as the picture, 64 by 36, so the pixel read at its centre
    // belongs to the picture.
    screen->Settings().SetWidth(64);
    screen->Settings().SetHeight(36);
    screen->Settings().SetFrameRate(25);
    const QString path = dir.filePath("picture.png");
    QImage picture(64, 36, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path, "png"));
    const auto image = File(project::ImageAsset::Create(path.toStdWString()), nullptr, "Picture");
    // The model must know the image, since ReloadAsset is called through the model further down.
    model->NotifyInserted(DataTypeImageAsset, image->ID(), QVariant::fromValue(project::AssetPtr(image)));
    // Frames 0 to 10 cover the shot's whole length, so the picture is present in whichever frame
    // is taken.
    Place(screen, image, "Screen/Picture", 0, 10);
    // Renders one frame of the shot to a file and reads back the pixel at (32, 18). A file that
    // cannot be read gives an invalid colour, which equals neither red nor blue. Each call uses
    // its own file name, so an earlier result cannot pass for a new one.
    const auto centre = [&](const char* name) {
        context->MakeCurrent();
        const QString file = dir.filePath(name);
        EXPECT_TRUE(SnapshotCompositionFrame(file, screen, *document->GetGlaro()));
        const QImage frame(file, "png");
        return frame.isNull() ? QColor() : frame.pixelColor(32, 18);
    };
    // The first rendering makes the engine read the red file, so it has met the old content before
    // the file is overwritten.
    EXPECT_EQ(centre("before.png"), QColor(Qt::red));
    picture.fill(Qt::blue);
    // The path stays the same and only the content changes, so the engine cannot tell the new
    // picture by its name.
    ASSERT_TRUE(picture.save(path, "png"));
    EXPECT_EQ(centre("cached.png"), QColor(Qt::blue)) << "a picture cached of the old file is never used";
    MediaModel::ReloadAsset(model, image);
    EXPECT_EQ(centre("after.png"), QColor(Qt::blue));
}
