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

    // The checks of an encoder whose record may be missing (it could not be made): Initialize's,
    // 0, 20 or 24; those of a push, 0 or 23.
    static int CanInitialize(const AVIEncoderState* s) {
        if (s == nullptr)
            return kMediaSettingsRefused;
        return s->state.initialised ? kMediaAlreadyInitialised : kMediaOk;
    }
    static int CanPush(const AVIEncoderState* s) {
        return s != nullptr && s->state.initialised ? kMediaOk : kMediaNotInitialised;
    }

    // Stop and Abort alike: the file is the writer's to finish.
    static int Finish(AVIEncoderState* s) {
        if (const int refused = CanFinish(s != nullptr ? &s->state : nullptr))
            return refused;
        s->state.MarkFinished();
        return kMediaOk;
    }
};

} // namespace kstw::media
