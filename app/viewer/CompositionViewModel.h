#pragma once
// The view model of one pane of a composite-shot viewer: the shot through its composition model,
// its camera matrices from the pane's camera or the shot's active camera layer, its objects looked
// up in the model's caches, and the viewer's edits turned into composition undo commands.

#include <viewer/AbstractViewModel.h>

#include <composition/CompositionModel.h>

namespace oxel::ui::viewer {

class CompositionViewModel : public AbstractViewModel {
public:
    CompositionViewModel(const composition::CompositionModelPtr& model, int position,
                         const std::shared_ptr<ViewerData>& panelData);
    ~CompositionViewModel() override;

    composition::CompositionModelPtr& Model() { return m_model; }

    ViewModelType Type() const override { return ViewModelType::Composition; }
    project::PanelRenderState& PanelState() override;
    const project::PanelRenderState& PanelState() const override;
    int CurrentTimeIndicator() const override;
    // Posts 2609 when properties refresh during playback, else 5551.
    void SetCurrentTimeIndicator(int frame) override;
    bool IsModelUpdating() const override;
    int Width() const override;
    int Height() const override;
    double PixelAspectRatio() const override;
    double FrameRate() const override;
    bool HasActiveCamera() const override { return ActiveCamera() != nullptr; }
    project::LayerPtr ActiveCamera() const override;
    std::shared_ptr<common::OxelDocument> Document() const override;
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override;
    std::shared_ptr<project::CompositionAsset> Composition() const override;
    void HandOverToGlaro() override;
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
    kcore::matl::KtMatrix44_32f ClipEyeMatrix(bool flat) const override;
    kcore::matl::KtMatrix44_32f EyeMatrix(bool flat) const override;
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

private:
    kcore::KtID TreeAncestor(const kcore::KtID& id, common::DataType type) const;

    composition::CompositionModelPtr m_model;
    bool m_refreshDuringPlayback;
};

} // namespace oxel::ui::viewer
