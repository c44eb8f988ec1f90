#pragma once
// What the media bin needs of the composite shot's user-interface model: making one for a new
// composite shot, posting into it, reading its composite shot back, and the layer removal command
// that the asset removal builds. The media code goes through these few functions only, so that it
// depends on no more of the composition model than this.

#include <common/document/OxelDocument.h>
#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>

#include <QSet>
#include <QUndoCommand>
#include <QVariant>

#include <memory>

namespace oxel::ui::composition {
class CompositionModel;
using CompositionModelPtr = std::shared_ptr<CompositionModel>;
} // namespace oxel::ui::composition

namespace oxel::ui::media {

using composition::CompositionModelPtr;

// A new model of the composite shot in the document.
LORVEX_APP_API CompositionModelPtr MakeCompositionModel(const std::shared_ptr<common::OxelDocument>& document,
                                                        const project::CompositionAssetPtr& composition);
// The model as the notification model it is (null for an empty pointer).
common::CommonModel* NotificationsOf(const CompositionModelPtr& model);
LORVEX_APP_API common::CommonModelPtr AsCommonModel(const CompositionModelPtr& model);
LORVEX_APP_API project::CompositionAssetPtr CompositionOf(const CompositionModelPtr& model);
// Readies the model for its views, as the composition screen does when it shows the shot: until
// then the model keeps its notifications to itself.
LORVEX_APP_API void InitializeCompositionModel(const CompositionModelPtr& model);

// The composition's layer removal: takes the layer out at its current index, detaching from it the
// other layers of the composition except those of removedTogether. Throws std::logic_error
// "Index invalid" when the layer is not in its composition.
QUndoCommand* MakeRemoveLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                 const QSet<kcore::KtID>& removedTogether, QUndoCommand* parent);

// Registers the model pointer type under "oxel::ui::composition::CompositionModelPtr".
void RegisterCompositionModelMetaType();
// The model in a QVariant, and the model a QVariant holds (null for any other value). Made where
// the model's meta-type is declared, so that the media bin's variants carry the same meta-type as
// the composition screen's.
QVariant CompositionModelVariant(const CompositionModelPtr& model);
CompositionModelPtr CompositionModelOfVariant(const QVariant& value);

} // namespace oxel::ui::media
