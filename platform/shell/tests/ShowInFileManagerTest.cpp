// The file-manager request on a bus of the test's own: what a file manager registered there
// receives, and the folder that is opened when none answers.

#include <shell/ShowInFileManager.h>

#include <QDBusConnection>
#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Spelled out again instead of shared with the implementation, so a changed name there leaves the
// fake unasked and the test fails.
constexpr char kService[] = "org.freedesktop.FileManager1";
constexpr char kPath[] = "/org/freedesktop/FileManager1";

// Answers ShowItems as a file manager does, writing down what it was asked.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Both lists grow by one entry per call, so equal indexes belong to the same request.
    QList<QStringList> asked;
    QStringList startupIds;

public slots:
    // The parameter types form the D-Bus signature, an array of strings and a string. A call with
    // other types would not find this slot, and its sender would get an error and open the folder.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        asked.append(uris);
        startupIds.append(startupId);
    }
};

class FolderOpenerRecorder {
public:
    // The hook captures `this`, so the recorder has to live as long as a late answer of the bus
    // could still open a folder.
    FolderOpenerRecorder() {
        shell::ReplaceFolderOpener([this](const QUrl& folder) {
            opened.append(folder);
            return true;
        });
    }
    // Removes the hook, which would otherwise point to a destroyed recorder in the next test.
    ~FolderOpenerRecorder() { shell::ReplaceFolderOpener({}); }
    QList<QUrl> opened;
};

TEST(ShowInFileManager, AFileManagerOnTheBusGetsTheFileUriWhateverTheNameHolds) {
    // A named connection of its own, separate from the sessionBus() that the code under test uses,
    // so the request really travels over the bus although both ends are in one process.
    QDBusConnection fakeBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
    ASSERT_TRUE(fakeBus.isConnected());
    FakeFileManager manager;
    // The object is registered before the name, so the name is not owned without something behind
    // it to answer.
    ASSERT_TRUE(fakeBus.registerObject(QLatin1String(kPath), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fakeBus.registerService(QLatin1String(kService)));
    FolderOpenerRecorder opener;

    struct Case {
        QString path;
        QString uri;
    };
    const QString cwd = QDir::currentPath();
    // The blank, the double quote and the bar are escaped as %20, %22 and %7C, while the
    // semicolon, apostrophe, dollar sign, brackets and ampersand may stand in a URL path and stay.
    // The relative path is resolved against the working directory.
    const std::vector<Case> cases = {
        {QStringLiteral("/media/clips/a b;c.avi"), QStringLiteral("file:///media/clips/a%20b;c.avi")},
        {QStringLiteral("/tmp/it's \"x\".png"), QStringLiteral("file:///tmp/it's%20%22x%22.png")},
        {QStringLiteral("/tmp/$(rm -rf x)|&.wav"), QStringLiteral("file:///tmp/$(rm%20-rf%20x)%7C&.wav")},
        {QStringLiteral("rel/clip.mov"),
         QUrl::fromLocalFile(cwd + QStringLiteral("/rel/clip.mov")).toString()},
    };
    for (const Case& c : cases) {
        const qsizetype before = manager.asked.size();
        shell::ShowInFileManager(c.path);
        // The fake answers on this same thread, so the wait has to run the event loop. Exactly one
        // more entry is expected per call.
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.asked.size() == before + 1; }, 5000))
            << c.path.toStdString();
        EXPECT_EQ(manager.asked.back(), QStringList{c.uri}) << c.path.toStdString();
        // Decoding the URI has to give back the original file name, whatever was escaped on the
        // way.
        EXPECT_EQ(QUrl(manager.asked.back().front()).toLocalFile(),
                  QDir::cleanPath(QDir(cwd).absoluteFilePath(c.path)));
        EXPECT_EQ(manager.startupIds.back(), QString());
    }
    // The bus answer reaches the watcher after the fake's slot has run; this leaves time for a
    // wrongly opened folder to show.
    QTest::qWait(50);
    EXPECT_TRUE(opener.opened.isEmpty()) << "the file manager answered";

    // Gives the name back, since the next test relies on no file manager being registered.
    fakeBus.unregisterService(QLatin1String(kService));
    fakeBus.unregisterObject(QLatin1String(kPath));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
}

TEST(ShowInFileManager, WithoutAFileManagerTheFolderIsOpened) {
    FolderOpenerRecorder opener;
    // The file need not exist. Whether the bus is missing or just has no such service, the request
    // ends at the folder opener.
    shell::ShowInFileManager(QStringLiteral("/media/clips/a b;c.avi"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.opened.isEmpty(); }, 5000));
    // Waits on, so that a second opening for the same request would be counted.
    QTest::qWait(50);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.front(), QUrl::fromLocalFile(QStringLiteral("/media/clips")));
}

TEST(ShowInFileManager, AReplacementTakesThePathAsGiven) {
    std::vector<QString> shown;
    shell::ReplaceShowInFileManager([&](const QString& path) { shown.push_back(path); });
    FolderOpenerRecorder opener;
    shell::ShowInFileManager(QStringLiteral("/x/a b;c.avi"));
    // The replacement holds a reference to a local variable and has to be gone before the test
    // returns.
    shell::ReplaceShowInFileManager({});
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("/x/a b;c.avi")});
    // Had the request gone to the bus as well, its failure would have time to reach the folder
    // opener here.
    QTest::qWait(20);
    EXPECT_TRUE(opener.opened.isEmpty());
}

} // namespace

#include "ShowInFileManagerTest.moc"
