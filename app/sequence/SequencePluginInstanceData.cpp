/*
 * Carries the values a plug-in sends for one of its parameters to the property row that shows it,
 * and reports back whether that row is visible. Each call looks the row up anew in the model, by
 * effect and key. Only a weak pointer to the model is kept, so calls made after the model is gone
 * do nothing. Visibility is written to the row and posted as a data change; other codes leave the
 * row alone and go out as property changes.
 */
#include <sequence/SequencePluginInstanceData.h>

#include <model/KtIDMetaType.h>

#include <sequence/SequenceModel.h>

namespace oxel::ui::sequence {

SequencePluginInstanceData::SequencePluginInstanceData(const std::shared_ptr<SequenceModel>& model)
    : m_model(model) {}

SequencePluginInstanceData::~SequencePluginInstanceData() = default;

namespace {

// The property row of the effect's parameter, or empty when the tree has none.
TreeItemPtr ParameterRow(const SequenceModel& model, const kcore::KtID& effect, const std::string& key) {
    // An item without an object type counts as no row, so callers need only test the result for
    // null.
    const TreeItemPtr row = model.PropertyItem(effect, key);
    return row && row->ObjectType() != common::DataTypeNone ? row : nullptr;
}

} // namespace

int SequencePluginInstanceData::Get(const kcore::KtID& effect, const std::string& key, int code,
                                    QVariant& value) {
    const SequenceModelPtr model = m_model.lock();
    if (!model)
        return 0;
    const TreeItemPtr row = ParameterRow(*model, effect, key);
    // With another code, or with no such row, the caller's value stays as it was.
    if (row && code == common::DataFieldRowVisible)
        value = row->IsVisible();
    return 0;
}

int SequencePluginInstanceData::Set(const kcore::KtID& effect, const std::string& key, int code,
                                    const QVariant& value) {
    const SequenceModelPtr model = m_model.lock();
    if (!model)
        return 0;
    const TreeItemPtr row = ParameterRow(*model, effect, key);
    if (!row)
        return 0;
    const TreeItemPtr ownerRow = model->FindCachedObject(row->OwnerID());
    if (code == common::DataFieldRowVisible) {
        const bool visible = value.toBool();
        // Repeating the current state ends here, so it posts no notification and touches no other
        // row.
        if (row->IsVisible() == visible)
            return 0;
        row->SetVisible(visible);
        model->PostDataChanged(common::CommonModel::Notification{row->ObjectType(), row->ObjectID(), visible,
                                                                 common::DataFieldRowVisible, std::string(),
                                                                 kcore::KtID(), 1});
        common::TreeItemCache::PropagateRowFlags(row, common::TreeItemCache::RefreshVisible, ownerRow, model);
        return 0;
    }
    // Stored per effect, whatever the key, so a later value replaces the earlier one. It is stored
    // before the post below, so an observer of that notification already finds it.
    if (code == common::DataFieldPluginUIStoredValue)
        m_histograms[effect] = value;
    model->PostPropertyChanged(
        common::CommonModel::Notification{ownerRow ? ownerRow->ObjectType() : common::DataTypeNone, effect,
                                          value, common::DataField(code), key, kcore::KtID(), 1});
    return 0;
}

bool SequencePluginInstanceData::HasHistogramData(const kcore::KtID& effect) const {
    return m_histograms.count(effect) != 0;
}

QVariant SequencePluginInstanceData::HistogramData(const kcore::KtID& effect) const {
    const auto it = m_histograms.find(effect);
    return it != m_histograms.end() ? it->second : QVariant();
}

void SequencePluginInstanceData::RemoveHistogramData(const kcore::KtID& effect) {
    m_histograms.erase(effect);
}

} // namespace oxel::ui::sequence
