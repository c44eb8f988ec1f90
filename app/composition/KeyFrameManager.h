#pragma once
// The key-frame edits of the layer timeline of a composite shot: dragging the selected key frames
// in time (together, or with Alt their spacing scaled around the key frame at the other end of the
// selection), their interpolation type, switching key frames at the playhead, stepping the
// playhead to the previous or next key frame of the selected properties, and the shift of a
// layer's key frames while its start edge is dragged. Live steps write the project and notify;
// a release records one undo step.
//
// The drag handlers and the slots never throw: a failure is logged, the gesture abandoned and the
// key frames put back where the drag found them.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

class QAction;

namespace oxel::ui::composition {

class LayerTimelineHost;

class KeyFrameManager : public QObject {
    Q_OBJECT

public:
    enum EditMode : int { EditNone = 1000, EditMoving = 1001, EditScaling = 1002 };
    enum ScaleSide : int { SideNone = 1000, SidePivotFirst = 1001, SidePivotLast = 1002 };
    using ModifierQuery = std::function<Qt::KeyboardModifiers()>;

    LORVEX_APP_API explicit KeyFrameManager(LayerTimelineHost& view);
    LORVEX_APP_API ~KeyFrameManager() override;

    // Where the Alt key is read; the application's keyboard state unless set.
    LORVEX_APP_API void SetModifierQuery(ModifierQuery query);

    // A key-frame icon was pressed. A key frame that is not among the selected key frames of a
    // selected property row leaves the manager idle.
    LORVEX_APP_API void BeginDrag(const kcore::KtID& keyFrame, const common::TreeItemPtr& item);
    int FramesBefore() const { return m_framesBefore; }
    int FramesAfter() const { return m_framesAfter; }
    LORVEX_APP_API void Drag(const kcore::KtID& keyFrame, const common::TreeItemPtr& item, int frame,
                             int pressFrame, int mode);
    LORVEX_APP_API void CommitDrag(const kcore::KtID& keyFrame, const common::TreeItemPtr& item, int frame,
                                   int pressFrame);

    // The layer manager's live shift of every key frame of the layer and of the objects it holds
    // that have a row, measured from where each stood at its first shift, and its recording.
    LORVEX_APP_API void ShiftLayerKeyFrames(const project::LayerPtr& layer, int offsetMs);
    LORVEX_APP_API void CommitLayerKeyFrameShift(const project::LayerPtr& layer, int offsetMs);
    // Forgets where shifted key frames started (a drag that ended without a commit).
    void ClearShiftStartTimes();

    // Types 1 to 6; any other value changes nothing.
    LORVEX_APP_API void SetKeyFrameType(int type);
    LORVEX_APP_API void Navigate(bool forwards);

    int EditModeValue() const { return m_editMode; }
    int ScaleSideValue() const { return m_scaleSide; }

    // Every object of the layer whose key frames the layer timeline shows, the layer first.
    struct Walked {
        DataType type;
        QVariant object;
        kcore::KtID id;
    };
    static std::vector<Walked> WalkLayer(const project::LayerPtr& layer);

public slots:
    LORVEX_APP_API void SlotSetKeyFrameType(QAction* action);
    LORVEX_APP_API void SlotToggleKeyFrames();
    LORVEX_APP_API void SlotNavigatePrevKeyFrame();
    LORVEX_APP_API void SlotNavigateNextKeyFrame();

private:
    struct Entry {
        common::TreeItemPtr row;
        common::TreeItemPtr objectRow;
        int layerStart = 0;
        int time = 0;
        int offset = 0;
        double fraction = 1.0;
    };

    CompositionModelPtr Model() const;
    void BuildCache();
    void FindPivot();
    int CompositionTime(const kcore::KtID& keyFrame, int time) const;
    int CurrentTime(const kcore::KtID& keyFrame) const;
    void MoveKeyFrame(const kcore::KtID& keyFrame, int time, int mode);
    void RestoreCachedTimes();
    void ResolveCollisions(const common::TreeItemPtr& row);
    void Reset();
    void Shift(const project::LayerPtr& layer, int offsetMs, bool commit);

    LayerTimelineHost& m_view;
    ModifierQuery m_modifiers;
    int m_editMode = EditNone;
    int m_scaleSide = SideNone;
    int m_layerStart = 0;
    int m_frameCount = 0;
    double m_frameRate = 0.0;
    kcore::KtID m_clicked;
    kcore::KtID m_pivot;
    QHash<kcore::KtID, Entry> m_cache;
    QList<kcore::KtID> m_order; // the cached key frames in selection order
    QList<kcore::KtID> m_scaleOrder;
    int m_framesBefore = 0;
    int m_framesAfter = 0;
    int m_pivotDistance = 0;
    QHash<kcore::KtID, int> m_shiftStartTimes;
};

} // namespace oxel::ui::composition
