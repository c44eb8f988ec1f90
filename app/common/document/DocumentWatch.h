#pragma once
// The one wake-up for every change of the open document. Every write through the model raises the
// project's revision (the project's change observer hears each), and the first raise after a wake-up
// posts the next: a burst of writes in one turn of the event loop wakes once, whatever made them (an
// edit, a preview's step, a timer, a worker's result). A wake-up announces the revision; whoever
// shows or plays the document compares it with the revision it shows or plays. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>

namespace oxel::project {
class Project;
}

namespace oxel::ui::common {

class LORVEX_APP_API DocumentWatch : public QObject {
    Q_OBJECT

public:
    explicit DocumentWatch(QObject* parent = nullptr);
    // Stops hearing the project.
    ~DocumentWatch() override;

    // The project to hear from now on (null: none); the one heard before is let go.
    void Watch(const std::shared_ptr<project::Project>& project);
    // Wake-ups since the watch was made.
    std::uint64_t WakeUps() const { return m_wakeUps; }

signals:
    void SignalChanged(quint64 revision);

private:
    void WakeUp();

    std::weak_ptr<project::Project> m_project;
    // Shared with the observer the project holds, which may outlive the watch.
    std::shared_ptr<std::atomic<bool>> m_posted;
    std::uint64_t m_wakeUps = 0;
};

} // namespace oxel::ui::common
