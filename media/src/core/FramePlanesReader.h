#pragma once
// What a stream whose reader can hand its decoded pictures unconverted offers
// KtMediaGetFramePlanes.

#include <media/KtFramePlanes.h>

namespace kstw::media {

class FramePlanesReader {
public:
    virtual ~FramePlanesReader() = default;
    virtual int GetFramePlanes(int frame, KtFramePlanes& planes, int alpha) = 0;
};

} // namespace kstw::media
