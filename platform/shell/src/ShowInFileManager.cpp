/*
 * Sends one asynchronous D-Bus call per request and leaves the rest to a watcher that deletes
 * itself, so ShowInFileManager returns before the outcome is known. Two function-local statics
 * hold the test hooks. They are read without a lock, and the folder opener possibly long after the
 * call, when the bus reports an error.
 */
#include <shell/ShowInFileManager.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace shell {
namespace {

constexpr char kService[] = "org.freedesktop.FileManager1";
constexpr char kObjectPath[] = "/org/freedesktop/FileManager1";
constexpr char kInterface[] = "org.freedesktop.FileManager1";
// A file manager that is being started by the bus may take a while; the call never blocks.
constexpr int kCallTimeoutMs = 10000;

std::function<void(const QString&)>& Replacement() {
    static std::function<void(const QString&)> replacement;
    return replacement;
}

std::function<bool(const QUrl&)>& FolderOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

void OpenFolder(const QString& absolutePath) {
    // absolutePath() drops the last component: "/media/clips/a.avi" opens "/media/clips".
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath());
    if (FolderOpener())
        FolderOpener()(folder);
    else
        QDesktopServices::openUrl(folder);
}

} // namespace

QString FileManagerUri(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

void ShowInFileManager(const QString& path) {
    if (Replacement()) {
        Replacement()(path);
        return;
    }
    // Resolved now, because the fallback may run later, when the working directory may have
    // changed.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(absolute);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kObjectPath),
                                       QLatin1String(kInterface), QStringLiteral("ShowItems"));
    // The second argument is the startup notification id, which we do not have.
    call << QStringList{FileManagerUri(absolute)} << QString();
    // The watcher has no parent; the deleteLater in the handler is what frees it. finished is also
    // emitted after a timeout, so the handler is reached then too.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [absolute](QDBusPendingCallWatcher* finished) {
                         // An unknown service, a refused call and a timeout all arrive here as
                         // errors.
                         if (finished->isError())
                             OpenFolder(absolute);
                         finished->deleteLater();
                     });
}

void ReplaceShowInFileManager(std::function<void(const QString& path)> replacement) {
    Replacement() = std::move(replacement);
}

void ReplaceFolderOpener(std::function<bool(const QUrl& folder)> opener) {
    FolderOpener() = std::move(opener);
}

} // namespace shell
