#pragma once
// Moves the "position" of every layer of the model's selection by one or ten units per press of a
// move key, live, and records the whole move as one undo step "Move Layer(s)" when the key is
// released. The composition actions make one on the first move key press and call Commit on the
// release; a mover destroyed without a commit commits then. Layers that leave the shot while the
// key is held are passed over.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/matl/KtPoint.h>

#include <QHash>
#include <QList>

namespace oxel::ui::composition {

class LayerMover {
public:
    // The direction codes the move actions carry. Any other code moves left by one unit.
    enum Direction : int {
        MoveLeft = 1000,
        MoveRight = 1001,
        MoveUp = 1002,
        MoveDown = 1003,
        MoveLeftFar = 2000, // ten units
        MoveRightFar = 2001,
        MoveUpFar = 2002,
        MoveDownFar = 2003,
    };

    static kcore::matl::KtVector3_32f Offset(int code);

    LORVEX_APP_API explicit LayerMover(const CompositionModelPtr& model);
    // Commits when Commit has not run; never throws (a failure is logged).
    LORVEX_APP_API ~LayerMover() noexcept;
    LORVEX_APP_API LayerMover(const LayerMover&) = delete;
    LayerMover& operator=(const LayerMover&) = delete;

    LORVEX_APP_API void Move(int code);
    // Records the move as one undo step; later calls do nothing.
    LORVEX_APP_API void Commit();

    QList<kcore::KtID> LayerIds() const { return m_layers; }

private:
    bool Holds(const kcore::KtID& layer) const;

    CompositionModelPtr m_model;
    QList<kcore::KtID> m_layers; // in the order they were collected
    QHash<kcore::KtID, kcore::matl::KtPoint3_32f> m_startPositions;
    QHash<kcore::KtID, int> m_moveTimes;                // the layer time of each layer's first move
    QHash<kcore::KtID, kcore::KtID> m_createdKeyFrames; // a key frame the mover added to "position"
    bool m_committed = false;
};

} // namespace oxel::ui::composition
