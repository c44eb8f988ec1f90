/*
 * Builds sleeping and waking from the reader's own Open and Close over the shared state.
 */
#include "core/MediaFileBase.h"

#include "core/StreamFinder.h"

namespace kstw::media {

KtMediaStreamPtr MediaFileBase::FindStream(int type) const {
    return kstw::media::FindStream(streams_, type);
}

void MediaFileBase::Sleep() {
    if (sleeping_)
        return;
    // Comes before the mark is set, because a Close that calls ResetState clears it.
    Close();
    sleeping_ = true;
}

int MediaFileBase::Wake() {
    if (!sleeping_)
        return kMediaNotSleeping;
    Open();
    // Cleared also when Open reports failure through the status.
    sleeping_ = false;
    return status_;
}

void MediaFileBase::ResetState() {
    streams_.clear();
    sleeping_ = false;
    status_ = kMediaClosed;
}

} // namespace kstw::media
