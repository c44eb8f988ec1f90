#pragma once
// The view model of the editor-sequence viewer's pane: the project's sequence through its model,
// always flat, with its clips as the only objects it can reach; the object kinds of composite
// shots are refused.

#include <settings/LorvexAppApi.h>
#include <viewer/AbstractViewModel.h>
#include <viewer/BoundViewModel.h>
#include <viewer/SequenceModelSeam.h>

namespace oxel::ui::viewer {

// How the sequence's view model reaches the editor sequence's model.
struct SequenceModelAccess {
    using ModelPtr = SequenceModelSeamPtr;
    static common::CommonModel& Notifications(const ModelPtr& model);
    static std::shared_ptr<common::OxelDocument> Document(const ModelPtr& model);
    static project::EditorSequencePtr Shown(const ModelPtr& model);
    static bool IsUpdating(const ModelPtr& model);
    static bool Holds(const ModelPtr& model, const kcore::KtID& id);
    static common::TreeItemPtr Find(const ModelPtr& model, const kcore::KtID& id);
    static PropertyModifier::DelegatePtr MakeDelegate(const ModelPtr& model);
};

class SequenceViewModel : public BoundViewModel<SequenceModelAccess> {
public:
    LORVEX_APP_API SequenceViewModel(const SequenceModelSeamPtr& model, int position,
                                     const std::shared_ptr<ViewerData>& panelData);

    ViewModelType Type() const override { return ViewModelType::Sequence; }
    project::PanelRenderState& PanelState() override;
    const project::PanelRenderState& PanelState() const override;
    // Posts 1203 when properties refresh during playback, else 5550.
    void SetCurrentTimeIndicator(int frame) override;
    int Width() const override;
    int Height() const override;
    double PixelAspectRatio() const override;
    project::LayerPtr ActiveCamera() const override { return nullptr; }
    std::shared_ptr<project::AbstractExpressionEngine> ExpressionEngine() const override { return nullptr; }
    std::shared_ptr<project::CompositionAsset> Composition() const override { return nullptr; }
    void HandOverToGlaro() override;
    // Always empty: a sequence has no path points.
    QList<kcore::KtID>& SelectedPathPoints() override { return m_selectedPathPoints; }
    // The sequence's controls commit through their delegate.
    void PushPropertyCommand(const char*, const QVariant&, const QVariant&, const QVariant&, common::DataType,
                             int, int, int) override {}
    kcore::matl::KtMatrix44_32f ClipEyeMatrix(bool flat) const override;
    kcore::matl::KtMatrix44_32f EyeMatrix(bool flat) const override;
    QVariant ObjectAsVariant(const kcore::KtID& id) const override;
    // These six throw std::domain_error: a sequence holds no such objects.
    project::LayerPtr Layer(const kcore::KtID& id) const override;
    std::shared_ptr<project::Mask> Mask(const kcore::KtID& id) const override;
    std::shared_ptr<pyrel::EmitterShape> EmitterShape(const kcore::KtID& id) const override;
    std::shared_ptr<pyrel::Collider> Collider(const kcore::KtID& id) const override;
    kcore::KtID PathOwnerID(const kcore::KtID& path) const override;
    std::shared_ptr<project::PathPoint> PathPoint(const kcore::KtID& id) const override;
    std::shared_ptr<project::VisualObject> VisualObject(const kcore::KtID& id) const override;
    void Layers(common::DataType, kcore::KtList<project::LayerPtr>&) const override {}
    // The visual clips of every video track, track by track, appended.
    void VisualObjects(QList<std::shared_ptr<project::VisualObject>>& objects) const override;

private:
    QList<kcore::KtID> m_selectedPathPoints;
    bool m_refreshDuringPlayback;
};

} // namespace oxel::ui::viewer
