#pragma once
// What the two MP4 encoders share: a codec-layer encoder writing into the FIFO whose reading side
// the MP4 writer takes, and the rules of starting and finishing them.

#include "encoders/OutputLifecycle.h"
#include "streams/FifoStream.h"

#include <memory>

namespace kstw::media {

template <typename Encoder> struct FifoEncoder {
    OutputLifecycle state;
    std::unique_ptr<Encoder> encoder;
    std::unique_ptr<FifoStream> fifo;

    // An initialised encoder that was not finished loses what it holds.
    ~FifoEncoder() {
        if (state.initialised)
            Finish(true, kMediaOk);
    }

    // Makes the FIFO and initialises the encoder made from the settings (null when that failed)
    // with its writing side. 0 or 29; nothing is kept after a failure.
    int Start(std::unique_ptr<Encoder> made) {
        if (!made)
            return kMediaEncoderCreateFailed;
        auto queue = FifoStream::Create();
        if (!queue || made->Init(queue->WritingSide()) != 0)
            return kMediaEncoderCreateFailed;
        encoder = std::move(made);
        fifo = std::move(queue);
        state.initialised = true;
        return kMediaOk;
    }

    // Stop (abort false: what the encoder holds is flushed to the writer) or Abort. writeFailed is
    // the code of a flush that could not be written.
    int Finish(bool abort, int writeFailed) {
        if (const int refused = state.CanFinish())
            return refused;
        const int done = encoder->Done(abort);
        state.MarkFinished();
        encoder.reset();
        // The writer hears that the stream is gone.
        fifo.reset();
        return !abort && done != 0 ? writeFailed : kMediaOk;
    }

    void* Stream() {
        if (!state.initialised)
            return nullptr;
        return static_cast<encode::ByteSource*>(&fifo->ReadingSide());
    }
};

} // namespace kstw::media
