#pragma once
// Re-delivers the intermediate changes of a burst (a drag, a scrub) once as final changes, one
// refresh interval after the last of them, so that the observers that take only final changes
// (the heavier views) catch up once the interaction settles. Each object's field or property keeps
// its own last change, so a burst over several clips ends in a final change for every one of them;
// a final change for one of them cancels only that one's re-delivery. GUI thread only.

#include <model/CommonModel.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>

namespace oxel::ui::sequence {

class SequenceModel;

class ChangeObserver : public QObject {
    Q_OBJECT

public:
    struct PendingChange {
        std::int32_t type = common::DataTypeNone;
        kcore::KtID id;
        std::int32_t field = common::DataFieldNone;
        std::string key;
        kcore::KtID keyFrame;
    };

    // The interval is the model's refresh interval, read now.
    explicit ChangeObserver(SequenceModel& model);
    ~ChangeObserver() override;

    void DataChanged(std::int32_t mode, const PendingChange& change);
    void PropertyChanged(std::int32_t mode, const PendingChange& change);

    bool IsPending() const { return !m_pending.isEmpty(); }
    int Interval() const { return m_interval; }

public slots:
    void SlotTimeout();

private:
    enum Kind : std::int32_t { KindData = 1000, KindProperty = 1001 };
    struct Entry {
        Kind kind;
        PendingChange change;
    };
    void Take(Kind kind, std::int32_t mode, const PendingChange& change);

    SequenceModel& m_model;
    QList<Entry> m_pending; // in order of first arrival; few at a time
    QTimer m_timer;
    int m_interval;
    QElapsedTimer m_sinceLastChange;
    bool m_firing = false;
};

} // namespace oxel::ui::sequence
