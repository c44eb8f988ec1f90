#pragma once
// The user-interface model of one open composite shot, shared by the composition panel, its layer
// timeline and property trees, the viewer's view models and controls and the composition actions.
// It keeps, in its object index, a typed cache of every object of the shot by KtID and the
// property-tree rows of those objects, and turns every change of the shot into ordered
// notifications: children are announced inside their parent's insertion and withdrawn, last first,
// inside its removal. It also holds the small editing state the composition panels share
// (CompositionEditState). Always held by a shared pointer; GUI thread only.
//
// Cache misuse throws std::domain_error ("item already cached", "item not cached", "item id not
// cached"); an object missing from its owner's list throws std::logic_error ("index invalid" or
// "Index invalid"); a kind a lookup does not serve throws std::domain_error "Unknown object type".

#include <common/document/OxelDocument.h>
#include <composition/CompositionEditState.h>
#include <model/CommonModel.h>
#include <propertytree/TreeItemCache.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Abstract3DEffect.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ForceStrategy.h>
#include <pyrel/ParticleSystem.h>

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <memory>
#include <string>

namespace oxel::ui::composition {

class CompositionActions;
class CompositionModel;
class CompositionPluginInstanceData;
class ChangeObserver;
class TransactionObserver;

using CompositionModelPtr = std::shared_ptr<CompositionModel>;
using common::CommonModel;
using common::DataField;
using common::DataType;
using common::TreeItemPtr;

// Which times of each property have a key frame, for the key-frame buttons of the property trees.
// Properties are named by their key text ("%1_%2" of the object's KtID and the property key).
// Several key frames may share a time while a drag runs: a time stays until its last one goes.
class KeyFrameRowIndex {
public:
    LORVEX_APP_API void Insert(const QString& key, const kcore::KtID& keyFrame, int time);
    LORVEX_APP_API void Remove(const QString& key, const kcore::KtID& keyFrame, int time);
    void Move(const QString& key, const kcore::KtID& keyFrame, int newTime);
    LORVEX_APP_API bool Contains(const QString& key, int time) const;
    void Clear();
    // The time recorded for the key frame; false when none is.
    bool TimeOf(const kcore::KtID& keyFrame, int* time) const;

private:
    QHash<QString, QMap<int, int>> m_times; // time -> number of key frames there
    QHash<kcore::KtID, int> m_keyFrameTimes;
};

class CompositionModel : public common::TreeItemCacheModel,
                         public CompositionEditState,
                         public std::enable_shared_from_this<CompositionModel> {
    Q_DECLARE_TR_FUNCTIONS(CompositionModel)

public:
    // Selection flags carried in a selection record's payload.
    enum SelectionFlag : int {
        SelectionClick = 1,
        SelectionKeepAnchor = 2,
        SelectionNoKeep = 4,
        SelectionAdd = 8,
        SelectionExtend = 16,
    };
    static constexpr int kToolModeSelection = 1000;

    // Notifications stay off until Initialize begins.
    LORVEX_APP_API CompositionModel(const common::OxelDocumentPtr& document,
                                    const project::CompositionAssetPtr& composition);
    ~CompositionModel() override;
    LORVEX_APP_API CompositionModel(const CompositionModel&) = delete;
    CompositionModel& operator=(const CompositionModel&) = delete;

    // Discards every cache and row and announces the shot's layers again as insertions.
    LORVEX_APP_API void Initialize();

    LORVEX_APP_API project::CompositionAssetPtr Composition() const;
    project::ProjectPtr Project() const;
    LORVEX_APP_API common::OxelDocumentPtr Document() const;

    LORVEX_APP_API common::TreeItemCache& ObjectIndex();
    LORVEX_APP_API const common::TreeItemCache& ObjectIndex() const;
    // The row of the object; empty for an identifier that has none.
    LORVEX_APP_API TreeItemPtr FindObjectInfo(const kcore::KtID& id) const;

    LORVEX_APP_API project::LayerPtr GetLayer(const kcore::KtID& id) const;
    project::TrackerPtr GetTracker(const kcore::KtID& id) const;
    project::TrackingPointPtr GetTrackingPoint(const kcore::KtID& id) const;
    LORVEX_APP_API project::MaskPtr GetMask(const kcore::KtID& id) const;
    LORVEX_APP_API project::PathPointPtr GetPathPoint(const kcore::KtID& id) const;
    LORVEX_APP_API project::EffectInstancePtr GetEffectInstance(const kcore::KtID& id) const;
    project::Effect3DPtr GetEffect3D(const kcore::KtID& id) const;
    pyrel::EmitterSystemPtr GetEmitterSystem(const kcore::KtID& id) const;
    LORVEX_APP_API pyrel::EmitterShapePtr GetEmitterShape(const kcore::KtID& id) const;
    pyrel::DirectionStrategyPtr GetDirectionStrategy(const kcore::KtID& id) const;
    pyrel::ParticleSystemPtr GetParticleSystem(const kcore::KtID& id) const;
    pyrel::DeflectorPtr GetDeflector(const kcore::KtID& id) const;
    LORVEX_APP_API pyrel::ColliderPtr GetCollider(const kcore::KtID& id) const;
    pyrel::ForcePtr GetForce(const kcore::KtID& id) const;
    pyrel::ForceStrategyPtr GetForceStrategy(const kcore::KtID& id) const;

    LORVEX_APP_API bool HasPathPoint(const kcore::KtID& id) const;
    LORVEX_APP_API kcore::KtID MaskIdOfPath(const kcore::KtID& path) const;
    LORVEX_APP_API bool HasMotionPath(const kcore::KtID& path) const;

    // The object of a row as the QVariant of its typed pointer.
    LORVEX_APP_API QVariant ObjectAsVariant(const kcore::KtID& id) const;
    LORVEX_APP_API project::LayerPtr OwnerLayer(DataType type, const QVariant& object) const;

    LORVEX_APP_API int ToolMode() const;
    LORVEX_APP_API void SetToolMode(int mode);
    // The layer row of the current selection; empty when nothing is selected.
    LORVEX_APP_API TreeItemPtr CurrentLayerItem() const;
    LORVEX_APP_API KeyFrameRowIndex& KeyFrameIndex();
    LORVEX_APP_API const KeyFrameRowIndex& KeyFrameIndex() const;
    LORVEX_APP_API bool IsBuilding() const;
    LORVEX_APP_API std::shared_ptr<CompositionActions> Actions() const;
    LORVEX_APP_API void SetActions(const std::shared_ptr<CompositionActions>& actions);

    // Unfolds every ancestor row of the object, nearest the root first.
    LORVEX_APP_API void ExpandToObject(const kcore::KtID& id);

    // Posts the removal of an object whose posted insertion threw part way, as far as the model took
    // it: the objects below it that never entered are passed over, so that the model and its views
    // are left as they were before the insertion.
    void WithdrawFailedInsertion(const Notification& n);

    // Key frames added or removed straight in a key-frame list, outside the key-frame commands.
    LORVEX_APP_API void NotifyKeyFrameInserted(DataType type, const kcore::KtID& id, const std::string& key,
                                               const kcore::KtID& keyFrame);
    LORVEX_APP_API void NotifyKeyFrameRemoved(DataType type, const kcore::KtID& id, const std::string& key,
                                              const kcore::KtID& keyFrame);

    // Posts a key-frame insertion (removal) for every key frame of every property of the manager.
    void AnnounceKeyFrames(const Notification& object, const project::PropertyManager& manager);
    void WithdrawKeyFrames(const Notification& object, const project::PropertyManager& manager);

    LORVEX_APP_API std::shared_ptr<CompositionPluginInstanceData> PluginInstanceData() const;
    LORVEX_APP_API TransactionObserver& GetTransactionObserver() const;
    LORVEX_APP_API ChangeObserver& GetChangeObserver() const;

    // Completes the selection (Ctrl and flag merges, key frames' property rows) before the
    // observers see it, and keeps the current item and the anchor.
    void SetSelection(const DataRecord& record) override;

protected:
    void BeforeInserted(const Notification& n) override;
    void AfterInserted(const Notification& n) override;
    void BeforeRemoved(const Notification& n) override;
    void AfterRemoved(const Notification& n) override;
    void BeforeDataChanged(const Notification& n) override;
    void AfterDataChanged(const Notification& n) override;
    void BeforePropertyChanged(const Notification& n) override;
    void AfterPropertyChanged(const Notification& n) override;
    void BeforeKeyFrameInserted(const Notification& n) override;
    void AfterKeyFrameInserted(const Notification& n) override;
    void BeforeKeyFrameRemoved(const Notification& n) override;
    void AfterKeyFrameRemoved(const Notification& n) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// Registers the composition's own QVariant types; called once at start-up.
void RegisterCompositionMetaTypes();

} // namespace oxel::ui::composition

Q_DECLARE_METATYPE(oxel::ui::composition::CompositionModelPtr)
