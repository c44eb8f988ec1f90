// The export progress dialog in a real window: its frame, the texts of each state and what each
// state shows, the estimate of the time left with the clock and the program-wide update count
// scripted, Escape, the Show and Play buttons through a recording shell, and FormatDuration.

#include "ExportTestSupport.h"
#include "WidgetTestSupport.h"

#include <exportscreen/ExportProgressDialog.h>

#include <kit/FloatingTitleBar.h>
#include <shell/ShowInFileManager.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

namespace {

using oxel::ui::exportscreen::ExportProgressDialog;
using oxel::ui::exportscreen::FormatDuration;

// Runs the export progress dialog on a clock, a link opener and a file-manager hook that the tests
// own. Open() builds and shows a dialog; a test then moves the clock by changing now, feeds the
// dialog through SetProgress, SetState or its slots, and reads back texts and visibility. The
// hooks and the update count belong to the program rather than to a dialog, so SetUp installs them
// and TearDown undoes them around the tests of the fixture. A dialog can vanish when it closes, so
// it is held by a pointer that clears itself. The two tests outside the fixture cover the opening
// of addresses and the wording of durations.
class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // With lengths of zero a state change is complete when SetState returns, so the tests can
        // read visibility and the overlay's opacity at once instead of waiting for an animation.
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
        // The clock counts milliseconds. This lambda and the two below capture the fixture, so
        // they must be taken out again before the fixture is destroyed.
        oxel::ui::exportscreen::ReplaceExportDialogClock([this] { return now; });
        oxel::ui::exportscreen::ReplaceExportUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        shell::ReplaceShowInFileManager([this](const QString& path) { revealed.push_back(path); });
        // Without this reset the updates counted by an earlier test would let the first estimate
        // appear too soon, and the results would depend on the order of the tests.
        oxel::ui::exportscreen::ResetExportProgressUpdateCount();
    }
    void TearDown() override {
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(-1, -1);
        oxel::ui::exportscreen::ReplaceExportDialogClock(nullptr);
        oxel::ui::exportscreen::ReplaceExportUrlOpener(nullptr);
        shell::ReplaceShowInFileManager(nullptr);
        // The picture has to be taken while the dialog still exists, so this comes before the
        // delete below. A dialog that the test has already deleted leaves no picture.
        if (dialog && HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            dialog->grab().save(QStringLiteral("ExportProgressDialog-%1.png").arg(info->name()));
        }
        if (dialog)
            delete dialog.data();
    }
    // Overwrites the stored pointer without deleting the dialog it held, so a test that opens
    // several must delete the previous one first. The returned reference is valid only as long as
    // that dialog lives.
    ExportProgressDialog& Open(int options = ExportProgressDialog::Modal |
                                             ExportProgressDialog::BlockEscape) {
        dialog =
            new ExportProgressDialog(exporttest::MakeProject(), QStringLiteral("EXPORT"), options, nullptr);
        dialog->show();
        // Waiting for the exposed window matters because isVisible() is false for children of a
        // window that is not shown, and because showing takes the dialog from its initializing
        // title to the exporting one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return *dialog;
    }

    // The value at the time of Open() is the start of the export. Some cases below set the clock
    // as 1000000 plus an elapsed time, so they rely on this number.
    qint64 now = 1000000;
    QPointer<ExportProgressDialog> dialog;
    std::vector<QUrl> opened;
    std::vector<QString> revealed;
};

TEST_F(ProgressDialog, TheFrameIsFixedWideWithoutCloseButtonAndStartsExporting) {
    // Made directly, because Open() also shows the dialog and the title before the first show
    // could then not be read.
    auto* unshown = new ExportProgressDialog(exporttest::MakeProject(), QStringLiteral("EXPORT"), 0, nullptr);
    EXPECT_EQ(unshown->HeaderTitle(), QStringLiteral("INITIALIZING..."));
    delete unshown;
    ExportProgressDialog& d = Open();
    EXPECT_EQ(d.width(), 420);
    EXPECT_EQ(d.minimumWidth(), 420);
    EXPECT_EQ(d.maximumWidth(), 420);
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    const auto buttons = d.TitleBar()->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
    EXPECT_EQ(d.HeaderTitle(), QStringLiteral("EXPORTING..."));
    const QString started = d.StartedText();
    // An assertion that stops the test, since the parse below skips exactly the 14 characters of
    // this prefix. The time itself is checked for its form and not for its value.
    ASSERT_TRUE(started.startsWith(QStringLiteral("Time Started: ")));
    EXPECT_TRUE(QTime::fromString(started.mid(14), QStringLiteral("hh:mm ap")).isValid())
        << started.toStdString();
    EXPECT_TRUE(d.ProgressGroup()->isVisible());
    EXPECT_TRUE(d.CancelButton()->isVisible());
    EXPECT_FALSE(d.OkButton()->isVisible());
    EXPECT_FALSE(d.PathRow()->isVisible());
    EXPECT_FALSE(d.MessageGroup()->isVisible());
    now += 61000;
    // Calling the slot directly replaces the wait for a tick. 61000 ms after the start read as 1
    // minute and 1 second.
    d.SlotUpdateElapsedTime();
    EXPECT_EQ(d.ElapsedText(), QStringLiteral("Time Elapsed: 1 minute and 1 second"));
}

// Runs the same key press with and without the blocking option. Neither run passes Modal, so both
// dialogs must also be non-modal.
TEST_F(ProgressDialog, EscapeIsIgnoredOnlyWhenBlocked) {
    for (const bool block : {true, false}) {
        SCOPED_TRACE(block);
        ExportProgressDialog& d = Open(block ? ExportProgressDialog::BlockEscape : 0);
        EXPECT_EQ(d.windowModality(), Qt::NonModal);
        QSignalSpy finished(&d, &ExportProgressDialog::SignalFinished);
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(finished.count(), block ? 0 : 1);
        // The pointer is tested before the dialog is asked, because an accepted Escape may already
        // have destroyed it; a destroyed dialog counts as not visible.
        EXPECT_EQ(dialog && dialog->isVisible(), block);
        if (dialog)
            delete dialog.data();
    }
}

// The first dialog of a run estimates from its seventh update or after 30 seconds; later ones from
// their first update above 0. 0 % moves nothing but counts.
TEST_F(ProgressDialog, TheEstimateFollowsTheClockAndTheProgramWideUpdateCount) {
    ExportProgressDialog& d = Open();
    const QString calculating = QStringLiteral("Time Remaining: calculating...");
    // This is the first counted update although it shows no progress. The loop adds updates two to
    // six, so the call with 6 % is the seventh and opens the estimate.
    d.SetProgress(0.0);
    for (int i = 1; i <= 5; ++i) {
        now += 1000;
        d.SetProgress(i * 1.0);
        EXPECT_EQ(d.RemainingText(), calculating) << i;
    }
    now += 1000; // 6 s for 6 %: 94 s left
    d.SetProgress(6.0);
    EXPECT_EQ(d.RemainingText(), QStringLiteral("Time Remaining: 1 minute and 34 seconds"));
    // The bar rounds up, so 0.3 % shows as 1, while the estimate uses the exact value: 6 s for 0.3
    // % make 2000 s in all, and 1994 s left are 33 minutes and 14 seconds. Taken from the rounded
    // 1 % it would be 594 s.
    d.SetProgress(0.3);
    EXPECT_EQ(d.ProgressValue(), 1);
    EXPECT_EQ(d.RemainingText(), QStringLiteral("Time Remaining: 33 minutes and 14 seconds"));
    struct Case {
        double percent;
        qint64 elapsed;
        const char* text;
    };
    // At 50 % the time left equals the time gone, which puts the limit between 10000 ms, still
    // "less than 10 seconds", and 10001 ms. At 99.9 % after 100 s about 0.1 s is left.
    for (const Case c : {Case{50.0, 10000, "less than 10 seconds"}, Case{50.0, 10001, "10 seconds"},
                         Case{99.9, 100000, "less than 10 seconds"}}) {
        now = 1000000 + c.elapsed;
        d.SetProgress(c.percent);
        EXPECT_EQ(d.RemainingText(), QStringLiteral("Time Remaining: ") + QString::fromLatin1(c.text));
    }
    // Percentages outside 0 to 100 are clamped for the bar: 250 gives 100 and -5 gives 0.
    d.SetProgress(250.0);
    EXPECT_EQ(d.ProgressValue(), 100);
    d.SetProgress(-5.0);
    EXPECT_EQ(d.ProgressValue(), 0);

    // A new dialog in the same run: the count is past 5 already.
    delete dialog.data();
    now = 2000000;
    ExportProgressDialog& second = Open();
    // Two seconds for 50 % leave two more. The text comes with this dialog's first update, since
    // the earlier dialog has already used up the calculating phase.
    now += 2000;
    second.SetProgress(50.0);
    EXPECT_EQ(second.RemainingText(), QStringLiteral("Time Remaining: less than 10 seconds"));

    // Without that count only more than 30 seconds open the estimate.
    oxel::ui::exportscreen::ResetExportProgressUpdateCount();
    // Exactly 30000 ms are not enough. An estimate would read 49 minutes and 30 seconds here (30 s
    // for 1 % leave 2970 s), but the text of the previous update stays as it was.
    now = 2000000 + 30000;
    second.SetProgress(1.0);
    EXPECT_EQ(second.RemainingText(), QStringLiteral("Time Remaining: less than 10 seconds"));
    now += 1;
    // At 30001 ms the limit is passed, and the same 1 % now gives 2970 s, or 49 minutes and 30
    // seconds.
    second.SetProgress(1.0);
    EXPECT_EQ(second.RemainingText(), QStringLiteral("Time Remaining: 49 minutes and 30 seconds"));
}

// A dialog shown again (as the window system does when it is restored or mapped anew) still takes
// the time left from the time since the export started, and keeps its size.
TEST_F(ProgressDialog, AShowAgainKeepsTheStartOfTheExport) {
    ExportProgressDialog& d = Open();
    const QSize size = d.size();
    // Uses up six updates of the fresh count, so that the one after the second show is the seventh
    // and yields an estimate.
    for (int i = 1; i <= 6; ++i) {
        now += 1000;
        d.SetProgress(i * 1.0);
    }
    d.hide();
    // Time goes on while the dialog is hidden: 6 s before, 3 s hidden and 1 s after make the 10 s
    // used below. If the second show restarted the count, 1 s for 10 % would leave 9 s and the
    // text would be "less than 10 seconds".
    now += 3000;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    now += 1000; // 10 s for 10 %: 90 s left
    d.SetProgress(10.0);
    EXPECT_EQ(d.RemainingText(), QStringLiteral("Time Remaining: 1 minute and 30 seconds"));
    EXPECT_EQ(d.size(), size);
    // The real wait of just over a second gives the dialog's own timer time to tick. The scripted
    // clock stands still meanwhile, so the elapsed text must still say 10 seconds.
    QTest::qWait(1100);
    EXPECT_EQ(d.ElapsedText(), QStringLiteral("Time Elapsed: 10 seconds"));
}

// A job ending between the clock's ticks (or before its first) shows the time it took, not the
// last tick's or none.
TEST_F(ProgressDialog, AFinishedJobShowsTheTimeItTookThoughItEndedBetweenTicks) {
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("film.mp4"));
    // Parts of a second are cut off, not rounded: 400 ms give 0 seconds, 2700 ms give 2, and 61500
    // ms give 1 minute and 1 second.
    const struct {
        int state;
        QString text;
        qint64 took;
        const char* elapsed;
    } cases[] = {
        {ExportProgressDialog::ExportComplete, movie, 400, "Time Elapsed: 0 seconds"},
        {ExportProgressDialog::ExportComplete, movie, 2700, "Time Elapsed: 2 seconds"},
        {ExportProgressDialog::UploadComplete, QStringLiteral("https://video.example/v/1"), 61500,
         "Time Elapsed: 1 minute and 1 second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        ExportProgressDialog& d = Open();
        // The clock jumps without the event loop running, so no tick can refresh the text;
        // SetState itself has to bring the elapsed time up to date.
        now += c.took;
        d.SetState(c.state, c.text);
        EXPECT_EQ(d.ElapsedText(), QString::fromLatin1(c.elapsed));
        delete dialog.data();
    }
}

TEST_F(ProgressDialog, EachFinalStateShowsItsPictureTextsAndButtons) {
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("film.mp4"));
    // An empty file is enough for the case with a Play button. The next case passes the folder
    // itself, and for that Play stays hidden.
    QFile(movie).open(QIODevice::WriteOnly);
    struct Case {
        int state;
        QString text;
        const char* title;
        // Eight flags of the same type stand in a row, so a case with two of them swapped still
        // compiles. Their order is the order of the checks in the loop.
        bool path, play, ok, cancel, times, progress, message, buttons;
        const char* show;
    };
    const std::vector<Case> cases = {
        // The message shows the written file's whole path, which the field shows only in part.
        {ExportProgressDialog::ExportComplete, movie, "EXPORT COMPLETE", true, true, true, false, true, false,
         true, true, "Open Folder"},
        {ExportProgressDialog::ExportComplete, folder.path(), "EXPORT COMPLETE", true, false, true, false,
         true, false, true, true, "Open Folder"},
        {ExportProgressDialog::UploadComplete, QStringLiteral("https://video.example/v/1"), "UPLOAD COMPLETE",
         true, false, true, false, true, false, false, true, "Open"},
        {ExportProgressDialog::ExportError, QStringLiteral("Failed to push frame 3."), "EXPORT ERROR", false,
         false, true, false, false, false, true, true, "Show"},
        {ExportProgressDialog::UploadError, QStringLiteral("Upload failed."), "UPLOAD ERROR", false, false,
         true, false, false, false, true, true, "Show"},
        {ExportProgressDialog::CancellingExport, QString(), "CANCELLING EXPORT...", false, false, false,
         false, false, false, false, false, "Show"},
        {ExportProgressDialog::CancellingUpload, QString(), "CANCELLING UPLOAD...", false, false, false,
         false, false, false, false, false, "Show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ExportProgressDialog& d = Open();
        d.SetState(c.state, c.text);
        EXPECT_EQ(d.HeaderTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(d.PathRow()->isVisible(), c.path);
        EXPECT_EQ(d.PlayButton()->isVisible(), c.play);
        EXPECT_EQ(d.OkButton()->isVisibleTo(&d), c.ok);
        EXPECT_EQ(d.CancelButton()->isVisibleTo(&d), c.cancel);
        EXPECT_EQ(d.TimesGroup()->isVisible(), c.times);
        EXPECT_EQ(d.ProgressGroup()->isVisible(), c.progress);
        EXPECT_EQ(d.MessageGroup()->isVisible(), c.message);
        EXPECT_EQ(d.ButtonRow()->isVisible(), c.buttons);
        // The caption is compared for the cancelling states too, although their whole button row
        // is hidden; it then reads "Show".
        EXPECT_EQ(d.ShowButton()->text(), QString::fromLatin1(c.show));
        if (c.path) {
            EXPECT_EQ(d.PathToolTip(), c.text);
        }
        if (c.message) {
            EXPECT_EQ(d.MessageText(), c.text);
        }
        // Read straight after SetState, which works because SetUp set the animation lengths to
        // zero.
        EXPECT_EQ(d.Overlay()->Opacity(), 0.0);
        delete dialog.data();
    }
}

// Enter on a finished job is its OK: the dialog closes, and no cancel is asked of a job that has ended
// (which would leave the dialog "CANCELLING EXPORT..." with no button and Escape blocked).
TEST_F(ProgressDialog, EnterOnAFinishedJobClosesItAndCancelsNothing) {
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("film.mp4"));
    QFile(movie).open(QIODevice::WriteOnly);
    for (const int state :
         {int(ExportProgressDialog::ExportComplete), int(ExportProgressDialog::UploadComplete),
          int(ExportProgressDialog::ExportError), int(ExportProgressDialog::UploadError)}) {
        SCOPED_TRACE(state);
        ExportProgressDialog& d = Open();
        QSignalSpy cancels(&d, &ExportProgressDialog::SignalCancel);
        QSignalSpy accepted(&d, &QDialog::accepted);
        d.SetState(state, movie);
        // Lets pending events, such as a change of focus caused by the new state, be handled
        // before the focused widget is looked up.
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        // The key goes to the widget that has the focus, as a real key press would, because a
        // focused button may take Return for itself. Without any focus the dialog receives it.
        QTest::keyClick(focused != nullptr ? focused : static_cast<QWidget*>(&d), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(cancels.count(), 0)
            << "focus on " << (focused ? focused->metaObject()->className() : "none");
        EXPECT_EQ(accepted.count(), 1);
        // The dialog may be gone with its close.
        if (dialog) {
            EXPECT_NE(dialog->HeaderTitle(), QStringLiteral("CANCELLING EXPORT..."));
            delete dialog.data();
        }
    }
}

// A message of several lines, some of them wrapped, and a long path are shown whole: the contents
// get the height the wrapped lines take at the dialog's width, so no first or last line is cut.
TEST_F(ProgressDialog, LongMessagesAndPathsAreShownWhole) {
    const QString path =
        QStringLiteral("/media/exports/a folder with a rather long name/and another level of "
                       "folders below it/the export of the editor sequence.mp4");
    const struct {
        int state;
        QString text;
    } cases[] = {
        {ExportProgressDialog::ExportError,
         QStringLiteral("Failed to render frame 57.\n\n") + path +
             QStringLiteral("\nThe file is there but is damaged or is not a media file, and the export stops "
                            "here so that no movie is written over a picture it could not read.")},
        {ExportProgressDialog::ExportComplete, path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ExportProgressDialog& d = Open();
        d.SetState(c.state, c.text);
        QLabel* message = d.MessageLabel();
        ASSERT_TRUE(message->isVisible());
        EXPECT_EQ(d.MessageText(), c.text);
        // Makes sure the sample text takes more than two lines at this width; a message on one
        // line would meet the height check below without proving anything.
        EXPECT_GT(message->heightForWidth(message->width()), 2 * message->fontMetrics().lineSpacing())
            << "the text wraps";
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        // The whole message lies inside the dialog, above the buttons, and can be copied.
        const QRect shown(message->mapTo(&d, QPoint(0, 0)), message->size());
        EXPECT_TRUE(d.rect().contains(shown));
        EXPECT_LE(shown.bottom(), d.OkButton()->mapTo(&d, QPoint(0, 0)).y());
        EXPECT_TRUE(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        if (c.state == ExportProgressDialog::ExportComplete) {
            // The field keeps the path's start and its file's name and leaves out the middle to fit;
            // its tip is the whole path.
            auto* field = d.PathRow()->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            const QString inField = d.PathText();
            EXPECT_TRUE(inField.startsWith(QStringLiteral("/media/")) &&
                        inField.endsWith(QStringLiteral("sequence.mp4")) && inField.contains(QChar(0x2026)))
                << inField.toStdString();
            // The shortened text must itself fit the field, otherwise the field would hide its end
            // and with it the file name.
            EXPECT_LE(field->fontMetrics().horizontalAdvance(inField), field->width());
            EXPECT_EQ(d.PathToolTip(), path);
            // A path that fits is shown as it is.
            d.SetState(ExportProgressDialog::ExportComplete, QStringLiteral("/tmp/a.mp4"));
            EXPECT_EQ(d.PathText(), QStringLiteral("/tmp/a.mp4"));
        }
        delete dialog.data();
    }
}

TEST_F(ProgressDialog, ShowAndPlayActOnlyOnAFinishedFileOrAddress) {
    QTemporaryDir folder;
    const QString movie = folder.filePath(QStringLiteral("film.avi"));
    QFile(movie).open(QIODevice::WriteOnly);
    ExportProgressDialog& d = Open();
    // Called while the export is still running: both slots must do nothing, even when reached
    // without their buttons.
    d.SlotExecuteMedia();
    d.SlotPlayMedia();
    EXPECT_TRUE(revealed.empty());
    EXPECT_TRUE(opened.empty());
    d.SetState(ExportProgressDialog::ExportComplete, movie);
    QTest::mouseClick(d.ShowButton(), Qt::LeftButton);
    QTest::mouseClick(d.PlayButton(), Qt::LeftButton);
    EXPECT_EQ(revealed, std::vector<QString>{movie});
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(movie)});
    d.SetState(ExportProgressDialog::UploadComplete, QStringLiteral("https://video.example/watch?v=1"));
    // For an upload the two slots together add just one opening, that of the address. Nothing new
    // is revealed, because there is no local file to show.
    d.SlotExecuteMedia();
    d.SlotPlayMedia();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), QUrl(QStringLiteral("https://video.example/watch?v=1")));
    EXPECT_EQ(revealed.size(), 1u);
}

// Uses a recorder of its own that refers to a local list, so the hook must be removed at the end
// of the test, before that list goes away.
TEST(OpenWithShell, OpensFilesAndWebAddressesOnly) {
    std::vector<QUrl> opened;
    oxel::ui::exportscreen::ReplaceExportUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    QTemporaryDir folder;
    // The space and the semicolon show that the name reaches the opener as one unbroken file
    // address.
    const QString file = folder.filePath(QStringLiteral("a b;c.mp4"));
    QFile(file).open(QIODevice::WriteOnly);
    // An empty text, a path to no existing file and addresses with other schemes all leave the
    // recorder empty. Even a file address is refused, while the plain path of an existing file is
    // accepted further down.
    for (const QString& refused :
         {QString(), QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
          QStringLiteral("/no/such/file.mp4"), QStringLiteral("ftp://host/x")})
        oxel::ui::exportscreen::OpenWithShell(refused);
    EXPECT_TRUE(opened.empty());
    oxel::ui::exportscreen::OpenWithShell(file);
    oxel::ui::exportscreen::OpenWithShell(QStringLiteral("http://host/v"));
    oxel::ui::exportscreen::ShowInExplorer(QString());
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile(file), QUrl(QStringLiteral("http://host/v"))}));
    oxel::ui::exportscreen::ReplaceExportUrlOpener(nullptr);
}

TEST(FormatDuration, NamesTheTwoLargestUnits) {
    // Smaller units are dropped and not rounded: 2 days, 5 hours and 3 minutes lose the minutes. A
    // second unit of zero is left out, as in "2 minutes". The last case is the largest 32-bit
    // value, a little over 49 days and 17 hours.
    const std::pair<unsigned, const char*> cases[] = {
        {0, "0 seconds"},
        {1000, "1 second"},
        {61000, "1 minute and 1 second"},
        {120000, "2 minutes"},
        {3600000, "1 hour"},
        {86400000, "1 day"},
        {90000000, "1 day and 1 hour"},
        {2 * 86400000u + 5 * 3600000u + 3 * 60000u, "2 days and 5 hours"},
        {4294967295u, "49 days and 17 hours"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(FormatDuration(ms), QString::fromLatin1(text)) << ms;
}

} // namespace
