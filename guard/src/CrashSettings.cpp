/*
 * Reads the CrashReport group of the settings store into one value, with fallbacks for absent
 * keys, and finds the folder of the running executable, on which the fallback path of the report
 * helper is built.
 */
#include <guard/CrashSettings.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace oxel::ui::crash {

CrashReportSettings CrashReportSettings::Read() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("CrashReport"));
    CrashReportSettings s;
    s.scheme = settings.value(QStringLiteral("Scheme"), QStringLiteral("https")).toString();
    s.hostPrefix = settings.value(QStringLiteral("HostPrefix"), QStringLiteral("crash")).toString();
    s.domain = settings.value(QStringLiteral("Domain"), QStringLiteral("reports.oxel.invalid")).toString();
    // 0 means that no port is set: the uploader then leaves the port to the scheme.
    s.port = settings.value(QStringLiteral("Port"), 0).toInt();
    s.connectAddress = settings.value(QStringLiteral("ConnectAddress")).toString();
    s.uploadKey = settings.value(QStringLiteral("UploadKey")).toString();
    s.reportHelper =
        settings.value(QStringLiteral("ReportHelper"), ProgramFolder() + QStringLiteral("/Halden_SysReport"))
            .toString();
    return s;
}

QString ProgramFolder() {
    // Not QCoreApplication::applicationDirPath(): the dump may be written before any application
    // object exists.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace oxel::ui::crash
