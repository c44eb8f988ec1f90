#pragma once
// What the composite-shot and layer view models share: both show a composite shot through its
// composition model, forward the viewer's notifications, selections and property edits into it,
// and look its objects up in the model's caches. They differ in the frame they show (Type, panel
// state, size, camera and the hand-over to the engine), which each kind gives itself.

#include <viewer/AbstractViewModel.h>
#include <viewer/BoundViewModel.h>

#include <composition/CompositionModel.h>

#include <stdexcept>

namespace oxel::ui::viewer {

// How a shot's view model reaches its composition model.
struct ShotModelAccess {
    using ModelPtr = composition::CompositionModelPtr;
    static common::CommonModel& Notifications(const ModelPtr& model);
    static std::shared_ptr<common::OxelDocument> Document(const ModelPtr& model);
    static project::CompositionAssetPtr Shown(const ModelPtr& model);
    static bool IsUpdating(const ModelPtr& model);
    static bool Holds(const ModelPtr& model, const kcore::KtID& id);
    static common::TreeItemPtr Find(const ModelPtr& model, const kcore::KtID& id);
    static PropertyModifier::DelegatePtr MakeDelegate(const ModelPtr& model);
};

class ShotViewModel : public BoundViewModel<ShotModelAccess> {
public:
    bool HasActiveCamera() const override { return ActiveCamera() != nullptr; }
    project::LayerPtr ActiveCamera() const override;
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override;
    std::shared_ptr<project::CompositionAsset> Composition() const override;
    QList<kcore::KtID>& SelectedPathPoints() override;
    void PushPropertyCommand(const char* key, const QVariant& object, const QVariant& oldValue,
                             const QVariant& newValue, common::DataType type, int controlType, int time,
                             int mode) override;
    // A path point and a motion path answer through the mask that owns them.
    kcore::KtID AncestorID(const kcore::KtID& id, common::DataType type) const override;
    QVariant ObjectAsVariant(const kcore::KtID& id) const override;
    project::LayerPtr Layer(const kcore::KtID& id) const override;
    std::shared_ptr<project::Mask> Mask(const kcore::KtID& id) const override;
    std::shared_ptr<pyrel::EmitterShape> EmitterShape(const kcore::KtID& id) const override;
    std::shared_ptr<pyrel::Collider> Collider(const kcore::KtID& id) const override;
    kcore::KtID PathOwnerID(const kcore::KtID& path) const override;
    std::shared_ptr<project::PathPoint> PathPoint(const kcore::KtID& id) const override;
    // Throws std::domain_error: a composite shot holds no clips.
    std::shared_ptr<project::VisualObject> VisualObject(const kcore::KtID& id) const override;
    void Layers(common::DataType type, kcore::KtList<project::LayerPtr>& layers) const override;
    void VisualObjects(QList<std::shared_ptr<project::VisualObject>>&) const override {}

protected:
    ShotViewModel(const composition::CompositionModelPtr& model, int position,
                  const std::shared_ptr<ViewerData>& panelData);

    const composition::CompositionModelPtr& ShotModel() const { return BoundModel(); }
};

} // namespace oxel::ui::viewer
