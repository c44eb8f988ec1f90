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

// The clip's own end of a transition read with it: a fade stays with the clip; a transition to a
// neighbour joins the neighbour read earlier in the batch, or waits for it.
void PlaceIncoming(const SequenceObjectPtr& clip, const TransitionPtr& transition,
                   PendingTransitions& pending) {
    if (transition->FromObject().IsNull()) {
        clip->SetIncomingTransition(transition);
        return;
    }
    PendingTransition earlier;
    if (TakePending(pending, clip->ID(), PendingTransition::WaitsForNext, earlier)) {
        earlier.transition->SetFromObject(earlier.clip->ID());
        earlier.transition->SetToObject(clip->ID());
        earlier.clip->SetOutgoingTransition(earlier.transition);
        clip->SetIncomingTransition(earlier.transition);
        return;
    }
    pending.insert(transition->FromObject(), {clip, transition, PendingTransition::WaitsForPrevious});
}

void PlaceOutgoing(const SequenceObjectPtr& clip, const TransitionPtr& transition,
                   PendingTransitions& pending) {
    if (transition->ToObject().IsNull()) {
        clip->SetOutgoingTransition(transition);
        return;
    }
    PendingTransition later;
    if (TakePending(pending, clip->ID(), PendingTransition::WaitsForPrevious, later)) {
        later.transition->SetFromObject(clip->ID());
        later.transition->SetToObject(later.clip->ID());
        later.clip->SetIncomingTransition(later.transition);
        clip->SetOutgoingTransition(later.transition);
        return;
    }
    pending.insert(transition->ToObject(), {clip, transition, PendingTransition::WaitsForNext});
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
        f.trackIndex > quint32(std::numeric_limits<int>::max()) ||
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
        PlaceIncoming(made, in, pending);
    if (out)
        PlaceOutgoing(made, out, pending);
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
    const TransitionPtr in = source->IncomingTransition();
    const TransitionPtr out = source->OutgoingTransition();
    if (in && !in->FromObject().IsNull()) {
        PendingTransition earlier;
        if (TakePending(pending, source->ID(), PendingTransition::WaitsForNext, earlier)) {
            copy->SetIncomingTransition(earlier.transition);
            earlier.transition->SetToObject(copy->ID());
            earlier.clip->SetOutgoingTransition(earlier.transition);
            earlier.transition->SetFromObject(earlier.clip->ID());
        } else {
            // A copy made in place (the source itself) must not keep the source's transition into
            // a clip that may never come.
            if (copy->IncomingTransition() == in)
                copy->ClearIncomingTransition();
            if (const TransitionPtr waiting = project::Transition::Copy(in))
                pending.insert(in->FromObject(), {copy, waiting, PendingTransition::WaitsForPrevious});
        }
    }
    if (out && !out->ToObject().IsNull()) {
        PendingTransition later;
        if (TakePending(pending, source->ID(), PendingTransition::WaitsForPrevious, later)) {
            copy->SetOutgoingTransition(later.transition);
            later.transition->SetFromObject(copy->ID());
            later.clip->SetIncomingTransition(later.transition);
            later.transition->SetToObject(later.clip->ID());
        } else {
            if (copy->OutgoingTransition() == out)
                copy->ClearOutgoingTransition();
            if (const TransitionPtr waiting = project::Transition::Copy(out))
                pending.insert(out->ToObject(), {copy, waiting, PendingTransition::WaitsForNext});
        }
    }
}

} // namespace oxel::ui::sequence::SequenceTools
