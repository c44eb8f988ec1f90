#pragma once
// The arrow-key nudge of the selected visual clips: each Nudge moves them live (intermediate
// notifications, no undo step), and when the agent goes, after the key is released, all the
// movement since it was made becomes one undo step, "Move Object(s)". The clips are the visual
// clips selected when the agent was made; one the model no longer holds is passed over.

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtPoint.h>

#include <QList>

#include <utility>

namespace oxel::ui::sequence {

class MoveObjectAgent {
public:
    // The move codes of the arrow keys: 1000 left, 1001 right, 1002 up, 1003 down; 2000 to 2003 the
    // same ten times as far. Clip positions count up the frame.
    enum MoveCode : int {
        MoveLeft = 1000,
        MoveRight = 1001,
        MoveUp = 1002,
        MoveDown = 1003,
        MoveLeftFar = 2000,
        MoveRightFar = 2001,
        MoveUpFar = 2002,
        MoveDownFar = 2003,
    };

    LORVEX_APP_API explicit MoveObjectAgent(const SequenceModelPtr& model);
    // Records the undo step; never throws.
    LORVEX_APP_API ~MoveObjectAgent();
    LORVEX_APP_API MoveObjectAgent(const MoveObjectAgent&) = delete;
    MoveObjectAgent& operator=(const MoveObjectAgent&) = delete;

    // Any other code moves left by one.
    LORVEX_APP_API void Nudge(int code);

private:
    void Commit();

    SequenceModelPtr m_model;
    QList<std::pair<kcore::KtID, kcore::matl::KtPoint2_32f>> m_startPositions;
};

} // namespace oxel::ui::sequence
