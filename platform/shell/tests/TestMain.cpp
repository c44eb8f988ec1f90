// The file-manager request needs a session bus: the tests run their own bus daemon, with no
// services to start, so that nothing on the machine answers but what a test registers.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The daemon gets this text with %1 replaced by the temporary folder's path. With unix:dir it
// chooses a socket name of its own in that folder, so parallel runs do not collide.
constexpr char kBusConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no bus, so it also works where dbus-daemon cannot be started.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QTemporaryDir folder;
    const QString configPath = folder.filePath(QStringLiteral("bus.conf"));
    {
        // The inner scope closes the file, which flushes it before the daemon reads it.
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly) ||
            config.write(QString::fromLatin1(kBusConfig).arg(folder.path()).toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write the bus configuration\n");
            return 1;
        }
    }
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    // A started process may not be listening yet; its printed address is the sign that it is.
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        std::fprintf(stderr, "no bus daemon: %s\n", qPrintable(daemon.errorString()));
        return 1;
    }
    const QByteArray address = daemon.readLine().trimmed();
    // Must precede any use of the session bus: QtDBus reads this variable when it connects.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    int result = 0;
    {
        // The application is destroyed at the end of this scope, while the daemon still runs.
        QCoreApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    daemon.terminate();
    if (!daemon.waitForFinished(5000))
        daemon.kill();
    return result;
}
