// The guard suites run with a private settings folder (which the guards they start inherit) and
// as the reaper of the guards that outlive their crashee.

#include "ProcessHarness.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    guardtest::ScratchFolder config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    guardtest::BecomeSubreaper();
    QCoreApplication::setOrganizationName(QStringLiteral("Oxel"));
    QCoreApplication::setApplicationName(QStringLiteral("Lorvex Crashee"));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
