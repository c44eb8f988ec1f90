#pragma once
// The media commands that take things out of the project: a bin folder, an asset with every use of
// it (clips with their transitions and links, layers, a composite shot's model), and the children
// the asset removal builds for those uses. Undo puts what was removed back at the end of its list.

#include <media/MediaModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <model/DataType.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

namespace oxel::ui::media {

class RemoveFolderCmd : public MediaModelCmd {
public:
    // std::domain_error "Unknown bin folder id" for a folder the model does not cache.
    LORVEX_APP_API RemoveFolderCmd(const MediaModelPtr& model, const kcore::KtID& id);
    ~RemoveFolderCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    // The folder that lists this one: the root for a null parent or the root's own identifier.
    project::BinFolderPtr ParentFolder(bool& isRoot) const;

    project::BinFolderPtr m_folder;
    bool m_removed = false; // what the last apply took out, so that revert restores only that
};

class RemoveAssetCmd : public MediaModelCmd {
public:
    // Builds one child per use of the asset: per clip its unlink, transitions and removal, then the
    // layers of each composite shot from the highest index down, then a composite shot's model.
    // std::domain_error "Unknown asset id" or "Unknown comp model id", std::logic_error "Index
    // invalid" for a layer that its composite shot does not hold; nothing joins the transaction then.
    LORVEX_APP_API RemoveAssetCmd(const MediaModelPtr& model, const kcore::KtID& id);
    LORVEX_APP_API ~RemoveAssetCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API RemoveAssetCmd(const MediaModelPtr& model, const Plan& plan);
    static Plan MakePlan(const MediaModelPtr& model, const kcore::KtID& id);
    project::BinFolderPtr AssetFolder(bool& isRoot) const;

    project::AssetPtr m_asset;
    common::DataType m_objectType;
    bool m_removed = false;
};

class RemoveCompositionModelCmd : public MediaModelCmd {
public:
    // std::domain_error "Unknown comp model id" when the model has none for the composite shot.
    LORVEX_APP_API RemoveCompositionModelCmd(const MediaModelPtr& model,
                                             const project::CompositionAssetPtr& composition,
                                             QUndoCommand* parent);
    ~RemoveCompositionModelCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    LORVEX_APP_API RemoveCompositionModelCmd(const MediaModelPtr& model,
                                             const project::CompositionAssetPtr& composition,
                                             const CompositionModelPtr& compositionModel,
                                             QUndoCommand* parent);

    CompositionModelPtr m_compositionModel;
};

class RemoveObjectCmd : public MediaModelCmd {
public:
    RemoveObjectCmd(const MediaModelPtr& model, const project::SequenceObjectPtr& object,
                    const project::AssetPtr& asset, QUndoCommand* parent);
    ~RemoveObjectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::SequenceObjectPtr m_object;
    project::AssetPtr m_asset;
    project::SequenceTrackPtr m_track;
    int m_startFrame;
};

class RemoveTransitionCmd : public MediaModelCmd {
public:
    LORVEX_APP_API RemoveTransitionCmd(const MediaModelPtr& model, const project::TransitionPtr& transition,
                                       QUndoCommand* parent);
    ~RemoveTransitionCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::TransitionPtr m_transition;
    project::SequenceObjectPtr m_from;
    project::SequenceObjectPtr m_to;
    common::DataType m_dataType = common::DataTypeTransition;
};

class UnlinkObjectCmd : public MediaModelCmd {
public:
    // The two clips in either order; both must exist.
    LORVEX_APP_API UnlinkObjectCmd(const MediaModelPtr& model, const project::SequenceObjectPtr& a,
                                   const project::SequenceObjectPtr& b, QUndoCommand* parent);
    ~UnlinkObjectCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Announce();

    project::SequenceObjectPtr m_visual;
    project::SequenceObjectPtr m_audio;
};

} // namespace oxel::ui::media
