#pragma once
// What the three AVI encoders share: the writer's multiplexer they write through (borrowed from
// the writer, which finishes the file) and their one finishing routine, which only marks them done.

#include "avimux/AVIMuxer.h"
#include "encoders/OutputLifecycle.h"

#include <media/KtMediaFileWriterAVI.h>

namespace kstw::media {

struct AVIEncoderState {
    OutputLifecycle state;
    AVIMuxer* muxer = nullptr;

    static AVIMuxer* MuxerOf(KtMediaFileWriterAVI* writer) {
        return writer != nullptr ? static_cast<AVIMuxer*>(writer->Muxer()) : nullptr;
    }

    // Stop and Abort alike: the file is the writer's to finish.
    int Finish() {
        if (const int refused = state.CanFinish())
            return refused;
        state.MarkFinished();
        return kMediaOk;
    }
};

} // namespace kstw::media
