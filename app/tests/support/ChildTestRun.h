#pragma once
// Running one disabled test of this test program in a child process: the child is this program
// again, with a core application only (no window system), the filter naming the one test, and the
// variables the test reads. Its standard output and error go to files of a folder.

#include "ProgramUnderTest.h"

#include <QCoreApplication>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace apptest {

inline constexpr char kChildTestVariable[] = "LORVEX_CHILD_TEST";

// The child runs "Suite.DISABLED_Name" (pass "Suite.DISABLED_Name").
inline std::unique_ptr<ChildProgram>
StartChildTest(const std::string& test, std::map<std::string, std::optional<std::string>> environment,
               const std::string& outputFolder) {
    environment[kChildTestVariable] = "1";
    return std::make_unique<ChildProgram>(
        QCoreApplication::applicationFilePath().toStdString(),
        std::vector<std::string>{"--gtest_filter=" + test, "--gtest_also_run_disabled_tests"}, environment,
        outputFolder);
}

// Whether this process is such a child.
inline bool IsChildTest() {
    return qEnvironmentVariableIsSet(kChildTestVariable);
}

} // namespace apptest
