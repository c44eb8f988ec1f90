#pragma once
// What a stream whose reader converts decoded pictures itself offers KtMediaGetFrameInto: its frame
// written into any target in that one conversion.

#include <media/KtFrameTarget.h>

namespace kstw::media {

class FrameTargetReader {
public:
    virtual ~FrameTargetReader() = default;
    // As GetFrame, into target (checked by the caller: pixels, stride).
    virtual int GetFrameInto(int frame, const KtFrameTarget& target, int alpha) = 0;
};

} // namespace kstw::media
