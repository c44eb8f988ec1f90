#pragma once
// The crash reporter's settings, group "CrashReport" of the default settings store (the guard's
// main sets the main program's organisation and application names). The upload key is a secret:
// it is never logged or shown.

#include <QString>

namespace oxel::ui::crash {

struct CrashReportSettings {
    QString scheme;         // "Scheme", default "https"
    QString hostPrefix;     // "HostPrefix": label before the ten random digits of the service host
    QString domain;         // "Domain": the service domain after them
    int port = 0;           // "Port", 0: the scheme's own
    QString connectAddress; // "ConnectAddress": where to connect instead of the host itself
    QString uploadKey;      // "UploadKey"
    QString reportHelper;   // "ReportHelper": the system report program

    static CrashReportSettings Read();
};

// The folder of the running program, where its helper programs ship.
QString ProgramFolder();

} // namespace oxel::ui::crash
