#pragma once
// A view model's cached copy of the document's selection (selected KtIDs by DataType) with the
// questions the controls, tool modes and menus ask of it. Objects are resolved through the view
// model handed to each query, so one copy serves every kind of pane.

#include <model/DataType.h>
#include <model/NotificationModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace oxel::ui::viewer {

class AbstractViewModel;

class ViewSelection {
public:
    using Hash = QHash<common::DataType, QList<kcore::KtID>>;
    using ViewModelPtr = std::shared_ptr<AbstractViewModel>;

    const Hash& IDs() const { return m_ids; }
    Hash& IDs() { return m_ids; }
    // Takes the record's selected KtIDs and nothing else of it.
    template <typename Record> void Assign(const Record& record) { m_ids = record.selection; }

    // For each key of types (in its order) the selected KtIDs of that type.
    template <typename V> std::vector<kcore::KtID> IDsOfTypes(const QHash<common::DataType, V>& types) const {
        std::vector<kcore::KtID> result;
        for (auto it = types.cbegin(); it != types.cend(); ++it)
            for (const kcore::KtID& id : m_ids.value(it.key()))
                result.push_back(id);
        return result;
    }

    LORVEX_APP_API bool ContainsAncestor(const kcore::KtID& object, common::DataType type,
                                         const ViewModelPtr& model) const;
    LORVEX_APP_API bool HasSingleAncestor(common::DataType type, const ViewModelPtr& model) const;

    LORVEX_APP_API std::vector<project::MaskPtr> Masks(const ViewModelPtr& model) const;
    std::vector<project::EffectInstancePtr> Effects(const ViewModelPtr& model) const;
    std::vector<project::TrackerPtr> Trackers(const ViewModelPtr& model) const;
    std::vector<project::TrackingPointPtr> TrackingPoints(const ViewModelPtr& model) const;
    // 1500, then 1504, 1506, 1503, 1501, 1502, 1505.
    LORVEX_APP_API std::vector<project::LayerPtr> Layers(const ViewModelPtr& model) const;

    LORVEX_APP_API std::vector<project::MaskPtr> MasksUnder(const kcore::KtID& topLevel,
                                                            const ViewModelPtr& model) const;
    std::vector<project::EffectInstancePtr> EffectsUnder(const kcore::KtID& topLevel,
                                                         const ViewModelPtr& model) const;
    std::vector<project::TrackerPtr> TrackersUnder(const kcore::KtID& topLevel,
                                                   const ViewModelPtr& model) const;
    std::vector<project::TrackingPointPtr> TrackingPointsUnder(const kcore::KtID& topLevel,
                                                               const ViewModelPtr& model) const;
    // Whether the "Tracks" group row (2402) of that top-level object is selected.
    bool TracksGroupSelectedUnder(const kcore::KtID& topLevel, const ViewModelPtr& model) const;

    // The distinct objects of the type that are selected or hold a selected object.
    template <typename T>
    std::vector<std::shared_ptr<T>> ObjectsOfType(common::DataType type, const ViewModelPtr& model) const;

private:
    Hash m_ids;
};

} // namespace oxel::ui::viewer
