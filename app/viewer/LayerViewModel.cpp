/*
 * Presents a single layer of a shot as a flat picture of its own. SetLayer hands the shot and the
 * view to the render engine and keeps the layer, from which the sizes, the projection and the
 * frame number are then read. The current time and the panel's render state belong to the shot's
 * composition, so they outlast this view model.
 */
#include <model/MetadataKeys.h>
#include <viewer/LayerViewModel.h>

#include <common/document/OxelDocument.h>
#include <model/LayerQueries.h>

#include <glaro/Glaro.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

namespace oxel::ui::viewer {

namespace {
constexpr std::uint32_t kLayerToolModeKey = common::MetadataKeyLayerToolMode;
} // namespace

LayerViewModel::LayerViewModel(const composition::CompositionModelPtr& model, int position,
                               const std::shared_ptr<ViewerData>& panelData)
    : ShotViewModel(model, position, panelData) {}

LayerViewModel::~LayerViewModel() {
    DropViewInRenderContext();
    m_layer.reset();
}

void LayerViewModel::SetLayer(const project::LayerPtr& layer) {
    // Without a render engine (none made yet) the layer is kept and nothing is handed over.
    const std::shared_ptr<glaro::Glaro> engine = Document()->GetGlaro();
    if (engine)
        engine->SetComposition(ShotModel()->Composition(), 0, View());
    // Stored before CreateView, since Width() and Height() read the layer and would give 1 by 1
    // without it. viewDirty is cleared because the view has just been made at that size, while the
    // other flags ask for a new picture.
    m_layer = layer;
    if (!m_layer || !engine)
        return;
    CreateView(unsigned(Width()), unsigned(Height()), ViewState().options.quality);
    viewer::RenderFlags& flags = RenderFlags();
    flags.viewDirty = false;
    flags.frameDirty = flags.documentDirty = flags.overlayDirty = true;
}

// Needs a layer to be set. The end is exclusive and -1 means outside: for a layer from 10 to 20,
// time 10 gives 0, 19 gives 9 and 20 gives -1.
int LayerViewModel::LayerFrame() const {
    const int start = m_layer->StartFrame();
    const int current = CurrentTimeIndicator();
    if (current < start || current >= m_layer->EndFrame())
        return -1;
    return current - start;
}

project::PanelRenderState& LayerViewModel::PanelState() {
    return ShotModel()->Composition()->LayerPanelState();
}

const project::PanelRenderState& LayerViewModel::PanelState() const {
    return ShotModel()->Composition()->LayerPanelState();
}

// The frame counts in the shot's time, not the layer's. It is stored before the notice goes out,
// so observers read the new value.
void LayerViewModel::SetCurrentTimeIndicator(int frame) {
    const project::CompositionAssetPtr shot = ShotModel()->Composition();
    shot->SetCurrentTimeIndicator(frame);
    ShotModel()->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                   common::DataFieldCompositionCti, 1, QVariant());
}

int LayerViewModel::Width() const {
    return m_layer ? common::LayerWidth(m_layer, Document()->GetProject()->Assets()) : 1;
}

int LayerViewModel::Height() const {
    return m_layer ? common::LayerHeight(m_layer, Document()->GetProject()->Assets()) : 1;
}

double LayerViewModel::PixelAspectRatio() const {
    return m_layer ? common::LayerPixelAspectRatio(m_layer, Document()->GetProject()->Assets()) : 1.0;
}

void LayerViewModel::SetToolModeID(int id) {
    StoreToolModeID(id, kLayerToolModeKey);
}

kcore::matl::KtMatrix44_32f LayerViewModel::ClipEyeMatrix(bool) const {
    return FlatProjection(Width(), Height(), PixelAspectRatio());
}

kcore::matl::KtMatrix44_32f LayerViewModel::EyeMatrix(bool) const {
    return kcore::matl::KtMatrix44_32f();
}

} // namespace oxel::ui::viewer
