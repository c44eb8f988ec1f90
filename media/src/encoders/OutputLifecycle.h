#pragma once
// The states every encoder and writer goes through: created -> initialised -> finished. Finishing is
// final: a finished object refuses Stop and Abort with 25 (ahead of the "not initialised" 23,
// since finishing clears the initialised flag).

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

} // namespace kstw::media
