#pragma once
// What the composite-shot and layer view models share: both show a composite shot through its
// composition model, forward the viewer's notifications, selections and property edits into it,
// and look its objects up in the model's caches. They differ in the frame they show (Type, panel
// state, size, camera and the hand-over to the engine), which each kind gives itself.

#include <viewer/AbstractViewModel.h>

#include <composition/CompositionModel.h>

#include <stdexcept>

namespace oxel::ui::viewer {

class ShotViewModel : public AbstractViewModel {
public:
    ~ShotViewModel() override;

    composition::CompositionModelPtr& Model() { return m_model; }

    int CurrentTimeIndicator() const override;
    bool IsModelUpdating() const override;
    double FrameRate() const override;
    bool HasActiveCamera() const override { return ActiveCamera() != nullptr; }
    project::LayerPtr ActiveCamera() const override;
    std::shared_ptr<common::OxelDocument> Document() const override;
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override;
    std::shared_ptr<project::CompositionAsset> Composition() const override;
    void NotifyPropertyChanged(common::DataType type, const kcore::KtID& id, const char* key,
                               const kcore::KtID& keyFrame, int field, int mode) override;
    void NotifyKeyFrameInserted(common::DataType type, const kcore::KtID& id, const char* key,
                                const kcore::KtID& keyFrame) override;
    void NotifyKeyFrameRemoved(common::DataType type, const kcore::KtID& id, const char* key,
                               const kcore::KtID& keyFrame) override;
    void NotifyInserted(common::DataType type, const kcore::KtID& id, const QVariant& object) override;
    void NotifyRemoved(common::DataType type, const kcore::KtID& id) override;
    void NotifyDataChanged(common::DataType type, const kcore::KtID& id, int field, int mode) override;
    void SetSelection(const SelectionByType& selection) override;
    ViewSelection& Selection() override;
    QList<kcore::KtID>& SelectedPathPoints() override;
    void PushPropertyCommand(const char* key, const QVariant& object, const QVariant& oldValue,
                             const QVariant& newValue, common::DataType type, int controlType, int time,
                             int mode) override;
    kcore::KtID AncestorID(const kcore::KtID& id, common::DataType type) const override;
    kcore::KtID TopLevelID(const kcore::KtID& id) const override;
    QVariant ObjectAsVariant(const kcore::KtID& id) const override;
    project::LayerPtr Layer(const kcore::KtID& id) const override;
    std::shared_ptr<project::Mask> Mask(const kcore::KtID& id) const override;
    std::shared_ptr<pyrel::EmitterShape> EmitterShape(const kcore::KtID& id) const override;
    std::shared_ptr<pyrel::Collider> Collider(const kcore::KtID& id) const override;
    kcore::KtID PathOwnerID(const kcore::KtID& path) const override;
    std::shared_ptr<project::PathPoint> PathPoint(const kcore::KtID& id) const override;
    // Throws std::domain_error: a composite shot holds no clips.
    std::shared_ptr<project::VisualObject> VisualObject(const kcore::KtID& id) const override;
    common::TreeItemPtr FindItem(const kcore::KtID& id) const override;
    void Layers(common::DataType type, kcore::KtList<project::LayerPtr>& layers) const override;
    void VisualObjects(QList<std::shared_ptr<project::VisualObject>>&) const override {}

protected:
    ShotViewModel(const composition::CompositionModelPtr& model, int position,
                  const std::shared_ptr<ViewerData>& panelData);

    const composition::CompositionModelPtr& ShotModel() const { return m_model; }

private:
    kcore::KtID TreeAncestor(const kcore::KtID& id, common::DataType type) const;

    composition::CompositionModelPtr m_model;
};

// The model answers an unknown KtID with an empty pointer; the view models' contract is an
// exception.
template <typename P> P CachedOrThrow(P object) {
    if (!object)
        throw std::domain_error("item id not cached");
    return object;
}

} // namespace oxel::ui::viewer
