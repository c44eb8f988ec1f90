// The test kit that later suites lean on: the notification spy names what a model posts, the
// scripted prompts answer as a user who closes the box or cancels when no answer was given, and
// the application's message box goes through the prompts.

#include "NotificationSpy.h"
#include "ScriptedPrompts.h"

#include <common/document/RelinkAsset.h>
#include <model/ApplicationMessage.h>
#include <model/CommonModel.h>
#include <model/UserPrompts.h>

#include <gtest/gtest.h>

#include <project/PropertyKeys.h>

using namespace oxel::ui::common;

namespace {

TEST(TestKit, TheNotificationSpyNamesWhatAModelPosts) {
    auto model = std::make_shared<CommonModel>();
    apptest::NotificationSpy spy;
    spy.SetModel(model);
    const kcore::KtID layer = kcore::KtID::Generate();
    // The id is generated anew on each run, so the expected lines can hold it only through the
    // name given here.
    spy.Name(layer, "layer");
    model->NotifyInserted(DataTypeAssetLayer, layer, QVariant());
    model->NotifyDataChanged(DataTypeAssetLayer, layer, DataFieldLayerVisible, 1, true);
    model->NotifyPropertyChanged(DataTypeAssetLayer, layer, oxel::project::keys::kOpacity, kcore::KtID(),
                                 DataFieldNone, 1);
    model->NotifyRemoved(DataTypeAssetLayer, layer, QVariant());
    // A line holds the kind of notification, the data type's number, the registered name and, for
    // a change, the field. The numbers 1500, 3001 and 1000 are spelled out, so renumbering those
    // constants breaks this check.
    EXPECT_EQ(spy.lines,
              (std::vector<std::string>{"inserted 1500 layer", "changed 1500 layer field 3001",
                                        "property 1500 layer opacity field 1000", "removed 1500 layer"}));
    // Stops the test on a wrong count, because the next line indexes the list. The value posted
    // with a change is not part of its line, so it is read from the recorded notification.
    ASSERT_EQ(spy.notifications.size(), 4u);
    EXPECT_EQ(spy.notifications[1].value, QVariant(true));
}

TEST(TestKit, ScriptedPromptsAnswerFromTheirQueuesThenAsACancellingUser) {
    apptest::ScriptedPrompts prompts;
    prompts.buttons = {QMessageBox::Yes};
    prompts.files = {"/chosen.lvjp"};
    EXPECT_EQ(AskQuestion(nullptr, "First?"), QMessageBox::Yes);
    // The one queued button went to the first question. With the queue empty the answer is No, or
    // Cancel where the question offers it, as the third does.
    EXPECT_EQ(AskQuestion(nullptr, "Second?"), QMessageBox::No);
    EXPECT_EQ(AskQuestion(nullptr, "Third?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
              QMessageBox::Cancel);
    EXPECT_EQ(ChooseOpenFileName(nullptr, "Open", "/start", "Projects (*.lvjp)"), "/chosen.lvjp");
    EXPECT_EQ(ChooseExistingFolder(nullptr, "Folder", "/start"), "");
    EXPECT_FALSE(UserPrompts::Current().ChooseColor(nullptr, Qt::red, "Colour", {}).isValid());
    ShowApplicationMessage(QMessageBox::Warning, nullptr, "Careful");
    const std::string title = PromptTitle().toStdString();
    // Prompts are recorded in the order they were asked, whether a queued answer was found or not.
    // The title is read from PromptTitle(), so the check does not depend on its wording.
    EXPECT_EQ(prompts.Lines(), (std::vector<std::string>{
                                   "question|" + title + "|First?", "question|" + title + "|Second?",
                                   "question|" + title + "|Third?", "open|Open|/start|Projects (*.lvjp)",
                                   "folder|Folder|/start", "color|Colour", "warning|" + title + "|Careful"}));
    // Index 4 is the folder prompt: the three questions take 0 to 2 and the open-file prompt takes
    // 3.
    EXPECT_TRUE(prompts.asked[4].file.options.testFlag(QFileDialog::ShowDirsOnly));
}

} // namespace

namespace {

// The relink flow's older seam answers the two choosers and lets every other prompt through.
TEST(TestKit, RelinkDialogsStandInFrontOfThePromptsForTheirTwoChoosers) {
    apptest::ScriptedPrompts prompts;
    struct Dialogs : RelinkDialogs {
        QString OpenFile(QWidget*, const QString& caption, const QString&, const QString&) override {
            return "/file/" + caption;
        }
        QString ChooseFolder(QWidget*, const QString& caption, const QString&) override {
            return "/folder/" + caption;
        }
    } dialogs;
    RelinkDialogs::Replace(&dialogs);
    EXPECT_EQ(ChooseOpenFileName(nullptr, "a", "/", "*"), "/file/a");
    EXPECT_EQ(ChooseExistingFolder(nullptr, "b", "/"), "/folder/b");
    prompts.files = {"/saved"};
    EXPECT_EQ(ChooseSaveFileName(nullptr, "c", "/", "*"), "/saved");
    EXPECT_EQ(AskQuestion(nullptr, "Sure?"), QMessageBox::No);
    // The replacement is a local object, so it has to be withdrawn before the test ends. Only
    // EXPECT checks stand between the two calls, so a failed one cannot return early and skip
    // this.
    RelinkDialogs::Replace(nullptr);
    EXPECT_EQ(&UserPrompts::Current(), &prompts);
    // Just the save prompt and the question arrived here; the two choosers were answered before
    // they reached the scripted prompts.
    EXPECT_EQ(prompts.Lines().size(), 2u);
}

} // namespace
