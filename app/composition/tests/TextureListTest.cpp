// The particle texture list in a real window: importing with its limits and messages, removing,
// reloading and relinking, each through the scripted prompts, with the rows following the model's
// texture notices as the property tree hands them on.

#include "ParticleEditorKit.h"

#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <composition/PyrelTextureCommands.h>
#include <composition/TextureListWidget.h>

#include <kit/ToolButton.h>
#include <settings/ApplicationSettings.h>

#include <project/Project.h>
#include <project/TextureImage.h>

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace comptest {
namespace {

using composition::TextureListWidget;

// The property tree's part: every texture notice of the shot goes to the list widget.
class TextureNoticeForwarder : public CommonModel::Observer {
public:
    // Takes a reference to the fixture's pointer and not its value, because the forwarder is built
    // while that pointer is still null. The pointer is read again at each notice, which is also
    // why the null checks are there.
    explicit TextureNoticeForwarder(TextureListWidget*& list) : m_list(list) {}
    // The notice carries the texture itself in its value. Whether it gets a row is decided by the
    // list widget, which turns down textures of other lists.
    void OnInserted(const CommonModel::Notification& n) override {
        if (n.type == common::DataTypeParticleTexture && m_list)
            m_list->InsertTextureItem(n.id, n.value);
    }
    void OnRemoved(const CommonModel::Notification& n) override {
        if (n.type == common::DataTypeParticleTexture && m_list)
            m_list->RemoveTextureItem(n.id);
    }

private:
    TextureListWidget*& m_list;
};

// The beginning of a logged warning up to its message; Warnings() cuts off this many characters.
const QString kWarningTitle = QStringLiteral("warning|%1|").arg(common::PromptTitle());

// The widget under test changes the texture list through undoable commands, the model sends
// notices of it, and the forwarder returns them to the widget as rows. Without the forwarder the
// rows would not follow an import, a removal or their undo.
class TextureListTest : public ParticleEditorTest {
protected:
    TextureListTest() : forwarder(list) {
        textures = particles.system->TextureList();
        list = new TextureListWidget(f.model, textures, &window);
        list->setGeometry(10, 10, 400, 115);
        // Comes after the widget has been created, and asks for texture notices alone.
        forwarder.SetModel(f.model, {common::DataTypeParticleTexture});
    }
    // Ends the notices before the members they rely on are destroyed.
    ~TextureListTest() override { forwarder.SetModel(nullptr); }

    // A picture file of that size in the test's folder.
    QString Picture(const QString& name, int width, int height) {
        const QString path = folder.filePath(name);
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(path, "PNG")) << name.toStdString();
        return path;
    }
    // The file exists and has a picture's ending, but its content cannot be decoded, so it is the
    // loading that fails and not the search for the file. QFile closes it on return, which writes
    // the text out.
    QString NotAPicture(const QString& name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        return path;
    }
    // n textures already in the list, all of one small file.
    void Fill(int n) {
        // Puts textures straight into the list, without commands or notices, so the undo stack
        // stays empty and the rows have to be built by Load() at the end.
        const QString file = Picture(QStringLiteral("fill.png"), 2, 2);
        for (int i = 0; i < n; ++i) {
            const pyrel::PyrelTexturePtr texture =
                pyrel::PyrelTexture::Create(file.toStdWString(), f.project->TextureImageCache(), 1, false);
            // The widget shows textures whose parent is its own list; with another parent there
            // would be no row.
            texture->SetParentID(textures->ID());
            textures->AddTexture(texture);
        }
        list->Load();
    }
    QStringList RowNames() const {
        QStringList names;
        for (int i = 0; i < list->ListView()->topLevelItemCount(); ++i)
            names << list->ListView()->topLevelItem(i)->text(0);
        return names;
    }
    // Keeps the message alone: "warning|<title>|Failed to load texture." becomes "Failed to load
    // texture."
    QStringList Warnings() const {
        QStringList lines;
        for (const std::string& line : prompts.Lines())
            if (QString::fromStdString(line).startsWith(QStringLiteral("warning|")))
                lines << QString::fromStdString(line).mid(kWarningTitle.size());
        return lines;
    }
    bool AskedForFiles() const {
        // rfind with position 0 can match at the very start only, so it works as a test for a
        // prefix.
        for (const std::string& line : prompts.Lines())
            if (line.rfind("files|", 0) == 0 || line.rfind("open|", 0) == 0)
                return true;
        return false;
    }
    // Replaces the selection with the rows of these names; Qt's tree would otherwise keep the
    // former ones selected as well.
    void SelectRows(const QStringList& names) {
        list->ListView()->clearSelection();
        for (int i = 0; i < list->ListView()->topLevelItemCount(); ++i)
            if (names.contains(list->ListView()->topLevelItem(i)->text(0)))
                list->ListView()->topLevelItem(i)->setSelected(true);
    }

    apptest::SettingsSandbox settings;
    apptest::ScriptedPrompts prompts;
    QTemporaryDir folder;
    pyrel::TextureListPtr textures;
    TextureListWidget* list = nullptr;
    // Declared last, so it is destroyed before the list pointer it refers to.
    TextureNoticeForwarder forwarder;
};

TEST_F(TextureListTest, AFullListWarnsBeforeAnyFileIsAskedFor) {
    // 100 is the limit, so the list is exactly full and there is no room for even one more file.
    Fill(100);
    ASSERT_TRUE(kittest::ShowExposed(window));
    QTest::mouseClick(list->ImportButton(), Qt::LeftButton);
    EXPECT_EQ(Warnings(),
              QStringList({"Unable to import any more textures, maximum allowance has been reached."}));
    EXPECT_FALSE(AskedForFiles());
}

TEST_F(TextureListTest, ImportsStopAtTheLimitAndSkipPicturesTooLarge) {
    // Leaves three places. wide.png and tall.png are skipped without using one up, a, b and c fill
    // the list to 100, and d and e find it full.
    Fill(97);
    // A side of 4096 is too large in either direction, while 4095 by 4095 still passes, which
    // fixes the boundary from both sides.
    prompts.fileLists << QStringList({Picture("wide.png", 4096, 100), Picture("a.png", 1, 1),
                                      Picture("tall.png", 100, 4096), Picture("b.png", 4095, 4095),
                                      Picture("c.png", 1, 1), Picture("d.png", 1, 1),
                                      Picture("e.png", 1, 1)});
    list->SlotImportTextures();
    EXPECT_EQ(textures->Textures().Count(), 100u);
    EXPECT_TRUE(RowNames().contains("a.png") && RowNames().contains("b.png") && RowNames().contains("c.png"));
    EXPECT_FALSE(RowNames().contains("wide.png") || RowNames().contains("tall.png") ||
                 RowNames().contains("d.png"));
    // Both reasons come in one prompt, joined by a line break, and not in two prompts one after
    // the other.
    EXPECT_EQ(Warnings(),
              QStringList({"Some textures could not be imported because their dimensions exceed maximum "
                           "allowed.\nUnable to import any more textures, maximum allowance has been "
                           "reached."}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Import Textures");
    // The dialog's folder is remembered.
    EXPECT_EQ(SettingsString("AddTexture", "RecentFolders"),
              QFileInfo(folder.filePath("wide.png")).absolutePath());
}

TEST_F(TextureListTest, AFileThatDoesNotLoadEndsTheImportKeepingWhatCameBefore) {
    // c.png fails as the third file, so the two after it are not looked at: no message about
    // wide.png's size appears, and d.png gets no row.
    prompts.fileLists << QStringList({Picture("a.png", 1, 1), Picture("b.png", 1, 1), NotAPicture("c.png"),
                                      Picture("wide.png", 4096, 1), Picture("d.png", 1, 1)});
    list->SlotImportTextures();
    EXPECT_EQ(Warnings(), QStringList({"Failed to load texture."}));
    EXPECT_EQ(RowNames(), QStringList({"a.png", "b.png"}));
    ASSERT_EQ(Stack().count(), 1);
    // The two textures imported before the failure form a single step, so one undo empties the
    // list.
    Stack().undo();
    EXPECT_TRUE(RowNames().isEmpty());
    EXPECT_EQ(textures->Textures().Count(), 0u);
    Stack().redo();
    EXPECT_EQ(RowNames(), QStringList({"a.png", "b.png"}));
}

TEST_F(TextureListTest, RemovingSeveralRowsIsOneStepThatBringsThemBackAtTheEnd) {
    prompts.fileLists << QStringList(
        {Picture("a.png", 1, 1), Picture("b.png", 1, 1), Picture("c.png", 1, 1), Picture("d.png", 1, 1)});
    list->SlotImportTextures();
    Stack().clear();
    // b.png and d.png have c.png between them, so the removal has to cope with a selection that
    // has a gap.
    SelectRows({"a.png", "b.png", "d.png"});
    QTest::mouseClick(list->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(RowNames(), QStringList({"c.png"}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Remove Textures");
    Stack().undo();
    EXPECT_EQ(RowNames(), QStringList({"a.png", "b.png", "c.png", "d.png"}));
    // The textures come back behind the one that stayed, so c.png is now at the front of the list,
    // although the rows read a, b, c, d again. The order of the rows does not tell the order in
    // the list.
    EXPECT_EQ(QString::fromStdWString(textures->Textures().Front()->Image()->FilePath()),
              folder.filePath("c.png"));
    // A restored texture without its parent's ID would not be taken for one of this list.
    for (const pyrel::PyrelTexturePtr& texture : textures->Textures())
        EXPECT_EQ(texture->ParentID(), textures->ID());
}

TEST_F(TextureListTest, RelinkReplacesTheTextureWithANewOneAndIgnoresAFileThatDoesNotLoad) {
    prompts.fileLists << QStringList({Picture("fire.png", 1, 1)});
    list->SlotImportTextures();
    Stack().clear();
    // Tells a replaced texture from one that was changed in place, as a changed one would keep its
    // ID.
    const KtID old = textures->Textures().Front()->ID();
    SelectRows({"fire.png"});
    // Relinking asks for a single file, so the answer goes into files and not into fileLists.
    prompts.files << NotAPicture("broken.png");
    list->SlotRelink();
    // A file that does not load is dropped without a word here, unlike in an import, which warns.
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_TRUE(Warnings().isEmpty());
    EXPECT_EQ(textures->Textures().Front()->ID(), old);

    // Forgets the first dialog, so that asked.front() below is the one of the second attempt.
    prompts.Clear();
    prompts.files << Picture("smoke.png", 8, 8);
    SelectRows({"fire.png"});
    list->SlotRelink();
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.front().file.caption, "Choose a file to relink 'fire.png'");
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Relink Texture");
    ASSERT_EQ(textures->Textures().Count(), 1u);
    EXPECT_NE(textures->Textures().Front()->ID(), old);
    EXPECT_EQ(RowNames(), QStringList({"smoke.png"}));
    Stack().undo();
    EXPECT_EQ(RowNames(), QStringList({"fire.png"}));
    EXPECT_EQ(textures->Textures().Front()->ID(), old);
}

TEST_F(TextureListTest, AReloadOfAVanishedFileShowsItOfflineWithoutAnUndoStep) {
    prompts.fileLists << QStringList({Picture("gone.png", 1, 1)});
    list->SlotImportTextures();
    Stack().clear();
    // The same row is read again after the reload, which therefore has to update it in place;
    // building the rows anew would leave this pointer dangling.
    QTreeWidgetItem* row = list->ListView()->topLevelItem(0);
    const QIcon icon = row->icon(0);
    ASSERT_TRUE(QFile::remove(folder.filePath("gone.png")));
    SelectRows({"gone.png"});
    list->SlotReload();
    EXPECT_EQ(row->text(1), "Offline");
    // The same cache key means the same icon: the row keeps the last picture it had while its
    // state says "Offline".
    EXPECT_EQ(row->icon(0).cacheKey(), icon.cacheKey());
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(TextureListTest, TheFileDialogStartsInTheRememberedFolderElseTheContentFolderElseTheDesktop) {
    // Clears the remembered folder so that the fallbacks are used. Which of the two is checked
    // depends on the machine: the content folder if there is one, else the desktop.
    SetSettingsString("AddTexture", "RecentFolders", QString());
    list->SlotImportTextures();
    const QString content = common::GetContentPath(1003);
    const QString expected =
        content.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : content;
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back().file.folder, expected);
    EXPECT_EQ(prompts.asked.back().file.caption, "Import Textures");
    EXPECT_EQ(prompts.asked.back().file.filter, "Image Files (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff)");
    SetSettingsString("AddTexture", "RecentFolders", folder.path());
    list->SlotImportTextures();
    EXPECT_EQ(prompts.asked.back().file.folder, folder.path());
}

TEST_F(TextureListTest, TheContextMenuShowsWhatTheSelectionAllows) {
    prompts.fileLists << QStringList({Picture("a.png", 1, 1), Picture("b.png", 1, 1)});
    list->SlotImportTextures();
    ASSERT_TRUE(kittest::ShowExposed(window));
    const auto open = [&] {
        // Has to be in place before the event is sent, because the menu opens and closes again
        // while sendEvent() is running; its entries are read afterwards.
        MenuCloser closer;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), list->mapToGlobal(QPoint(50, 50)));
        QApplication::sendEvent(list, &event);
        return closer.entries;
    };
    list->ListView()->clearSelection();
    EXPECT_EQ(open(), QStringList({"Import...*"}));
    SelectRows({"a.png", "b.png"});
    // Reload and Remove work on several textures, but Relink asks for one file and so is offered
    // for a single row.
    EXPECT_EQ(open(), QStringList({"Import...*", "-", "Reload*", "-", "Remove*"}));
    SelectRows({"a.png"});
    EXPECT_EQ(open(), QStringList({"Import...*", "-", "Reload*", "Relink...*", "-", "Remove*"}));
}

TEST_F(TextureListTest, ATextureOfAnotherListOrOneShownAlreadyGetsNoRow) {
    Fill(1);
    const pyrel::PyrelTexturePtr shown = textures->Textures().Front();
    // The first insertion repeats an ID that has a row already, the second brings a texture with a
    // foreign parent. Neither may add to the one row from Fill().
    list->InsertTextureItem(shown->ID(), QVariant::fromValue(shown));
    const pyrel::PyrelTexturePtr stranger = pyrel::PyrelTexture::Copy(shown);
    stranger->SetParentID(KtID::Generate());
    list->InsertTextureItem(stranger->ID(), QVariant::fromValue(stranger));
    EXPECT_EQ(list->ListView()->topLevelItemCount(), 1);
}

} // namespace
} // namespace comptest
