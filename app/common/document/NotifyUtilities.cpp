/*
 * Spreads the news that an asset changed: a walk over the asset's instances sends messages to the
 * models that show them, without repeats, 3D effects are told to refresh, and the render engine
 * drops its cached pixels for a path. NotifyAssetInstances builds a single functor and feeds it
 * the instances; the functor remembers which models were told, so its state must last for one walk
 * and no longer. The other two entry points work alone and share nothing with it.
 */
#include <common/document/NotifyUtilities.h>

#include <common/document/OxelDocument.h>
#include <common/gl/OxelRenderContext.h>
#include <model/DataFields.h>
#include <model/ObjectTypeCodes.h>

#include <glaro/Glaro.h>
#include <project/AbstractAssetInstance.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>

#include <exception>
#include <utility>

namespace oxel::ui::common::NotifyUtilities {

// Keeps a reference to the asset list, not a copy, so the list must outlive the functor; the asset
// pointer and the fields are kept by value.
NotifyAssetInstanceFunctor::NotifyAssetInstanceFunctor(WindowHandle window, const project::AssetList& assets,
                                                       project::AssetPtr asset, QList<int> fields)
    : m_window(window), m_assets(assets), m_asset(std::move(asset)), m_fields(std::move(fields)) {}

void NotifyAssetInstanceFunctor::operator()(const project::AssetInstanceWeakPtr& instance) {
    const project::AssetInstancePtr alive = instance.lock();
    if (!alive || !m_asset)
        return;
    const DataType type = DataUtilities::AssetObjectType(static_cast<std::uint32_t>(m_asset->Type()));
    switch (alive->AssetInstanceType()) {
    case project::AbstractAssetInstance::VisualObjectInstance:
    case project::AbstractAssetInstance::AudioObjectInstance: {
        // A reference to the flag for this kind of clip, so setting it below silences later clips
        // of the same kind. With two visual clips, one audio clip and three layers of one
        // composition, the walk sends two sequence messages and one composition message.
        bool& told = alive->AssetInstanceType() == project::AbstractAssetInstance::VisualObjectInstance
                         ? m_visualObjectsTold
                         : m_audioObjectsTold;
        if (!told) {
            told = true;
            SendSequenceModelFieldsChanged(m_window, type, m_asset->ID(), m_fields);
        }
        break;
    }
    case project::AbstractAssetInstance::AssetLayerInstance: {
        const auto* layer = dynamic_cast<const project::AbstractLayer*>(alive.get());
        if (layer == nullptr)
            break;
        project::CompositionAssetPtr composition;
        try {
            composition = layer->ParentComposition(m_assets);
        } catch (const std::exception&) {
            break; // a layer of a composition that was deleted
        }
        // insert reports true only when the ID was not yet in the set, so the test and the record
        // are one step.
        if (m_compositionsTold.insert(composition->ID()).second)
            SendCompositionModelFieldsChanged(m_window, type, m_asset->ID(), composition->ID(), m_fields);
        break;
    }
    }
}

void NotifyAssetInstances(WindowHandle window, const project::AssetList& assets,
                          const project::AssetPtr& asset, const QList<int>& fields) {
    NotifyAssetInstanceFunctor notify(window, assets, asset, fields);
    // A copy: a model that hears of the change may add or remove instances.
    const project::AssetInstanceList instances = asset->Instances();
    for (const project::AssetInstanceWeakPtr& instance : instances)
        notify(instance);
}

// A layer without an effect is passed over as quietly as one of another type.
void Resimulate3DEffectLayersFunctor::operator()(const project::LayerPtr& layer) const {
    if (!layer || layer->Type() != project::LayerType::Effect3DLayer)
        return;
    if (const auto effectLayer = std::dynamic_pointer_cast<project::Effect3DLayer>(layer))
        if (const project::Effect3DPtr effect = effectLayer->Effect())
            effect->DataChanged();
}

void RemovePixelData(OxelDocument& document, const std::wstring& path) {
    const std::shared_ptr<glaro::Glaro> glaro = document.GetGlaro();
    if (!glaro)
        return;
    if (const std::shared_ptr<OxelRenderContext> context = document.GetRenderContext())
        context->MakeCurrent();
    glaro->RemovePixelData(path);
}

} // namespace oxel::ui::common::NotifyUtilities
