#pragma once
// The media commands that rearrange what is already in the project: an asset or a folder moved
// between bin folders, a folder put into the bin, one setting of a composite shot, and a layer's
// frames inside a composite shot.

#include <media/MediaModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <model/DataType.h>

#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>

#include <QVariant>

namespace oxel::ui::media {

class MoveAssetCmd : public MediaModelCmd {
public:
    // An empty folder is the root. std::logic_error "Index invalid" when the source folder does not
    // file the asset.
    LORVEX_APP_API MoveAssetCmd(const MediaModelPtr& model, const project::BinFolderPtr& from,
                                const project::BinFolderPtr& to, const project::AssetPtr& asset);
    ~MoveAssetCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Move(const project::BinFolderPtr& from, const project::BinFolderPtr& to);

    project::BinFolderPtr m_from;
    project::BinFolderPtr m_to;
    project::AssetPtr m_asset;
    common::DataType m_objectType;
};

// Placement of InsertFolderCmd: append the folder to its parent's list when it first runs. With any
// other placement the parent already lists it then (a folder of a pasted tree); later redos append.
inline constexpr int kInsertFolderAppend = 2;
inline constexpr int kInsertFolderListed = 1;

class InsertFolderCmd : public MediaModelCmd {
public:
    // std::domain_error "Bin folder already exists" when the model already caches the folder.
    LORVEX_APP_API InsertFolderCmd(const MediaModelPtr& model, const project::BinFolderPtr& parent,
                                   const project::BinFolderPtr& folder, int placement);
    ~InsertFolderCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::BinFolderPtr m_parent;
    project::BinFolderPtr m_folder;
    int m_placement;
};

class MoveFolderCmd : public MediaModelCmd {
public:
    // std::logic_error "Index invalid" when the source does not hold the folder, and "Folder moved
    // into itself" when the target is the folder or lies below it.
    LORVEX_APP_API MoveFolderCmd(const MediaModelPtr& model, const project::BinFolderPtr& from,
                                 const project::BinFolderPtr& to, const project::BinFolderPtr& folder);
    ~MoveFolderCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Move(const project::BinFolderPtr& from, const project::BinFolderPtr& to);

    project::BinFolderPtr m_from;
    project::BinFolderPtr m_to;
    project::BinFolderPtr m_folder;
};

class SetCompositionDataCmd : public MediaModelCmd {
public:
    // std::domain_error "Unknown comp model id" without a model for the composite shot,
    // std::invalid_argument for a field the composite shot does not have.
    LORVEX_APP_API SetCompositionDataCmd(const MediaModelPtr& model,
                                         const project::CompositionAssetPtr& composition,
                                         common::DataField field, const QVariant& newValue,
                                         const QVariant& oldValue, QUndoCommand* parent);
    ~SetCompositionDataCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API SetCompositionDataCmd(const MediaModelPtr& model,
                                         const project::CompositionAssetPtr& composition,
                                         common::DataField field, const QVariant& newValue,
                                         const QVariant& oldValue,
                                         const CompositionModelPtr& compositionModel, QUndoCommand* parent);

    project::CompositionAssetPtr m_composition;
    common::DataField m_field;
    QVariant m_newValue;
    QVariant m_oldValue;
    CompositionModelPtr m_compositionModel;
};

class MoveLayerCmd : public MediaModelCmd {
public:
    // std::domain_error "Unknown comp model id" without a model for the composite shot.
    LORVEX_APP_API MoveLayerCmd(const MediaModelPtr& model, const project::CompositionAssetPtr& composition,
                                const project::LayerPtr& layer, int newStart, int newEnd,
                                QUndoCommand* parent);
    ~MoveLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API MoveLayerCmd(const MediaModelPtr& model, const project::CompositionAssetPtr& composition,
                                const project::LayerPtr& layer, int newStart, int newEnd,
                                const CompositionModelPtr& compositionModel, QUndoCommand* parent);
    void SetFrames(int start, int end);

    project::CompositionAssetPtr m_composition;
    project::LayerPtr m_layer;
    int m_newStart;
    int m_newEnd;
    int m_oldStart;
    int m_oldEnd;
    CompositionModelPtr m_compositionModel;
};

} // namespace oxel::ui::media
