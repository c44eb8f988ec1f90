#pragma once
// Make Composite Shot: the chosen layers of a composite shot move into a new composite shot of
// their own, which one asset layer shows in their place. One undo step "Make Composite Shot".

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>

#include <QList>
#include <QString>

namespace oxel::ui::composition {

// Where the new shot's settings come from, and where a single asset layer's masks, effects and
// transform go.
enum ConversionChoice {
    ConvertSettingsFromLayer = 1000,
    ConvertSettingsFromShot = 1001,
    ConvertMovingAttributes = 1002,
    ConvertLeavingAttributes = 1003,
};

// The name the conversion dialog proposes: "<first layer's name> Composite Shot" for one layer,
// "Composite Shot <n>" for several, n being one more than the project's composite shots.
LORVEX_APP_API QString ProposedCompositeShotName(const CompositionModelPtr& model,
                                                 const QList<kcore::KtID>& layers);

// The new shot. std::domain_error "item id not cached" for an unknown layer and std::logic_error
// "Index invalid" for one its shot does not list, both before anything changes.
LORVEX_APP_API project::CompositionAssetPtr
ConvertLayersToComposition(const CompositionModelPtr& model, const project::CompositionAssetPtr& composition,
                           const QList<kcore::KtID>& layers, const QString& name, int source, int attributes);
// The new shot's picture, timing, sound and rendering from the model's shot, or from the single
// asset layer's asset.
void ApplyNewCompositeShotSettings(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                   const project::CompositionAssetPtr& shot, int source);
// What stays outside with "Leave Here": the dimension, copies of the masks and effects, and every
// property of an asset layer go over to the layer that shows the new shot.
void MoveLayerAttributes(const project::LayerPtr& converted, const project::LayerPtr& shotLayer);
// An asset layer in 2D without masks and effects, every property at its default.
void ResetLayerAttributes(const project::LayerPtr& layer);
// The frame rate of the layer's footage or nested shot over the model's shot's; 1 otherwise.
LORVEX_APP_API double FrameRateRatio(const CompositionModelPtr& model, const project::LayerPtr& layer);
LORVEX_APP_API int RoundHalfAway(double value);

} // namespace oxel::ui::composition
