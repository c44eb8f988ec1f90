#pragma once
// Read-only questions about a composite shot's selection, its active panel and its layers, which
// the composition actions, the clipboard operations and the context menu share. They change
// nothing. A selected identifier that the model does not hold makes them throw std::domain_error
// "item id not cached".

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/TextLayer.h>
#include <pyrel/ParticleSystem.h>

#include <QList>
#include <QSet>
#include <QVariant>

#include <memory>
#include <string>

class QWidget;

namespace oxel::ui::composition {

// One key frame of a property with the object that owns the property.
struct KeyFrameReference {
    project::KeyFrame keyFrame;
    int type = 0; // the owner's DataType
    QVariant object;
    std::string key;
};

// The row of an identifier in the model's index; std::domain_error "item id not cached" when the
// model holds none.
common::TreeItemPtr RequireObjectInfo(const CompositionModelPtr& model, const kcore::KtID& id);

// The panel activated last in the composition screen, as the project records it.
LORVEX_APP_API bool ActivePanelIsViewer(const CompositionModelPtr& model);
LORVEX_APP_API bool ActivePanelIsLayerPanel(const CompositionModelPtr& model);
// The selected text layer whose text the viewer edits; empty when the viewer is not active or
// none is in editing mode.
LORVEX_APP_API std::shared_ptr<project::TextLayer> EditedTextLayer(const CompositionModelPtr& model);

// The key frames among keyFrames that belong to the property of row, earliest first. allSelected,
// when given, tells whether they are all of the property's key frames; it is left alone when the
// owner lacks the property.
LORVEX_APP_API QList<KeyFrameReference> SelectedKeyFramesOfProperty(const CompositionModelPtr& model,
                                                                    const QList<kcore::KtID>& keyFrames,
                                                                    const common::TreeItemPtr& row,
                                                                    bool* allSelected = nullptr);

// The shot's layers, in its layer order, whose dimensions (types) are among the given values.
LORVEX_APP_API QList<kcore::KtID> LayerIdsWithDimensions(const CompositionModelPtr& model,
                                                         const QList<int>& dimensions);
LORVEX_APP_API QList<kcore::KtID> LayerIdsOfTypes(const CompositionModelPtr& model, const QList<int>& types);
// The given layers, in the given order, whose type is among types.
LORVEX_APP_API QList<kcore::KtID> FilterLayerIdsByType(const CompositionModelPtr& model,
                                                       const QList<kcore::KtID>& layers,
                                                       const QList<int>& types);

// The particle systems that the selection points into (selected themselves or through their
// property and group rows), each once.
LORVEX_APP_API QList<pyrel::ParticleSystemPtr> SelectedParticleSystems(const CompositionModelPtr& model);

// The window the shot's questions and warnings open over; none without a document.
QWidget* PromptParent(const CompositionModelPtr& model);

// The selection codes of every layer kind.
LORVEX_APP_API QSet<common::DataType> LayerTypes();

// Whether anything selected has an animatable row.
LORVEX_APP_API bool CanReset(const CompositionModelPtr& model);

// An effect's kind (visual, audio or transition) by its plug-in; one whose plug-in is gone counts
// as its row's kind, or as a visual effect without a row.
common::DataType EffectKind(const CompositionModelPtr& model, const project::EffectInstancePtr& effect);
// Whether an effect of the kind may go onto the layer: never a transition; visual effects onto
// layers with a picture, audio effects onto asset layers with sound.
bool LayerTakesEffect(const project::LayerPtr& layer, common::DataType kind);

} // namespace oxel::ui::composition
