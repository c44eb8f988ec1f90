#pragma once
// Linking a visual clip with the audio clip of the same media, and undoing that: each clip keeps
// the other's identifier, so that the timeline selects, moves and trims the two together. The two
// clips may be given in either order; the command sorts them into the visual and the audio role.

#include <sequence/SequenceModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractSequenceObject.h>

namespace oxel::ui::sequence {

class LinkObjectCmd : public SequenceModelCmd {
public:
    LORVEX_APP_API LinkObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& a,
                                 const project::SequenceObjectPtr& b, QUndoCommand* parent = nullptr);
    ~LinkObjectCmd() override;

    const project::SequenceObjectPtr& Visual() const { return m_visual; }
    const project::SequenceObjectPtr& Audio() const { return m_audio; }

protected:
    void Apply() override;
    void Revert() override;

    // Kept for the unlinking command, which is this one run backwards.
    LORVEX_APP_API LinkObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& a,
                                 const project::SequenceObjectPtr& b, const char* text, QUndoCommand* parent);
    void Link();
    void Unlink();

private:
    void Notify();

    project::SequenceObjectPtr m_visual;
    project::SequenceObjectPtr m_audio;
};

class UnlinkObjectCmd : public LinkObjectCmd {
public:
    LORVEX_APP_API UnlinkObjectCmd(const SequenceModelPtr& model, const project::SequenceObjectPtr& a,
                                   const project::SequenceObjectPtr& b, QUndoCommand* parent = nullptr);
    ~UnlinkObjectCmd() override;

protected:
    void Apply() override;
    void Revert() override;
};

} // namespace oxel::ui::sequence
