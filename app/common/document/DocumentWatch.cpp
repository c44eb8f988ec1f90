#include <common/document/DocumentWatch.h>

#include <project/Project.h>

#include <QPointer>

namespace oxel::ui::common {

DocumentWatch::DocumentWatch(QObject* parent)
    : QObject(parent), m_posted(std::make_shared<std::atomic<bool>>(false)) {}

DocumentWatch::~DocumentWatch() {
    Watch(nullptr);
}

void DocumentWatch::Watch(const std::shared_ptr<project::Project>& project) {
    if (const std::shared_ptr<project::Project> old = m_project.lock())
        old->SetChangeObserver(nullptr);
    m_project = project;
    // A wake-up posted for the project before belongs to it: a fresh flag for this one.
    m_posted = std::make_shared<std::atomic<bool>>(false);
    if (!project)
        return;
    // The observer runs inside every setter: it only posts, once until the wake-up has run.
    project->SetChangeObserver([posted = m_posted, self = QPointer<DocumentWatch>(this)](
                                   const project::RevisionNode&, std::uint64_t) {
        if (posted->exchange(true))
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [posted, self] {
                if (self && posted == self->m_posted)
                    self->WakeUp();
            },
            Qt::QueuedConnection);
    });
}

void DocumentWatch::WakeUp() {
    m_posted->store(false);
    const std::shared_ptr<project::Project> project = m_project.lock();
    if (!project)
        return;
    ++m_wakeUps;
    emit SignalChanged(quint64(project->Revision()));
}

} // namespace oxel::ui::common
