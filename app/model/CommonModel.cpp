#include <model/CommonModel.h>

#include <settings/ApplicationSettings.h>

#include <algorithm>

namespace oxel::ui::common {

CommonModel::CommonModel() : CommonNotificationModel(GetDataChangeRefreshRate()) {}

CommonModel::~CommonModel() = default;

CommonModel::DataRecord CommonModel::Selection() const {
    return CurrentSelection();
}

QList<kcore::KtID> CommonModel::SelectedIds(const QSet<DataType>& types) const {
    QList<DataType> ordered(types.begin(), types.end());
    std::sort(ordered.begin(), ordered.end());
    QList<kcore::KtID> ids;
    const SelectionByType& selection = CurrentSelection().selection;
    for (DataType type : ordered)
        ids += selection.value(type);
    return ids;
}

void CommonModel::BeforeInserted(const Notification&) {}
void CommonModel::AfterInserted(const Notification&) {}
void CommonModel::BeforeRemoved(const Notification&) {}
void CommonModel::AfterRemoved(const Notification&) {}
void CommonModel::BeforeDataChanged(const Notification&) {}
void CommonModel::AfterDataChanged(const Notification&) {}
void CommonModel::BeforePropertyChanged(const Notification&) {}
void CommonModel::AfterPropertyChanged(const Notification&) {}
void CommonModel::BeforeKeyFrameInserted(const Notification&) {}
void CommonModel::AfterKeyFrameInserted(const Notification&) {}
void CommonModel::BeforeKeyFrameRemoved(const Notification&) {}
void CommonModel::AfterKeyFrameRemoved(const Notification&) {}
void CommonModel::BeforeSelectionChanged(const DataRecord&) {}
void CommonModel::AfterSelectionChanged(const DataRecord&) {}

} // namespace oxel::ui::common
