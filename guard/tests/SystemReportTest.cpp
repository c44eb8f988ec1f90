// The system report: the helper's file read back as text, its error texts, its time limit, and
// the real helper's contents.

#include "ProcessHarness.h"

#include <guard/CrashDump.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

using guardtest::ScratchFolder;
using oxel::ui::crash::CollectSystemReport;

namespace {

// The temporary folder of the report, private to one test.
struct PrivateTemp {
    ScratchFolder folder;
    guardtest::ScopedEnvironment tmpdir{"TMPDIR", folder.Path().c_str()};
};

QString Script(const ScratchFolder& folder, const std::string& name, const std::string& body,
               mode_t mode = 0700) {
    const std::string path = folder.File(name);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), mode);
    return QString::fromStdString(path);
}

} // namespace

TEST(SystemReport, TheHelpersFileIsReadAsTextOrAnErrorTextTakesItsPlace) {
    ScratchFolder scripts;
    struct Case {
        const char* name;
        std::string body;
        mode_t mode;
        std::string expected;
    } cases[] = {
        {"crlf", "printf 'one\\r\\ntwo\\r\\nend' > \"$2\"", 0700, "one\ntwo\nend"},
        {"zero", "printf 'before\\000after' > \"$2\"", 0700, "before"},
        {"empty", "exit 0", 0700, "Error: Temp file is empty"},
        {"not-executable", "exit 0", 0600, "Error: Cannot create process"},
        // It runs in the temporary folder and gets the file's name alone.
        {"arguments", "printf '%s|%s|%s' \"$1\" \"${2%%.*}\" \"$PWD\" > \"$2\"", 0700, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateTemp temp;
        const std::string report =
            CollectSystemReport(Script(scripts, c.name, c.body, c.mode), std::chrono::seconds(60));
        if (std::string(c.name) == "arguments") {
            EXPECT_EQ(report.substr(0, 3), "-t|");
            EXPECT_EQ(report.find('/', 3), report.find('|', 3) + 1) << report; // no folder in the name
            EXPECT_EQ(report.substr(report.rfind('|') + 1), temp.folder.Path());
        } else {
            EXPECT_EQ(report, c.expected);
        }
        EXPECT_TRUE(temp.folder.Entries().empty()) << "the temporary file stayed";
    }
    PrivateTemp temp;
    EXPECT_EQ(CollectSystemReport(QStringLiteral("/nonexistent/helper"), std::chrono::seconds(60)),
              "Error: Cannot create process");
    EXPECT_EQ(std::string("Error: Temp file is empty").size(), 25u);
}

TEST(SystemReport, AHelperThatHangsIsEndedAtItsTimeLimit) {
    ScratchFolder scripts;
    PrivateTemp temp;
    const auto start = std::chrono::steady_clock::now();
    const std::string report = CollectSystemReport(
        Script(scripts, "hang", "printf 'partial' > \"$2\"; exec sleep 600"), std::chrono::milliseconds(300));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(report, "partial");
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(temp.folder.Entries().empty());
}

TEST(SystemReport, TheReportProgramDescribesTheMachineButNeverTheEnvironmentOrTheUser) {
    PrivateTemp temp;
    ScratchFolder home;
    guardtest::ScopedEnvironment homeVariable("HOME", home.Path().c_str());
    guardtest::ScopedEnvironment secret("LORVEX_REPORT_SECRET", "s3cr3t-value-that-must-not-leak");
    // The default helper: the program beside the running one.
    const std::string report = CollectSystemReport();

    for (const char* part :
         {"Operating system: ", "Kernel: ", "CPU: ", "Logical processors: ", "CPU flags: ", "MemTotal:",
          "Display server: ", "Sound cards:", "Free space, temporary folder: ", "Free space, home folder: ",
          "Qt: 6.", "FFmpeg: ", "OpenGL (Mesa): "})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    EXPECT_EQ(report.find("s3cr3t-value"), std::string::npos);
    EXPECT_EQ(report.find(home.Path()), std::string::npos);
    EXPECT_EQ(report.find(temp.folder.Path()), std::string::npos);
}

// The helper ends with success and says nothing on its error stream (a sanitizer build reports
// there what the helper left behind at its end).
TEST(SystemReport, TheReportProgramEndsCleanly) {
    ScratchFolder folder;
    const std::string file = folder.File("report.txt");
    std::ofstream{file};
    QProcess helper;
    helper.start(QString::fromStdString(guardtest::ProgramFolder() + "/Halden_SysReport"),
                 {QStringLiteral("-t"), QString::fromStdString(file)});
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(helper.readAllStandardError().toStdString(), "");
    std::ifstream in(file);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}).find("OpenGL (Mesa): ") !=
                std::string::npos);
}
