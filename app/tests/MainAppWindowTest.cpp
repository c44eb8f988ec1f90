// The first form of the main window on a real X server: its frame, size, place and background,
// its registration for program messages, and the start project it hands to the real engines.

#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <MainAppWindow.h>
#include <common/ApplicationMessage.h>
#include <common/ApplicationSettings.h>
#include <common/FileMenuWidget.h>
#include <common/OxelApplication.h>
#include <common/OxelDocument.h>
#include <common/OxelRenderContext.h>
#include <common/WindowBorder.h>

#include <appmessages/AppMessages.h>
#include <glaro/Glaro.h>
#include <guardipc/GuardSharedBlock.h>
#include <project/AbstractExpressionEngine.h>
#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/PropertyValue.h>
#include <vimra/Vimra.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using oxel::ui::MainAppWindow;
using namespace oxel::ui::common;

namespace {

class MainAppWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = OxelApplication::Instance();
        document = app->GetDocument();
        SetApplicationMessageHandler([this](QMessageBox::Icon, QWidget*, const QString& text) {
            messages.push_back(text.toStdString());
        });
        std::string error;
        document->SetVimra(oxel::vimra::Vimra::Create(GetMediaCacheDB().toStdWString(),
                                                      GetMediaCacheFiles().toStdWString(), &error));
        ASSERT_NE(document->GetVimra(), nullptr) << error;
        document->SetGuardBlock(&block);
    }
    void TearDown() override {
        document->GetRenderContext()->MakeCurrent();
        document->SetProject(nullptr);
        document->SetGlaro(nullptr);
        document->SetVimra(nullptr);
        document->SetGuardBlock(nullptr);
        app->SetMainWindow(nullptr);
        SetApplicationMessageHandler({});
    }

    apptest::SettingsSandbox sandbox;
    OxelApplication* app = nullptr;
    std::shared_ptr<OxelDocument> document;
    guardipc::GuardSharedBlock block{};
    std::vector<std::string> messages;
};

} // namespace

TEST_F(MainAppWindowTest, AFramelessDarkWindowOfAtLeast1024By768CentredOnTheScreen) {
    MainAppWindow window;
    EXPECT_EQ(int(window.windowFlags()), 0x0800E801);
    EXPECT_EQ(window.minimumSize(), QSize(1024, 768));
    EXPECT_EQ(window.windowTitle(), "Lorvex");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window.pos(), QPoint((available.width() - 1024) / 2, (available.height() - 768) / 2));
    // No stored geometry: it opens maximised.
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(38, 38, 38));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(38, 38, 38));
}

TEST_F(MainAppWindowTest, AStoredGeometryWinsOverTheCentredPlace) {
    {
        QWidget earlier(nullptr, Qt::Window | Qt::FramelessWindowHint);
        earlier.setGeometry(40, 50, 1100, 800);
        QSettings().setValue("MainWindow/Geometry", earlier.saveGeometry());
    }
    MainAppWindow window;
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(window.geometry(), QRect(40, 50, 1100, 800));
}

TEST_F(MainAppWindowTest, ItsBorderStripsResizeItUnlessItIsMaximised) {
    {
        QWidget earlier(nullptr, Qt::Window | Qt::FramelessWindowHint);
        earlier.setGeometry(40, 200, 1200, 900);
        QSettings().setValue("MainWindow/Geometry", earlier.saveGeometry());
    }
    MainAppWindow window;
    const QList<WindowBorder*> strips = window.Borders();
    ASSERT_EQ(strips.size(), 4);
    EXPECT_EQ(strips[0]->Edge(), ZoneTop);
    EXPECT_EQ(strips[1]->Edge(), ZoneRight);
    EXPECT_EQ(strips[2]->Edge(), ZoneBottom);
    EXPECT_EQ(strips[3]->Edge(), ZoneLeft);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.geometry(), QRect(40, 200, 1200, 900));
    for (WindowBorder* strip : strips)
        EXPECT_TRUE(strip->isVisible());
    const QImage picture = window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(600, 1), QColor(64, 64, 64)) << "the top strip";
    EXPECT_EQ(picture.pixelColor(1, 450), QColor(64, 64, 64)) << "the left strip";
    EXPECT_EQ(picture.pixelColor(600, 450), QColor(38, 38, 38));

    WindowBorder* top = strips[0];
    kittest::Drag(top, QPoint(600, 1), QPoint(0, -100));
    EXPECT_EQ(window.geometry(), QRect(40, 100, 1200, 1000));
    // Down until the height would reach the minimum: the window keeps its last larger size.
    kittest::Drag(top, QPoint(600, 1), QPoint(0, 232));
    EXPECT_EQ(window.geometry(), QRect(40, 100, 1200, 1000));
    // Five pixels from the strip's left end the drag takes the top-left corner.
    kittest::Drag(top, QPoint(5, 1), QPoint(-20, -30));
    EXPECT_EQ(window.geometry(), QRect(20, 70, 1220, 1030));
    kittest::Drag(strips[1], QPoint(1, 500), QPoint(-100, 0));
    EXPECT_EQ(window.geometry(), QRect(20, 70, 1120, 1030));

    window.setWindowState(Qt::WindowMaximized);
    for (WindowBorder* strip : strips)
        EXPECT_FALSE(strip->isVisible());
    window.setWindowState(Qt::WindowNoState);
    for (WindowBorder* strip : strips)
        EXPECT_TRUE(strip->isVisible());
}

TEST_F(MainAppWindowTest, ItTakesProgramMessagesWhileItLivesAndClosesFromTheFileMenu) {
    auto window = std::make_unique<MainAppWindow>();
    const appmessages::WindowHandle handle = window->winId();
    EXPECT_TRUE(
        appmessages::SendAppMessage(handle, appmessages::kUserInputMessage, appmessages::kNoChangeKind, 0));

    app->SetMainWindow(window.get());
    window->ConnectFileMenu();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    emit app->GetFileMenuWidget()->SignalCloseApplication();
    EXPECT_FALSE(window->isVisible());

    window.reset();
    EXPECT_FALSE(
        appmessages::SendAppMessage(handle, appmessages::kUserInputMessage, appmessages::kNoChangeKind, 0));
}

TEST_F(MainAppWindowTest, TheStartProjectGoesToTheEnginesAndTheDocument) {
    for (const std::int32_t depth : {1000, 1001}) {
        SCOPED_TRACE(depth);
        SetRenderBitDepth(depth);
        MainAppWindow window;
        window.OpenCommandLineProject();
        EXPECT_TRUE(messages.empty());
        const oxel::project::ProjectPtr project = document->GetProject();
        ASSERT_NE(project, nullptr);
        ASSERT_NE(document->GetGlaro(), nullptr);
        EXPECT_EQ(project->Settings().ColorBitDepth(), depth);
        EXPECT_EQ(block.renderBitDepth, depth == 1000 ? 8 : 16);
        const oxel::project::EditorSequencePtr sequence = project->Sequence();
        ASSERT_NE(sequence, nullptr);
        const oxel::project::AudioVideoSettings& settings = sequence->Settings();
        EXPECT_EQ(settings.Width(), 1280);
        EXPECT_EQ(settings.Height(), 720);
        EXPECT_EQ(settings.FrameRate(), 25.0);
        EXPECT_EQ(settings.PixelAspectRatio(), oxel::project::PAR_Square);
        EXPECT_EQ(settings.AudioSampleRate(), oxel::project::SampleRate_48000);
        EXPECT_EQ(settings.FrameCount(), 7500);
        EXPECT_EQ(sequence->InPoint(), 0);
        EXPECT_EQ(sequence->OutPoint(), 7500);
        // Expressions are live: the project's engine evaluates them and knows the colour depth.
        std::shared_ptr<oxel::project::AbstractExpressionEngine>& engine = project->ExpressionEngine();
        ASSERT_NE(engine, nullptr);
        oxel::project::PropertyValue value = 0;
        engine->PrepareContext(nullptr, value);
        ASSERT_TRUE(engine->Evaluate("thisValue = project.colorBitDepth", value, nullptr));
        EXPECT_EQ(boost::get<int>(value), depth);
    }
}

TEST_F(MainAppWindowTest, APendingGlErrorLeavesTheWindowOpenWithoutAProject) {
    MainAppWindow window;
    window.show();
    document->GetRenderContext()->MakeCurrent();
    glEnable(0xFFFF); // an enum no driver knows: GL_INVALID_ENUM waits to be read
    window.OpenCommandLineProject();
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Cannot construct Glaro because OpenGL already has an error: 1280"}));
    EXPECT_EQ(document->GetProject(), nullptr);
    EXPECT_EQ(document->GetGlaro(), nullptr);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainAppWindowTest, ItsEndShutsThePlaybackCacheDown) {
    {
        MainAppWindow window;
        window.OpenCommandLineProject();
        ASSERT_NE(document->GetProject(), nullptr);
    }
    // The cache takes no more work once the window has gone.
    EXPECT_FALSE(document->GetVimra()->AddAsset(nullptr));
}

// The application's deactivation and activation, as the toolkit announces them: a picture changed
// in between is found, but not during an export, and not on an activation that no deactivation
// came before.
TEST_F(MainAppWindowTest, APictureChangedWhileTheProgramWasInTheBackgroundIsFound) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("still.png");
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    MainAppWindow window;
    window.OpenCommandLineProject();
    const oxel::project::ProjectPtr project = document->GetProject();
    ASSERT_NE(project, nullptr);
    const auto still = oxel::project::ImageAsset::Create(path.toStdWString());
    project->Assets().All().Append(still);

    const auto touch = [&](int seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(seconds),
                                     QFileDevice::FileModificationTime));
    };
    auto* application = static_cast<QGuiApplication*>(QGuiApplication::instance());
    touch(10);
    emit application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(still->IsDirty()) << "no deactivation came before";

    document->SetExporting(true);
    emit application->applicationStateChanged(Qt::ApplicationInactive);
    touch(10);
    emit application->applicationStateChanged(Qt::ApplicationActive);
    document->SetExporting(false);
    EXPECT_FALSE(still->IsDirty()) << "an export runs";

    emit application->applicationStateChanged(Qt::ApplicationInactive);
    touch(10);
    emit application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(still->IsDirty());
}
