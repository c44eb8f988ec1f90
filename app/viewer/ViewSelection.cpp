/*
 * Answers which masks, effects, trackers, tracking points and layers a selection covers. Most
 * queries climb from each selected id to its ancestor of the wanted type through the model, so a
 * selected part stands for the object that holds it. The plain queries turn those ancestors into
 * objects without duplicates, and the Under queries then keep the ones that belong to a given
 * top-level object. Results are worked out afresh from m_ids on each call, so they follow the
 * model passed in.
 */
#include <viewer/ViewSelection.h>

#include <viewer/AbstractViewModel.h>

#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>

#include <algorithm>
#include <set>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

// T must be the type that the model's variant holds for this data type: on a mismatch value()
// gives a null pointer, and the object is left out. The result holds no nulls and keeps the order
// in which objects are first met in m_ids.
template <typename T>
std::vector<std::shared_ptr<T>> ViewSelection::ObjectsOfType(DataType type, const ViewModelPtr& model) const {
    std::vector<std::shared_ptr<T>> result;
    for (const QList<KtID>& ids : m_ids) {
        for (const KtID& id : ids) {
            const KtID ancestor = model->AncestorID(id, type);
            // An id with no ancestor of the type adds nothing.
            if (ancestor.IsNull())
                continue;
            const std::shared_ptr<T> object =
                model->ObjectAsVariant(ancestor).template value<std::shared_ptr<T>>();
            // Two selected parts of one mask lead to the same mask, which is added for the first
            // and skipped for the second.
            if (object && std::find(result.begin(), result.end(), object) == result.end())
                result.push_back(object);
        }
    }
    return result;
}

// The template's body is in this source file, so other files can link just to the types
// instantiated here. A new T needs its own line.
template std::vector<project::MaskPtr> ViewSelection::ObjectsOfType(DataType, const ViewModelPtr&) const;
template std::vector<project::EffectInstancePtr> ViewSelection::ObjectsOfType(DataType,
                                                                              const ViewModelPtr&) const;
template std::vector<project::TrackerPtr> ViewSelection::ObjectsOfType(DataType, const ViewModelPtr&) const;
template std::vector<project::TrackingPointPtr> ViewSelection::ObjectsOfType(DataType,
                                                                             const ViewModelPtr&) const;
template std::vector<project::LayerPtr> ViewSelection::ObjectsOfType(DataType, const ViewModelPtr&) const;

// Stops at the first selected id whose ancestor of the type is the object; an empty selection
// gives false.
bool ViewSelection::ContainsAncestor(const KtID& object, DataType type, const ViewModelPtr& model) const {
    for (const QList<KtID>& ids : m_ids)
        for (const KtID& id : ids)
            if (model->AncestorID(id, type) == object)
                return true;
    return false;
}

// Counts different ancestors, not selected ids. Three parts of one mask make a set of one and give
// true; parts of two masks give false, as does a selection with no such ancestor. Ids without one
// are passed over, so they do not spoil a match.
bool ViewSelection::HasSingleAncestor(DataType type, const ViewModelPtr& model) const {
    std::set<KtID> found;
    for (const QList<KtID>& ids : m_ids)
        for (const KtID& id : ids)
            if (const KtID ancestor = model->AncestorID(id, type); !ancestor.IsNull())
                found.insert(ancestor);
    return found.size() == 1;
}

std::vector<project::MaskPtr> ViewSelection::Masks(const ViewModelPtr& model) const {
    return ObjectsOfType<project::Mask>(common::DataTypeMask, model);
}
std::vector<project::EffectInstancePtr> ViewSelection::Effects(const ViewModelPtr& model) const {
    return ObjectsOfType<project::EffectInstance>(common::DataTypeVisualEffect, model);
}
std::vector<project::TrackerPtr> ViewSelection::Trackers(const ViewModelPtr& model) const {
    return ObjectsOfType<project::Tracker>(common::DataTypeTracker, model);
}
std::vector<project::TrackingPointPtr> ViewSelection::TrackingPoints(const ViewModelPtr& model) const {
    return ObjectsOfType<project::TrackingPoint>(common::DataTypeTrackingPoint, model);
}

// Searches once per layer type, so the result is grouped in the order of this list and not in the
// order of selection: asset layers come before text layers even when the text layer was selected
// first. A layer type missing from the list is not reported.
std::vector<project::LayerPtr> ViewSelection::Layers(const ViewModelPtr& model) const {
    std::vector<project::LayerPtr> result;
    for (const DataType type :
         {common::DataTypeAssetLayer, common::DataTypeGradeLayer, common::DataTypeTextLayer,
          common::DataTypeLightLayer, common::DataType3DEffectLayer, common::DataTypeCameraLayer,
          common::DataTypePointLayer}) {
        // The layer types share one pointer type, LayerPtr, so a single instantiation serves the
        // whole list.
        const std::vector<project::LayerPtr> ofType = ObjectsOfType<project::AbstractLayer>(type, model);
        result.insert(result.end(), ofType.begin(), ofType.end());
    }
    return result;
}

namespace {

// Keeps the order of the input. The objects are dereferenced without a test, which holds because
// ObjectsOfType leaves out nulls. The caller passes idOf to read the id from its own object type.
template <typename T, typename Id>
std::vector<std::shared_ptr<T>> Under(const std::vector<std::shared_ptr<T>>& objects, const KtID& topLevel,
                                      const ViewSelection::ViewModelPtr& model, Id idOf) {
    std::vector<std::shared_ptr<T>> result;
    for (const std::shared_ptr<T>& object : objects)
        if (model->TopLevelID(idOf(*object)) == topLevel)
            result.push_back(object);
    return result;
}

} // namespace

std::vector<project::MaskPtr> ViewSelection::MasksUnder(const KtID& topLevel,
                                                        const ViewModelPtr& model) const {
    return Under(Masks(model), topLevel, model, [](const project::Mask& m) { return m.ID(); });
}
std::vector<project::EffectInstancePtr> ViewSelection::EffectsUnder(const KtID& topLevel,
                                                                    const ViewModelPtr& model) const {
    return Under(Effects(model), topLevel, model, [](const project::EffectInstance& e) { return e.ID(); });
}
std::vector<project::TrackerPtr> ViewSelection::TrackersUnder(const KtID& topLevel,
                                                              const ViewModelPtr& model) const {
    return Under(Trackers(model), topLevel, model, [](const project::Tracker& t) { return t.ID(); });
}
std::vector<project::TrackingPointPtr> ViewSelection::TrackingPointsUnder(const KtID& topLevel,
                                                                          const ViewModelPtr& model) const {
    return Under(TrackingPoints(model), topLevel, model,
                 [](const project::TrackingPoint& t) { return t.ID(); });
}

// Unlike the other queries, this one looks just at ids selected as tracks groups and does not
// climb from other selected ids. With no such entry, value() gives an empty list and the result is
// false.
bool ViewSelection::TracksGroupSelectedUnder(const KtID& topLevel, const ViewModelPtr& model) const {
    for (const KtID& id : m_ids.value(common::DataTypeTracksGroup))
        if (model->TopLevelID(id) == topLevel)
            return true;
    return false;
}

} // namespace oxel::ui::viewer
