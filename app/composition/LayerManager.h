#pragma once
// The edits made by dragging layer bars in the layer timeline: the start edge, the end edge or the
// whole bar, applied to every selected layer together with their offsets kept. Before a drag it
// works out how far the edge or bar may go (no layer leaves the shot, none gets shorter than one
// frame, none reaches beyond the frames of its media or composite-shot source); live steps change
// the layers and notify; the release records one undo step.
//
// The handlers the bars call never throw: a failure is logged and the gesture abandoned.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <QHash>
#include <QList>

#include <utility>

namespace oxel::ui::composition {

class LayerTimelineHost;

class LayerManager {
public:
    enum EditMode : int { EditNone = 1000, EditStart = 1001, EditEnd = 1002, EditMove = 1003 };
    // The handle kinds of the timeline kit.
    enum Handle : int { HandleStart = 1000, HandleBody = 1002, HandleEnd = 1003 };

    LORVEX_APP_API explicit LayerManager(LayerTimelineHost& view);
    LORVEX_APP_API virtual ~LayerManager();

    LORVEX_APP_API void BeginDrag(const project::LayerPtr& layer, int handle);
    // Hides the snap marks and ends the drag: the edit mode goes back to none, and where no commit
    // ran the key-frame manager forgets the drag's shift start times.
    LORVEX_APP_API void EndDrag(const project::LayerPtr& layer, int handle);

    LORVEX_APP_API void ResizeStart(const project::LayerPtr& layer, int newStart, int dragStart, int mode);
    LORVEX_APP_API void CommitResizeStart(const project::LayerPtr& layer, int newStart, int dragStart,
                                          int dragSourceStart);
    LORVEX_APP_API void ResizeEnd(const project::LayerPtr& layer, int newEnd, int mode);
    LORVEX_APP_API void CommitResizeEnd(const project::LayerPtr& layer, int newEnd, int dragEnd);
    LORVEX_APP_API void Move(const project::LayerPtr& layer, int newStart, int mode);
    LORVEX_APP_API void CommitMove(const project::LayerPtr& layer, int newStart, int dragStart);

    int FramesBefore() const { return m_range.first; }
    int FramesAfter() const { return m_range.second; }
    int EditModeValue() const { return m_editMode; }
    const QList<kcore::KtID>& SelectedLayerIds() const { return m_selected; }
    std::pair<int, int> SelectionSpan() const { return m_span; }

private:
    enum class Commit { Start, End, Move };
    CompositionModelPtr Model() const;
    void Reset();
    void Abandon();
    void Prepare(const project::LayerPtr& layer, int handle);
    // The dragged layer first, then every other selected layer with its offset.
    QList<std::pair<project::LayerPtr, int>> Targets(const project::LayerPtr& layer) const;
    void LiveStart(const project::LayerPtr& layer, int newStart, int dragStart, int mode);
    void Record(Commit kind, const project::LayerPtr& layer, int newValue, int oldValue, int dragSourceStart);

    LayerTimelineHost& m_view;
    QList<kcore::KtID> m_selected;
    QHash<kcore::KtID, int> m_offsets;
    int m_frameCount = 0;
    double m_frameRate = 0.0;
    std::pair<int, int> m_range{0, 0};
    int m_editMode = EditNone;
    std::pair<int, int> m_span{0, 0};
    bool m_committed = false;
    struct Saved {
        int start;
        int end;
        int sourceStart;
    };
    QHash<kcore::KtID, Saved> m_saved; // every moving layer as the drag found it
};

} // namespace oxel::ui::composition
