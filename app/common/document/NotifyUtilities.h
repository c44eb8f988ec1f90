#pragma once
// Telling the program that an asset's file changed: every composition model and sequence model
// that shows an instance of the asset hears of it once, 3D effect layers re-read their files, and
// the render engine forgets the pixels it cached for a file. GUI thread only.

#include <model/WindowMessages.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>

#include <QList>

#include <memory>
#include <string>
#include <unordered_set>

namespace oxel::project {
class AssetList;
}

namespace oxel::ui::common {

class OxelDocument;

namespace NotifyUtilities {

// Called once for each instance of an asset: sends the fields to the sequence model the first
// time a clip of each kind (visual, audio) is met, and to a composition's model the first time one
// of its asset layers is met. Instances that are gone, or layers whose composition is, are skipped.
class NotifyAssetInstanceFunctor {
public:
    NotifyAssetInstanceFunctor(WindowHandle window, const project::AssetList& assets, project::AssetPtr asset,
                               QList<int> fields);

    void operator()(const project::AssetInstanceWeakPtr& instance);

private:
    WindowHandle m_window;
    const project::AssetList& m_assets;
    project::AssetPtr m_asset;
    QList<int> m_fields;
    std::unordered_set<kcore::KtID> m_compositionsTold;
    bool m_visualObjectsTold = false;
    bool m_audioObjectsTold = false;
};

// Walks the asset's instances with a NotifyAssetInstanceFunctor.
LORVEX_APP_API void NotifyAssetInstances(WindowHandle window, const project::AssetList& assets,
                                         const project::AssetPtr& asset, const QList<int>& fields);

// Tells the effect of a 3D effect layer that its data changed, so that it reloads what it reads
// from files and simulates again; other layers are left alone.
class Resimulate3DEffectLayersFunctor {
public:
    void operator()(const project::LayerPtr& layer) const;
};

// Makes the render engine forget what it cached for the file, with the program's render context
// current (the engine frees textures in it). Nothing without an engine.
LORVEX_APP_API void RemovePixelData(OxelDocument& document, const std::wstring& path);

} // namespace NotifyUtilities
} // namespace oxel::ui::common
