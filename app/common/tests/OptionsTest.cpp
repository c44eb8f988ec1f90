// The options panes and dialog in real windows over the settings sandbox: typing into the fields
// and leaving them, committed durations, Reset, OK and Cancel, the cache size over real files, the
// choosers and the clear-cache question answered through the scripted prompts.

#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"
#include "WidgetTestSupport.h"

#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/FrameTimeEdit.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>
#include <window/OptionsDialog.h>
#include <window/OptionsPanes.h>

#include <kit/UiTheme.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

// Types text into the field as a user does (replacing what it shows) and leaves it for next. The
// focus moves only in the active window.
::testing::AssertionResult TypeAndLeave(QWidget& window, QLineEdit* field, const QString& text, QWidget* next,
                                        const QString& shown) {
    return kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        field->setFocus();
        // Backspace on the selection empties the field first. With an empty text keyClicks sends
        // nothing, so without this step the case of a field left empty would leave the old value
        // in place.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        // Losing the focus is what counts as leaving the field. The event loop then runs once, so
        // that anything queued by the change of focus is done before the text is read.
        next->setFocus();
        QCoreApplication::processEvents();
        if (field->text() != shown)
            return ::testing::AssertionFailure() << "shows " << field->text().toStdString();
        return ::testing::AssertionSuccess();
    });
}

// Member order matters: the sandbox is built before the window and destroyed after it, so the
// panes and dialogs under the window are deleted while the sandboxed settings still stand.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The size texts expected further down have English thousands separators, as in "1,024
        // bytes", so the default locale must not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English));
        window.resize(600, 500);
        window.move(80, 80);
        // A neutral place for the focus to go when a field under test is left. The window owns it
        // as its parent.
        sink = new QLineEdit(&window);
    }
    apptest::SettingsSandbox sandbox;
    QWidget window;
    QLineEdit* sink = nullptr;
};

TEST_F(OptionsTest, GeneralFieldsAreCorrectedWhenLeftAndDurationsWhenCommitted) {
    // The setting is stored before the pane is made, because the pane shows the value it finds
    // then.
    SetMaxUndo(50);
    // The pane is made before the window is shown and so appears with it. A child added to a
    // visible window stays hidden until it is shown itself.
    auto* pane = new GeneralOptionsPane("General", &window);
    pane->resize(500, 400);
    EXPECT_EQ(pane->Title(), "GENERAL");
    EXPECT_EQ(pane->UndoLevels()->text(), "50");
    EXPECT_EQ(pane->CompositionLength()->text(), "00:00:30:00");
    ASSERT_TRUE(kittest::ShowExposed(window));

    struct Case {
        LineEdit* field;
        const char* typed;
        const char* left;
    };
    // The cases run in turn on one pane, each starting from what the last one left. They fix the
    // ranges: undo levels from 1 to 300 and object lengths from 1 to 1000, with an empty field
    // taken as the minimum. So 301 falls to 300, 0 rises to 1 and 25 stays.
    for (const Case& c :
         {Case{pane->UndoLevels(), "", "1"}, Case{pane->UndoLevels(), "301", "300"},
          Case{pane->UndoLevels(), "0", "1"}, Case{pane->UndoLevels(), "25", "25"},
          Case{pane->SequenceObjectLength(), "1001", "1000"}, Case{pane->SequenceObjectLength(), "", "1"}}) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.left);
        // Marked while typed.
        c.field->setText(c.typed);
        // A text is wrong exactly when leaving the field would change it: "301" against "300"
        // expects the alert display, "25" against "25" the normal one.
        const bool wrong = QString(c.typed) != c.left;
        EXPECT_EQ(c.field->DisplayMode(), wrong ? LineEdit::AlertDisplay : LineEdit::NormalDisplay);
        EXPECT_TRUE(TypeAndLeave(window, c.field, c.typed, sink, c.left));
        // Correcting the text must also take the alert mark away.
        EXPECT_EQ(c.field->DisplayMode(), LineEdit::NormalDisplay);
    }

    // The last group of a duration counts frames. A composition can't be shorter than one frame,
    // so zero becomes 00:00:00:01, which is frame 1.
    EXPECT_TRUE(TypeAndLeave(window, pane->CompositionLength(), "00:00:00:00", sink, "00:00:00:01"));
    EXPECT_EQ(pane->CompositionLength()->Frame(), 1);
    // The editor sequence has a higher minimum of one second: 10 frames are raised to 00:00:01:00,
    // which is 30 frames.
    EXPECT_TRUE(TypeAndLeave(window, pane->EditorSequenceLength(), "00:00:00:10", sink, "00:00:01:00"));
    EXPECT_EQ(pane->EditorSequenceLength()->Frame(), 30);

    // The undo history goes only when the number of levels changes.
    QUndoStack* stack = CommandProcessor::Instance().GetUndoStack();
    // The stack belongs to the whole process, so commands from elsewhere are dropped before one is
    // pushed. The stack takes ownership of the pushed command.
    stack->clear();
    stack->push(new QUndoCommand("kept"));
    // 50 is the number already stored, so applying it must leave the pushed command alone.
    EXPECT_TRUE(TypeAndLeave(window, pane->UndoLevels(), "50", sink, "50"));
    pane->ApplyChanges();
    EXPECT_EQ(stack->count(), 1);
    // Qt accepts a new undo limit only while the stack is empty, so going from 50 to 40 has to
    // cost the history. Without the clearing, the limit would not become 40.
    EXPECT_TRUE(TypeAndLeave(window, pane->UndoLevels(), "40", sink, "40"));
    pane->ApplyChanges();
    EXPECT_EQ(stack->count(), 0);
    EXPECT_EQ(stack->undoLimit(), 40);
    EXPECT_EQ(GetMaxUndo(), 40);
    EXPECT_EQ(GetCompositionDefaultLength(), "00:00:00:01");
    EXPECT_EQ(GetEditorSequenceDefaultLength(), "00:00:01:00");
    // The stack outlives this test, so its limit goes back to 0, which means no limit in Qt. This
    // works here because the stack is empty.
    stack->setUndoLimit(0);
}

// Two rounds on the same settings tell Reset from storing: Reset then Cancel keeps 77 undo levels,
// Reset then OK stores 30.
TEST_F(OptionsTest, TheDialogResetsAppliesAndCancels) {
    SetMaxUndo(77);
    SetSavePathsAsRelative(true);
    SetPlayAudioDuringScrub(false);
    // The raw value is written straight to the store. The dialog shows it as "8-bit Integer", and
    // after Reset and OK the key holds 1000.
    sandbox.WriteUser("Options/RenderBitDepth", 7);
    // The dialog deletes itself after it is closed, so it is held by a QPointer, which turns null
    // at that moment, where a plain pointer would dangle.
    QPointer<OptionsDialog> dialog = new OptionsDialog(&window);
    EXPECT_EQ(dialog->size(), QSize(600, 500));
    QStringList titles;
    for (StackTab* tab : dialog->Tabs())
        titles << tab->TextLabel()->text();
    EXPECT_EQ(titles, (QStringList{"GENERAL", "CACHE"}));
    // Both tabs take the width of the wider title. Which one that is depends on the font, so the
    // width is measured with the heading font instead of being written as a number.
    const int wider =
        std::max(QFontMetrics(oxel::ui::HeadingFont(12)).size(Qt::TextShowMnemonic, "GENERAL").width(),
                 QFontMetrics(oxel::ui::HeadingFont(12)).size(Qt::TextShowMnemonic, "CACHE").width());
    EXPECT_EQ(dialog->Tabs()[0]->TextLabel()->width(), wider);
    EXPECT_EQ(dialog->Tabs()[1]->TextLabel()->width(), wider);
    // The cast is unchecked and holds only as long as the general pane comes first in the list.
    auto* general = static_cast<GeneralOptionsPane*>(dialog->Panes()[0]);
    EXPECT_EQ(general->BitDepth()->currentText(), "8-bit Integer");
    EXPECT_TRUE(general->Switches()[2]->isChecked());

    // Unlike exec, open returns at once, so the test can go on to click in the dialog.
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(dialog->Tabs()[0]->isChecked());
    EXPECT_EQ(dialog->Pages()->currentWidget(), general);
    // The checked tab in the selection blue, the other dark grey, the pane's page mid grey.
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*dialog->Tabs()[0]), QPoint(2, 2), QColor(64, 128, 255), 2,
                                 "tab-checked"));
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*dialog->Tabs()[1]), QPoint(2, 2), QColor(64, 64, 64), 2,
                                 "tab-unchecked"));
    const QImage page = kittest::Grab(*general);
    EXPECT_TRUE(kittest::PixelIs(page, QPoint(page.width() / 2, page.height() - 20), QColor(81, 81, 81), 2,
                                 "options-page"));
    QTest::mouseClick(dialog->Tabs()[1], Qt::LeftButton);
    EXPECT_EQ(dialog->Pages()->currentWidget(), dialog->Panes()[1]);
    EXPECT_TRUE(dialog->Tabs()[1]->isChecked());
    // A checkable button would by default switch itself off on a second click, which would leave
    // no tab checked.
    QTest::mouseClick(dialog->Tabs()[1], Qt::LeftButton);
    EXPECT_TRUE(dialog->Tabs()[1]->isChecked()) << "a click on the checked tab changes nothing";
    EXPECT_EQ(dialog->Pages()->currentWidget(), dialog->Panes()[1]);

    QTest::mouseClick(dialog->ResetButton(), Qt::LeftButton);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(general->UndoLevels()->text(), "30");
    EXPECT_EQ(general->SequenceObjectLength()->text(), "150");
    EXPECT_EQ(general->CompositionLength()->text(), "00:00:30:00");
    EXPECT_EQ(general->EditorSequenceLength()->text(), "00:05:00:00");
    QList<bool> switches;
    for (CheckBox* box : general->Switches())
        switches << box->isChecked();
    EXPECT_EQ(switches, (QList<bool>{false, false, false, true}));
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    // The deletion may come after the click has returned, so this keeps the event loop running
    // until the pointer is null.
    QTRY_VERIFY(dialog.isNull());
    EXPECT_EQ(GetMaxUndo(), 77);
    EXPECT_TRUE(GetSavePathsAsRelative());

    dialog = new OptionsDialog(&window);
    // The count is read straight after the click on OK, before the deletion is waited for, so the
    // signal has to be sent within the click and just once.
    QSignalSpy finished(dialog.data(), &OptionsDialog::SignalFinished);
    dialog->open();
    QTest::mouseClick(dialog->ResetButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    QTRY_VERIFY(dialog.isNull());
    EXPECT_EQ(GetMaxUndo(), 30);
    EXPECT_FALSE(GetSavePathsAsRelative());
    EXPECT_TRUE(GetPlayAudioDuringScrub());
    EXPECT_EQ(sandbox.ReadUser("Options/RenderBitDepth").toInt(), 1000);
    CommandProcessor::Instance().GetUndoStack()->setUndoLimit(0);
}

TEST_F(OptionsTest, TheCachePaneCountsItsFilesAndAsksBeforeClearing) {
    // A size stays in the smaller unit up to and including 1024 of it, and fractions are dropped:
    // 1536 bytes are 1.5 KB and show as "1 KB", while 1048576 bytes still show as "1,024 KB".
    for (const auto& [bytes, text] : std::vector<std::pair<qint64, QString>>{{0, "0 bytes"},
                                                                             {1024, "1,024 bytes"},
                                                                             {1536, "1 KB"},
                                                                             {1048576, "1,024 KB"},
                                                                             {3 * 1048576, "3 MB"}})
        EXPECT_EQ(CacheOptionsPane::SizeText(bytes), text) << bytes;

    QTemporaryDir cache;
    const auto write = [&](const QString& name, int size) {
        // Opening a file for writing doesn't create its folder, so "sub" has to be made first.
        QDir().mkpath(QFileInfo(cache.filePath(name)).absolutePath());
        QFile file(cache.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
    };
    // Just the first two files count: 1000 + 536 = 1536 bytes, shown as "1 KB". Counting notes.txt
    // too would give 6 KB, and the file in the subfolder would add another 9999 bytes.
    write("a.lvtx", 1000);
    write("b.lvzb", 536);
    write("notes.txt", 5000);
    write("sub/c.lvtx", 9999);
    SetMediaCacheFiles(cache.path());
    SetDaysToKeepMediaCacheFiles(12);
    apptest::ScriptedPrompts prompts;
    auto* pane = new CacheOptionsPane("Cache", &window);
    pane->resize(500, 400);
    EXPECT_EQ(pane->Title(), "CACHE");
    EXPECT_EQ(pane->SizeLabel()->text(), "1 KB");
    EXPECT_EQ(pane->FolderPath()->text(), cache.path());
    EXPECT_EQ(pane->Days()->text(), "12");
    EXPECT_TRUE(pane->DatabasePath()->isReadOnly() && pane->FolderPath()->isReadOnly());
    ASSERT_TRUE(kittest::ShowExposed(window));
    // The days run from 0 to 365, so unlike the undo levels an empty field becomes 0 here.
    EXPECT_TRUE(TypeAndLeave(window, pane->Days(), "", sink, "0"));
    EXPECT_TRUE(TypeAndLeave(window, pane->Days(), "400", sink, "365"));

    const QString database = pane->DatabasePath()->text();
    // The scripted answers are used up in order: a cancelled database chooser, a chosen database,
    // then a cancelled folder chooser.
    prompts.files = {QString(), "/elsewhere/new.db", QString()};
    QTest::mouseClick(pane->DatabaseBrowse(), Qt::LeftButton);
    EXPECT_EQ(pane->DatabasePath()->text(), database) << "a cancelled chooser changes nothing";
    QTest::mouseClick(pane->DatabaseBrowse(), Qt::LeftButton);
    EXPECT_EQ(pane->DatabasePath()->text(), "/elsewhere/new.db");
    QTest::mouseClick(pane->FolderBrowse(), Qt::LeftButton);
    // Each chooser starts at the path the pane shows. The second still starts at the old database,
    // because the first was cancelled.
    EXPECT_EQ(prompts.Lines(),
              (std::vector<std::string>{
                  "save|Choose media cache database|" + database.toStdString() + "|Cache databases (*.db)",
                  "save|Choose media cache database|" + database.toStdString() + "|Cache databases (*.db)",
                  "folder|Choose media cache folder path|" + cache.path().toStdString()}));

    prompts.Clear();
    prompts.buttons = {QMessageBox::No, QMessageBox::Yes};
    QTest::mouseClick(pane->ClearButton(), Qt::LeftButton);
    const std::string question =
        "question|" + PromptTitle().toStdString() + "|This will delete all " + PromptTitle().toStdString() +
        " media cache files from your computer.\n\nAre you sure you want to continue?";
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>{question});
    // The file is removed by hand so that a recount differs from the size on show: 1536 less 1000
    // leaves 536 bytes. The label keeps "1 KB" until the question is answered with Yes.
    QFile::remove(cache.filePath("a.lvtx"));
    EXPECT_EQ(pane->SizeLabel()->text(), "1 KB") << "No leaves the size alone";
    QTest::mouseClick(pane->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(pane->SizeLabel()->text(), "536 bytes") << "Yes counts again";
    // An override cursor left behind would stay over the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    pane->ResetOptions();
    EXPECT_EQ(pane->DatabasePath()->text(), GetDefaultMediaCacheDB());
    EXPECT_EQ(pane->FolderPath()->text(), GetDefaultMediaCacheFiles());
    EXPECT_EQ(pane->Days()->text(), "30");
    EXPECT_EQ(GetMediaCacheFiles(), cache.path()) << "Reset stores nothing";
    // Reset has only filled the fields with the defaults. This is the step that stores them.
    pane->ApplyChanges();
    EXPECT_EQ(GetMediaCacheFiles(), GetDefaultMediaCacheFiles());
    EXPECT_EQ(GetDaysToKeepMediaCacheFiles(), 30);
}

} // namespace
