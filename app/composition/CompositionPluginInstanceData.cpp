/*
 * Lets plug-ins read and write the interface state of their property rows and keeps one stored
 * value per object. Get and Set forward to GetUIState and SetUIState; reads are answered only on
 * the thread that created the object, while writes from other threads are queued to it and carried
 * out by SetOnOwnThread. The model is held weakly, so once it is gone these calls do nothing. The
 * calls return 0 on each path, so the result does not tell whether anything was read or changed.
 */
#include <composition/CompositionPluginInstanceData.h>

#include <composition/CompositionModel.h>

#include <QMetaObject>

namespace oxel::ui::composition {

CompositionPluginInstanceData::CompositionPluginInstanceData(const std::weak_ptr<CompositionModel>& model)
    : m_model(model), m_thread(QThread::currentThread()) {}

CompositionPluginInstanceData::~CompositionPluginInstanceData() = default;

int CompositionPluginInstanceData::Get(const kcore::KtID& instance, const std::string& key, int code,
                                       QVariant& value) {
    return GetUIState(instance, key, code, value);
}

int CompositionPluginInstanceData::Set(const kcore::KtID& instance, const std::string& key, int code,
                                       const QVariant& value) {
    return SetUIState(instance, key, code, value);
}

int CompositionPluginInstanceData::GetUIState(const kcore::KtID& object, const std::string& name, int field,
                                              QVariant& value) {
    // A read cannot wait for the other thread, so it leaves value as the caller set it; the same
    // happens for a missing row or any field but row visibility.
    if (QThread::currentThread() != m_thread)
        return 0;
    const CompositionModelPtr model = m_model.lock();
    if (!model)
        return 0;
    const TreeItemPtr row = model->PropertyItem(object, name);
    if (row && row->ObjectType() != common::DataTypeNone && field == common::DataFieldRowVisible)
        value = row->IsVisible();
    return 0;
}

int CompositionPluginInstanceData::SetUIState(const kcore::KtID& object, const std::string& name, int field,
                                              const QVariant& value) {
    // On the owning thread the change is complete on return. Elsewhere it waits for that thread's
    // event loop, and Qt discards calls still queued when m_context is destroyed along with this
    // object.
    if (QThread::currentThread() == m_thread)
        return SetOnOwnThread(object, name, field, value);
    // Copies of everything: the caller's arguments are gone by the time the call runs.
    QMetaObject::invokeMethod(
        &m_context, [this, object, name, field, value] { SetOnOwnThread(object, name, field, value); },
        Qt::QueuedConnection);
    return 0;
}

int CompositionPluginInstanceData::SetOnOwnThread(const kcore::KtID& object, const std::string& name,
                                                  int field, const QVariant& value) {
    const CompositionModelPtr model = m_model.lock();
    if (!model)
        return 0;
    const TreeItemPtr row = model->PropertyItem(object, name);
    if (!row || row->ObjectType() == common::DataTypeNone)
        return 0;
    const TreeItemPtr ownerRow = model->FindObjectInfo(row->OwnerID());
    if (field == common::DataFieldRowVisible) {
        const bool visible = value.toBool();
        // An unchanged visibility ends here without a notification, so an observer that sets the
        // same value again does not start a loop.
        if (row->IsVisible() == visible)
            return 0;
        row->SetVisible(visible);
        model->NotifyDataChanged(row->ObjectType(), row->ObjectID(), common::DataFieldRowVisible, 1, visible);
        common::PropagateStatesUp(row, common::TreeItemCache::RefreshVisible, ownerRow, model);
        return 0;
    }
    // Stored before the notification is posted, so that an observer reacting to it already finds
    // the new value. The key is the object alone: a later value replaces the earlier one, whatever
    // the property name.
    if (field == common::DataFieldPluginUIStoredValue)
        m_stored.insert(object, value);
    model->PostPropertyChanged(
        common::CommonModel::Notification{ownerRow ? ownerRow->ObjectType() : common::DataTypeNone, object,
                                          value, DataField(field), name, kcore::KtID(), 1});
    return 0;
}

bool CompositionPluginInstanceData::HasStoredValue(const kcore::KtID& object) const {
    return m_stored.contains(object);
}

QVariant CompositionPluginInstanceData::StoredValue(const kcore::KtID& object) const {
    // An object without an entry yields an invalid QVariant, so HasStoredValue is needed to tell
    // it from a stored invalid one.
    return m_stored.value(object);
}

void CompositionPluginInstanceData::RemoveStoredValue(const kcore::KtID& object) {
    m_stored.remove(object);
}

} // namespace oxel::ui::composition
