#pragma once
// What the particle-editor suites share: the shot with its particle layer, the model started over
// it, a real window for the editor under test (the test main saves the windows at a failure), a
// closer for the modal menus the editors run, and small readers of curves.

#include "CompositionTestKit.h"

#include "WidgetTestSupport.h"

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace comptest {

// A shot with a particle layer, its model started, and one window to show an editor in.
class ParticleEditorTest : public ::testing::Test {
protected:
    ParticleEditorTest() : particles(f) {
        f.Start(false);
        window.resize(1040, 720);
        window.move(40, 40);
    }
    const project::KeyFrameList& Curve(const std::string& key,
                                       const pyrel::ParticleSystemPtr& system = nullptr) {
        return (system ? system : particles.system)->Animation().KeyFrames(key.c_str());
    }
    // The times of a curve, ascending.
    std::vector<int> Times(const std::string& key) {
        std::vector<int> times = Curve(key).Locations();
        std::sort(times.begin(), times.end());
        return times;
    }
    // Replaces a curve by linear key frames (time → value) straight in the document.
    void SetCurve(const std::string& key, const std::map<int, float>& points,
                  const pyrel::ParticleSystemPtr& system = nullptr) {
        project::PropertyManager& animation = (system ? system : particles.system)->Animation();
        animation.ClearKeyFrames(key.c_str());
        for (const auto& [time, value] : points)
            animation.AddKeyFrame(key.c_str(), project::KeyFrame(time, value));
    }
    // Changes the key frame at time straight in the document.
    void EditKey(const std::string& key, int time, const std::function<void(project::KeyFrame&)>& edit) {
        particles.system->Animation().EditKeyFrame(key.c_str(), Curve(key).At(time).ID(), edit);
    }
    float ValueAt(const std::string& key, int time) { return boost::get<float>(Curve(key).At(time).Value()); }
    QVariant System() const { return QVariant::fromValue(particles.system); }

    ShotFixture f;
    ParticleShot particles;
    QWidget window;
};

inline ::testing::AssertionResult PixelNear(const QImage& image, const QPoint& at, const QColor& expected,
                                            int tolerance) {
    return kittest::PixelIs(image, at, expected, tolerance,
                            QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y()).toStdString());
}

// Sends a mouse event as the window system would, carrying modifiers during moves too.
inline void Mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// A left drag in steps of at most 4 pixels, so that every move is seen.
inline void LeftDrag(QWidget* target, const QPoint& from, const QPoint& to,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(target, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    Mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QPoint delta = to - from;
    const int steps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / 4);
    for (int i = 1; i <= steps; ++i)
        Mouse(target, QEvent::MouseMove, from + delta * i / steps, Qt::NoButton, Qt::LeftButton, modifiers);
    Mouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

// Waits for the next menu to open, records its visible entries ("-" for a separator, a trailing
// "*" for an enabled entry), optionally triggers one by text, and closes it. Its timer dies with it,
// so a menu that never opens leaves nothing running behind the test.
class MenuCloser {
public:
    explicit MenuCloser(const QString& trigger = QString()) : m_trigger(trigger) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    QStringList entries;
    bool seen = false;

private:
    void Poll() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (++m_attempts >= 200)
                m_timer.stop();
            return;
        }
        m_timer.stop();
        seen = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible())
                continue;
            if (action->isSeparator()) {
                entries << QStringLiteral("-");
                continue;
            }
            entries << action->text() + (action->isEnabled() ? QStringLiteral("*") : QString());
            if (action->text() == m_trigger)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    }
    QString m_trigger;
    int m_attempts = 0;
    QTimer m_timer;
};

} // namespace comptest
