#pragma once
// The threads render lanes run on, by the name each lane gives its thread as it starts. The process
// runs many threads of others (the GL driver's, the encoders', the web engine's pool, which start and
// end threads as they like): a test that asks whether lanes left threads behind counts only these.

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace lanetest {

// The lanes' threads of this process, as "<id> <name>".
inline std::vector<std::string> LaneThreads() {
    std::vector<std::string> threads;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // ended since the listing
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(QStringLiteral("render lane ")))
            threads.push_back((task + QLatin1Char(' ') + name).toStdString());
    }
    return threads;
}

// A joined thread leaves the kernel's list a little later: the lanes' threads left once that time
// is over (ten seconds, for a loaded machine), each named.
inline std::vector<std::string> LaneThreadsLeft() {
    std::vector<std::string> left = LaneThreads();
    for (int tries = 0; !left.empty() && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = LaneThreads();
    }
    return left;
}

} // namespace lanetest
