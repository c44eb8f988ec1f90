// The crash and upload dialogs with a block in memory whose dump-done event is a real eventfd,
// the file dialog, message boxes and (mostly) the dump writer replaced, and the real uploader
// against a loopback server.

#include "LoopbackServer.h"
#include "MinidumpReader.h"
#include "ProcessHarness.h"

#include <guard/CrashDump.h>
#include <guard/CrashGuard.h>
#include <guard/CrashUploader.h>
#include <guard/DialogServices.h>
#include <guard/UploadDialog.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

using namespace oxel::ui::crash;
using guardtest::ScratchFolder;

namespace {

struct Message {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

class CrashDialogs : public testing::Test {
protected:
    void SetUp() override {
        m_saved = CrashDialogServices();
        block.dumpDoneEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::strcpy(block.productId, "lorvex");
        block.versionDigits = 1234567;
        DialogServices& services = CrashDialogServices();
        services.getSaveFileName = [this](QWidget*, const QString& caption, const QString& folder,
                                          const QString& filter) {
            saveCaption = caption;
            saveFolder = folder;
            saveFilter = filter;
            return savePath;
        };
        services.showMessage = [this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                                      const QString& text) {
            messages.push_back({icon, caption, text});
        };
        services.writeDump = [this](const guardipc::GuardSharedBlock*, const std::wstring& path, int mode) {
            ++dumps;
            dumpMode = mode;
            dumpPath = QString::fromStdWString(path);
            if (auto* status = Find<QLabel>("statusLabel"))
                statusWhileDumping = status->text();
            if (!dumpSucceeds)
                return false;
            std::ofstream(dumpPath.toStdString(), std::ios::binary) << std::string(2000, 'd');
            return true;
        };
        settings.beginGroup(QStringLiteral("CrashReport"));
        settings.setValue(QStringLiteral("Scheme"), QStringLiteral("http"));
        settings.setValue(QStringLiteral("ConnectAddress"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Domain"), QStringLiteral("crash.test"));
    }
    void TearDown() override {
        CrashDialogServices() = m_saved;
        settings.remove(QString());
        close(block.dumpDoneEvent);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // How often the main program was released since the last call.
    std::uint64_t Releases() {
        std::uint64_t count = 0;
        return read(block.dumpDoneEvent, &count, sizeof count) == sizeof count ? count : 0;
    }

    template <typename T> T* Find(const char* name) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (T* widget = top->findChild<T*>(QString::fromLatin1(name)))
                    return widget;
        return nullptr;
    }

    UploadDialog* OpenUploadDialog(CrashGuard& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
        for (UploadDialog* upload : dialog.findChildren<UploadDialog*>())
            if (upload->isVisible())
                return upload;
        return nullptr;
    }

    void UsePort(quint16 port) { settings.setValue(QStringLiteral("Port"), port); }
    std::function<bool(const guardipc::GuardSharedBlock*, const std::wstring&, int)> RealWriter() const {
        return m_saved.writeDump;
    }

    guardipc::GuardSharedBlock block{};
    QSettings settings;
    QString savePath;
    QString saveCaption, saveFolder, saveFilter;
    std::vector<Message> messages;
    bool dumpSucceeds = true;
    int dumps = 0;
    int dumpMode = -1;
    QString dumpPath;
    QString statusWhileDumping;

private:
    DialogServices m_saved;
};

} // namespace

TEST_F(CrashDialogs, TheCrashDialogApologisesWithAFixedCentredFrame) {
    CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1234567, &block);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Lorvex");
    EXPECT_EQ(
        dialog.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
        "<b>We're sorry.</b><br><br>Lorvex encountered a problem and has to exit.<br><br>To help us fix this "
        "problem, please send the crash report to us.");
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("sendButton"))->isDefault());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(dialog.x(), screen.width() / 2 - dialog.width() / 2);
    EXPECT_EQ(dialog.y(), screen.height() / 2 - dialog.height() / 2);
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral("screenshots/crash-dialog.png")));

    UploadDialog* upload = OpenUploadDialog(dialog);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->windowModality(), Qt::WindowModal);
    EXPECT_EQ(upload->width(), 400);
    EXPECT_EQ(upload->minimumSize(), upload->maximumSize());
    for (const char* field : {"nameEdit", "emailEdit"}) {
        auto* edit = upload->findChild<QLineEdit*>(QString::fromLatin1(field));
        EXPECT_EQ(edit->maxLength(), 64);
        EXPECT_EQ(edit->placeholderText(), "Optional");
    }
    EXPECT_FALSE(upload->findChild<QProgressBar*>(QStringLiteral("progressBar"))->isVisible());
    auto* uploadButton = upload->findChild<QPushButton*>(QStringLiteral("uploadButton"));
    EXPECT_TRUE(uploadButton->isDefault());
    EXPECT_TRUE(uploadButton->hasFocus() || QApplication::focusWidget() == uploadButton ||
                !upload->isActiveWindow());
    EXPECT_TRUE(upload->grab().save(QStringLiteral("screenshots/upload-dialog.png")));
}

TEST_F(CrashDialogs, OnlyAltSRevealsSaveAndNoKeyClosesTheCrashDialog) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reveals;
    } cases[] = {
        {Qt::Key_S, Qt::NoModifier, false},      {Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier, false},
        {Qt::Key_Escape, Qt::NoModifier, false}, {Qt::Key_Return, Qt::NoModifier, false},
        {Qt::Key_S, Qt::AltModifier, true},
    };
    CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1, &block);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* save = dialog.findChild<QPushButton*>(QStringLiteral("saveButton"));
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        QTest::keyClick(&dialog, c.key, c.modifiers);
        EXPECT_EQ(save->isVisible(), c.reveals);
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_EQ(Releases(), 0u);
    EXPECT_TRUE(dialog.findChildren<UploadDialog*>().isEmpty());
}

TEST_F(CrashDialogs, ClosingTheCrashDialogInAnyWayReleasesTheMainProgramOnce) {
    for (const char* how : {"Don't Send", "title bar"}) {
        SCOPED_TRACE(how);
        CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1, &block);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        if (std::string(how) == "Don't Send")
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("dontSendButton")),
                              Qt::LeftButton);
        else
            dialog.close();
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Releases(), 1u);
    }
    EXPECT_EQ(dumps, 0);
}

TEST_F(CrashDialogs, SaveWritesAFullDumpWhereTheUserChoseAndCloses) {
    ScratchFolder folder;
    struct Case {
        const char* what;
        QString path;
        bool succeeds;
        std::optional<QString> message; // nothing when no box and no close are expected
    } cases[] = {
        {"cancelled", QString(), true, std::nullopt},
        {"saved", QString::fromStdString(folder.File("report.dmp")), true,
         QStringLiteral("The crash report dump file was saved to:\n\n") +
             QString::fromStdString(folder.File("report.dmp"))},
        {"failed", QString::fromStdString(folder.File("missing/report.dmp")), false,
         QStringLiteral("The crash report dump file could not be created.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        savePath = c.path;
        dumpSucceeds = c.succeeds;
        CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1, &block);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        EXPECT_EQ(saveCaption, "Save crash report");
        EXPECT_EQ(saveFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        EXPECT_EQ(saveFilter, "Dump Files (*.dmp)");
        if (!c.message) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(Releases(), 0u);
            continue;
        }
        EXPECT_EQ(dumpMode, kDumpModeFull);
        EXPECT_EQ(dumpPath, c.path);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, c.succeeds ? QMessageBox::Information : QMessageBox::Warning);
        EXPECT_EQ(messages[0].caption, "Lorvex");
        EXPECT_EQ(messages[0].text, *c.message);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Releases(), 1u);
    }
}

// With the real writer: a full dump of a live process lands at the chosen path, 0600.
TEST_F(CrashDialogs, SaveWithTheRealWriterLeavesA0600FullDump) {
    if (const char* refusal = guardtest::FullDumpRefusal())
        GTEST_SKIP() << refusal;
    CrashDialogServices().writeDump = RealWriter();
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    block.mainProcess = child;
    block.crashThreadId = child;
    ScratchFolder folder;
    savePath = QString::fromStdString(folder.File("report.dmp"));
    settings.setValue(QStringLiteral("ReportHelper"), QStringLiteral("/nonexistent/helper"));
    CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1, &block);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    struct stat st;
    ASSERT_EQ(stat(folder.File("report.dmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string error;
    const auto dump = dumptest::MinidumpFile::Read(folder.File("report.dmp"), &error);
    ASSERT_TRUE(dump) << error;
    EXPECT_EQ(dump->flags, 0x1B24u);
    EXPECT_EQ(dump->rawStreams.at(0x10003), "Error: Cannot create process");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(Releases(), 1u);
}

TEST_F(CrashDialogs, ASuccessfulUploadShowsItsProgressThenClosesBothDialogs) {
    loopback::LoopbackServer server;
    ASSERT_TRUE(server.Start());
    loopback::HttpReply reply;
    reply.headers.append(qMakePair(QByteArray("X-Oxel-Status"), QByteArray("success")));
    reply.delayMs = 300;
    server.SetReply(reply);
    UsePort(server.Port());

    CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1234567, &block);
    dialog.show();
    QPointer<UploadDialog> upload = OpenUploadDialog(dialog);
    ASSERT_TRUE(upload);
    EXPECT_EQ(dumps, 0); // no dump before Upload
    QTest::keyClicks(upload->findChild<QLineEdit*>(QStringLiteral("nameEdit")), QStringLiteral("  Ann "));
    QTest::mouseClick(upload->findChild<QPushButton*>(QStringLiteral("uploadButton")), Qt::LeftButton);

    EXPECT_EQ(statusWhileDumping, "Creating dump file...");
    EXPECT_EQ(dumpMode, kDumpModeUpload);
    EXPECT_TRUE(QFileInfo(dumpPath).fileName().startsWith(QStringLiteral("lorvex")));
    auto* status = upload->findChild<QLabel*>(QStringLiteral("statusLabel"));
    auto* bar = upload->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    EXPECT_EQ(status->text(), "Uploading...");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(upload->findChild<QPushButton*>(QStringLiteral("uploadButton"))->isEnabled());
    upload->HandleUploadProgress(425, 1000);
    EXPECT_EQ(status->text(), "Uploading... (42.50% complete)");
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 425);
    upload->HandleUploadProgress(0, 0);
    EXPECT_EQ(status->text(), "Uploading... (0.00% complete)");
    EXPECT_EQ(bar->maximum(), 0);

    ASSERT_TRUE(server.WaitForRequests(1));
    ASSERT_TRUE(loopback::SpinUntil([&] { return !dialog.isVisible(); }));
    // The name goes out as typed: the hash covers its blanks.
    const loopback::HttpRequest& request = server.Requests()[0];
    EXPECT_EQ(
        request.Header("X-Oxel-AuthHash"),
        QCryptographicHash::hash("  Ann " + request.Header("X-Oxel-TimeReported"), QCryptographicHash::Md5)
            .toHex());
    EXPECT_EQ(server.Requests()[0].body.size(), 2000);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Releases(), 1u);
    EXPECT_FALSE(QFileInfo::exists(dumpPath));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dumpPath).absolutePath()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(upload.isNull()); // the upload dialog deletes itself
}

TEST_F(CrashDialogs, AFailedDumpOrUploadShowsItsTextAndClosesBothDialogs) {
    loopback::LoopbackServer closed;
    ASSERT_TRUE(closed.Start());
    UsePort(closed.Port());
    closed.close(); // connection refused: result 12
    struct Case {
        const char* what;
        bool dumpSucceeds;
        QString scheme;
        QString text;
    } cases[] = {
        {"dump failed", false, "http", "The crash report dump file could not be created."},
        {"upload could not start", true, "https-less", UploadResultText(28)},
        {"upload failed", true, "http", UploadResultText(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        dumpSucceeds = c.dumpSucceeds;
        settings.setValue(QStringLiteral("Scheme"), c.scheme);
        CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1, &block);
        dialog.show();
        UploadDialog* upload = OpenUploadDialog(dialog);
        ASSERT_TRUE(upload);
        QTest::mouseClick(upload->findChild<QPushButton*>(QStringLiteral("uploadButton")), Qt::LeftButton);
        ASSERT_TRUE(loopback::SpinUntil([&] { return !dialog.isVisible(); }));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(messages[0].text, c.text);
        EXPECT_EQ(Releases(), 1u);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(dumpPath).absolutePath())) << dumpPath.toStdString();
    }
}

TEST_F(CrashDialogs, CancelOrEscapeReturnsToTheCrashDialogAndRemovesTheDump) {
    loopback::LoopbackServer server;
    ASSERT_TRUE(server.Start());
    loopback::HttpReply slow;
    slow.delayMs = 20000;
    server.SetReply(slow);
    UsePort(server.Port());
    struct Case {
        const char* what;
        bool startUpload;
        bool escape;
    } cases[] = {
        {"Cancel before the upload", false, false},
        {"Cancel during the upload", true, false},
        {"Escape during the upload", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dumps = 0;
        dumpPath.clear();
        CrashGuard dialog(QStringLiteral("Lorvex"), QStringLiteral("lorvex"), 1, &block);
        dialog.show();
        QPointer<UploadDialog> upload = OpenUploadDialog(dialog);
        ASSERT_TRUE(upload);
        if (c.startUpload) {
            const qsizetype before = server.Requests().size();
            QTest::mouseClick(upload->findChild<QPushButton*>(QStringLiteral("uploadButton")),
                              Qt::LeftButton);
            ASSERT_TRUE(server.WaitForRequests(int(before) + 1));
            EXPECT_TRUE(QFileInfo::exists(dumpPath));
        }
        if (c.escape)
            QTest::keyClick(upload, Qt::Key_Escape);
        else
            QTest::mouseClick(upload->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                              Qt::LeftButton);
        ASSERT_TRUE(loopback::SpinUntil([&] { return upload.isNull() || !upload->isVisible(); }, 3000));
        loopback::SpinUntil([] { return false; }, 100);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Releases(), 0u);
        EXPECT_EQ(dumps, c.startUpload ? 1 : 0);
        if (c.startUpload) {
            EXPECT_FALSE(QFileInfo::exists(dumpPath));
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(dumpPath).absolutePath()));
        }
        // Send again: a fresh upload dialog.
        QPointer<UploadDialog> again = OpenUploadDialog(dialog);
        ASSERT_TRUE(again);
        EXPECT_NE(again.data(), upload.data());
        again->reject();
    }
}
