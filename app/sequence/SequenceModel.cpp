/*
 * Keeps id maps and tree rows of one editor sequence in step with the notifications that pass
 * through the model. Refresh empties everything and announces just the tracks; the insertion hooks
 * then work downwards, a track announcing its clips and a clip its effects and transitions.
 * Removal also starts at the parent, but the children are taken out before the parent leaves its
 * map. The Before hooks of an insertion fill the caches and the After hooks of a removal empty
 * them, so in between an object can be looked up by id. Changes to assets are passed on to the
 * clips that use them, and SetSelection turns each requested selection into the one that is
 * stored.
 */
#include <sequence/SequenceModel.h>

#include <sequence/SequenceChangeObserver.h>
#include <sequence/SequenceFactory.h>
#include <sequence/SequencePluginInstanceData.h>

#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DataMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractAsset.h>
#include <project/AbstractPlugin.h>
#include <project/AssetList.h>

#include <QGuiApplication>
#include <QHash>
#include <unordered_map>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace oxel::ui::sequence {

using common::DataField;
using common::DataType;
using kcore::KtID;

// The row cache is held by reference and must outlive this struct. The maps share ownership of
// their objects, so an object stays alive here even after the project has let go of it.
struct SequenceModel::Private {
    explicit Private(common::TreeItemCache& rows) : items(rows) {}

    project::EditorSequencePtr sequence;
    common::OxelDocumentPtr document;
    // Standard maps: a QHash keyed by KtID hashes differently in translation units that do not see
    // the program's qHash, and its shared template code then misses what another unit inserted.
    std::unordered_map<KtID, project::SequenceTrackPtr> tracks;
    std::unordered_map<KtID, project::SequenceObjectPtr> objects;
    std::unordered_map<KtID, project::EffectInstancePtr> effects;
    std::unordered_map<KtID, project::TransitionPtr> transitions;
    // The model's own row cache.
    common::TreeItemCache& items;
    common::SequenceToolMode toolMode = common::SequenceToolSelection;
    // Set by SetSelection to the row of the focused clip or transition. It is reset when that row
    // is removed, since the shared pointer would otherwise keep a dropped row alive.
    TreeItemPtr currentItem;
    // The selection that the steps of a rubber-band drag are merged with. SetSelection leaves it
    // alone during the drag and renews it on other calls.
    SelectionByType previousSelection;
    // Null until the first Refresh and replaced by each later one, so the pointer from
    // PluginInstanceData() should not be kept across a refresh.
    std::shared_ptr<SequencePluginInstanceData> pluginData;
    std::unique_ptr<ChangeObserver> changeObserver;
    bool refreshing = false;
    bool followPlayhead = false;

    // An effect keeps only a raw pointer to the instance data: when the effect leaves the caches,
    // or the data is replaced, that pointer must not outlive it.
    void ReleaseHostData(const project::EffectInstancePtr& effect) const {
        // Clears the pointer only if it is the one this model stored. The cast yields the same
        // base pointer that BeforeInserted handed to the effect, so the comparison is between like
        // addresses.
        if (pluginData &&
            effect->HostInstanceData() ==
                static_cast<common::PluginHostServices::InstanceCallbackData*>(pluginData.get()))
            effect->SetHostInstanceData(nullptr);
    }
    // Must run before pluginData is replaced, because ReleaseHostData recognises its effects by
    // the current data. The effects are released first, while the map can still list them. The
    // sequence, the document and the tool mode stay as they are.
    void ClearCaches() {
        for (const auto& [id, effect] : effects)
            ReleaseHostData(effect);
        tracks.clear();
        objects.clear();
        effects.clear();
        transitions.clear();
        items.Clear();
        currentItem.reset();
    }
};

namespace {

constexpr int kRowStates = common::TreeItemCache::RefreshVisible | common::TreeItemCache::RefreshModified;

// The sequence fields that a refresh announces, in the order the views need them: the preview and
// snapping settings before the timing.
constexpr DataField kRefreshFields[] = {
    common::DataFieldSequencePreviewSize, common::DataFieldSequencePreviewMode,
    common::DataFieldSequenceSnapMode,    common::DataFieldSequenceTimeFormat,
    common::DataFieldSequenceFrameRate,   common::DataFieldSequenceLength,
    common::DataFieldSequenceCti,         common::DataFieldSequenceInPoint,
    common::DataFieldSequenceOutPoint,    common::DataFieldSequenceAudioSampleRate,
};

bool IsTrack(DataType type) {
    return type == common::DataTypeVideoTrack || type == common::DataTypeAudioTrack;
}
bool IsClip(DataType type) {
    return type == common::DataTypeVisualObject || type == common::DataTypeAudioObject;
}
bool IsEffect(DataType type) {
    return type == common::DataTypeVisualEffect || type == common::DataTypeAudioEffect;
}

// The payloads arrive as the base pointer or as the kind's own pointer, whichever the poster held.
project::SequenceTrackPtr TrackOf(const QVariant& value) {
    // The stored type is compared exactly, because value() on a variant of another pointer type
    // would just give an empty pointer. Video and audio tracks are read under their own type and
    // converted to the base on return. Other payloads, an empty variant included, give null.
    if (value.metaType() == QMetaType::fromType<project::SequenceTrackPtr>())
        return value.value<project::SequenceTrackPtr>();
    if (value.metaType() == QMetaType::fromType<project::VideoTrackPtr>())
        return value.value<project::VideoTrackPtr>();
    if (value.metaType() == QMetaType::fromType<project::AudioTrackPtr>())
        return value.value<project::AudioTrackPtr>();
    return nullptr;
}

project::SequenceObjectPtr ClipOf(const QVariant& value) {
    // Matches the stored type in the same way as TrackOf, here for clips.
    if (value.metaType() == QMetaType::fromType<project::SequenceObjectPtr>())
        return value.value<project::SequenceObjectPtr>();
    if (value.metaType() == QMetaType::fromType<project::VisualObjectPtr>())
        return value.value<project::VisualObjectPtr>();
    if (value.metaType() == QMetaType::fromType<project::AudioObjectPtr>())
        return value.value<project::AudioObjectPtr>();
    return nullptr;
}

// The row cache is given the clip under its concrete pointer type, the same form that
// ObjectVariant answers when AfterPropertyChanged refreshes a row. The clip must not be null, and
// one that is not visual is taken to be audio without a check.
QVariant TypedClip(const project::SequenceObjectPtr& clip) {
    if (clip->Type() == project::ObjectType_Visual)
        return QVariant::fromValue(std::static_pointer_cast<project::VisualObject>(clip));
    return QVariant::fromValue(std::static_pointer_cast<project::AudioObject>(clip));
}

template <typename Map>
void CacheOrThrow(Map& map, const KtID& id, const typename Map::mapped_type& object, const char* duplicate) {
    // emplace leaves an existing entry untouched, so on a duplicate id the object cached first
    // stays and the caller gets the exception.
    if (!map.emplace(id, object).second)
        throw std::domain_error(duplicate);
}

template <typename Map>
typename Map::mapped_type CachedOrThrow(const Map& map, const KtID& id, const char* missing) {
    // Answers a copy of the shared pointer, so the object survives even if its entry is erased
    // while the caller still works with it. An unknown id throws, so absence never shows as a null
    // result.
    const auto it = map.find(id);
    if (it == map.end())
        throw std::domain_error(missing);
    return it->second;
}

template <typename Map> bool Holds(const Map& map, const KtID& id) {
    return map.count(id) != 0;
}

// The place in the clip's effect list is also the place of the row in the "Effects" group. An
// effect must therefore be in its clip's list before its insertion or move is announced; otherwise
// this throws.
qsizetype IndexOfEffect(const project::SequenceObjectPtr& clip, const project::EffectInstancePtr& effect) {
    std::size_t index = 0;
    if (!clip->Effects().IndexOf(effect, index))
        throw std::logic_error("Index invalid");
    return qsizetype(index);
}

// A row that has no parent, or whose parent is already gone, is left as it is.
void Detach(const TreeItemPtr& item) {
    if (const TreeItemPtr parent = item->Parent().lock())
        parent->RemoveChild(item);
}

// Restores a flag on every exit.
class FlagScope {
public:
    // Remembers the former value instead of assuming false: if one scope runs inside another,
    // leaving the inner one keeps the flag set for the outer one.
    FlagScope(bool& flag, bool value) : m_flag(flag), m_previous(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

} // namespace

// Only binds the model to its document; the caches stay empty until Refresh. The plug-in data
// needs shared_from_this(), which cannot work in a constructor because no shared pointer owns the
// model yet, so Refresh creates it. Without a document or project the sequence is null and stays
// so, as it is read only here.
SequenceModel::SequenceModel(const common::OxelDocumentPtr& document)
    : m_d(std::make_unique<Private>(Items())) {
    RegisterSequenceModelMetaType();
    common::RegisterDataMetaTypes();
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    m_d->sequence = project ? project->Sequence() : nullptr;
    m_d->document = document;
    m_d->changeObserver = std::make_unique<ChangeObserver>(*this);
}

// The project may keep effects alive longer than this model, so they must lose their pointer to
// the plug-in data before the model gives that data up.
SequenceModel::~SequenceModel() {
    m_d->ClearCaches();
}

const project::EditorSequencePtr& SequenceModel::GetEditorSequence() const {
    return m_d->sequence;
}

project::ProjectPtr SequenceModel::GetProject() const {
    return m_d->document ? m_d->document->GetProject() : nullptr;
}

common::OxelDocumentPtr SequenceModel::GetDocument() const {
    return m_d->document;
}

void SequenceModel::Refresh() {
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    Q_ASSERT_X(!processor.IsInTransaction(), "SequenceModel::Refresh", "called inside an open transaction");
    // Declared before the transaction notice and so destroyed after it: IsRefreshing() still
    // answers true while the end of the transaction is announced.
    FlagScope refreshing(m_d->refreshing, true);
    // Pairs the begin with an end on every way out, including the early return without a sequence
    // and an exception from one of the notifications.
    struct TransactionNotice {
        common::CommandProcessor& processor;
        explicit TransactionNotice(common::CommandProcessor& p) : processor(p) {
            processor.NotifyTransactionBegin();
        }
        ~TransactionNotice() { processor.NotifyTransactionEnd(); }
    } notice(processor);

    // The order matters: the old effects are released while the old plug-in data is still in
    // place, and the new data exists before the first effect is inserted, because BeforeInserted
    // hands it out.
    m_d->ClearCaches();
    // Requires that the model is already owned by a shared pointer.
    m_d->pluginData = std::make_shared<SequencePluginInstanceData>(shared_from_this());
    SetToolMode(common::SequenceToolSelection);
    const project::EditorSequencePtr sequence = m_d->sequence;
    if (!sequence)
        return;
    // Only tracks are announced here. AfterInserted announces their clips, and from there the
    // effects and transitions follow.
    for (const project::VideoTrackPtr& track : sequence->VideoTracks())
        NotifyInserted(common::DataTypeVideoTrack, track->ID(),
                       QVariant::fromValue(project::SequenceTrackPtr(track)));
    for (const project::AudioTrackPtr& track : sequence->AudioTracks())
        NotifyInserted(common::DataTypeAudioTrack, track->ID(),
                       QVariant::fromValue(project::SequenceTrackPtr(track)));
    // These notifications carry no value; they only name the field of the sequence that should be
    // taken as new.
    for (DataField field : kRefreshFields)
        NotifyDataChanged(common::DataTypeSequence, sequence->ID(), field, 1, QVariant());
}

bool SequenceModel::IsRefreshing() const {
    return m_d->refreshing;
}

common::SequenceToolMode SequenceModel::ToolMode() const {
    return m_d->toolMode;
}

// The mode is stored before the notification, so a listener that asks ToolMode() gets the new one.
// The notification is sent even if the mode is unchanged, and with a null id if there is no
// sequence.
void SequenceModel::SetToolMode(common::SequenceToolMode mode) {
    m_d->toolMode = mode;
    NotifyDataChanged(common::DataTypeSequence, m_d->sequence ? m_d->sequence->ID() : KtID(),
                      common::DataFieldSequenceToolMode, 1, QVariant());
}

bool SequenceModel::FollowPlayhead() const {
    return m_d->followPlayhead;
}

// Unlike a new tool mode, this is not announced; whoever needs the value has to ask for it.
void SequenceModel::SetFollowPlayhead(bool follow) {
    m_d->followPlayhead = follow;
}

// Throws for an id that is not cached, as do the three getters below.
project::SequenceTrackPtr SequenceModel::GetTrack(const KtID& id) const {
    return CachedOrThrow(m_d->tracks, id, "Unknown sequence track id");
}

project::SequenceObjectPtr SequenceModel::GetSequenceObject(const KtID& id) const {
    return CachedOrThrow(m_d->objects, id, "Unknown sequence object id");
}

project::EffectInstancePtr SequenceModel::GetEffect(const KtID& id) const {
    return CachedOrThrow(m_d->effects, id, "Unknown Effect id");
}

project::TransitionPtr SequenceModel::GetTransition(const KtID& id) const {
    return CachedOrThrow(m_d->transitions, id, "Unknown transition id");
}

// Looks at clips only. The id of a track, an effect or a transition answers false, even when the
// model holds it.
bool SequenceModel::ContainsObject(const KtID& id) const {
    return Holds(m_d->objects, id);
}

// The row tells the kind of the object and the matching map supplies the object itself. An id
// without a row gives an invalid variant, which AfterPropertyChanged uses to ignore it; a row of a
// kind not listed here throws.
QVariant SequenceModel::ObjectVariant(const KtID& id) const {
    const TreeItemPtr item = FindCachedObject(id);
    if (!item)
        return QVariant();
    switch (item->ObjectType()) {
    case common::DataTypeVisualObject:
        return QVariant::fromValue(
            std::dynamic_pointer_cast<project::VisualObject>(GetSequenceObject(item->ObjectID())));
    case common::DataTypeAudioObject:
        return QVariant::fromValue(
            std::dynamic_pointer_cast<project::AudioObject>(GetSequenceObject(item->ObjectID())));
    case common::DataTypeTransition:
        return QVariant::fromValue(GetTransition(item->ObjectID()));
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return QVariant::fromValue(GetEffect(item->ObjectID()));
    default:
        throw std::domain_error("Unknown object type");
    }
}

common::TreeItemCache& SequenceModel::ObjectCache() {
    return Items();
}

const common::TreeItemCache& SequenceModel::ObjectCache() const {
    return Items();
}

TreeItemPtr SequenceModel::FindCachedObject(const KtID& id) const {
    return CachedItem(id);
}

TreeItemPtr SequenceModel::CurrentItem() const {
    return m_d->currentItem;
}

std::shared_ptr<SequencePluginInstanceData> SequenceModel::PluginInstanceData() const {
    return m_d->pluginData;
}

// --- insertion -----------------------------------------------------------------------------------

void SequenceModel::BeforeInserted(const Notification& n) {
    // Enters the object in its map first, so a duplicate id throws before any row is built. After
    // this hook the id getters know the object, and AfterInserted depends on that.
    CommonModel::BeforeInserted(n);
    Private& d = *m_d;
    if (IsTrack(n.type)) {
        // A track gets a map entry but no row, so FindCachedObject does not serve to look one up
        // and AfterRemoved has no row to drop for it.
        CacheOrThrow(d.tracks, n.id, TrackOf(n.value), "Track Id already in cache.");
    } else if (IsClip(n.type)) {
        const project::SequenceObjectPtr clip = ClipOf(n.value);
        CacheOrThrow(d.objects, n.id, clip, "Object Id already in cache.");
        const TreeItemPtr item = SequenceFactory::BuildObjectItem(clip);
        // Clip rows hang directly under the root, not under their track, and transition rows do
        // the same.
        d.items.RootItem()->AppendChild(item);
        d.items.Insert(n.type, TypedClip(clip), item, kRowStates);
    } else if (n.type == common::DataTypeTransition) {
        const auto transition = n.value.value<project::TransitionPtr>();
        CacheOrThrow(d.transitions, n.id, transition, "Transition Id already in cache.");
        const TreeItemPtr item = SequenceFactory::BuildTransitionItem(transition);
        d.items.RootItem()->AppendChild(item);
        d.items.Insert(n.type, QVariant::fromValue(transition), item, kRowStates);
    } else if (IsEffect(n.type)) {
        const auto effect = n.value.value<project::EffectInstancePtr>();
        // Tested before the instance data is set, so an effect that is refused is left untouched.
        if (Holds(d.effects, n.id))
            throw std::domain_error("Effect Id already in cache.");
        effect->SetHostInstanceData(
            static_cast<common::PluginHostServices::InstanceCallbackData*>(d.pluginData.get()));
        // Cached right after it receives the raw pointer, so that ClearCaches can take the pointer
        // back even if one of the steps below throws.
        d.effects.emplace(n.id, effect);
        // The clip must already be cached. AfterInserted sees to this by announcing effects only
        // once their clip is in the map.
        const project::SequenceObjectPtr clip = GetSequenceObject(effect->ParentID());
        const qsizetype index = IndexOfEffect(clip, effect);
        const TreeItemPtr group =
            common::FindItemOfDataType(FindCachedObject(clip->ID()), common::DataTypeEffectsGroup);
        if (!group)
            throw std::domain_error("group item does not exist");
        const TreeItemPtr item = SequenceFactory::BuildEffectItem(effect);
        // Effects announced in list order land at 0, 1, 2 and so on. One added later between the
        // first and the second finds itself at index 1, and its row pushes the following ones
        // down.
        group->InsertChild(int(index), item);
        d.items.Insert(EffectObjectType(effect), QVariant::fromValue(effect), item, kRowStates);
    }
}

void SequenceModel::AfterInserted(const Notification& n) {
    CommonModel::AfterInserted(n);
    Private& d = *m_d;
    if (IsTrack(n.type)) {
        const project::SequenceTrackPtr track = CachedOrThrow(d.tracks, n.id, "Track Id not in cache.");
        // Each call runs both insertion hooks for the clip, so its effects and transitions are
        // announced before the next clip's turn.
        track->Objects().ForEach([this](const project::SequenceObjectPtr& clip) {
            NotifyInserted(ClipObjectType(clip), clip->ID(), QVariant::fromValue(clip));
        });
    } else if (IsClip(n.type)) {
        const project::SequenceObjectPtr clip = CachedOrThrow(d.objects, n.id, "Object Id not in cache.");
        // A copy: an observer may change the list while it hears of one of them.
        const project::EffectInstanceList effects = clip->Effects();
        for (const project::EffectInstancePtr& effect : effects)
            NotifyInserted(EffectObjectType(effect), effect->ID(), QVariant::fromValue(effect));
        // A transition between two clips is announced by whichever of them comes second.
        if (const project::TransitionPtr in = clip->IncomingTransition();
            in && (in->FromObject().IsNull() || Holds(d.objects, in->FromObject())))
            NotifyInserted(common::DataTypeTransition, in->ID(), QVariant::fromValue(in));
        // Take clip A, then clip B, with a transition from A to B. When A arrives, B is not yet
        // cached and A's outgoing side is skipped; when B arrives, A is cached and B's incoming
        // side announces it. It is thus announced once, which matters because a second time would
        // throw as a duplicate. A transition with no clip at its other end is announced by its
        // only clip.
        if (const project::TransitionPtr out = clip->OutgoingTransition();
            out && (out->ToObject().IsNull() || Holds(d.objects, out->ToObject())))
            NotifyInserted(common::DataTypeTransition, out->ID(), QVariant::fromValue(out));
    }
}

// --- removal -------------------------------------------------------------------------------------

void SequenceModel::BeforeRemoved(const Notification& n) {
    // Children are removed here, while the parent is still in its map; AfterRemoved erases the
    // parent itself only later.
    CommonModel::BeforeRemoved(n);
    Private& d = *m_d;
    if (IsTrack(n.type)) {
        const project::SequenceTrackPtr track = CachedOrThrow(d.tracks, n.id, "Track Id not in cache.");
        track->Objects().ForEach([this](const project::SequenceObjectPtr& clip) {
            NotifyRemoved(ClipObjectType(clip), clip->ID(), QVariant::fromValue(clip));
        });
    } else if (IsClip(n.type)) {
        const project::SequenceObjectPtr clip = CachedOrThrow(d.objects, n.id, "Object Id not in cache.");
        // The effects go through a copy of the list, so a listener that takes one out does not
        // disturb the loop.
        const project::EffectInstanceList effects = clip->Effects();
        for (const project::EffectInstancePtr& effect : effects)
            NotifyRemoved(EffectObjectType(effect), effect->ID(), QVariant::fromValue(effect));
        // The tests mirror those of AfterInserted, so here the clip that leaves first takes the
        // transition along. With a transition from A to B, removing A finds B still cached and
        // removes it; when B goes later, A is no longer cached and its incoming side is skipped. A
        // second removal would throw in AfterRemoved.
        if (const project::TransitionPtr in = clip->IncomingTransition();
            in && (in->FromObject().IsNull() || Holds(d.objects, in->FromObject())))
            NotifyRemoved(common::DataTypeTransition, in->ID(), QVariant::fromValue(in));
        if (const project::TransitionPtr out = clip->OutgoingTransition();
            out && (out->ToObject().IsNull() || Holds(d.objects, out->ToObject())))
            NotifyRemoved(common::DataTypeTransition, out->ID(), QVariant::fromValue(out));
    }
    // Nothing the views are about to drop stays selected.
    SetSelection(DataRecord());
}

void SequenceModel::AfterRemoved(const Notification& n) {
    CommonModel::AfterRemoved(n);
    Private& d = *m_d;
    // Tolerates an id without a row. The local pointer keeps the row alive through its removal
    // from the cache, so it can still be compared with the current item.
    const auto dropItem = [&d](const KtID& id) {
        if (!d.items.Contains(id))
            return;
        const TreeItemPtr item = d.items.Item(id);
        Detach(item);
        d.items.Remove(item);
        if (d.currentItem == item)
            d.currentItem.reset();
    };
    // An erase count of 0 means the removal was announced for something never inserted or already
    // removed, and this throws instead of passing silently.
    if (IsTrack(n.type)) {
        if (d.tracks.erase(n.id) == 0)
            throw std::domain_error("Track Id not in cache.");
    } else if (IsClip(n.type)) {
        if (d.objects.erase(n.id) == 0)
            throw std::domain_error("Object Id not in cache.");
        dropItem(n.id);
    } else if (n.type == common::DataTypeTransition) {
        if (d.transitions.erase(n.id) == 0)
            throw std::domain_error("Transition Id not in cache.");
        dropItem(n.id);
    } else if (IsEffect(n.type)) {
        // Looked up first instead of erased by id, because the effect itself is needed to release
        // its plug-in data before the entry goes.
        const auto it = d.effects.find(n.id);
        if (it == d.effects.end())
            throw std::domain_error("Effect Id not in cache.");
        d.ReleaseHostData(it->second);
        d.effects.erase(it);
        dropItem(n.id);
        // Histogram data is kept per effect id, so it would otherwise remain after the effect has
        // left.
        if (d.pluginData)
            d.pluginData->RemoveHistogramData(n.id);
    }
}

// --- changes -------------------------------------------------------------------------------------

void SequenceModel::BeforeDataChanged(const Notification& n) {
    CommonModel::BeforeDataChanged(n);
    Private& d = *m_d;
    // Relies on the asset types forming one unbroken run of the enumeration. A type placed between
    // these two ends is treated as an asset here.
    if (n.type >= common::DataTypeMediaAsset && n.type <= common::DataTypeCompositionAsset) {
        // A solid's colour concerns visual clips only, while the fields of the other assets listed
        // below also reach audio clips. For example, a new frame rate on a media asset used by one
        // visual and one audio clip sends two notifications.
        const bool color = n.type == common::DataTypeSolidAsset && n.field == common::DataFieldPlaneColor;
        const bool source =
            n.type != common::DataTypeSolidAsset &&
            (n.field == common::DataFieldAsset || n.field == common::DataFieldCompositionDuration ||
             n.field == common::DataFieldCompositionFrameRate || n.field == common::DataFieldMediaFrameRate ||
             n.field == common::DataFieldMediaPixelAspectRatio ||
             n.field == common::DataFieldImagePixelAspectRatio);
        const project::ProjectPtr project = GetProject();
        // The asset is looked up only for fields that matter to clips. With other fields, or
        // without a project, it stays null and nothing is passed on.
        const project::AssetPtr asset =
            (color || source) && project ? project->Assets().GetByID(n.id) : nullptr;
        if (asset) {
            // A copy: the clips' observers may add or remove instances.
            const project::AssetInstanceList instances = asset->Instances();
            for (const project::AssetInstanceWeakPtr& weak : instances) {
                // The asset does not keep its instances alive, so one that has expired since is
                // skipped.
                const project::AssetInstancePtr instance = weak.lock();
                if (!instance)
                    continue;
                // An asset can have instances that are neither visual nor audio clips; these are
                // passed over.
                const auto kind = instance->AssetInstanceType();
                const bool visual = kind == project::AbstractAssetInstance::VisualObjectInstance;
                const bool audio = kind == project::AbstractAssetInstance::AudioObjectInstance;
                if (!(visual || (audio && source)))
                    continue;
                // An instance's id doubles as the clip's id. One that the model does not hold
                // means that its insertion was not announced, so this throws.
                if (!Holds(d.objects, instance->ID()))
                    throw std::domain_error("Asset instance Id not in cache.");
                NotifyDataChanged(visual ? common::DataTypeVisualObject : common::DataTypeAudioObject,
                                  instance->ID(), n.field, 1, QVariant());
            }
        }
    }
    // By now the clip's list must already have the new order, since the target index is read from
    // it. Clip and group come from the effect's current parent, so the row follows an effect that
    // has moved to another clip, and its owner is updated to match.
    if (n.field == common::DataFieldEffectIndex) {
        const project::EffectInstancePtr effect = GetEffect(n.id);
        const project::SequenceObjectPtr clip = GetSequenceObject(effect->ParentID());
        const TreeItemPtr item = d.items.Item(effect->ID());
        const qsizetype index = IndexOfEffect(clip, effect);
        const TreeItemPtr group =
            common::FindItemOfDataType(FindCachedObject(clip->ID()), common::DataTypeEffectsGroup);
        if (!group)
            throw std::domain_error("group item does not exist");
        // The row is taken out before it is put back, because the index counts the list without
        // its old place. Moving A to the end of A, B, C gives index 2: with A detached, B and C
        // remain and A lands behind them. Inserted first, it would end up before C.
        Detach(item);
        item->SetOwnerID(clip->ID());
        group->InsertChild(int(index), item);
    }
    d.changeObserver->DataChanged(
        CurrentMode(), ChangeObserver::PendingChange{n.type, n.id, n.field, std::string(), KtID()});
}

void SequenceModel::BeforePropertyChanged(const Notification& n) {
    CommonModel::BeforePropertyChanged(n);
    Private& d = *m_d;
    switch (n.field) {
    case common::DataFieldPluginUIAnnounce:
        if (d.pluginData && d.pluginData->HasHistogramData(n.id)) {
            // The stored histogram is posted with the hooks suppressed. The former setting is put
            // back afterwards, also when the post throws, since the hooks may have been suppressed
            // before this call.
            const bool suppressed = AreHooksSuppressed();
            SetHooksSuppressed(true);
            try {
                PostPropertyChanged(Notification{n.type, n.id, d.pluginData->HistogramData(n.id),
                                                 common::DataFieldPluginUIStoredValue, n.key, KtID(), 1});
            } catch (...) {
                SetHooksSuppressed(suppressed);
                throw;
            }
            SetHooksSuppressed(suppressed);
        }
        break;
    // These fields concern the display of a row or a plug-in's own interface, so they stop here
    // and reach neither the effect nor the change observer.
    case common::DataFieldPluginUIValue:
    case common::DataFieldPluginUIStoredValue:
    case common::DataFieldRowExpanded:
    case common::DataFieldRowVisible:
        return;
    default:
        break;
    }
    const std::int32_t mode = CurrentMode();
    // Only in mode 1 does the effect itself hear of the changed key. The change observer below is
    // told in every mode and receives the mode with the change.
    if (IsEffect(n.type) && mode == 1)
        GetEffect(n.id)->NotifyPropertyChanged(n.key.c_str());
    d.changeObserver->PropertyChanged(
        mode, ChangeObserver::PendingChange{n.type, n.id, n.field, n.key, n.keyFrame});
}

void SequenceModel::AfterPropertyChanged(const Notification& n) {
    // Brings the row's modified state up to date once the value has changed. Ids without a row,
    // such as those of tracks, are ignored.
    CommonModel::AfterPropertyChanged(n);
    const QVariant object = ObjectVariant(n.id);
    if (!object.isValid())
        return;
    m_d->items.RefreshPropertyModified(n.type, object, n.key, shared_from_this());
}

// --- selection -----------------------------------------------------------------------------------

namespace {

using IdsByType = common::CommonModel::SelectionByType;

// Empty lists must go because SetSelection counts the keys to see whether a single object is
// selected; a leftover empty key would hide that.
void DropEmpty(IdsByType& selection) {
    for (auto it = selection.begin(); it != selection.end();)
        it = it->isEmpty() ? selection.erase(it) : std::next(it);
}

// The keys of a selection in ascending order, so that no merge depends on the hash's order.
QList<DataType> KeysOf(const IdsByType& selection) {
    QList<DataType> keys = selection.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Adds what p holds to n without duplicates, the ids of n staying in front. With visual B in n,
// and visual A and B plus audio C in p, the result is visual B, A and audio C.
void Union(IdsByType& n, const IdsByType& p) {
    for (DataType key : KeysOf(p)) {
        QList<KtID>& list = n[key];
        for (const KtID& id : p.value(key))
            if (!list.contains(id))
                list.append(id);
    }
    DropEmpty(n);
}

} // namespace

// Works in fixed steps: separate transitions from clips, merge with the earlier selection, add
// linked partners, choose the current item and hand the result to the base class. In the code
// below, n is the selection being built and p the earlier one it is merged with.
void SequenceModel::SetSelection(const DataRecord& record) {
    Private& d = *m_d;
    DataRecord rewritten = record;
    SelectionByType n = record.selection;
    // The payload carries the option bits; a record without a number counts as having none set.
    const int options = record.payload.canConvert<int>() ? record.payload.toInt() : 0;
    const bool area = (options & common::SelectionOptionArea) != 0;
    const bool control = record.modifiers.testFlag(Qt::ControlModifier);

    // Every step of one rubber-band drag is merged with the selection from before the drag.
    if (!area)
        d.previousSelection = CurrentSelection().selection;
    // A copy, so removing types from p below does not alter the selection that the next step of a
    // drag starts from.
    SelectionByType p = d.previousSelection;
    // Transitions and clips are kept apart. A rubber band never picks transitions, and otherwise a
    // transition in the new selection pushes the clips out of both sides.
    if (area) {
        n.remove(common::DataTypeTransition);
    } else if (n.contains(common::DataTypeTransition)) {
        for (DataType clip : {common::DataTypeVisualObject, common::DataTypeAudioObject}) {
            n.remove(clip);
            p.remove(clip);
        }
    }
    // With a transition in the new selection, Ctrl merges nothing. For clips, a transition
    // selected earlier is dropped from p before the merge.
    if (control && !n.contains(common::DataTypeTransition)) {
        n.remove(common::DataTypeTransition);
        p.remove(common::DataTypeTransition);
        if (!area) {
            Union(n, p);
        } else {
            // Toggle: what both hold leaves both, and so does its linked partner, from every key:
            // the result is then the same whichever key is merged first.
            QHash<DataType, QList<KtID>> dropped;
            // Say p holds visual A and B and audio b, the partner of B, and the band now covers
            // visual B and C. B is in both, so B and b are dropped; what remains is visual C and A
            // and no audio.
            for (DataType key : KeysOf(p)) {
                const QList<KtID> inN = n.value(key);
                for (const KtID& id : p.value(key)) {
                    if (!inN.contains(id))
                        continue;
                    dropped[key].append(id);
                    // Only clips have partners, and GetSequenceObject would throw for one the
                    // model does not hold.
                    if (!IsClip(key) || !ContainsObject(id))
                        continue;
                    const KtID partner = GetSequenceObject(id)->LinkedObjectID();
                    if (!partner.IsNull())
                        dropped[key == common::DataTypeVisualObject ? common::DataTypeAudioObject
                                                                    : common::DataTypeVisualObject]
                            .append(partner);
                }
            }
            const auto rest = [&dropped](DataType key, const QList<KtID>& list) {
                QList<KtID> kept;
                for (const KtID& id : list)
                    if (!dropped.value(key).contains(id))
                        kept.append(id);
                return kept;
            };
            SelectionByType merged;
            for (DataType key : KeysOf(n))
                merged[key] = rest(key, n.value(key));
            // Plain appending cannot create duplicates here, because an id that both sides hold
            // under the same key has been dropped from both.
            for (DataType key : KeysOf(p))
                merged[key] += rest(key, p.value(key));
            n = merged;
            DropEmpty(n);
        }
    }
    // Pressing a single clip that is already selected keeps the whole earlier selection: with A
    // and B selected, a press on A leaves both. A press on an unselected clip, or a record that
    // also carries the release option, leaves n as requested.
    if (!control && (options & common::SelectionOptionPress) && !(options & common::SelectionOptionRelease)) {
        const QList<KtID> visual = n.value(common::DataTypeVisualObject);
        const QList<KtID> audio = n.value(common::DataTypeAudioObject);
        const bool keepsVisual = visual.size() == 1 && audio.isEmpty() &&
                                 p.value(common::DataTypeVisualObject).contains(visual.front());
        const bool keepsAudio = audio.size() == 1 && visual.isEmpty() &&
                                p.value(common::DataTypeAudioObject).contains(audio.front());
        if (keepsVisual || keepsAudio)
            Union(n, p);
    }
    // Linked partners are selected together, when the model holds them.
    {
        // Taken before the first pass adds audio partners, so the second pass handles only the
        // audio clips that were selected to begin with. The lists passed to addPartners are
        // copies, so n can grow while they are walked.
        const QList<KtID> audioBefore = n.value(common::DataTypeAudioObject);
        const auto addPartners = [&](const QList<KtID>& ids, DataType partnerType) {
            for (const KtID& id : ids) {
                if (!ContainsObject(id) || !d.items.Contains(id))
                    continue;
                const KtID partner = GetSequenceObject(id)->LinkedObjectID();
                // Skips a clip without a partner, a partner the model does not hold, and one
                // already selected, so no id is added twice.
                if (partner.IsNull() || !ContainsObject(partner) || n.value(partnerType).contains(partner))
                    continue;
                n[partnerType].append(partner);
            }
        };
        addPartners(n.value(common::DataTypeVisualObject), common::DataTypeAudioObject);
        addPartners(audioBefore, common::DataTypeVisualObject);
    }
    // A type named by the record wins. Otherwise the focus falls on a lone object, counted after
    // the partners were added: a visual clip with its linked audio clip makes two keys, so neither
    // gets the focus unless the record names it.
    DataType focusType = common::DataTypeNone;
    KtID focusId;
    if (record.type != common::DataTypeNone) {
        focusType = record.type;
        focusId = record.id;
    } else if (n.size() == 1 && n.begin()->size() == 1) {
        focusType = n.begin().key();
        focusId = n.begin()->front();
    }
    const bool focusable = IsClip(focusType) || focusType == common::DataTypeTransition;
    // Effects do not become the current item, nor does anything outside the final selection; in
    // those cases it is null.
    d.currentItem = focusable && !focusId.IsNull() && n.value(focusType).contains(focusId)
                        ? FindCachedObject(focusId)
                        : nullptr;
    rewritten.selection = n;
    // During a drag the baseline stays untouched, so shrinking the band gives back what an earlier
    // step had changed.
    if (!area)
        d.previousSelection = n;
    // Comes last, so that anything the base class calls from here finds CurrentItem() already
    // matching the new selection. Apart from the selection, the record is passed on as it came.
    CommonModel::SetSelection(rewritten);
}

// --- codes, guards and registration --------------------------------------------------------------

DataType ClipObjectType(const project::SequenceObjectPtr& clip) {
    return common::DataUtilities::SequenceObjectType(std::int32_t(clip->Type()));
}

// The kind of an effect is known only from its plug-in, so without one this throws, whereas
// SequenceFactory::BuildEffectItem falls back to a visual effect.
DataType EffectObjectType(const project::EffectInstancePtr& effect) {
    const project::AbstractPluginPtr plugin = effect->Plugin();
    if (!plugin)
        throw std::invalid_argument("Unknown object type");
    return common::DataUtilities::SequenceEffectObjectType(std::uint32_t(plugin->Type()));
}

void RegisterSequenceModelMetaType() {
    // Each model's constructor calls this, possibly from several threads; the flag lets the
    // registration run once.
    static std::once_flag once;
    std::call_once(once, [] { qRegisterMetaType<SequenceModelPtr>("oxel::ui::sequence::SequenceModelPtr"); });
}

} // namespace oxel::ui::sequence
