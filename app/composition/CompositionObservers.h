#pragma once
// The two helpers a composition model keeps for its whole life. The transaction observer collects
// the objects inserted during one undo transaction and, when the transaction ends, selects them
// and unfolds their rows. The change observer re-delivers the last intermediate change of a burst
// (a drag that pauses) one refresh interval later, so that the observers that hear intermediate
// changes only at the refresh rate still see the latest state. GUI thread only.

#include <model/CommonModel.h>
#include <model/TreeItem.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace oxel::ui::composition {

class CompositionModel;

class TransactionObserver : public QObject {
    Q_OBJECT

public:
    explicit TransactionObserver(CompositionModel& owner);
    ~TransactionObserver() override;

    // An object (row empty or a null key frame) or a key frame shown in row was inserted.
    void NoteInsertion(const common::CommonModel::Notification& n, const common::TreeItemPtr& row);
    // The selection that the end of the transaction will make, for the tests of its callers.
    const common::CommonModel::DataRecord& Pending() const { return m_pending; }

public slots:
    void SlotTransactionEnd();

private:
    void ResetPending();

    CompositionModel& m_owner;
    common::CommonModel::DataRecord m_pending;
};

class ChangeObserver : public QObject {
    Q_OBJECT

public:
    explicit ChangeObserver(CompositionModel& owner);
    ~ChangeObserver() override;

    // Keeps n; an intermediate change (re)starts the timer, a final one stops it.
    void Coalesce(const common::CommonModel::Notification& n);
    int Interval() const { return m_interval; }
    bool IsPending() const { return m_timer.isActive(); }

public slots:
    void SlotTimeout();

private:
    CompositionModel& m_owner;
    common::CommonModel::Notification m_kept;
    QTimer m_timer;
    int m_interval = 33;
    QElapsedTimer m_sinceLastChange; // a drag step only notes the time; the time-out catches up
    bool m_busy = false;
};

} // namespace oxel::ui::composition
