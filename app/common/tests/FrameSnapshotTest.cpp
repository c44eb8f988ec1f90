// Frame snapshots through the real render engine on the program's render context: a 64 x 36
// composite shot with a red plane, in 8-bit and float projects, written as PNG files.

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <common/gl/EngineRecipe.h>
#include <common/gl/OxelRenderContext.h>
#include <common/lanes/FrameSnapshot.h>

#include <glaro/Glaro.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

// Gives each test a project with one composition of 64 x 36 pixels and 50 frames, a temporary
// folder for the files and the program's own document, whose render context the engine draws on. A
// test adds its planes, calls MakeEngine with a colour depth, takes a snapshot into the folder and
// reads the PNG back to compare pixels. SetUp makes the context current before anything else
// touches the engine, and TearDown lets the engine go before the project and the document it was
// made from.
class FrameSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        document->GetRenderContext()->MakeCurrent();
        composition->Settings().SetWidth(64);
        composition->Settings().SetHeight(36);
        composition->Settings().SetFrameRate(25);
        // The snapshot call takes no frame number. Frame 3 lies within the frames 0 to 50 that
        // AddRedPlane gives its layer.
        composition->SetCurrentTimeIndicator(3);
        project->Assets().AddAsset(composition);
    }
    void TearDown() override {
        // The engine goes first, while the context, project and font cache it was built on still
        // exist. The document belongs to the application and serves the next test too, so its
        // context is made current again.
        glaro.reset();
        document->GetRenderContext()->MakeCurrent();
    }

    void MakeEngine(project::BPC depth) {
        // The depth has to be in the settings before the engine is made from the project.
        project->Settings().SetColorBitDepth(depth);
        glaro = ui::common::MakeEngine(document->GetRenderContext(), project, document->GetFontCache(), L"",
                                       false);
    }

    // A red plane of that height over the composite shot's width, at the top of the picture.
    void AddRedPlane(int height) {
        auto solid = project::SolidAsset::Create(L"Red", {1, 0, 0, 1}, 64, height, project::PAR_Square);
        project->Assets().AddAsset(solid);
        auto layer = project::AssetLayer::Create(solid);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(50);
        // Up is positive y, from the centre of the picture.
        layer->Animation().SetStaticValue(project::keys::kPosition,
                                          kcore::matl::KtPoint3_32f(0, (36 - height) / 2.0f, 0));
        composition->AddLayer(layer);
    }

    QString File(const char* name) const { return QDir(folder.path()).filePath(QString::fromLatin1(name)); }

    // The rows of the PNG that are red and opaque, the others transparent black.
    static void ExpectRedRows(const QImage& image, int redRows) {
        // The size is checked first because the loops read fixed coordinates, which would be out
        // of range in a smaller picture.
        ASSERT_EQ(image.size(), QSize(64, 36));
        // Every row is read, but only each seventh column: 0, 7 and so on to 63, which takes in
        // both the left and the right edge.
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; x += 7) {
                const QRgb pixel = image.pixel(x, y);
                const QRgb expected = y < redRows ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0);
                // Stops at the first wrong pixel; otherwise a bad picture could report up to 360
                // of them.
                ASSERT_EQ(pixel, expected) << "at " << x << ", " << y;
            }
    }

    QTemporaryDir folder;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 50);
    // Declared last, so it is destroyed before the other members even if TearDown has not released
    // it.
    std::shared_ptr<glaro::Glaro> glaro;
};

TEST_F(FrameSnapshot, AFullFramePlaneGivesARedPngInEveryColourDepth) {
    AddRedPlane(36);
    for (const project::BPC depth : {project::BPC_8BitInteger, project::BPC_16BitFloat}) {
        SCOPED_TRACE(depth);
        MakeEngine(depth);
        const QString name = File(depth == project::BPC_8BitInteger ? "eight.png" : "float.png");
        ASSERT_TRUE(SnapshotCompositionFrame(name, composition, *glaro));
        const QImage image(name, "png");
        // The float project, too, must end up as 8 bits per channel in the file.
        EXPECT_EQ(image.format(), QImage::Format_ARGB32) << "an 8-bit PNG with alpha";
        ExpectRedRows(image, 36);
        // Releases this engine before the next round: the assignment in MakeEngine builds the new
        // one before it drops the old.
        glaro.reset();
    }
}

TEST_F(FrameSnapshot, TheTopRowOfTheFileIsTheTopOfThePicture) {
    // A plane of 18 rows is moved up by (36 - 18) / 2 = 9 and so covers rows 0 to 17. A picture
    // written upside down would be red in rows 18 to 35 instead.
    AddRedPlane(18);
    MakeEngine(project::BPC_8BitInteger);
    ASSERT_TRUE(SnapshotCompositionFrame(File("half.png"), composition, *glaro));
    ExpectRedRows(QImage(File("half.png"), "png"), 18);
}

TEST_F(FrameSnapshot, AFileThatCannotBeWrittenFailsAndTheNextSnapshotWorks) {
    AddRedPlane(36);
    MakeEngine(project::BPC_8BitInteger);
    // The folder "missing" does not exist, and the snapshot does not create it.
    EXPECT_FALSE(SnapshotCompositionFrame(File("missing/frame.png"), composition, *glaro));
    EXPECT_FALSE(QFile::exists(File("missing/frame.png")));
    // The export bracket was closed: another one opens and renders.
    ASSERT_TRUE(SnapshotCompositionFrame(File("again.png"), composition, *glaro));
    ExpectRedRows(QImage(File("again.png"), "png"), 36);
}

TEST_F(FrameSnapshot, ARenderTheEngineRefusesIsReportedAndFails) {
    MakeEngine(project::BPC_8BitInteger);
    // Wider than any texture the renderer can make.
    composition->Settings().SetWidth(40000);
    ::testing::internal::CaptureStdout();
    // The result is kept and checked only after the capture has ended, so that a failure message
    // is not swallowed by it.
    const bool written = SnapshotCompositionFrame(File("wide.png"), composition, *glaro);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    EXPECT_NE(log.find("Snapshot"), std::string::npos) << log;
    EXPECT_FALSE(QFile::exists(File("wide.png")));
}

TEST_F(FrameSnapshot, TheSequenceFrameIsTakenAtItsOwnSize) {
    MakeEngine(project::BPC_8BitInteger);
    const project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 25);
    // 48 x 20 differs from the composition's 64 x 36, so a snapshot taken at the wrong size shows.
    sequence->Settings().SetWidth(48);
    sequence->Settings().SetHeight(20);
    sequence->Settings().SetFrameRate(25);
    project->SetSequence(sequence);
    ASSERT_TRUE(SnapshotSequenceFrame(File("sequence.png"), sequence, *glaro));
    const QImage image(File("sequence.png"), "png");
    EXPECT_EQ(image.size(), QSize(48, 20));
    EXPECT_EQ(image.pixel(24, 10), qRgba(0, 0, 0, 0)) << "an empty sequence is transparent";
}

TEST(FrameImage, FourBytesBlueGreenRedAlphaAreWrittenTopRowFirst) {
    QTemporaryDir folder;
    // Two pixels on two rows: (10, 20, 30, 255) above (0, 0, 0, 0), in B, G, R, A order.
    const std::uint8_t pixels[] = {30, 20, 10, 255, 0, 0, 0, 0};
    const QString name = QDir(folder.path()).filePath(QStringLiteral("pixels.png"));
    // One pixel wide and two rows high: 4 bytes a pixel with no padding, 8 bytes in all.
    ASSERT_TRUE(SaveFrameImage(name, pixels, 1, 2));
    const QImage image(name, "png");
    EXPECT_EQ(image.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgba(0, 0, 0, 0));
    EXPECT_FALSE(
        SaveFrameImage(QDir(folder.path()).filePath(QStringLiteral("none/pixels.png")), pixels, 1, 2));
    // An empty picture is refused, with a null pointer and zero sizes.
    EXPECT_FALSE(SaveFrameImage(name, nullptr, 0, 0));
}

} // namespace
