/*
 * Passes a request for unconverted planes to the stream's FramePlanesReader side, found by
 * dynamic_cast; a stream without one yields kMediaUnsupported and planes stays untouched.
 */
#include <media/KtFramePlanes.h>

#include "core/FramePlanesReader.h"

#include <media/KtMediaResult.h>

namespace kstw::media {

int KtMediaGetFramePlanes(KtAbstractVideoStream& stream, int frame, KtFramePlanes& planes, int alpha) {
    if (auto* reader = dynamic_cast<FramePlanesReader*>(&stream))
        return reader->GetFramePlanes(frame, planes, alpha);
    return kMediaUnsupported;
}

} // namespace kstw::media
