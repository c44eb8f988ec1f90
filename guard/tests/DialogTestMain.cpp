// The dialog suite runs on the X server of scripts/test, or on the offscreen platform without one.
// The application object is made only when tests run: listing them needs no display.

#include "ProcessHarness.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    guardtest::ScratchFolder config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication::setOrganizationName(QStringLiteral("Oxel"));
    QCoreApplication::setApplicationName(QStringLiteral("Lorvex Dialogs"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
