// The layout attribute readers over small XML texts, the workspace files in the sandbox's user and
// installation folders, and the workspace drop-down and dialog driven as a user would, with the
// message boxes answered through the scripted prompts.

#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/dialogs/WorkspaceDialog.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <common/formats/FileNameRegExp.h>
#include <common/formats/ScreenXmlException.h>
#include <common/formats/WorkspaceFiles.h>
#include <common/formats/XmlAttributeReaders.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/FileMenuButtons.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <model/KtIDMetaType.h>
#include <model/SignalSlotController.h>
#include <settings/ApplicationSettings.h>

#include <project/XmlHelpers.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unistd.h>

using namespace oxel::ui::common;

namespace {

// The failure text of a reader on the element <e .../>, or "ok".
std::string Outcome(const QString& attributes, const std::function<void(QXmlStreamReader&)>& read) {
    QXmlStreamReader reader(QStringLiteral("<root>\n<e %1/></root>").arg(attributes));
    // The loop ends only at the start tag of e, so the reader functions find its attributes
    // current and nothing behind it consumed.
    while (!(reader.isStartElement() && reader.name() == QLatin1String("e")))
        reader.readNext();
    try {
        // Only ScreenXmlException is turned into text. Another exception type leaves the function
        // and fails the test under its own name.
        read(reader);
        return "ok";
    } catch (const ScreenXmlException& e) {
        return e.what();
    }
}

TEST(AttributeReaders, ConvertOrNameTheirFailure) {
    const auto uint = [](QXmlStreamReader& r) { ReadUIntAttribute(r, "a"); };
    // The last argument switches the range check on. With the range 0 to 10, "11" is refused here
    // but passes through intAny, which hands over the same limits with false.
    const auto intInRange = [](QXmlStreamReader& r) { ReadIntAttribute(r, "a", 0, 10, true); };
    const auto intAny = [](QXmlStreamReader& r) { ReadIntAttribute(r, "a", 0, 10, false); };
    const auto real = [](QXmlStreamReader& r) { ReadDoubleAttribute(r, "a", 0.0, 1.0, true); };
    const auto boolean = [](QXmlStreamReader& r) { ReadBoolAttribute(r, "a"); };
    // The two lambdas with an EXPECT inside also check the value that was read, which the outcome
    // text alone would not show.
    const auto string = [](QXmlStreamReader& r) { EXPECT_TRUE(ReadStringAttribute(r, "a").empty()); };
    const auto id = [](QXmlStreamReader& r) { ReadIDAttribute(r, "a", false); };
    const auto idOrNull = [](QXmlStreamReader& r) { EXPECT_TRUE(ReadIDAttribute(r, "a", true).IsNull()); };
    const auto version = [](QXmlStreamReader& r) { ReadVersionAttribute(r, 0); };
    // A text that cannot be turned into the type gives the conversion failure, while a value that
    // converts but is not allowed gives the invalid one. For a real number from 0 to 1, an empty
    // text is the first kind and "1.5" the second.
    const std::string conversion = "Line number: 2 - Attribute conversion error - a";
    const std::string invalid = "Line number: 2 - Invalid attribute value - a";
    struct Case {
        const char* attributes;
        std::function<void(QXmlStreamReader&)> read;
        std::string outcome;
    };
    // The rows pin the edges. Both range limits are allowed, "-1" fails an unsigned reader as a
    // conversion, and a boolean is exactly "0" or "1", without blanks or words. The version reader
    // accepts a missing or non-numeric version like "0" and refuses "1" when the highest supported
    // version is 0.
    const Case cases[] = {
        {"", uint, "Line number: 2 - Missing attribute - a"},
        {"a=\"\"", uint, conversion},
        {"a=\"-1\"", uint, conversion},
        {"a=\"7\"", uint, "ok"},
        {"a=\"11\"", intInRange, invalid},
        {"a=\"11\"", intAny, "ok"},
        {"a=\"0\"", intInRange, "ok"},
        {"a=\"10\"", intInRange, "ok"},
        {"a=\"x\"", intAny, conversion},
        {"a=\"1.5\"", real, invalid},
        {"a=\"0.5\"", real, "ok"},
        {"a=\"\"", real, conversion},
        {"a=\"0\"", boolean, "ok"},
        {"a=\"1\"", boolean, "ok"},
        {"a=\"true\"", boolean, conversion},
        {"a=\" 1\"", boolean, conversion},
        {"a=\"\"", boolean, conversion},
        {"a=\"\"", string, "ok"},
        {"a=\"00000000-0000-0000-0000-000000000000\"", id, invalid},
        {"a=\"00000000-0000-0000-0000-000000000000\"", idOrNull, "ok"},
        {"a=\"not an id\"", id, conversion},
        {"a=\"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\"", id, "ok"},
        {"", version, "ok"},
        {"Version=\"0\"", version, "ok"},
        {"Version=\"abc\"", version, "ok"},
        {"Version=\"1\"", version, "Line number: 2 - Invalid version - 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_EQ(Outcome(c.attributes, c.read), c.outcome);
    }
}

TEST(FileNameRule, RefusesTheCharactersOfNoFileName) {
    // Invalid, as opposed to Intermediate, means that no further typing could make the text
    // acceptable, and a line edit then refuses the keystroke. One forbidden character is enough,
    // as "a/b" shows.
    QRegularExpressionValidator validator(FileNameRegExp());
    int position = 0;
    // The loop variable is a modifiable copy because validate takes both the text and the position
    // by non-const reference.
    for (QString text : {"/", ":", "*", "?", "\"", "<", ">", "|", "a/b"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(validator.validate(text, position), QValidator::Invalid);
    }
    for (QString text : {"\\", "", "My Workspace", "K\u00e4se"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(validator.validate(text, position), QValidator::Acceptable);
    }
}

// Each test gets its own fixture object and with it a new sandbox, so workspace files written by
// one test don't show up in the listing of another.
class WorkspacesTest : public ::testing::Test {
protected:
    // The sandbox member is already constructed when this runs, so both folders are looked up
    // inside it. Only the installation folder is created explicitly here.
    void SetUp() override {
        installed = sandbox.InstallFolder("Templates") + "/Workspaces";
        QDir().mkpath(installed);
        user = UserWorkspacesFolder();
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the failure recorded. The file is closed by its destructor, so the bytes are written
        // before the caller lists the folder.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Type "1" marks a built-in workspace and "0" a user's own. The name goes in without escaping,
    // so it must not contain markup. No identifier is written, because a user workspace takes its
    // identifier from the file name.
    static QByteArray File(const char* type, const QString& name, const char* version = "0") {
        return QStringLiteral("<Workspace Version=\"%1\" "
                              "Type=\"%2\"><Name>%3</Name><Layout><![CDATA[<Screen/>]]></Layout></Workspace>")
            .arg(version, type, name)
            .toUtf8();
    }
    // Goes through SaveWorkspace, unlike Write, and so follows its rule that a new workspace
    // replaces one of the same name. Tests that need several at once have to give them different
    // names.
    WorkspaceInfo UserWorkspace(const QString& name) {
        WorkspaceInfo workspace;
        workspace.id = kcore::KtID::Generate();
        workspace.name = name.toStdWString();
        workspace.layout = L"<Screen/>";
        EXPECT_TRUE(SaveWorkspace(workspace));
        return workspace;
    }
    // Built-in workspaces are marked with a trailing asterisk, so one string comparison covers
    // name, order and kind: "Editing*" is built in, "Mine" is not.
    static QStringList Names(const QList<WorkspaceInfo>& workspaces) {
        QStringList names;
        for (const WorkspaceInfo& workspace : workspaces)
            names << QString::fromStdWString(workspace.name) + (workspace.isDefault ? "*" : "");
        return names;
    }

    apptest::SettingsSandbox sandbox;
    QString installed;
    QString user;
};

TEST_F(WorkspacesTest, TheListingReadsBothFoldersAndSkipsWhatIsNoWorkspace) {
    // The identifier is chosen beforehand and used as the file name, so the test can check that
    // the listing reads it back from there.
    const kcore::KtID id = kcore::KtID::Generate();
    const QString idText = QString::fromStdString(id.ToStdString());
    Write(installed + "/editing.lvdn", File("1", "Editing"));
    Write(installed + "/broken.lvdn", "<Workspace");
    Write(user + "/" + idText + ".lvdn", File("0", "Mine"));
    // A user file whose name is no identifier is skipped although its content is valid. The
    // installed "editing.lvdn" is listed all the same, since built-in workspaces don't take their
    // identifier from the name.
    Write(user + "/notauuid.lvdn", File("0", "Nameless"));
    Write(user + "/" + QString::fromStdString(kcore::KtID::Generate().ToStdString()) + ".lvdn",
          File("0", "Future", "1"));
    Write(user + "/" + QString::fromStdString(kcore::KtID::Generate().ToStdString()) + ".lvdn", "<Other/>");
    // A file that cannot be opened hides no other (root opens it all the same).
    const QString unreadable =
        user + "/" + QString::fromStdString(kcore::KtID::Generate().ToStdString()) + ".lvdn";
    Write(unreadable, File("0", "Hidden"));
    // An empty permission set makes opening fail for ordinary users. Root ignores it and does list
    // "Hidden", which is why that name is taken out of the result below when running as root.
    QFile::setPermissions(unreadable, QFileDevice::Permissions());
    const bool root = ::geteuid() == 0;
    Write(user + "/ignored.txt", File("0", "Text"));
    // Nesting beyond the readers' limit, before the layout or after it.
    const int levels = oxel::project::xml::kMaxElementDepth;
    // These elements are placed inside the Workspace element, so the innermost one lies one level
    // deeper than the limit allows.
    const QByteArray deep = QByteArray("<Deep>").repeated(levels) + QByteArray("</Deep>").repeated(levels);
    Write(user + "/" + QString::fromStdString(kcore::KtID::Generate().ToStdString()) + ".lvdn",
          File("0", "Deep").replace("</Workspace>", deep + "</Workspace>"));
    Write(user + "/" + QString::fromStdString(kcore::KtID::Generate().ToStdString()) + ".lvdn",
          File("0", "Deeper").replace("<Name>", deep + "<Name>"));

    const QList<WorkspaceInfo> first = ListWorkspaces();
    QStringList names = Names(first);
    if (root)
        names.removeAll("Hidden");
    EXPECT_EQ(names, (QStringList{"Editing*", "Mine"}));
    const auto mine =
        std::find_if(first.begin(), first.end(), [](const WorkspaceInfo& w) { return w.name == L"Mine"; });
    // This has to be an ASSERT, because the lines after it dereference the iterator.
    ASSERT_NE(mine, first.end());
    EXPECT_EQ(mine->id, id);
    EXPECT_EQ(mine->layout, L"<Screen/>");
    EXPECT_NE(ListWorkspaces()[0].id, first[0].id) << "a built-in workspace gets a fresh id at every listing";
    QFile::setPermissions(unreadable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(WorkspacesTest, SavingReplacesASameNamedWorkspaceOnlyOnceTheNewFileIsWritten) {
    WorkspaceInfo first = UserWorkspace("Editing");
    // The sequence in the middle would close a CDATA section early if it were written as it
    // stands.
    first.layout = L"<Screen> ]]> </Screen>";
    first.name = L"Editing \u00e9t\u00e9";
    // The identifier is unchanged, so this save renames the workspace in its own file and adds no
    // second one.
    ASSERT_TRUE(SaveWorkspace(first));
    // This name differs from the saved one only in case, including the accented letters, and comes
    // with a new identifier. It must count as the same name, so the listing holds one entry and
    // the file of the first is gone.
    const WorkspaceInfo second = UserWorkspace("editing \u00c9T\u00c9");
    const QList<WorkspaceInfo> listed = ListWorkspaces();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, second.id);
    EXPECT_FALSE(QFile::exists(user + "/" + QString::fromStdString(first.id.ToStdString()) + ".lvdn"));

    // The layout may hold the end of a CDATA section.
    const WorkspaceInfo read =
        ReadWorkspaceXml(WriteWorkspaceXml(first), QString::fromStdString(first.id.ToStdString()));
    // The round trip runs in memory on the struct, because the file of this workspace has just
    // been replaced.
    EXPECT_EQ(read.layout, first.layout);
    EXPECT_EQ(read.name, first.name);

    // A folder that cannot be written keeps the old workspace.
    if (::geteuid() != 0) {
        // Without write permission on the folder its files can still be listed and read, but none
        // can be created or removed. Root is left out because the restriction doesn't bind it.
        QFile::setPermissions(user, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        WorkspaceInfo third = second;
        // The name is the one already stored, so a successful save would replace that workspace.
        // Removing the old file before the new one is written could lose both.
        third.id = kcore::KtID::Generate();
        EXPECT_FALSE(SaveWorkspace(third));
        // Write access has to be back before DeleteWorkspace below, which removes a file from this
        // folder.
        QFile::setPermissions(user, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(ListWorkspaces().size(), 1);
    }
    EXPECT_TRUE(DeleteWorkspace(second.id));
    EXPECT_TRUE(ListWorkspaces().isEmpty());
}

TEST_F(WorkspacesTest, TheDropDownListsAndForwardsEverything) {
    // The built-in "Beta" falls between the two user workspaces, which shows that the drop-down
    // sorts both kinds together and ignores case.
    Write(installed + "/default.lvdn", File("1", "Beta"));
    UserWorkspace("gamma");
    UserWorkspace("alpha");
    const std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    const std::shared_ptr<SignalSlotController> hub = document->GetSignalSlotController();
    QWidget window;
    window.resize(500, 400);
    window.move(60, 60);
    WorkspacesWidget widget(document, &window);
    EXPECT_EQ(widget.size(), QSize(400, 320));
    PanelMenuInfo viewer{1, "Viewer", true, true};
    PanelMenuInfo locked{2, "Locked", false, false};
    widget.UpdateMenus({viewer, locked});
    // The visible text belongs to the widget set on each row, not to the list item, so it is read
    // through the item widget. The unchecked cast relies on every row holding a
    // FileMenuItemWidget.
    QStringList rows;
    for (int row = 0; row < widget.WorkspaceList()->count(); ++row)
        rows << static_cast<FileMenuItemWidget*>(
                    widget.WorkspaceList()->itemWidget(widget.WorkspaceList()->item(row)))
                    ->TextLabel()
                    ->text();
    EXPECT_EQ(rows, (QStringList{"alpha", "Beta", "gamma"}));
    EXPECT_TRUE(widget.DeleteButton()->isEnabled());

    // The spies listen on the document's controller, not on the widget, so they prove that the
    // clicks are forwarded there. They must exist before the first click.
    QSignalSpy opened(hub.get(), &SignalSlotController::SignalOpenWorkspace);
    QSignalSpy panels(hub.get(), &SignalSlotController::SignalPanelMenuClicked);
    ASSERT_TRUE(kittest::ShowExposed(window));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list itself. The window must be shown first for the rows to have their places.
    const auto click = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    };
    click(widget.WorkspaceList(), 1);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<WorkspaceInfo>().name, L"Beta");
    // "Locked" sorts first, and a disabled row does nothing.
    click(widget.PanelList(), 0);
    click(widget.PanelList(), 1);
    // Two rows were clicked but one signal came, so the disabled row stayed silent.
    ASSERT_EQ(panels.count(), 1);
    EXPECT_EQ(panels.at(0).at(0).value<PanelMenuInfo>().title, "Viewer");
    auto* row = static_cast<FileMenuItemWidget*>(widget.PanelList()->itemWidget(widget.PanelList()->item(1)));
    EXPECT_TRUE(row->IsChecked());

    opened.clear();
    QTest::mouseClick(widget.ResetButton(), Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    const WorkspaceInfo reset = opened.at(0).at(0).value<WorkspaceInfo>();
    // Reset uses the same signal as opening a workspace. A receiver can tell it by the null
    // identifier and the empty name and layout.
    EXPECT_TRUE(reset.id.IsNull() && reset.name.empty() && reset.layout.empty() && !reset.isDefault);

    for (const WorkspaceInfo& workspace : ListWorkspaces())
        if (!workspace.isDefault)
            DeleteWorkspace(workspace.id);
    // The files were deleted directly and not through the widget, so the button is checked after
    // this call has refreshed it.
    widget.UpdateMenus({});
    EXPECT_FALSE(widget.DeleteButton()->isEnabled()) << "only built-in workspaces";
}

TEST_F(WorkspacesTest, TheNewWorkspaceDialogRefusesBuiltInNamesAndAsksBeforeReplacing) {
    Write(installed + "/default.lvdn", File("1", "Editing"));
    UserWorkspace("Mine");
    const std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    QSignalSpy created(document->GetSignalSlotController().get(),
                       &SignalSlotController::SignalCreateWorkspace);
    // Answers the message boxes in place of a user and records each as kind, title and text. It
    // must exist before a click opens a box, which would otherwise wait for input.
    apptest::ScriptedPrompts prompts;
    QWidget parent;
    WorkspacesWidget widget(document, &parent);

    // The slot returns while the dialog is still open, so the dialog can be looked up and driven
    // from here. The lookup covers both widgets that may be its parent.
    const auto openDialog = [&] {
        widget.SlotCreateWorkspace();
        return parent.findChild<WorkspaceDialog*>() ? parent.findChild<WorkspaceDialog*>()
                                                    : widget.findChild<WorkspaceDialog*>();
    };
    // The guarded pointer turns null when the dialog is destroyed, which is how the test notices
    // that it has closed.
    QPointer<WorkspaceDialog> dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 350);
    EXPECT_EQ(dialog->NameField()->text(), "My Workspace");
    // The proposed name is fully selected, so the first key typed replaces it.
    EXPECT_EQ(dialog->NameField()->selectedText(), "My Workspace");
    // Matches the built-in "Editing" apart from case. The refusal has no choice to offer and
    // leaves the dialog open for another name.
    dialog->NameField()->setText("EDITING");
    QTest::mouseClick(dialog->ActionButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Lines(),
              (std::vector<std::string>{
                  "information|" + PromptTitle().toStdString() +
                  "|You cannot replace the default workspaces. Please choose another name."}));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());

    // Drops the recorded refusal, so the next comparison sees just the question.
    prompts.Clear();
    prompts.buttons = {QMessageBox::No};
    dialog->NameField()->setText("mine");
    QTest::mouseClick(dialog->ActionButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Lines(),
              (std::vector<std::string>{
                  "question|" + PromptTitle().toStdString() +
                  "|Another workspace already has that name.\n\nDo you want to replace it?"}));
    // Answering No closes the dialog as well, without asking for a workspace. The macro keeps
    // processing events, which a deferred deletion needs.
    QTRY_VERIFY(dialog.isNull());
    EXPECT_EQ(created.count(), 0);

    // The first dialog is already destroyed here, so the lookup can find only the new one.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    prompts.buttons = {QMessageBox::Yes};
    dialog->NameField()->setText("mine");
    QTest::mouseClick(dialog->ActionButton(), Qt::LeftButton);
    ASSERT_EQ(created.count(), 1);
    // The signal carries the name as typed, "mine", not the stored spelling "Mine".
    EXPECT_EQ(created.at(0).at(0).toString(), "mine");
    QTRY_VERIFY(dialog.isNull());
}

TEST_F(WorkspacesTest, TheDeleteDialogOffersOnlyUserWorkspaces) {
    Write(installed + "/default.lvdn", File("1", "Editing"));
    const WorkspaceInfo zed = UserWorkspace("Zed");
    const WorkspaceInfo able = UserWorkspace("able");
    const WorkspaceInfo bravo = UserWorkspace("Bravo");
    apptest::ScriptedPrompts prompts;
    // The dialog deletes itself once it closes, so it is created on the heap and never deleted
    // here. The guarded pointer tells when it is gone.
    auto* dialog = new WorkspaceDialog(WorkspaceDialog::DeleteWorkspaceMode, nullptr);
    QPointer<WorkspaceDialog> alive(dialog);
    QStringList offered;
    for (int i = 0; i < dialog->Chooser()->count(); ++i)
        offered << dialog->Chooser()->itemText(i);
    // The chooser sorts by character code, with capitals before small letters, unlike the
    // drop-down. "Editing" is absent because it is built in.
    EXPECT_EQ(offered, (QStringList{"Bravo", "Zed", "able"}));
    dialog->show();
    dialog->Chooser()->setCurrentIndex(1);
    prompts.buttons = {QMessageBox::No};
    QTest::mouseClick(dialog->ActionButton(), Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
    // Three user workspaces and the built-in one are all still there after No.
    EXPECT_EQ(ListWorkspaces().size(), 4);

    dialog = new WorkspaceDialog(WorkspaceDialog::DeleteWorkspaceMode, nullptr);
    alive = dialog;
    dialog->show();
    dialog->Chooser()->setCurrentIndex(1);
    prompts.buttons = {QMessageBox::Yes};
    QTest::mouseClick(dialog->ActionButton(), Qt::LeftButton);
    // The prompts were not cleared after the first dialog, so only the last recorded line belongs
    // to this one.
    EXPECT_EQ(prompts.Lines().back(),
              "question|" + PromptTitle().toStdString() +
                  "|Are you sure you want to permanently remove this workspace?\n\nThis cannot be undone.");
    QTRY_VERIFY(alive.isNull());
    QList<kcore::KtID> left;
    for (const WorkspaceInfo& workspace : ListWorkspaces())
        if (!workspace.isDefault)
            left << workspace.id;
    // Comparing identifiers as well as the count shows that the entry at index 1 was removed and
    // not a neighbour.
    EXPECT_EQ(left.size(), 2);
    EXPECT_FALSE(left.contains(zed.id)) << "the chosen one, Zed, is gone";
    EXPECT_TRUE(left.contains(able.id) && left.contains(bravo.id));
}

} // namespace
