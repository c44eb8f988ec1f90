#pragma once
// The snap search of the timelines: for a dragged position it finds the nearest point of interest
// (the ends of the timeline, the edges of clips or layers, the in and out points, the playhead)
// within ten screen pixels at the current zoom, and tells which kinds of point lie there. The
// editor sequence and a composite shot each have their search; the edge searches are public for the
// timelines that look only for edges. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <project/AbstractLayer.h>
#include <project/AbstractSequenceObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QList>

#include <cstdint>

namespace oxel::ui::common {

// A set of SnapFlag bits; 0 means nothing was found.
using SnapFlags = std::int32_t;

enum SnapFlag : std::int32_t {
    SnapTimelineStart = 1,  // frame 0
    SnapTimelineEnd = 2,    // the frame count
    SnapSequenceObject = 4, // the start or end of a clip (editor sequence only)
    SnapLayer = 8,          // the start or end of a layer (composite shot only)
    SnapCurrentTime = 16,
    SnapInPoint = 32,
    SnapOutPoint = 64,
};

// The snap distance in frames for a view showing unitsPerPixel scene units per screen pixel: ten
// pixels, truncated, converted at 40 units per frame and bounded to 1 ... 500.
LORVEX_APP_API int SnapDistance(double unitsPerPixel);

// Whether frame lies strictly nearer to position than half the window's width.
LORVEX_APP_API bool IsWithinSnapDistance(int windowStart, int position, int windowEnd, int frame);

// Each writes snappedFrame only when it finds something, and appends to the list (never clears it)
// the clips or layers whose edge lies nearest, even when a point of another kind is nearer still;
// the flags tell whether the edge takes part. Of candidates at equal distance, the one examined
// last gives the frame and the flags of all of them are united.
LORVEX_APP_API SnapFlags FindSequenceSnap(const project::EditorSequencePtr& sequence, double unitsPerPixel,
                                          int position, int& snappedFrame,
                                          QList<project::SequenceObjectPtr>& objects);
LORVEX_APP_API SnapFlags FindCompositionSnap(const project::CompositionAssetPtr& composition,
                                             double unitsPerPixel, int position, int& snappedFrame,
                                             QList<project::LayerPtr>& layers,
                                             const QList<kcore::KtID>& excludedLayers);

LORVEX_APP_API bool FindSequenceObjectSnap(const project::EditorSequencePtr& sequence, int windowStart,
                                           int position, int windowEnd, int& snappedFrame,
                                           QList<project::SequenceObjectPtr>& objects);
// Leaves out the layers named in excludedLayers (the ones being dragged).
LORVEX_APP_API bool FindLayerSnap(const project::CompositionAssetPtr& composition, int windowStart,
                                  int position, int windowEnd, int& snappedFrame,
                                  QList<project::LayerPtr>& layers, const QList<kcore::KtID>& excludedLayers);

} // namespace oxel::ui::common
