#pragma once
// The commands of sequence edits that reach beyond the sequence: an edit that makes a composite
// shot from clips puts a new asset into the media bin, gives it its composite-shot model and fills
// it with layers. They change the project and tell the other screens' models through the main
// window's synchronous model-change messages, not through the sequence model.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <composition/CompositionModel.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>

namespace oxel::ui::sequence {

class InsertAssetCmd : public SequenceModelCmd {
public:
    // A composite shot gets its model first, by a child command. std::invalid_argument "Unknown
    // asset type" for an asset of no known kind.
    LORVEX_APP_API InsertAssetCmd(const SequenceModelPtr& model, const project::AssetPtr& asset,
                                  QUndoCommand* parent = nullptr);
    ~InsertAssetCmd() override;

protected:
    void Apply() override;
    // std::domain_error "Could not find asset index" when the bin's top folder no longer lists the
    // asset; nothing is changed then.
    void Revert() override;

private:
    project::AssetPtr m_asset;
};

class LORVEX_APP_API InsertCompositionModelCmd : public SequenceModelCmd {
public:
    // Makes the composite shot's model once; every redo hands the same model to the media model.
    InsertCompositionModelCmd(const SequenceModelPtr& model, const project::AssetPtr& composition,
                              QUndoCommand* parent = nullptr);
    ~InsertCompositionModelCmd() override;

    const composition::CompositionModelPtr& CreatedModel() const { return m_created; }

protected:
    void Apply() override;
    void Revert() override;

private:
    composition::CompositionModelPtr m_created;
};

class InsertLayerCmd : public SequenceModelCmd {
public:
    // The composite shot is found again at every apply; when the project does not hold it nothing
    // happens. An asset layer whose asset the project does not hold throws std::domain_error
    // "Instance's asset point is null" here and before any change.
    LORVEX_APP_API InsertLayerCmd(const SequenceModelPtr& model, const project::LayerPtr& layer,
                                  const kcore::KtID& composition, int index, QUndoCommand* parent = nullptr);
    ~InsertLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::LayerPtr m_layer;
    kcore::KtID m_composition;
    int m_index;
};

} // namespace oxel::ui::sequence
