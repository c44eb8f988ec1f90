#pragma once
// What the web tests share: running a script in a page and waiting for its answer, and a web
// control over the shipped control page installed as the content folder of a settings sandbox.
// Pages come from that file and from servers on 127.0.0.1 only.

#include "SettingsSandbox.h"

#include <web/OxelWebControl.h>

#include <QFile>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

// The script's result, or an invalid value when the page gives none within five seconds.
inline QVariant Evaluate(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return QVariant();
    return result;
}

// A web control whose page is the shipped one, installed as the sandbox's content folder.
inline std::shared_ptr<oxel::ui::common::OxelWebControl>
ControlOverShippedPage(const SettingsSandbox& sandbox) {
    const QString folder = sandbox.InstallFolder(QStringLiteral("Content"));
    QFile::copy(QStringLiteral(LORVEX_SOURCE_DIR "/app/content/control.html"),
                folder + QStringLiteral("/control.html"));
    return std::make_shared<oxel::ui::common::OxelWebControl>(QStringLiteral("ControlWrapper"), nullptr);
}

// Waits for the script channel's objects in the control page's window.
inline ::testing::AssertionResult ChannelReady(oxel::ui::common::OxelWebControl& control) {
    if (!QTest::qWaitFor(
            [&] {
                return Evaluate(control.ControlPage(), "typeof window.OxelApplication").toString() ==
                       "object";
            },
            10000))
        return ::testing::AssertionFailure() << "the channel objects never arrived";
    return ::testing::AssertionSuccess();
}

struct ControlPageFixture {
    ControlPageFixture() : control(ControlOverShippedPage(sandbox)) {}
    ::testing::AssertionResult ChannelReady() { return apptest::ChannelReady(*control); }

    SettingsSandbox sandbox;
    std::shared_ptr<oxel::ui::common::OxelWebControl> control;
};

} // namespace apptest
