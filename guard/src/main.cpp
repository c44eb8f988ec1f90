// Halden_Guard: started by the main program with [Halden_Guard, mapping name, display name].
//
// The test build of the same program (LORVEX_GUARD_TEST_BUILD) takes three switches from its
// environment, which the shipped program does not have:
//   LORVEX_GUARD_TEST_FDS=<file>            lists the descriptors it inherited, at its start;
//   LORVEX_GUARD_TEST_REPORT=<mode>:<path>  after a crash, writes a dump of that mode to that
//                                           path instead of showing the dialog, then releases
//                                           the main program as the dialog would;
//   LORVEX_GUARD_TEST_HOLD=<file>           after a crash, creates the file and never releases;
//   LORVEX_GUARD_TEST_SAVE=<mode>:<path>    the crash dialog still shows, and its Save writes a
//                                           dump of that mode to that path, as if the file dialog
//                                           had chosen it.

#include <guard/GuardMain.h>

#include <identity/ProgramIdentity.h>

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#ifdef LORVEX_GUARD_TEST_BUILD
#include <guard/CrashDump.h>
#include <guard/DialogServices.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

void ListInheritedDescriptors(const char* file) {
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir))
            continue;
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        list += std::string(entry->d_name) + " " + (n > 0 ? std::string(target, std::size_t(n)) : "") + "\n";
    }
    closedir(dir);
    if (FILE* out = std::fopen(file, "w")) {
        std::fputs(list.c_str(), out);
        std::fclose(out);
    }
}

std::pair<int, QString> ModeAndPath(const std::string& value) {
    const std::size_t colon = value.find(':');
    return {std::atoi(value.substr(0, colon).c_str()), QString::fromStdString(value.substr(colon + 1))};
}

void AnswerTheSaveDialog() {
    const char* save = std::getenv("LORVEX_GUARD_TEST_SAVE");
    if (!save)
        return;
    const std::pair<int, QString> chosen = ModeAndPath(save);
    const int mode = chosen.first;
    const QString path = chosen.second;
    oxel::ui::crash::DialogServices& services = oxel::ui::crash::CrashDialogServices();
    services.getSaveFileName = [path](QWidget*, const QString&, const QString&, const QString&) {
        return path;
    };
    services.writeDump = [mode](const guardipc::GuardSharedBlock* block, const std::wstring& to, int) {
        return oxel::ui::crash::WriteCrashDump(block, to, mode);
    };
}

oxel::ui::crash::GuardHooks TestHooks() {
    oxel::ui::crash::GuardHooks hooks;
    if (const char* report = std::getenv("LORVEX_GUARD_TEST_REPORT")) {
        const std::pair<int, QString> chosen = ModeAndPath(report);
        const int mode = chosen.first;
        const QString path = chosen.second;
        hooks.onCrash = [mode, path](guardipc::GuardSharedBlock* block) {
            oxel::ui::crash::WriteCrashDump(block, path.toStdWString(), mode);
            oxel::ui::crash::ReleaseMainProgram(block);
        };
    } else if (const char* hold = std::getenv("LORVEX_GUARD_TEST_HOLD")) {
        const std::string file = hold;
        hooks.onCrash = [file](guardipc::GuardSharedBlock*) {
            if (FILE* out = std::fopen(file.c_str(), "w"))
                std::fclose(out);
            for (;;)
                pause();
        };
    }
    return hooks;
}

} // namespace
#endif

int main(int argc, char** argv) {
#ifdef LORVEX_GUARD_TEST_BUILD
    if (const char* file = std::getenv("LORVEX_GUARD_TEST_FDS"))
        ListInheritedDescriptors(file);
    AnswerTheSaveDialog();
#endif
    // The settings store of the main program: its organisation, and its display name as the
    // application name, in the same file format.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QString::fromLatin1(identity::kOrganizationName));
    if (argc >= 3)
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
#ifdef LORVEX_GUARD_TEST_BUILD
    return oxel::ui::crash::RunGuard(argc, argv, TestHooks());
#else
    return oxel::ui::crash::RunGuard(argc, argv);
#endif
}
