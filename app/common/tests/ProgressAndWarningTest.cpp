// The progress dialog and the warning widget in real windows: Cancel and Escape, the text, the bar
// at its end when the dialog goes; the warning's lines, their spacing and its colours.

#include "WidgetTestSupport.h"

#include <kit/Button.h>
#include <kit/Label.h>
#include <kit/ProgressDialog.h>
#include <kit/Theme.h>
#include <kit/WarningWidget.h>

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

TEST(ProgressDialog, WithoutCancelEscapeCannotCloseIt) {
    // The guarded pointer turns null if the dialog is deleted, so the checks after Escape can tell
    // a surviving dialog from one that is gone.
    QPointer<ProgressDialog> dialog = new ProgressDialog(
        "LOAD PROJECT", ProgressDialog::WindowModal | ProgressDialog::NoCancelButton, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // isHidden tells whether the button itself was hidden; isVisible would be false for any child
    // of a dialog not yet shown.
    EXPECT_TRUE(dialog->CancelButton()->isHidden());
    EXPECT_EQ(dialog->TextLabel()->text(), "Loading...");
    dialog->SlotSetProgressText("Reading");
    EXPECT_EQ(dialog->TextLabel()->text(), "Reading");
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());

    QProgressBar* bar = dialog->ProgressBar();
    bar->setRange(0, 100);
    // Away from the end, so reaching 100 needs a change and the signal fires.
    bar->setValue(30);
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    // The bar stands at its end as the dialog goes (its last value is seen before it goes too).
    int last = -1;
    QObject::connect(bar, &QProgressBar::valueChanged, [&last](int value) { last = value; });
    // The bar dies with the dialog, so its final value has to be caught by the listener and cannot
    // be read afterwards.
    delete dialog.data();
    EXPECT_EQ(last, 100);
}

TEST(ProgressDialog, CancelRejectsItOnce) {
    QPointer<ProgressDialog> dialog = new ProgressDialog("WORKING", 0, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_FALSE(dialog->CancelButton()->isHidden());
    QSignalSpy finished(dialog.data(), &ProgressDialog::SignalFinished);
    QSignalSpy closed(dialog.data(), &QDialog::finished);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // Escape has no effect even though this dialog offers Cancel; it takes the click on the button
    // to end it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 0) << "Escape is taken by the dialog";
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), QDialog::Rejected);
    // The dialog deletes itself after closing, which needs events to be processed; the macro keeps
    // doing so until the pointer is null. The count is then checked again, as destruction must not
    // announce the end a second time.
    QTRY_VERIFY(dialog.isNull());
    EXPECT_EQ(finished.count(), 1);
}

TEST(WarningWidget, ShowsOneLinePerMessageOnItsPaleYellow) {
    kittest::BackgroundWindow background(QSize(420, 200));
    // The empty message gets no line, so three messages give two labels.
    auto* warning =
        background.Add(new WarningWidget({"", "First line", "Second line"}, nullptr), QPoint(10, 10));
    // A fixed size puts the points sampled below at known places: fill, top edge and corner.
    warning->resize(380, 120);
    ASSERT_EQ(warning->MessageLabels().size(), 2);
    EXPECT_EQ(warning->MessageLabels()[0]->text(), "First line");
    EXPECT_EQ(warning->MessageLabels()[0]->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(warning->MessageLabels()[0]->font().pixelSize(), 12);
    // Item 1 of the outer layout holds the lines. Its spacing is 10 with two lines and 0 with a
    // single one, as the end of the test checks.
    EXPECT_EQ(warning->layout()->itemAt(1)->layout()->spacing(), 10);
    ASSERT_TRUE(kittest::ShowExposed(background.window));
    const QImage picture = background.Picture(warning);
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(300, 100), QColor(255, 247, 190), 2, "warning-fill"));
    // The antialiased outline covers half of the edge row, over the fill.
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(200, 0),
                                 kittest::Over(QColor(255, 247, 190), QColor(170, 153, 51, 128)), 3,
                                 "warning-outline"));
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(0, 0), kittest::BackgroundWindow::kColor, 2,
                                 "warning-round-corner"));

    warning->ClearMessages();
    EXPECT_TRUE(warning->isHidden());
    EXPECT_TRUE(warning->MessageLabels().isEmpty());
    // Clearing hides the widget, and setting messages has to show it again.
    warning->SetMessages({"Only"});
    EXPECT_FALSE(warning->isHidden());
    ASSERT_EQ(warning->MessageLabels().size(), 1);
    EXPECT_EQ(warning->layout()->itemAt(1)->layout()->spacing(), 0);
}

} // namespace
