/*
 * Sets up one process-wide application and the scratch files around it. Static locals hold the
 * application, the prompts and the scratch folder, so later calls reuse what the first one made.
 * Application() calls ScratchFolder() while it is still setting up, so the folder must not depend
 * on the application object.
 */
#include "AppFuzzSupport.h"

#include <common/document/EarlyInit.h>
#include <model/DataMetaTypes.h>

#include <SettingsSandbox.h>
#include <TestMedia.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace appfuzz {

namespace {

// Fatal messages still reach stderr and end the run; every other level returns without a trace.
void DropMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

QApplication& Application() {
    static QApplication* application = [] {
        // Qt picks its platform plugin while QApplication is constructed, so this has to be set
        // before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        apptest::SettingsSandbox::EnterProcessSandbox();
        // The records of files being written, too.
        qputenv("XDG_STATE_HOME", QFile::encodeName(ScratchFolder() + QStringLiteral("/state")));
        qInstallMessageHandler(DropMessage);
        oxel::ui::common::EarlyInit();
        // QApplication keeps a reference to argc and uses argv for its whole life, so both need
        // static storage.
        static int argc = 1;
        static char name[] = "lorvex_fuzzer";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        oxel::ui::common::RegisterDataMetaTypes();
        static AgreeingPrompts prompts;
        oxel::ui::common::UserPrompts::Replace(&prompts);
        return made;
    }();
    return *application;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

QString ScratchFolder() {
    // The folder is removed when this static is destroyed at normal exit; an abort skips that and
    // leaves it behind.
    static QTemporaryDir folder;
    return folder.path();
}

QString WriteScratchFile(const QString& name, const std::uint8_t* data, std::size_t size) {
    const QString path = ScratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    // A short write counts as a failure. The file is flushed and closed when it goes out of scope,
    // so the returned path is ready to read.
    Require(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            "the scratch file takes the input");
    return path;
}

void WriteScratchMedia() {
    QDir().mkpath(ScratchFolder() + QStringLiteral("/media"));
    mediatest::MovieFixture movie;
    movie.container = "avi";
    movie.video = mediatest::VideoFixture{};
    mediatest::WriteMovie((ScratchFolder() + QStringLiteral("/media/clip.avi")).toStdString(), movie);
    QImage still(4, 4, QImage::Format_ARGB32);
    still.fill(Qt::green);
    Require(still.save(ScratchFolder() + QStringLiteral("/media/still.png"), "png"), "the still is written");
}

QString RecentProjectFile() {
    const QString path = QDir::tempPath() + QStringLiteral("/lorvex-fuzz-recent-project.lvjp");
    QFile file(path);
    if (!file.exists())
        Require(file.open(QIODevice::WriteOnly), "the recent project is made");
    return path;
}

QString Text(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps zero bytes inside the text, and invalid UTF-8 turns into replacement
    // characters instead of failing.
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace appfuzz
