/*
 * Two helpers of a composition model turn streams of notices into single late actions.
 * NoteInsertion gathers ids in m_pending while a transaction runs, and SlotTransactionEnd takes
 * that record, unfolds the rows and makes the selection. Coalesce keeps the latest change in
 * m_kept, and SlotTimeout posts it through the model once no younger change has come for a full
 * interval.
 */
#include <composition/CompositionObservers.h>

#include <composition/CompositionModel.h>

#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>

namespace oxel::ui::composition {
namespace {

using common::DataTypeNone;
using Notification = common::CommonModel::Notification;

// Objects of these kinds are never selected because they were inserted.
bool IsUnselectable(DataType type) {
    switch (type) {
    case common::DataTypeNone:
    case common::DataTypePathPoint:
    case common::DataTypeEmitterShape:
    case common::DataTypeDirectionStrategy:
    case common::DataTypeDeflectorCollider:
    case common::DataTypeForceCollider:
    case common::DataTypeForceStrategy:
    case common::DataTypeTrackingPoint:
        return true;
    default:
        return false;
    }
}

} // namespace

TransactionObserver::TransactionObserver(CompositionModel& owner) : m_owner(owner) {
    ResetPending();
    connect(&common::CommandProcessor::Instance(), &common::CommandProcessor::SignalTransactionEnd, this,
            &TransactionObserver::SlotTransactionEnd);
}

TransactionObserver::~TransactionObserver() = default;

void TransactionObserver::ResetPending() {
    m_pending = common::CommonModel::DataRecord();
    m_pending.type = DataTypeNone;
}

void TransactionObserver::NoteInsertion(const Notification& n, const common::TreeItemPtr& row) {
    if (m_owner.IsBuilding() || !m_owner.Actions() || !m_owner.SelectsOnTransactionEnd())
        return;
    if (n.keyFrame.IsNull() || !row) {
        // The first kind inserted wins: with a layer noted first, a mask that follows in the same
        // transaction is not collected, while a second layer of the same type is.
        if (m_pending.type == DataTypeNone || m_pending.type == n.type) {
            m_pending.type = n.type;
            m_pending.selection[n.type].append(n.id);
        }
    } else if (m_pending.type == DataTypeNone || m_pending.type == common::DataTypePropertyRow) {
        m_pending.type = common::DataTypePropertyRow;
        m_pending.selection[common::DataTypeKeyFrame].append(n.keyFrame);
        QList<kcore::KtID>& rows = m_pending.selection[common::DataTypePropertyRow];
        if (!rows.contains(row->ObjectID()))
            rows.append(row->ObjectID());
    }
    // Outside a transaction no end signal would follow, so the single insertion is handled at
    // once.
    if (!common::CommandProcessor::Instance().IsInTransaction() && m_owner.SelectsOnTransactionEnd())
        SlotTransactionEnd();
}

void TransactionObserver::SlotTransactionEnd() {
    // Copied and cleared before the calls below, so that insertions they cause start a new record.
    const common::CommonModel::DataRecord pending = m_pending;
    ResetPending();
    if (m_owner.IsBuilding() || !m_owner.Actions() || !m_owner.SelectsOnTransactionEnd())
        return;
    // Covers the empty transaction too, whose type is still DataTypeNone.
    if (IsUnselectable(pending.type))
        return;
    for (const kcore::KtID& id : pending.selection.value(pending.type))
        m_owner.ExpandToObject(id);
    common::CommonModel::DataRecord selection = pending;
    selection.type = DataTypeNone;
    m_owner.SetSelection(selection);
    m_owner.NotifyDataChanged(common::DataTypeCompositionAsset, m_owner.Composition()->ID(),
                              common::DataFieldCompositionCti, 1, QVariant());
}

ChangeObserver::ChangeObserver(CompositionModel& owner) : m_owner(owner) {
    m_timer.setSingleShot(true);
    m_interval = common::GetDataChangeRefreshRate();
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &ChangeObserver::SlotTimeout);
}

ChangeObserver::~ChangeObserver() = default;

void ChangeObserver::Coalesce(const Notification& n) {
    // While SlotTimeout delivers, what comes back here is dropped and cannot arm the timer again.
    if (m_busy)
        return;
    m_kept = n;
    if (n.mode == 0) {
        // Restarting the timer on every drag step would cost a timer registration each; the
        // time-out waits again instead when the last change is younger than the interval.
        m_sinceLastChange.start();
        if (!m_timer.isActive())
            m_timer.start(Interval());
    } else if (n.mode == 1) {
        m_timer.stop();
    }
}

void ChangeObserver::SlotTimeout() {
    const qint64 age = m_sinceLastChange.elapsed();
    // With an interval of 33 ms and the last change 20 ms after the timer started, the age is 13
    // at the time-out, so it waits 20 ms more.
    if (age < m_interval) {
        m_timer.start(int(m_interval - age));
        return;
    }
    m_busy = true;
    // Clears m_busy on every way out, so an exception from the post cannot leave Coalesce deaf.
    struct Reset {
        bool& busy;
        ~Reset() { busy = false; }
    } reset{m_busy};
    if (m_kept.key.empty())
        m_owner.PostDataChanged(m_kept);
    else
        m_owner.PostPropertyChanged(m_kept);
}

} // namespace oxel::ui::composition
