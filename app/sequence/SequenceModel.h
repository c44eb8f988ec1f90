#pragma once
// The user-interface model of the project's editor sequence: the one object through which the
// sequence panels, the sequence viewer and the main window reach the sequence. It keeps caches of
// the sequence's tracks, clips, effects and transitions by KtID and the property-tree rows of the
// clips, transitions and effects; its hooks keep them in step with every insertion and removal the
// sequence commands announce, cascading a track to its clips and a clip to its effects and
// transitions. It also normalises every selection (linked partners, Control merges, areas,
// transitions alone) and re-posts the last intermediate change of a burst as a final one. Always
// held by a shared pointer; GUI thread only.
//
// A cache mismatch thrown out of a hook is a programming error and reaches the poster: a duplicate
// throws std::domain_error "... Id already in cache.", a miss "... Id not in cache.", a look-up of
// an identifier that is not cached "Unknown ... id"; an effect missing from its clip's list throws
// std::logic_error "Index invalid".

#include <common/document/OxelDocument.h>
#include <model/CommonModel.h>
#include <propertytree/TreeItemCache.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

namespace oxel::ui::sequence {

class ChangeObserver;
class SequenceModel;
class SequencePluginInstanceData;
using SequenceModelPtr = std::shared_ptr<SequenceModel>;
using common::TreeItemPtr;

class SequenceModel : public common::TreeItemCacheModel, public std::enable_shared_from_this<SequenceModel> {
public:
    // Takes the document's sequence now; nothing is cached or announced before Refresh.
    LORVEX_APP_API explicit SequenceModel(const common::OxelDocumentPtr& document);
    ~SequenceModel() override;
    LORVEX_APP_API SequenceModel(const SequenceModel&) = delete;
    SequenceModel& operator=(const SequenceModel&) = delete;

    LORVEX_APP_API const project::EditorSequencePtr& GetEditorSequence() const;
    LORVEX_APP_API project::ProjectPtr GetProject() const;
    LORVEX_APP_API common::OxelDocumentPtr GetDocument() const;

    // Rebuilds every cache from the sequence and announces the whole sequence: the tool mode, the
    // video tracks, then the audio tracks (each with its clips, their effects and transitions),
    // then the sequence's view and timing fields. Must not run inside an open transaction.
    LORVEX_APP_API void Refresh();
    LORVEX_APP_API bool IsRefreshing() const;

    LORVEX_APP_API common::SequenceToolMode ToolMode() const;
    // Notifies (1200, the sequence, 4500) on every call, also when the mode is unchanged.
    LORVEX_APP_API void SetToolMode(common::SequenceToolMode mode);
    // Set around a current-time change that the timeline must scroll to; the model ignores it.
    LORVEX_APP_API bool FollowPlayhead() const;
    LORVEX_APP_API void SetFollowPlayhead(bool follow);

    LORVEX_APP_API project::SequenceTrackPtr GetTrack(const kcore::KtID& id) const;
    LORVEX_APP_API project::SequenceObjectPtr GetSequenceObject(const kcore::KtID& id) const;
    LORVEX_APP_API project::EffectInstancePtr GetEffect(const kcore::KtID& id) const;
    LORVEX_APP_API project::TransitionPtr GetTransition(const kcore::KtID& id) const;
    LORVEX_APP_API bool ContainsObject(const kcore::KtID& id) const;
    // The object of a cached row as the QVariant of its typed pointer (VisualObjectPtr,
    // AudioObjectPtr, TransitionPtr, EffectInstancePtr); an invalid QVariant for an identifier
    // without a row; std::domain_error "Unknown object type" for a row of another kind.
    LORVEX_APP_API QVariant ObjectVariant(const kcore::KtID& id) const;

    LORVEX_APP_API common::TreeItemCache& ObjectCache();
    LORVEX_APP_API const common::TreeItemCache& ObjectCache() const;
    // Empty for an identifier without a row.
    LORVEX_APP_API TreeItemPtr FindCachedObject(const kcore::KtID& id) const;

    // The row of the focused clip or transition after the last selection change.
    LORVEX_APP_API TreeItemPtr CurrentItem() const;
    // What every cached effect holds as its host instance data; empty before the first Refresh.
    LORVEX_APP_API std::shared_ptr<SequencePluginInstanceData> PluginInstanceData() const;

    // Normalises the record's identifiers before the observers see them.
    void SetSelection(const DataRecord& record) override;

protected:
    void BeforeInserted(const Notification& n) override;
    void AfterInserted(const Notification& n) override;
    void BeforeRemoved(const Notification& n) override;
    void AfterRemoved(const Notification& n) override;
    void BeforeDataChanged(const Notification& n) override;
    void BeforePropertyChanged(const Notification& n) override;
    void AfterPropertyChanged(const Notification& n) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The observer base of the sequence's views.
using SequenceModelObserver = common::ModelObserverAdaptor<SequenceModel>;

// Sets the model's follow-playhead flag for its lifetime and gives back the earlier state.
class FollowPlayheadGuard : public common::ModelFlagGuard<SequenceModel, &SequenceModel::FollowPlayhead,
                                                          &SequenceModel::SetFollowPlayhead, true> {
public:
    using ModelFlagGuard::ModelFlagGuard;
};

// The code of a clip by its type (1203 visual, 1204 audio) and of an effect by its plug-in's kind
// (1900 video, 1901 audio, 1205 transitions); std::invalid_argument "Unknown object type" for any
// other, or for an effect whose plug-in is gone.
LORVEX_APP_API common::DataType ClipObjectType(const project::SequenceObjectPtr& clip);
common::DataType EffectObjectType(const project::EffectInstancePtr& effect);

// Registers the model pointer under "oxel::ui::sequence::SequenceModelPtr". Safe to call again.
LORVEX_APP_API void RegisterSequenceModelMetaType();

} // namespace oxel::ui::sequence

Q_DECLARE_METATYPE(oxel::ui::sequence::SequenceModelPtr)
