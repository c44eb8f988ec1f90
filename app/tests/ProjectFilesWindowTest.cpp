// The file menu's commands in the real main window over real project files: a new project saved
// as a file, changed and saved again, another project opened, the first reopened from the recent
// projects and found changed; the options dialog opened from the menu. The choosers are answered
// through the scripted prompts.

#include "MainWindowFixture.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/MenuListWidgets.h>
#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <docking/WindowSystemModel.h>
#include <kit/FileMenuButtons.h>
#include <model/ApplicationMessage.h>
#include <model/ScreenType.h>
#include <settings/ApplicationSettings.h>
#include <web/OxelWebAssistant.h>
#include <web/OxelWebControl.h>
#include <window/MainAppWindow.h>
#include <window/OptionsDialog.h>
#include <window/RibbonBar.h>

#include <guardipc/GuardSharedBlock.h>
#include <project/Project.h>
#include <vimra/Vimra.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

class ProjectFilesWindowTest : public apptest::MainWindowFixture {
protected:
    // Opens the menu as the ribbon's file button does and clicks one of its items.
    void Choose(FileMenuWidget* menu, int item) {
        menu->UpdateRecentProjects();
        menu->show();
        QTest::mouseClick(menu->Items().at(item), Qt::LeftButton);
        EXPECT_FALSE(menu->isVisible()) << "the command hides the menu";
    }
};

TEST_F(ProjectFilesWindowTest, AProjectSavedChangedAndReopenedFromTheRecentList) {
    QTemporaryDir folder;
    const QString first = QDir(folder.path()).filePath("first.lvjp");
    const QString second = QDir(folder.path()).filePath("second");
    MainAppWindow window;
    app->SetMainWindow(&window);
    window.ConnectFileMenu();
    FileMenuWidget* menu = app->GetFileMenuWidget();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(kittest::ShowExposed(window));
    apptest::ScriptedPrompts prompts;

    EXPECT_FALSE(menu->Items().at(2)->isEnabled()) << "nothing to save yet";
    Choose(menu, 0);
    const oxel::project::ProjectPtr created = document->GetProject();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(menu->Items().at(2)->isEnabled());
    EXPECT_TRUE(window.Ribbon()->IsScreenEnabled(ScreenTypeEffects)) << "a project opens the edit screen";
    EXPECT_TRUE(window.Ribbon()->IsScreenEnabled(ScreenTypeExport));

    // The user works on the export screen, whose settings go into the file.
    const auto show = [&window](int screen) {
        window.Model()->SetCurrentScreen(screen);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
    };
    show(ScreenTypeExport);

    // Save with no file name yet asks where, as Save As does.
    prompts.files = {first};
    Choose(menu, 2);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].file.kind, FileChooserRequest::SaveFile);
    ASSERT_TRUE(QFileInfo::exists(first));
    QFile saved(first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Type=\"Export\"")) << "the export screen's text is in the file";
    created->SetName(L"Changed after the first save");
    Choose(menu, 2);
    EXPECT_EQ(prompts.asked.size(), 1u) << "a named project saves without asking";

    // Another project, saved under a name without extension, then opened through the chooser.
    Choose(menu, 0);
    ASSERT_NE(document->GetProject(), created);
    prompts.files = {second};
    Choose(menu, 3);
    ASSERT_TRUE(QFileInfo::exists(second + ".lvjp"));
    prompts.files = {second + ".lvjp"};
    Choose(menu, 1);
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), second + ".lvjp");
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The recent list holds both, newest first; the first comes back from it with its change, on
    // the screen it was saved on.
    show(ScreenTypeHome);
    menu->UpdateRecentProjects();
    EXPECT_EQ(menu->RecentProjects(), (QStringList{second + ".lvjp", first}));
    menu->show();
    FileMenuRecentListWidget* list = menu->RecentList();
    QTest::qWait(20);
    const QImage picture = kittest::Grab(*menu);
    picture.save("file-menu-recent-projects.png");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_NE(document->GetProject(), nullptr);
    EXPECT_EQ(document->GetProject()->Name(), L"Changed after the first save");
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), first);
    EXPECT_EQ(window.Model()->CurrentScreen(), ScreenTypeExport);
    EXPECT_EQ(menu->RecentProjects(), (QStringList{first, second + ".lvjp"}));
    EXPECT_TRUE(messages.empty());

    // A file that is gone says so and keeps the open project.
    const oxel::project::ProjectPtr open = document->GetProject();
    const QString gone = QDir(folder.path()).filePath("gone.lvjp");
    window.SlotLoadProject(gone);
    EXPECT_EQ(messages, (std::vector<std::string>{"Lorvex cannot find the file:\n\n" + gone.toStdString()}));
    EXPECT_EQ(document->GetProject(), open);

    // While a file is read, no other project command runs, not even one a web page asks for.
    OxelWebAssistant* assistant = app->GetWebControl()->Assistant();
    document->SetLoadingProject(true);
    Choose(menu, 0);
    assistant->newProject();
    assistant->openRecentProject(first);
    EXPECT_EQ(document->GetProject(), open);
    document->SetLoadingProject(false);
    // Afterwards the page opens a recent project, and only a recent one.
    const QString elsewhere = QDir(folder.path()).filePath("elsewhere.lvjp");
    ASSERT_TRUE(QFile::copy(first, elsewhere));
    assistant->openRecentProject(elsewhere);
    EXPECT_EQ(document->GetProject(), open);
    assistant->openRecentProject(first);
    ASSERT_NE(document->GetProject(), open);
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), first);

    menu->show();
    QTest::mouseClick(menu->OptionsButton(), Qt::LeftButton);
    QPointer<OptionsDialog> options = window.findChild<OptionsDialog*>();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    options->reject();
    QTRY_VERIFY(options.isNull());
}

} // namespace
