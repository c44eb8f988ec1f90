#pragma once
// The view model of the layer panel's pane: one layer of a composite shot shown by itself, at the
// layer's own size and always flat, with the panel's own saved state and tool.

#include <settings/LorvexAppApi.h>
#include <viewer/ShotViewModel.h>

namespace oxel::ui::viewer {

class LayerViewModel : public ShotViewModel {
public:
    LORVEX_APP_API LayerViewModel(const composition::CompositionModelPtr& model, int position,
                                  const std::shared_ptr<ViewerData>& panelData);
    ~LayerViewModel() override;

    // Hands the shot to the engine at time 0, then shows the layer in a view of its size. An
    // empty layer keeps the last view. Throws what the layer-size queries and CreateView throw.
    LORVEX_APP_API void SetLayer(const project::LayerPtr& layer);
    const project::LayerPtr& ShownLayer() const { return m_layer; }
    // The current time in the layer's own frames; -1 outside the layer.
    LORVEX_APP_API int LayerFrame() const;

    ViewModelType Type() const override { return ViewModelType::Layer; }
    project::PanelRenderState& PanelState() override;
    const project::PanelRenderState& PanelState() const override;
    // Always posts 2609.
    void SetCurrentTimeIndicator(int frame) override;
    // 1, 1 and 1.0 without a layer.
    int Width() const override;
    int Height() const override;
    double PixelAspectRatio() const override;
    // Key 6100, the layer panel's own.
    void SetToolModeID(int id) override;
    // SetLayer hands the shot over; nothing to do here.
    void HandOverToGlaro() override {}
    kcore::matl::KtMatrix44_32f ClipEyeMatrix(bool flat) const override;
    kcore::matl::KtMatrix44_32f EyeMatrix(bool flat) const override;

private:
    project::LayerPtr m_layer;
};

} // namespace oxel::ui::viewer
