/*
 * Implements the view model once for both kinds of pane, with every difference between their
 * models reached through static functions of Access. Time and frame rate are read from the shown
 * object on each call, so nothing of them is cached here. The selection is the exception: the
 * model owns it, and a cached copy is refreshed from it on each read and write. Lookups go to the
 * model's object tree and differ in how they treat an unknown id.
 */
#include <viewer/BoundViewModel.h>

#include <viewer/SequenceViewModel.h>
#include <viewer/ShotViewModel.h>

#include <common/document/OxelDocument.h>
#include <model/KtIDMetaType.h>
#include <propertytree/TreeItemCache.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

namespace oxel::ui::viewer {

using common::DataType;
using kcore::KtID;

// The base class is constructed before m_model, so its render context and delegate have to be
// taken from the model argument; m_model does not exist yet at that point.
template <typename Access>
BoundViewModel<Access>::BoundViewModel(const ModelPtr& model, int position,
                                       const std::shared_ptr<ViewerData>& panelData)
    : AbstractViewModel(position, panelData, Access::Document(model)->GetRenderContext(),
                        Access::MakeDelegate(model)),
      m_model(model) {}

// The view is dropped in the destructor's body, while m_model is still alive; members are
// destroyed only after the body has run.
template <typename Access> BoundViewModel<Access>::~BoundViewModel() {
    DropViewInRenderContext();
}

template <typename Access> int BoundViewModel<Access>::CurrentTimeIndicator() const {
    return Access::Shown(m_model)->CurrentTimeIndicator();
}

template <typename Access> bool BoundViewModel<Access>::IsModelUpdating() const {
    return Access::IsUpdating(m_model);
}

template <typename Access> double BoundViewModel<Access>::FrameRate() const {
    return Access::Shown(m_model)->Settings().FrameRate();
}

template <typename Access> std::shared_ptr<common::OxelDocument> BoundViewModel<Access>::Document() const {
    return Access::Document(m_model);
}

template <typename Access>
void BoundViewModel<Access>::NotifyPropertyChanged(DataType type, const KtID& id, const char* key,
                                                   const KtID& keyFrame, int field, int mode) {
    Delegate()->NotifyPropertyChanged(int(type), id, key, keyFrame, field, mode);
}

template <typename Access>
void BoundViewModel<Access>::NotifyKeyFrameInserted(DataType type, const KtID& id, const char* key,
                                                    const KtID& keyFrame) {
    Delegate()->NotifyKeyFrameInserted(int(type), id, key, keyFrame);
}

template <typename Access>
void BoundViewModel<Access>::NotifyKeyFrameRemoved(DataType type, const KtID& id, const char* key,
                                                   const KtID& keyFrame) {
    Delegate()->NotifyKeyFrameRemoved(int(type), id, key, keyFrame);
}

template <typename Access>
void BoundViewModel<Access>::NotifyInserted(DataType type, const KtID& id, const QVariant& object) {
    Access::Notifications(m_model).NotifyInserted(type, id, object);
}

template <typename Access> void BoundViewModel<Access>::NotifyRemoved(DataType type, const KtID& id) {
    Access::Notifications(m_model).NotifyRemoved(type, id, QVariant());
}

template <typename Access>
void BoundViewModel<Access>::NotifyDataChanged(DataType type, const KtID& id, int field, int mode) {
    Access::Notifications(m_model).NotifyDataChanged(type, id, common::DataField(field), mode, QVariant());
}

// The cache is filled from what the model holds after Select, not from the argument, so it agrees
// with the model even if the two differ.
template <typename Access> void BoundViewModel<Access>::SetSelection(const SelectionByType& selection) {
    common::CommonModel& model = Access::Notifications(m_model);
    model.Select(selection, common::DataTypeNone, KtID());
    CachedSelection().Assign(model.Selection());
}

// Refreshed on each call, so a selection made elsewhere in the model is seen. The reference is to
// the shared cache, whose content the next call of Selection or SetSelection replaces.
template <typename Access> ViewSelection& BoundViewModel<Access>::Selection() {
    CachedSelection().Assign(Access::Notifications(m_model).Selection());
    return CachedSelection();
}

// An id the model does not hold, or one without an ancestor of that type, gives a default KtID.
// FindItem and TopLevelID throw for an unknown id instead.
template <typename Access> KtID BoundViewModel<Access>::AncestorID(const KtID& id, DataType type) const {
    if (!Access::Holds(m_model, id))
        return KtID();
    const common::TreeItemPtr item = common::FindAncestorOfType(Access::Find(m_model, id), type);
    return item ? item->ObjectID() : KtID();
}

template <typename Access> KtID BoundViewModel<Access>::TopLevelID(const KtID& id) const {
    // FindItem throws std::domain_error for an unknown id, so only the top-level item itself can
    // be missing here; its weak pointer then locks to null and a default KtID is returned.
    const common::TreeItemPtr top = FindItem(id)->TopLevelItem().lock();
    return top ? top->ObjectID() : KtID();
}

template <typename Access> common::TreeItemPtr BoundViewModel<Access>::FindItem(const KtID& id) const {
    return CachedOrThrow(Access::Find(m_model, id));
}

// The template's bodies are in this source, so each Access type in use needs its instantiation
// here.
template class BoundViewModel<SequenceModelAccess>;
template class BoundViewModel<ShotModelAccess>;

} // namespace oxel::ui::viewer
