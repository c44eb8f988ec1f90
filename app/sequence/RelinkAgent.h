#pragma once
// Links again the clips that one edit copied or cut into pieces: an edit that copies or cuts
// linked clips reports each copy and piece to an agent it keeps for the edit's duration, and when
// the edit is done (Finish, before its transaction closes) the agent pairs the visual and audio
// copies and pieces and links each pair with its own undoable link command. Only clips that lie on
// tracks are linked, and a cut clip whose partner the model no longer holds keeps its pieces
// unlinked. GUI thread only.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractSequenceObject.h>

#include <memory>

namespace oxel::ui::sequence {

class RelinkAgent {
public:
    LORVEX_APP_API explicit RelinkAgent(const SequenceModelPtr& model);
    // Finishes when Finish was not called, except while an exception unwinds the edit: a failed
    // edit gets no links. Never throws.
    LORVEX_APP_API virtual ~RelinkAgent();
    LORVEX_APP_API RelinkAgent(const RelinkAgent&) = delete;
    RelinkAgent& operator=(const RelinkAgent&) = delete;

    // The copy of the object of that identifier, and the copy of that object's linked partner:
    // the two copies are linked.
    LORVEX_APP_API void SetCopy(const kcore::KtID& copied, const project::SequenceObjectPtr& copy);
    LORVEX_APP_API void SetLinkedCopy(const kcore::KtID& copied, const project::SequenceObjectPtr& copy);
    // A drag that copies clips reports one group of them here and then the other group through
    // AddLinkedCopy, not knowing which clips form pairs; a clip whose partner is not copied stays
    // alone.
    LORVEX_APP_API void AddCopy(const project::SequenceObjectPtr& copied,
                                const project::SequenceObjectPtr& copy);
    LORVEX_APP_API void AddLinkedCopy(const project::SequenceObjectPtr& copied,
                                      const project::SequenceObjectPtr& copy);
    // piece was cut from object (itself perhaps a piece cut earlier in the same edit).
    LORVEX_APP_API void AddPiece(const project::SequenceObjectPtr& object,
                                 const project::SequenceObjectPtr& piece);

    // The names the timeline's edits use for the same reports.
    LORVEX_APP_API void AddVisual(const kcore::KtID& key, const project::SequenceObjectPtr& copy) {
        SetCopy(key, copy);
    }
    void AddAudio(const kcore::KtID& key, const project::SequenceObjectPtr& copy) {
        SetLinkedCopy(key, copy);
    }
    void AddSplit(const project::SequenceObjectPtr& object, const project::SequenceObjectPtr& piece) {
        AddPiece(object, piece);
    }

    // Links the copies, then the pieces; once only.
    LORVEX_APP_API void Finish();
    bool IsFinished() const;

private:
    void RelinkCopies();
    void RelinkPieces();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::sequence
