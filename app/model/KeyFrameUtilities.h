#pragma once
// The automatic Bezier handles of "Smooth", "Smooth In" and "Smooth Out" key frames, set from the
// distance to their neighbours, and the frame-grid tests that let key-frame navigation step over
// key frames lying between two frames.

#include <settings/LorvexAppApi.h>

#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

namespace oxel::ui::common {

class KeyFrameUtilities {
public:
    // Every key frame of the list, in list order, with its two neighbours.
    LORVEX_APP_API static void RecalculateAutoControlPoints(project::KeyFrameList& list);
    // Types 1 and 2 keep their points; 3 and 4 get the incoming point (min(0.33 × (previous − t), 0),
    // 0), 3 and 5 the outgoing point (max(0.33 × (next − t), 0), 0); a missing neighbour gives (0, 0).
    LORVEX_APP_API static void RecalculateControlPoints(project::KeyFrame& keyFrame,
                                                        const project::KeyFrameList& list);
    // The key frame, then its previous and its next key frame.
    LORVEX_APP_API static void RecalculateControlPointsAround(project::KeyFrame& keyFrame,
                                                              project::KeyFrameList& list);
    // The same on a property of the document, written through its manager so that the writes count
    // as changes of the property. An identifier the property does not hold changes nothing.
    LORVEX_APP_API static void RecalculateAutoControlPoints(project::PropertyManager& manager,
                                                            const char* key);
    LORVEX_APP_API static void RecalculateControlPointsAround(project::PropertyManager& manager,
                                                              const char* key, const kcore::KtID& keyFrame);

    // True when neither the frame boundary below nor the one above the time, truncated to whole
    // milliseconds, is the key frame's time.
    LORVEX_APP_API static bool KeyFrameOffFrameGrid(const project::KeyFrame& keyFrame, double frameRate);
    // The first key frame after (before) time that lies on the frame grid; null when none does.
    LORVEX_APP_API static const project::KeyFrame* NextKeyFrameOnGrid(const project::KeyFrameList& list,
                                                                      int time, double frameRate);
    LORVEX_APP_API static const project::KeyFrame* PreviousKeyFrameOnGrid(const project::KeyFrameList& list,
                                                                          int time, double frameRate);
};

} // namespace oxel::ui::common
