#pragma once
// The view model of one pane of a composite-shot viewer: the shot itself, seen through the pane's
// own free camera, the shot's active camera layer, or flat.

#include <settings/LorvexAppApi.h>
#include <viewer/ShotViewModel.h>

namespace oxel::ui::viewer {

class CompositionViewModel : public ShotViewModel {
public:
    LORVEX_APP_API CompositionViewModel(const composition::CompositionModelPtr& model, int position,
                                        const std::shared_ptr<ViewerData>& panelData);
    LORVEX_APP_API ~CompositionViewModel() override;

    ViewModelType Type() const override { return ViewModelType::Composition; }
    project::PanelRenderState& PanelState() override;
    const project::PanelRenderState& PanelState() const override;
    // Posts 2609 when properties refresh during playback, else 5551.
    void SetCurrentTimeIndicator(int frame) override;
    int Width() const override;
    int Height() const override;
    double PixelAspectRatio() const override;
    void HandOverToGlaro() override;
    kcore::matl::KtMatrix44_32f ClipEyeMatrix(bool flat) const override;
    kcore::matl::KtMatrix44_32f EyeMatrix(bool flat) const override;
    // The active camera layer's camera at the current frame; empty without one.
    glaro::GlaroCameraPtr ActiveLayerCamera() const;

private:
    bool m_refreshDuringPlayback;
};

} // namespace oxel::ui::viewer
