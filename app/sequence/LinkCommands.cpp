/*
 * Ties a visual and an audio clip together by storing each one's identifier in the other, or
 * clears both, as an undoable step. Linking and unlinking share one body; the unlinking command
 * swaps which of the two runs on Apply and which on Revert. Both clips are written before either
 * change is announced, so a listener finds both sides done.
 */
#include <sequence/LinkCommands.h>

#include <model/SequenceMetaTypes.h>

namespace oxel::ui::sequence {

LinkObjectCmd::LinkObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& a,
                             const project::SequenceObjectPtr& b, QUndoCommand* parent)
    : LinkObjectCmd(model, a, b, QT_TRANSLATE_NOOP("AbstractCommand", "Link Objects ('%1' and '%2')"),
                    parent) {}

// The pair must hold one clip of each type, in either order. With the audio clip as a and the
// visual one as b, the first test fails and picks b, the second fails and picks a.
LinkObjectCmd::LinkObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& a,
                             const project::SequenceObjectPtr& b, const char* text, QUndoCommand* parent)
    : SequenceModelCmd(model, parent), m_visual(a->Type() == project::ObjectType_Visual ? a : b),
      m_audio(b->Type() == project::ObjectType_Audio ? b : a) {
    // The two-argument arg() fills both places in one pass, so a clip name that contains %2 is
    // left as it is.
    setText(
        tr(text).arg(QString::fromStdWString(m_visual->Name()), QString::fromStdWString(m_audio->Name())));
}

LinkObjectCmd::~LinkObjectCmd() = default;

void LinkObjectCmd::Notify() {
    Model()->NotifyDataChanged(common::DataTypeVisualObject, m_visual->ID(),
                               common::DataFieldVisualObjectLink, 1, QVariant());
    Model()->NotifyDataChanged(common::DataTypeAudioObject, m_audio->ID(), common::DataFieldAudioObjectLink,
                               1, QVariant());
}

void LinkObjectCmd::Link() {
    m_visual->SetLinkedObjectID(m_audio->ID());
    m_audio->SetLinkedObjectID(m_visual->ID());
    Notify();
}

void LinkObjectCmd::Unlink() {
    m_visual->ClearLinkedObject();
    m_audio->ClearLinkedObject();
    Notify();
}

void LinkObjectCmd::Apply() {
    Link();
}

void LinkObjectCmd::Revert() {
    Unlink();
}

UnlinkObjectCmd::UnlinkObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& a,
                                 const project::SequenceObjectPtr& b, QUndoCommand* parent)
    : LinkObjectCmd(model, a, b, QT_TRANSLATE_NOOP("AbstractCommand", "Unlink Objects ('%1' and '%2')"),
                    parent) {}

UnlinkObjectCmd::~UnlinkObjectCmd() = default;

void UnlinkObjectCmd::Apply() {
    Unlink();
}

void UnlinkObjectCmd::Revert() {
    Link();
}

} // namespace oxel::ui::sequence
