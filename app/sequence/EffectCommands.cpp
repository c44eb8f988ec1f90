/*
 * Carries out edits of a clip's effect list as undoable steps. Each command fixes its clips,
 * effect and indices when it is built, and Apply and Revert then use them in opposite directions.
 * The effect list, the effect's parent identifiers and the model's notifications change together,
 * in an order that lets listeners read the clip from the effect on insertion and on removal alike.
 * Moves and removals finish their look-ups in a small helper struct before the command itself is
 * constructed.
 */
#include <sequence/EffectCommands.h>

#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractPlugin.h>

#include <stdexcept>

namespace oxel::ui::sequence {

namespace {

QString NameOf(const project::EffectInstancePtr& effect) {
    return QString::fromStdWString(effect->Name());
}

// Gives the effect's position in the clip's own list. An effect the clip does not hold ends in
// std::logic_error with the caller's text.
int IndexIn(const project::SequenceObjectPtr& clip, const project::EffectInstancePtr& effect,
            const char* error) {
    std::size_t index = 0;
    if (!clip->Effects().IndexOf(effect, index))
        throw std::logic_error(error);
    return int(index);
}

} // namespace

// --- insertion -----------------------------------------------------------------------------------

InsertEffectCmd::InsertEffectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                                 const project::EffectInstancePtr& effect, int index, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_clip(clip), m_effect(effect), m_index(index) {
    setText(tr("Insert Effect ('%1')").arg(NameOf(effect)));
}

InsertEffectCmd::~InsertEffectCmd() = default;

void InsertEffectCmd::Apply() {
    m_clip->InsertEffect(std::size_t(m_index), m_effect);
    // The parent is set before the notification, so listeners find the effect already tied to its
    // clip and sequence.
    m_effect->SetParent(m_clip->ID(), m_clip->ParentSequenceID());
    Model()->NotifyInserted(EffectObjectType(m_effect), m_effect->ID(), QVariant::fromValue(m_effect));
}

void InsertEffectCmd::Revert() {
    m_clip->RemoveEffect(m_effect);
    Model()->NotifyRemoved(EffectObjectType(m_effect), m_effect->ID(), QVariant::fromValue(m_effect));
    // Cleared last: the notification above still goes out with the effect naming its clip.
    m_effect->ClearParent();
}

// --- moves ---------------------------------------------------------------------------------------

struct MoveEffectCmd::Source {
    project::EffectInstancePtr effect;
    project::SequenceObjectPtr clip;
    int index;
    Source(const SequenceModelPtr& model, const project::EffectInstancePtr& e)
        : effect(e), clip(model->GetSequenceObject(e->ParentID())),
          index(IndexIn(clip, e, "Source index invalid")) {}
};

// Source is built while the arguments of the delegated call are evaluated, so a failed look-up
// throws before the base class is constructed with the parent.
MoveEffectCmd::MoveEffectCmd(const SequenceModelPtr& model, const project::EffectInstancePtr& effect,
                             const project::SequenceObjectPtr& targetClip, int targetIndex,
                             QUndoCommand* parent)
    : MoveEffectCmd(model, Source(model, effect), targetClip, targetIndex, parent) {}

MoveEffectCmd::MoveEffectCmd(const SequenceModelPtr& model, const Source& source,
                             const project::SequenceObjectPtr& targetClip, int targetIndex,
                             QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_effect(source.effect), m_sourceClip(source.clip),
      m_sourceIndex(source.index), m_targetClip(targetClip), m_targetIndex(targetIndex) {
    setText(tr("Move Effect ('%1')").arg(NameOf(m_effect)));
}

MoveEffectCmd::~MoveEffectCmd() = default;

// Serves both directions, with Revert swapping the ends. The removal comes first because the
// target index counts without the effect: in A, B, C, moving A from 0 to 2 leaves B, C and then
// gives B, C, A; the way back takes out position 2 and puts A in at 0.
void MoveEffectCmd::Move(const project::SequenceObjectPtr& from, int fromIndex,
                         const project::SequenceObjectPtr& to, int toIndex) {
    from->RemoveEffectAt(std::size_t(fromIndex));
    to->InsertEffect(std::size_t(toIndex), m_effect);
    m_effect->SetParent(to->ID(), to->ParentSequenceID());
    const project::AbstractPluginPtr plugin = m_effect->Plugin();
    // An effect with no plug-in, or with one of another type, is moved without a notification.
    if (plugin && (plugin->Type() == project::AbstractPlugin::TypeVideoEffect ||
                   plugin->Type() == project::AbstractPlugin::TypeAudioEffect))
        Model()->NotifyDataChanged(EffectObjectType(m_effect), m_effect->ID(), common::DataFieldEffectIndex,
                                   1, QVariant());
}

void MoveEffectCmd::Apply() {
    Move(m_sourceClip, m_sourceIndex, m_targetClip, m_targetIndex);
}

void MoveEffectCmd::Revert() {
    Move(m_targetClip, m_targetIndex, m_sourceClip, m_sourceIndex);
}

// --- removal -------------------------------------------------------------------------------------

struct RemoveEffectCmd::Found {
    project::EffectInstancePtr effect;
    project::SequenceObjectPtr clip;
    int index;
    // The effect has to be declared first, because its parent identifier leads to the clip, and
    // the clip to the index.
    Found(const SequenceModelPtr& model, const kcore::KtID& id)
        : effect(model->GetEffect(id)), clip(model->GetSequenceObject(effect->ParentID())),
          index(IndexIn(clip, effect, "Index invalid")) {}
};

RemoveEffectCmd::RemoveEffectCmd(const SequenceModelPtr& model, const kcore::KtID& effect,
                                 QUndoCommand* parent)
    : RemoveEffectCmd(model, Found(model, effect), parent) {}

RemoveEffectCmd::RemoveEffectCmd(const SequenceModelPtr& model, const Found& found, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_effect(found.effect), m_clip(found.clip), m_index(found.index) {
    setText(tr("Remove Effect ('%1')").arg(NameOf(m_effect)));
}

RemoveEffectCmd::~RemoveEffectCmd() = default;

void RemoveEffectCmd::Apply() {
    m_clip->RemoveEffect(m_effect);
    Model()->NotifyRemoved(EffectObjectType(m_effect), m_effect->ID(), QVariant::fromValue(m_effect));
    m_effect->ClearParent();
}

void RemoveEffectCmd::Revert() {
    // The index recorded at construction fits again, because undo runs on the list as it was right
    // after the removal.
    m_clip->InsertEffect(std::size_t(m_index), m_effect);
    m_effect->SetParent(m_clip->ID(), m_clip->ParentSequenceID());
    Model()->NotifyInserted(EffectObjectType(m_effect), m_effect->ID(), QVariant::fromValue(m_effect));
}

} // namespace oxel::ui::sequence
