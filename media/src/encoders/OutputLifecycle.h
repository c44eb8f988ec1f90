#pragma once
// The states every encoder and writer goes through: created -> initialised -> finished. Finishing is
// final: a finished object refuses Stop and Abort with 25 (ahead of the "not initialised" 23,
// since finishing clears the initialised flag).

#include <media/KtEncoderTypes.h>
#include <media/KtMediaResult.h>

namespace kstw::media {

struct OutputLifecycle {
    bool initialised = false;
    bool finished = false;

    // 0 when Stop or Abort may go ahead, else its refusal.
    int CanFinish() const {
        if (finished)
            return kMediaAlreadyFinished;
        return initialised ? kMediaOk : kMediaNotInitialised;
    }
    void MarkFinished() {
        finished = true;
        initialised = false;
    }
};

// Whether Stop or Abort may go ahead on an object whose state may be missing (its private record
// could not be made): 0, or 23 / 25.
inline int CanFinish(const OutputLifecycle* state) {
    return state != nullptr ? state->CanFinish() : kMediaNotInitialised;
}

// What a writer checks of an encoder it is given: 0; 23 the writer is not initialised; 7 no
// encoder; 30 an encoder made for another writer.
template <typename Encoder>
int CheckEncoder(const OutputLifecycle* writer, Encoder* encoder, MuxerType wanted) {
    if (writer == nullptr || !writer->initialised)
        return kMediaNotInitialised;
    if (encoder == nullptr)
        return kMediaInvalidArgument;
    return encoder->SupportedMuxer() == wanted ? kMediaOk : kMediaWrongEncoderKind;
}

} // namespace kstw::media
