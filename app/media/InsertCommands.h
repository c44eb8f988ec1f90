#pragma once
// The media commands that put things into the project: an asset into the asset list and a bin
// folder, several pasted assets as one step, a layer into a composite shot, the repair and linking
// of pasted composite shots' asset layers, and the announcement of a new composite shot's model.

#include <media/MediaModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtList.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>

#include <vector>

namespace oxel::ui::media {

// Bit 0 of InsertAssetCmd's flags: leave a composite shot's asset layers unconnected (a paste
// connects them all at once).
inline constexpr int kInsertKeepLayersUnconnected = 1;

class InsertAssetCmd : public MediaModelCmd {
public:
    // Refused (std::domain_error "Asset already exists" or "Comp model already exists") when the
    // project or the model already holds the asset's identifier.
    LORVEX_APP_API InsertAssetCmd(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                  const project::AssetPtr& asset, int flags, QUndoCommand* parent = nullptr);
    ~InsertAssetCmd() override;

    // The checks of the constructor.
    static void Validate(const MediaModelPtr& model, const project::AssetPtr& asset);

protected:
    void Apply() override;
    void Revert() override;

private:
    project::BinFolderPtr m_folder;
    project::AssetPtr m_asset;
    common::DataType m_objectType;
    int m_flags;
};

class InsertMultipleAssetsCmd : public MediaModelCmd {
public:
    // Every asset is checked as InsertAssetCmd checks it, and no identifier may come twice.
    LORVEX_APP_API InsertMultipleAssetsCmd(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                           const std::vector<project::AssetPtr>& assets);
    ~InsertMultipleAssetsCmd() override;
};

class InsertLayerCmd : public MediaModelCmd {
public:
    // std::domain_error "Unknown comp model id" without a model for the composite shot;
    // std::logic_error "Index invalid" for an index outside 0 to the layer count.
    LORVEX_APP_API InsertLayerCmd(const MediaModelPtr& model, const project::LayerPtr& layer,
                                  const kcore::KtID& composition, int index, QUndoCommand* parent = nullptr);
    ~InsertLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API InsertLayerCmd(const MediaModelPtr& model, const project::LayerPtr& layer,
                                  const kcore::KtID& composition, int index,
                                  const CompositionModelPtr& compositionModel, QUndoCommand* parent);
    static CompositionModelPtr Validate(const MediaModelPtr& model, const project::LayerPtr& layer,
                                        const kcore::KtID& composition, int index);

    project::LayerPtr m_layer;
    kcore::KtID m_composition;
    int m_index;
    CompositionModelPtr m_compositionModel;
};

class ConnectAssetLayersCmd : public MediaModelCmd {
public:
    // Drops, once and for good, the asset layers of the listed composite shots whose assets the
    // project does not hold, and the references to them.
    LORVEX_APP_API ConnectAssetLayersCmd(const MediaModelPtr& model, const kcore::KtList<kcore::KtID>& ids);
    ~ConnectAssetLayersCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    std::vector<project::CompositionAssetPtr> m_compositions;
};

class InsertCompositionModelCmd : public MediaModelCmd {
public:
    InsertCompositionModelCmd(const MediaModelPtr& model, const project::CompositionAssetPtr& composition,
                              QUndoCommand* parent);
    ~InsertCompositionModelCmd() override;

    const CompositionModelPtr& CompositionModel() const { return m_compositionModel; }

protected:
    void Apply() override;
    void Revert() override;

private:
    CompositionModelPtr m_compositionModel;
};

} // namespace oxel::ui::media
