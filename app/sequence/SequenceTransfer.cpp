// The records that carry clips, tracks and transitions through drags and the clipboard, and the
// pairing of the transitions that clips of one batch share.

#include <sequence/SequenceTools.h>

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/VisualObject.h>

#include <exception>
#include <limits>

namespace oxel::ui::sequence::SequenceTools {

namespace {

using kcore::KtID;
using project::SequenceObjectPtr;
using project::TransitionPtr;

QString Text(const KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// Identifier texts come from outside: a text that is no identifier is a failed record, not an error.
bool ParseId(const QString& text, KtID& id) {
    try {
        id = KtID(text.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Ok(const QDataStream& stream) {
    return stream.status() == QDataStream::Ok;
}

// The transition of a record, made for the clip's kind; empty when its plug-in is not installed
// or is no transition of that kind (the clip then comes without it). Reader errors pass through.
TransitionPtr ReadTransition(const SequenceModelPtr& model, const QString& xml, const QString& pluginText,
                             project::ObjectType kind) {
    KtID pluginId;
    if (!ParseId(pluginText, pluginId))
        return nullptr;
    const auto& plugins = model->GetDocument()->GetPluginManager();
    const std::shared_ptr<project::AbstractPlugin> plugin = plugins ? plugins->PluginByID(pluginId) : nullptr;
    const auto wanted = kind == project::ObjectType_Visual ? project::AbstractPlugin::TypeVideoTransition
                                                           : project::AbstractPlugin::TypeAudioTransition;
    if (!plugin || plugin->Type() != wanted)
        return nullptr;
    return project::Transition::CreateFromXml(plugin, xml.toStdWString());
}

// Takes out the first pending entry under key on that side.
bool TakePending(PendingTransitions& pending, const KtID& key, PendingTransition::Side side,
                 PendingTransition& found) {
    for (auto it = pending.find(key); it != pending.end() && it.key() == key; ++it) {
        if (it->side != side)
            continue;
        found = *it;
        pending.erase(it);
        return true;
    }
    return false;
}

// One end of a clip: its incoming slot (a transition there runs from the clip before) or its
// outgoing slot, so that both ends are paired by the same code.
struct Slot {
    bool incoming;

    TransitionPtr Of(const SequenceObjectPtr& clip) const {
        return incoming ? clip->IncomingTransition() : clip->OutgoingTransition();
    }
    void Set(const SequenceObjectPtr& clip, const TransitionPtr& transition) const {
        if (incoming)
            clip->SetIncomingTransition(transition);
        else
            clip->SetOutgoingTransition(transition);
    }
    void Clear(const SequenceObjectPtr& clip) const {
        if (incoming)
            clip->ClearIncomingTransition();
        else
            clip->ClearOutgoingTransition();
    }
    // The clip at the transition's other end; null for a fade.
    const KtID& Far(const TransitionPtr& transition) const {
        return incoming ? transition->FromObject() : transition->ToObject();
    }
    // How a transition at this end waits for its other clip.
    PendingTransition::Side Waits() const {
        return incoming ? PendingTransition::WaitsForPrevious : PendingTransition::WaitsForNext;
    }
    PendingTransition::Side OtherWaits() const {
        return incoming ? PendingTransition::WaitsForNext : PendingTransition::WaitsForPrevious;
    }
    // Puts the transition at this end of near and at the other end of far.
    void Join(const SequenceObjectPtr& near, const SequenceObjectPtr& far,
              const TransitionPtr& transition) const {
        Set(near, transition);
        Slot{!incoming}.Set(far, transition);
        transition->SetFromObject(incoming ? far->ID() : near->ID());
        transition->SetToObject(incoming ? near->ID() : far->ID());
    }
};

// A transition read with a clip: a fade stays with the clip; one to a neighbour joins the
// neighbour read earlier in the batch, or waits for it.
void Place(Slot slot, const SequenceObjectPtr& clip, const TransitionPtr& transition,
           PendingTransitions& pending) {
    if (slot.Far(transition).IsNull()) {
        slot.Set(clip, transition);
        return;
    }
    PendingTransition other;
    if (TakePending(pending, clip->ID(), slot.OtherWaits(), other))
        slot.Join(clip, other.clip, other.transition);
    else
        pending.insert(slot.Far(transition), {clip, transition, slot.Waits()});
}

// The transition at one end of source, for its copy: joined to the copy of the other clip when
// that was made earlier in the batch, else a copy of it waits for that clip.
void Pair(Slot slot, const SequenceObjectPtr& source, const SequenceObjectPtr& copy,
          PendingTransitions& pending) {
    const TransitionPtr transition = slot.Of(source);
    if (!transition || slot.Far(transition).IsNull())
        return;
    PendingTransition other;
    if (TakePending(pending, source->ID(), slot.OtherWaits(), other)) {
        slot.Join(copy, other.clip, other.transition);
        return;
    }
    // A copy made in place (the source itself) must not keep the source's transition into a clip
    // that may never come.
    if (slot.Of(copy) == transition)
        slot.Clear(copy);
    if (const TransitionPtr waiting = project::Transition::Copy(transition))
        pending.insert(slot.Far(transition), {copy, waiting, slot.Waits()});
}

// The ten fields of a by-value clip record after its mode.
struct ClipFields {
    QString xml;
    quint32 trackIndex = 0;
    qint32 kind = 0;
    QString inXml;
    QString inPlugin;
    QString outXml;
    QString outPlugin;
    QString id;
    QString linked;
};

int ReadByValue(const SequenceModelPtr& model, QDataStream& stream, int& trackIndex, SequenceObjectPtr& clip,
                KtID& objectId, KtID& linkedId, PendingTransitions& pending) {
    ClipFields f;
    stream >> f.xml >> f.trackIndex >> f.kind >> f.inXml >> f.inPlugin >> f.outXml >> f.outPlugin >> f.id >>
        f.linked;
    KtID id;
    KtID linked;
    if (!Ok(stream) || !ParseId(f.id, id) || !ParseId(f.linked, linked) ||
        f.trackIndex >= quint32(kMaximumTrackCount) ||
        (f.kind != project::ObjectType_Visual && f.kind != project::ObjectType_Audio))
        return TransferFailed;
    const auto kind = project::ObjectType(f.kind);
    SequenceObjectPtr made;
    TransitionPtr in;
    TransitionPtr out;
    try {
        const auto& plugins = model->GetDocument()->GetPluginManager();
        if (kind == project::ObjectType_Visual)
            made = project::VisualObject::CreateFromXml(f.xml.toStdWString(), plugins);
        else
            made = project::AudioObject::CreateFromXml(f.xml.toStdWString(), plugins);
        if (!f.inXml.isEmpty())
            in = ReadTransition(model, f.inXml, f.inPlugin, kind);
        if (!f.outXml.isEmpty())
            out = ReadTransition(model, f.outXml, f.outPlugin, kind);
    } catch (const std::exception&) {
        return TransferFailed;
    }
    // A clip covers at least one frame at or after the sequence's start.
    if (!made || made->Type() != kind || made->StartFrame() < 0 || made->EndFrame() <= made->StartFrame())
        return TransferFailed;
    // Checked before the transitions are paired, so that no clip of the batch is left with a
    // transition into one that will not be pasted.
    const project::ProjectPtr project = model->GetProject();
    if (!project || !made->Asset(project->Assets()))
        return TransferFailed;
    if (in)
        Place(Slot{true}, made, in, pending);
    if (out)
        Place(Slot{false}, made, out, pending);
    trackIndex = int(f.trackIndex);
    clip = made;
    objectId = id;
    linkedId = linked;
    return TransferOk;
}

} // namespace

int WriteSequenceObject(const SequenceModelPtr& model, const SequenceObjectPtr& clip, QDataStream& stream,
                        int mode) {
    stream << qint32(mode);
    if (mode == ByReference) {
        stream << Text(clip->ID());
    } else if (mode == ByValue) {
        const int index = TrackIndex(model, clip);
        const bool visual = clip->Type() == project::ObjectType_Visual;
        const std::wstring xml = visual ? static_cast<const project::VisualObject&>(*clip).Serialize()
                                        : static_cast<const project::AudioObject&>(*clip).Serialize();
        const auto transition = [&stream](const TransitionPtr& t) {
            stream << (t ? QString::fromStdWString(t->Serialize()) : QString())
                   << Text(t ? t->PluginID() : KtID());
        };
        stream << QString::fromStdWString(xml) << quint32(index) << qint32(clip->Type());
        transition(clip->IncomingTransition());
        transition(clip->OutgoingTransition());
        stream << Text(clip->ID()) << Text(clip->LinkedObjectID());
    }
    return TransferOk;
}

int ReadSequenceObject(const SequenceModelPtr& model, QDataStream& stream, int& trackIndex,
                       SequenceObjectPtr& clip, KtID& objectId, KtID& linkedId, PendingTransitions& pending) {
    qint32 mode = 0;
    stream >> mode;
    if (!Ok(stream))
        return TransferFailed;
    if (mode == ByValue)
        return ReadByValue(model, stream, trackIndex, clip, objectId, linkedId, pending);
    if (mode != ByReference)
        return TransferFailed;
    QString text;
    stream >> text;
    KtID id;
    if (!Ok(stream) || !ParseId(text, id) || !model->ContainsObject(id))
        return TransferFailed;
    clip = model->GetSequenceObject(id);
    return TransferOk;
}

int WriteSequenceObjects(const SequenceModelPtr& model, const Clips& clips, QDataStream& stream, int mode) {
    stream << qint32(clips.size());
    int result = TransferOk;
    for (const SequenceObjectPtr& clip : clips) {
        const int code = WriteSequenceObject(model, clip, stream, mode);
        if (result == TransferOk)
            result = code;
    }
    return result;
}

int ReadSequenceObjects(const SequenceModelPtr& model, QDataStream& stream, Clips& clips,
                        QList<int>& trackIndices, QList<KtID>& objectIds, QList<KtID>& linkedIds) {
    qint32 count = 0;
    stream >> count;
    if (!Ok(stream))
        return TransferFailed;
    PendingTransitions pending;
    int result = TransferOk;
    // The count is not trusted: a stream that ends first ends the list.
    for (qint32 i = 0; i < count && Ok(stream); ++i) {
        int trackIndex = 0;
        SequenceObjectPtr clip;
        KtID objectId;
        KtID linkedId;
        const int code = ReadSequenceObject(model, stream, trackIndex, clip, objectId, linkedId, pending);
        if (code == TransferOk) {
            clips.append(clip);
            trackIndices.append(trackIndex);
            objectIds.append(objectId);
            linkedIds.append(linkedId);
        } else if (result == TransferOk) {
            result = code;
        }
    }
    return result;
}

int WriteTrackReference(const SequenceModelPtr&, const project::SequenceTrackPtr& track, QDataStream& stream,
                        int mode) {
    if (mode == ByValue)
        return TransferFailed;
    stream << qint32(mode) << Text(track->ID());
    return TransferOk;
}

int ReadTrackReference(const SequenceModelPtr& model, QDataStream& stream, project::SequenceTrackPtr& track) {
    qint32 mode = 0;
    stream >> mode;
    if (!Ok(stream))
        return TransferFailed;
    if (mode == ByValue)
        return TransferReferenceOnly;
    QString text;
    stream >> text;
    KtID id;
    if (!Ok(stream) || !ParseId(text, id) || !model->GetEditorSequence()->FindSequenceTrackByID(id))
        return TransferFailed;
    track = model->GetTrack(id);
    return TransferOk;
}

int WriteTransitionReference(const SequenceModelPtr&, const TransitionPtr& transition, QDataStream& stream,
                             int mode) {
    if (mode == ByValue)
        return TransferFailed;
    stream << qint32(mode) << Text(transition->ID());
    return TransferOk;
}

int ReadTransitionReference(const SequenceModelPtr& model, QDataStream& stream, TransitionPtr& transition) {
    qint32 mode = 0;
    stream >> mode;
    if (!Ok(stream))
        return TransferFailed;
    if (mode == ByValue)
        return TransferReferenceOnly;
    QString text;
    stream >> text;
    KtID id;
    if (!Ok(stream) || !ParseId(text, id))
        return TransferFailed;
    const TreeItemPtr row = model->FindCachedObject(id);
    if (!row || row->ObjectType() != common::DataTypeTransition)
        return TransferFailed;
    transition = model->GetTransition(id);
    return TransferOk;
}

void PairCopiedTransitions(const SequenceObjectPtr& source, const SequenceObjectPtr& copy,
                           PendingTransitions& pending) {
    Pair(Slot{true}, source, copy, pending);
    Pair(Slot{false}, source, copy, pending);
}

} // namespace oxel::ui::sequence::SequenceTools
