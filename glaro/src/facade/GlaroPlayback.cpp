/*
 * Keeps the prefetcher in step with the sequence frame being rendered; currentFrame is recorded
 * outside playback too, so that switching playback on can hand the prefetcher the last noted frame
 * at once.
 */
#include <glaro/facade/GlaroImpl.h>

#include <glaro/Glaro.h>
#include <glaro/lib/SequencePrefetcher.h>

#include <project/EditorSequence.h>

namespace oxel::glaro {

void GlaroImpl::NoteSequenceFrame(const std::shared_ptr<project::EditorSequence>& sequence,
                                  std::int32_t frame) {
    lib::SequencePrefetcher& prefetcher = *renderer->prefetcher;
    const auto previous = currentSequence.lock();
    // Before the first sequence frame previous is null, and nothing is stopped.
    if (previous && previous != sequence)
        prefetcher.Stop();
    currentSequence = sequence;
    if (renderer->playbackMode)
        prefetcher.SetCurrentFrame(frame);
    currentFrame = frame;
}

void Glaro::SetPlaybackMode(bool on) {
    lib::Renderer& renderer = *impl_->renderer;
    renderer.playbackMode = on;
    if (on)
        renderer.prefetcher->SetCurrentFrame(impl_->currentFrame);
    else
        renderer.prefetcher->Stop();
}

} // namespace oxel::glaro
