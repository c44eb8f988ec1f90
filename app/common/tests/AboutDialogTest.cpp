// The about box: its fixed size, its texts, and the releases that close it.

#include <common/dialogs/AboutDialog.h>
#include <settings/ApplicationSettings.h>

#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

TEST(AboutDialog, ShowsVersionAndLicenceAndClosesOnReleases) {
    QPointer<AboutDialog> about = new AboutDialog(nullptr);
    EXPECT_EQ(about->size(), QSize(640, 440));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_EQ(about->VersionText(), GetApplicationVersion(true) + " (64-bit)");
    EXPECT_TRUE(about->LicenceBox()->toPlainText().startsWith("Lorvex"));
    // The box wraps the lines: a paragraph is one line of text, so no line ends halfway across the
    // box, such as one ending "... GLEW under the" above "Modified BSD License".
    const QStringList lines = about->LicenceBox()->toPlainText().split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].isEmpty() || lines[i + 1].isEmpty()) << lines[i].toStdString();
    about->open();
    QTRY_VERIFY(about->isVisible());

    // A release over the licence box keeps it open; one over the picture closes it.
    // The dialog holds the mouse grab: positions are its own.
    QTest::mouseClick(about, Qt::LeftButton, {}, about->LicenceBox()->geometry().center());
    EXPECT_TRUE(about->isVisible());
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(about.isNull());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    // Any key release closes another one.
    QPointer<AboutDialog> second = new AboutDialog(nullptr);
    second->open();
    QTRY_VERIFY(second->isVisible());
    QTest::keyClick(second, Qt::Key_A);
    QTRY_VERIFY(second.isNull());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}
