/*
 * Intermediate changes (mode 0) gather in m_pending, and SlotTimeout passes them to the model with
 * mode 1 once none has come for m_interval. DataChanged and PropertyChanged differ just in the
 * kind they hand to Take, which stores a change or, for mode 1, drops the stored one with the same
 * kind and target. m_sinceLastChange tells an expired timer whether it has to wait on. m_firing
 * makes Take ignore what arrives while the model is being notified.
 */
#include <sequence/SequenceChangeObserver.h>

#include <sequence/SequenceModel.h>

namespace oxel::ui::sequence {

namespace {

bool SameTarget(const ChangeObserver::PendingChange& a, const ChangeObserver::PendingChange& b) {
    // keyFrame is left out, so changes to two key frames of one property share an entry and the
    // later keyFrame is the one delivered.
    return a.type == b.type && a.id == b.id && a.field == b.field && a.key == b.key;
}

} // namespace

ChangeObserver::ChangeObserver(SequenceModel& model)
    : m_model(model), m_interval(int(model.RefreshInterval())) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &ChangeObserver::SlotTimeout);
}

ChangeObserver::~ChangeObserver() = default;

void ChangeObserver::DataChanged(std::int32_t mode, const PendingChange& change) {
    Take(KindData, mode, change);
}

void ChangeObserver::PropertyChanged(std::int32_t mode, const PendingChange& change) {
    Take(KindProperty, mode, change);
}

void ChangeObserver::Take(Kind kind, std::int32_t mode, const PendingChange& change) {
    if (m_firing)
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].kind == kind && SameTarget(m_pending[i].change, change)) {
            at = i;
            break;
        }
    if (mode == 0) {
        if (at < 0)
            m_pending.append(Entry{kind, change});
        else
            m_pending[at].change = change;
        // Restarting the timer on every drag step would cost a timer registration each; the
        // time-out waits again instead when the last change is younger than the interval.
        m_sinceLastChange.start();
        if (!m_timer.isActive())
            m_timer.start(m_interval);
    } else if (mode == 1) {
        // The final change is being delivered anyway.
        if (at >= 0)
            m_pending.removeAt(at);
        if (m_pending.isEmpty())
            m_timer.stop();
    }
}

void ChangeObserver::SlotTimeout() {
    // With an interval of 100 ms and a last change 30 ms ago, the timer is set for the 70 ms that
    // remain.
    if (const qint64 age = m_sinceLastChange.elapsed(); age < m_interval) {
        m_timer.start(int(m_interval - age));
        return;
    }
    struct Firing {
        // The destructor clears the flag on an exception too; left set, it would make Take drop
        // every later change.
        bool& flag;
        explicit Firing(bool& f) : flag(f) { flag = true; }
        ~Firing() { flag = false; }
    } firing(m_firing);
    // The list is emptied before the loop, so IsPending is already false while the model is being
    // notified.
    const QList<Entry> pending = std::exchange(m_pending, {});
    for (const Entry& entry : pending) {
        const PendingChange& c = entry.change;
        if (entry.kind == KindProperty)
            m_model.NotifyPropertyChanged(common::DataType(c.type), c.id, c.key, c.keyFrame,
                                          common::DataField(c.field), 1);
        else
            m_model.NotifyDataChanged(common::DataType(c.type), c.id, common::DataField(c.field), 1,
                                      QVariant());
    }
}

} // namespace oxel::ui::sequence
